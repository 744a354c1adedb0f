/*
 * Carries a relay module's run commands to the device and keeps the window in step with them.
 * attachLink has to come first, as it supplies the sender and update objects the commands use. A
 * start goes through beginStart, which locks the start button and the left panel, and then
 * StartOutput, which unlocks them again if the command is not sent. Timers and panels are
 * addressed by name, so callers need not hold the widgets or timer objects.
 */
#include "relays/RelayModuleTemplate.h"

// The run's commands and plumbing the relay modules share: the link, the
// start and stop commands, the level sender, the timers, the start button
// and the progress.

#include "app/InputEvents.h"
#include "app/SharedTexts.h"
#include "app/StartButton.h"
#include "common/OutputCodes.h"
#include "device/CommandSender.h"
#include "device/DeviceState.h"
#include "device/LinkSender.h"
#include "device/OutputUpdate.h"
#include "device/Protocol.h"
#include "device/ProtocolTexts.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/ModuleTimer.h"
#include "platform/Sound.h"
#include "app/ModuleRunCommands.h"
#include "app/RelayUpdateSender.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>

// Only the update sender is owned here; sender, update and inputs are kept as plain pointers and
// must outlive their use by the template. Attaching again replaces the update sender.
void RelayModuleTemplate::attachLink(CommandSender& sender, OutputUpdate& update, DInTiming& inputs)
{
    RunSender = &sender;
    RunUpdate = &update;
    RunInputs = &inputs;
    ownUpdateSender_ = std::make_unique<RelayUpdateSender>(RelayUpdateSender::forModule(description_.moduleNumber),
                                                           deviceState(), update, sender, clock_);
    ownUpdateSender_->onWriteError = [this](const QString& text) { showError(text); };
    UpdateSender = ownUpdateSender_.get();
    // A rule set before the link existed was only stored, so it is handed to the new update sender
    // now.
    setResendRule(resendRule_);
}

void RelayModuleTemplate::setResendRule(std::function<RelayUpdateSender::Kind(RelayUpdateSender::Kind)> rule)
{
    resendRule_ = std::move(rule);
    if (ownUpdateSender_)
        ownUpdateSender_->setResendAs(resendRule_);
}

void RelayModuleTemplate::showError(const QString& text)
{
    dialogs().showError(this, QString(), text);
}

// Needs attachLink to have run, as the pointers are used unchecked. Any result but Sent counts as
// a failure and undoes the locking done by beginStart.
bool RelayModuleTemplate::StartOutput(bool dc, const QString& failureText)
{
    if (writeStartCommand(*RunSender, *RunUpdate, *RunInputs, dc, Tag, watchedInput()) != RunWrite::Sent) {
        showError(failureText);
        SetStartEnabled(true);
        PanelLeft->setEnabled(true);
        return false;
    }
    return true;
}

bool RelayModuleTemplate::StopOutput()
{
    // Only a failed write is reported. Other results short of Sent return false without a message.
    const RunWrite written = writeStopCommand(RunSender);
    if (written == RunWrite::Failed)
        showError(writeErrorText(cmdStop));
    return written == RunWrite::Sent;
}

bool RelayModuleTemplate::SendChannelSwitchCode(uint8_t code)
{
    if (!deviceState().linkReady() || !RunSender)
        return false;
    const uint8_t bytes[2] = {cmdChannelSwitch, code};
    if (RunSender->send(bytes, 2) != FT_OK) {
        showError(writeErrorText(cmdChannelSwitch));
        return false;
    }
    return true;
}

void RelayModuleTemplate::SendAmplitudeUpdate()
{
    if (UpdateSender)
        UpdateSender->sendUpdate();
}

void RelayModuleTemplate::SendAmplitudeSet()
{
    if (UpdateSender)
        UpdateSender->sendSet();
}

// True means that a write was attempted, even if it failed and the message was shown; false means
// there was no link to write to. SendChannelSwitchCode differs and returns false after a failed
// write.
bool RelayModuleTemplate::sendRunCommand(const std::vector<uint8_t>& bytes, const QString& failure)
{
    if (!deviceState().linkReady() || !RunSender)
        return false;
    if (RunSender->send(bytes.data(), bytes.size()) != FT_OK)
        showError(failure);
    return true;
}

void RelayModuleTemplate::SendDOutMask(uint8_t mask)
{
    // The states of the eight outputs are noted before the command goes out, and whether or not it
    // can be sent.
    DiscreteRunState& shown = discreteRunState();
    for (int i = 0; i < 8; ++i)
        shown.DOutShownState[size_t(i)] = deviceState().DOutState[i];
    sendRunCommand({cmdSetDOut, mask}, writingFailedText(cmdSetDOut));
}

void RelayModuleTemplate::refuseStart()
{
    SetStartEnabled(true);
    PanelLeft->setEnabled(true);
    Beep(100, 100);
}

// The button stays off after a stop that was sent. It comes back at once only when the stop did
// not go out, so that the user can try again.
void RelayModuleTemplate::stopWithStartOff()
{
    SetStartEnabled(false);
    if (!StopOutput())
        SetStartEnabled(true);
}

// Returns false while rows remain. With 3 tests, row 3 stops the run and the averages go to row 4;
// with a single test the run stops and no average row is written.
bool RelayModuleTemplate::finishTestRows(int row, int tests, const std::function<void(int)>& averages,
                                         const std::function<void()>& stop)
{
    if (row < tests)
        return false;
    if (stop)
        stop();
    else
        StopOutput();
    if (tests < 2)
        return true;
    SetTestGridCell(0, row + 1, sharedTexts().AverageValue);
    averages(row + 1);
    return true;
}

bool RelayModuleTemplate::beginStart()
{
    const DeviceState& st = deviceState();
    // The same button starts and stops: pressed while the generator is not idle, it sends a stop
    // and no new run begins.
    if (st.GenerationState != genIdle) {
        stopWithStartOff();
        return false;
    }
    if (!st.linkReady() || !RunSender)
        return false;
    // Old results are cleared only once the link is known to be ready, so a refused start leaves
    // them on screen. After true, the caller must unlock the controls if the start fails later;
    // refuseStart does that.
    ClearResults();
    SetStartEnabled(false);
    PanelLeft->setEnabled(false);
    RunUpdate->clearFlags();
    return true;
}

double RelayModuleTemplate::followMainsFrequency(uint32_t code, bool synchronised)
{
    // A code of 0 carries no frequency: the settings stay as they are and 0.0 is returned, but the
    // field's lock below is still updated.
    double hz = 0.0;
    if (code != 0) {
        hz = frequencyValue(code, deviceState().TimeFactor);
        for (int i = 0; i < 4; ++i)
            Settings.Freq[i] = hz;
        // A run in progress follows the mains: its results are measured
        // at that frequency.
        if (measuredUnder_ && ownRunActive())
            for (int i = 0; i < 4; ++i)
                measuredUnder_->settings.Freq[i] = hz;
        if (relayKind() == 2) {
            // A frequency relay's start and end levels are f0 and f2.
            for (const RelayFieldRow& row : *description_.table)
                if (row.slot == RelaySlot::Level0 || row.slot == RelaySlot::Level1)
                    showField(QString::fromLatin1(row.name), true);
        } else {
            showField(ufFieldName());
        }
    }
    // A frequency relay's field is its test voltage and DC has no frequency:
    // neither is touched by the lock.
    if (relayKind() < 2 && currentKind() == 1) {
        if (QLineEdit* edit = field(ufFieldName()))
            edit->setEnabled(!synchronised);
        if (Label_HzV)
            Label_HzV->setEnabled(!synchronised);
    }
    return hz;
}

double RelayModuleTemplate::outputTime() const
{
    return deviceState().secondsSinceOutputStart(clock_.tickCount());
}

// ---- run plumbing.

void RelayModuleTemplate::SetStartButton(const QString&, bool running)
{
    showStartButton(BitBtnStart, running);
}

void RelayModuleTemplate::SetStartEnabled(bool enabled)
{
    BitBtnStart->setEnabled(enabled);
}

void RelayModuleTemplate::SetPanelEnabled(const QString& panel, bool enabled)
{
    if (panel == QLatin1String("PanelLeft"))
        PanelLeft->setEnabled(enabled);
}

void RelayModuleTemplate::SetTimerEnabled(const QString& timer, bool on)
{
    // The update sender's timer is checked first, because its name belongs to the sender and is
    // not fixed here. A name that matches nothing is ignored, and TimerEnabled reports it as off.
    if (UpdateSender && UpdateSender->hasTimer() && timer == UpdateSender->timerName()) {
        if (on)
            UpdateSender->startTimer();
        else
            UpdateSender->stop();
        return;
    }
    if (timer == QLatin1String("TimerTest"))
        TimerTest->setEnabled(on);
    else if (timer == QLatin1String("TimerEtapy"))
        TimerEtapy->setEnabled(on);
}

bool RelayModuleTemplate::TimerEnabled(const QString& timer) const
{
    if (UpdateSender && UpdateSender->hasTimer() && timer == UpdateSender->timerName())
        return UpdateSender->timerEnabled();
    if (timer == QLatin1String("TimerTest"))
        return TimerTest->enabled();
    if (timer == QLatin1String("TimerEtapy"))
        return TimerEtapy->enabled();
    return false;
}

void RelayModuleTemplate::SetProgressPosition(int position)
{
    // QProgressBar ignores a value outside its range, so without the clamp an overshoot would
    // leave the bar where it was.
    ProgressBarTest->setValue(std::clamp(position, ProgressBarTest->minimum(), ProgressBarTest->maximum()));
}

void RelayModuleTemplate::SetProgressToMaximum()
{
    ProgressBarTest->setValue(ProgressBarTest->maximum());
}

void RelayModuleTemplate::SetStageText(const QString& text)
{
    // The stage field exists only in modules whose live values include a stage; for the others the
    // text is dropped.
    if (QLineEdit* stage = field(QStringLiteral("LabeledEditEtap")))
        stage->setText(text);
}

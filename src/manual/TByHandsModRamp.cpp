// The manual-control window's ramp page ("Автоматическое изменение"): its
// fields, its start and stop, the display while the test set ramps, and the
// wait for the test set's answer that both pages share.

#include "manual/TByHandsMod.h"

#include "app/ModuleRunCommands.h"
#include "app/StartButton.h"
#include "app/TXQ2FormMain.h"
#include "common/OutputCodes.h"
#include "device/DeviceState.h"
#include "device/LinkSender.h"
#include "device/Protocol.h"
#include "app/TFrameD.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/ModuleTimer.h"
#include "platform/Sound.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTabWidget>

// Sets the sender and clock for the page and rebuilds both timers, since a ModuleTimer gets its
// clock at construction. A null clock means the system clock, and a null sender falls back to the
// main window's link.
void TByHandsMod::attachRampLink(CommandSender* sender, Clock* clock)
{
    rampSender_ = sender;
    rampClock_ = clock;
    Clock& c = clock ? *clock : systemClock();
    // Read before the old timer is destroyed, so a display timer that was running keeps running on
    // the new clock.
    const bool coordOn = TimerCoord->enabled();
    TimerCoord = std::make_unique<ModuleTimer>(c, RampTimerMs);
    TimerCoord->onTimer = [this] { TimerCoordTimer(); };
    TimerCoord->setEnabled(coordOn);
    answerWatch_ = std::make_unique<ModuleTimer>(c, ManualAnswerWatch::WatchMs);
    answerWatch_->onTimer = [this] { answerWatchTimer(); };
    // The watch is switched on from what answers_ still awaits, so a pending start or stop stays
    // watched across the exchange.
    answerWatch_->setEnabled(answers_.awaiting() != ManualAnswerWatch::Awaiting::Nothing);
}

// An attached sender wins over the main window's link. The result is null when there is neither,
// so callers have to check it.
CommandSender* TByHandsMod::rampSender() const
{
    if (rampSender_)
        return rampSender_;
    return XQ2FormMain ? &XQ2FormMain->link().sender() : nullptr;
}

bool TByHandsMod::rampDcChosen() const
{
    return PageControlCoordLeft->currentIndex() == 1;
}

// Switches the tab from code without asking the page rule. The guard silences the tab-change
// handler, so its work is repeated here; without the rampTab_ update, a later refusal would go
// back to the wrong tab.
void TByHandsMod::setRampDcChosen(bool dc)
{
    const QScopedValueRollback<bool> guard(rampTabGuard_, true);
    PageControlCoordLeft->setCurrentIndex(dc ? 1 : 0);
    rampTab_ = dc ? 1 : 0;
    PaintBoxCoord->update();
}

// Group 0..2 the AC amplitudes, phases, frequencies; 3 the DC levels.
void TByHandsMod::writeRampField(int group, int tag)
{
    QLineEdit* edit = group == 3 ? dcRampFields_[tag] : acRampFields_[ManualRamp::index(ManualRamp::Group(group), tag)];
    if (edit)
        edit->setText(Ramp.fieldText(group, tag));
}

void TByHandsMod::writeRampCurrentFields()
{
    for (int group = 0; group < 4; ++group)
        for (int tag = 6; tag < 8; ++tag)
            writeRampField(group, tag);
}

// Ramp takes the text first and the field is then rewritten from Ramp, so the user sees the value
// actually held, which may differ from what was typed.
void TByHandsMod::acceptAcRamp(QLineEdit* edit, int group, int tag)
{
    // Fields are locked during a run, and an edit callback arriving then must not change the ramp.
    if (edit->isReadOnly())
        return;
    Ramp.acceptAc(group, tag, edit->text());
    writeRampField(group, tag);
    PaintBoxCoord->update();
}

void TByHandsMod::acceptDcRamp(QLineEdit* edit, int tag)
{
    if (edit->isReadOnly())
        return;
    Ramp.acceptDc(tag, edit->text());
    writeRampField(3, tag);
    PaintBoxCoord->update();
}

void TByHandsMod::TabSheetCoordShow()
{
    FrameD2->RefreshIcons();
    // Limits may have been changed on another page, so the ramp is fitted to them before its
    // values are written to the fields.
    Ramp.holdToLimits();
    for (int group = 0; group < 4; ++group)
        for (int tag = 0; tag < 8; ++tag)
            writeRampField(group, tag);
    PaintBoxCoord->update();
}

// Locks or frees the entry fields, tags 0 to 5. Freeing them also ends the wait for an answer, so
// it must not be called with true while a reply still matters.
void TByHandsMod::SetRampFieldsEditable(bool editable)
{
    for (int tag = 0; tag < 6; ++tag) {
        for (int group = 0; group < 3; ++group)
            if (QLineEdit* edit = acRampFields_[ManualRamp::index(ManualRamp::Group(group), tag)])
                edit->setReadOnly(!editable);
        if (dcRampFields_[tag])
            dcRampFields_[tag]->setReadOnly(!editable);
    }
    if (editable) {
        // The run is over one way or another: nothing to wait for.
        stopAwaiting();
    }
}

void TByHandsMod::rampToIdle()
{
    TimerCoord->setEnabled(false);
    showStartButton(BitBtnStartCoord, false);
    SetRampFieldsEditable(true);
}

// The clock of the page's timers: the link's when one was attached.
Clock& TByHandsMod::runClock() const
{
    return rampClock_ ? *rampClock_ : systemClock();
}

// One button for both directions: when the generation state is not idle it asks for a stop,
// otherwise it starts a ramp. Without a ready link or a sender it does nothing.
void TByHandsMod::BitBtnStartCoordClick()
{
    DeviceState& state = deviceState();
    CommandSender* sender = rampSender();
    if (!state.linkReady() || !sender)
        return;

    // A successful stop request leaves the button disabled and the fields locked; only a failed
    // write gives the button back at once.
    if (state.GenerationState != genIdle) {
        // The stop handler finishes the rest when the test set confirms.
        BitBtnStartCoord->setEnabled(false);
        if (writeStopCommand(sender) == RunWrite::Failed) {
            showRampError(writeErrorText(cmdStop));
            BitBtnStartCoord->setEnabled(true);
            return;
        }
        awaitAnswer(ManualAnswerWatch::Page::Ramp, ManualAnswerWatch::Awaiting::Stop);
        return;
    }

    BitBtnStartCoord->setEnabled(false);
    SetRampFieldsEditable(false);
    restartRunClocks(FrameD2);

    const bool dc = rampDcChosen();
    // Built after the fields are locked. In DC mode the rate fields, tags 4 and 5, are then
    // rewritten to show the rates Ramp holds after building the command.
    const std::vector<uint8_t> command = Ramp.startCommand(dc);
    if (dc) {
        writeRampField(3, 4);
        writeRampField(3, 5);
    }
    writeRampCurrentFields();
    PaintBoxCoord->update();

    if (!ManualRamp::moves(command)) {
        // Nothing would move (or a rate cannot be expressed): nothing is sent.
        rampToIdle();
        Beep(100, 100);
        return;
    }
    // Set before the send so the mode is already in place when the reply is handled; a failed send
    // takes it back.
    state.ActiveTestMode = 1;
    if (sender->send(command.data(), command.size()) != FT_OK) {
        state.ActiveTestMode = 0;
        showRampError(QStringLiteral("Error: FT_Write 0xF8/0xF9"));
        rampToIdle();
        return;
    }
    awaitAnswer(ManualAnswerWatch::Page::Ramp, ManualAnswerWatch::Awaiting::Start);
}

void TByHandsMod::awaitAnswer(ManualAnswerWatch::Page page, ManualAnswerWatch::Awaiting what)
{
    // Stamped with runClock(), the clock answerWatchTimer compares against. Mixing clocks would
    // make the waiting time meaningless.
    answers_.await(page, what, runClock().tickCount());
    answerWatch_->setEnabled(true);
}

void TByHandsMod::stopAwaiting()
{
    answers_.stop();
    answerWatch_->setEnabled(false);
}

// While a page waits for the test set's answer: a closed link brings the
// page back at once; an answer that never comes brings the button back
// after a while, so the engineer is never left without a usable button.
void TByHandsMod::answerWatchTimer()
{
    using Watch = ManualAnswerWatch;
    DeviceState& state = deviceState();
    // Taken before stopAwaiting is called, because the page is still needed afterwards to choose
    // the button or the idle routine.
    const Watch::Page page = answers_.page();
    const Watch::Look look =
        answers_.look(runClock().tickCount(), state.linkReady(), state.GenerationState, state.ActiveTestMode == 1);
    switch (look.action) {
    case Watch::Action::Wait:
        return;
    case Watch::Action::Answered:
        stopAwaiting();
        return;
    case Watch::Action::ButtonBack:
        stopAwaiting();
        (page == Watch::Page::Ramp ? BitBtnStartCoord : BtnStartVD)->setEnabled(true);
        return;
    case Watch::Action::ToIdle:
        // The remaining steps follow the switch. The watch is not stopped here: for the ramp page,
        // rampToIdle does it through SetRampFieldsEditable(true).
        break;
    }
    if (look.forget)
        state.ActiveTestMode = 0;
    if (look.sendStop && page == Watch::Page::Vector) {
        Output.stop();
    } else if (look.sendStop) {
        if (CommandSender* sender = rampSender()) {
            const uint8_t stop = cmdStop;
            sender->send(&stop, 1);
        }
    }
    if (page == Watch::Page::Ramp)
        rampToIdle();
    else
        vectorToIdle();
}

void TByHandsMod::showRampError(const QString& text)
{
    dialogs().showError(this, QCoreApplication::applicationName(), text, QStringLiteral("RampErrorBox"));
}

void TByHandsMod::TimerCoordTimer()
{
    const DeviceState& state = deviceState();
    // Elapsed seconds since the output started. The cast to uint32_t keeps the difference right
    // when the tick counter wraps: from 0xFFFFFF00 to 0x00000100 gives 512 ticks, or 0.512 s.
    const double t = uint32_t(runClock().tickCount() - state.OutputStartTick) * 0.001;
    if (!Ramp.step(state.GenerationState, t))
        return;
    writeRampCurrentFields();
    PaintBoxCoord->update();
}

// Once Ramp accepts a snapshot, the page timer is stopped so that its clock-based estimate does
// not overwrite the values shown from the snapshot.
void TByHandsMod::ShowRampProgress(const TOutputSnapshot& snapshot)
{
    if (!Ramp.showProgress(deviceState().GenerationState, snapshot))
        return;
    TimerCoord->setEnabled(false);
    writeRampCurrentFields();
    PaintBoxCoord->update();
}

void TByHandsMod::OnRampChannelsDone(uint8_t now, uint8_t before)
{
    Ramp.channelsDone(now, before);
    writeRampCurrentFields();
    PaintBoxCoord->update();
}

// Timers are addressed by name; any name but TimerCoord is ignored here and reported as off by
// TimerEnabled.
void TByHandsMod::SetTimerEnabled(const QString& timer, bool on)
{
    if (timer == QLatin1String("TimerCoord"))
        TimerCoord->setEnabled(on);
}

bool TByHandsMod::TimerEnabled(const QString& timer) const
{
    return timer == QLatin1String("TimerCoord") && TimerCoord->enabled();
}

bool TByHandsMod::PageControlCoordLeftChanging()
{
    // The ramp page's own pages follow the window's page rule.
    return PageControlMainChanging();
}

void TByHandsMod::PageControlCoordLeftChange()
{
    PaintBoxCoord->update();
}

void TByHandsMod::PaintBoxCoordPaint(QPainter& painter)
{
    DrawRampBackground(painter);
    // Set 3 is the present values and placement 0 is the centre. The protocol instead draws set 0
    // on the left and set 3 on the right.
    DrawRampVectors(painter, 3, 0, QString());
}

void TByHandsMod::DrawRampBackground(QPainter& painter) const
{
    if (rampDcChosen()) {
        const double dcMax[2] = {Limits.dcMax[0], Limits.dcMax[1]};
        DrawDcScale(painter, RampDiagramSide, dcMax);
    } else {
        DrawVectorScale(painter, RampDiagramSide);
    }
}

void TByHandsMod::DrawRampVectors(QPainter& painter, int kind, int placement, const QString& suffix) const
{
    // Placement and suffix shift and label the protocol's two sets; the
    // screen shows one centred set without a suffix.
    const QColor colors[2] = {PaintBoxVD->picture().color[0], PaintBoxVD->picture().color[1]};
    // Only the DC bars are shifted by placement. The AC vectors share one centre, so the suffix is
    // what tells the two sets apart in the protocol.
    if (rampDcChosen())
        DrawDcBars(painter, RampDiagramSide, Ramp.dcPicture(kind, colors), placement, suffix);
    else
        DrawVectors(painter, RampDiagramSide, Ramp.vectorPicture(kind, RampDiagramSide, colors), suffix);
}

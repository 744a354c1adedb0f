/*
 * Moves a window's load and start buttons, panel, frame and progress bar through upload, loaded,
 * playing and idle, deciding by the shared GenerationState and ActiveTestMode. attachLink has to
 * come first, as Upload and the start command need what it stores. A click locks controls before
 * it sends; if nothing goes out, the same method unlocks them, otherwise they wait for the setters
 * and upload steps called later. BeginUpload and EndUpload bracket an upload, and the disabled
 * frame between them marks it as running.
 */
#include "waveforms/SampledPlayback.h"

#include "app/ModuleClose.h"
#include "app/RunSupervision.h"
#include "app/SharedTexts.h"
#include "app/StartButton.h"
#include "app/TXQ2FormMain.h"
#include "device/CommandSender.h"
#include "device/DInTiming.h"
#include "device/DeviceState.h"
#include "device/Protocol.h"
#include "device/ThreadLoader.h"
#include "app/TFrameD.h"
#include "platform/Dialogs.h"
#include "platform/ModuleTimer.h"
#include "platform/Sound.h"

#include <QKeySequence>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

const QString TimerTestName = QStringLiteral("TimerTest");
const QString TimerProgressName = QStringLiteral("TimerProgress");
const QString LoadEscapeName = QStringLiteral("BitBtnLoadEscape");

} // namespace

SampledPlayback::SampledPlayback(const Controls& controls, const LoaderSource& source, LoaderHost& host)
    : c_(controls), source_(source), host_(host)
{
}

// The three objects are kept as bare pointers and not owned, so they must live as long as they are
// used here. run may be null: GenerationTime is then 0 and the progress bar does not follow a run.
void SampledPlayback::attachLink(CommandSender& sender, DInTiming& inputs, RunSupervision* run,
                                 UploadStarter startUpload)
{
    sender_ = &sender;
    inputs_ = &inputs;
    run_ = run;
    startUpload_ = std::move(startUpload);
}

double SampledPlayback::GenerationTime() const
{
    return run_ ? run_->GenerationTime : 0.0;
}

// A run starts with clear run clocks and input times, shown as such.
void SampledPlayback::clearRunTimes()
{
    if (run_) {
        run_->OutputTime = 0.0;
        run_->GenerationTime = 0.0;
    }
    if (inputs_)
        inputs_->clear();
    for (int input = 0; input < 8; ++input)
        c_.frame->ShowDInTime(input);
    if (c_.runCleared)
        c_.runCleared();
}

// One cancel button at a time: "Стоп" while playing, else "Отмена".
void SampledPlayback::updateLoadEscape()
{
    QPushButton* load = c_.load;
    // The shortcut is a child of the load button and found by name, so it is created once and
    // reused by later calls.
    auto* esc = load->findChild<QShortcut*>(LoadEscapeName);
    if (!esc) {
        esc = new QShortcut(QKeySequence(Qt::Key_Escape), load);
        esc->setObjectName(LoadEscapeName);
        esc->setContext(Qt::WindowShortcut);
        QObject::connect(esc, &QShortcut::activated, load, [load] {
            if (load->isEnabled())
                load->click();
        });
    }
    const bool playing = c_.start->text() == sharedTexts().Stop;
    // The state is read from the two button texts, so the texts must be set before this runs, as
    // SetStartButton and SetLoadButton do.
    esc->setEnabled(!playing && load->text() == sharedTexts().Cancel);
}

// ---- the buttons.

bool SampledPlayback::UnloadOnLoadClick()
{
    c_.timerTest->setEnabled(false);
    if (deviceState().GenerationState == genIdle)
        return false;
    // The test set's stop report unloads the window.
    c_.load->setEnabled(false);
    // The button waits for the stop report, but a command that was not sent brings none, so it is
    // unlocked at once.
    if (StopOutput() != RunWrite::Sent)
        c_.load->setEnabled(true);
    // True even if the stop did not go out: with a waveform still in the test set, the click must
    // not go on to an upload.
    return true;
}

void SampledPlayback::Upload(const std::function<bool()>& hasWaveform)
{
    if (!deviceState().linkReady() || !startUpload_)
        return;
    c_.load->setEnabled(false);
    c_.panel->setEnabled(false);
    // Done before hasWaveform is asked, so a refused upload has already lost the last run's times
    // and called runCleared.
    clearRunTimes();
    if (hasWaveform && !hasWaveform()) {
        c_.load->setEnabled(true);
        c_.panel->setEnabled(true);
        Beep(600, 100);
        return;
    }
    if (!startUpload_(c_.uploadKind, source_, host_)) {
        // Another upload still runs: this one never began.
        c_.load->setEnabled(true);
        c_.panel->setEnabled(true);
    }
}

void SampledPlayback::StartClick()
{
    c_.timerTest->setEnabled(false);
    DeviceState& st = deviceState();
    // With loaded number 10 and running number 11, mode 10 goes on to the start command, while 11
    // or an idle test set leads to a stop.
    if (st.GenerationState == genIdle || st.ActiveTestMode != c_.loadedModule) {
        c_.start->setEnabled(false);
        if (StopOutput() != RunWrite::Sent)
            c_.start->setEnabled(true);
        return;
    }
    if (!st.linkReady() || !sender_)
        return;
    c_.start->setEnabled(false);
    c_.panel->setEnabled(false);
    clearRunTimes();
    // Set before the send, so that whatever looks at the mode once the command is out finds the
    // running number; a failed write puts the loaded number back.
    st.ActiveTestMode = c_.runningModule;
    const uint8_t start = c_.startCommand;
    if (sender_->send(&start, 1) != FT_OK) {
        dialogs().showError(c_.window, QString(),
                            QStringLiteral("Error: FT_Write 0x") + QString::number(start, 16).toUpper(),
                            QStringLiteral("StartErrorBox"));
        // Nothing plays: the waveform is still only loaded, so "Старт" starts
        // it again instead of unloading it, and the window may close.
        st.ActiveTestMode = c_.loadedModule;
        c_.start->setEnabled(true);
        c_.panel->setEnabled(true);
    }
}

// Only a failed write shows the box. Callers must compare with Sent, as other results also mean
// that no stop went out.
RunWrite SampledPlayback::StopOutput()
{
    const RunWrite written = writeStopCommand(sender_);
    if (written == RunWrite::Failed)
        dialogs().showError(c_.window, QString(), QStringLiteral("Error: FT_Write 0x08"),
                            QStringLiteral("StopErrorBox"));
    return written;
}

void SampledPlayback::TimerTestTimer()
{
    if (deviceState().GenerationState == genIdle) {
        c_.timerTest->setEnabled(false);
        return;
    }
    // Seconds become whole milliseconds, the unit EndUpload gives the bar: 1.2345 s shows as 1234.
    if (run_)
        SetProgressPosition(int(std::trunc(run_->OutputTime * 1000.0)));
}

void SampledPlayback::TimerProgressTimer()
{
    if (c_.start->isEnabled()) {
        c_.timerProgress->setEnabled(false);
        return;
    }
    // A fixed step per tick, not a measure of what was sent: with a maximum of 5000 the bar shows
    // 2094, 4188, then 5000. QProgressBar ignores a value beyond its range, so without the min it
    // would stay at 4188.
    c_.progress->setValue(std::min(c_.progress->value() + 2094, c_.progress->maximum()));
}

// ---- the run as the link reports it.

void SampledPlayback::SetStartButton(bool running)
{
    showStartButton(c_.start, running);
    updateLoadEscape();
}

void SampledPlayback::SetLoadButton(bool loaded)
{
    c_.load->setText(loaded ? sharedTexts().Cancel : sharedTexts().UpLoad);
    c_.load->setEnabled(true);
    updateLoadEscape();
}

void SampledPlayback::SetStartEnabled(bool enabled)
{
    c_.start->setEnabled(enabled);
}

void SampledPlayback::SetTimerEnabled(const QString& timer, bool on)
{
    // A name that is neither timer's is ignored here, and TimerEnabled answers false for it.
    if (timer == TimerTestName)
        c_.timerTest->setEnabled(on);
    else if (timer == TimerProgressName)
        c_.timerProgress->setEnabled(on);
}

bool SampledPlayback::TimerEnabled(const QString& timer) const
{
    if (timer == TimerTestName)
        return c_.timerTest->enabled();
    if (timer == TimerProgressName)
        return c_.timerProgress->enabled();
    return false;
}

void SampledPlayback::SetPanelEnabled(const QString& panel, bool enabled)
{
    if (panel == QLatin1String("PanelLeft"))
        c_.panel->setEnabled(enabled);
}

void SampledPlayback::SetProgressPosition(int position)
{
    c_.progress->setValue(std::clamp(position, c_.progress->minimum(), c_.progress->maximum()));
}

void SampledPlayback::ShowDInTime(int input)
{
    c_.frame->ShowDInTime(input);
}

// ---- the upload's window steps.

void SampledPlayback::BeginUpload(uint32_t sampleCount)
{
    if (XQ2FormMain)
        XQ2FormMain->beginUpload();
    // A program has no sample count to show: the bar only says it is busy
    // (a range of 0..0). A waveform's bar never has that range, also with
    // nothing to send.
    const int maximum = c_.uploadKind == TThreadLoader::KindComplex
                            ? 0
                            : std::max(1, int(std::min<uint32_t>(sampleCount, INT32_MAX)));
    // The bar takes an int, so the count is capped first: 3000000000 samples become 2147483647
    // instead of a negative maximum.
    c_.progress->setRange(0, maximum);
    c_.progress->setValue(0);
    // FormCloseQuery takes a disabled frame for a running upload, so EndUpload has to enable it
    // again or the window could not close.
    c_.frame->setEnabled(false);
    c_.timerProgress->setEnabled(true);
}

// The bar changes its unit here, from samples to milliseconds of run time: a runTime() of 2.5 s
// gives 0..2500.
void SampledPlayback::EndUpload()
{
    if (XQ2FormMain)
        XQ2FormMain->endUpload();
    c_.timerProgress->setEnabled(false);
    // At least 1: a bar of 0..0 would show itself busy.
    c_.progress->setRange(0, std::max(1, int(std::trunc(source_.runTime() * 1000.0))));
    c_.progress->setValue(0);
    c_.frame->setEnabled(true);
    // Without a link no report can unlock the load button, so it is done here; with one,
    // SetLoadButton or EnableStartControls does it.
    if (!deviceState().linkReady())
        c_.load->setEnabled(true);
}

void SampledPlayback::EnableStartControls()
{
    c_.start->setEnabled(true);
    c_.panel->setEnabled(true);
    // Nothing is loaded in the test set, so no report will give the load
    // button back: it comes back here, or the window could never load again.
    if (deviceState().GenerationState == genIdle)
        c_.load->setEnabled(true);
}

void SampledPlayback::ShowWriteError()
{
    dialogs().showError(c_.window, QString(), QString::fromLatin1(TThreadLoader::WriteErrorText),
                        QStringLiteral("UploadErrorBox"));
}

// ---- the window.

bool SampledPlayback::ownRunActive() const
{
    return moduleRunActive(c_.loadedModule, c_.runningModule);
}

bool SampledPlayback::FormCloseQuery() const
{
    const DeviceState& st = deviceState();
    // A disabled frame is an upload on its way.
    if (!c_.frame->isEnabled()) {
        Beep(600, 100);
        return false;
    }
    // Must follow the frame check: an upload starts while the test set is still idle, and this
    // line alone would let the window close in the middle of it.
    if (st.GenerationState == genIdle)
        return true;
    if (st.ActiveTestMode == c_.loadedModule) {
        Beep(600, 100);
        return false;
    }
    return mayCloseDuringRun(c_.window, st.ActiveTestMode == c_.runningModule);
}

bool SampledPlayback::PageControlMainChanging() const
{
    // Idle is not enough, since Upload locks the panel while GenerationState can still be idle.
    if (deviceState().GenerationState == genIdle && c_.panel->isEnabled())
        return true;
    Beep(600, 100);
    return false;
}

void SampledPlayback::ShowButtonTexts()
{
    const SharedTexts& s = sharedTexts();
    const DeviceState& st = deviceState();
    // The load text follows GenerationState alone, the start text also the mode: idle gives UpLoad
    // and Start, loaded Cancel and Start, playing Cancel and Stop.
    c_.load->setText(st.GenerationState != genIdle ? s.Cancel : s.UpLoad);
    c_.start->setText(st.GenerationState != genIdle && st.ActiveTestMode == c_.runningModule ? s.Stop : s.Start);
}

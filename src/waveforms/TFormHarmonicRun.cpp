// The harmonics window's run: upload, start, stop, progress and the result.

#include "waveforms/TFormHarmonic.h"

#include "app/ModuleClose.h"
#include "app/RunSupervision.h"
#include "app/SharedTexts.h"
#include "app/StartButton.h"
#include "app/TXQ2FormMain.h"
#include "device/CommandSender.h"
#include "device/DInTiming.h"
#include "device/DeviceState.h"
#include "device/Protocol.h"
#include "manual/TFrameD.h"
#include "platform/Dialogs.h"
#include "waveforms/WaveformChart.h"

#include <QKeySequence>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>

#include <algorithm>
#include <cmath>

namespace {

const QString TimerTestName = QStringLiteral("TimerTest");
const QString TimerProgressName = QStringLiteral("TimerProgress");
const QString LoadEscapeName = QStringLiteral("BitBtnLoadEscape");

// A run starts with clear run clocks and input times, shown as such.
void clearRunTimes(RunSupervision* run, DInTiming* inputs, TFrameD* frame)
{
    if (run) {
        run->OutputTime = 0.0;
        run->GenerationTime = 0.0;
    }
    if (inputs)
        inputs->clear();
    for (int input = 0; input < 8; ++input)
        frame->ShowDInTime(input);
}

// One cancel button at a time: "Стоп" while playing, else "Отмена".
void updateEscape(QPushButton* load, const QPushButton* start)
{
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
    const bool playing = start->text() == sharedTexts().Stop;
    esc->setEnabled(!playing && load->text() == sharedTexts().Cancel);
}

} // namespace

bool TFormHarmonic::ownRunActive() const
{
    return moduleRunActive(10, 11);
}

void TFormHarmonic::attachLink(CommandSender& sender, DInTiming& inputs, RunSupervision* run, UploadStarter startUpload)
{
    sender_ = &sender;
    inputs_ = &inputs;
    run_ = run;
    startUpload_ = std::move(startUpload);
}

void TFormHarmonic::BitBtnLoadClick()
{
    TimerTest->setEnabled(false);
    const DeviceState& st = deviceState();
    if (st.GenerationState != genIdle) {
        // The test set's stop report unloads the window.
        BitBtnLoad->setEnabled(false);
        if (StopOutput() != RunWrite::Sent)
            BitBtnLoad->setEnabled(true);
        return;
    }
    if (!st.linkReady() || TestTime == 0.0 || !startUpload_)
        return;
    BitBtnLoad->setEnabled(false);
    PanelLeft->setEnabled(false);
    clearRunTimes(run_, inputs_, FrameD);
    if (!startUpload_(TThreadLoader::KindHarmonics, *this, *this)) {
        // Another upload still runs: this one never began.
        BitBtnLoad->setEnabled(true);
        PanelLeft->setEnabled(true);
    }
}

void TFormHarmonic::BitBtnStartClick()
{
    TimerTest->setEnabled(false);
    DeviceState& st = deviceState();
    if (st.GenerationState == genIdle || st.ActiveTestMode != 10) {
        BitBtnStart->setEnabled(false);
        if (StopOutput() != RunWrite::Sent)
            BitBtnStart->setEnabled(true);
        return;
    }
    if (!st.linkReady() || !sender_)
        return;
    BitBtnStart->setEnabled(false);
    PanelLeft->setEnabled(false);
    clearRunTimes(run_, inputs_, FrameD);
    st.ActiveTestMode = 11;
    const uint8_t start = cmdStartSamples;
    if (sender_->send(&start, 1) != FT_OK) {
        dialogs().showError(this, QString(), QStringLiteral("Error: FT_Write 0xF4"), QStringLiteral("StartErrorBox"));
        BitBtnStart->setEnabled(true);
        PanelLeft->setEnabled(true);
    }
}

RunWrite TFormHarmonic::StopOutput()
{
    const RunWrite written = writeStopCommand(sender_);
    if (written == RunWrite::Failed)
        dialogs().showError(this, QString(), QStringLiteral("Error: FT_Write 0x08"), QStringLiteral("StopErrorBox"));
    return written;
}

void TFormHarmonic::TimerTestTimer()
{
    if (deviceState().GenerationState == genIdle) {
        TimerTest->setEnabled(false);
        return;
    }
    if (run_)
        SetProgressPosition(int(std::trunc(run_->OutputTime * 1000.0)));
}

void TFormHarmonic::TimerProgressTimer()
{
    if (BitBtnStart->isEnabled()) {
        TimerProgress->setEnabled(false);
        return;
    }
    ProgressBarTest->setValue(std::min(ProgressBarTest->value() + 2094, ProgressBarTest->maximum()));
}

void TFormHarmonic::ShowTestResult()
{
    const double played = run_ ? run_->GenerationTime : 0.0;
    for (int c = 0; c < 2; ++c) {
        resultPoints_[c] = series_[c].pointsBefore(played);
        chart(c)->curve(1)->setSource(series_[c].prefixSource(resultPoints_[c]));
    }
    N1Click(1);
}

// ---- the run as the link reports it.

void TFormHarmonic::SetStartButton(const QString&, bool running)
{
    showStartButton(BitBtnStart, running);
    updateEscape(BitBtnLoad, BitBtnStart);
}

void TFormHarmonic::SetLoadButton(bool loaded)
{
    BitBtnLoad->setText(loaded ? sharedTexts().Cancel : sharedTexts().UpLoad);
    BitBtnLoad->setEnabled(true);
    updateEscape(BitBtnLoad, BitBtnStart);
}

void TFormHarmonic::SetStartEnabled(bool enabled)
{
    BitBtnStart->setEnabled(enabled);
}

void TFormHarmonic::SetTimerEnabled(const QString& timer, bool on)
{
    if (timer == TimerTestName)
        TimerTest->setEnabled(on);
    else if (timer == TimerProgressName)
        TimerProgress->setEnabled(on);
}

bool TFormHarmonic::TimerEnabled(const QString& timer) const
{
    if (timer == TimerTestName)
        return TimerTest->enabled();
    if (timer == TimerProgressName)
        return TimerProgress->enabled();
    return false;
}

void TFormHarmonic::SetPanelEnabled(const QString& panel, bool enabled)
{
    if (panel == QLatin1String("PanelLeft"))
        PanelLeft->setEnabled(enabled);
}

void TFormHarmonic::SetProgressPosition(int position)
{
    ProgressBarTest->setValue(std::clamp(position, ProgressBarTest->minimum(), ProgressBarTest->maximum()));
}

void TFormHarmonic::ShowDInTime(int input)
{
    FrameD->ShowDInTime(input);
}

std::shared_ptr<const std::vector<double>> TFormHarmonic::setCurve(int channel) const
{
    return series_[channel & 1].setCurve;
}

// ---- the upload's window steps.

void TFormHarmonic::BeginUpload(uint32_t sampleCount)
{
    if (XQ2FormMain)
        XQ2FormMain->beginUpload();
    ProgressBarTest->setRange(0, int(std::min<uint32_t>(sampleCount, INT32_MAX)));
    ProgressBarTest->setValue(0);
    FrameD->setEnabled(false);
    TimerProgress->setEnabled(true);
}

void TFormHarmonic::EndUpload()
{
    if (XQ2FormMain)
        XQ2FormMain->endUpload();
    TimerProgress->setEnabled(false);
    ProgressBarTest->setRange(0, int(std::trunc(TestTime * 1000.0)));
    ProgressBarTest->setValue(0);
    FrameD->setEnabled(true);
    if (!deviceState().linkReady())
        BitBtnLoad->setEnabled(true);
}

void TFormHarmonic::EnableStartControls()
{
    BitBtnStart->setEnabled(true);
    PanelLeft->setEnabled(true);
    // Nothing is loaded in the test set, so no report will give the load
    // button back: it comes back here, or the window could never load again.
    if (deviceState().GenerationState == genIdle)
        BitBtnLoad->setEnabled(true);
}

void TFormHarmonic::ShowWriteError()
{
    dialogs().showError(this, QString(), QString::fromLatin1(TThreadLoader::WriteErrorText),
                        QStringLiteral("UploadErrorBox"));
}

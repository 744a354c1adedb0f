// The digigrams window's run: the shared playback states, the test time the
// upload takes from the set series, the result series and the refusals to
// close or change page while a waveform is in the test set.

#include "waveforms/TFormComtrade.h"

#include "app/InputEvents.h"
#include "app/ModuleClose.h"
#include "app/TXQ2FormMain.h"
#include "device/Link.h"
#include "device/LinkSender.h"
#include "waveforms/SampledPlayback.h"
#include "waveforms/WaveformChart.h"

#include <QCloseEvent>

#include <algorithm>

void TFormComtrade::attachPlayback()
{
    SampledPlayback::Controls controls;
    controls.window = this;
    controls.load = BitBtnLoad;
    controls.start = BitBtnStart;
    controls.panel = PanelLeft;
    controls.frame = FrameD;
    controls.progress = ProgressBarTest;
    controls.timerTest = TimerTest.get();
    controls.timerProgress = TimerProgress.get();
    controls.loadedModule = 12;
    controls.runningModule = 13;
    controls.uploadKind = TThreadLoader::KindDigigrams;
    playback_ = std::make_unique<SampledPlayback>(controls, *this, *this);

    if (XQ2FormMain) {
        TXQ2FormMain* main = XQ2FormMain;
        attachLink(main->link().sender(), discreteRunState().Timing, &main->runSupervision(),
                   [main](int kind, const LoaderSource& source, LoaderHost& host) {
                       return main->link().startUpload(kind, source, host);
                   });
    }
}

void TFormComtrade::attachLink(CommandSender& sender, DInTiming& inputs, RunSupervision* run, UploadStarter startUpload)
{
    playback_->attachLink(sender, inputs, run, std::move(startUpload));
}

bool TFormComtrade::ownRunActive() const
{
    return playback_->ownRunActive();
}

// ---- closing and pages.

bool TFormComtrade::FormCloseQuery()
{
    return playback_->FormCloseQuery();
}

void TFormComtrade::FormClose()
{
    giveModuleMenusBack();
}

void TFormComtrade::closeEvent(QCloseEvent* event)
{
    takeModuleClose(event, FormCloseQuery(), [this] { FormClose(); });
}

bool TFormComtrade::PageControlMainChanging()
{
    return playback_->PageControlMainChanging();
}

// ---- the buttons.

void TFormComtrade::BitBtnLoadClick()
{
    if (playback_->UnloadOnLoadClick())
        return;
    // The run lasts as long as the longer set series; without a chosen
    // channel there is nothing to upload.
    playback_->Upload([this] {
        TestTime = 0.0;
        for (const ChannelSeries& s : series_) {
            if (s.setPoints() > 0)
                TestTime = std::max(TestTime, s.times.at(s.setPoints() - 1) - s.times.at(0));
        }
        return TestTime != 0.0;
    });
}

void TFormComtrade::BitBtnStartClick()
{
    playback_->StartClick();
}

RunWrite TFormComtrade::StopOutput()
{
    return playback_->StopOutput();
}

void TFormComtrade::TimerTestTimer()
{
    playback_->TimerTestTimer();
}

void TFormComtrade::TimerProgressTimer()
{
    playback_->TimerProgressTimer();
}

// The result series: each set series up to the test set's own run time.
void TFormComtrade::ShowTestResult()
{
    const double played = playback_->GenerationTime();
    for (int output = 0; output < 2; ++output) {
        resultPoints_[output] = series_[output].pointsBefore(played);
        chart(output)->curve(1)->setSource(series_[output].prefixSource(resultPoints_[output]));
    }
    RadioGroupShowClick(1);
}

// ---- the run as the link reports it.

void TFormComtrade::SetStartButton(const QString&, bool running)
{
    playback_->SetStartButton(running);
}

void TFormComtrade::SetLoadButton(bool loaded)
{
    playback_->SetLoadButton(loaded);
}

void TFormComtrade::SetStartEnabled(bool enabled)
{
    playback_->SetStartEnabled(enabled);
}

void TFormComtrade::SetTimerEnabled(const QString& timer, bool on)
{
    playback_->SetTimerEnabled(timer, on);
}

bool TFormComtrade::TimerEnabled(const QString& timer) const
{
    return playback_->TimerEnabled(timer);
}

void TFormComtrade::SetPanelEnabled(const QString& panel, bool enabled)
{
    playback_->SetPanelEnabled(panel, enabled);
}

void TFormComtrade::SetProgressPosition(int position)
{
    playback_->SetProgressPosition(position);
}

void TFormComtrade::ShowDInTime(int input)
{
    playback_->ShowDInTime(input);
}

std::shared_ptr<const std::vector<double>> TFormComtrade::setCurve(int output) const
{
    return series_[output & 1].setCurve;
}

// ---- the upload's window steps.

void TFormComtrade::BeginUpload(uint32_t sampleCount)
{
    playback_->BeginUpload(sampleCount);
}

void TFormComtrade::EndUpload()
{
    playback_->EndUpload();
}

void TFormComtrade::EnableStartControls()
{
    playback_->EnableStartControls();
}

void TFormComtrade::ShowWriteError()
{
    playback_->ShowWriteError();
}

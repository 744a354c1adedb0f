// The harmonics window's run: the shared playback states, the test time the
// upload takes from the field and the result curves.

#include "waveforms/TFormHarmonic.h"

#include "app/InputEvents.h"
#include "app/TXQ2FormMain.h"
#include "device/Link.h"
#include "device/LinkSender.h"
#include "waveforms/SampledPlayback.h"
#include "waveforms/WaveformChart.h"

void TFormHarmonic::attachPlayback()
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
    controls.loadedModule = 10;
    controls.runningModule = 11;
    controls.uploadKind = TThreadLoader::KindHarmonics;
    playback_ = std::make_unique<SampledPlayback>(controls, *this, *this);

    if (XQ2FormMain) {
        TXQ2FormMain* main = XQ2FormMain;
        attachLink(main->link().sender(), discreteRunState().Timing, &main->runSupervision(),
                   [main](int kind, const LoaderSource& source, LoaderHost& host) {
                       return main->link().startUpload(kind, source, host);
                   });
    }
}

bool TFormHarmonic::ownRunActive() const
{
    return playback_->ownRunActive();
}

void TFormHarmonic::attachLink(CommandSender& sender, DInTiming& inputs, RunSupervision* run, UploadStarter startUpload)
{
    playback_->attachLink(sender, inputs, run, std::move(startUpload));
}

void TFormHarmonic::BitBtnLoadClick()
{
    // A test time of 0 has nothing to upload: the click does nothing then.
    if (!playback_->UnloadOnLoadClick() && TestTime != 0.0)
        playback_->Upload();
}

void TFormHarmonic::BitBtnStartClick()
{
    playback_->StartClick();
}

RunWrite TFormHarmonic::StopOutput()
{
    return playback_->StopOutput();
}

void TFormHarmonic::TimerTestTimer()
{
    playback_->TimerTestTimer();
}

void TFormHarmonic::TimerProgressTimer()
{
    playback_->TimerProgressTimer();
}

void TFormHarmonic::ShowTestResult()
{
    const double played = playback_->GenerationTime();
    for (int c = 0; c < 2; ++c) {
        resultPoints_[c] = series_[c].pointsBefore(played);
        chart(c)->curve(1)->setSource(series_[c].prefixSource(resultPoints_[c]));
    }
    N1Click(1);
}

// ---- the run as the link reports it.

void TFormHarmonic::SetStartButton(const QString&, bool running)
{
    playback_->SetStartButton(running);
}

void TFormHarmonic::SetLoadButton(bool loaded)
{
    playback_->SetLoadButton(loaded);
}

void TFormHarmonic::SetStartEnabled(bool enabled)
{
    playback_->SetStartEnabled(enabled);
}

void TFormHarmonic::SetTimerEnabled(const QString& timer, bool on)
{
    playback_->SetTimerEnabled(timer, on);
}

bool TFormHarmonic::TimerEnabled(const QString& timer) const
{
    return playback_->TimerEnabled(timer);
}

void TFormHarmonic::SetPanelEnabled(const QString& panel, bool enabled)
{
    playback_->SetPanelEnabled(panel, enabled);
}

void TFormHarmonic::SetProgressPosition(int position)
{
    playback_->SetProgressPosition(position);
}

void TFormHarmonic::ShowDInTime(int input)
{
    playback_->ShowDInTime(input);
}

std::shared_ptr<const std::vector<double>> TFormHarmonic::setCurve(int channel) const
{
    return series_[channel & 1].setCurve;
}

// ---- the upload's window steps.

void TFormHarmonic::BeginUpload(uint32_t sampleCount)
{
    playback_->BeginUpload(sampleCount);
}

void TFormHarmonic::EndUpload()
{
    playback_->EndUpload();
}

void TFormHarmonic::EnableStartControls()
{
    playback_->EnableStartControls();
}

void TFormHarmonic::ShowWriteError()
{
    playback_->ShowWriteError();
}

// The harmonics window's run: upload, start, stop, progress and the result.

#include "waveforms/TFormHarmonic.h"

void TFormHarmonic::BitBtnLoadClick() {}
void TFormHarmonic::BitBtnStartClick() {}
RunWrite TFormHarmonic::StopOutput() { return RunWrite::NotSent; }
void TFormHarmonic::TimerTestTimer() {}
void TFormHarmonic::TimerProgressTimer() {}
void TFormHarmonic::ShowTestResult() {}
void TFormHarmonic::SetStartButton(const QString&, bool) {}
void TFormHarmonic::SetLoadButton(bool) {}
void TFormHarmonic::SetStartEnabled(bool) {}
void TFormHarmonic::SetTimerEnabled(const QString&, bool) {}
bool TFormHarmonic::TimerEnabled(const QString&) const { return false; }
void TFormHarmonic::SetPanelEnabled(const QString&, bool) {}
void TFormHarmonic::SetProgressPosition(int) {}
void TFormHarmonic::ShowDInTime(int) {}
bool TFormHarmonic::ownRunActive() const { return false; }
std::shared_ptr<const std::vector<double>> TFormHarmonic::setCurve(int channel) const
{
    return series_[channel & 1].setCurve;
}
void TFormHarmonic::BeginUpload(uint32_t) {}
void TFormHarmonic::EndUpload() {}
void TFormHarmonic::EnableStartControls() {}
void TFormHarmonic::ShowWriteError() {}
void TFormHarmonic::attachLink(CommandSender& sender, DInTiming& inputs, RunSupervision* run, UploadStarter startUpload)
{
    sender_ = &sender;
    inputs_ = &inputs;
    run_ = run;
    startUpload_ = std::move(startUpload);
}

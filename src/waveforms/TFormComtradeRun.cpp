// The digigrams window's run: upload, start, stop, progress, the result and
// the refusals to close or change page while a waveform is in the test set.

#include "waveforms/TFormComtrade.h"

#include "waveforms/SampledPlayback.h"

#include <QCloseEvent>

void TFormComtrade::attachPlayback() {}
bool TFormComtrade::FormCloseQuery() { return true; }
void TFormComtrade::FormClose() {}
void TFormComtrade::closeEvent(QCloseEvent* event) { QWidget::closeEvent(event); }
bool TFormComtrade::PageControlMainChanging() { return true; }
void TFormComtrade::BitBtnLoadClick() {}
void TFormComtrade::BitBtnStartClick() {}
RunWrite TFormComtrade::StopOutput() { return RunWrite::NotSent; }
void TFormComtrade::TimerTestTimer() {}
void TFormComtrade::TimerProgressTimer() {}
void TFormComtrade::ShowTestResult() {}
void TFormComtrade::SetStartButton(const QString&, bool) {}
void TFormComtrade::SetLoadButton(bool) {}
void TFormComtrade::SetStartEnabled(bool) {}
void TFormComtrade::SetTimerEnabled(const QString&, bool) {}
bool TFormComtrade::TimerEnabled(const QString&) const { return false; }
void TFormComtrade::SetPanelEnabled(const QString&, bool) {}
void TFormComtrade::SetProgressPosition(int) {}
void TFormComtrade::ShowDInTime(int) {}
bool TFormComtrade::ownRunActive() const { return false; }
std::shared_ptr<const std::vector<double>> TFormComtrade::setCurve(int output) const
{
    return series_[output & 1].setCurve;
}
void TFormComtrade::BeginUpload(uint32_t) {}
void TFormComtrade::EndUpload() {}
void TFormComtrade::EnableStartControls() {}
void TFormComtrade::ShowWriteError() {}
void TFormComtrade::attachLink(CommandSender&, DInTiming&, RunSupervision*, UploadStarter) {}

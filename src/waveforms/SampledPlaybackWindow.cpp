// What the sampled-waveform windows share: their run controls and timers,
// the run operations handed to their playback, the frames and the pages.

#include "waveforms/SampledPlaybackWindow.h"

#include "app/InputEvents.h"
#include "app/StartButton.h"
#include "app/TXQ2FormMain.h"
#include "device/DeviceState.h"
#include "device/Link.h"
#include "device/LinkSender.h"
#include "app/TDFrameProgram.h"
#include "app/TFrameD.h"
#include "waveforms/HarmonicSynthesis.h"
#include "waveforms/WaveformChart.h"
#include "waveforms/WaveformConfigPage.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QMetaObject>
#include <QPushButton>
#include <QWidget>

SampledPlaybackWindow::SampledPlaybackWindow(Clock& clock, int loadedModule, QWidget* parent)
    : SetupModuleWindow(clock, loadedModule, parent)
{
    TimerTest = std::make_unique<ModuleTimer>(clock_, 100);
    TimerProgress = std::make_unique<ModuleTimer>(clock_, 100);
    TimerTest->onTimer = [this] { TimerTestTimer(); };
    TimerProgress->onTimer = [this] { TimerProgressTimer(); };
}

SampledPlaybackWindow::~SampledPlaybackWindow() = default;

QGroupBox* SampledPlaybackWindow::buildConfigGroups(QWidget* page, const char* headerName)
{
    const WaveformConfigGroups groups = buildWaveformConfigGroups(page, edits_, headerName, [this] { ButtonLoadClick(); },
                                                                  [this] { ButtonSaveClick(); });
    GroupBoxLoadSave = groups.files.GroupBoxLoadSave;
    CheckBoxDef = groups.files.CheckBoxDef;
    ButtonLoad = groups.files.ButtonLoad;
    ButtonSave = groups.files.ButtonSave;
    GroupBoxPeremennijTok = groups.maxima;
    GroupBoxKoeffTrans = groups.ratios;
    return groups.header;
}

void SampledPlaybackWindow::stackConfigGroups(QVBoxLayout* column)
{
    column->addWidget(GroupBoxLoadSave);
    column->addWidget(GroupBoxPeremennijTok);
    column->addWidget(GroupBoxKoeffTrans);
    column->addStretch(1);
}

QHBoxLayout* SampledPlaybackWindow::buildRunRow(QWidget* page)
{
    const WaveformRunRow run = buildWaveformRunRow(page);
    ProgressBarTest = run.progress;
    BitBtnLoad = run.load;
    BitBtnStart = run.start;
    connect(BitBtnLoad, &QPushButton::clicked, this, [this] { BitBtnLoadClick(); });
    connect(BitBtnStart, &QPushButton::clicked, this, [this] { BitBtnStartClick(); });
    return run.layout;
}

void SampledPlaybackWindow::showStartIdle()
{
    showStartButton(BitBtnStart, false);
    BitBtnStart->setEnabled(false);
}

SampledPlayback::Controls SampledPlaybackWindow::playbackControls(int uploadKind)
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
    controls.loadedModule = Tag;
    controls.runningModule = Tag + 1;
    controls.uploadKind = uploadKind;
    return controls;
}

void SampledPlaybackWindow::attachPlayback(const SampledPlayback::Controls& controls, const LoaderSource& source)
{
    playback_ = std::make_unique<SampledPlayback>(controls, source, *this);
    timeFactor_ = deviceState().TimeFactor.load();
    if (XQ2FormMain) {
        TXQ2FormMain* main = XQ2FormMain;
        attachLink(main->link().sender(), discreteRunState().Timing, &main->runSupervision(),
                   [main](int kind, const LoaderSource& from, LoaderHost& host) {
                       return main->link().startUpload(kind, from, host);
                   });
    }
}

void SampledPlaybackWindow::OnTimeFactorChanged()
{
    const double factor = deviceState().TimeFactor.load();
    if (factor == timeFactor_)
        return;
    timeFactor_ = factor;
    if (rebuildPending_)
        return;
    rebuildPending_ = true;
    // The window is the call's context: a window closed meanwhile drops it.
    QMetaObject::invokeMethod(this, [this] { rebuildIfPending(); }, Qt::QueuedConnection);
}

void SampledPlaybackWindow::rebuildIfPending()
{
    if (!rebuildPending_)
        return;
    rebuildPending_ = false;
    RebuildForTimeFactor();
}

void SampledPlaybackWindow::showPlayedPart(const ChannelSeries& series, WaveformChart& chart, size_t& points) const
{
    points = series.pointsBefore(playback_->GenerationTime());
    chart.curve(1)->setSource(series.prefixSource(points));
}

void SampledPlaybackWindow::attachLink(CommandSender& sender, DInTiming& inputs, RunSupervision* run,
                                       UploadStarter startUpload)
{
    playback_->attachLink(sender, inputs, run, std::move(startUpload));
}

void SampledPlaybackWindow::BitBtnStartClick()
{
    playback_->StartClick();
}

RunWrite SampledPlaybackWindow::StopOutput()
{
    return playback_->StopOutput();
}

void SampledPlaybackWindow::TimerTestTimer()
{
    playback_->TimerTestTimer();
}

void SampledPlaybackWindow::TimerProgressTimer()
{
    playback_->TimerProgressTimer();
}

bool SampledPlaybackWindow::ownRunActive() const
{
    return playback_->ownRunActive();
}

bool SampledPlaybackWindow::FormCloseQuery()
{
    return playback_->FormCloseQuery();
}

bool SampledPlaybackWindow::PageControlMainChanging()
{
    return playback_->PageControlMainChanging();
}

void SampledPlaybackWindow::FormShow()
{
    DFrameProgram->Update();
}

void SampledPlaybackWindow::TabSheetConfigShow()
{
    DFrameProgram->RefreshIcons();
}

void SampledPlaybackWindow::TabSheetTestShow()
{
    FrameD->RefreshIcons();
}

void SampledPlaybackWindow::SetStartButton(const QString&, bool running)
{
    playback_->SetStartButton(running);
}

void SampledPlaybackWindow::SetLoadButton(bool loaded)
{
    playback_->SetLoadButton(loaded);
}

void SampledPlaybackWindow::SetStartEnabled(bool enabled)
{
    playback_->SetStartEnabled(enabled);
}

void SampledPlaybackWindow::SetTimerEnabled(const QString& timer, bool on)
{
    playback_->SetTimerEnabled(timer, on);
}

bool SampledPlaybackWindow::TimerEnabled(const QString& timer) const
{
    return playback_->TimerEnabled(timer);
}

void SampledPlaybackWindow::SetPanelEnabled(const QString& panel, bool enabled)
{
    playback_->SetPanelEnabled(panel, enabled);
}

void SampledPlaybackWindow::SetProgressPosition(int position)
{
    playback_->SetProgressPosition(position);
}

void SampledPlaybackWindow::ShowDInTime(int input)
{
    playback_->ShowDInTime(input);
}

void SampledPlaybackWindow::BeginUpload(uint32_t sampleCount)
{
    playback_->BeginUpload(sampleCount);
}

void SampledPlaybackWindow::EndUpload()
{
    playback_->EndUpload();
}

void SampledPlaybackWindow::EnableStartControls()
{
    playback_->EnableStartControls();
}

void SampledPlaybackWindow::ShowWriteError()
{
    playback_->ShowWriteError();
}

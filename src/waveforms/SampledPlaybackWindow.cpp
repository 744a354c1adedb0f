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
#include "app/WindowTexts.h"
#include "platform/Dialogs.h"
#include "waveforms/BackgroundBuild.h"
#include "waveforms/HarmonicSynthesis.h"
#include "waveforms/WaveformChart.h"
#include "waveforms/WaveformConfigPage.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QMetaObject>
#include <QPushButton>
#include <QWidget>

#include <algorithm>

SampledPlaybackWindow::SampledPlaybackWindow(Clock& clock, int loadedModule, QWidget* parent)
    : SetupModuleWindow(clock, loadedModule, parent)
{
    TimerTest = std::make_unique<ModuleTimer>(clock_, 100);
    TimerProgress = std::make_unique<ModuleTimer>(clock_, 100);
    TimerTest->onTimer = [this] { TimerTestTimer(); };
    TimerProgress->onTimer = [this] { TimerProgressTimer(); };
    // The program's end stops every build at once: a long synthesis would
    // otherwise keep every core until the window goes, at the very end.
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] {
        dropPutOffUpload();
        for (BackgroundBuild* build : findChildren<BackgroundBuild*>())
            build->cancel();
    });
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
    ProgressBarBuild = new QProgressBar(page);
    ProgressBarBuild->setObjectName(QStringLiteral("ProgressBarBuild"));
    ProgressBarBuild->setRange(0, 1000);
    ProgressBarBuild->setMaximumWidth(120);
    ProgressBarBuild->hide();
    run.layout->insertWidget(1, ProgressBarBuild);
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
    if (buildsStale_) {
        buildsStale_ = false;
        RebuildForTimeFactor();
    }
}

void SampledPlaybackWindow::FormClose()
{
    cancelBuilds();
    SetupModuleWindow::FormClose();
}

// ---- waveform builds.

BackgroundBuild* SampledPlaybackWindow::addBuild(bool cancelledOnClose)
{
    auto* build = new BackgroundBuild(this);
    builds_.push_back(build);
    if (cancelledOnClose)
        cancelledOnClose_.push_back(build);
    connect(build, &BackgroundBuild::busyChanged, this, [this](bool busy) {
        buildsChanged();
        if (!busy)
            setupLoadMayHaveEnded();
    });
    connect(build, &BackgroundBuild::started, this, [this, build] { buildStarted(build); });
    connect(build, &BackgroundBuild::dropped, this, [this, build] {
        if (isWaitedFor(build))
            dropPutOffUpload();
    });
    connect(build, &BackgroundBuild::failed, this, [this](const QString& why) { buildFailed(why); });
    if (!buildProgressTimer_) {
        // Only the bar's figure: a coarse timer is all it needs.
        buildProgressTimer_ = new QTimer(this);
        buildProgressTimer_->setInterval(100);
        connect(buildProgressTimer_, &QTimer::timeout, this, [this] { showBuildProgress(); });
    }
    return build;
}

QProgressBar* SampledPlaybackWindow::addBuildBar(BackgroundBuild* build, QWidget* parent, const QString& name)
{
    auto* bar = new QProgressBar(parent);
    bar->setObjectName(name);
    bar->setRange(0, 1000);
    // Its room is kept while it is hidden: a chart beside it would otherwise
    // be laid out anew each time a read starts and ends, its drawing buffers
    // made again at the new size (some 530 pages of fresh memory, 8-24 ms of
    // the window's thread, 83 ms once on a busy machine).
    QSizePolicy policy = bar->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    bar->setSizePolicy(policy);
    bar->hide();
    buildBars_.emplace_back(build, bar);
    return bar;
}

bool SampledPlaybackWindow::buildsBusy() const
{
    for (const BackgroundBuild* build : builds_)
        if (build->busy())
            return true;
    return false;
}

void SampledPlaybackWindow::waitForBuilds()
{
    // A build handed over may start another (a recording read, then its
    // outputs built).
    while (buildsBusy())
        for (BackgroundBuild* build : builds_)
            build->waitForIdle();
}

void SampledPlaybackWindow::cancelBuilds()
{
    // Dropped before the cancel, which tells the builds' end: an upload
    // waiting for them must not send what an older build left.
    dropPutOffUpload();
    bool cancelled = false;
    for (BackgroundBuild* build : cancelledOnClose_) {
        cancelled = cancelled || build->busy();
        build->cancel();
    }
    if (cancelled)
        buildsStale_ = true;
}

void SampledPlaybackWindow::uploadWhenBuilt(std::function<void()> upload)
{
    rebuildIfPending();
    if (buildsStale_) {
        buildsStale_ = false;
        RebuildForTimeFactor();
    }
    if (!buildsBusy()) {
        upload();
        return;
    }
    pendingUpload_ = std::move(upload);
    waitedFor_.clear();
    for (BackgroundBuild* build : builds_)
        if (build->busy())
            waitedFor_.push_back(build);
    if (BitBtnLoad->isEnabled()) {
        BitBtnLoad->setEnabled(false);
        loadHeld_ = true;
    }
}

bool SampledPlaybackWindow::isWaitedFor(const BackgroundBuild* build) const
{
    return pendingUpload_ && std::find(waitedFor_.begin(), waitedFor_.end(), build) != waitedFor_.end();
}

void SampledPlaybackWindow::buildStarted(BackgroundBuild* build)
{
    if (!pendingUpload_)
        return;
    // What a waited-for build's hand-over starts (a recording's outputs, the
    // retiming of a program just loaded) is the rest of what Load waits for.
    // Any other start, a restart of a waited-for build included, changes
    // what the window shows after Load was pressed: the upload is dropped
    // and Load comes back once the builds are over.
    const bool carriedOn = std::any_of(waitedFor_.begin(), waitedFor_.end(),
                                       [](const BackgroundBuild* waited) { return waited->handingOver(); });
    if (!carriedOn) {
        dropPutOffUpload();
        return;
    }
    if (!isWaitedFor(build))
        waitedFor_.push_back(build);
}

void SampledPlaybackWindow::dropPutOffUpload()
{
    pendingUpload_ = nullptr;
    waitedFor_.clear();
}

void SampledPlaybackWindow::buildsChanged()
{
    for (const auto& [build, bar] : buildBars_) {
        if (build->busy() && bar->isHidden())
            bar->setValue(0);
        bar->setVisible(build->busy());
    }
    if (buildsBusy()) {
        if (ProgressBarBuild) {
            ProgressBarBuild->setValue(0);
            ProgressBarBuild->show();
        }
        buildProgressTimer_->start();
        // Nothing loaded yet: the upload would send the build before this one.
        if (BitBtnLoad && BitBtnLoad->isEnabled() && deviceState().GenerationState == genIdle) {
            BitBtnLoad->setEnabled(false);
            loadHeld_ = true;
        }
        return;
    }
    buildProgressTimer_->stop();
    if (ProgressBarBuild)
        ProgressBarBuild->hide();
    if (loadHeld_) {
        loadHeld_ = false;
        BitBtnLoad->setEnabled(true);
    }
    if (pendingUpload_) {
        // Every build Load waited for has handed over what was asked for.
        const std::function<void()> upload = std::move(pendingUpload_);
        dropPutOffUpload();
        // The test set may have been given something else meanwhile.
        if (deviceState().GenerationState == genIdle)
            upload();
        else
            BitBtnLoad->setEnabled(true);
    }
}

void SampledPlaybackWindow::showBuildProgress()
{
    double least = 1.0;
    for (const BackgroundBuild* build : builds_)
        if (build->busy())
            least = std::min(least, build->fraction());
    if (ProgressBarBuild)
        ProgressBarBuild->setValue(int(least * 1000.0));
    for (const auto& [build, bar] : buildBars_)
        if (build->busy())
            bar->setValue(int(build->fraction() * 1000.0));
}

void SampledPlaybackWindow::buildFailed(const QString& why)
{
    // The curves shown are an older build's: the next show or upload tries again.
    buildsStale_ = true;
    dropPutOffUpload();
    dialogs().showError(this, QString(), buildFailedText_ + QStringLiteral(": ") + why,
                        QStringLiteral("BuildErrorBox"));
}

void SampledPlaybackWindow::loadBuildTexts(const WindowTexts& texts)
{
    buildFailedText_ = texts.read("Harmonics", "BuildFailed", buildFailedText_);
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

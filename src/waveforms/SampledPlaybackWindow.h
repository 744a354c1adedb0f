#pragma once

#include "app/SetupModuleWindow.h"
#include "device/ThreadLoader.h"
#include "widgets/LabeledEdits.h"
#include "platform/ModuleTimer.h"
#include "app/ModuleRunCommands.h"
#include "waveforms/SampledPlayback.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class BackgroundBuild;
class QTimer;
class WindowTexts;

struct ChannelSeries;
class QGroupBox;
class QHBoxLayout;
class QVBoxLayout;
class QProgressBar;
class QPushButton;
class TDFrameProgram;
class TFrameD;
class WaveformChart;

// A sampled-waveform window (harmonics, digigrams, complex mode): a module
// window with a setup file whose run uploads a waveform into the test set
// and plays it. The run's controls, timers and states, the program frame of
// its configuration page and the indicator frame of its test page are the
// same in each; what it answers to the link's handlers and to the upload is
// its SampledPlayback's, so the windows name the run's operations once, here.
class SampledPlaybackWindow : public SetupModuleWindow, public LoaderHost {
    Q_OBJECT
public:
    using UploadStarter = SampledPlayback::UploadStarter;

    ~SampledPlaybackWindow() override;

    // The link the run talks to. startUpload starts an upload of the window
    // (the program's runs it on the upload thread; a test may run it at
    // once); false when none started.
    void attachLink(CommandSender& sender, DInTiming& inputs, RunSupervision* run, UploadStarter startUpload);

    // "Загрузить": the upload; "Отмена" while loaded: unloads (cmdStop).
    virtual void BitBtnLoadClick() = 0;
    // "Старт": the start command; "Стоп" while playing: cmdStop.
    void BitBtnStartClick() override;
    // cmdStop when the link is ready; a failed write shows its box.
    RunWrite StopOutput();
    void TimerTestTimer();
    void TimerProgressTimer();
    // GenerationState is not 0 and ActiveTestMode is the window's loaded or
    // running module number.
    bool ownRunActive() const override;

    // The window's labelled edits by objectName.
    QLineEdit* field(const QString& name) const override { return edits_.field(name); }
    QLabel* fieldLabel(const QString& name) const override { return edits_.label(name); }

    // ---- closing and pages: refused during an upload or while a waveform
    // is in the test set.
    bool FormCloseQuery() override;
    bool PageControlMainChanging() override;
    // The program frame is brought up to date when the window is shown, and
    // each frame's icons when its page is.
    void FormShow() override;
    void TabSheetConfigShow() override;
    void TabSheetTestShow() override;

    // The run as the link reports it.
    void SetStartButton(const QString& button, bool running) override;
    void SetLoadButton(bool loaded) override;
    void SetStartEnabled(bool enabled) override;
    void SetTimerEnabled(const QString& timer, bool on) override;
    bool TimerEnabled(const QString& timer) const override;
    void SetPanelEnabled(const QString& panel, bool enabled) override;
    void SetProgressPosition(int position) override;
    void ShowDInTime(int input) override;

    // A new TimeFactor (every connect brings the calibration record) changes
    // the tick the set curves are built on. The rebuild is put off to the
    // event loop, so that the link's hand-over never waits for it, and runs
    // at once if an upload comes first. The same factor again changes
    // nothing.
    void OnTimeFactorChanged() override;

    // ---- waveform builds: a synthesis or retiming that takes more than a
    // moment runs off the window's thread; its bar shows how far it has
    // come, Load waits for it, and closing the window cancels it.
    bool buildsBusy() const;
    // Runs the window's events until every build has been handed over.
    virtual void waitForBuilds();
    // A build was cancelled (the window closed) before it was handed over:
    // the set curves are not those of the window's values, so the next
    // show or upload builds them again first.
    bool buildsStale() const { return buildsStale_; }

    // LoaderHost: the upload's window steps, on the main thread.
    void BeginUpload(uint32_t sampleCount) override;
    void EndUpload() override;
    void EnableStartControls() override;
    void ShowWriteError() override;

    // ---- components (objectName as named); the window makes them.
    TDFrameProgram* DFrameProgram = nullptr;
    TFrameD* FrameD = nullptr;
    QWidget* PanelLeft = nullptr;
    QProgressBar* ProgressBarTest = nullptr;
    // How far a build under way has come; hidden while none runs.
    QProgressBar* ProgressBarBuild = nullptr;
    QPushButton* BitBtnLoad = nullptr;
    QPushButton* BitBtnStart = nullptr;
    std::unique_ptr<ModuleTimer> TimerTest;
    std::unique_ptr<ModuleTimer> TimerProgress;

protected:
    // loadedModule is the window's Tag: its number while loaded.
    SampledPlaybackWindow(Clock& clock, int loadedModule, QWidget* parent);

    // The header, setup-file, maxima and ratio groups of the configuration
    // page; the window lays them out. Returns the header group, named
    // headerName.
    QGroupBox* buildConfigGroups(QWidget* page, const char* headerName);
    // The setup-file, maxima and ratio groups one under another in column,
    // which the window places beside the header group.
    void stackConfigGroups(QVBoxLayout* column);
    // The run row of the test page (ProgressBarTest, BitBtnLoad, BitBtnStart)
    // with its buttons connected; the window lays the row out.
    QHBoxLayout* buildRunRow(QWidget* page);
    // The start button reads "Старт" and waits for an upload.
    void showStartIdle();

    // The run's controls: the window's own, with its numbers while loaded
    // (Tag) and while playing (Tag + 1) and its upload kind.
    SampledPlayback::Controls playbackControls(int uploadKind);
    // Made at the end of the window's construction, once its controls
    // exist; in the program the run is attached to the main window's link.
    void attachPlayback(const SampledPlayback::Controls& controls, const LoaderSource& source);

    // Builds the set curves again on the tick of the TimeFactor in force.
    virtual void RebuildForTimeFactor() = 0;
    // The rebuild a new TimeFactor put off, now; nothing when none waits.
    // Whatever sends the set curves calls it first.
    void rebuildIfPending();

    // A build of the window's own, made its child: the bar and the load
    // button follow it, and closing the window cancels it unless told not to.
    BackgroundBuild* addBuild(bool cancelledOnClose = true);
    // A bar of one build's own (a recording read) on a page the build is
    // asked for from, named name: shown while the build runs, at how far it
    // has come, as ProgressBarBuild is for every build.
    QProgressBar* addBuildBar(BackgroundBuild* build, QWidget* parent, const QString& name);
    // Cancels every build under way (closing the window).
    void cancelBuilds();
    // upload() at once, or once the builds under way have been handed over,
    // so that only a finished build is ever sent. A put-off TimeFactor
    // rebuild and a cancelled build are started first. The upload put off
    // belongs to the builds under way now (and to what their hand-overs
    // start): any cancel, failure or close of one of them, and any other
    // build started meanwhile, drops it, and Load comes back on.
    void uploadWhenBuilt(std::function<void()> upload);
    // The text of a build that failed, in the language chosen.
    void loadBuildTexts(const WindowTexts& texts);
    void FormClose() override;

    // The result curve of an output (curve 1 of its chart): its set series
    // up to the test set's own run time; points is its length.
    void showPlayedPart(const ChannelSeries& series, WaveformChart& chart, size_t& points) const;

    std::unique_ptr<SampledPlayback> playback_;
    LabeledEdits edits_;

private:
    // The TimeFactor the set curves are built for, or will be once a put-off
    // rebuild has run.
    double timeFactor_ = 0.0;
    bool rebuildPending_ = false;

    // Any build started, or the last one ended.
    void buildsChanged();
    void showBuildProgress();
    void buildFailed(const QString& why);
    std::vector<BackgroundBuild*> builds_;
    std::vector<BackgroundBuild*> cancelledOnClose_;
    QTimer* buildProgressTimer_ = nullptr;
    std::vector<std::pair<const BackgroundBuild*, QProgressBar*>> buildBars_;
    bool buildsStale_ = false;
    // The load button was turned off for a build and comes back after it.
    bool loadHeld_ = false;
    std::function<void()> pendingUpload_;
    // The builds the put-off upload waits for.
    std::vector<const BackgroundBuild*> waitedFor_;
    bool isWaitedFor(const BackgroundBuild* build) const;
    void buildStarted(BackgroundBuild* build);
    void dropPutOffUpload();
    QString buildFailedText_ = QStringLiteral("Сигнал не построен");
};

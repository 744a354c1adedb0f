#pragma once

#include "app/ModuleWindow.h"
#include "device/ThreadLoader.h"
#include "relays/ModuleRunCommands.h"
#include "waveforms/SampledPlayback.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>

struct ChannelSeries;
class WaveformChart;

// The run controls of a window that names them as the waveform windows do
// (BitBtnLoad, BitBtnStart, PanelLeft, FrameD, ProgressBarTest, TimerTest,
// TimerProgress), with its module numbers and upload kind.
template <class Window>
SampledPlayback::Controls playbackControls(Window& window, int loadedModule, int runningModule, int uploadKind)
{
    SampledPlayback::Controls controls;
    controls.window = &window;
    controls.load = window.BitBtnLoad;
    controls.start = window.BitBtnStart;
    controls.panel = window.PanelLeft;
    controls.frame = window.FrameD;
    controls.progress = window.ProgressBarTest;
    controls.timerTest = window.TimerTest.get();
    controls.timerProgress = window.TimerProgress.get();
    controls.loadedModule = loadedModule;
    controls.runningModule = runningModule;
    controls.uploadKind = uploadKind;
    return controls;
}

// What a sampled-waveform window (harmonics, digigrams) answers to the link's
// handlers and to the upload: each of them is its SampledPlayback's, so the
// windows name the run's operations once, here.
class SampledPlaybackWindow : public ModuleWindow, public LoaderHost {
public:
    using UploadStarter = SampledPlayback::UploadStarter;

    // The link the run talks to. startUpload starts an upload of the window
    // (the program's runs it on the upload thread; a test may run it at
    // once); false when none started.
    void attachLink(CommandSender& sender, DInTiming& inputs, RunSupervision* run, UploadStarter startUpload);

    // "Старт": cmdStartSamples; "Стоп" while playing: cmdStop.
    void BitBtnStartClick() override;
    // cmdStop when the link is ready; a failed write shows its box.
    RunWrite StopOutput();
    void TimerTestTimer();
    void TimerProgressTimer();
    // GenerationState is not 0 and ActiveTestMode is the window's loaded or
    // running module number.
    bool ownRunActive() const;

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

    // LoaderHost: the upload's window steps, on the main thread.
    void BeginUpload(uint32_t sampleCount) override;
    void EndUpload() override;
    void EnableStartControls() override;
    void ShowWriteError() override;

protected:
    // Made at the end of the window's construction, once its controls
    // exist; in the program the run is attached to the main window's link.
    void attachPlayback(const SampledPlayback::Controls& controls, const LoaderSource& source);

    // Builds the set curves again on the tick of the TimeFactor in force.
    virtual void RebuildForTimeFactor() = 0;
    // The rebuild a new TimeFactor put off, now; nothing when none waits.
    // Whatever sends the set curves calls it first.
    void rebuildIfPending();

    // The result curve of an output (curve 1 of its chart): its set series
    // up to the test set's own run time; points is its length.
    void showPlayedPart(const ChannelSeries& series, WaveformChart& chart, size_t& points) const;

    std::unique_ptr<SampledPlayback> playback_;

private:
    QWidget* window_ = nullptr;
    // The TimeFactor the set curves are built for, or will be once a put-off
    // rebuild has run.
    double timeFactor_ = 0.0;
    bool rebuildPending_ = false;
};

#pragma once

#include "device/Protocol.h"
#include "device/ThreadLoader.h"
#include "app/ModuleRunCommands.h"

#include <QString>

#include <cstdint>
#include <functional>

class CommandSender;
class DInTiming;
class ModuleTimer;
class QProgressBar;
class QPushButton;
class QWidget;
class RunSupervision;
class TFrameD;

// The run of a window that uploads a waveform into the test set and plays
// it (harmonics, digigrams, complex mode): the load and start buttons with
// the states they go through (idle, uploading, loaded, playing), the
// progress bar and its two timers, the run lock on the window's left panel,
// the upload's window steps and the refusals to close or change page while
// a waveform is in the test set. The window keeps its own handlers and
// delegates to this; what differs between the windows (the run time, the
// result curves) stays with the window.
class SampledPlayback {
public:
    // The window's own controls and numbers.
    struct Controls {
        QWidget* window = nullptr;         // owns the boxes
        QPushButton* load = nullptr;       // BitBtnLoad
        QPushButton* start = nullptr;      // BitBtnStart
        QWidget* panel = nullptr;          // PanelLeft, the run lock
        TFrameD* frame = nullptr;          // FrameD, off while an upload runs
        QProgressBar* progress = nullptr;  // ProgressBarTest
        ModuleTimer* timerTest = nullptr;
        ModuleTimer* timerProgress = nullptr;
        int loadedModule = 0;              // ActiveTestMode while loaded: 10, 12, 14
        int runningModule = 0;             // and while playing: 11, 13, 15
        int uploadKind = 0;                // TThreadLoader's kind
        uint8_t startCommand = cmdStartSamples; // a program starts with cmdStartProgram
        // Runs whenever a load or a start clears the run's times: complex
        // mode forgets the input changes it recorded.
        std::function<void()> runCleared;
    };

    using UploadStarter = ::UploadStarter;

    // source and host are the window itself, which outlives this.
    SampledPlayback(const Controls& controls, const LoaderSource& source, LoaderHost& host);

    // Until a link is attached the buttons send nothing.
    void attachLink(CommandSender& sender, DInTiming& inputs, RunSupervision* run, UploadStarter startUpload);

    // The test set's own run time of the last run (0 without a link).
    double GenerationTime() const;

    // ---- the buttons.
    // The load button's click, first part: TimerTest off, and while a
    // waveform is in the test set ("Отмена") cmdStop, whose stop report
    // unloads the window. True when the click is done with that.
    bool UnloadOnLoadClick();
    // "Загрузить" with the link ready: the load button and the panel locked,
    // the run clocks and input times cleared, the upload started. When
    // hasWaveform is given it runs once the controls are locked; false gives
    // the controls back with a short beep and sends nothing.
    void Upload(const std::function<bool()>& hasWaveform = {});
    // "Старт" while loaded: the start command; otherwise ("Стоп") cmdStop.
    void StartClick();
    // cmdStop when the link is ready; a failed write shows its box.
    RunWrite StopOutput();
    void TimerTestTimer();
    void TimerProgressTimer();

    // ---- the run as the link reports it.
    void SetStartButton(bool running);
    void SetLoadButton(bool loaded);
    void SetStartEnabled(bool enabled);
    void SetTimerEnabled(const QString& timer, bool on);
    bool TimerEnabled(const QString& timer) const;
    void SetPanelEnabled(const QString& panel, bool enabled);
    void SetProgressPosition(int position);
    void ShowDInTime(int input);

    // ---- the upload's window steps.
    void BeginUpload(uint32_t sampleCount);
    void EndUpload();
    void EnableStartControls();
    void ShowWriteError();

    // ---- the window.
    // GenerationState is not 0 and ActiveTestMode is the loaded or running number.
    bool ownRunActive() const;
    // Closing: refused with a beep during an upload or while loaded, with
    // the CantClose warning while playing.
    bool FormCloseQuery() const;
    // A page change only while idle with the panel free; else a beep.
    bool PageControlMainChanging() const;
    // The buttons' texts from the shared texts, as the run stands.
    void ShowButtonTexts();

private:
    void clearRunTimes();
    // Escape presses the load button while it reads "Отмена" and nothing plays.
    void updateLoadEscape();

    Controls c_;
    const LoaderSource& source_;
    LoaderHost& host_;
    CommandSender* sender_ = nullptr;
    DInTiming* inputs_ = nullptr;
    RunSupervision* run_ = nullptr;
    UploadStarter startUpload_;
};

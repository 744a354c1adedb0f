#pragma once

#include "common/CurveValues.h"
#include "device/UploadBytes.h"

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class LinkSender;
struct DeviceState;

// What an upload takes from the window that starts it (harmonics,
// digigrams, complex mode). The loader reads it once, in its constructor on
// the main thread, and keeps copies: the upload thread never touches the
// window or its charts.
class LoaderSource {
public:
    virtual ~LoaderSource() = default;
    // The window's run time T, in seconds. Waveform kinds only (a file
    // source has none: 0).
    virtual double runTime() const { return 0.0; }
    // The device tick in seconds (0.0001 x TimeFactor). Waveform kinds only.
    virtual double tick() const { return 0.0001; }
    // Transformation ratios of the voltage and the current channel.
    // Waveform kinds only.
    virtual std::array<double, 2> ratios() const { return {1.0, 1.0}; }
    // The set curve of channel 0 (U) or 1 (I), point i at tick i; point 0
    // is the start and is not sent. Sampled kinds only. The loader holds
    // these values while it sends them, so a window never changes a curve
    // it has handed out: it builds a new one instead.
    virtual std::shared_ptr<const CurveValues> setCurve(int) const { return {}; }
    // The regimes in list order. Complex mode only.
    virtual std::vector<RegimeRecord> regimes() const { return {}; }
    // The header and the content with its sum byte of a file upload, built
    // and checked by the window. File kind only.
    virtual UploadFileCommand fileUpload() const { return {}; }
};

// The window steps of an upload. Each runs on the main thread and the
// loader waits until it has run; the loader never holds the send lock while
// it waits, so the reader and the main thread keep sending meanwhile.
class LoaderHost {
public:
    virtual ~LoaderHost() = default;
    // Status text "Загрузка массива точек.", main window disabled, hourglass,
    // progress bar 0..sampleCount (marquee in complex mode), FrameD off,
    // TimerProgress on.
    virtual void BeginUpload(uint32_t sampleCount) = 0;
    // Main window enabled, progress back to the run time, FrameD on; the
    // load button enabled again while the link is closed or not ready.
    virtual void EndUpload() = 0;
    // BitBtnStart and PanelLeft of the source window enabled.
    virtual void EnableStartControls() = 0;
    // The error box TThreadLoader::WriteErrorText (error icon, no caption)
    // owned by the source window. Asked for only while the link is open
    // and the test set ready.
    virtual void ShowWriteError() = 0;
};

// Starts an upload of source with host as its window steps (the program's
// runs it on the upload thread; a test may run it at once); false when none
// started.
using UploadStarter = std::function<bool(int kind, const LoaderSource& source, LoaderHost& host)>;

// One upload of a sampled waveform, a complex-mode program or a file. The whole
// upload is one command to the test set, so all its writes go out under one
// send transaction: no keep-alive answer, stop or module command can land
// between its bytes. The program runs run() in a QThread of its own, named
// threadName(); a test calls run() on its own thread with a direct host.
class TThreadLoader {
public:
    // KindFile: a file into the test set's memory (the service window).
    enum LoaderKind { KindHarmonics = 0, KindDigigrams = 1, KindComplex = 2, KindFile = 3 };
    enum class Result { NotRun, Sent, Refused, Failed };

    static constexpr const char* WriteErrorText = "Error: FT_Write (ThreadLoader)";
    static constexpr int RefusalBeepHz = 100;
    static constexpr int RefusalBeepMs = 100;

    // Main thread: copies the source's settings (ReadFormSettings) and the
    // device's scale for the sample codes.
    TThreadLoader(int kind, const LoaderSource& source, LinkSender& sender, DeviceState& state, LoaderHost& host);

    TThreadLoader(const TThreadLoader&) = delete;
    TThreadLoader& operator=(const TThreadLoader&) = delete;

    // The thread body: one upload, from BeginUpload to the last EndUpload.
    void run();

    static QString threadName() { return QStringLiteral("ThreadPointsLoader"); }

    int Kind = KindHarmonics;
    double RunTime = 0.0;
    double Tick = 0.0;
    double Ratios[2] = {1.0, 1.0};
    uint32_t SampleCount = 0;

    // How the upload ended, and the status of the failed write.
    Result result() const { return result_; }
    uint32_t failedStatus() const { return failedStatus_; }
    // Status of the recovery after a failed write: purge, reset, cmdStop
    // (FT_OK for each that worked; the stop is not tried after a failed reset).
    struct Recovery {
        uint32_t purge = 0, reset = 0, stop = 0;
        bool stopTried = false;
    };
    const Recovery& recovery() const { return recovery_; }

private:
    void ReadFormSettings(const LoaderSource& source);
    std::vector<uint8_t> BuildSamples() const;
    // Each holds one send transaction for the whole upload and, when a
    // write fails, recovers the link before it lets go. False on a failure.
    bool sendSamples(const std::vector<uint8_t>& samples);
    bool sendProgram();
    bool sendFile();
    void refuse();

    LinkSender& sender_;
    DeviceState& state_;
    LoaderHost& host_;

    std::shared_ptr<const CurveValues> curves_[2];
    std::vector<RegimeRecord> regimes_;
    UploadFileCommand file_;
    SampleScale scale_;

    Result result_ = Result::NotRun;
    uint32_t failedStatus_ = 0;
    Recovery recovery_;
};

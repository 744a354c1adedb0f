#pragma once

#include "device/UploadBytes.h"
#include "waveforms/CurveSource.h"
#include "waveforms/HarmonicSynthesis.h"

#include <QString>

#include <atomic>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class BuildProgress;
class IniFile;
struct ComtradeRecording;
struct DeviceState;
struct PlayedSpan;

// What a regime reads of the complex-mode window and asks of it. Every
// builder reads these at the moment it runs, so a rebuild picks up a new
// calibration, new limits or a new tick.
class RegimeHost {
public:
    virtual ~RegimeHost() = default;
    // The window's maximum of channel 0 (U, volts rms) or 1 (I, amperes rms).
    virtual double maximum(int channel) const = 0;
    // Its transformation ratio kU or kI.
    virtual double ratio(int channel) const = 0;
    // The window's tick: 0.0001 x TimeFactor rounded to 4 decimals.
    virtual double tick() const = 0;
    // Calibration and device state: AmplitudeCoef, PhaseCorrectionCode,
    // TimeFactor, FullScale, PeakValue.
    virtual const DeviceState& device() const = 0;
    // The generation sub-mode dialog, proposing item `proposed` (manual
    // control's AC_or_DC): the item chosen (0 "AC" .. 4 "∆DC"), -1 when it
    // closed with OK and no item selected, nullopt when it closed any other way.
    virtual std::optional<int> chooseSubMode(int proposed) = 0;
    // The data-file box ("Не найден файл данных!", error icon) over the window.
    virtual void showDataFileMissing() = 0;
    // ShowMessage over the window: an interpolator's text, a recording the
    // reader refuses, "SetTimeERROR!".
    virtual void showMessage(const QString& text) = 0;
    // A recording whose data stops short: a low beep, then the data-file box.
    virtual void showDataStopped();
    // The recording of a digigrams setup, read once for every window and
    // regime that holds it (readSharedComtrade).
    virtual ComtradeRecording readRecording(const QString& configurationPath, const BuildProgress* progress);
};

// One regime of a complex-mode program: one output state of the test set
// for a time, or until a watched input changes. Made from another module's
// setup file (manual control, harmonics, digigrams), which it keeps and
// reads again at every rebuild.
class TRegime {
public:
    // The longest regime, in seconds: the longest waveform the other windows
    // build (1000 s at the 0.1 ms tick). A time beyond it, below 0 or not a
    // number is refused; a ramp or recording whose own length is longer
    // stops there.
    static constexpr double MaxSeconds = 1000.0;

    explicit TRegime(RegimeHost& host);
    ~TRegime();

    // Tells one regime from another for the life of the program, also where
    // a new one comes to lie at a destroyed one's address.
    const uint64_t Id;
    // A regime of the same setup, type, name, stops and requested time,
    // on host, built for nothing yet: what a rebuild off the window's thread
    // works on while the window keeps this one.
    std::unique_ptr<TRegime> CopyToRebuild(RegimeHost& host) const;
    // The host a regime built off the window's thread reads from now on.
    void Rehost(RegimeHost& host) { host_ = &host; }
    // A build off the window's thread stops (BuildCancelled) once this is
    // cancelled; none is given on the window's thread.
    void SetBuildProgress(BuildProgress* progress) { building_ = progress; }
    TRegime(const TRegime&) = delete;
    TRegime& operator=(const TRegime&) = delete;

    // Shown in the mode grid: the setup file's name without folder and
    // extension, unless the mode-list file or the grid names it otherwise.
    QString Name;
    // Bit i: a change of discrete input i + 1 ends the regime.
    uint8_t StopMask = 0;
    // The type's payload exactly as it goes to the test set.
    std::vector<uint8_t> Payload;
    // regimeAc .. regimeSampled; 0 when no regime could be made.
    uint8_t Type = 0;
    // Seconds from the program's start: the sum of the earlier durations.
    double StartTime = 0.0;
    // Device ticks (0.1 ms x TimeFactor).
    uint32_t DurationTicks = 0;
    uint32_t PayloadLength() const { return uint32_t(Payload.size()); }
    // The regime's own curves of U and I: x in seconds from its start,
    // y in volts and amperes. Never null; empty before anything is drawn.
    std::shared_ptr<const CurveSource> PreviewU, PreviewI;
    // The setup file the regime was made from, kept for its whole life.
    std::unique_ptr<IniFile> SetupFile;
    // The setup's decoded values, laid out per type (the previews read them).
    std::vector<double> Params;
    // The time last given to SetDuration, seconds: what a rebuild asks for
    // again when TimeFactor or the limits change.
    double RequestedTime = 0.0;

    // Keeps the file, names the regime after it and builds it by the file's
    // [Head] Unit: "Comtrade" and "Harmonics" a sampled regime, "ManualMode"
    // the given type (0x33, 0x3A, 0x55, 0x5A, 0xA3) or the one the sub-mode
    // dialog chooses. Type stays 0 when no regime can be made. Returns 1
    // (0 without a file).
    // A sampled regime is built at once for time when it is given and one
    // the regime accepts (a mode list's stored time), not at its own length
    // first: its recording is read and its waveform made once.
    int LoadFromSetup(std::unique_ptr<IniFile> file, uint8_t type, std::optional<double> time = std::nullopt);
    // A setup whose regime is built without asking the user anything
    // (harmonics, digigrams): LoadFromSetup of such files may run for
    // several regimes at once on other threads, on hosts that keep what the
    // regimes tell for the window.
    static bool BuildsAside(const IniFile& file);
    // Values a rebuild of the regime for t would compute (points times the
    // terms of each), to choose where it runs. A recording is read from its
    // file at every rebuild, so its work has no bound known beforehand.
    double RebuildWork(double t) const;
    // The same for a regime of the setup file built for time (none: its own
    // length) on tick.
    static double BuildWork(const IniFile& file, std::optional<double> time, double tick);
    // A sampled regime already built for t with everything it reads as it
    // is now: a rebuild for t would make it again as it is.
    bool IsBuiltFor(double t) const;
    // Rebuilds the regime for a duration of t seconds. False, and nothing
    // changes, for a time acceptsTime refuses.
    bool SetTime(double t);
    // DurationTicks := round(t x 10000 / TimeFactor); RequestedTime := t.
    void SetDuration(double t);
    // DurationTicks in seconds, rounded to 4 decimals.
    double Duration() const;
    bool StopsOn(int input) const;
    void SetStopInput(int input, bool stops);

    // The previews for the type from Params and the duration (a sampled
    // regime's builders made its own).
    void DrawPreview();
    // DrawPreview unless the previews already show what it would draw now:
    // the same type, Params, duration, tick and peak values. A preview kept
    // keeps the envelope a chart already had computed over its points.
    void RefreshPreview();
    // How many points of a channel's preview the program chart shows: those
    // before Duration.
    size_t ChartPoints(int channel) const;

    // The regime as the upload sends it.
    RegimeRecord record() const;

    // A time the regime can be given: a number from 0 to MaxSeconds.
    static bool acceptsTime(double t);

    // Manual-control setups ([VectorDiagram], [Coordinates]).
    void BuildAc();
    void BuildDc();
    void BuildAcDc();
    // t < 0: the ramp's own length.
    void BuildAcRamp(double t = -1.0);
    void BuildDcRamp(double t = -1.0);

    // Harmonics and digigrams setups: the waveform one point per tick, the
    // payload one sample pair per tick. t < 0 for a recording: its own length.
    void BuildFromHarmonics(double t);
    void BuildFromComtrade(double t = -1.0);
    void BuildSampledPayload();

    RegimeHost& host() const { return *host_; }

private:
    // The sub-mode choice of a "ManualMode" file added by hand.
    uint8_t chooseManualType();
    void runBuilder(uint8_t type, double t);
    // One channel of a sampled regime: a harmonic mixture over the duration,
    // or a recorded channel resampled to the tick.
    void SynthesizeHarmonics(const std::vector<THarmonic>& components, int channel);
    // channel's output from the recording's series source (none where it is
    // no series of it), over points ticks (0: as long as the recording
    // plays).
    void BuildComtradeChannel(int channel, const ComtradeRecording& recording, int source, double scale, double skew,
                              size_t points);
    // The points a sampled regime plays of its duration: the ticks its
    // payload sends and the points its chart shows.
    size_t playedPoints() const;

    // What a preview or a harmonic synthesis was made from: the regime's
    // own values and everything it reads of the window and the test set.
    struct PreviewInputs {
        uint8_t type = 0;
        std::vector<double> params;
        double tick = 0.0, timeFactor = 0.0;
        uint32_t durationTicks = 0;
        double peak[2] = {};
        bool operator==(const PreviewInputs&) const = default;
    };
    struct SynthesisInputs {
        double t = 0.0, tick = 0.0, timeFactor = 0.0, maxFrequency = 0.0;
        double maximum[2] = {}, ratio[2] = {}, peak[2] = {}, amplitudeCoef[2] = {};
        bool operator==(const SynthesisInputs&) const = default;
    };
    PreviewInputs previewInputs() const;
    SynthesisInputs synthesisInputs(double t) const;

    RegimeHost* host_;
    BuildProgress* building_ = nullptr;
    // A sampled regime's curves, point k the value of tick k.
    ChannelSeries sampled_[2];
    // The spans of a recording they are, held with every regime that plays
    // the same (none for a regime of a recording's own length).
    std::shared_ptr<const PlayedSpan> played_[2];
    // What the previews were last drawn from; none before the first.
    std::optional<PreviewInputs> previewDrawn_;
    // What the harmonic waveform and payload were last synthesised from (the
    // setup file kept in memory is the same): the same again builds nothing.
    std::optional<SynthesisInputs> synthesised_;
};

// A curve of no points.
std::shared_ptr<const CurveSource> emptyCurve();

// The program in order. Owns its regimes.
class TRegimesList {
public:
    // host shows "SetTimeERROR!"; without one the refusal is silent.
    explicit TRegimesList(RegimeHost* host = nullptr);
    TRegimesList(const TRegimesList&) = delete;
    TRegimesList& operator=(const TRegimesList&) = delete;

    int Count() const { return int(regimes_.size()); }
    // The index of the regime of that Id; -1 when none is in the list.
    int IndexOf(uint64_t id) const;
    // Puts regime in the place of the one at index, without timing or
    // drawing; the one replaced is returned (null outside the list).
    std::unique_ptr<TRegime> Replace(int index, std::unique_ptr<TRegime> regime);
    // Appends without timing or drawing (the mode-list loader times it with
    // SetTime afterwards). Its index; -1, and nothing added, for no regime.
    int Add(std::unique_ptr<TRegime> regime);
    // Appends, starts it after the previous one, redraws. Its index (-1 as
    // Add).
    int AddRegime(std::unique_ptr<TRegime> regime);
    // Outside the list: nothing.
    void DeleteRegime(int index);
    // Nothing unless both are inside the list.
    void MoveRegime(int from, int to);
    TRegime* RegimeAt(int index) const;
    // Outside the list: "SetTimeERROR!" and nothing changes. False also when
    // the regime refuses the time.
    bool SetTime(int index, double t);
    // 0 outside the list.
    double GetTime(int index) const;
    // Destroys every regime and redraws the empty program.
    void Clear();
    // Takes every regime out and redraws the empty program.
    std::vector<std::unique_ptr<TRegime>> TakeAll();
    // The program chart's curves again, from every regime's preview (drawn
    // again only where it changed), then Redrawn. While held, the redraw
    // waits for the release.
    void Redraw();

    // Holds every Redraw while it lives and redraws once at its end if any
    // was asked for: a program changed regime by regime (a mode list read,
    // every regime retimed) is drawn once, not once per regime. A program
    // whose curves all came out as they were (a connect bringing the same
    // calibration) is not drawn again.
    class RedrawHold {
    public:
        explicit RedrawHold(TRegimesList& list) : list_(list) { ++list_.held_; }
        ~RedrawHold()
        {
            if (--list_.held_ == 0 && list_.redrawPending_)
                list_.draw(true);
        }
        RedrawHold(const RedrawHold&) = delete;
        RedrawHold& operator=(const RedrawHold&) = delete;

    private:
        TRegimesList& list_;
    };

    // The program chart: every regime's preview points before its Duration,
    // at StartTime + Tick after the program's start.
    std::shared_ptr<const CurveSource> SeriesU, SeriesI;
    // Told after every Redraw (the window hands the curves to its chart).
    std::function<void()> Redrawn;

    // The program as the upload sends it.
    std::vector<RegimeRecord> records() const;
    // What programUploadSize gives for records(), without copying them.
    uint64_t uploadSize() const;

private:
    // StartTime of every regime from index on.
    void retimeFrom(int index);

    // Redraw; with onlyIfChanged, nothing when every part of both curves
    // is the one drawn last.
    void draw(bool onlyIfChanged);

    int held_ = 0;
    bool redrawPending_ = false;
    // What the curves were last made of: each part's preview, points, offset.
    struct DrawnPart {
        const CurveSource* source;
        size_t count;
        double offset;
        bool operator==(const DrawnPart&) const = default;
    };
    std::vector<DrawnPart> drawn_[2];

    RegimeHost* host_;
    std::vector<std::unique_ptr<TRegime>> regimes_;
};

#pragma once

#include "relays/RelayFieldTables.h"
#include "common/OutputRecords.h"

#include <array>
#include <cstdint>
#include <vector>

struct DeviceState;

// What the delayed-relay run needs to turn its settings into output words:
// the settings of the window, the kinds, the test set's scales, and the
// levels last put into the block (the levels in force).
struct SlowRelayLevels {
    RelayModuleSettings settings;
    int c = 1; // 0 DC, 1 AC (a frequency relay is always AC)
    int r = 0; // 0 voltage, 1 current, 2 frequency
    double fullScale[2] = {300.0, 40.0};
    double peak[2] = {300.0, 40.0};
    double amplitudeCoef[2] = {1.0, 1.0};
    double timeFactor = 1.0;

    // The levels in force of U and I (DC, AC) and of the U and I frequency.
    double DcInForce[2] = {};
    double AcInForce[2] = {};
    double FreqInForce[2] = {};

    bool dc() const { return c == 0 && r != 2; }
    bool frequency() const { return r == 2; }
    // Start (a 0), end (a 1) and step (a 2) of the tested quantity.
    double level(int a) const;
    double start() const { return level(0); }
    double end() const { return level(1); }
    double step() const { return level(2); }
    // The dwell of the pick-up (s 0) or drop-out (s 1) ramp.
    double dwell(int s) const;
    double pulseSeconds() const;
    // The value setting (Xср, Xвз) and the time setting (Tср, Tвз) of stage s.
    double valueSetting(int s) const;
    double timeSetting(int s) const;
    // The level in force of the tested quantity.
    double inForce() const;

    // The stage's start level (a 0 start, 1 end) into the block of the
    // run's kind, its level in force kept.
    void setStageLevel(int a, TOutputBlock& ac, TDcBlock& dc);
    // A ramp level of the tested quantity into the block, kept in force.
    void setRampLevel(double level, TOutputBlock& ac, TDcBlock& dc);

    // The output code of a level of the tested quantity: the DC word, the
    // amplitude code with the channel's ratio, or the frequency code.
    uint32_t code(double level) const;
    // The tested quantity read back from the output the test set reported.
    double readBack(const TOutputSnapshot& snapshot) const;

    // The surge/dip pulse of the given length: 0xFD, the channel mask, the
    // length in device ticks (fraction dropped) and the end level's code,
    // little-endian.
    std::array<uint8_t, 10> surgePulse(double seconds) const;
    uint8_t pulseMask() const;

private:
    void acBlock(TOutputBlock& ac) const;
};

// The levels of a run with these settings and kinds (c: 0 DC, 1 AC; r: 0
// voltage, 1 current, 2 frequency, always AC) on the test set's scales now.
SlowRelayLevels relayLevels(const RelayModuleSettings& settings, int c, int r, const DeviceState& state);

// The stage sequencer of the delayed-relay run: for each test row, each
// ticked stage (pick-up ramp, drop-out ramp, surge/dip pulse) goes through
// its pause at the start level and its ramp or pulse. Each step is a list
// of actions that the window carries out, so the order can be checked
// without a screen.
class SlowRelaySequence {
public:
    static constexpr int StageCount = 3;

    enum class Op {
        SetOutputLevel,   // arg: 0 start level, 1 end level
        SendAmplitudeSet,
        StageText,        // arg: -1 "Пауза", else the stage's item
        Progress,         // arg: the position
        ClearDInTimes,
        StartRamp,        // arg: TimerTest's interval (ms); then its first tick at once
        SendSurgePulse,
        NewRow,           // arg: the row, its number into column 0
        FinishTests,
    };
    struct Action {
        Op op;
        int arg = 0;
        bool operator==(const Action&) const = default;
    };

    int Stage = 0;
    int SubStep = 1;
    int TestNumber = 1;
    uint32_t StepStartTick = 0;
    bool ResetPhase = false;

    // A pause or dwell in timer milliseconds: the fraction dropped, and 1000
    // for 0 (or for anything that would give a timer that never fires).
    static uint32_t intervalMs(double seconds);
    // Number of ramp levels, round(|end - start| / step + 1) with halves
    // away from zero; 0 when the test cannot run (no range, no step).
    static int levelCount(double start, double end, double step);
    // The level of ramp stage s at position p, clamped to the stage's end.
    static double rampLevel(int s, int p, double start, double end, double step);

    // A new run: rows from 1, the first stage's pause next; false (and
    // nothing changed) when no stage is ticked.
    bool start(const std::array<bool, StageCount>& ticked, int tests);
    bool ticked(int stage) const { return stage >= 0 && stage < StageCount && ticked_[size_t(stage)]; }
    int tests() const { return tests_; }

    // One step of the sequencer (TimerEtapyTimer); dwell(s) gives the dwell
    // of ramp stage s in seconds.
    std::vector<Action> step(double dwell0, double dwell1);

    // What one tick of the stepped ramp (TimerTestTimer) does.
    struct RampTick {
        enum Kind {
            Idle,        // not in a ramp or pulse: nothing
            NotOperated, // every level held without a switching
            Done,        // the ramp already ended: only the timer off
            Return,      // back to the stage's start level (Tсбр)
            Level,       // the next level of the ramp
        } kind = Idle;
        double level = 0.0;
        uint32_t intervalMs = 0; // 0: the interval stays
        bool set = false;        // sent as an absolute set
        int position = 0;        // the progress position afterwards
    };
    RampTick rampTick(int p, int m, bool timerRunning, double start, double end, double step, double dwell,
                      double dropBack) const;

    // The test set confirmed an output change (OnOutputStarted).
    enum class Confirmation {
        ArmPause,    // sub-step 0 or 1: the pause runs from here
        StepStarted, // sub-step 2: times count from here, the inputs are cleared
        Beep,        // after the last row
    };
    Confirmation onOutputStarted(uint32_t deviceTick);

    // Whether a switching of the watched input is measured now.
    bool measuring() const { return SubStep == 2 && ticked(Stage); }

private:
    std::array<bool, StageCount> ticked_{};
    int tests_ = 1;
};

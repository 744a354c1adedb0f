#pragma once

#include "relays/RelayRamp.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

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

    // A new run: rows from 1, the first stage's pause next; false (and
    // nothing changed) when no stage is ticked.
    bool start(const std::array<bool, StageCount>& ticked, int tests);
    bool ticked(int stage) const { return stage >= 0 && stage < StageCount && ticked_[size_t(stage)]; }
    int tests() const { return tests_; }

    // One step of the sequencer (TimerEtapyTimer); dwell(s) gives the dwell
    // of ramp stage s in seconds.
    std::vector<Action> step(double dwell0, double dwell1);

    // What one tick of the stepped ramp (TimerTestTimer) does: nothing
    // outside a ramp stage's sub-step 2; p the position of m levels.
    using RampTick = RelayRamp::Tick;
    RampTick rampTick(int p, int m, bool timerRunning, double start, double end, double step, double dwell,
                      double dropBack) const;

    // The test set confirmed an output change (OnOutputStarted): the pause
    // of sub-step 0 or 1 runs from here (ArmPause); in sub-step 2 times
    // count from here and the inputs are cleared (StepStarted); after the
    // last row, Beep.
    using Confirmation = RelayRamp::Echo;
    Confirmation onOutputStarted(uint32_t deviceTick);

    // Whether a switching of the watched input is measured now.
    bool measuring() const { return SubStep == 2 && ticked(Stage); }

private:
    std::array<bool, StageCount> ticked_{};
    int tests_ = 1;
};

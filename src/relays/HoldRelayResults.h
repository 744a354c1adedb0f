#pragma once

#include <cstdint>

// What a hold-relay run measured, per test row (up to ten): the work
// winding's pick-up (s 0) and release (s 1) value and time, and each hold
// winding's (k 0..3) hold value and time, each with its deviation in percent
// from the relay's setting. Values are the levels the module commanded;
// deviations come from the output the test set reported at the switching.
struct HoldRelayResults {
    static constexpr int Rows = 10;
    static constexpr int Windings = 4;

    double WorkValue[Rows][2] = {};
    double WorkTime[Rows][2] = {};
    double WorkValueDeviation[Rows][2] = {};
    double WorkTimeDeviation[Rows][2] = {};
    double HoldValue[Rows][Windings] = {};
    double HoldTime[Rows][Windings] = {};
    double HoldValueDeviation[Rows][Windings] = {};
    double HoldTimeDeviation[Rows][Windings] = {};

    void clear() { *this = HoldRelayResults{}; }
};

// Where the hold-relay sequencer stands: stage 0 prepare, 1 pick-up ramp,
// 2 release ramp, 3 prepare a hold winding, 4 nominal values, 5 hold ramp
// (6: past stage 5); sub-step 0 sets the output and waits for its echo, 1
// acts (-1 before the sequencer is called to begin a stage at sub-step 0).
struct HoldRelayRunState {
    int Stage = 0;
    int SubStep = 0;
    int TestNumber = 1;       // 1-based test row in progress (its grid row)
    int HoldWindingIndex = 0; // 0-based hold winding in progress
    bool ResetPhase = false;  // the next ramp tick is the reset half of a step
    // Device time (100-microsecond ticks) of the last confirmed ramp level.
    uint32_t StepStartTick = 0;
    // The level of each quantity (0 U in volts, 1 I in amperes) the module
    // last put into the DC block.
    double Level[2] = {};
};

#pragma once

#include "common/OutputRecords.h"
#include "common/RampTables.h"
#include "relays/PowerRelayFields.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// The outputs of the power-direction procedure: from the nine stages the
// engineer ticks come up to fourteen steps, each a zero output, a pre-state
// and an action (a hardware ramp or a timed change). This is what each of
// them puts out, as plain data, so every word can be checked without a
// window or a test set.
//
// Levels are relay-side (after the transformation ratios), angles radians.
// Phases "at the working angle" carry the calibration's phase correction on
// both channels (the current's word is the correction alone); the zero
// output, the self-operation blocks and the current phase of every ramp
// table carry the word 0.

// What the builders read: the settings, the maxima as the configuration
// page holds them (the test set's own units), the test set's scales with
// the ratios kU and kI, and what earlier steps of the run measured.
struct PowerStepInput {
    PowerRelaySettings settings;
    double acMax[2] = {300.0, 40.0};
    RampScales scales;
    double PhiMch = 0.0;
    double UsrMeas = 0.0;
    double IsrMeas = 0.0;
    double USsrMeas = 0.0;
    double ISsrMeas = 0.0;
};

// A block of the output and the phases it stands for (without correction).
struct PowerLevel {
    TOutputBlock block;
    double PhaseU = 0.0;
    double PhaseI = 0.0;
};

// A step's hardware ramp.
struct PowerRamp {
    TAcRampTable table;
    // Empty: nothing moves (equal levels, a zero rate), and the step is skipped.
    uint8_t mask = 0;
    // Milliseconds of the ramp for the progress bar; none when its divisor is 0.
    std::optional<int> progressMaximum;
    double SelfOpRampRate = 0.0; // steps 0 and 1, per second
    double PowerRampIRate = 0.0; // steps 8 and 9, A/s
    // cmdRampAc: code, mask, the 72 bytes of the table.
    std::vector<uint8_t> command() const;
};

// The live estimates while a ramp runs; a value is none where the step
// shows nothing there.
struct PowerLive {
    std::optional<double> U;
    std::optional<double> I;
    std::optional<double> angle; // rad, in [0, 2π)
};

namespace PowerRelaySteps {

constexpr int StepCount = 14;

// The stage item (0..8) a step belongs to.
int stageOf(int step);
// The first step from `from` on whose stage is ticked; StepCount when none.
int firstTicked(int from, std::span<const bool, 9> stages);
// Steps 10 to 13 time the relay from the confirmation of their action.
bool isTimed(int step);
// Steps 0 to 9 act with a hardware ramp.
bool isRamp(int step);
// Step 1 tests the current alone: its pre-state switches the voltage channel off first.
bool preStateSwitchesVoltageOff(int step);
// Steps 11 and 13 drop the voltage by switching its channel off.
bool actionSwitchesVoltageOff(int step);
// Step 12 turns the running voltage phase with an update (0xF7) instead of a set.
bool actsByUpdate(int step);

PowerLevel zeroOutput(const PowerStepInput& in);
PowerLevel preState(int step, const PowerStepInput& in);
// The action of a timed step (10..13).
PowerLevel timedAction(int step, const PowerStepInput& in);
// The ramp of steps 0..9.
PowerRamp ramp(int step, const PowerStepInput& in);
// t seconds after the test set reported the ramp of a step.
PowerLive liveEstimate(int step, double t, const PowerStepInput& in, const PowerRamp& ramp);

// An angle brought into [0, 2π).
double reduced(double radians);

} // namespace PowerRelaySteps

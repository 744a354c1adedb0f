#pragma once

#include "relays/RelayFieldTables.h"
#include "common/OutputRecords.h"
#include "common/RampTables.h"
#include "relays/RelayRamp.h"

#include <cstdint>
#include <vector>

struct DeviceState;

// What the bistable-relay run needs to turn its settings into output words:
// the settings of the window, the kind of current, the polarity, the test
// set's scales, and the coil voltage last put into the block (in force).
// Both coils hang on the voltage channel; the current channel stays at 0.
struct BiRelayLevels {
    RelayModuleSettings settings;
    int c = 1; // 0 DC, 1 AC
    bool polarized = false;
    RampScales scales;

    // The voltage last put into the DC or the AC block.
    double DcLevel = 0.0;
    double AcLevel = 0.0;

    bool dc() const { return c == 0; }
    // Uнач, Uкон, ∆U of the kind.
    double start() const;
    double end() const;
    double step() const;
    // The dwell per step on coil p (0 closing: ∆Tср, 1 opening: ∆Tвз).
    double dwell(int p) const;
    // The coil's switching voltage (Uср, Uвз) and time (Tср, Tвз).
    double voltageSetting(int p) const;
    double timeSetting(int p) const;
    double inForce() const { return dc() ? DcLevel : AcLevel; }

    // Both channels at 0 (AC: at the output frequency fnom).
    void zero(TOutputBlock& ac, TDcBlock& dc);
    // Voltage u on coil p into the block of the kind: a polarized relay's
    // opening coil is fed with the negative voltage (DC only; AC has no
    // polarity).
    void setLevel(double u, int p, TOutputBlock& ac, TDcBlock& dc);
    // The voltage the test set reported in an event's output.
    double readBack(const TOutputSnapshot& snapshot) const;
};

// The levels of a run with these settings on the test set's scales now.
BiRelayLevels biRelayLevels(const RelayModuleSettings& settings, int c, bool polarized, const DeviceState& state);

// The coil routing on the discrete outputs: the closing coil through
// outputs 1 and 3, the opening coil through 2 and 4.
uint8_t coilMask(int coilPhase);

// The sequencer of the bistable-relay run: each test row takes the closing
// coil and then the opening coil through three steps (0 zero output and
// routing, 1 start level, 2 stepped ramp until the contact moves). Each step
// is a list of actions the window carries out, so the order is checked
// without a screen.
class BiRelaySequence {
public:
    static constexpr int MaxRows = 10;

    enum class Op {
        ZeroOutput,
        SetOutputLevel,   // the start level Uнач on the coil in progress
        SendAmplitudeSet,
        SetDOutRouting,   // arg: the coil phase
        StageText,        // arg: -1 "Пауза", else the coil's stage name
        Progress,         // arg: the position
        ClearDInTimes,
        StartRamp,        // arg: TimerTest's interval (ms); then its first tick at once
        NewRow,           // arg: the row, its number into column 0
        FinishTests,
        StopOutput,
    };
    struct Action {
        Op op;
        int arg = 0;
        bool operator==(const Action&) const = default;
    };

    int TestRow = 1;
    int CoilPhase = 0;
    int StageStep = 1;
    uint32_t StepStartTick = 0;

    // A new run of tests rows (held to 1..10). Start leaves the first step
    // at 1: the start command carries the zero output, the closing coil is
    // routed, so the first pause leads straight into the ramp.
    void start(int tests);
    int tests() const { return tests_; }

    // One step of TimerEtapyTimer; dwell0/dwell1 the dwells of the coils.
    std::vector<Action> step(double dwell0, double dwell1);

    // What one tick of the stepped ramp (TimerTestTimer) does: nothing
    // outside step 2; p the progress position, m its maximum (the number of
    // levels). The ramp runs as the delayed relay's pick-up ramp does, from
    // the start by the step towards the end, held there once reached.
    using RampTick = RelayRamp::Tick;
    RampTick rampTick(int p, int m, bool timerRunning, double start, double end, double step) const;

    // The test set confirmed an output change (OnOutputStarted): the pause
    // before the next step runs from here (ArmPause), or a ramp level
    // stands and times count from here (StepStarted), or Beep.
    using Confirmation = RelayRamp::Echo;
    Confirmation onOutputStarted(uint32_t deviceTick);

    // Whether a switching of the watched input is measured now.
    bool measuring() const { return StageStep == 2 && (CoilPhase == 0 || CoilPhase == 1); }

private:
    int tests_ = 1;
};

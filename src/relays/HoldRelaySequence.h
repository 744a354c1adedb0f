#pragma once

#include "relays/HoldRelayResults.h"
#include "relays/RelayRamp.h"

#include <array>
#include <cstdint>
#include <vector>

struct RelayModuleSettings;

// What a hold-relay run needs of the window's settings, taken at the start:
// the work quantity q (0 voltage, 1 current; the hold windings take
// h = 1 - q), the ticked stages, the number of hold windings and rows, and
// each quantity's ramp.
struct HoldRelayPlan {
    // The ramps by their tag: 0 pick-up and 1 release of q, 2 hold of h.
    static constexpr int PickUp = 0;
    static constexpr int Release = 1;
    static constexpr int Hold = 2;

    int q = 0;
    std::array<bool, 3> ticked{}; // "Срабатывание", "Отпускание", "Удерживание"
    int windings = 1;             // 1..4
    int tests = 1;                // 1..10
    double start[2] = {};
    double end[2] = {};
    double step[2] = {};
    double dwell[3] = {1.0, 1.0, 1.0}; // seconds per level, by tag
    double dropBack = 0.0;             // Tсбр, s; 0: no return between levels

    int h() const { return 1 - q; }
    int quantity(int tag) const { return tag == Hold ? h() : q; }
    // Number of levels of a ramp; 0 when it cannot run (no range, a step
    // not above 0).
    int levels(int tag) const;
    // The ramp by its tag: the release runs from the end back.
    RelayRamp::Ramp ramp(int tag) const;
    // A stage is ticked and every ramp a ticked stage needs can run.
    bool valid() const;
};

// The plan of the window's settings: q the relay kind, windings and tests
// held to what the window and the result arrays offer.
HoldRelayPlan holdRelayPlan(const RelayModuleSettings& settings, int q, const std::array<bool, 3>& ticked,
                            int windings, int tests);

// The stage sequencer of the hold-relay run. For each test row: stage 0
// prepares the work winding, 1 and 2 ramp it up and down, then for each hold
// winding 3 connects it, 4 puts both windings at their nominal values and 5
// ramps the hold winding. Each sub-step 0 sets an output and waits for its
// echo, each sub-step 1 acts. A step is a list of actions for the window to
// carry out, so the order can be checked without a screen.
class HoldRelaySequence {
public:
    enum class Op {
        StageText,            // a: -1 "Пауза", else the stage item (the ramp's tag)
        ZeroOutput,
        SetOutputLevel,       // a: quantity, b: 0 start, 1 end level
        SetNominalLevels,
        SendAmplitudeUpdate,
        ClearDOutRouting,
        SetDOutRouting,       // a: the hold winding
        CurrentBreakProtection, // a: 1 off, 0 back on
        SendChannelSwitch,    // a: the state byte
        AddHoldColumns,       // a: the hold winding whose two columns the grid gains
        StartRamp,            // a: the tag, b: TimerTest's interval in ms; its first tick at once
        NewRow,               // a: the row, its number into column 0
        FinishTests,
    };
    struct Action {
        Op op;
        int a = 0;
        int b = 0;
        bool operator==(const Action&) const = default;
    };

    HoldRelayPlan plan;

    // A new run of this plan; false (nothing changed) when it cannot run.
    // The run state goes back to its start: row 1, stage 0 at sub-step 0,
    // whose output the start command already puts out.
    bool start(const HoldRelayPlan& p, HoldRelayRunState& run);

    // One step of the sequencer (TimerEtapyTimer). channelOff: the test set
    // reports its voltage channel switched off.
    std::vector<Action> step(HoldRelayRunState& run, bool channelOff);

    // What one tick of the stepped ramp (TimerTestTimer) does: nothing
    // outside a ramp's acting sub-step. A level moves the position on by one.
    using RampTick = RelayRamp::Tick;
    RampTick rampTick(const HoldRelayRunState& run, bool timerRunning);
    // Where the running ramp stands (the progress bar) and its level count.
    int position() const { return position_; }
    int levels() const { return levels_; }
    // The tag of the ramp of the stage the run is in (-1: none).
    static int rampTag(int stage);

    // The test set confirmed an output change (OnOutputStarted): the pause
    // runs from here (ArmPause: TimerTest off, TimerEtapy on), or a ramp
    // level stands and times count from here (StepStarted: the inputs are
    // cleared); None when nothing was awaited.
    using Echo = RelayRamp::Echo;
    Echo onOutputStarted(HoldRelayRunState& run, uint32_t deviceTime) const;

    // The last row is done (FinishTests ran): nothing more moves.
    bool finished() const { return finished_; }

private:
    bool stageRuns(int stage) const;
    void stageActions(HoldRelayRunState& run, bool channelOff, std::vector<Action>& out, bool& advance);
    void rampSetup(const HoldRelayRunState& run, int tag, std::vector<Action>& out);


    int position_ = 0;
    int levels_ = 0;
    bool finished_ = false;
};

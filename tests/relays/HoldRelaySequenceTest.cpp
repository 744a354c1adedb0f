// The hold-relay run without a screen: the plan of the settings, the stage
// sequencer, the stepped ramp with its return level, the echo rule and the
// current-circuit-open protection.

#include "relays/CurrentBreakProtection.h"
#include "relays/HoldRelaySequence.h"
#include "relays/RelayFieldTables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using Seq = HoldRelaySequence;
using Op = Seq::Op;
using Tick = Seq::RampTick;

// U / I, all stages ticked, one winding and one row: voltage ramps 0..10 V
// step 1, current ramps 0.5..0 A step 0.05.
HoldRelayPlan plan(int q = 0)
{
    HoldRelayPlan p;
    p.q = q;
    p.ticked = {true, true, true};
    p.start[0] = 0;
    p.end[0] = 10;
    p.step[0] = 1;
    p.start[1] = 0.5;
    p.end[1] = 0;
    p.step[1] = 0.05;
    p.dwell[0] = 1;
    p.dwell[1] = 1.5;
    p.dwell[2] = 2;
    return p;
}

std::string token(const Seq::Action& a)
{
    const std::string n = std::to_string(a.a);
    switch (a.op) {
    case Op::StageText:
        return a.a < 0 ? "P" : "S" + n;
    case Op::ZeroOutput:
        return "Z";
    case Op::SetOutputLevel:
        return "L" + n + std::to_string(a.b);
    case Op::SetNominalLevels:
        return "N";
    case Op::SendAmplitudeUpdate:
        return "u";
    case Op::ClearDOutRouting:
        return "D-";
    case Op::SetDOutRouting:
        return "D" + n;
    case Op::CurrentBreakProtection:
        return "B" + n;
    case Op::SendChannelSwitch:
        return a.a == 0x10 ? "C10" : "C00";
    case Op::AddHoldColumns:
        return "H" + n;
    case Op::StartRamp:
        return "R" + n + "/" + std::to_string(a.b);
    case Op::NewRow:
        return "#" + n;
    case Op::FinishTests:
        return "F";
    }
    return "?";
}

// A whole run as the window drives it: each step after the echo of what the
// last one sent, a ramp ended at once by a switching of the relay (which
// calls the sequencer again). The channel follows the switches sent.
// Steps are separated by " | ".
std::string transcript(Seq& seq, HoldRelayRunState& run, bool channelOff = false,
                       const std::vector<Op>& only = {})
{
    std::string out;
    for (int guard = 0; guard < 500 && !seq.finished(); ++guard) {
        std::string line;
        for (const Seq::Action& a : seq.step(run, channelOff)) {
            if (a.op == Op::SendChannelSwitch)
                channelOff = a.a == 0x10;
            if (!only.empty() && std::find(only.begin(), only.end(), a.op) == only.end())
                continue;
            line += (line.empty() ? "" : " ") + token(a);
        }
        if (!line.empty())
            out += (out.empty() ? "" : " | ") + line;
    }
    return out;
}

TEST(HoldRelaySequence, VoltageWorkWindingRunsEveryStageInOrder)
{
    Seq seq;
    HoldRelayRunState run;
    ASSERT_TRUE(seq.start(plan(0), run));
    // The first tick finds stage 0 sub-step 0 done by the start command.
    EXPECT_EQ(transcript(seq, run),
              "P D- B0 P L00 u"          // stage 0 acts; the channel is on: stage 1's level
              " | S0 R0/1000"            // pick-up ramp
              " | P L01 u | S1 R1/1500"  // release ramp from the end level
              " | P B1 Z u"              // a hold winding: protection off, zero output
              " | P D0 P N u"            // winding 1 connected; both nominal
              " | P C10"                 // the voltage work winding lets go
              " | P L10 u | H0 S2 R2/2000" // hold ramp of the current
              " | F");
}

TEST(HoldRelaySequence, CurrentWorkWindingSwitchesTheVoltageOffForItsRamps)
{
    Seq seq;
    HoldRelayRunState run;
    ASSERT_TRUE(seq.start(plan(1), run));
    const std::vector<Op> commands = {Op::SendChannelSwitch, Op::CurrentBreakProtection, Op::SetDOutRouting,
                                      Op::ClearDOutRouting, Op::StartRamp};
    // Stage 0 always switches the voltage off; stage 3 back on, as it was
    // reported off; stage 4 switches nothing. The window drops the
    // protection requests of a current work winding.
    EXPECT_EQ(transcript(seq, run, false, commands),
              "D- B0 C10 | R0/1000 | R1/1500 | B1 | D0 C00 | R2/2000");
}

TEST(HoldRelaySequence, OnlyHoldTickedBeginsAtTheHoldWinding)
{
    HoldRelayPlan p = plan(0);
    p.ticked = {false, false, true};
    p.step[0] = 0; // the work ramp is not needed
    Seq seq;
    HoldRelayRunState run;
    ASSERT_TRUE(seq.start(p, run));
    EXPECT_EQ(token(seq.step(run, true).front()), "P");
    EXPECT_EQ(run.Stage, 3);
    EXPECT_EQ(run.SubStep, 0);
    seq = Seq{};
    ASSERT_TRUE(seq.start(p, run));
    // No channel switch and no protection back on at stage 0.
    EXPECT_EQ(transcript(seq, run, false),
              "P B1 Z u | P D0 P N u | P C10 | P L10 u | H0 S2 R2/2000 | F");
}

TEST(HoldRelaySequence, ThreeWindingsTwoRows)
{
    HoldRelayPlan p = plan(0);
    p.windings = 3;
    p.tests = 2;
    Seq seq;
    HoldRelayRunState run;
    ASSERT_TRUE(seq.start(p, run));
    const std::vector<Op> commands = {Op::SendChannelSwitch, Op::CurrentBreakProtection, Op::SetDOutRouting,
                                      Op::ClearDOutRouting, Op::AddHoldColumns, Op::NewRow, Op::ZeroOutput,
                                      Op::FinishTests};
    EXPECT_EQ(transcript(seq, run, false, commands),
              "D- B0"
              " | B1 Z | D0 | C10 | H0"
              " | B1 Z | D1 C00 | C10 | H1"
              " | B1 Z | D2 C00 | C10 | H2"
              // Row 2 from stage 0 sub-step 0 with a zero output, the voltage
              // back on for the work ramps; no columns added.
              " | #2 Z | D- B0 C00"
              " | B1 Z | D0 | C10"
              " | B1 Z | D1 C00 | C10"
              " | B1 Z | D2 C00 | C10"
              " | F");
}

TEST(HoldRelaySequence, AStepAfterTheLastRowDoesNothing)
{
    HoldRelayPlan p = plan(0);
    p.ticked = {true, false, false};
    Seq seq;
    HoldRelayRunState run;
    ASSERT_TRUE(seq.start(p, run));
    transcript(seq, run);
    ASSERT_TRUE(seq.finished());
    // A late echo arms the sequencer again: the run must not finish twice.
    EXPECT_EQ(seq.onOutputStarted(run, 5), Seq::Echo::None);
    EXPECT_TRUE(seq.step(run, false).empty());
}

// ---- the plan.

TEST(HoldRelayPlan, TakesTheSettingsOfEachQuantity)
{
    RelayModuleSettings s;
    s.DcLevel[0][0] = 1;
    s.DcLevel[1][0] = 9;
    s.DcLevel[2][0] = 2;
    s.DcLevel[0][1] = 0.5;
    s.StepTime[0][0][0] = 3;
    s.StepTime[0][0][1] = 4;
    s.StepTime[0][1][0] = 5;
    s.StepTime[0][1][1] = 6;
    s.DropBackTime = 0.25;
    const HoldRelayPlan ui = holdRelayPlan(s, 0, {true, true, true}, 2, 3);
    EXPECT_EQ(ui.dwell[0], 3);
    EXPECT_EQ(ui.dwell[1], 4);
    EXPECT_EQ(ui.dwell[2], 5);
    EXPECT_EQ(ui.start[0], 1);
    EXPECT_EQ(ui.end[0], 9);
    EXPECT_EQ(ui.step[0], 2);
    EXPECT_EQ(ui.start[1], 0.5);
    EXPECT_EQ(ui.dropBack, 0.25);
    EXPECT_EQ(ui.windings, 2);
    EXPECT_EQ(ui.tests, 3);
    const HoldRelayPlan iu = holdRelayPlan(s, 1, {true, true, true}, 2, 3);
    EXPECT_EQ(iu.dwell[0], 5);
    EXPECT_EQ(iu.dwell[1], 6);
    EXPECT_EQ(iu.dwell[2], 3);
}

TEST(HoldRelayPlan, WindingsAndRowsAreHeldToTheOutputsAndArrays)
{
    const RelayModuleSettings s;
    // Five windings would route 1 << 4 and fill a fifth column pair of [10][4].
    EXPECT_EQ(holdRelayPlan(s, 0, {}, 5, 1).windings, 4);
    EXPECT_EQ(holdRelayPlan(s, 0, {}, 99, 1).windings, 4);
    EXPECT_EQ(holdRelayPlan(s, 0, {}, 0, 1).windings, 1);
    EXPECT_EQ(holdRelayPlan(s, 0, {}, -3, 1).windings, 1);
    EXPECT_EQ(holdRelayPlan(s, 0, {}, 1, 11).tests, 10);
    EXPECT_EQ(holdRelayPlan(s, 0, {}, 1, 0).tests, 1);
    EXPECT_EQ(holdRelayPlan(s, 7, {}, 1, 1).q, 0);
}

struct ValidCase {
    const char* name;
    std::array<bool, 3> ticked;
    double stepU, stepI, endU;
    bool valid;
};

class HoldRelayValidity : public ::testing::TestWithParam<ValidCase> {};

TEST_P(HoldRelayValidity, NeedsATickedStageWithARampThatRuns)
{
    const ValidCase& c = GetParam();
    HoldRelayPlan p = plan(0);
    p.ticked = c.ticked;
    p.step[0] = c.stepU;
    p.step[1] = c.stepI;
    p.end[0] = c.endU;
    EXPECT_EQ(p.valid(), c.valid);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HoldRelayValidity,
    ::testing::Values(ValidCase{"NothingTicked", {false, false, false}, 1, 0.05, 10, false},
                      ValidCase{"AllTicked", {true, true, true}, 1, 0.05, 10, true},
                      ValidCase{"PickUpWithoutStep", {true, false, false}, 0, 0.05, 10, false},
                      ValidCase{"ReleaseWithoutRange", {false, true, false}, 1, 0.05, 0, false},
                      ValidCase{"HoldNeedsOnlyTheHoldRamp", {false, false, true}, 0, 0.05, 0, true},
                      ValidCase{"HoldWithoutStep", {false, false, true}, 1, 0, 10, false},
                      ValidCase{"NegativeWorkStep", {true, false, false}, -1, 0.05, 10, false},
                      ValidCase{"NegativeHoldStep", {false, false, true}, 1, -0.05, 10, false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the ramp.

// The ramp of stage (1 pick-up, 2 release, 5 hold) as its ticks give it,
// each level confirmed before the next tick, until the ramp ends.
struct RampRun {
    std::vector<double> levels;
    std::vector<uint32_t> intervals;
    std::vector<int> positions;
    Tick::Kind end = Tick::Idle;
};

RampRun runRamp(const HoldRelayPlan& p, int stage)
{
    Seq seq;
    HoldRelayRunState run;
    EXPECT_TRUE(seq.start(p, run));
    // Up to the stage's sub-step 1 (the ramp's setup).
    while (!(run.Stage == stage && run.SubStep == 1) && !seq.finished())
        seq.step(run, false);
    RampRun out;
    for (int guard = 0; guard < 100; ++guard) {
        const Tick t = seq.rampTick(run, true);
        if (t.kind == Tick::NotOperated || t.kind == Tick::Idle) {
            out.end = t.kind;
            break;
        }
        out.levels.push_back(t.level);
        out.intervals.push_back(t.intervalMs);
        out.positions.push_back(seq.position());
        seq.onOutputStarted(run, 100u * unsigned(guard));
    }
    return out;
}

TEST(HoldRelayRamp, FallingPickUpAndItsReleaseRunOppositeWays)
{
    HoldRelayPlan p = plan(0);
    p.start[0] = 5;
    p.end[0] = 1;
    p.step[0] = 1;
    const RampRun pickUp = runRamp(p, 1);
    EXPECT_EQ(pickUp.levels, (std::vector<double>{5, 4, 3, 2, 1}));
    EXPECT_EQ(pickUp.end, Tick::NotOperated);
    EXPECT_EQ(runRamp(p, 2).levels, (std::vector<double>{1, 2, 3, 4, 5}));
}

TEST(HoldRelayRamp, AStepThatDoesNotDivideTheRangeStopsBeforeTheEnd)
{
    HoldRelayPlan p = plan(0);
    p.start[0] = 0;
    p.end[0] = 1;
    p.step[0] = 0.3;
    const RampRun r = runRamp(p, 1);
    ASSERT_EQ(r.levels.size(), 4u);
    EXPECT_DOUBLE_EQ(r.levels[0], 0);
    EXPECT_DOUBLE_EQ(r.levels[1], 0.3);
    EXPECT_DOUBLE_EQ(r.levels[2], 0.6);
    EXPECT_DOUBLE_EQ(r.levels[3], 0.9);
}

TEST(HoldRelayRamp, TheHoldRampRunsTheHoldQuantityAndEndsClamped)
{
    const RampRun r = runRamp(plan(0), 5);
    ASSERT_EQ(r.levels.size(), 11u);
    EXPECT_DOUBLE_EQ(r.levels.front(), 0.5);
    EXPECT_NEAR(r.levels.back(), 0.0, 1e-12);
    for (double level : r.levels)
        EXPECT_GE(level, 0.0);
}

TEST(HoldRelayRamp, TheFirstTickSendsTheLevelOfSubStepZero)
{
    const HoldRelayPlan p = plan(0);
    EXPECT_EQ(runRamp(p, 1).levels.front(), p.start[0]);
    EXPECT_EQ(runRamp(p, 2).levels.front(), p.end[0]);
    EXPECT_EQ(runRamp(p, 5).levels.front(), p.start[1]);
}

TEST(HoldRelayRamp, TrampReturnsToTheFirstLevelBetweenSteps)
{
    HoldRelayPlan p = plan(0);
    p.start[0] = 2;
    p.end[0] = 4;
    p.dwell[0] = 2;
    p.dropBack = 0.5;
    const RampRun r = runRamp(p, 1);
    // The tick after the last step level ends the ramp.
    EXPECT_EQ(r.levels, (std::vector<double>{2, 2, 3, 2, 4}));
    EXPECT_EQ(r.intervals, (std::vector<uint32_t>{2000, 500, 2000, 500, 2000}));
    // The progress moves on the step ticks only.
    EXPECT_EQ(r.positions, (std::vector<int>{1, 1, 2, 2, 3}));
}

TEST(HoldRelayRamp, WithoutTrampTheIntervalStays)
{
    const RampRun r = runRamp(plan(0), 1);
    for (uint32_t interval : r.intervals)
        EXPECT_EQ(interval, 0u);
}

TEST(HoldRelayRamp, AnEndedRampWithItsTimerOffOnlyStopsTheTimer)
{
    HoldRelayPlan p = plan(0);
    p.end[0] = 1;
    Seq seq;
    HoldRelayRunState run;
    ASSERT_TRUE(seq.start(p, run));
    while (!(run.Stage == 1 && run.SubStep == 1))
        seq.step(run, false);
    EXPECT_EQ(seq.rampTick(run, true).kind, Tick::Level);
    EXPECT_EQ(seq.rampTick(run, true).kind, Tick::Level);
    EXPECT_EQ(seq.rampTick(run, false).kind, Tick::Done);
    EXPECT_EQ(seq.rampTick(run, true).kind, Tick::NotOperated);
}

TEST(HoldRelayRamp, NoTickOutsideARamp)
{
    Seq seq;
    HoldRelayRunState run;
    ASSERT_TRUE(seq.start(plan(0), run));
    run.SubStep = 1; // stage 0 sub-step 1: the channel switch, no ramp
    EXPECT_EQ(seq.rampTick(run, true).kind, Tick::Idle);
    run.Stage = 1;
    run.SubStep = 0;
    EXPECT_EQ(seq.rampTick(run, true).kind, Tick::Idle);
}

// ---- the echo.

TEST(HoldRelayEcho, ArmsThePauseOrStartsTheStep)
{
    Seq seq;
    HoldRelayRunState run;
    ASSERT_TRUE(seq.start(plan(0), run));
    run.ResetPhase = true;
    EXPECT_EQ(seq.onOutputStarted(run, 7), Seq::Echo::ArmPause);
    EXPECT_FALSE(run.ResetPhase);
    for (int stage : {1, 2, 5}) {
        run.Stage = stage;
        run.SubStep = 1;
        run.ResetPhase = false;
        EXPECT_EQ(seq.onOutputStarted(run, 1000u + unsigned(stage)), Seq::Echo::StepStarted);
        EXPECT_EQ(run.StepStartTick, 1000u + unsigned(stage));
        EXPECT_TRUE(run.ResetPhase);
    }
    for (int stage : {0, 3, 4}) {
        run.Stage = stage;
        run.SubStep = 1;
        run.ResetPhase = true;
        run.StepStartTick = 1;
        EXPECT_EQ(seq.onOutputStarted(run, 99), Seq::Echo::ArmPause);
        EXPECT_FALSE(run.ResetPhase);
        EXPECT_EQ(run.StepStartTick, 1u);
    }
    run.SubStep = -1;
    EXPECT_EQ(seq.onOutputStarted(run, 99), Seq::Echo::None);
}

// ---- the current-circuit-open protection.

struct BreakCase {
    const char* name;
    uint8_t maskBefore;
    int32_t count;
    bool preset;
    bool off;
    uint8_t maskAfter;
    int32_t countAfter;
    bool presetAfter;
    bool sent;
};

class CurrentBreak : public ::testing::TestWithParam<BreakCase> {};

TEST_P(CurrentBreak, ChangesOnlyItsBit)
{
    const BreakCase& c = GetParam();
    int32_t count = c.count;
    bool preset = c.preset;
    TProtectionCommand command;
    command.Mask[0] = c.maskBefore;
    command.Mask[1] = 0x5A;
    command.Mask[2] = 0xA5;
    EXPECT_EQ(CurrentBreakProtection(count, preset).apply(c.off, command), c.sent);
    EXPECT_EQ(command.Mask[0], c.maskAfter);
    EXPECT_EQ(command.Mask[1], 0x5A);
    EXPECT_EQ(command.Mask[2], 0xA5);
    EXPECT_EQ(count, c.countAfter);
    EXPECT_EQ(preset, c.presetAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CurrentBreak,
    ::testing::Values(
        BreakCase{"OffSetsTheBit", 0x11, 0, false, true, 0x31, 1, false, true},
        BreakCase{"OffAgainCounts", 0x31, 1, false, true, 0x31, 2, false, true},
        BreakCase{"OffFoundOffElsewhereIsLeftAlone", 0x20, 0, false, true, 0x20, 1, true, false},
        BreakCase{"OffFoundOffElsewhereStaysLeftAlone", 0x20, 1, true, true, 0x20, 2, true, false},
        BreakCase{"OffFoundClearAgainTakesItBack", 0x00, 0, true, true, 0x20, 1, false, true},
        BreakCase{"OnClearsAtOnceHoweverOftenOff", 0x31, 3, false, false, 0x11, 0, false, true},
        BreakCase{"OnWhenOffElsewhereOnlyCounts", 0x20, 1, true, false, 0x20, 0, true, false},
        BreakCase{"OnOfAnOffProtectionLockedWindowClearsIt", 0x20, 0, false, false, 0x00, 0, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

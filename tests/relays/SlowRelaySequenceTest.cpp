// The delayed-relay run without a screen: its ramp ticks and the stage
// sequencer.

#include "relays/SlowRelaySequence.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Seq = SlowRelaySequence;
using Op = Seq::Op;
using A = Seq::Action;

TEST(SlowRelaySequence, StartNeedsATickedStage)
{
    // Each test builds its own sequencer, since start, step and the output echoes all change its
    // state.
    Seq seq;
    // The three flags tick the stages pick-up, drop-out and surge, and the number is the count of
    // rows. With no stage ticked there is nothing to run, so start refuses.
    EXPECT_FALSE(seq.start({false, false, false}, 3));
    ASSERT_TRUE(seq.start({false, true, true}, 3));
    // Stage is the zero-based index of the first ticked flag, here 1 because flag 0 is off. Rows
    // count from 1, and SubStep 1 is the pause before a stage.
    EXPECT_EQ(seq.Stage, 1);
    EXPECT_EQ(seq.SubStep, 1);
    EXPECT_EQ(seq.TestNumber, 1);
}

// Two rows of pick-up and surge: pause, ramp, pause, pulse, new row...
TEST(SlowRelaySequence, StepsThroughStagesAndRows)
{
    Seq seq;
    ASSERT_TRUE(seq.start({true, false, true}, 2));
    // The first tick (after the state report) begins the first ramp.
    EXPECT_EQ(seq.step(0.5, 2.0),
              (std::vector<A>{{Op::StageText, 0}, {Op::Progress, 0}, {Op::ClearDInTimes}, {Op::StartRamp, 500}}));
    EXPECT_EQ(seq.Stage, 0);
    EXPECT_EQ(seq.SubStep, 2);
    // Only SubStep 2 counts as measuring; the pause that follows does not.
    EXPECT_TRUE(seq.measuring());
    // The switching: on to the surge stage's pause at the start level.
    EXPECT_EQ(seq.step(0.5, 2.0), (std::vector<A>{{Op::StageText, -1},
                                                  {Op::Progress, 0},
                                                  {Op::SetOutputLevel, 0},
                                                  {Op::SendAmplitudeSet}}));
    EXPECT_EQ(seq.Stage, 2);
    EXPECT_FALSE(seq.measuring());
    // The surge stage sends one pulse where the other stages start a ramp, and neither dwell
    // passed to step appears in its actions.
    EXPECT_EQ(seq.step(0.5, 2.0),
              (std::vector<A>{{Op::StageText, 2}, {Op::Progress, 0}, {Op::ClearDInTimes}, {Op::SendSurgePulse}}));
    // Row 2 begins with the pick-up's pause.
    EXPECT_EQ(seq.step(0.5, 2.0), (std::vector<A>{{Op::NewRow, 2},
                                                  {Op::StageText, -1},
                                                  {Op::Progress, 0},
                                                  {Op::SetOutputLevel, 0},
                                                  {Op::SendAmplitudeSet}}));
    EXPECT_EQ(seq.TestNumber, 2);
    // Row 2 already stands in its pick-up pause, so these three steps are the ramp, the surge
    // pause and the pulse. The eighth step of the run then finds no row left.
    seq.step(0.5, 2.0);
    seq.step(0.5, 2.0);
    seq.step(0.5, 2.0);
    EXPECT_EQ(seq.step(0.5, 2.0), (std::vector<A>{{Op::FinishTests}}));
    EXPECT_EQ(seq.SubStep, 3);
}

TEST(SlowRelaySequence, TheDropOutPauseStandsAtTheEndLevel)
{
    Seq seq;
    ASSERT_TRUE(seq.start({true, true, false}, 1));
    seq.step(1.0, 0.0);
    // The operand of SetOutputLevel selects a level and is not a value in volts: 0 is the start
    // level, 1 the end level.
    EXPECT_EQ(seq.step(1.0, 0.0), (std::vector<A>{{Op::StageText, -1},
                                                  {Op::Progress, 0},
                                                  {Op::SetOutputLevel, 1},
                                                  {Op::SendAmplitudeSet}}));
    // A dwell of 0 gives the 1000 ms tick.
    EXPECT_EQ(seq.step(1.0, 0.0).back(), (A{Op::StartRamp, 1000}));
}

TEST(SlowRelaySequence, EchoesArmThePauseToggleTheReturnAndBeepAfterTheLastRow)
{
    Seq seq;
    ASSERT_TRUE(seq.start({true, false, false}, 1));
    // Set by hand so that the clearing by the pause's echo can be seen.
    seq.ResetPhase = true;
    EXPECT_EQ(seq.onOutputStarted(5), Seq::Confirmation::ArmPause);
    EXPECT_FALSE(seq.ResetPhase);
    seq.step(1.0, 1.0);
    // In SubStep 2 each echo stores its tick and flips ResetPhase, so two echoes bring it back to
    // false.
    EXPECT_EQ(seq.onOutputStarted(1234), Seq::Confirmation::StepStarted);
    EXPECT_EQ(seq.StepStartTick, 1234u);
    EXPECT_TRUE(seq.ResetPhase);
    EXPECT_EQ(seq.onOutputStarted(2000), Seq::Confirmation::StepStarted);
    EXPECT_FALSE(seq.ResetPhase);
    seq.step(1.0, 1.0);
    EXPECT_EQ(seq.SubStep, 3);
    EXPECT_EQ(seq.onOutputStarted(3000), Seq::Confirmation::Beep);
    // The echo after the run leaves the last measured start time, 2000, untouched by its own 3000.
    EXPECT_EQ(seq.StepStartTick, 2000u);
}

TEST(SlowRelaySequence, RampTicksHoldEachLevelThenEndNotOperated)
{
    Seq seq;
    ASSERT_TRUE(seq.start({true, false, false}, 1));
    using K = Seq::RampTick;
    // Not in a ramp: nothing.
    EXPECT_EQ(seq.rampTick(0, 4, true, 10, 20, 3, 1, 0).kind, K::Idle);
    seq.step(1.0, 1.0);
    std::vector<double> levels;
    int p = 0;
    for (;;) {
        // Position p gives the level 10 + 3 * p, so p = 3 gives 19. The next tick, at p = 4 of 4
        // with the timer still on, reports NotOperated.
        const K t = seq.rampTick(p, 4, true, 10, 20, 3, 1, 0);
        if (t.kind != K::Level) {
            EXPECT_EQ(t.kind, K::NotOperated);
            break;
        }
        EXPECT_FALSE(t.set);
        EXPECT_EQ(t.intervalMs, 0u);
        levels.push_back(t.level);
        p = t.position;
        // Stops the loop if the ramp never ends.
        ASSERT_LT(levels.size(), 10u);
    }
    EXPECT_EQ(levels, (std::vector<double>{10, 13, 16, 19}));
    // Once the timer is off a late tick only finds the ramp over.
    EXPECT_EQ(seq.rampTick(4, 4, false, 10, 20, 3, 1, 0).kind, K::Done);
}

TEST(SlowRelaySequence, WithADropBackTimeStepsAndReturnsAlternateAsSets)
{
    Seq seq;
    ASSERT_TRUE(seq.start({true, false, false}, 1));
    seq.step(0.5, 1.0);
    using K = Seq::RampTick;
    // The dwell of 0.5 s becomes 500 ms, and the drop-back time of 0.2 s gives the return its 200
    // ms.
    const K level = seq.rampTick(0, 4, true, 10, 20, 3, 0.5, 0.2);
    EXPECT_EQ(level.kind, K::Level);
    EXPECT_TRUE(level.set);
    EXPECT_EQ(level.intervalMs, 500u);
    EXPECT_EQ(level.position, 1);
    seq.onOutputStarted(100); // the level confirmed: the next tick returns
    const K back = seq.rampTick(1, 4, true, 10, 20, 3, 0.5, 0.2);
    EXPECT_EQ(back.kind, K::Return);
    EXPECT_DOUBLE_EQ(back.level, 10);
    EXPECT_TRUE(back.set);
    EXPECT_EQ(back.intervalMs, 200u);
    // A return does not advance the position, so the next level is 10 + 3 * 1 = 13.
    EXPECT_EQ(back.position, 1);
    // The return's echo flips ResetPhase back, which lets the next tick go on to a level.
    seq.onOutputStarted(200);
    const K next = seq.rampTick(1, 4, true, 10, 20, 3, 0.5, 0.2);
    EXPECT_EQ(next.kind, K::Level);
    EXPECT_DOUBLE_EQ(next.level, 13);
}

TEST(SlowRelaySequence, PulseStageHasNoRampTicks)
{
    Seq seq;
    ASSERT_TRUE(seq.start({false, false, true}, 1));
    seq.step(1.0, 1.0);
    // The pulse runs in SubStep 2 just as a ramp does, so the Idle below has to come from the
    // stage.
    EXPECT_EQ(seq.SubStep, 2);
    EXPECT_EQ(seq.rampTick(0, 4, true, 10, 20, 3, 1, 0).kind, Seq::RampTick::Idle);
}

} // namespace

// The delayed-relay run without a screen: the levels and codes it builds,
// the interval rules, the stepped ramp and the stage sequencer.

#include "relays/SlowRelaySequence.h"

#include "common/ByteOrder.h"
#include "common/OutputCodes.h"
#include "device/Protocol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Seq = SlowRelaySequence;
using Op = Seq::Op;
using A = Seq::Action;

TEST(SlowRelaySequence, IntervalsDropTheFractionAndZeroGivesOneSecond)
{
    EXPECT_EQ(Seq::intervalMs(0.0), 1000u);
    EXPECT_EQ(Seq::intervalMs(0.5), 500u);
    EXPECT_EQ(Seq::intervalMs(1.2349), 1234u);
    EXPECT_EQ(Seq::intervalMs(600.0), 600000u);
    // Less than a millisecond would be a timer that never fires.
    EXPECT_EQ(Seq::intervalMs(0.0004), 1000u);
    EXPECT_EQ(Seq::intervalMs(-1.0), 1000u);
}

struct CountCase {
    const char* name;
    double start, end, step;
    int m;
};

class LevelCount : public ::testing::TestWithParam<CountCase> {};

TEST_P(LevelCount, IsTheRoundedNumberOfSteps)
{
    const CountCase& c = GetParam();
    EXPECT_EQ(Seq::levelCount(c.start, c.end, c.step), c.m);
}

INSTANTIATE_TEST_SUITE_P(
    Ramps, LevelCount,
    ::testing::Values(CountCase{"Up10To20Step3", 10, 20, 3, 4}, CountCase{"Down20To10Step4", 20, 10, 4, 4},
                      CountCase{"Up100To120Step2", 100, 120, 2, 11}, CountCase{"HalfRoundsAway", 0, 1, 2, 2},
                      CountCase{"NoRange", 10, 10, 1, 0}, CountCase{"NoStep", 10, 20, 0, 0},
                      CountCase{"NegativeStep", 10, 20, -2, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SlowRelaySequence, RampLevelsClampToTheStageEnd)
{
    // Pick-up from the start towards the end, drop-out from the end back.
    const std::vector<double> up = {10, 13, 16, 19};
    for (int p = 0; p < 4; ++p)
        EXPECT_DOUBLE_EQ(Seq::rampLevel(0, p, 10, 20, 3), up[size_t(p)]);
    const std::vector<double> down = {20, 16, 12, 10};
    for (int p = 0; p < 4; ++p)
        EXPECT_DOUBLE_EQ(Seq::rampLevel(0, p, 20, 10, 4), down[size_t(p)]);
    const std::vector<double> dropOut = {20, 17, 14, 11};
    for (int p = 0; p < 4; ++p)
        EXPECT_DOUBLE_EQ(Seq::rampLevel(1, p, 10, 20, 3), dropOut[size_t(p)]);
    EXPECT_DOUBLE_EQ(Seq::rampLevel(1, 3, 20, 10, 4), 20);
}

TEST(SlowRelaySequence, StartNeedsATickedStage)
{
    Seq seq;
    EXPECT_FALSE(seq.start({false, false, false}, 3));
    ASSERT_TRUE(seq.start({false, true, true}, 3));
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
    EXPECT_TRUE(seq.measuring());
    // The switching: on to the surge stage's pause at the start level.
    EXPECT_EQ(seq.step(0.5, 2.0), (std::vector<A>{{Op::StageText, -1},
                                                  {Op::Progress, 0},
                                                  {Op::SetOutputLevel, 0},
                                                  {Op::SendAmplitudeSet}}));
    EXPECT_EQ(seq.Stage, 2);
    EXPECT_FALSE(seq.measuring());
    EXPECT_EQ(seq.step(0.5, 2.0),
              (std::vector<A>{{Op::StageText, 2}, {Op::Progress, 0}, {Op::ClearDInTimes}, {Op::SendSurgePulse}}));
    // Row 2 begins with the pick-up's pause.
    EXPECT_EQ(seq.step(0.5, 2.0), (std::vector<A>{{Op::NewRow, 2},
                                                  {Op::StageText, -1},
                                                  {Op::Progress, 0},
                                                  {Op::SetOutputLevel, 0},
                                                  {Op::SendAmplitudeSet}}));
    EXPECT_EQ(seq.TestNumber, 2);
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
    seq.ResetPhase = true;
    EXPECT_EQ(seq.onOutputStarted(5), Seq::Confirmation::ArmPause);
    EXPECT_FALSE(seq.ResetPhase);
    seq.step(1.0, 1.0);
    EXPECT_EQ(seq.onOutputStarted(1234), Seq::Confirmation::StepStarted);
    EXPECT_EQ(seq.StepStartTick, 1234u);
    EXPECT_TRUE(seq.ResetPhase);
    EXPECT_EQ(seq.onOutputStarted(2000), Seq::Confirmation::StepStarted);
    EXPECT_FALSE(seq.ResetPhase);
    seq.step(1.0, 1.0);
    EXPECT_EQ(seq.SubStep, 3);
    EXPECT_EQ(seq.onOutputStarted(3000), Seq::Confirmation::Beep);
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
        const K t = seq.rampTick(p, 4, true, 10, 20, 3, 1, 0);
        if (t.kind != K::Level) {
            EXPECT_EQ(t.kind, K::NotOperated);
            break;
        }
        EXPECT_FALSE(t.set);
        EXPECT_EQ(t.intervalMs, 0u);
        levels.push_back(t.level);
        p = t.position;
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
    EXPECT_EQ(back.position, 1);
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
    EXPECT_EQ(seq.SubStep, 2);
    EXPECT_EQ(seq.rampTick(0, 4, true, 10, 20, 3, 1, 0).kind, Seq::RampTick::Idle);
}

// ---- levels and codes.

SlowRelayLevels levels(int c, int r)
{
    SlowRelayLevels run;
    run.c = c;
    run.r = r;
    run.settings.DcLevel[0][0] = 100;
    run.settings.DcLevel[1][0] = 120;
    run.settings.AcLevel[0][1] = 1.0;
    run.settings.AcLevel[1][1] = 2.5;
    run.settings.AcLevel[0][0] = 57.7; // a frequency relay's test voltage
    run.settings.Freq[0] = 50;
    run.settings.Freq[1] = 50;
    run.settings.Freq[2] = 52;
    return run;
}

TEST(SlowRelayLevels, StageLevelsBuildTheBlockOfTheTestedChannel)
{
    TOutputBlock ac;
    TDcBlock dc;
    SlowRelayLevels dcU = levels(0, 0);
    dcU.setStageLevel(1, ac, dc);
    EXPECT_EQ(dc.Word[0], dcWord(120, 300, 1));
    EXPECT_EQ(dc.Word[1], 0x8000);
    EXPECT_DOUBLE_EQ(dcU.inForce(), 120);

    SlowRelayLevels acI = levels(1, 1);
    acI.setStageLevel(0, ac, dc);
    EXPECT_EQ(ac.Amplitude[0], 0u);
    EXPECT_EQ(ac.Amplitude[1], amplitudeCode(1.0, 300 / 300.0 * 40, 1, 1));
    EXPECT_EQ(ac.Frequency[0], frequencyCode(50, 1));
    EXPECT_EQ(ac.Frequency[1], frequencyCode(50, 1));
    acI.setRampLevel(2.0, ac, dc);
    EXPECT_DOUBLE_EQ(acI.inForce(), 2.0);

    SlowRelayLevels f = levels(1, 2);
    f.setStageLevel(1, ac, dc);
    EXPECT_EQ(ac.Amplitude[0], amplitudeCode(57.7, 300, 1, 1));
    EXPECT_EQ(ac.Frequency[0], frequencyCode(52, 1));
    EXPECT_DOUBLE_EQ(f.inForce(), 52);
    TOutputSnapshot snap;
    snap.Ac = ac;
    EXPECT_NEAR(f.readBack(snap), 52, 1e-6);
}

struct PulseCase {
    const char* name;
    int c, r;
    double seconds;
    uint8_t mask;
    uint32_t ticks;
};

class SurgePulseBytes : public ::testing::TestWithParam<PulseCase> {};

TEST_P(SurgePulseBytes, CarryMaskTicksAndTheEndLevelCode)
{
    const PulseCase& pc = GetParam();
    SlowRelayLevels run = levels(pc.c, pc.r);
    const auto bytes = run.surgePulse(pc.seconds);
    EXPECT_EQ(bytes[0], cmdSurgePulse);
    EXPECT_EQ(bytes[1], pc.mask);
    EXPECT_EQ(getU32(bytes.data() + 2), pc.ticks);
    EXPECT_EQ(getU32(bytes.data() + 6), run.code(run.end()));
}

INSTANTIATE_TEST_SUITE_P(Kinds, SurgePulseBytes,
                         ::testing::Values(PulseCase{"DcVoltage50ms", 0, 0, 0.05, 0x40, 500},
                                           PulseCase{"DcCurrent", 0, 1, 1.5, 0x80, 15000},
                                           PulseCase{"AcVoltage", 1, 0, 1.5, 0x01, 15000},
                                           PulseCase{"AcCurrent", 1, 1, 0.05, 0x02, 500},
                                           PulseCase{"Frequency", 1, 2, 0.05, 0x10, 500}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SlowRelayLevels, DcPulseLevelIsTheDcWordInTheLowHalf)
{
    SlowRelayLevels run = levels(0, 0);
    const auto bytes = run.surgePulse(0.05);
    EXPECT_EQ(getU32(bytes.data() + 6), uint32_t(dcWord(120, 300, 1)));
}

} // namespace

// The bistable relay's run without a screen: the order of its coil phases
// and steps, the stepped levels, the output words of each coil and the
// measured values with their deviations.

#include "common/OutputCodes.h"
#include "relays/BiRelayMeasure.h"
#include "relays/BiRelaySequence.h"
#include "relays/RelayRamp.h"

#include "support/LocaleGuard.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Op = BiRelaySequence::Op;
using Action = BiRelaySequence::Action;

BiRelayLevels levels(int c, bool polarized)
{
    BiRelayLevels run;
    run.settings.resetBistable({});
    run.c = c;
    run.polarized = polarized;
    return run;
}

// The levels one ramp puts out until it reports that the relay did not
// switch, as the window's progress bar counts them.
std::vector<double> rampLevels(double start, double end, double step)
{
    BiRelaySequence seq;
    seq.start(1);
    seq.step(1.0, 1.0); // straight into the closing coil's ramp
    const int m = RelayRamp::levelCount(start, end, step);
    std::vector<double> out;
    int p = 0;
    for (int guard = 0; guard < 100; ++guard) {
        const BiRelaySequence::RampTick tick = seq.rampTick(p, m, true, start, end, step);
        if (tick.kind == BiRelaySequence::RampTick::NotOperated)
            return out;
        EXPECT_EQ(tick.kind, BiRelaySequence::RampTick::Level);
        out.push_back(tick.level);
        p = tick.position;
    }
    ADD_FAILURE() << "the ramp never ended";
    return out;
}

} // namespace

TEST(BiRelaySequence, SteppedLevelsEndOneDwellAfterTheLastAndAreHeldAtTheEnd)
{
    struct Case {
        double start, end, step;
        std::vector<double> levels;
    };
    const Case cases[] = {
        {0, 10, 3, {0, 3, 6, 9}},       // 10 / 3 + 1 = 4.33: four levels, 10 never sent
        {0, 7.5, 3, {0, 3, 6, 7.5}},    // 3.5 rounds half away to 4: held at the end
        {30, 10, 5, {30, 25, 20, 15, 10}},
        {10, 30, 2, {10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " -> " << c.end << " by " << c.step);
        EXPECT_EQ(rampLevels(c.start, c.end, c.step), c.levels);
    }
}

TEST(BiRelaySequence, EachRowTakesTheClosingThenTheOpeningCoil)
{
    BiRelaySequence seq;
    seq.start(2);
    // Start has zeroed the output and routed the closing coil: the first
    // pause leads into its ramp.
    EXPECT_EQ(seq.step(0.5, 0.25), (std::vector<Action>{{Op::StageText, 0}, {Op::Progress, 0}, {Op::ClearDInTimes},
                                                        {Op::StartRamp, 500}}));
    EXPECT_TRUE(seq.measuring());
    // The contact moved: the opening coil, prepared and then at its start level.
    EXPECT_EQ(seq.step(0.5, 0.25), (std::vector<Action>{{Op::StageText, -1}, {Op::Progress, 0}, {Op::ZeroOutput},
                                                        {Op::SendAmplitudeSet}, {Op::SetDOutRouting, 1}}));
    EXPECT_FALSE(seq.measuring());
    EXPECT_EQ(seq.step(0.5, 0.25), (std::vector<Action>{{Op::StageText, -1}, {Op::Progress, 0}, {Op::SetOutputLevel},
                                                        {Op::SendAmplitudeSet}}));
    EXPECT_EQ(seq.step(0.5, 0.25), (std::vector<Action>{{Op::StageText, 1}, {Op::Progress, 0}, {Op::ClearDInTimes},
                                                        {Op::StartRamp, 250}}));
    EXPECT_EQ(seq.CoilPhase, 1);
    // Row 2 begins at once with its closing coil's preparation.
    EXPECT_EQ(seq.step(0.5, 0.25), (std::vector<Action>{{Op::NewRow, 2}, {Op::StageText, -1}, {Op::Progress, 0},
                                                        {Op::ZeroOutput}, {Op::SendAmplitudeSet},
                                                        {Op::SetDOutRouting, 0}}));
    seq.step(0.5, 0.25);
    seq.step(0.5, 0.25);
    seq.step(0.5, 0.25);
    seq.step(0.5, 0.25);
    EXPECT_EQ(seq.step(0.5, 0.25), (std::vector<Action>{{Op::StageText, 1}, {Op::Progress, 0}, {Op::ClearDInTimes},
                                                        {Op::StartRamp, 250}}));
    EXPECT_EQ(seq.TestRow, 2);
    EXPECT_EQ(seq.step(0.5, 0.25), (std::vector<Action>{{Op::FinishTests}}));
}

TEST(BiRelaySequence, ConfirmationsArmThePauseOrStartTheStepTime)
{
    BiRelaySequence seq;
    seq.start(1);
    EXPECT_EQ(seq.onOutputStarted(5), BiRelaySequence::Confirmation::ArmPause);
    seq.step(1.0, 1.0);
    EXPECT_EQ(seq.onOutputStarted(0xFFFFFF00u), BiRelaySequence::Confirmation::StepStarted);
    EXPECT_EQ(seq.StepStartTick, 0xFFFFFF00u);
    seq.step(1.0, 1.0);
    EXPECT_EQ(seq.onOutputStarted(7), BiRelaySequence::Confirmation::ArmPause);
    EXPECT_EQ(seq.StepStartTick, 0xFFFFFF00u);
}

TEST(BiRelaySequence, ADwellOfZeroStepsEverySecond)
{
    BiRelaySequence seq;
    seq.start(1);
    EXPECT_EQ(seq.step(0.0, 0.0).back(), (Action{Op::StartRamp, 1000}));
}

TEST(BiRelayLevels, CoilsAreRoutedAndAPolarizedOpeningCoilGetsANegativeVoltage)
{
    EXPECT_EQ(coilMask(0), 0x05);
    EXPECT_EQ(coilMask(1), 0x0A);

    TOutputBlock ac;
    TDcBlock dc;
    BiRelayLevels polar = levels(0, true);
    polar.setLevel(18.0, 1, ac, dc);
    EXPECT_DOUBLE_EQ(polar.inForce(), -18.0);
    EXPECT_EQ(dc.Word[0], dcWord(-18.0, polar.scales.peak[0], 1.0));
    EXPECT_GT(dc.Word[0], 0x8000); // below zero in the test set's encoding
    EXPECT_EQ(dc.Word[1], 0x8000);
    polar.setLevel(24.0, 0, ac, dc);
    EXPECT_DOUBLE_EQ(polar.inForce(), 24.0);

    // AC has no polarity: both coils get the level as it is, at fnom.
    BiRelayLevels acRun = levels(1, true);
    acRun.settings.Freq[0] = 60.0;
    acRun.settings.Ratio[0] = 2.0;
    acRun.setLevel(18.0, 1, ac, dc);
    EXPECT_DOUBLE_EQ(acRun.inForce(), 18.0);
    EXPECT_EQ(ac.Amplitude[0], amplitudeCode(18.0, 300.0, 2.0, 1.0));
    EXPECT_EQ(ac.Amplitude[1], 0u);
    EXPECT_EQ(ac.Phase[0], 0u);
    EXPECT_EQ(ac.Frequency[0], frequencyCode(60.0, 1.0));
    EXPECT_EQ(ac.Frequency[1], frequencyCode(60.0, 1.0));
    acRun.zero(ac, dc);
    EXPECT_EQ(ac.Amplitude[0], 0u);
    EXPECT_EQ(ac.Frequency[0], frequencyCode(60.0, 1.0));
    EXPECT_DOUBLE_EQ(acRun.inForce(), 0.0);
}

// The voltage is the level in force; its deviation is that of the magnitude
// the test set put out (24 V as a DC word reads back 24.005 V) from the
// setting, so an opening coil at -18 V deviates as little as at +18 V.
TEST(BiRelayMeasure, APolarizedRelayDeviatesByTheMagnitudeItWasGiven)
{
    LocaleGuard locale{QLocale::c()};
    BiRelayLevels run = levels(0, true);
    run.settings.DcSetting[0][0] = 24.0;
    run.settings.DcSetting[1][0] = 18.0;
    run.settings.TimeSetting[0][0][0] = 0.02;
    run.settings.TimeSetting[0][0][1] = 0.015;
    TOutputBlock ac;
    TDcBlock dc;
    TOutputSnapshot snapshot;

    BiRelayMeasure m;
    run.setLevel(24.0, 0, ac, dc);
    snapshot.Dc = dc;
    m.record(1, 0, 1000 + 200, 1000, run, snapshot);
    EXPECT_EQ(m.voltageCell(1, 0), "24.00 (0.02)");
    EXPECT_EQ(m.timeCell(1, 0), "0.0200");

    // Across a wrap of the device's counter.
    run.setLevel(18.0, 1, ac, dc);
    snapshot.Dc = dc;
    m.record(1, 1, 100, 0xFFFFFFFFu - 49, run, snapshot);
    EXPECT_EQ(m.voltageCell(1, 1), "-18.00 (-0.02)");
    EXPECT_EQ(m.timeCell(1, 1), "0.0150");

    // 20 V against 18, whatever the sign it was fed with: +11.11 %, and
    // +11.13 % as the test set reports the DC word it put out.
    run.setLevel(20.0, 1, ac, dc);
    snapshot.Dc = dc;
    m.record(2, 1, 300, 0, run, snapshot);
    EXPECT_EQ(m.voltageCell(2, 1), "-20.00 (11.13)");
    EXPECT_EQ(m.timeCell(2, 1), "0.0300 (100.00)");

    const BiRelayMeasure::Averages a = m.averages(2);
    // The mean of the rows' deviations, -0.02 and 11.13.
    EXPECT_EQ(a.voltage[1], "-19.00 (5.56)");
    EXPECT_EQ(a.time[1], "0.0225 (50.00)");
}

TEST(BiRelayMeasure, ASettingOfZeroGivesNoDeviationAndWithoutOutputTheVoltageStays)
{
    LocaleGuard locale{QLocale::c()};
    BiRelayLevels run = levels(1, false);
    TOutputBlock ac;
    TDcBlock dc;
    run.setLevel(30.0, 0, ac, dc);
    TOutputSnapshot snapshot;
    snapshot.Ac = ac;
    BiRelayMeasure m;
    m.record(1, 0, 123, 0, run, snapshot);
    EXPECT_EQ(m.voltageCell(1, 0), "30.00");
    EXPECT_EQ(m.timeCell(1, 0), "0.0123");

    m.record(1, 0, 456, 0, run, snapshot, false);
    EXPECT_EQ(m.voltageCell(1, 0), "30.00");
    EXPECT_EQ(m.timeCell(1, 0), "0.0456");
    // Rows the grid has no place for are not recorded.
    m.record(11, 0, 1, 0, run, snapshot);
    m.record(1, 2, 1, 0, run, snapshot);
    EXPECT_EQ(m.voltageCell(11, 0), "");
}

#include "relays/PowerRelaySteps.h"

#include "common/OutputCodes.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace {

constexpr double Pi = 3.14159265358979323846;
constexpr double Deg = Pi / 180.0;

// A 300 V / 40 A test set with calibration, and a relay of 100 V, 5 A.
PowerStepInput input()
{
    PowerStepInput in;
    PowerRelaySettings& s = in.settings;
    s.Unom = 100.0;
    s.Inom = 5.0;
    s.fnom = 50.0;
    s.Phi = 45.0 * Deg;
    s.Ssr = 100.0;
    s.kS = 4.0;
    s.dPhi = 10.0 * Deg;
    s.Levels[0] = 10.0;  // U1
    s.Levels[1] = 0.5;   // I1
    s.Levels[2] = 200.0; // U2
    s.Levels[3] = 8.0;   // I2
    s.Levels[4] = 2.0;   // U3
    s.Levels[5] = 0.1;   // I3
    in.scales.amplitudeCoef[0] = 0.95;
    in.scales.amplitudeCoef[1] = 0.97;
    in.scales.phaseCorrection[0] = int32_t(-1.5 / 180.0 * TwoPow31);
    in.scales.phaseCorrection[1] = int32_t(2.0 / 180.0 * TwoPow31);
    in.scales.timeFactor = 1.02;
    in.PhiMch = 45.0 * Deg;
    return in;
}

uint32_t uWord(double v, const PowerStepInput&) { return amplitudeCode(v, 300.0, 1.0, 0.95); }
uint32_t iWord(double v, const PowerStepInput&) { return amplitudeCode(v, 40.0, 1.0, 0.97); }
double uOf(uint32_t w) { return amplitudeValue(w, 300.0, 1.0, 0.95); }
double iOf(uint32_t w) { return amplitudeValue(w, 40.0, 1.0, 0.97); }
uint32_t fWord(const PowerStepInput& in) { return frequencyCode(50.0, in.scales.timeFactor); }
uint32_t uPhase(double rad, const PowerStepInput& in)
{
    return uint32_t(int64_t(roundHalfAway(rad / Pi * TwoPow31)) + in.scales.phaseCorrection[0]);
}
// The amplitude a rate word moves per second: the test set advances the
// word by rate / 40000 per tick, 10000 / TimeFactor ticks a second.
double perSecond(uint32_t rateWord, double fullScale, double coef, double tf)
{
    return double(rateWord) / 40000.0 * 10000.0 / tf * fullScale / (coef * FullScaleCode);
}

TEST(PowerRelaySteps, StagesExpandIntoStepsAndTheFirstTickedIsTaken)
{
    const std::array<bool, 9> onlyPowers{false, false, false, false, false, true, false, false, false};
    EXPECT_EQ(PowerRelaySteps::firstTicked(0, onlyPowers), 8);
    EXPECT_EQ(PowerRelaySteps::firstTicked(9, onlyPowers), 9);
    EXPECT_EQ(PowerRelaySteps::firstTicked(10, onlyPowers), 14);
    const std::array<bool, 9> zoneAndLast{false, false, true, false, false, false, false, false, true};
    EXPECT_EQ(PowerRelaySteps::firstTicked(0, zoneAndLast), 2);
    EXPECT_EQ(PowerRelaySteps::firstTicked(4, zoneAndLast), 13);
    const std::array<bool, 9> none{};
    EXPECT_EQ(PowerRelaySteps::firstTicked(0, none), 14);
}

TEST(PowerRelaySteps, SelfOperationRampTakesFiveSecondsOverItsSpan)
{
    PowerStepInput in = input();
    const PowerRamp r = PowerRelaySteps::ramp(0, in);
    EXPECT_DOUBLE_EQ(r.SelfOpRampRate, 38.0); // 0.2 x 190 V
    EXPECT_EQ(r.mask, 0x01);
    EXPECT_EQ(r.progressMaximum, 5000);
    EXPECT_EQ(r.table.Start.Amplitude[0], uWord(10.0, in));
    EXPECT_EQ(r.table.End.Amplitude[0], uWord(200.0, in));
    EXPECT_EQ(r.table.Start.Amplitude[1], 0u);
    EXPECT_EQ(r.table.Start.Phase[0], 0u);
    EXPECT_EQ(r.table.End.Phase[1], 0u);
    EXPECT_EQ(r.table.Start.Frequency[1], fWord(in));
    EXPECT_NEAR(perSecond(r.table.Rate[0], 300.0, 0.95, 1.02), 38.0, 1e-6);
    const std::vector<uint8_t> bytes = r.command();
    ASSERT_EQ(bytes.size(), 74u);
    EXPECT_EQ(bytes[0], 0xF9);
    EXPECT_EQ(bytes[1], 0x01);

    // A span beyond the full scale is limited to a fifth of it a second.
    in.settings.Levels[2] = 2000.0;
    EXPECT_DOUBLE_EQ(PowerRelaySteps::ramp(0, in).SelfOpRampRate, 60.0);
    // Equal levels move nothing: the step is skipped.
    in.settings.Levels[2] = in.settings.Levels[0];
    EXPECT_EQ(PowerRelaySteps::ramp(0, in).mask, 0);
}

TEST(PowerRelaySteps, SensitivityResetStartsItsPreStateAtTwiceThePickUpButItsTableAtTheEndLevel)
{
    PowerStepInput in = input();
    in.settings.Levels[2] = 100.0; // U2
    in.UsrMeas = 40.0;
    const PowerLevel pre = PowerRelaySteps::preState(5, in);
    EXPECT_NEAR(uOf(pre.block.Amplitude[0]), 80.0, 1e-6);
    EXPECT_NEAR(iOf(pre.block.Amplitude[1]), 5.0, 1e-6);
    EXPECT_EQ(pre.block.Phase[0], uPhase(45.0 * Deg, in));
    EXPECT_EQ(pre.block.Phase[1], uint32_t(in.scales.phaseCorrection[1]));
    const PowerRamp r = PowerRelaySteps::ramp(5, in);
    EXPECT_EQ(r.table.Start.Amplitude[0], uWord(100.0, in));
    EXPECT_EQ(r.table.End.Amplitude[0], uWord(10.0, in));
    EXPECT_EQ(r.table.Start.Amplitude[1], iWord(5.0, in));
    EXPECT_EQ(r.table.Start.Phase[0], uPhase(45.0 * Deg, in));
    EXPECT_EQ(r.table.Start.Phase[1], 0u); // the ramp's current phase carries no correction
    EXPECT_EQ(r.mask, 0x01);
    EXPECT_EQ(r.progressMaximum, 35000); // (80 - 10) V at 2 V/s, from the pre-state
    const PowerLive live = PowerRelaySteps::liveEstimate(5, 1.5, in, r);
    EXPECT_NEAR(*live.U, 77.0, 1e-9);
    EXPECT_FALSE(live.I);

    // Twice the pick-up beyond the end level: the end level.
    in.UsrMeas = 60.0;
    EXPECT_NEAR(uOf(PowerRelaySteps::preState(5, in).block.Amplitude[0]), 100.0, 1e-6);
    EXPECT_EQ(PowerRelaySteps::ramp(5, in).progressMaximum, 45000);
}

TEST(PowerRelaySteps, OperateTimeLevelCarriesKsTimesThePickUpPower)
{
    PowerStepInput in = input();
    in.USsrMeas = 50.0;
    in.ISsrMeas = 2.0;
    PowerLevel action = PowerRelaySteps::timedAction(10, in);
    EXPECT_NEAR(uOf(action.block.Amplitude[0]), 100.0, 1e-6);
    EXPECT_NEAR(iOf(action.block.Amplitude[1]), 4.0, 1e-6);
    EXPECT_EQ(action.block.Phase[0], uPhase(45.0 * Deg, in));

    // Nothing measured: kS x Sср at the nominal ratio, sqrt(0.8) of nominal.
    in.USsrMeas = in.ISsrMeas = 0.0;
    action = PowerRelaySteps::timedAction(10, in);
    EXPECT_NEAR(uOf(action.block.Amplitude[0]), 89.4427, 1e-3);
    EXPECT_NEAR(iOf(action.block.Amplitude[1]), 4.47214, 1e-4);

    // Beyond the full scale: the channel's maximum.
    in.acMax[0] = 250.0;
    in.USsrMeas = 200.0;
    in.ISsrMeas = 1.0;
    action = PowerRelaySteps::timedAction(10, in);
    EXPECT_NEAR(uOf(action.block.Amplitude[0]), 250.0, 1e-6);
}

TEST(PowerRelaySteps, ZoneRotationTurnsHalfATurnTowardsTheSettingEachWay)
{
    const PowerStepInput in = input();
    const PowerLevel pre = PowerRelaySteps::preState(2, in);
    EXPECT_EQ(pre.block.Phase[0], uPhase(225.0 * Deg, in));
    EXPECT_NEAR(pre.PhaseU, 225.0 * Deg, 1e-12);
    for (const int step : {2, 3}) {
        const PowerRamp r = PowerRelaySteps::ramp(step, in);
        EXPECT_EQ(r.mask, 0x04) << step;
        EXPECT_EQ(r.table.Start.Phase[0], uPhase(225.0 * Deg, in));
        EXPECT_EQ(r.table.End.Phase[0], uPhase(45.0 * Deg, in));
        EXPECT_EQ(r.table.Start.Phase[1], 0u);
        EXPECT_EQ(r.table.Start.Amplitude[0], r.table.End.Amplitude[0]);
        // The factor 4 counted once: TimeFactor x 4 x dPhi / pi x 2^31.
        const int32_t rate = int32_t(r.table.Rate[2]);
        EXPECT_EQ(rate, (step == 2 ? 1 : -1) * int32_t(roundHalfAway(1.02 * 4.0 * 10.0 * Deg / Pi * TwoPow31)));
        EXPECT_EQ(r.progressMaximum, 18000);
    }
    const PowerRamp up = PowerRelaySteps::ramp(2, in);
    EXPECT_NEAR(*PowerRelaySteps::liveEstimate(2, 9.0, in, up).angle, 315.0 * Deg, 1e-9);
    EXPECT_NEAR(*PowerRelaySteps::liveEstimate(3, 9.0, in, up).angle, 135.0 * Deg, 1e-9);

    // A negative rate still turns half a turn; no rotation at all skips both.
    PowerStepInput back = in;
    back.settings.dPhi = -10.0 * Deg;
    EXPECT_EQ(PowerRelaySteps::ramp(2, back).progressMaximum, 18000);
    back.settings.dPhi = 0.0;
    EXPECT_EQ(PowerRelaySteps::ramp(2, back).mask, 0);
    EXPECT_EQ(PowerRelaySteps::ramp(3, back).mask, 0);
}

TEST(PowerRelaySteps, TimedActionsAndTheirPreStates)
{
    const PowerStepInput in = input();
    // Reorientation: an update turning the voltage by half a turn.
    const PowerLevel turn = PowerRelaySteps::timedAction(12, in);
    EXPECT_EQ(turn.block.Phase[0], uint32_t(in.scales.phaseCorrection[0]) + 0x80000000u);
    EXPECT_EQ(turn.block.Phase[1], 0u);
    EXPECT_NEAR(uOf(turn.block.Amplitude[0]), 100.0, 1e-6);
    EXPECT_NEAR(turn.PhaseU, 225.0 * Deg, 1e-12);
    // Reverse power, then the voltage dropped under it.
    const PowerLevel reverse = PowerRelaySteps::preState(13, in);
    EXPECT_EQ(reverse.block.Phase[0], uPhase(225.0 * Deg, in));
    const PowerLevel dropped = PowerRelaySteps::timedAction(13, in);
    EXPECT_EQ(dropped.block.Amplitude[0], 0u);
    EXPECT_NEAR(iOf(dropped.block.Amplitude[1]), 5.0, 1e-6);
    EXPECT_EQ(dropped.block.Phase[0], reverse.block.Phase[0]);
    // The zero output: no amplitude, no phase, both frequencies at fnom.
    const PowerLevel zero = PowerRelaySteps::zeroOutput(in);
    EXPECT_EQ(zero.block.Amplitude[0], 0u);
    EXPECT_EQ(zero.block.Phase[1], 0u);
    EXPECT_EQ(zero.block.Frequency[0], fWord(in));
    EXPECT_EQ(zero.block.Frequency[1], fWord(in));
    for (int step = 0; step < PowerRelaySteps::StepCount; ++step) {
        EXPECT_EQ(PowerRelaySteps::preStateSwitchesVoltageOff(step), step == 1) << step;
        EXPECT_EQ(PowerRelaySteps::actionSwitchesVoltageOff(step), step == 11 || step == 13) << step;
    }
    EXPECT_TRUE(PowerRelaySteps::actsByUpdate(12));
}

TEST(PowerRelaySteps, PowerResetStaysWithinTheFullScaleWithARatioBelowOne)
{
    PowerStepInput in = input();
    in.scales.ratio[0] = 0.5; // 300 V of the test set are 150 V of the relay
    in.acMax[0] = 300.0;
    in.USsrMeas = 100.0; // twice is 200 V relay-side, beyond 150 V
    in.ISsrMeas = 1.0;
    const PowerLevel pre = PowerRelaySteps::preState(9, in);
    EXPECT_NEAR(amplitudeValue(pre.block.Amplitude[0], 300.0, 0.5, 0.95), 100.0, 1e-6); // Unom
    EXPECT_NEAR(iOf(pre.block.Amplitude[1]), 2.0, 1e-6);
    const PowerRamp r = PowerRelaySteps::ramp(9, in);
    EXPECT_EQ(r.progressMaximum, 50000); // from Unom at 2 V/s
    EXPECT_EQ(r.mask, 0x03);
    EXPECT_NEAR(r.PowerRampIRate, 0.1, 1e-12);

    // Within the scale: from twice the pick-up, the bar too.
    in.scales.ratio[0] = 1.0;
    in.USsrMeas = 40.0;
    EXPECT_NEAR(uOf(PowerRelaySteps::preState(9, in).block.Amplitude[0]), 80.0, 1e-6);
    EXPECT_EQ(PowerRelaySteps::ramp(9, in).progressMaximum, 40000);

    // No nominal voltage: the current's rate is undefined and nothing ramps.
    in.settings.Unom = 0.0;
    EXPECT_EQ(PowerRelaySteps::ramp(8, in).mask, 0);
}

TEST(PowerRelaySteps, AngleReduction)
{
    EXPECT_NEAR(PowerRelaySteps::reduced(-Pi / 2), 1.5 * Pi, 1e-12);
    EXPECT_NEAR(PowerRelaySteps::reduced(5 * Pi), Pi, 1e-12);
    EXPECT_EQ(PowerRelaySteps::reduced(2 * Pi), 0.0);
}

} // namespace

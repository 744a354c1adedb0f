/*
 * Checks the curves that DrawPreview computes from a regime's Type, Params and duration. A fake
 * host supplies the tick, the time factor and the peak limits, so a test that needs other values
 * sets them before it builds the regime. The expected values are worked out again here from closed
 * formulas and compared point by point or as a range over the curve. Sampled regimes are the
 * exception, as their curves are supplied from outside and must survive DrawPreview. Throughout,
 * PreviewU and PeakValue[0] belong to the voltage, PreviewI and PeakValue[1] to the current.
 */
#include "waveforms/Regime.h"

#include "RegimeHostFake.h"
#include "waveforms/FunctionCurve.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

constexpr double Sqrt2 = std::numbers::sqrt2;
constexpr double Pi = std::numbers::pi;

// A regime of the type with its Params set by hand, as a builder would.
std::unique_ptr<TRegime> handRegime(RegimeHostFake& host, uint8_t type, std::vector<double> params, double seconds)
{
    auto regime = std::make_unique<TRegime>(host);
    regime->Type = type;
    regime->Params = std::move(params);
    regime->SetDuration(seconds);
    // Drawn last, when the type, the parameters and the duration that shape the curve are all in
    // place.
    regime->DrawPreview();
    return regime;
}

struct Points {
    std::vector<double> keys, values;
};

Points pointsOf(const CurveSource& curve)
{
    // Both vectors are given their full size first, because points() writes through bare pointers
    // and cannot grow them.
    Points p{std::vector<double>(curve.size()), std::vector<double>(curve.size())};
    curve.points(0, curve.size(), p.keys.data(), p.values.data());
    return p;
}

double rounded4(double t)
{
    // Dividing a whole number by 10000 gives the double nearest to the 4-decimal value, the same
    // one a literal such as 0.0003 has, so keys can be compared exactly.
    return std::round(t * 10000.0) / 10000.0;
}

TEST(RegimePreviewTest, PointsStartOneTickInAndStopBeforeTheDuration)
{
    // The count is the number of ticks strictly between 0 and the duration: 0.01 s at 0.0001 s
    // gives 0.0001 to 0.0099, 99 points. A duration of one tick leaves none, since that tick
    // already lies on the end. With a time factor of 1.1 the grid stays at the plain tick, so 1 s
    // still gives 9999.
    const struct {
        double timeFactor, tick, seconds;
        size_t points;
    } cases[] = {
        {1.0, 0.0001, 0.01, 99},
        {1.1, 0.0001, 1.0, 9999}, // 9091 ticks, shown 1.0000
        {1.0, 0.0002, 0.01, 49},
        {1.0, 0.0001, 0.0001, 0},
        {1.0, 0.0001, 0.0, 0},
    };
    for (const auto& c : cases) {
        RegimeHostFake host;
        host.State.TimeFactor = c.timeFactor;
        host.Tick = c.tick;
        const auto regime = handRegime(host, regimeDc, {1.0, 2.0}, c.seconds);
        for (const auto& preview : {regime->PreviewU, regime->PreviewI}) {
            ASSERT_EQ(preview->size(), c.points) << c.seconds;
            const Points p = pointsOf(*preview);
            double t = 0.0;
            for (size_t i = 0; i < p.keys.size(); ++i) {
                // Rounded at every step, so that the error of repeated addition cannot build up
                // over thousands of ticks and break the exact comparison.
                t = rounded4(t + c.tick);
                ASSERT_EQ(p.keys[i], t) << i;
                ASSERT_EQ(preview->key(i), t) << i;
            }
            if (c.points > 0) {
                EXPECT_EQ(p.keys.front(), c.tick);
                EXPECT_LT(p.keys.back(), regime->Duration());
                // Together with the check above this pins the end: the last point is before the
                // duration, and one more tick would reach it.
                EXPECT_GE(rounded4(p.keys.back() + c.tick), regime->Duration());
            }
        }
    }
}

TEST(RegimePreviewTest, DirectLevelsAreConstant)
{
    RegimeHostFake host;
    const auto regime = handRegime(host, regimeDc, {150.0, -12.5}, 0.02);
    double lo = 0.0, hi = 0.0;
    regime->PreviewU->valueRange(0, regime->PreviewU->size(), lo, hi);
    EXPECT_EQ(lo, 150.0);
    EXPECT_EQ(hi, 150.0);
    regime->PreviewI->valueRange(0, regime->PreviewI->size(), lo, hi);
    EXPECT_EQ(lo, -12.5);
    EXPECT_EQ(hi, -12.5);
}

TEST(RegimePreviewTest, AlternatingCurvesFollowAmplitudePhaseAndFrequency)
{
    RegimeHostFake host;
    // U 100 V 50 Hz from 0, I 5 A 60 Hz from 90 degrees.
    const auto regime = handRegime(host, regimeAc, {100.0, 5.0, 0.0, Pi / 2, 50.0, 60.0}, 0.1);
    // The parameters come in pairs, U before I: amplitudes, phases in radians, then frequencies.
    // Amplitudes are effective values, so the crest is sqrt(2) times as high.
    const Points u = pointsOf(*regime->PreviewU);
    const Points i = pointsOf(*regime->PreviewI);
    ASSERT_EQ(u.keys.size(), 999u);
    for (size_t n = 0; n < u.keys.size(); ++n) {
        const double t = u.keys[n];
        ASSERT_NEAR(u.values[n], Sqrt2 * 100.0 * std::sin(2 * Pi * 50.0 * t), 1e-9) << t;
        ASSERT_NEAR(i.values[n], Sqrt2 * 5.0 * std::sin(2 * Pi * 60.0 * t + Pi / 2), 1e-9) << t;
    }
    // The crest at 5 ms.
    EXPECT_NEAR(regime->PreviewU->value(regime->PreviewU->lowerBound(0.005)), Sqrt2 * 100.0, 1e-9);
    double lo = 0.0, hi = 0.0;
    regime->PreviewU->valueRange(0, u.keys.size(), lo, hi);
    EXPECT_NEAR(hi, Sqrt2 * 100.0, 1e-9);
    EXPECT_NEAR(lo, -Sqrt2 * 100.0, 1e-9);
}

TEST(RegimePreviewTest, CurvesAreHeldWithinThePeakValue)
{
    RegimeHostFake host;
    // The crest of 100 V is 141.42 V, above the limit, so the curve is cut at exactly 100. That is
    // why these checks need no tolerance, while uncut values do.
    host.State.PeakValue[0] = 100.0;
    host.State.PeakValue[1] = 8.0;
    const auto ac = handRegime(host, regimeAc, {100.0, 5.0, 0.0, 0.0, 50.0, 50.0}, 0.04);
    double lo = 0.0, hi = 0.0;
    ac->PreviewU->valueRange(0, ac->PreviewU->size(), lo, hi);
    EXPECT_EQ(hi, 100.0);
    EXPECT_EQ(lo, -100.0);
    ac->PreviewI->valueRange(0, ac->PreviewI->size(), lo, hi); // 7.07 A crest: untouched
    EXPECT_NEAR(hi, Sqrt2 * 5.0, 1e-9);

    // AC and DC together: the offset comes first, then the limit.
    const auto acDc = handRegime(host, regimeAcDc, {50.0, 5.0, 0.0, 0.0, 50.0, 50.0, 40.0, -3.0}, 0.04);
    // U swings 70.71 V about 40 V: the top, 110.71, is cut to 100 and the bottom stays at -30.71.
    // Limiting before adding the offset would leave 110.71. For I, -3 - 7.07 = -10.07 is cut to
    // -8.
    acDc->PreviewU->valueRange(0, acDc->PreviewU->size(), lo, hi);
    EXPECT_EQ(hi, 100.0);
    EXPECT_NEAR(lo, 40.0 - Sqrt2 * 50.0, 1e-9);
    acDc->PreviewI->valueRange(0, acDc->PreviewI->size(), lo, hi);
    EXPECT_EQ(lo, -8.0);
    EXPECT_NEAR(hi, -3.0 + Sqrt2 * 5.0, 1e-9);
}

TEST(RegimePreviewTest, DirectRampsRunAtTheirRateAndHoldAtTheirEnd)
{
    RegimeHostFake host;
    host.State.PeakValue[1] = 8.0;
    // U 0 -> 10 V at 2 V/s; I 20 -> -20 A at 10 A/s, limited to 8 A.
    const auto regime = handRegime(host, regimeDcRamp, {0.0, 20.0, 10.0, -20.0, 2.0, 10.0}, 8.0);
    const Points u = pointsOf(*regime->PreviewU);
    const Points i = pointsOf(*regime->PreviewI);
    // A step of 97 samples the 79999 points across the whole curve without testing each one.
    for (size_t n = 0; n < u.keys.size(); n += 97) {
        const double t = u.keys[n];
        ASSERT_NEAR(u.values[n], std::min(2.0 * t, 10.0), 1e-9) << t;
        ASSERT_NEAR(i.values[n], std::clamp(20.0 - 10.0 * t, -8.0, 8.0), 1e-9) << t;
    }
    EXPECT_EQ(u.values.back(), 10.0);
    EXPECT_EQ(i.values.back(), -8.0);
}

TEST(RegimePreviewTest, AnAlternatingRampRunsOnWithoutAPhaseJumpWhenItsFrequencyRampEnds)
{
    RegimeHostFake host;
    // U: 100 V throughout, 50 -> 60 Hz at 10 Hz/s (ends at 1 s).
    // I: 0 -> 4 A at 2 A/s, phase 0 -> pi/2 at pi/4 per second, 60 -> 45 Hz at 5 Hz/s (ends at 3 s).
    const std::vector<double> params{
        100.0, 0.0, 0.0, 0.0,    50.0, 60.0, // start
        100.0, 4.0, 0.0, Pi / 2, 60.0, 45.0, // end
        0.0,   2.0, 0.0, Pi / 4, 10.0, 5.0,  // rate per second
    };
    const auto regime = handRegime(host, regimeAcRamp, params, 4.0);
    // The phase of a linear frequency ramp, then the end frequency onwards.
    const auto phase = [](double f0, double f1, double rate, double t) {
        const double length = std::abs(f1 - f0) / rate;
        const double d = f1 < f0 ? -1.0 : 1.0;
        if (t <= length)
            return 2 * Pi * (f0 * t + d * rate * t * t / 2);
        return 2 * Pi * (f0 * length + d * rate * length * length / 2 + f1 * (t - length));
    };
    const Points u = pointsOf(*regime->PreviewU);
    const Points i = pointsOf(*regime->PreviewI);
    ASSERT_EQ(u.keys.size(), 39999u);
    for (size_t n = 0; n < u.keys.size(); ++n) {
        const double t = u.keys[n];
        ASSERT_NEAR(u.values[n], Sqrt2 * 100.0 * std::sin(phase(50.0, 60.0, 10.0, t)), 1e-6) << t;
        // Each quantity ramps by itself: amplitude and phase reach their ends at 2 s, while the
        // frequency goes on falling until 3 s.
        const double amplitude = std::min(2.0 * t, 4.0);
        const double phi = std::min(Pi / 4 * t, Pi / 2);
        ASSERT_NEAR(i.values[n], Sqrt2 * amplitude * std::sin(phase(60.0, 45.0, 5.0, t) + phi), 1e-6) << t;
    }
}

TEST(RegimePreviewTest, AFrequencyRampDownToZeroCarriesNoPhase)
{
    RegimeHostFake host;
    // 10 -> 0 Hz at 10 Hz/s from 90 degrees: after 1 s the curve stands at
    // the start phase.
    const std::vector<double> params{
        10.0, 0.0, Pi / 2, 0.0, 10.0, 50.0, // start
        10.0, 0.0, Pi / 2, 0.0, 0.0,  50.0, // end
        0.0,  0.0, 0.0,    0.0, 10.0, 0.0,  // rate
    };
    const auto regime = handRegime(host, regimeAcRamp, params, 2.0);
    // The first tick after the ramp's end at 1 s. By then 10 x 1 - 10 / 2 = 5 whole cycles have
    // passed, so the sine is back at its start phase of 90 degrees, its crest, and lowest and
    // highest value must agree from here on.
    const size_t after = regime->PreviewU->lowerBound(1.0001);
    double lo = 0.0, hi = 0.0;
    regime->PreviewU->valueRange(after, regime->PreviewU->size(), lo, hi);
    EXPECT_NEAR(lo, Sqrt2 * 10.0, 1e-9);
    EXPECT_NEAR(hi, Sqrt2 * 10.0, 1e-9);
}

TEST(RegimePreviewTest, RatesOfZeroKeepTheStartValues)
{
    RegimeHostFake host;
    // The end values of U differ from its start in amplitude, phase and frequency, so a jump to
    // any of them would show. A zero rate means the end is never approached, not that it is
    // reached at once.
    const std::vector<double> params{
        10.0, 0.0, 0.0, 0.0, 50.0, 50.0, // start
        20.0, 0.0, 1.0, 0.0, 60.0, 50.0, // end
        0.0,  0.0, 0.0, 0.0, 0.0,  0.0,  // rate
    };
    const auto regime = handRegime(host, regimeAcRamp, params, 0.1);
    const Points u = pointsOf(*regime->PreviewU);
    for (size_t n = 0; n < u.keys.size(); ++n)
        ASSERT_NEAR(u.values[n], Sqrt2 * 10.0 * std::sin(2 * Pi * 50.0 * u.keys[n]), 1e-9);
}

TEST(RegimePreviewTest, WithoutItsParamsARegimeDrawsNothing)
{
    RegimeHostFake host;
    for (uint8_t type : std::vector<uint8_t>{regimeAc, regimeDc, regimeAcDc, regimeAcRamp, regimeDcRamp, 0}) {
        // One parameter is too few for every type listed, and type 0 draws nothing either. The
        // duration is a full second, so the empty curves come from the parameters and not from a
        // lack of ticks.
        const auto regime = handRegime(host, type, {1.0}, 1.0);
        EXPECT_EQ(regime->PreviewU->size(), 0u) << int(type);
        EXPECT_EQ(regime->PreviewI->size(), 0u) << int(type);
    }
}

TEST(RegimePreviewTest, ASampledRegimeKeepsItsBuildersPreviewsAndChartsOnlyWhatLiesBeforeItsDuration)
{
    RegimeHostFake host;
    TRegime regime(host);
    regime.Type = regimeSampled;
    // A waveform of 300 ticks from t = 0, longer than the regime's 200.
    const SampleTimes times(0.0001, 300, TimeSteps::TickGrid);
    regime.PreviewU = std::make_shared<FunctionCurve>(times, 0, 300, [](double t) { return t; });
    regime.PreviewI = std::make_shared<FunctionCurve>(times, 0, 150, [](double t) { return -t; });
    // A second handle to the curve, to tell afterwards that DrawPreview left the same object in
    // place.
    const auto u = regime.PreviewU;
    regime.SetDuration(0.02);
    regime.DrawPreview();
    EXPECT_EQ(regime.PreviewU, u);
    EXPECT_EQ(regime.ChartPoints(0), 200u);
    EXPECT_EQ(regime.ChartPoints(1), 150u);
    EXPECT_EQ(regime.ChartPoints(2), 0u);
}

TEST(RegimePreviewTest, FormulaPreviewsAreChartedWhole)
{
    RegimeHostFake host;
    // This factor makes the regime 9091 ticks long, while its preview has 9999 points. Charting by
    // the tick count would cut the curve short.
    host.State.TimeFactor = 1.1;
    const auto regime = handRegime(host, regimeAc, {1.0, 1.0, 0.0, 0.0, 50.0, 50.0}, 1.0);
    EXPECT_EQ(regime->ChartPoints(0), regime->PreviewU->size());
    EXPECT_EQ(regime->ChartPoints(1), 9999u);
}

TEST(RegimePreviewTest, TheLongestRegimeIsPreviewedWithoutAValuePerPoint)
{
    RegimeHostFake host;
    const auto regime = handRegime(host, regimeAc, {100.0, 5.0, 0.0, 0.0, 50.0, 50.0}, TRegime::MaxSeconds);
    const CurveSource& u = *regime->PreviewU;
    ASSERT_EQ(u.size(), 9'999'999u);
    EXPECT_EQ(u.key(u.size() - 1), 999.9999);
    // Point k lies at (k + 1) ticks, because the first is one tick in, so 500 s is point
    // 4,999,999.
    EXPECT_EQ(u.lowerBound(500.0), 4'999'999u);
    double lo = 0.0, hi = 0.0;
    u.valueRange(0, u.size(), lo, hi);
    EXPECT_NEAR(hi, Sqrt2 * 100.0, 1e-6);
    EXPECT_NEAR(lo, -Sqrt2 * 100.0, 1e-6);
}

} // namespace

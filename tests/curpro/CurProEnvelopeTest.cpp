/*
 * Exercises the walk along a time-current envelope and what is built on it: test points with their
 * tolerance band, chart curves, the allowed times at one current and the lower ends of logarithmic
 * axes. The tests build lists with row and definite, hand them with a CurProParams to free
 * functions and look at what comes back. A walk reports how it ended, which tells a finished range
 * from a refused step, a full point cap, a spent step budget or an abandoned search for the first
 * point. Walks that could run on for very long are put under a Watchdog.
 */
#include "curpro/CurProEnvelope.h"

#include "curpro/CurProParams.h"
#include "support/ParamNames.h"
#include "support/Watchdog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iterator>
#include <limits>
#include <vector>

namespace {

using End = EnvelopeWalk::End;

TCharRow row(int type, double pickUp, double time, std::array<double, 6> k = {})
{
    TCharRow r;
    r.Type = type;
    r.I = pickUp;
    r.T = time;
    r.k = k;
    return r;
}

TCharRow definite(double pickUp, double time)
{
    return row(5, pickUp, time);
}

// The window's defaults: Imin 1.04, Imax 10, Idelta 0.1, 5 % and 5 %, no
// absolute tolerance, Tmax 200.
const CurProParams kDefaults;

TEST(TestPoints, DefiniteTimeGivesNinetyPointsWithTheirBand)
{
    // Point n lies at 1.04 + 0.1 n: n = 89 gives 9.94 A and the next, 10.04 A, would pass Imax,
    // which leaves 90 points.
    const CurProTestPoints result = makeTestPoints({definite(1, 2)}, kDefaults);
    EXPECT_EQ(result.walk.end, End::Complete);
    ASSERT_EQ(result.points.size(), 90u);
    EXPECT_EQ(result.points.front().I, 1.04);
    EXPECT_NEAR(result.points.back().I, 9.94, 1e-9);
    for (const CurProTestPoint& p : result.points) {
        EXPECT_EQ(p.T, 2) << p.I;
        EXPECT_NEAR(p.Tmin, 1.9, 1e-12) << p.I;
        // The first point is checked after the loop. From the second on the lowered current is
        // above the pick-up (1.14 A less 5 % is 1.083 A), so the limit is 2 s plus 5 %.
        if (&p != &result.points.front()) {
            EXPECT_NEAR(p.Tmax, 2.1, 1e-12) << p.I;
        }
    }
    // 1.04 A lowered by 5 % is 0.988 A, below the pick-up current.
    EXPECT_EQ(result.points.front().Tmax, 200);
}

TEST(TestPoints, CurrentsAccumulateByRepeatedAddition)
{
    const CurProTestPoints result = makeTestPoints({definite(1, 2)}, kDefaults);
    // Compared without a tolerance, because the expected current is built by the same additions,
    // rounding included. A walk that computed 1.04 + n * 0.1 could differ in the last bits.
    double I = 1.04;
    for (const CurProTestPoint& p : result.points) {
        EXPECT_EQ(p.I, I);
        I += 0.1;
    }
}

TEST(TestPoints, TwoDefiniteTimeCurvesSplitAroundTheSecondPickUp)
{
    const CurProTestPoints result = makeTestPoints({definite(1, 5), definite(3, 1)}, kDefaults);
    EXPECT_EQ(result.walk.end, End::Complete);
    ASSERT_EQ(result.points.size(), 90u);
    for (const CurProTestPoint& p : result.points) {
        // A point on 3 A would leave the comparison below to rounding. Under 3 A only the 5 s
        // characteristic has picked up; over it both have, and the shorter time counts.
        EXPECT_GT(std::abs(p.I - 3), 1e-6);
        EXPECT_EQ(p.T, p.I < 3 ? 5 : 1) << p.I;
    }
    const auto split = std::find_if(result.points.begin(), result.points.end(),
                                    [](const CurProTestPoint& p) { return p.I > 3; });
    ASSERT_NE(split, result.points.begin());
    ASSERT_NE(split, result.points.end());
    EXPECT_NEAR(std::prev(split)->I, 2.94, 1e-9);
    EXPECT_NEAR(split->I, 3.04, 1e-9);
}

TEST(TestPoints, FirstPointMovesOnUntilTheTimeIsWithinTmax)
{
    // 13.5 / 0.04 = 337.5 s at 1.04 A exceeds Tmax.
    const CurProTestPoints result = makeTestPoints({row(1, 1, 1)}, kDefaults);
    ASSERT_FALSE(result.points.empty());
    // One step on, 13.5 / 0.14 = 96.43 s is within Tmax, so this is the first point; the skipped
    // current leaves no entry.
    EXPECT_EQ(result.points[0].I, 1.04 + 0.1);
    EXPECT_NEAR(result.points[0].T, 96.43, 0.005);
    EXPECT_EQ(result.points[1].I, 1.04 + 0.1 + 0.1);
}

TEST(TestPoints, DefiniteTimeAboveTmaxCarriesTmax)
{
    // Unlike the type 1 curve above, which loses its first point, a type 5 time is cut to Tmax and
    // all 90 currents stay.
    const CurProTestPoints result = makeTestPoints({definite(1, 300)}, kDefaults);
    ASSERT_EQ(result.points.size(), 90u);
    for (const CurProTestPoint& p : result.points)
        EXPECT_EQ(p.T, 200);
}

struct NothingCase {
    const char* name;
    double idelta;
    double imin;
    double imax;
    double pickUp;
    End end;
};

// A NaN step must end as NoStep too, although NaN <= 0 is false and a plain test for zero or less
// would let it through. An empty range, or a pick-up at or above Imax, is no error: the walk is
// Complete with nothing put out.
const NothingCase kNothingCases[] = {
    {"ZeroStep", 0, 1.04, 10, 1, End::NoStep},
    {"NegativeStep", -0.1, 1.04, 10, 1, End::NoStep},
    {"NotANumberStep", std::numeric_limits<double>::quiet_NaN(), 1.04, 10, 1, End::NoStep},
    {"ImaxEqualsImin", 0.1, 5, 5, 1, End::Complete},
    {"ImaxBelowImin", 0.1, 5, 4, 1, End::Complete},
    {"PickUpAtImax", 0.1, 1.04, 10, 10, End::Complete},
    {"PickUpAboveImax", 0.1, 1.04, 10, 12, End::Complete},
};

class NoTestPoints : public ::testing::TestWithParam<NothingCase> {};

TEST_P(NoTestPoints, NothingIsWalked)
{
    const NothingCase& c = GetParam();
    CurProParams params;
    params.Idelta = c.idelta;
    params.Imin = c.imin;
    params.Imax = c.imax;
    const CurProTestPoints result = makeTestPoints({definite(c.pickUp, 1)}, params);
    EXPECT_TRUE(result.points.empty());
    EXPECT_EQ(result.walk.end, c.end);
}

INSTANTIATE_TEST_SUITE_P(Parameters, NoTestPoints, ::testing::ValuesIn(kNothingCases),
                         [](const auto& info) { return paramName(info.param.name); });

TEST(TestPoints, NoCharacteristicNoPoints)
{
    EXPECT_TRUE(makeTestPoints({}, kDefaults).points.empty());
    EXPECT_TRUE(makeChartCurves({}, kDefaults).x.empty());
}

TEST(WalkEnvelope, RefusesAStepOfZeroOrLess)
{
    for (double step : {0.0, -0.1, -1e-9}) {
        int emitted = 0;
        const EnvelopeWalk walk = walkEnvelope({definite(1, 2)}, kDefaults, step, 100, [&](double, double) { ++emitted; });
        EXPECT_EQ(walk.end, End::NoStep) << step;
        EXPECT_EQ(emitted, 0) << step;
    }
}

TEST(WalkEnvelope, StopsAtItsPointCap)
{
    std::vector<double> currents;
    const EnvelopeWalk walk = walkEnvelope({definite(1, 2)}, kDefaults, 0.1, 3,
                                           [&](double I, double) { currents.push_back(I); });
    EXPECT_EQ(walk.end, End::PointCap);
    EXPECT_EQ(currents, (std::vector<double>{1.04, 1.04 + 0.1, 1.04 + 0.1 + 0.1}));
}

TEST(TestPoints, ATinyStepIsCutAtThePointCap)
{
    Watchdog watchdog("tiny step", std::chrono::seconds(30));
    CurProParams params;
    // Going from 1.04 A to 10 A would take about 9e9 steps of this size, so the cap has to end the
    // walk.
    params.Idelta = 1e-9;
    const CurProTestPoints result = makeTestPoints({definite(1, 2)}, params);
    EXPECT_EQ(result.walk.end, End::PointCap);
    EXPECT_EQ(result.points.size(), EnvelopeLimits::TestPoints);
    for (size_t i = 1; i < result.points.size(); ++i)
        ASSERT_GT(result.points[i].I, result.points[i - 1].I);
}

TEST(TestPoints, ATinyStepFarBelowThePickUpSpendsTheStepBudget)
{
    Watchdog watchdog("tiny step below the pick-up", std::chrono::seconds(30));
    CurProParams params;
    params.Idelta = 1e-9;
    // Nothing is put out below the pick-up, so the point cap cannot stop this walk, and the 3.96 A
    // up to 5 A would cost about 4e9 steps. The separate step budget ends it.
    const CurProTestPoints result = makeTestPoints({definite(5, 2)}, params);
    EXPECT_EQ(result.walk.end, End::StepBudget);
    EXPECT_TRUE(result.points.empty());
}

TEST(WalkEnvelope, AStepBelowTheCurrentsPrecisionEnds)
{
    Watchdog watchdog("step below precision", std::chrono::seconds(30));
    CurProParams params;
    // Neighbouring doubles near 1e10 lie about 1.9e-6 apart, so adding 1e-9 leaves the current
    // where it is and Imax is out of reach.
    params.Imin = 1e10;
    params.Imax = 2e10;
    int emitted = 0;
    const EnvelopeWalk walk = walkEnvelope({definite(1, 2)}, params, 1e-9, 100, [&](double, double) { ++emitted; });
    EXPECT_EQ(walk.end, End::StepBudget);
    // The first current may be put out once, but one that does not advance must not be repeated up
    // to the cap of 100.
    EXPECT_LE(emitted, 1);
}

// First characteristics whose time never falls to Tmax: the search for the
// first point has no natural end.
struct EndlessCase {
    const char* name;
    TCharRow first;
};

const EndlessCase kEndlessCases[] = {
    // 1 + 10000 c grows with the current.
    {"MrzsIIIWithNegativeA", row(9, 1, 1, {-10000, 0, 0, 0, 0, 0})},
    // B T + K2 = 301 s is above Tmax at every current.
    {"InverseAboveTmax", row(10, 1, 1, {1, 1, 1, 1, 1, 300})},
};

class EndlessSearch : public ::testing::TestWithParam<EndlessCase> {};

TEST_P(EndlessSearch, PointsAndChartStopAtTheSearchBound)
{
    Watchdog watchdog(GetParam().name, std::chrono::seconds(30));
    const TCharList list{GetParam().first};
    const CurProTestPoints points = makeTestPoints(list, kDefaults);
    EXPECT_EQ(points.walk.end, End::SearchBound);
    EXPECT_TRUE(points.points.empty());
    // The chart walks with its own step, so its search for a first point needs a bound just as the
    // test points do.
    const CurProCurves curves = makeChartCurves(list, kDefaults);
    EXPECT_EQ(curves.walk.end, End::SearchBound);
    EXPECT_TRUE(curves.x.empty());
}

INSTANTIATE_TEST_SUITE_P(Characteristics, EndlessSearch, ::testing::ValuesIn(kEndlessCases),
                         [](const auto& info) { return paramName(info.param.name); });

TEST(Envelope, CharacteristicsWithoutATimeNeverPutANonFiniteValueOut)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Entries whose time is NaN or infinite at a current have to be passed over there, while the
    // list as a whole still yields points, as the checks for non-empty results demand.
    const TCharList list{
        row(11, 1.05, 1, {1, 0, 1, 2, 0, 0}),       // log of a negative value up to 2 Is
        row(1, 1.5, 1e306),                         // 13.5 T / c overflows near Is
        row(10, 2, 1, {1e308, 1e308, 1e3, 1, 1e308, 1e308}), // overflows everywhere
        row(2, 3, nan),
        row(3, 4, 1),
        row(5, nan, 1),
    };
    CurProParams params;
    params.ErAbs1 = 0.01;
    const CurProTestPoints points = makeTestPoints(list, params);
    ASSERT_FALSE(points.points.empty());
    for (const CurProTestPoint& p : points.points)
        EXPECT_TRUE(std::isfinite(p.I) && std::isfinite(p.T) && std::isfinite(p.Tmax) && std::isfinite(p.Tmin))
            << p.I << " " << p.T << " " << p.Tmax << " " << p.Tmin;
    const CurProCurves curves = makeChartCurves(list, params);
    ASSERT_FALSE(curves.x.empty());
    for (const std::vector<double>* series : {&curves.x, &curves.line, &curves.upper, &curves.lower})
        for (double value : *series)
            ASSERT_TRUE(std::isfinite(value));
}

TEST(ChartCurves, SampleTheEnvelopeEveryMilliampere)
{
    const CurProCurves curves = makeChartCurves({definite(1, 2)}, kDefaults);
    EXPECT_EQ(curves.walk.end, End::Complete);
    ASSERT_FALSE(curves.x.empty());
    EXPECT_EQ(curves.x.size(), curves.line.size());
    EXPECT_EQ(curves.x.size(), curves.upper.size());
    EXPECT_EQ(curves.x.size(), curves.lower.size());
    EXPECT_EQ(curves.x.front(), 1.04);
    EXPECT_EQ(curves.x[1], 1.04 + ChartStep);
    EXPECT_LE(curves.x.back(), 10);
    // Together with the line above this fixes the end of the sampling: the last sample is within
    // Imax and one more step would pass it.
    EXPECT_GT(curves.x.back() + ChartStep, 10);
    for (double t : curves.line)
        ASSERT_EQ(t, 2);
}

// A probe current and the band expected there. erAbs0 shifts the current in amperes, erAbs1 the
// time in seconds; the percentages stay at their default of 5.
struct BandCase {
    const char* name;
    TCharList list;
    double erAbs0;
    double erAbs1;
    double current;
    double upper;
    double lower;
};

// The upper limit is the time at the lowered current plus the time tolerance, the lower limit the
// time at the raised current less it. In EveryCharacteristicCounts 1 A is lowered to 0.95 A, where
// only the 4 s curve has picked up: 4 * 1.05 = 4.2 s. Raised to 1.05 A it also passes 1.02 A, so
// the 1 s curve gives 0.95 s. Percentage and absolute parts add up: 1.2 * 0.95 - 0.2 = 0.94 A.
const BandCase kBandCases[] = {
    // Both shifted currents above the pick-up: 2 s +- 5 %.
    {"Definite", {definite(1, 2)}, 0, 0, 2, 2.1, 1.9},
    // The lowered current 0.988 A at or below every pick-up: upper limit Tmax.
    {"LoweredBelowPickUp", {definite(1, 2)}, 0, 0, 1.04, 200, 1.9},
    // The raised current 1.05 A reaches the second characteristic too.
    {"EveryCharacteristicCounts", {definite(0.5, 4), definite(1.02, 1)}, 0, 0, 1, 4.2, 0.95},
    // Not floored at 0.
    {"LowerLimitMayBeNegative", {definite(1, 0.05)}, 0, 0.1, 2, 0.05 * 1.05 + 0.1, 0.05 * 0.95 - 0.1},
    // Capped at Tmax.
    {"UpperLimitCappedAtTmax", {definite(1, 199)}, 0, 0, 2, 200, 199 * 0.95},
    // The absolute current tolerance lowers 1.2 A to 0.94 A.
    {"AbsoluteCurrentTolerance", {definite(1, 2)}, 0.2, 0, 1.2, 200, 1.9},
};

class Band : public ::testing::TestWithParam<BandCase> {};

TEST_P(Band, LimitsFollowEveryCharacteristicAtTheShiftedCurrents)
{
    const BandCase& c = GetParam();
    CurProParams params;
    params.ErAbs0 = c.erAbs0;
    params.ErAbs1 = c.erAbs1;
    EXPECT_NEAR(maxAllowedTime(c.list, params, c.current), c.upper, 1e-12);
    EXPECT_NEAR(minAllowedTime(c.list, params, c.current), c.lower, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(Cases, Band, ::testing::ValuesIn(kBandCases),
                         [](const auto& info) { return paramName(info.param.name); });

struct MinimaCase {
    const char* name;
    TCharList list;
    double erPct0, erAbs0, erPct1, erAbs1;
    double current;
    double time;
};

// An axis starts at the least setting less its tolerance, but not above 1, and at 0.001 where the
// result would be zero or less, which a logarithmic axis cannot show. In TimeBelowOneSecond the
// time is 0.5 - 0.025 - 0.1 = 0.375 s. LeastOfEveryCharacteristic takes the current from one curve
// and the time from the other.
const MinimaCase kMinimaCases[] = {
    {"PickUpBelowOneAmpere", {definite(0.5, 2)}, 5, 0, 5, 0, 0.475, 1},
    {"TimeBelowOneSecond", {definite(2, 0.5)}, 5, 0, 5, 0.1, 1, 0.5 - (0.025 + 0.1)},
    {"LeastOfEveryCharacteristic", {definite(0.8, 0.4), definite(0.6, 3)}, 0, 0, 0, 0, 0.6, 0.4},
    {"AllAboveOne", {definite(2, 3)}, 5, 0, 5, 0, 1, 1},
    {"ZeroOrBelowBecomesAMilli", {definite(0.5, 0.5)}, 5, 1, 5, 1, 0.001, 0.001},
};

class LogMinima : public ::testing::TestWithParam<MinimaCase> {};

TEST_P(LogMinima, StartBelowTheLeastSettingByItsTolerance)
{
    const MinimaCase& c = GetParam();
    CurProParams params;
    params.ErPct0 = c.erPct0;
    params.ErAbs0 = c.erAbs0;
    params.ErPct1 = c.erPct1;
    params.ErAbs1 = c.erAbs1;
    const LogAxisMinima minima = logAxisMinima(c.list, params);
    EXPECT_NEAR(minima.current, c.current, 1e-12);
    EXPECT_NEAR(minima.time, c.time, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(Cases, LogMinima, ::testing::ValuesIn(kMinimaCases),
                         [](const auto& info) { return paramName(info.param.name); });

} // namespace

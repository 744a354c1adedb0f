/*
 * Checks a curve whose values are worked out from a function of time instead of being stored.
 * Keys, values and index searches are compared with the sample times and the function itself, and
 * value ranges with a plain pass over the points. The later tests turn to the envelope behind
 * those ranges: asked for by several threads at once, made ahead and attached to a new curve, or
 * cancelled.
 */
#include "waveforms/FunctionCurve.h"

#include "common/BuildProgress.h"

#include "CurveChecks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <thread>
#include <vector>

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

double wave(double t)
{
    // The growing factor gives each cycle its own peak, so a range taken over the wrong points
    // shows up as different extremes.
    return std::sin(2 * 3.14159 * 7.0 * t) * std::exp(t);
}

TEST(FunctionCurveTest, PointsLieOnTheTimesFromTheFirstIndexOn)
{
    const SampleTimes times(0.0001, 5000, TimeSteps::TickGrid);
    const FunctionCurve curve(times, 3, 4000, wave);
    ASSERT_EQ(curve.size(), 4000u);
    std::vector<double> keys(4000), values(4000);
    curve.points(0, 4000, keys.data(), values.data());
    for (size_t i = 0; i < 4000; ++i) {
        ASSERT_EQ(keys[i], times.at(3 + i));
        ASSERT_EQ(curve.key(i), keys[i]);
        ASSERT_EQ(values[i], wave(keys[i]));
        ASSERT_EQ(curve.value(i), values[i]);
    }
    // Point i has time index 3 + i, so 0.1 s, index 1000, is point 997. A time between two points
    // gives the later one, and one past the last point (index 4002, 0.4002 s) gives the size,
    // 4000.
    EXPECT_EQ(curve.lowerBound(0.0), 0u);
    EXPECT_EQ(curve.lowerBound(0.0003), 0u);
    EXPECT_EQ(curve.lowerBound(0.00031), 1u);
    EXPECT_EQ(curve.lowerBound(0.1), 997u);
    EXPECT_EQ(curve.lowerBound(0.4002), 3999u);
    EXPECT_EQ(curve.lowerBound(0.4003), 4000u);
    EXPECT_EQ(curve.lowerBound(1.0), 4000u);
}

// Must give exactly what wave gives for each time, since the results are compared without a
// tolerance.
void waves(const double* times, size_t count, double* out)
{
    for (size_t i = 0; i < count; ++i)
        out[i] = wave(times[i]);
}

TEST(FunctionCurveTest, RangesMatchAPlainPassOverTheValues)
{
    const SampleTimes times(0.0001, 150'000, TimeSteps::TickGrid);
    expectRangesLikeAPlainPass(FunctionCurve(times, 1, 149'999, wave));
    // Evaluated a block at a time: the same ranges and points.
    const FunctionCurve batched(times, 1, 149'999, wave, nullptr, waves);
    expectRangesLikeAPlainPass(batched);
    std::vector<double> keys(1000), values(1000);
    batched.points(70'001, 71'001, keys.data(), values.data());
    for (size_t i = 0; i < keys.size(); ++i) {
        // The curve starts at time index 1, so its point 70'001 is time 70'002.
        ASSERT_EQ(keys[i], times.at(70'002 + i));
        ASSERT_EQ(values[i], wave(keys[i]));
    }
    // NaN values are left out; a span of nothing else gives NaN.
    const FunctionCurve gaps(times, 0, 1000, [](double t) { return std::fmod(t * 1e4, 3.0) < 1.5 ? NaN : t; });
    expectRangesLikeAPlainPass(gaps);
    const FunctionCurve none(times, 0, 100, [](double) { return NaN; });
    // Starting from numbers shows that valueRange itself writes the NaN.
    double lo = 0.0, hi = 0.0;
    none.valueRange(0, 100, lo, hi);
    EXPECT_TRUE(std::isnan(lo) && std::isnan(hi));
}

TEST(FunctionCurveTest, ChartsAskingForRangesAtOnceShareOneEnvelope)
{
    const SampleTimes times(0.0001, 1'000'000, TimeSteps::TickGrid);
    const FunctionCurve curve(times, 0, 1'000'000, wave);
    const auto [plainLo, plainHi] = plainRange(curve, 0, curve.size());
    std::vector<std::thread> threads;
    // Sized before the threads start: each writes through references to its own element, which
    // must not move.
    std::vector<std::pair<double, double>> ranges(4);
    for (size_t k = 0; k < ranges.size(); ++k)
        threads.emplace_back([&, k] { curve.valueRange(0, curve.size(), ranges[k].first, ranges[k].second); });
    for (auto& t : threads)
        t.join();
    for (const auto& [lo, hi] : ranges) {
        EXPECT_EQ(lo, plainLo);
        EXPECT_EQ(hi, plainHi);
    }
}

// An envelope made ahead (by a build, off the chart) gives the ranges the
// chart's own would, and the curve that carries it answers at once; a
// cancelled making keeps nothing.
TEST(FunctionCurveTest, AnEnvelopeMadeAheadGivesTheRangesTheChartsOwnWould)
{
    const SampleTimes times(0.0001, 300'000, TimeSteps::TickGrid);
    const auto curve = std::make_shared<const FunctionCurve>(times, 0, 300'000, wave);
    EXPECT_FALSE(curve->hasEnvelope());
    const auto ahead = curve->withEnvelope(curve->makeEnvelope());
    EXPECT_TRUE(ahead->hasEnvelope());
    // Has to come before the loop below, whose valueRange calls make this curve build its own
    // envelope.
    EXPECT_FALSE(curve->hasEnvelope());
    ASSERT_EQ(ahead->size(), curve->size());
    for (const auto& [first, last] : {std::pair<size_t, size_t>{0, 300'000}, {1, 64}, {63, 130}, {1'000, 250'001},
                                      {299'937, 300'000}, {4'096, 4'160}}) {
        double lo = 0.0, hi = 0.0, aheadLo = 0.0, aheadHi = 0.0;
        curve->valueRange(first, last, lo, hi);
        ahead->valueRange(first, last, aheadLo, aheadHi);
        EXPECT_EQ(aheadLo, lo) << first << ".." << last;
        EXPECT_EQ(aheadHi, hi) << first << ".." << last;
    }
    EXPECT_TRUE(curve->hasEnvelope()); // built by the first range asked for

    // Cancelled before the making starts. The curve already holds an envelope here, yet
    // makeEnvelope must still throw.
    BuildProgress cancelled;
    cancelled.cancel();
    EXPECT_THROW((void)curve->makeEnvelope(&cancelled), BuildCancelled);
}

} // namespace

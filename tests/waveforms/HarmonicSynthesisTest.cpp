#include "waveforms/HarmonicSynthesis.h"

#include "waveforms/FunctionCurve.h"

#include "support/HangGuard.h"
#include "support/Watchdog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <numbers>
#include <ostream>
#include <random>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include <time.h>

namespace {

constexpr double Tick = 0.0001;
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// The synthesis turns each component on from exact values over spans of
// points: every point stays within this part of the components' size of
// harmonicValue's sum, where the 16-bit sample code steps by 3 parts in
// 10^5 of the channel's peak.
constexpr double Tolerance = 1e-7;

THarmonic component(double a, double n, double phi = 0.0, double k = 0.0, bool visible = false)
{
    return THarmonic{visible, a, n, phi, k};
}

// The sample times and values as one plain pass over the points gives them.
std::vector<double> plainTimes(size_t count, double tick)
{
    std::vector<double> times(count);
    double t = 0.0;
    for (size_t n = 0; n < count; ++n, t += tick)
        times[n] = t;
    return times;
}

std::vector<double> plainComponent(const HarmonicChannel& c, const THarmonic& h, const std::vector<double>& times)
{
    std::vector<double> v(times.size());
    for (size_t n = 0; n < times.size(); ++n)
        v[n] = harmonicValue(h, c.Amplitude, c.Frequency, times[n]);
    return v;
}

std::vector<double> plainSetCurve(const HarmonicChannel& c, double testTime, double tick)
{
    const size_t points = setPointCount(testTime, tick);
    const size_t componentPoints = componentPointCount(testTime, tick);
    std::vector<double> v(points);
    double t = 0.0;
    for (size_t n = 0; n < points; ++n, t += tick) {
        double y = 0.0;
        if (n < componentPoints)
            for (const THarmonic& h : c.Harmonics)
                y += harmonicValue(h, c.Amplitude, c.Frequency, t);
        v[n] = std::clamp(y, -c.Limit, c.Limit);
    }
    return v;
}

// The most the components' sum can reach at t.
double sizeAt(const HarmonicChannel& c, double t)
{
    double size = 0.0;
    for (const THarmonic& h : c.Harmonics)
        size += std::sqrt(2.0) * std::abs(c.Amplitude * h.A / 100.0) * std::exp(-h.k * t);
    return size;
}

// The formula's value with its angle taken exactly: f N t in 113-bit
// arithmetic (f N is exact in it, and the product with t is off by a part
// in 10^34), its whole turns dropped, the rest in long double; the decay's
// exponent as a double gives it (rounded, it is off by a part in 10^16 of
// itself, never growing with the turns). The reference for every
// argument, however far out.
double exactValue(const THarmonic& h, double amplitude, double frequency, double t)
{
    const __float128 turns = __float128(frequency) * __float128(h.N) * __float128(t);
    const long double left = static_cast<long double>(turns - __float128(static_cast<long long>(turns)));
    constexpr long double pi = std::numbers::pi_v<long double>;
    const long double angle = 2.0L * pi * left + static_cast<long double>(h.Phi) * pi / 180.0L;
    return static_cast<double>(std::sqrt(2.0L) * static_cast<long double>(amplitude)
                               * (static_cast<long double>(h.A) / 100.0L) * std::sin(angle)
                               * std::exp(static_cast<long double>(-h.k * t)));
}

// CPU time of the whole process, every worker thread included.
double processCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// got within the tolerance of want, for a sum of the given size; NaN and
// infinities exactly where want has them.
::testing::AssertionResult closeTo(double got, double want, double size)
{
    if (std::isnan(want) || std::isinf(want) || std::isnan(got) || std::isinf(got)) {
        if ((std::isnan(want) && std::isnan(got)) || want == got)
            return ::testing::AssertionSuccess();
    } else if (std::abs(got - want) <= Tolerance * size) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << got << " instead of " << want << ", off by "
                                         << std::abs(got - want) / size << " of the size " << size;
}

MinMax naiveRange(std::span<const double> v, size_t first, size_t last)
{
    MinMax r;
    for (size_t i = first; i < last; ++i)
        if (!std::isnan(v[i])) {
            r.lo = std::min(r.lo, v[i]);
            r.hi = std::max(r.hi, v[i]);
        }
    return r;
}

// valueRange over [first, last) agrees with the plain min/max of values
// (within tolerance, when one is given).
void expectRange(const CurveSource& source, std::span<const double> values, size_t first, size_t last,
                 double tolerance = 0.0)
{
    double lo = 0.0, hi = 0.0;
    source.valueRange(first, last, lo, hi);
    const MinMax want = naiveRange(values, first, last);
    const std::string span = "[" + std::to_string(first) + ", " + std::to_string(last) + ")";
    if (want.empty()) {
        EXPECT_TRUE(std::isnan(lo) && std::isnan(hi)) << span;
        return;
    }
    if (tolerance > 0.0) {
        EXPECT_NEAR(lo, want.lo, tolerance) << span;
        EXPECT_NEAR(hi, want.hi, tolerance) << span;
        return;
    }
    EXPECT_EQ(lo, want.lo) << span;
    EXPECT_EQ(hi, want.hi) << span;
}

std::vector<double> setValues(const ChannelSeries& s)
{
    return s.setCurve ? std::vector<double>(s.setCurve->begin(), s.setCurve->end()) : std::vector<double>{};
}

// ---- the synthesis cases

struct SynthesisCase {
    const char* name;
    HarmonicChannel channel;
    double testTime;
    std::function<void(const HarmonicChannel&, const ChannelSeries&)> check;
};

void PrintTo(const SynthesisCase& c, std::ostream* os)
{
    *os << c.name;
}

class SynthesisTest : public ::testing::TestWithParam<SynthesisCase> {};

TEST_P(SynthesisTest, Builds)
{
    const SynthesisCase& c = GetParam();
    const ChannelSeries s = synthesizeChannel(c.channel, c.testTime, Tick);
    ASSERT_EQ(s.components.size(), c.channel.Harmonics.size());
    c.check(c.channel, s);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SynthesisTest,
    ::testing::Values(
        SynthesisCase{"NoComponentsGivesZerosOverTheWholeTestTime", HarmonicChannel{100, 50, 300, {}}, 1.0,
                      [](const HarmonicChannel&, const ChannelSeries& s) {
                          ASSERT_EQ(s.setPoints(), 10000u);
                          EXPECT_TRUE(std::all_of(s.setCurve->begin(), s.setCurve->end(),
                                                  [](double v) { return v == 0.0; }));
                          EXPECT_NEAR(s.setSource()->key(9999), 0.9999, 1e-12);
                      }},
        SynthesisCase{"HiddenComponentCountsInTheSum",
                      HarmonicChannel{100, 50, 300, {component(50, 1, 30, 0, false)}}, 0.1,
                      [](const HarmonicChannel& c, const ChannelSeries& s) {
                          const std::vector<double> alone =
                              plainComponent(c, c.Harmonics[0], plainTimes(s.setPoints(), Tick));
                          ASSERT_EQ(s.setPoints(), alone.size());
                          for (size_t n = 0; n < alone.size(); ++n)
                              ASSERT_TRUE(closeTo((*s.setCurve)[n], alone[n], sizeAt(c, 0.0))) << n;
                          // Shown or hidden, the sum is the same to the bit.
                          HarmonicChannel shown = c;
                          shown.Harmonics[0].Visible = true;
                          EXPECT_EQ(setValues(synthesizeChannel(shown, 0.1, Tick)), setValues(s));
                      }},
        SynthesisCase{"SumHeldAtTheLimitWhileComponentsStayUnlimited",
                      HarmonicChannel{100, 50, 120 * 1.0, {component(100, 1), component(100, 1)}}, 0.1,
                      [](const HarmonicChannel&, const ChannelSeries& s) {
                          double lo = 0, hi = 0;
                          s.setSource()->valueRange(0, s.setPoints(), lo, hi);
                          EXPECT_EQ(hi, 120.0);
                          EXPECT_EQ(lo, -120.0);
                          // Flat where the sum (peak 282.8 V) exceeds the
                          // limit: about 72 % of the time, half of it each way.
                          EXPECT_GT(std::count(s.setCurve->begin(), s.setCurve->end(), 120.0), 340);
                          EXPECT_GT(std::count(s.setCurve->begin(), s.setCurve->end(), -120.0), 340);
                          for (const auto& comp : s.components) {
                              comp->valueRange(0, comp->size(), lo, hi);
                              EXPECT_NEAR(hi, 141.42, 0.01);
                              EXPECT_NEAR(lo, -141.42, 0.01);
                          }
                      }},
        SynthesisCase{"OrderZeroAtNinetyDegreesIsADecayingOffset",
                      HarmonicChannel{100, 50, 300, {component(50, 0, 90, 2)}}, 1.0,
                      [](const HarmonicChannel& c, const ChannelSeries& s) {
                          const CurveSource& comp = *s.components[0];
                          for (size_t n : {size_t(0), size_t(2500), size_t(5000), size_t(9999)}) {
                              const double t = comp.key(n);
                              EXPECT_NEAR(comp.value(n), std::sqrt(2.0) * 100 * 0.5 * std::exp(-2 * t), 1e-9);
                              EXPECT_TRUE(closeTo((*s.setCurve)[n], comp.value(n), sizeAt(c, t))) << n;
                          }
                      }},
        SynthesisCase{"NegativeDecayGrowsAndOnlyTheSumIsHeld",
                      HarmonicChannel{100, 50, 200, {component(100, 1, 0, -1)}}, 1.0,
                      [](const HarmonicChannel&, const ChannelSeries& s) {
                          const CurveSource& comp = *s.components[0];
                          double lo = 0, hi = 0;
                          comp.valueRange(0, 200, lo, hi); // the first period
                          EXPECT_NEAR(hi, 141.42 * std::exp(0.005), 0.1);
                          comp.valueRange(9800, 10000, lo, hi); // the last period
                          EXPECT_NEAR(hi, 141.42 * std::exp(0.985), 0.1);
                          s.setSource()->valueRange(9800, 10000, lo, hi);
                          EXPECT_EQ(hi, 200.0);
                          EXPECT_EQ(lo, -200.0);
                      }},
        SynthesisCase{"TestTimeZeroGivesNoPoints", HarmonicChannel{100, 50, 300, {component(50, 1)}}, 0.0,
                      [](const HarmonicChannel&, const ChannelSeries& s) {
                          EXPECT_EQ(s.setPoints(), 0u);
                          EXPECT_EQ(s.components[0]->size(), 0u);
                          EXPECT_EQ(s.setSource()->size(), 0u);
                      }},
        SynthesisCase{"PartTickRoundsTheCountUp", HarmonicChannel{100, 50, 300, {component(50, 1)}}, 0.10005,
                      [](const HarmonicChannel&, const ChannelSeries& s) {
                          ASSERT_EQ(s.setPoints(), 1001u);
                          EXPECT_NEAR(s.setSource()->key(1000), 0.1, 1e-12);
                      }},
        SynthesisCase{"TimesAreAccumulatedSums", HarmonicChannel{100, 50, 300, {component(50, 3, 10)}}, 1.0,
                      [](const HarmonicChannel&, const ChannelSeries& s) {
                          const std::vector<double> sums = plainTimes(s.setPoints(), Tick);
                          // The case means something only where the sum and
                          // the product differ.
                          size_t differ = 0;
                          for (size_t n = 0; n < sums.size(); ++n)
                              differ += sums[n] != double(n) * Tick;
                          ASSERT_GT(differ, 0u);
                          const auto set = s.setSource();
                          const CurveSource& comp = *s.components[0];
                          std::vector<double> keys(sums.size()), values(sums.size());
                          comp.points(0, sums.size(), keys.data(), values.data());
                          EXPECT_EQ(keys, sums);
                          for (size_t n : {size_t(1), size_t(1023), size_t(1024), size_t(1025), size_t(7777),
                                           sums.size() - 1}) {
                              EXPECT_EQ(set->key(n), sums[n]) << n;
                              EXPECT_EQ(comp.key(n), sums[n]) << n;
                              EXPECT_EQ(comp.value(n), values[n]) << n;
                          }
                      }}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the parallel pass

TEST(ParallelSynthesisTest, EqualsOnePlainPassWithinTheTolerance)
{
    // 2,000,000 points over many pieces; decay, growth, a fractional order
    // and a sum that the limit cuts.
    const HarmonicChannel c{230, 50, 400,
                            {component(100, 1, 15, 0.3), component(30, 3, -40), component(25, 2.5, 0, -0.01, true),
                             component(10, 0, 90, 0.05)}};
    const double testTime = 200.0;
    const ChannelSeries s = synthesizeChannel(c, testTime, Tick);
    const std::vector<double> plain = plainSetCurve(c, testTime, Tick);
    ASSERT_EQ(s.setPoints(), 2'000'000u);
    ASSERT_EQ(plain.size(), s.setPoints());
    double t = 0.0;
    for (size_t n = 0; n < plain.size(); ++n, t += Tick)
        ASSERT_TRUE(closeTo((*s.setCurve)[n], plain[n], sizeAt(c, t))) << n;
    EXPECT_EQ(s.componentPoints, componentPointCount(testTime, Tick));
}

// Where a component's sine argument or decay leaves the synthesis' own
// functions' domain part-way through a span, the points on either side
// still agree with each point's harmonicValue.
TEST(ParallelSynthesisTest, ArgumentsLeavingTheFastDomainMidSpanStayWithinTheTolerance)
{
    // sin's argument passes 1e7 near t = 0.5 s, the decay's exponent -700
    // at t = 0.5 s.
    const HarmonicChannel c{100, 50, 1e300,
                            {component(100, 63662.0, 10, 0, true), component(50, 1, 0, 1400.0, true),
                             component(20, -63662.0, -30, -0.5)}};
    const double testTime = 1.0;
    const ChannelSeries s = synthesizeChannel(c, testTime, Tick);
    const std::vector<double> plain = plainSetCurve(c, testTime, Tick);
    ASSERT_EQ(s.setPoints(), plain.size());
    double t = 0.0;
    for (size_t n = 0; n < plain.size(); ++n, t += Tick)
        ASSERT_TRUE(closeTo((*s.setCurve)[n], plain[n], sizeAt(c, t))) << n;
    const std::vector<double> times = plainTimes(s.componentPoints, Tick);
    for (size_t h = 0; h < 3; ++h) {
        const std::vector<double> values = plainComponent(c, c.Harmonics[h], times);
        const double size = sizeAt(HarmonicChannel{c.Amplitude, c.Frequency, c.Limit, {c.Harmonics[h]}}, 0.0);
        expectRange(*s.components[h], values, 0, values.size(), Tolerance * size);
        expectRange(*s.components[h], values, 4990, 5010, Tolerance * size);
    }
}

// ---- the turns against harmonicValue

struct TurnCase {
    const char* name;
    HarmonicChannel channel;
    double testTime, tick;
    TimeSteps steps;
};

void PrintTo(const TurnCase& c, std::ostream* os)
{
    *os << c.name;
}

class TurnedValuesTest : public ::testing::TestWithParam<TurnCase> {};

// Over the longest test time: the start, every place where the times pass
// a power of two (there the accumulated step changes), the end at 999.9 s
// and every 997th point between, against the formula with its angle taken
// exactly; and the shown components' ranges at both ends.
TEST_P(TurnedValuesTest, StayWithinTheToleranceOfHarmonicValue)
{
    const TurnCase& c = GetParam();
    const HarmonicChannel& channel = c.channel;
    const ChannelSeries s = synthesizeChannel(channel, c.testTime, c.tick, c.steps);
    const size_t points = s.setPoints();
    ASSERT_EQ(points, setPointCount(c.testTime, c.tick));
    const auto plainSum = [&](double t) {
        double sum = 0.0;
        for (const THarmonic& h : channel.Harmonics)
            sum += exactValue(h, channel.Amplitude, channel.Frequency, t);
        return std::clamp(sum, -channel.Limit, channel.Limit);
    };
    double worst = 0.0;
    const auto check = [&](size_t n, double t) {
        const double got = (*s.setCurve)[n], want = plainSum(t), size = sizeAt(channel, t);
        if (std::isfinite(want))
            worst = std::max(worst, std::abs(got - want) / size);
        return closeTo(got, want, size);
    };
    std::vector<std::pair<size_t, size_t>> windows = {{0, 3000}, {points - 3000, points}};
    for (double edge = 0.125; edge < c.testTime; edge *= 2.0) {
        const size_t n = s.times.lowerBound(edge);
        windows.emplace_back(n > 1500 ? n - 1500 : 0, std::min(points, n + 1500));
    }
    for (const auto& [from, to] : windows) {
        double t = s.times.at(from);
        for (size_t n = from; n < to; ++n, t = s.times.next(t))
            ASSERT_TRUE(check(n, t)) << "point " << n << " at " << t << " s";
    }
    for (size_t n = 0; n < points; n += 997)
        ASSERT_TRUE(check(n, s.times.at(n))) << "point " << n;
    EXPECT_LT(worst, Tolerance);
    RecordProperty("worst", testing::PrintToString(worst));

    for (size_t h = 0; h < channel.Harmonics.size(); ++h) {
        if (!channel.Harmonics[h].Visible)
            continue;
        const HarmonicChannel alone{channel.Amplitude, channel.Frequency, channel.Limit, {channel.Harmonics[h]}};
        for (const auto& [from, to] : {windows[0], windows[1]}) {
            std::vector<double> values(s.componentPoints);
            double t = s.times.at(from);
            for (size_t n = from; n < std::min(to, s.componentPoints); ++n, t = s.times.next(t))
                values[n] = harmonicValue(channel.Harmonics[h], channel.Amplitude, channel.Frequency, t);
            const size_t last = std::min(to, s.componentPoints);
            const double size = std::max(sizeAt(alone, s.times.at(from)), sizeAt(alone, s.times.at(last - 1)));
            expectRange(*s.components[h], values, from, last, Tolerance * size);
        }
    }
}

// Orders from 0 to 1000, fractional ones, decays and growth; 1000 Hz x
// 1000 at the end of the longest test time lies beyond what is turned.
const std::vector<THarmonic> TurnComponents = {
    component(100, 1, 15, 0.3),      component(30, 3, -40),          component(25, 2.5, 0, -0.004, true),
    component(10, 0, 90, 0.05),      component(5, 39.5, 123, 0, true), component(2, 400, 10, 0.001, true),
    component(1, 1000, 45, 0, true), component(3, 0.01, -170, 0.7)};

const std::vector<THarmonic> HighOrders = {
    component(100, 1, 15, 0.3),          component(40, 99999, 99999, 0, true), component(30, -99999, -45.5),
    component(20, 99998.75, 10, 0.004, true), component(10, 854.3, 0, -0.001), component(5, 31415.9265, 123),
    component(50, 3, 20, 99999, true),       component(30, 2, -20, 50)};

INSTANTIATE_TEST_SUITE_P(
    Cases, TurnedValuesTest,
    ::testing::Values(TurnCase{"AccumulatedTimes", HarmonicChannel{230, 50, 1e9, TurnComponents}, 1000.0, Tick,
                               TimeSteps::Accumulated},
                      TurnCase{"TimesOnTheTickGrid", HarmonicChannel{230, 50, 1e9, TurnComponents}, 1000.0, Tick,
                               TimeSteps::TickGrid},
                      TurnCase{"ALongerTickAFasterChannelAndALimit", HarmonicChannel{57.7, 400, 300, TurnComponents},
                               1000.0, Tick * 1.37, TimeSteps::Accumulated},
                      TurnCase{"AGridOfAnotherTick", HarmonicChannel{5, 60, 1e9, TurnComponents}, 700.0,
                               Tick * 0.93, TimeSteps::TickGrid},
                      // The highest orders the cells take, either way,
                      // fractional, growing, decaying and decayed to
                      // nothing (the strongest decay), at the test set's
                      // usual highest frequency and at 50 Hz, the longest
                      // tick and the shortest (time factors 1.1 and 0.9):
                      // 10^11 turns by the end.
                      TurnCase{"HighestOrdersAtTheHighestFrequency", HarmonicChannel{230, 1000, 1e9, HighOrders},
                               1000.0, Tick * 1.1, TimeSteps::Accumulated},
                      TurnCase{"HighestOrdersAtFiftyHertzAndTheShortestTick", HarmonicChannel{100, 50, 1e9, HighOrders},
                               1000.0, Tick * 0.9, TimeSteps::Accumulated},
                      TurnCase{"HighestOrdersOnTheTickGrid", HarmonicChannel{57.7, 1000, 300, HighOrders}, 1000.0,
                               Tick, TimeSteps::TickGrid},
                      // Sixteen steps turn these by about half a circle, a
                      // whole one, nothing and a quarter: where a lane's
                      // recurrence is least stable.
                      TurnCase{"TurnsOfHalfAndWholeCircles",
                               HarmonicChannel{100, 50, 1e9,
                                               {component(40, 6.25, 10, 0.2, true), component(30, 12.5, 70, -0.1),
                                                component(20, 0.001, 80, 0.0, true), component(10, 3.125, -20),
                                                component(10, 6.2501, 0, 1.0)}},
                               20.0, Tick, TimeSteps::Accumulated}),
    [](const auto& info) { return std::string(info.param.name); });

// Values a turn cannot follow (a share that is not a number, a growth
// beyond a double's range times a zero share, an order at 0 Hz) are each
// point's harmonicValue, NaN and infinity included.
TEST(TurnedValuesEdgeTest, LeaveWhatTurnsCannotFollowAsTheyWere)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        HarmonicChannel channel;
        double testTime;
    };
    const Case cases[] = {
        {{100, 50, 1e300, {component(0, 1, 0, -1.0), component(10, 2)}}, 720.0},
        {{100, 50, inf, {component(10, 1, 0, -1.0)}}, 720.0},
        {{100, 0, 300, {component(50, 2.5, 30, 0.5), component(20, 0, 90)}}, 3.0},
        {{100, 50, 300, {component(NaN, 1), component(50, 1)}}, 0.5},
        {{100, 50, 300, {component(50, 1, NaN)}}, 0.5},
        {{1e306, 50, inf, {component(100, 1, 0, -1.0)}}, 20.0},
    };
    for (const Case& c : cases) {
        const ChannelSeries s = synthesizeChannel(c.channel, c.testTime, Tick);
        const size_t points = s.setPoints();
        for (size_t from : {size_t(0), points / 2, points > 5000 ? points - 5000 : 0}) {
            double t = s.times.at(from);
            for (size_t n = from; n < std::min(points, from + 5000); ++n, t = s.times.next(t)) {
                double want = 0.0;
                for (const THarmonic& h : c.channel.Harmonics)
                    want += harmonicValue(h, c.channel.Amplitude, c.channel.Frequency, t);
                want = clippedValue(want, c.channel.Limit);
                ASSERT_TRUE(closeTo((*s.setCurve)[n], want, sizeAt(c.channel, t)))
                    << c.channel.Amplitude << " " << c.channel.Frequency << " point " << n << " at " << t << " s";
            }
        }
    }
}

// Every order and decay the cells take keeps the turns' cost: the highest
// orders cost what the lowest do, and components decayed to nothing cost
// less, not a sine and an exp of every point each (which costs twice as
// much in a build without optimisation, several times as much with it).
// The channels are measured in turns, each its least, so a busy machine
// spoils none.
TEST(TurnedValuesCostTest, TheHighestOrdersAndDecaysCostWhatTheLowestDo)
{
    HarmonicChannel low{100, 50, 1e9, {}};
    HarmonicChannel high = low, decayed = low;
    for (int h = 0; h < 20; ++h) {
        low.Harmonics.push_back(component(5, 1 + h, 7.0 * h));
        high.Harmonics.push_back(component(5, 99999 - 4321.5 * h, 7.0 * h));
        decayed.Harmonics.push_back(component(5, 1 + h, 7.0 * h, h % 2 == 0 ? 99999.0 : 50.0));
    }
    const auto cpuOf = [](const HarmonicChannel& c) {
        const double start = processCpuSeconds();
        const ChannelSeries s = synthesizeChannel(c, 20.0, Tick);
        return processCpuSeconds() - start;
    };
    double lowCpu = std::numeric_limits<double>::infinity(), highCpu = lowCpu, decayedCpu = lowCpu;
    for (int run = 0; run < 5; ++run) {
        lowCpu = std::min(lowCpu, cpuOf(low));
        highCpu = std::min(highCpu, cpuOf(high));
        decayedCpu = std::min(decayedCpu, cpuOf(decayed));
    }
    EXPECT_LT(highCpu, 1.5 * lowCpu) << highCpu << " s of CPU for the highest orders, " << lowCpu
                                     << " s for the lowest";
    EXPECT_LT(decayedCpu, 1.5 * lowCpu) << decayedCpu << " s of CPU for the strongest decays, " << lowCpu
                                        << " s for none";
}

// ---- cancel and progress

HarmonicChannel thousandComponents()
{
    HarmonicChannel c{100, 50, 300, {}};
    for (int h = 0; h < 1000; ++h)
        c.Harmonics.push_back(component(0.1, 1.0 + h % 40, double(h % 360), h % 5 == 0 ? 0.01 : 0.0));
    return c;
}

// The progress counts the set curve's points: a caller that sets the total
// to setPointCount sees the whole at the end and not before.
TEST(SynthesisProgressTest, AdvancesBySetCurvePointsToTheTotal)
{
    const HarmonicChannel c{100, 50, 300, {component(50, 1, 0, 0.2, true), component(10, 3.5)}};
    const std::vector<std::pair<double, TimeSteps>> runs = {
        {0.10005, TimeSteps::Accumulated},
        {200.0, TimeSteps::Accumulated},
        {3.0, TimeSteps::TickGrid},
        {0.0, TimeSteps::Accumulated}};
    for (const auto& [testTime, steps] : runs) {
        const size_t points = setPointCount(testTime, Tick);
        BuildProgress exact, beyond;
        exact.setTotal(points);
        beyond.setTotal(points + 1);
        synthesizeChannel(c, testTime, Tick, steps, &exact);
        synthesizeChannel(c, testTime, Tick, steps, &beyond);
        EXPECT_EQ(exact.fraction(), points > 0 ? 1.0 : 0.0) << testTime;
        EXPECT_LT(beyond.fraction(), 1.0) << testTime;
        EXPECT_GT(beyond.fraction(), points > 0 ? 0.99 : -1.0) << testTime;
    }
}

// A thousand components at the longest test time take long; a cancelled
// build stops within moments, before or during its pass, keeps nothing and
// leaves the worker threads to the next.
TEST(SynthesisProgressTest, ACancelledBuildStopsPromptly)
{
    const HarmonicChannel many = thousandComponents();
    const HarmonicChannel few{100, 50, 300, {component(50, 1, 0, 0.2, true), component(10, 3.5)}};
    const ChannelSeries before = synthesizeChannel(few, 20.0, Tick);

    // Cancelled before: it stops before its pass, having made no point and
    // spent next to no work (CPU time, which a busy machine hardly changes;
    // the whole build takes minutes of it).
    BuildProgress cancelled;
    cancelled.setTotal(setPointCount(1000.0, Tick));
    cancelled.cancel();
    const double cpuBefore = processCpuSeconds();
    EXPECT_THROW(synthesizeChannel(many, 1000.0, Tick, TimeSteps::Accumulated, &cancelled), BuildCancelled);
    EXPECT_LT(processCpuSeconds() - cpuBefore, 2.0);
    EXPECT_EQ(cancelled.fraction(), 0.0);

    // A whole's cancel stops its part, mid-way.
    BuildProgress whole;
    BuildProgress part(&whole);
    part.setTotal(setPointCount(1000.0, Tick));
    bool threw = false;
    std::thread build([&] {
        try {
            synthesizeChannel(many, 1000.0, Tick, TimeSteps::Accumulated, &part);
        } catch (const BuildCancelled&) {
            threw = true;
        }
    });
    EXPECT_TRUE(waitUntil([&] { return part.fraction() > 0.0; }));
    whole.cancel();
    const double atCancel = part.fraction();
    {
        // Promptness is the work done after the cancel (a few spans of
        // every core at most), which no busy machine changes; the guard
        // only ends a build that does not stop at all.
        const Watchdog guard("a cancelled synthesis", HangGuard);
        build.join();
    }
    EXPECT_LT(part.fraction() - atCancel, 0.01);
    EXPECT_TRUE(threw);
    EXPECT_LT(part.fraction(), 0.5);

    const ChannelSeries after = synthesizeChannel(few, 20.0, Tick);
    EXPECT_EQ(setValues(after), setValues(before));
}

// The synthesis' own sin and exp stay within a few units in the last place
// of the C library's, for the arguments a test time of 1000 s gives and
// beyond (where the library's exp takes over and the sine's angle is
// counted in turns).
TEST(HarmonicValueTest, AgreesWithTheLibraryFunctions)
{
    std::mt19937_64 random(46);
    std::uniform_real_distribution<double> order(0.0, 60.0), phase(-360.0, 360.0), decay(-0.6, 0.6),
        time(0.0, 1000.0), unit(0.0, 1.0);
    for (int i = 0; i < 200'000; ++i) {
        const double frequency = i % 7 == 0 ? 1000.0 : 50.0;
        THarmonic h = component(100, order(random), phase(random), decay(random));
        if (i % 11 == 0)
            h.N *= 1000.0; // beyond the fast sine's domain
        if (i % 13 == 0)
            h.k = std::abs(h.k) * 3000.0; // beyond the fast exp's
        const double t = i % 5 == 0 ? unit(random) : time(random);
        const double argument = 2.0 * M_PI * frequency * h.N * t + h.Phi * M_PI / 180.0;
        const double size = std::sqrt(2.0) * 100.0 * std::exp(-h.k * t);
        const double got = harmonicValue(h, 100.0, frequency, t);
        if (std::abs(argument) > 1e7) {
            // Beyond the fast sine's domain the angle is counted in whole
            // turns, as the formula has it: the library's sine of the
            // rounded argument strays from it by up to 10^-5 there.
            ASSERT_NEAR(got, exactValue(h, 100.0, frequency, t), 4e-15 * size + 1e-300)
                << h.N << " " << h.Phi << " " << h.k << " at " << t;
            continue;
        }
        const double want = std::sqrt(2.0) * 100.0 * std::sin(argument) * std::exp(-h.k * t);
        ASSERT_NEAR(got, want, 2e-15 * size + 1e-300) << h.N << " " << h.Phi << " " << h.k << " at " << t;
    }
}

// Complex mode steps its times in whole tenths of a millisecond: every time
// is the decimal n x tick, however many steps lie before it, where adding the
// tick drifts off the grid over a long series.
TEST(FourDecimalTimesTest, StayOnTheDecimalGridWhereAccumulatedTimesDrift)
{
    const size_t count = 10'000'001;
    const SampleTimes rounded(Tick, count, TimeSteps::TickGrid);
    const SampleTimes added(Tick, count);
    for (size_t n : {size_t(0), size_t(1), size_t(3), size_t(1023), size_t(1024), size_t(99'999), size_t(10'000'000)})
        EXPECT_EQ(rounded.at(n), double(n) / 10000.0) << n;
    EXPECT_NE(added.at(10'000'000), 1000.0);
    // A time on the grid is found at its own index.
    for (size_t n : {size_t(7), size_t(2048), size_t(600'000)})
        EXPECT_EQ(rounded.lowerBound(double(n) / 10000.0), n) << n;

    // The synthesis steps the same times: point n of a component is its
    // value at n x tick.
    const HarmonicChannel c{100, 50, 1000, {component(100, 1)}};
    const ChannelSeries s = synthesizeChannel(c, 2.0, Tick, TimeSteps::TickGrid);
    ASSERT_EQ(s.setPoints(), 20'000u);
    for (size_t n : {size_t(1), size_t(12'345), size_t(19'999)})
        EXPECT_TRUE(closeTo((*s.setCurve)[n], harmonicValue(c.Harmonics[0], 100, 50, double(n) / 10000.0),
                            sizeAt(c, 0.0)))
            << n;
}

// Times are found without stepping through the series: each is the one
// stepping gives, bit for bit, on the tick grid and accumulated, at every
// time factor, and the first time at or beyond any t is the one stepping
// finds.
TEST(FourDecimalTimesTest, AreFoundAsSteppingGivesThem)
{
    for (const TimeSteps steps : {TimeSteps::TickGrid, TimeSteps::Accumulated}) {
        for (const double factor : {1.0, 1.0001, 1.25, 0.9999, 1.2345}) {
            SCOPED_TRACE(factor);
            SCOPED_TRACE(steps == TimeSteps::TickGrid ? "grid" : "accumulated");
            const double tick = 0.0001 * factor;
            const size_t count = 2'000'000;
            const SampleTimes times(tick, count, steps);
            double t = 0.0;
            std::vector<double> stepped;
            stepped.reserve(count);
            for (size_t n = 0; n < count; ++n, t = times.next(t))
                stepped.push_back(t);
            for (size_t n = 0; n < count; n += 997)
                ASSERT_EQ(times.at(n), stepped[n]) << n;
            ASSERT_EQ(times.at(count - 1), stepped.back());
            for (const double at :
                 {-1.0, 0.0, 1e-9, stepped[1], stepped[1] * 0.999, stepped[777] + 1e-12, stepped[123'456],
                  std::nextafter(stepped[123'456], 0.0), std::nextafter(stepped[64 * 999], 0.0), stepped[64 * 999],
                  stepped.back(), stepped.back() + 1.0, std::numeric_limits<double>::infinity(),
                  std::numeric_limits<double>::quiet_NaN()}) {
                const size_t want = size_t(std::lower_bound(stepped.begin(), stepped.end(), at) - stepped.begin());
                EXPECT_EQ(times.lowerBound(at), std::isnan(at) ? 0 : want) << at;
            }
            EXPECT_EQ(SampleTimes(tick, 0, steps).at(5), 0.0);
            EXPECT_EQ(SampleTimes(tick, 0, steps).lowerBound(1.0), 0u);
        }
    }
}

// The synthesis works out per component what does not change with time;
// every value is still harmonicValue's, bit for bit, whether the component
// decays, has order 0, or its channel runs at 0 Hz.
TEST(HarmonicTermTest, GivesHarmonicValueBitForBit)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        THarmonic h;
        double amplitude, frequency;
    };
    const Case cases[] = {
        {component(100, 1), 100, 50},           {component(20, 3, 30, 0.2), 57.7, 50},
        {component(15, 0, 90, -0.001), 100, 50}, {component(15, 0, -45, 0), 5, 50},
        {component(-0.0, -0.0, -0.0, -0.0), 100, 50}, {component(50, 2.5, 10, 0.5), 100, 0},
        {component(10, 11, 0, 1e3), 1e-3, 1000},  {component(10, 7, 45, NaN), 100, 50},
        {component(10, 0, 45, 0), 100, inf},      {component(10, 1, NaN, 0), 100, 50},
    };
    for (const Case& c : cases) {
        const HarmonicTerm term(c.h, c.amplitude, c.frequency);
        for (double t : {0.0, 0.0001, 0.3, 1.0 / 3.0, 17.25, 999.9999}) {
            const double want = harmonicValue(c.h, c.amplitude, c.frequency, t);
            const double got = term(t);
            EXPECT_EQ(std::memcmp(&want, &got, sizeof want), 0)
                << c.h.A << " " << c.h.N << " " << c.h.Phi << " " << c.h.k << " at " << t << ": " << got
                << " instead of " << want;
        }
    }
}

// Only a shown component's envelope is made with the sum; a hidden one's
// ranges are still its values' when the chart asks for them.
TEST(HarmonicSynthesisTest, AHiddenComponentStillGivesItsRanges)
{
    const HarmonicChannel c{100, 50, 1000,
                            {component(100, 1, 0, 0.5, true), component(30, 3, 20, 0.1), component(10, 0, 30, -0.2)}};
    const ChannelSeries s = synthesizeChannel(c, 1.0, Tick);
    ASSERT_EQ(s.components.size(), 3u);
    const std::vector<double> times = plainTimes(s.componentPoints, Tick);
    for (size_t h = 0; h < 3; ++h) {
        const std::vector<double> values = plainComponent(c, c.Harmonics[h], times);
        // The shown one's blocks hold its turned values; a hidden one's
        // are made from each point's own when asked for.
        const double tolerance = h == 0 ? Tolerance * sizeAt(c, 0.0) : 0.0;
        for (auto [first, last] : {std::pair<size_t, size_t>{0, values.size()}, {13, 4097}, {640, 704}, {9000, 9001}})
            expectRange(*s.components[h], values, first, last, tolerance);
    }
}

// ---- envelopes

class EnvelopeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        channel_ = new HarmonicChannel{100, 50, 150, {component(100, 1, 0, 0.5), component(40, 7.3, 33)}};
        series_ = new ChannelSeries(synthesizeChannel(*channel_, 30.0, Tick));
        const std::vector<double> times = plainTimes(series_->componentPoints, Tick);
        component0_ = new std::vector<double>(plainComponent(*channel_, channel_->Harmonics[0], times));
        component1_ = new std::vector<double>(plainComponent(*channel_, channel_->Harmonics[1], times));
    }
    static void TearDownTestSuite()
    {
        delete channel_;
        delete series_;
        delete component0_;
        delete component1_;
    }

    // Spans of every shape: edges, inside one block, across one boundary,
    // long, and random ones.
    static std::vector<std::pair<size_t, size_t>> spans(size_t size)
    {
        std::vector<std::pair<size_t, size_t>> out = {
            {0, 1},   {0, 64},    {5, 60},        {63, 65},      {64, 128}, {60, 200}, {1, 127},
            {0, size}, {size - 1, size}, {size - 70, size}, {size / 2, size / 2 + 1}};
        std::mt19937_64 random(22);
        for (int i = 0; i < 300; ++i) {
            const size_t first = random() % size;
            const size_t maxLength = std::vector<size_t>{3, 70, 700, 50'000}[size_t(i) % 4];
            const size_t last = std::min(size, first + 1 + random() % maxLength);
            out.emplace_back(first, last);
        }
        return out;
    }

    static HarmonicChannel* channel_;
    static ChannelSeries* series_;
    static std::vector<double>* component0_;
    static std::vector<double>* component1_;
};

HarmonicChannel* EnvelopeTest::channel_ = nullptr;
ChannelSeries* EnvelopeTest::series_ = nullptr;
std::vector<double>* EnvelopeTest::component0_ = nullptr;
std::vector<double>* EnvelopeTest::component1_ = nullptr;

TEST_F(EnvelopeTest, SetCurveRangesEqualThePlainMinMax)
{
    const auto source = series_->setSource();
    for (const auto& [first, last] : spans(source->size()))
        expectRange(*source, *series_->setCurve, first, last);
}

TEST_F(EnvelopeTest, ComponentRangesEqualThePlainMinMax)
{
    const std::vector<double>* values[] = {component0_, component1_};
    for (size_t h = 0; h < 2; ++h) {
        const CurveSource& source = *series_->components[h];
        ASSERT_EQ(source.size(), values[h]->size());
        for (const auto& [first, last] : spans(source.size()))
            expectRange(source, *values[h], first, last);
    }
}

// Blocks coarser than the finest (as the synthesis makes them when many
// components are shown) give the same ranges.
// A coarse envelope (many components shown) stands for the ends of a span
// too, so a chart of a thousand curves draws at once: a span's range holds
// its values and reaches no further than the blocks it touches; a span of
// a block of the fine size or less is still exact.
TEST_F(EnvelopeTest, CoarseBlocksCoverTheSpanWithinTheBlocksItTouches)
{
    const std::vector<double>& values = *component1_;
    for (size_t block : {size_t(128), size_t(4096)}) {
        SCOPED_TRACE(block);
        auto envelope = std::make_shared<CurveEnvelope>(values.size(), block);
        ASSERT_EQ(envelope->blockPoints(), block);
        for (size_t i = 0; i < values.size(); i += block)
            envelope->setBlock(i / block, naiveRange(values, i, std::min(values.size(), i + block)));
        const HarmonicTerm term(channel_->Harmonics[1], channel_->Amplitude, channel_->Frequency);
        const FunctionCurve curve(series_->times, 0, values.size(), term, envelope);
        for (const auto& [first, last] : spans(values.size())) {
            if (last - first <= CurveEnvelope::Block) {
                expectRange(curve, values, first, last);
                continue;
            }
            double lo = 0.0, hi = 0.0;
            curve.valueRange(first, last, lo, hi);
            const MinMax inside = naiveRange(values, first, last);
            const MinMax touched =
                naiveRange(values, first / block * block, std::min(values.size(), (last + block - 1) / block * block));
            EXPECT_LE(lo, inside.lo) << first << " " << last;
            EXPECT_GE(hi, inside.hi) << first << " " << last;
            EXPECT_GE(lo, touched.lo) << first << " " << last;
            EXPECT_LE(hi, touched.hi) << first << " " << last;
        }
    }
}

TEST_F(EnvelopeTest, ResultCurveIsAPrefixOfTheSetCurve)
{
    const size_t count = 123'457;
    const auto prefix = series_->prefixSource(count);
    ASSERT_EQ(prefix->size(), count);
    const std::vector<double> head(series_->setCurve->begin(), series_->setCurve->begin() + count);
    expectRange(*prefix, head, 0, count);
    expectRange(*prefix, head, 1000, count);
    EXPECT_EQ(prefix->value(count - 1), (*series_->setCurve)[count - 1]);
}

TEST(EnvelopeNaNTest, NaNIsLeftOutAndASpanOfOnlyNaNIsNaN)
{
    // Scattered NaN, a whole block of them and a run across a boundary.
    std::vector<double> values(10'000);
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> value(-50.0, 50.0);
    for (double& v : values)
        v = random() % 10 == 0 ? NaN : value(random);
    std::fill(values.begin() + 640, values.begin() + 704, NaN);
    std::fill(values.begin() + 1000, values.begin() + 1100, NaN);

    ChannelSeries s;
    s.times = SampleTimes(Tick, values.size());
    s.setCurve = std::make_shared<const CurveValues>(values.begin(), values.end());
    s.setEnvelope = std::make_shared<const CurveEnvelope>(CurveEnvelope::of(values));
    const auto source = s.setSource();

    for (const auto& [first, last] : std::vector<std::pair<size_t, size_t>>{
             {640, 704}, {1000, 1100}, {1010, 1020}, {630, 710}, {0, 10'000}, {600, 2000}})
        expectRange(*source, values, first, last);
    double lo = 0, hi = 0;
    source->valueRange(1000, 1100, lo, hi);
    EXPECT_TRUE(std::isnan(lo) && std::isnan(hi));
    for (int i = 0; i < 300; ++i) {
        const size_t first = random() % values.size();
        expectRange(*source, values, first, std::min(values.size(), first + 1 + random() % 3000));
    }
}

TEST(EnvelopeNaNTest, ANaNSumStaysNaNAndDoesNotHideTheRest)
{
    // A share that is not a number makes every sum NaN; the other channel
    // with a number share is untouched by it.
    const HarmonicChannel broken{100, 50, 300, {component(NaN, 1), component(50, 1)}};
    const ChannelSeries s = synthesizeChannel(broken, 0.01, Tick);
    ASSERT_EQ(s.setPoints(), 100u);
    EXPECT_TRUE(std::all_of(s.setCurve->begin(), s.setCurve->end(), [](double v) { return std::isnan(v); }));
    double lo = 0, hi = 0;
    s.setSource()->valueRange(0, 100, lo, hi);
    EXPECT_TRUE(std::isnan(lo) && std::isnan(hi));
    s.components[1]->valueRange(0, 100, lo, hi);
    EXPECT_NEAR(hi, 70.71, 0.01);
}

} // namespace

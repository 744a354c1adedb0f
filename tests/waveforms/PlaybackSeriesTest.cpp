#include "waveforms/Interpolation.h"
#include "waveforms/PlaybackSeries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr double Tick = 1e-4;
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();

// A recorded channel: points at the given times with the given values.
class Recording : public CurveSource {
public:
    Recording(std::vector<double> times, std::vector<double> values)
        : times_(std::move(times)), values_(std::move(values))
    {
    }
    size_t size() const override { return values_.size(); }
    double key(size_t i) const override { return times_[i]; }
    double value(size_t i) const override { return values_[i]; }
    size_t lowerBound(double k) const override
    {
        return size_t(std::lower_bound(times_.begin(), times_.end(), k) - times_.begin());
    }
    void valueRange(size_t, size_t, double& lo, double& hi) const override { lo = hi = 0.0; }

private:
    std::vector<double> times_;
    std::vector<double> values_;
};

// f sampled at rate points per second over seconds.
Recording sampled(const std::function<double(double)>& f, double rate, double seconds)
{
    std::vector<double> times, values;
    for (size_t k = 0; double(k) / rate <= seconds; ++k) {
        times.push_back(double(k) / rate);
        values.push_back(f(times.back()));
    }
    return Recording(std::move(times), std::move(values));
}

// A cubic: the 4-point windows reproduce it exactly.
double cubic(double t) { return 80.0 * t * t * t - 60.0 * t * t + 10.0 * t + 1.0; }

double sine50(double t) { return 100.0 * std::sin(2.0 * std::numbers::pi * 50.0 * t); }

PlaybackSettings settings(double skew = 0.0, double scale = 1.0, double limit = 1000.0, double tick = Tick)
{
    PlaybackSettings s;
    s.skew = skew;
    s.scale = scale;
    s.limit = limit;
    s.tick = tick;
    return s;
}

std::vector<double> values(const ChannelSeries& s)
{
    return s.setCurve ? std::vector<double>(s.setCurve->begin(), s.setCurve->end()) : std::vector<double>();
}

// The number of accumulated ticks at or below t.
size_t ticksUpTo(double t, double tick)
{
    size_t n = 0;
    for (double time = 0.0; time <= t; time += tick)
        ++n;
    return n;
}

// The number of accumulated ticks below t.
size_t ticksBelow(double t, double tick)
{
    size_t n = 0;
    for (double time = 0.0; time < t; time += tick)
        ++n;
    return n;
}

TEST(PlaybackSeriesTest, AShiftPlaysZerosFirstAndThenTheRecordingFromTheShift)
{
    const Recording recording = sampled(cubic, 1000.0, 1.0);
    const PlaybackBuild build = buildPlaybackSeries(recording, settings(0.05));
    const ChannelSeries& s = build.series;
    EXPECT_TRUE(build.error.isEmpty());
    ASSERT_EQ(s.setPoints(), ticksUpTo(1.05, Tick));
    const std::vector<double> v = values(s);
    EXPECT_EQ(std::count(v.begin(), v.begin() + 500, 0.0), 500);
    EXPECT_LT(s.times.at(499), 0.05);
    EXPECT_GE(s.times.at(500), 0.05);
    EXPECT_NEAR(s.times.at(500), 0.05, 1e-12);
    for (size_t k = 500; k < v.size(); ++k)
        ASSERT_NEAR(v[k], cubic(s.times.at(k) - 0.05), 1e-9) << k;
    EXPECT_EQ(s.setEnvelope->points(), v.size());
}

TEST(PlaybackSeriesTest, ANegativeShiftStartsAtZeroWithTheValueFromLaterInTheRecording)
{
    const Recording recording = sampled(cubic, 1000.0, 1.0);
    const ChannelSeries s = buildPlaybackSeries(recording, settings(-0.1)).series;
    ASSERT_EQ(s.setPoints(), ticksUpTo(0.9, Tick));
    EXPECT_NEAR(values(s)[0], cubic(0.1), 1e-9);
    for (size_t k = 0; k < s.setPoints(); k += 97)
        ASSERT_NEAR(values(s)[k], cubic(s.times.at(k) + 0.1), 1e-9) << k;
}

TEST(PlaybackSeriesTest, TheScaleAppliesBeforeTheLimitWhichHoldsBothSigns)
{
    struct Case {
        double scale;
        double limit;
        double top;
        double bottom;
    };
    // 10 kV primary peaks; 1 % of it is 100 V.
    const Recording recording = sampled([](double t) { return 10000.0 * std::sin(2.0 * std::numbers::pi * 50.0 * t); },
                                        2000.0, 0.1);
    for (const Case& c : {Case{0.01, 300.0, 100.0, -100.0}, Case{0.05, 300.0, 300.0, -300.0},
                          Case{1.0, 300.0, 300.0, -300.0}}) {
        SCOPED_TRACE(c.scale);
        const std::vector<double> v = values(buildPlaybackSeries(recording, settings(0.0, c.scale, c.limit)).series);
        EXPECT_NEAR(*std::max_element(v.begin(), v.end()), c.top, 1e-3);
        EXPECT_NEAR(*std::min_element(v.begin(), v.end()), c.bottom, 1e-3);
    }
}

TEST(PlaybackSeriesTest, TheTimesAreTheAccumulatedTicksOfAnyTick)
{
    const double tick = 0.000101; // a time factor of 1.01
    const Recording recording = sampled(cubic, 1000.0, 0.5);
    const ChannelSeries s = buildPlaybackSeries(recording, settings(0.0, 1.0, 1000.0, tick)).series;
    ASSERT_EQ(s.setPoints(), ticksUpTo(0.5, tick));
    EXPECT_EQ(s.times.tick(), tick);
    double t = 0.0;
    for (size_t k = 0; k < s.setPoints(); ++k, t += tick) {
        ASSERT_EQ(s.times.at(k), t);
        ASSERT_NEAR(values(s)[k], cubic(t), 1e-9) << k;
    }
}

// Recorders stamp in whole microseconds: a 1200 Hz recording steps 833 or
// 834 us, a 15360 Hz one 65 or 66 us. A recording can also change its sampling rate (10 kHz, then 1 kHz
// from 0.1 s on): the windows across the change do not build and the next
// window plays their ticks.
TEST(PlaybackSeriesTest, TimeStampsOfUnequalStepsStillGiveOneValueForEveryTick)
{
    struct Case {
        const char* name;
        std::function<double(size_t)> time; // of recorded sample k
        size_t count;
        double worst; // the greatest difference from the sine
    };
    const std::vector<Case> cases = {
        {"1200 Hz in whole microseconds", [](size_t k) { return std::round(double(k) * 1e6 / 1200.0) * 1e-6; }, 1201,
         0.05},
        {"15360 Hz in whole microseconds", [](size_t k) { return std::round(double(k) * 1e6 / 15360.0) * 1e-6; },
         15361, 0.05},
        {"10 kHz, then 1 kHz",
         [](size_t k) { return k <= 1000 ? double(k) * 1e-4 : 0.1 + double(k - 1000) * 1e-3; }, 1901, 0.1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> times, v;
        for (size_t k = 0; k < c.count; ++k) {
            times.push_back(c.time(k));
            v.push_back(sine50(times.back()));
        }
        const PlaybackBuild build = buildPlaybackSeries(Recording(times, v), settings());
        EXPECT_TRUE(build.error.isEmpty());
        const ChannelSeries& s = build.series;
        ASSERT_EQ(s.setPoints(), ticksUpTo(times.back(), Tick));
        const std::vector<double> played = values(s);
        double worst = 0.0;
        for (size_t k = 0; k < played.size(); ++k)
            worst = std::max(worst, std::fabs(played[k] - sine50(s.times.at(k))));
        EXPECT_LT(worst, c.worst);
        for (size_t k = 1; k < played.size(); ++k)
            ASSERT_LT(std::fabs(played[k] - played[k - 1]), 3.5) << k; // the sine's steepest step is 3.14
    }
}

// Points 30 s apart: a tick more than 20 s from a window's end point cannot
// be evaluated there.
TEST(PlaybackSeriesTest, AFailingWindowGivesOneTextAndLeavesItsTickToTheNextWindow)
{
    const Recording recording({0, 30, 60, 90, 120}, {5, 5, 5, 5, 5});
    const double tick = 0.01;
    const PlaybackBuild build = buildPlaybackSeries(recording, settings(0.0, 1.0, 1000.0, tick));
    EXPECT_EQ(build.error, QString::fromLatin1(cInterpltn::TooFarText));
    // The first window plays to 20 s from its first point, the last one
    // from there to 20 s beyond its first point (30 s).
    size_t expected = 0;
    for (double t = 0.0; t - 30.0 <= 20.0; t += tick)
        ++expected;
    const std::vector<double> v = values(build.series);
    EXPECT_EQ(v.size(), expected);
    EXPECT_EQ(std::count(v.begin(), v.end(), 5.0), ptrdiff_t(v.size())); // no point of the failures
}

TEST(PlaybackSeriesTest, ShortRecordingsPlayWhatTheirPointsGive)
{
    struct Case {
        const char* name;
        std::vector<double> times;
        std::vector<double> values;
        size_t points;
        std::function<double(double)> f; // the values played from the first point on
    };
    const std::vector<Case> cases = {
        {"none", {}, {}, 0, nullptr},
        {"one point: its lead-in only", {0.01}, {7}, ticksBelow(0.01, Tick), nullptr},
        {"two points: a line", {0.0, 0.01}, {0, 10}, ticksUpTo(0.01, Tick), [](double t) { return 1000.0 * t; }},
        {"three points: a parabola", {0.0, 0.01, 0.02}, {0, 1, 4}, ticksUpTo(0.02, Tick),
         [](double t) { return 10000.0 * t * t; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PlaybackBuild build = buildPlaybackSeries(Recording(c.times, c.values), settings());
        EXPECT_TRUE(build.error.isEmpty());
        const ChannelSeries& s = build.series;
        EXPECT_EQ(s.setPoints(), c.points);
        for (size_t k = 0; k < s.setPoints(); ++k) {
            const double t = s.times.at(k);
            ASSERT_NEAR(values(s)[k], t < c.times.front() || !c.f ? 0.0 : c.f(t), 1e-9) << k;
        }
    }
}

TEST(PlaybackSeriesTest, ASeriesBeyondTenMillionPointsIsCutThereWithAText)
{
    const Recording recording({0, 1, 2, 3}, {1, 1, 1, 1});
    const PlaybackBuild build = buildPlaybackSeries(recording, settings(1e9));
    EXPECT_EQ(build.series.setPoints(), 10'000'000u);
    EXPECT_EQ(build.error, QStringLiteral("Сигнал длиннее 1000 с: воспроизводится только его начало."));
}

// A recording that counts the points read from it: the furthest index.
class CountedRecording : public Recording {
public:
    using Recording::Recording;
    double key(size_t i) const override { return note(i), Recording::key(i); }
    double value(size_t i) const override { return note(i), Recording::value(i); }
    void points(size_t first, size_t last, double* keys, double* values) const override
    {
        if (last > first)
            note(last - 1);
        for (size_t i = first; i < last; ++i) {
            keys[i - first] = Recording::key(i);
            values[i - first] = Recording::value(i);
        }
    }
    size_t furthest() const { return furthest_; }

private:
    void note(size_t i) const { furthest_ = std::max(furthest_, i); }
    mutable size_t furthest_ = 0;
};

// A span of a long recording is played alone: exactly its points, the
// same as the whole playback's first ones, and the recording read only
// about as far as they reach; a span past the recording's end goes on in
// zeros. A regime of a few seconds of a long recording costs its seconds.
TEST(PlaybackSeriesTest, ASpanIsPlayedAloneAndPaddedWithZerosPastTheRecording)
{
    const auto f = [](double t) { return sine50(t) + 10.0 * t; };
    const Recording whole = sampled(f, 1000.0, 100.0);
    const std::vector<double> all = values(buildPlaybackSeries(whole, settings(0.05)).series);

    std::vector<double> times, vals;
    for (size_t k = 0; k < whole.size(); ++k) {
        times.push_back(whole.key(k));
        vals.push_back(whole.value(k));
    }
    const CountedRecording counted(times, vals);
    PlaybackSettings span = settings(0.05);
    span.points = 2000; // 0.2 s
    const PlaybackBuild build = buildPlaybackSeries(counted, span);
    ASSERT_EQ(build.series.setPoints(), 2000u);
    EXPECT_TRUE(build.error.isEmpty());
    EXPECT_EQ(values(build.series), std::vector<double>(all.begin(), all.begin() + 2000));
    // 0.15 s of the recording, and a block read ahead at the most.
    EXPECT_LT(counted.furthest(), 150u + 4096u + 4u);

    const Recording shortOne = sampled(f, 1000.0, 0.1);
    const std::vector<double> played = values(buildPlaybackSeries(shortOne, settings()).series);
    PlaybackSettings longer = settings();
    longer.points = played.size() + 500;
    std::vector<double> expected = played;
    expected.resize(played.size() + 500, 0.0);
    EXPECT_EQ(values(buildPlaybackSeries(shortOne, longer).series), expected);
    // Nothing recorded: zeros.
    EXPECT_EQ(values(buildPlaybackSeries(Recording({}, {}), longer).series), std::vector<double>(longer.points, 0.0));
}

TEST(PlaybackSeriesTest, NaNStaysNaNAndInfinityPlaysAsTheLimit)
{
    struct Case {
        double bad;
        double playedAtIt;
    };
    for (const Case& c : {Case{NaN, NaN}, Case{Inf, 300.0}, Case{-Inf, -300.0}}) {
        SCOPED_TRACE(c.bad);
        std::vector<double> times, v;
        for (size_t k = 0; k <= 100; ++k) {
            times.push_back(double(k) * 1e-3);
            v.push_back(k == 50 ? c.bad : 1.0);
        }
        const ChannelSeries s = buildPlaybackSeries(Recording(times, v), settings(0.0, 1.0, 300.0)).series;
        ASSERT_EQ(s.setPoints(), ticksUpTo(0.1, Tick));
        const double atIt = values(s)[s.times.lowerBound(0.05)];
        if (std::isnan(c.playedAtIt))
            EXPECT_TRUE(std::isnan(atIt));
        else
            EXPECT_NEAR(atIt, c.playedAtIt, 1e-6);
        EXPECT_EQ(values(s)[s.times.lowerBound(0.02)], 1.0); // far from it nothing changes
        EXPECT_EQ(values(s)[s.times.lowerBound(0.08)], 1.0);
    }
}

TEST(PlaybackSeriesTest, TheShorterOfTwoSeriesIsPaddedWithZerosToTheOthersLength)
{
    const ChannelSeries u0 = seriesOfValues(Tick, CurveValues(20000, 3.0));
    const ChannelSeries i0 = seriesOfValues(Tick, CurveValues(15000, 2.0));
    for (const bool swapped : {false, true}) {
        SCOPED_TRACE(swapped);
        ChannelSeries u = swapped ? i0 : u0;
        ChannelSeries i = swapped ? u0 : i0;
        extendToEqualLength(u, i);
        const ChannelSeries& longer = swapped ? i : u;
        const ChannelSeries& padded = swapped ? u : i;
        EXPECT_EQ(longer.setCurve, u0.setCurve); // unchanged
        ASSERT_EQ(padded.setPoints(), 20000u);
        EXPECT_EQ(i0.setCurve->size(), 15000u); // the original is never changed
        const std::vector<double> v = values(padded);
        EXPECT_EQ(std::count(v.begin(), v.begin() + 15000, 2.0), 15000);
        EXPECT_EQ(std::count(v.begin() + 15000, v.end(), 0.0), 5000);
        EXPECT_EQ(padded.times.count(), 20000u);
        EXPECT_EQ(padded.setEnvelope->points(), 20000u);
    }
}

TEST(PlaybackSeriesTest, ASeriesAloneIsNotPadded)
{
    ChannelSeries u = seriesOfValues(Tick, CurveValues(20000, 3.0));
    ChannelSeries none;
    const auto curve = u.setCurve;
    extendToEqualLength(u, none);
    EXPECT_EQ(u.setCurve, curve);
    EXPECT_EQ(none.setPoints(), 0u);
    extendToEqualLength(none, u);
    EXPECT_EQ(u.setCurve, curve);
    EXPECT_EQ(none.setPoints(), 0u);
}

TEST(PlaybackSeriesTest, ClippingHoldsEveryValueWithinTheLimitAndKeepsNaN)
{
    const ChannelSeries s = seriesOfValues(Tick, {-500, -100, NaN, 100, 500, Inf, -Inf});
    const ChannelSeries clipped = clippedSeries(s, 300.0);
    const std::vector<double> v = values(clipped);
    ASSERT_EQ(v.size(), 7u);
    EXPECT_EQ(v[0], -300.0);
    EXPECT_EQ(v[1], -100.0);
    EXPECT_TRUE(std::isnan(v[2]));
    EXPECT_EQ(v[3], 100.0);
    EXPECT_EQ(v[4], 300.0);
    EXPECT_EQ(v[5], 300.0);
    EXPECT_EQ(v[6], -300.0);
    EXPECT_EQ(values(s)[0], -500.0); // a new series; the old one stays
    EXPECT_EQ(clipped.times.tick(), Tick);
}

TEST(PlaybackSeriesTest, SeriesOfValuesPutsPointKAtTheKthTick)
{
    const ChannelSeries s = seriesOfValues(0.5, {1, 2, 3});
    ASSERT_EQ(s.setPoints(), 3u);
    EXPECT_EQ(s.times.at(2), 1.0);
    double lo = 0, hi = 0;
    s.setSource()->valueRange(0, 3, lo, hi);
    EXPECT_EQ(lo, 1.0);
    EXPECT_EQ(hi, 3.0);
}

// The envelope of a long series looks at the build's progress as it goes: a
// build cancelled while it is being made stops there, not after going over
// tens of millions of values.
struct EnvelopeCancelCase {
    const char* name;
    std::function<void(const CurveValues&, const BuildProgress&)> make;
};

class EnvelopeCancel : public ::testing::TestWithParam<EnvelopeCancelCase> {};

TEST_P(EnvelopeCancel, ACancelledBuildStopsTheEnvelope)
{
    CurveValues values(size_t(4) << 20, 1.0);
    BuildProgress progress;
    progress.cancel();
    EXPECT_THROW(GetParam().make(values, progress), BuildCancelled);
    // Not cancelled, the same values make their envelope.
    BuildProgress running;
    EXPECT_NO_THROW(GetParam().make(values, running));
}

INSTANTIATE_TEST_SUITE_P(
    Builds, EnvelopeCancel,
    ::testing::Values(EnvelopeCancelCase{"Envelope",
                                         [](const CurveValues& v, const BuildProgress& p) {
                                             CurveEnvelope::of(v, &p);
                                         }},
                      EnvelopeCancelCase{"SeriesOnTheTickGrid",
                                         [](const CurveValues& v, const BuildProgress& p) {
                                             seriesOfValues(0.0001, v, TimeSteps::TickGrid, &p);
                                         }}),
    [](const ::testing::TestParamInfo<EnvelopeCancelCase>& info) { return std::string(info.param.name); });

} // namespace

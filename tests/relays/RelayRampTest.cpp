// The stepped ramp the delayed, hold and bistable relays share, without a
// screen: its intervals, its number of levels, its levels and its ticks;
// and the averages over the test rows the relay modules share.

#include "relays/RelayRamp.h"
#include "relays/RelayResultMath.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(RelayRamp, IntervalsDropTheFractionAndZeroGivesOneSecond)
{
    EXPECT_EQ(RelayRamp::intervalMs(0.0), 1000u);
    EXPECT_EQ(RelayRamp::intervalMs(0.5), 500u);
    EXPECT_EQ(RelayRamp::intervalMs(1.2349), 1234u);
    EXPECT_EQ(RelayRamp::intervalMs(600.0), 600000u);
    // Less than a millisecond would be a timer that never fires.
    EXPECT_EQ(RelayRamp::intervalMs(0.0004), 1000u);
    EXPECT_EQ(RelayRamp::intervalMs(-1.0), 1000u);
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
    EXPECT_EQ(RelayRamp::levelCount(c.start, c.end, c.step), c.m);
}

INSTANTIATE_TEST_SUITE_P(
    Ramps, LevelCount,
    ::testing::Values(CountCase{"Up10To20Step3", 10, 20, 3, 4}, CountCase{"Down20To10Step4", 20, 10, 4, 4},
                      CountCase{"Up100To120Step2", 100, 120, 2, 11}, CountCase{"HalfRoundsAway", 0, 1, 2, 2},
                      CountCase{"NoRange", 10, 10, 1, 0}, CountCase{"NoStep", 10, 20, 0, 0},
                      CountCase{"NegativeStep", 10, 20, -2, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RelayRamp, RampLevelsClampToTheStageEnd)
{
    // Pick-up from the start towards the end, drop-out from the end back.
    const std::vector<double> up = {10, 13, 16, 19};
    for (int p = 0; p < 4; ++p)
        EXPECT_DOUBLE_EQ(RelayRamp::rampLevel(0, p, 10, 20, 3), up[size_t(p)]);
    const std::vector<double> down = {20, 16, 12, 10};
    for (int p = 0; p < 4; ++p)
        EXPECT_DOUBLE_EQ(RelayRamp::rampLevel(0, p, 20, 10, 4), down[size_t(p)]);
    const std::vector<double> dropOut = {20, 17, 14, 11};
    for (int p = 0; p < 4; ++p)
        EXPECT_DOUBLE_EQ(RelayRamp::rampLevel(1, p, 10, 20, 3), dropOut[size_t(p)]);
    EXPECT_DOUBLE_EQ(RelayRamp::rampLevel(1, 3, 20, 10, 4), 20);
}

// The ticks of a ramp as the timer gives them, each level confirmed before
// the next tick (returning after a level), until the ramp ends.
struct TickRun {
    std::vector<RelayRamp::Tick::Kind> kinds;
    std::vector<double> levels;
    std::vector<uint32_t> intervals;
    std::vector<int> positions;
};

TickRun runTicks(const RelayRamp::Ramp& ramp)
{
    TickRun out;
    const int m = ramp.levels();
    int p = 0;
    bool returning = false;
    for (int guard = 0; guard < 50; ++guard) {
        const RelayRamp::Tick t = RelayRamp::tickAt(ramp, p, m, true, returning);
        out.kinds.push_back(t.kind);
        if (t.kind == RelayRamp::Tick::NotOperated)
            return out;
        out.levels.push_back(t.level);
        out.intervals.push_back(t.intervalMs);
        out.positions.push_back(t.position);
        p = t.position;
        returning = !returning;
    }
    ADD_FAILURE() << "the ramp never ended";
    return out;
}

TEST(RelayRamp, WithoutADropBackTimeEachTickIsTheNextLevelAtTheSameInterval)
{
    using K = RelayRamp::Tick;
    const TickRun r = runTicks({10, 20, 3, 0, 0.5, 0.0});
    EXPECT_EQ(r.kinds, (std::vector<K::Kind>{K::Level, K::Level, K::Level, K::Level, K::NotOperated}));
    EXPECT_EQ(r.levels, (std::vector<double>{10, 13, 16, 19}));
    EXPECT_EQ(r.intervals, (std::vector<uint32_t>{0, 0, 0, 0}));
    EXPECT_EQ(r.positions, (std::vector<int>{1, 2, 3, 4}));
}

TEST(RelayRamp, ADropBackTimeReturnsToTheFirstLevelBetweenLevels)
{
    using K = RelayRamp::Tick;
    // From the end back: the ramp begins at and returns to 20.
    const TickRun r = runTicks({10, 20, 5, 1, 0.5, 0.2});
    EXPECT_EQ(r.kinds, (std::vector<K::Kind>{K::Level, K::Return, K::Level, K::Return, K::Level, K::NotOperated}));
    EXPECT_EQ(r.levels, (std::vector<double>{20, 20, 15, 20, 10}));
    EXPECT_EQ(r.intervals, (std::vector<uint32_t>{500, 200, 500, 200, 500}));
    // A return does not count as a level.
    EXPECT_EQ(r.positions, (std::vector<int>{1, 1, 2, 2, 3}));
}

TEST(RelayRamp, AnEndedRampWithItsTimerOffIsOnlyDone)
{
    const RelayRamp::Ramp ramp{0, 1, 1};
    EXPECT_EQ(RelayRamp::tickAt(ramp, 2, 2, false, false).kind, RelayRamp::Tick::Done);
    EXPECT_EQ(RelayRamp::tickAt(ramp, 2, 2, true, false).kind, RelayRamp::Tick::NotOperated);
    EXPECT_EQ(RelayRamp::tickAt(ramp, 2, 2, true, false).position, 2);
}

TEST(RelayResultMath, TheMeanRunsOverTheRowsFromTheFirstRowGiven)
{
    const double values[4][2] = {{100, 1}, {2, 10}, {4, 20}, {6, 30}};
    const double deviations[4][2] = {{50, 0}, {1, 0}, {2, 0}, {-6, 0}};
    const RelayResultMath::Mean fromZero = RelayResultMath::columnMean(values, deviations, 0, 2);
    EXPECT_DOUBLE_EQ(fromZero.value, 51);
    EXPECT_DOUBLE_EQ(fromZero.deviation, 25.5);
    // Rows kept from 1 (row 0 the header's place).
    const RelayResultMath::Mean fromOne = RelayResultMath::columnMean(values, deviations, 0, 3, 1);
    EXPECT_DOUBLE_EQ(fromOne.value, 4);
    EXPECT_DOUBLE_EQ(fromOne.deviation, -1);
    EXPECT_DOUBLE_EQ(RelayResultMath::columnMean(values, deviations, 1, 3, 1).value, 20);
}

} // namespace

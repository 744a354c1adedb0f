#include "device/DInTiming.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

struct Event {
    uint8_t before;
    uint8_t after;
    uint32_t tick;
};

struct Expect {
    int input;
    uint32_t tick;
    double seconds;
};

struct Scenario {
    const char* name;
    std::array<int, 8> reference;
    std::array<double, 8> fixedTime;
    double timeFactor;
    std::vector<Event> events;
    std::vector<Expect> expect;
};

constexpr int N = -1;

DInTimingConfig configOf(const Scenario& s)
{
    DInTimingConfig config;
    config.DInReference = s.reference;
    config.DInFixedTime = s.fixedTime;
    return config;
}

class DInTimingScenario : public testing::TestWithParam<Scenario> {};

TEST_P(DInTimingScenario, TicksAndTimesAfterTheEvents)
{
    const Scenario& s = GetParam();
    DInTiming timing;
    for (const Event& e : s.events)
        timing.onDInEvent(configOf(s), e.before, e.after, e.tick, s.timeFactor);
    for (const Expect& x : s.expect) {
        EXPECT_EQ(timing.DInTick[x.input], x.tick) << "input index " << x.input;
        EXPECT_NEAR(timing.DInTime[x.input], x.seconds, 1e-12) << "input index " << x.input;
    }
}

INSTANTIATE_TEST_SUITE_P(
    DInTiming, DInTimingScenario,
    testing::Values(
        // Input 2 measured against input 1.
        Scenario{"ReferenceFirst", {N, 0, N, N, N, N, N, N}, {}, 1.0,
                 {{0x00, 0x01, 10000}, {0x01, 0x03, 15000}},
                 {{0, 10000, 1.0}, {1, 15000, 0.5}}},
        // Input 2 first: its plain tick, then re-timed (negative) by input 1.
        Scenario{"ReferenceLater", {N, 0, N, N, N, N, N, N}, {}, 1.0,
                 {{0x00, 0x02, 15000}, {0x02, 0x03, 20000}},
                 {{1, 15000, -0.5}, {0, 20000, 2.0}}},
        Scenario{"FixedTimeSubtracted", {N, N, N, N, N, N, N, N}, {0, 0, 0.2}, 1.0,
                 {{0x00, 0x04, 30000}},
                 {{2, 30000, 2.8}}},
        Scenario{"TimeFactorScalesTheTick", {N, 0, N, N, N, N, N, N}, {}, 1.05,
                 {{0x00, 0x01, 10000}, {0x01, 0x03, 15000}},
                 {{0, 10000, 1.05}, {1, 15000, 0.525}}},
        // The reference stamped just before the clock wrapped: the unsigned
        // difference is the 0x1FFF ticks between them.
        Scenario{"UnsignedDifferenceAcrossWrap", {N, 0, N, N, N, N, N, N}, {}, 1.0,
                 {{0x00, 0x01, 0xFFFFF000u}, {0x01, 0x03, 0x00000FFFu}},
                 {{1, 0x00000FFFu, 0.8191}}},
        // Input 2 changed 512 ticks before its reference, across the wrap.
        Scenario{"SignedRetimeAcrossWrap", {N, 0, N, N, N, N, N, N}, {}, 1.0,
                 {{0x00, 0x02, 0xFFFFFF00u}, {0x02, 0x03, 0x00000100u}},
                 {{1, 0xFFFFFF00u, -0.0512}}},
        // An unstamped reference late in the device clock (past 2^31 ticks,
        // about 60 hours): the unsigned difference stays positive.
        Scenario{"UnstampedReferenceLateInTheClock", {N, 0, N, N, N, N, N, N}, {}, 1.0,
                 {{0x00, 0x02, 0x80000000u}},
                 {{1, 0x80000000u, 214748.3648}}},
        // A fixed time belongs to inputs without a reference only.
        Scenario{"FixedTimeIgnoredWithReference", {N, 0, N, N, N, N, N, N}, {0.1, 0.2}, 1.0,
                 {{0x00, 0x01, 10000}, {0x01, 0x03, 15000}},
                 {{0, 10000, 0.9}, {1, 15000, 0.5}}},
        // A reference that has not changed gives its dependants minus their tick.
        Scenario{"WaitingInputRetimedNegative", {N, N, N, 0, N, N, N, N}, {}, 1.0,
                 {{0x00, 0x01, 2500}},
                 {{3, 0, -0.25}}},
        // Both in one event, the reference with the lower index is stamped first.
        Scenario{"SameEventLowerReference", {N, 0, N, N, N, N, N, N}, {}, 1.0,
                 {{0x00, 0x03, 7000}},
                 {{0, 7000, 0.7}, {1, 7000, 0.0}}},
        // Both in one event, the reference with the higher index re-times the lower.
        Scenario{"SameEventHigherReference", {1, N, N, N, N, N, N, N}, {}, 1.0,
                 {{0x00, 0x03, 7000}},
                 {{0, 7000, 0.0}, {1, 7000, 0.7}}},
        // Later changes keep the first stamp and time.
        Scenario{"SecondChangeKeepsFirst", {N, N, N, N, N, N, N, N}, {0.1}, 1.0,
                 {{0x00, 0x01, 5000}, {0x01, 0x00, 9000}, {0x00, 0x01, 12000}},
                 {{0, 5000, 0.4}}},
        // A reference index from a damaged file counts as none.
        Scenario{"ReferenceOutOfRangeIsNone", {8, -5, 1000, N, N, N, N, N}, {0.5, 0.5, 0.5}, 1.0,
                 {{0x00, 0x07, 20000}},
                 {{0, 20000, 1.5}, {1, 20000, 1.5}, {2, 20000, 1.5}}},
        // An event at tick 0 looks unstamped: the next change counts as first.
        Scenario{"TickZeroLooksUnstamped", {N, N, N, N, N, N, N, N}, {}, 1.0,
                 {{0x00, 0x01, 0}, {0x01, 0x00, 3000}},
                 {{0, 3000, 0.3}}},
        // A self-reference measures nothing but must not misbehave.
        Scenario{"SelfReference", {0, N, N, N, N, N, N, N}, {}, 1.0,
                 {{0x00, 0x01, 4000}},
                 {{0, 4000, 0.0}}}),
    [](const testing::TestParamInfo<Scenario>& info) { return std::string(info.param.name); });

TEST(DInTiming, InputBeforeItsReferenceIsPlainTimeThenNegative)
{
    DInTimingConfig config;
    config.DInReference = {N, 0, N, N, N, N, N, N};
    DInTiming timing;

    timing.onDInEvent(config, 0x00, 0x02, 15000, 1.0);
    EXPECT_NEAR(timing.DInTime[1], 1.5, 1e-12);

    const DInEventResult r = timing.onDInEvent(config, 0x02, 0x03, 20000, 1.0);
    ASSERT_EQ(r.Count, 1);
    EXPECT_TRUE(r.Changes[0].retimed(1));
    EXPECT_NEAR(timing.DInTime[1], -0.5, 1e-12);
    EXPECT_EQ(timing.DInTick[1], 15000u); // re-timing keeps the input's own stamp
}

TEST(DInTiming, ReportsFirstChangesRetimedInputsAndStopMode)
{
    DInTimingConfig config;
    config.DInReference = {N, 0, N, 0, N, N, N, N};
    config.DInMode = {1, 0, 0, 0, 0, 0, 0, 2};
    DInTiming timing;

    const DInEventResult first = timing.onDInEvent(config, 0x00, 0x81, 1000, 1.0);
    ASSERT_EQ(first.Count, 2);
    EXPECT_EQ(first.Changes[0].Index, 0);
    EXPECT_TRUE(first.Changes[0].FirstChange);
    EXPECT_TRUE(first.Changes[0].StopInput);
    EXPECT_EQ(first.Changes[0].Retimed, 0x0A); // inputs 2 and 4 refer to input 1
    EXPECT_EQ(first.Changes[1].Index, 7);
    EXPECT_TRUE(first.Changes[1].FirstChange);
    EXPECT_FALSE(first.Changes[1].StopInput); // start mode is not a stop
    EXPECT_EQ(first.Changes[1].Retimed, 0);

    const DInEventResult again = timing.onDInEvent(config, 0x81, 0x80, 2000, 1.0);
    ASSERT_EQ(again.Count, 1);
    EXPECT_EQ(again.Changes[0].Index, 0);
    EXPECT_FALSE(again.Changes[0].FirstChange);
    EXPECT_FALSE(again.Changes[0].StopInput);
    EXPECT_EQ(again.Changes[0].Retimed, 0);
}

TEST(DInTiming, EqualBeforeAndAfterChangesNothing)
{
    DInTimingConfig config;
    config.DInReference = {N, 0, N, N, N, N, N, N};
    DInTiming timing;
    timing.onDInEvent(config, 0x00, 0x01, 1000, 1.0);
    const DInTiming saved = timing;

    for (uint8_t bits : {0x00, 0x01, 0xFF}) {
        const DInEventResult r = timing.onDInEvent(config, bits, bits, 5000, 1.0);
        EXPECT_EQ(r.Count, 0);
        EXPECT_EQ(r.begin(), r.end());
    }
    EXPECT_EQ(timing.DInTick, saved.DInTick);
    EXPECT_EQ(timing.DInTime, saved.DInTime);
}

TEST(DInTiming, TimeRelayRunOverwritesEveryChangeWithPlainTime)
{
    DInTimingConfig config;
    config.DInReference = {N, 0, N, N, N, N, N, N};
    config.DInFixedTime = {0.3, 0.3};
    DInTiming timing;

    timing.onDInEvent(config, 0x00, 0x01, 10000, 1.05, true);
    EXPECT_EQ(timing.DInTick[0], 10000u);
    EXPECT_DOUBLE_EQ(timing.DInTime[0], 1.05); // no fixed time subtracted

    // A later change of the same input, and one measured against a reference:
    // both get the plain device time of this event.
    const DInEventResult r = timing.onDInEvent(config, 0x01, 0x02, 15000, 1.05, true);
    ASSERT_EQ(r.Count, 2);
    EXPECT_FALSE(r.Changes[0].FirstChange);
    EXPECT_TRUE(r.Changes[1].FirstChange);
    EXPECT_EQ(timing.DInTick[0], 15000u);
    EXPECT_EQ(timing.DInTick[1], 15000u);
    EXPECT_DOUBLE_EQ(timing.DInTime[0], 15000 * 0.0001 * 1.05);
    EXPECT_DOUBLE_EQ(timing.DInTime[1], 15000 * 0.0001 * 1.05);
}

TEST(DInTiming, ClearStartsANewMeasurement)
{
    DInTimingConfig config;
    DInTiming timing;
    timing.onDInEvent(config, 0x00, 0xFF, 1234, 1.0);
    timing.clear();
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(timing.DInTick[i], 0u);
        EXPECT_EQ(timing.DInTime[i], 0.0);
    }
    const DInEventResult r = timing.onDInEvent(config, 0xFF, 0xFE, 5000, 1.0);
    ASSERT_EQ(r.Count, 1);
    EXPECT_TRUE(r.Changes[0].FirstChange);
    EXPECT_DOUBLE_EQ(timing.DInTime[0], 0.5);
}

TEST(DInTiming, InputIndexOutsideTheEightIsIgnored)
{
    DInTimingConfig config;
    DInTiming timing;
    for (int input : {-1, 8, std::numeric_limits<int>::max()}) {
        EXPECT_FALSE(timing.onInputChanged(config, input, 100, 1.0).FirstChange);
        timing.overwriteWithPlainTime(input, 100, 1.0);
    }
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(timing.DInTick[i], 0u);
}

} // namespace

#include "simulator/DeviceTime.h"
#include "simulator/RampEngine.h"

#include "support/ParamNames.h"

#include <gtest/gtest.h>

#include <cmath>

struct MotionCase {
    const char* name;
    WordMotion motion;
};

void PrintTo(const MotionCase& k, std::ostream* os)
{
    *os << k.name;
}

class RampMotion : public ::testing::TestWithParam<MotionCase> {};

// The word lands on its end exactly on the reported tick, not a tick
// before, and stays there; extreme words and rates must not overflow.
TEST_P(RampMotion, ReachesItsEndExactlyOnTheReportedTick)
{
    const WordMotion& m = GetParam().motion;
    ASSERT_TRUE(m.moving);
    const uint64_t n = m.ticksToEnd();
    ASSERT_GT(n, 0u);
    EXPECT_NE(m.wordAfter(n - 1), m.end);
    EXPECT_EQ(m.wordAfter(n), m.end);
    EXPECT_EQ(m.wordAfter(n * 3 + 12345), m.end);
    EXPECT_EQ(m.wordAfter(0), m.start);
}

INSTANTIATE_TEST_SUITE_P(
    Motions, RampMotion,
    ::testing::Values(
        MotionCase{"amplitude up", WordMotion::ramp(143165577, 1431655765, 286331153, WordMotion::AcDivisor, false)},
        MotionCase{"amplitude down", WordMotion::ramp(1431655765, 7, 3, WordMotion::AcDivisor, false)},
        MotionCase{"full scale at the slowest rate", WordMotion::ramp(0, 0xFFFFFFFF, 1, WordMotion::AcDivisor, false)},
        MotionCase{"full scale at the fastest rate", WordMotion::ramp(0xFFFFFFFF, 0, 0xFFFFFFFF, WordMotion::AcDivisor, false)},
        MotionCase{"DC word down at one step per 80000", WordMotion::ramp(0x8000, 0x0001, 1, WordMotion::DcDivisor, false)},
        MotionCase{"phase forward through zero", WordMotion::ramp(0xF0000000, 0x10000000, 123456789, WordMotion::AcDivisor, true)},
        MotionCase{"phase backward the long way", WordMotion::ramp(0x10000000, 0x20000000, uint32_t(-99999), WordMotion::AcDivisor, true)},
        MotionCase{"phase at the most negative rate", WordMotion::ramp(5, 4, 0x80000000, WordMotion::AcDivisor, true)}),
    [](const auto& info) { return paramName(info.param.name); });

TEST(RampMotion, ChannelWithoutRateOrDistanceHoldsItsStart)
{
    EXPECT_FALSE(WordMotion::ramp(10, 20, 0, WordMotion::AcDivisor, false).moving);
    const WordMotion same = WordMotion::ramp(10, 10, 5, WordMotion::AcDivisor, false);
    EXPECT_FALSE(same.moving);
    EXPECT_EQ(same.wordAfter(1000), 10u);
    EXPECT_EQ(same.ticksToEnd(), 0u);
}

// Tick k begins at epoch + ceil(k x 100 x timeFactor) microseconds, and the
// tick in force at any moment is the last one begun.
TEST(DeviceTime, TicksFollowTheTrueTimeFactor)
{
    for (double factor : {1.0, 0.93, 1.05, 1.1}) {
        SCOPED_TRACE(factor);
        const DeviceTime t(5000, factor, 0);
        for (uint64_t k : {uint64_t(0), uint64_t(1), uint64_t(9999), uint64_t(123456789)}) {
            const uint64_t us = t.usAt(k);
            EXPECT_EQ(t.tickAt(us), k);
            if (k > 0) {
                EXPECT_EQ(t.tickAt(us - 1), k - 1);
            }
        }
        EXPECT_EQ(t.tickAt(5000 + 1'000'000), uint64_t(1'000'000 / (100 * factor)));
    }
    EXPECT_EQ(DeviceTime(0, 1.05, 0).ticksForMs(40), 381u); // 40 ms of 105-us ticks
    EXPECT_EQ(DeviceTime(0, 1.0, 0xFFFFFFF0).wire(0x20), 0x10u);
}

// Durations and ticks far beyond any run saturate instead of overflowing:
// such a time is never reached, and the clock still reads right.
TEST(DeviceTime, FarTimesSaturate)
{
    for (double factor : {1.0, 1e300, -1.0, std::nan("")}) {
        SCOPED_TRACE(factor);
        const DeviceTime t(5000, factor, 0);
        for (double ms : {1e300, HUGE_VAL, 1e15})
            EXPECT_LT(t.usAt(t.ticksForMs(ms)), DeviceTime::Never) << ms; // far, but on the clock
        EXPECT_EQ(t.ticksForMs(std::nan("")), 0u);
        EXPECT_EQ(t.ticksForMs(-1e300), 0u);
        EXPECT_EQ(t.usAt(UINT64_MAX), DeviceTime::Never);
        EXPECT_EQ(t.usAt(uint64_t(1) << 62), DeviceTime::Never);
        EXPECT_EQ(t.tickAt(5000 + 1'000'000), 10'000u); // a bad factor counts 100-us ticks
    }
}

#include "platform/ModuleTimer.h"
#include "platform/VirtualClock.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct TimerFixture : ::testing::Test {
    VirtualClock clock;
    ModuleTimer timer{clock, 100};
    std::vector<uint64_t> firedAtMs;

    void SetUp() override
    {
        timer.onTimer = [this] { firedAtMs.push_back(clock.nowUs() / 1000); };
    }
};

TEST_F(TimerFixture, FiresEveryIntervalWhileEnabled)
{
    timer.setEnabled(true);
    clock.advanceMs(350);
    EXPECT_EQ(firedAtMs, (std::vector<uint64_t>{100, 200, 300}));
    timer.setEnabled(false);
    clock.advanceMs(500);
    EXPECT_EQ(firedAtMs.size(), 3u);
}

TEST_F(TimerFixture, EnablingARunningTimerDoesNotRestartIt)
{
    timer.setEnabled(true);
    clock.advanceMs(70);
    timer.setEnabled(true);
    clock.advanceMs(40);
    EXPECT_EQ(firedAtMs, (std::vector<uint64_t>{100}));
}

TEST_F(TimerFixture, ChangingTheIntervalRestartsIt)
{
    timer.setEnabled(true);
    clock.advanceMs(70);
    timer.setInterval(50);
    clock.advanceMs(110);
    EXPECT_EQ(firedAtMs, (std::vector<uint64_t>{120, 170}));
}

TEST_F(TimerFixture, SettingTheSameIntervalKeepsItsPhase)
{
    timer.setEnabled(true);
    clock.advanceMs(70);
    timer.setInterval(100);
    clock.advanceMs(40);
    EXPECT_EQ(firedAtMs, (std::vector<uint64_t>{100}));
}

TEST_F(TimerFixture, IntervalZeroNeverFires)
{
    timer.setInterval(0);
    timer.setEnabled(true);
    clock.advanceMs(10000);
    EXPECT_TRUE(firedAtMs.empty());
    EXPECT_TRUE(timer.enabled());
    timer.setInterval(30);
    clock.advanceMs(65);
    EXPECT_EQ(firedAtMs, (std::vector<uint64_t>{10030, 10060}));
}

TEST_F(TimerFixture, DisablingFromItsOwnHandlerStopsFurtherTicks)
{
    timer.onTimer = [this] {
        firedAtMs.push_back(clock.nowUs() / 1000);
        timer.setEnabled(false);
    };
    timer.setEnabled(true);
    clock.advanceMs(1000);
    EXPECT_EQ(firedAtMs, (std::vector<uint64_t>{100}));
}

TEST_F(TimerFixture, ChangingTheIntervalFromItsOwnHandlerTakesTheNewInterval)
{
    timer.onTimer = [this] {
        firedAtMs.push_back(clock.nowUs() / 1000);
        timer.setInterval(timer.interval() + 100);
    };
    timer.setEnabled(true);
    clock.advanceMs(1000);
    EXPECT_EQ(firedAtMs, (std::vector<uint64_t>{100, 300, 600, 1000}));
}

TEST(ModuleTimer, DestroyedTimerLeavesNothingScheduled)
{
    VirtualClock clock;
    {
        ModuleTimer timer(clock, 10);
        timer.onTimer = [] { FAIL() << "a destroyed timer fired"; };
        timer.setEnabled(true);
    }
    EXPECT_EQ(clock.pendingCount(), 0u);
    clock.advanceMs(100);
}

} // namespace

#include "platform/ModuleTimer.h"
#include "platform/VirtualClock.h"

#include "support/HangGuard.h"
#include "support/QtApp.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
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

// On the real clock the kernel fires the timer at its deadline. It never
// ends an interval early, and a stop also drops an expiry that came while
// the thread ran no events: the tick does not come late after the stop, nor
// at once after the next start.
TEST(ModuleTimer, OnTheSystemClockATickIsNeverEarlyAndAStopDropsAnExpiryNotYetHandled)
{
    using Steady = std::chrono::steady_clock;
    testApplication();
    ModuleTimer timer(systemClock(), 30);
    std::vector<Steady::time_point> ticks;
    timer.onTimer = [&] { ticks.push_back(Steady::now()); };

    auto started = Steady::now();
    timer.setEnabled(true);
    ASSERT_TRUE(processEventsUntil([&] { return ticks.size() == 3; }, HangGuardMs));
    timer.setEnabled(false);
    // Each interval counts from the deadline before it, never from the start
    // of its handling: three ticks take at least three intervals.
    EXPECT_GE(ticks[0] - started, std::chrono::milliseconds(30));
    EXPECT_GE(ticks[2] - started, std::chrono::milliseconds(90));

    // Expired while no events ran, then stopped: that expiry is gone.
    ticks.clear();
    timer.setEnabled(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    timer.setEnabled(false);
    const auto quiet = Steady::now() + std::chrono::milliseconds(100);
    while (Steady::now() < quiet)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_TRUE(ticks.empty());

    // Started again: a whole interval from this start.
    started = Steady::now();
    timer.setEnabled(true);
    ASSERT_TRUE(processEventsUntil([&] { return !ticks.empty(); }, HangGuardMs));
    timer.setEnabled(false);
    EXPECT_GE(ticks[0] - started, std::chrono::milliseconds(30));
}

} // namespace

#include "platform/VirtualClock.h"
#include "platform/WaitEvent.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(VirtualClock, RunsEventsInDueOrderThenSchedulingOrder)
{
    VirtualClock clock;
    std::string order;
    clock.scheduleAt(300, [&] { order += 'c'; });
    clock.scheduleAt(100, [&] { order += 'a'; });
    clock.scheduleAt(300, [&] { order += 'd'; });
    clock.scheduleAt(200, [&] { order += 'b'; });
    clock.advance(250);
    EXPECT_EQ(order, "ab");
    EXPECT_EQ(clock.nowUs(), 250u);
    clock.advance(1000);
    EXPECT_EQ(order, "abcd");
}

TEST(VirtualClock, AnEventSeesItsOwnDueTimeAndMaySchedulePastIt)
{
    VirtualClock clock;
    std::vector<uint64_t> seen;
    clock.scheduleAt(100, [&] {
        seen.push_back(clock.nowUs());
        clock.scheduleAfter(50, [&] { seen.push_back(clock.nowUs()); });
    });
    clock.advance(1000);
    EXPECT_EQ(seen, (std::vector<uint64_t>{100, 150}));
}

TEST(VirtualClock, CancelledEventsDoNotRun)
{
    VirtualClock clock;
    bool ran = false;
    const auto id = clock.scheduleAfter(10, [&] { ran = true; });
    clock.cancel(id);
    clock.advance(100);
    EXPECT_FALSE(ran);
}

TEST(VirtualClock, TickCountIsMillisecondsAndWraps)
{
    VirtualClock clock;
    clock.setTickBase(0xFFFFFFF0u);
    EXPECT_EQ(clock.tickCount(), 0xFFFFFFF0u);
    clock.advanceMs(32);
    EXPECT_EQ(clock.tickCount(), 16u);
}

TEST(VirtualClock, WaitReturnsWhenAnEventSetsItAndTimesOutOtherwise)
{
    VirtualClock clock;
    WaitEvent event;
    clock.scheduleAt(400'000, [&] { event.set(); });
    EXPECT_TRUE(clock.wait(event, 1000));
    EXPECT_EQ(clock.nowUs(), 400'000u);
    EXPECT_FALSE(clock.wait(event, 1000));
    EXPECT_EQ(clock.nowUs(), 1'400'000u);
}

TEST(VirtualClock, ASetBeforeTheWaitIsNotLost)
{
    VirtualClock clock;
    WaitEvent event;
    event.set();
    EXPECT_TRUE(clock.wait(event, 1000));
    EXPECT_EQ(clock.nowUs(), 0u);
}

TEST(VirtualClock, SleepRunsWhatFallsDueMeanwhile)
{
    VirtualClock clock;
    int runs = 0;
    clock.scheduleAt(5000, [&] { ++runs; });
    clock.sleep(10);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(clock.nowUs(), 10'000u);
}

} // namespace

#include "support/ThreadTimes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <latch>
#include <thread>

using namespace std::chrono_literals;

namespace {

void busyFor(std::chrono::milliseconds cpu)
{
    timespec start{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
    for (;;) {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        if ((now.tv_sec - start.tv_sec) * 1'000'000'000LL + (now.tv_nsec - start.tv_nsec)
            >= std::chrono::nanoseconds(cpu).count())
            return;
    }
}

// The figure the tests of promptness bound: a join of a thread that works
// is not the joiner's own wait however long a busy machine keeps that thread
// from a core; a sleep, its own or the joined thread's, is.
TEST(ThreadTimes, AJoinOfAWorkingThreadIsNotBlockedButASleepIs)
{
    SKIP_WITHOUT_THREAD_TIMES();
    {
        const ThreadTimes times;
        std::thread worker([] { busyFor(300ms); });
        worker.join();
        // Its start and end at most, not its 300 ms of work.
        EXPECT_LT(times.blockedMs(), 150ms);
    }
    {
        const ThreadTimes times;
        std::thread sleeper([] {
            busyFor(20ms);
            std::this_thread::sleep_for(300ms);
        });
        sleeper.join();
        // The joiner's last wait for a core after the end may go off it.
        EXPECT_GE(times.blockedMs(), 200ms);
    }
    {
        const ThreadTimes times;
        std::this_thread::sleep_for(300ms);
        EXPECT_GE(times.blockedMs(), 300ms);
    }
}

// Three shapes of waiting whose blocked time is known, each checked the
// same way: a join counts only what the joined thread was blocked itself,
// and a thread's own sleep counts whole whatever other threads do.
struct Shape {
    const char* name;
    std::function<void()> run;
    std::chrono::milliseconds blocked;
};

TEST(ThreadTimes, BlockedTimeIsTheThreadsOwnInEachShape)
{
    SKIP_WITHOUT_THREAD_TIMES();
    // Made before any figure is taken (making a thread may itself wait in
    // the kernel, for the address space's lock), set going in the last
    // shape, and joined only after its figure is read, so that the measured
    // thread never waits for it.
    std::latch go(1);
    std::thread unrelated([&go] {
        go.wait();
        busyFor(5ms);
    });
    const Shape shapes[] = {
        {"fifty short workers joined one after another",
         [] {
             for (int k = 0; k < 50; ++k)
                 std::thread([] { busyFor(2ms); }).join();
         },
         0ms},
        {"a worker that joins its own worker",
         [] {
             std::thread([] {
                 busyFor(20ms);
                 std::thread([] { busyFor(100ms); }).join();
                 busyFor(20ms);
             }).join();
         },
         0ms},
        {"a 100 ms sleep while an unrelated thread ends",
         [&go] {
             go.count_down();
             std::this_thread::sleep_for(100ms);
         },
         100ms},
    };
    // A few milliseconds: the span between two of the watcher's readings
    // and a sleep's overshoot. A busy machine adds nothing here: waits for
    // a core are not blocked time.
    constexpr auto Slack = 5ms;
    for (const Shape& shape : shapes) {
        const ThreadTimes times;
        shape.run();
        const auto blocked = std::chrono::duration_cast<std::chrono::microseconds>(times.blocked());
        EXPECT_GT(blocked, shape.blocked - Slack) << shape.name << ": " << blocked.count() << " us";
        EXPECT_LT(blocked, shape.blocked + Slack) << shape.name << ": " << blocked.count() << " us";
    }
    unrelated.join();
}

} // namespace

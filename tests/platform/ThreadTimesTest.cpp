#include "support/ThreadTimes.h"

#include <gtest/gtest.h>

#include <chrono>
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

} // namespace

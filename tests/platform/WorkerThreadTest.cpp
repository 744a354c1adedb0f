#include "platform/WorkerThread.h"

#include "support/QtApp.h"
#include "support/SanitizerProbe.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace {

TEST(WorkerThread, AfterTheJoinTheFunctionHasRunWhole)
{
    std::vector<int> written;
    WorkerThread thread([&] {
        for (int i = 0; i < 1000; ++i)
            written.push_back(i);
    });
    thread.start();
    thread.join();
    ASSERT_EQ(written.size(), 1000u);
    EXPECT_EQ(written.back(), 999);
    EXPECT_TRUE(thread.thread().isFinished());
}

TEST(WorkerThread, NeverStartedJoinsAtOnce)
{
    bool ran = false;
    {
        WorkerThread thread([&] { ran = true; });
        thread.join();
    }
    EXPECT_FALSE(ran);
}

TEST(WorkerThread, DestroyingItJoins)
{
    auto data = std::make_unique<std::vector<int>>(100, 0);
    {
        WorkerThread thread([&] { (*data)[99] = 7; });
        thread.start();
    }
    EXPECT_EQ((*data)[99], 7);
}

// Run only as a child of the case below. The thread has ended before the
// join, so Qt's wait takes no lock the sanitizer could see.
TEST(WorkerThreadProbe, DISABLED_FreesWhatTheThreadUsedOnceJoined)
{
    auto data = std::make_unique<std::vector<int>>(1000, 1);
    WorkerThread thread([&] { (*data)[500] = 2; });
    thread.start();
    while (!thread.thread().isFinished())
        std::this_thread::yield();
    thread.join();
    data.reset();
}

TEST(WorkerThreadUnderThreadSanitizer, AFreeAfterTheJoinIsNoRace)
{
    if (!kUnderThreadSanitizer)
        GTEST_SKIP() << "only the ThreadSanitizer build can tell";
    testApplication();
    const SanitizerProbeRun run = runSanitizerProbe("WorkerThreadProbe.DISABLED_FreesWhatTheThreadUsedOnceJoined");
    EXPECT_FALSE(run.reportedRace()) << run.output;
    EXPECT_EQ(run.exitCode, 0) << run.output;
}

} // namespace

#include "platform/QueuedCall.h"

#include "support/QtApp.h"
#include "support/SanitizerProbe.h"

#include <gtest/gtest.h>

#include <QThread>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kGuardMs = 60000;

TEST(QueuedCall, RunsOnTheContextsThreadInTheOrderHandedOver)
{
    testApplication();
    QObject context;
    std::vector<int> order;
    std::atomic<int> ranOnMainThread{0};
    std::thread worker([&] {
        for (int i = 0; i < 5; ++i)
            queueCall(&context, [&, i] {
                order.push_back(i);
                if (QThread::currentThread() == context.thread())
                    ++ranOnMainThread;
            });
    });
    worker.join();
    ASSERT_TRUE(processEventsUntil([&] { return order.size() == 5; }, kGuardMs));
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(ranOnMainThread.load(), 5);
}

TEST(QueuedCall, ACallWhoseContextIsGoneDoesNotRun)
{
    testApplication();
    auto context = std::make_unique<QObject>();
    bool ran = false;
    bool marker = false;
    QObject later;
    std::thread worker([&] {
        queueCall(context.get(), [&] { ran = true; });
        queueCall(&later, [&] { marker = true; });
    });
    worker.join();
    context.reset();
    ASSERT_TRUE(processEventsUntil([&] { return marker; }, kGuardMs));
    EXPECT_FALSE(ran);
}

// Probes run only as a child of the case below, in the ThreadSanitizer
// build. The steps between the two threads go through relaxed atomics, which
// order nothing for the sanitizer: only the hand-over itself may.
struct QueuedCallProbe : ::testing::Test {
    QObject context;
    int value = 0;
    int seen = 0;
    std::atomic<int> step{0};

    void waitForStep(int wanted)
    {
        while (step.load(std::memory_order_relaxed) < wanted)
            std::this_thread::yield();
    }
    void setStep(int reached) { step.store(reached, std::memory_order_relaxed); }
    // The call runs only after the worker has let go of it, so the worker
    // never frees the call object (which would order it after the call).
    void runTheCall()
    {
        waitForStep(1);
        ASSERT_TRUE(processEventsUntil([&] { return step.load(std::memory_order_relaxed) >= 2; }, kGuardMs));
    }
};

TEST_F(QueuedCallProbe, DISABLED_WorkerWritesWhatItHandedOver)
{
    testApplication();
    std::thread worker([&] {
        queueCall(&context, [&] {
            seen = value;
            setStep(2);
        });
        setStep(1);
        waitForStep(2);
        value = 1;
    });
    runTheCall();
    worker.join();
}

TEST_F(QueuedCallProbe, DISABLED_CallWritesWhatTheWorkerReads)
{
    testApplication();
    std::thread worker([&] {
        queueCall(&context, [&] {
            value = 2;
            setStep(2);
        });
        setStep(1);
        waitForStep(2);
        seen = value;
    });
    runTheCall();
    worker.join();
}

TEST_F(QueuedCallProbe, DISABLED_WorkerWritesThenHandsOver)
{
    testApplication();
    std::thread worker([&] {
        value = 1;
        queueCall(&context, [&] {
            seen = value;
            setStep(2);
        });
        setStep(1);
    });
    runTheCall();
    worker.join();
    EXPECT_EQ(seen, 1);
}

// Many calls carrying data by value: Qt frees each on whichever thread lets
// go of it last, sometimes the worker after the call ran.
TEST_F(QueuedCallProbe, DISABLED_ManyCallsCarryTheirDataByValue)
{
    testApplication();
    constexpr int kCalls = 300;
    std::atomic<int> summed{0};
    std::thread worker([&] {
        for (int i = 0; i < kCalls; ++i) {
            std::vector<int> data(64, i);
            auto shared = std::make_shared<std::vector<int>>(16, 1);
            queueCall(&context, [&, data = std::move(data), shared] {
                seen += data.front() + shared->front();
                summed.fetch_add(1, std::memory_order_relaxed);
            });
        }
    });
    ASSERT_TRUE(processEventsUntil([&] { return summed.load(std::memory_order_relaxed) == kCalls; }, kGuardMs));
    worker.join();
}

struct ProbeCase {
    const char* probe;
    bool raceReported;
};

class QueuedCallUnderThreadSanitizer : public ::testing::TestWithParam<ProbeCase> {};

// The sanitizer sees the order the hand-over gives, and no more: a real race
// through it is reported, a call ordered by it is not.
TEST_P(QueuedCallUnderThreadSanitizer, ReportsExactlyTheRealRaces)
{
    if (!kUnderThreadSanitizer)
        GTEST_SKIP() << "only the ThreadSanitizer build can tell";
    testApplication();
    const SanitizerProbeRun run = runSanitizerProbe(std::string("QueuedCallProbe.DISABLED_") + GetParam().probe);
    EXPECT_EQ(run.reportedRace(), GetParam().raceReported) << run.output;
    // The sanitizer's exit code for a run with reports.
    EXPECT_EQ(run.exitCode, GetParam().raceReported ? 66 : 0) << run.output;
}

INSTANTIATE_TEST_SUITE_P(Probes, QueuedCallUnderThreadSanitizer,
                         ::testing::Values(ProbeCase{"WorkerWritesWhatItHandedOver", true},
                                           ProbeCase{"CallWritesWhatTheWorkerReads", true},
                                           ProbeCase{"WorkerWritesThenHandsOver", false},
                                           ProbeCase{"ManyCallsCarryTheirDataByValue", false}),
                         [](const ::testing::TestParamInfo<ProbeCase>& info) { return std::string(info.param.probe); });

} // namespace

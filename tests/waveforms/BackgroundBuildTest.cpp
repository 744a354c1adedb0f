// Builds off the window's thread: only the newest is handed over, a cancel
// or the end of the window stops the one under way within milliseconds, a
// failure is told, and a cheap build runs at once.

#include "waveforms/BackgroundBuild.h"

#include "platform/WaitEvent.h"

#include "support/HangGuard.h"
#include "support/WidgetApp.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Works until it is cancelled, as a long synthesis looks at its progress.
int untilCancelled(BuildProgress& progress, std::atomic<bool>& started)
{
    started = true;
    for (;;) {
        progress.throwIfCancelled();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void waitFor(const std::atomic<bool>& flag)
{
    ASSERT_TRUE(waitUntil([&] { return flag.load(); }));
}

class BackgroundBuildTest : public ::testing::Test {
protected:
    BackgroundBuildTest() { widgetApplication(); }
    std::vector<int> handedOver;
    std::function<void(int&)> record = [this](int& made) { handedOver.push_back(made); };
};

TEST_F(BackgroundBuildTest, OnlyTheNewestBuildIsHandedOverAndTheOlderStops)
{
    BackgroundBuild build;
    QSignalSpy busy(&build, &BackgroundBuild::busyChanged);
    std::atomic<bool> started{false};
    build.start<int>(BackgroundBuild::Where::OffThread,
                     [&](BuildProgress& progress) { return untilCancelled(progress, started); }, record);
    waitFor(started);
    EXPECT_TRUE(build.busy());
    build.start<int>(BackgroundBuild::Where::OffThread, [](BuildProgress&) { return 2; }, record);
    build.waitForIdle();
    EXPECT_EQ(handedOver, std::vector<int>{2});
    EXPECT_FALSE(build.busy());
    // Busy once for both builds, idle once at the end.
    ASSERT_EQ(busy.count(), 2);
    EXPECT_TRUE(busy.at(0).at(0).toBool());
    EXPECT_FALSE(busy.at(1).at(0).toBool());
}

TEST_F(BackgroundBuildTest, ABuildHereRunsAtOnceAndSupersedesOneUnderWay)
{
    BackgroundBuild build;
    std::atomic<bool> started{false};
    build.start<int>(BackgroundBuild::Where::OffThread,
                     [&](BuildProgress& progress) { return untilCancelled(progress, started); }, record);
    waitFor(started);
    build.start<int>(BackgroundBuild::Where::Here, [](BuildProgress&) { return 3; }, record);
    EXPECT_EQ(handedOver, std::vector<int>{3});
    EXPECT_FALSE(build.busy());
    build.waitForIdle();
    QCoreApplication::processEvents();
    EXPECT_EQ(handedOver, std::vector<int>{3});
}

TEST_F(BackgroundBuildTest, ACancelHandsNothingOver)
{
    BackgroundBuild build;
    std::atomic<bool> started{false};
    build.start<int>(BackgroundBuild::Where::OffThread,
                     [&](BuildProgress& progress) { return untilCancelled(progress, started); }, record);
    waitFor(started);
    build.cancel();
    EXPECT_FALSE(build.busy());
    // Whatever the stopped build posts on its way out is dropped.
    const auto end = Clock::now() + std::chrono::milliseconds(50);
    while (Clock::now() < end)
        QCoreApplication::processEvents();
    EXPECT_TRUE(handedOver.empty());
}

// Set when a build's thread has let go of the work it ran (and with it
// everything the work was given).
struct WorkGone {
    explicit WorkGone(std::shared_ptr<std::atomic<bool>> f) : flag(std::move(f)) {}
    WorkGone(const WorkGone&) = default;
    ~WorkGone()
    {
        if (flag.use_count() == 2) // the test's and this last copy's
            *flag = true;
    }
    std::shared_ptr<std::atomic<bool>> flag;
};

// The owner's end waits for no build's thread, not even one held between
// two looks at its cancel: the end returns while the work is still held,
// and the work, let go on, stops at its next look without touching the
// owner and hands nothing over.
TEST_F(BackgroundBuildTest, TheEndOfTheOwnerWaitsForNoBuildHeldBetweenItsCancelPoints)
{
    // The work waits here between two looks at its cancel, as long as the
    // test holds it (or the hang guard runs out).
    auto gate = std::make_shared<WaitEvent>();
    auto gone = std::make_shared<std::atomic<bool>>(false);
    auto entered = std::make_shared<std::atomic<bool>>(false);
    auto passed = std::make_shared<std::atomic<bool>>(false);
    auto stopped = std::make_shared<std::atomic<bool>>(false);
    auto handed = std::make_shared<std::atomic<bool>>(false);
    auto build = std::make_unique<BackgroundBuild>();
    build->start<int>(BackgroundBuild::Where::OffThread,
                      [gate, entered, passed, stopped, sentinel = WorkGone(gone)](BuildProgress& progress) {
                          *entered = true;
                          *passed = gate->waitFor(HangGuardMs);
                          try {
                              progress.throwIfCancelled();
                          } catch (const BuildCancelled&) {
                              *stopped = true;
                              throw;
                          }
                          return 1;
                      },
                      [handed](int&) { *handed = true; });
    waitFor(*entered);
    build.reset();
    // Had the end joined the thread, it would have returned only once the
    // gate's wait ran out.
    EXPECT_FALSE(*passed);
    gate->set();
    ASSERT_TRUE(waitUntil([&] { return gone->load(); }));
    EXPECT_TRUE(*passed);
    EXPECT_TRUE(*stopped);
    QCoreApplication::processEvents();
    EXPECT_FALSE(*handed);
}

// The failure is told before the end, on either thread: whatever waits for
// the end (an upload put off) knows by then that this build brought nothing.
TEST_F(BackgroundBuildTest, AFailedBuildIsToldBeforeItsEndAndHandsNothingOver)
{
    for (const BackgroundBuild::Where where : {BackgroundBuild::Where::OffThread, BackgroundBuild::Where::Here}) {
        SCOPED_TRACE(where == BackgroundBuild::Where::Here ? "here" : "off the thread");
        BackgroundBuild build;
        std::vector<QString> told;
        QObject::connect(&build, &BackgroundBuild::failed, [&](const QString& why) { told.push_back(why); });
        QObject::connect(&build, &BackgroundBuild::busyChanged, [&](bool busy) {
            if (!busy)
                told.push_back(QStringLiteral("ended"));
        });
        build.start<int>(where, [](BuildProgress&) -> int { throw std::runtime_error("no room"); }, record);
        build.waitForIdle();
        const std::vector<QString> failedThenEnded{QStringLiteral("no room"), QStringLiteral("ended")};
        // A build here was never announced as under way.
        EXPECT_EQ(told, where == BackgroundBuild::Where::Here ? std::vector<QString>{QStringLiteral("no room")}
                                                             : failedThenEnded);
        EXPECT_TRUE(handedOver.empty());
    }
}

TEST_F(BackgroundBuildTest, ProgressCountsTowardsItsTotalAndAPartStopsWithTheWhole)
{
    BuildProgress whole;
    EXPECT_EQ(whole.fraction(), 0.0);
    whole.setTotal(4);
    whole.advance(1);
    EXPECT_DOUBLE_EQ(whole.fraction(), 0.25);
    whole.advance(10);
    EXPECT_DOUBLE_EQ(whole.fraction(), 1.0);
    const BuildProgress part(&whole);
    EXPECT_FALSE(part.cancelled());
    whole.cancel();
    EXPECT_THROW(part.throwIfCancelled(), BuildCancelled);
}

// What a build made that is never handed over (the build was cancelled by
// the owner's end) is let go aside: the end waits neither for the return of
// its memory nor for anything else its destruction does.
struct FreeGate {
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    std::atomic<bool> freed{false};
};

// Made by a build; its destruction stands for handing back hundreds of
// megabytes, and lasts until the test opens the gate.
struct SlowToFree {
    explicit SlowToFree(std::shared_ptr<FreeGate> g) : gate(std::move(g)) {}
    SlowToFree(SlowToFree&&) = default;
    ~SlowToFree()
    {
        if (!gate)
            return;
        std::unique_lock<std::mutex> lock(gate->mutex);
        gate->changed.wait_for(lock, HangGuard, [this] { return gate->open; });
        gate->freed = true;
    }
    std::shared_ptr<FreeGate> gate;
};

struct LetGoCase {
    const char* name;
    bool ownerEnds; // the owner's end rather than a cancel
};

class BackgroundBuildLetGo : public BackgroundBuildTest, public ::testing::WithParamInterface<LetGoCase> {};

TEST_P(BackgroundBuildLetGo, WhatACancelledBuildMadeIsLetGoWithoutWaitingForIt)
{
    auto gate = std::make_shared<FreeGate>();
    std::atomic<bool> started{false}, finished{false};
    auto build = std::make_unique<BackgroundBuild>();
    build->start<SlowToFree>(
        BackgroundBuild::Where::OffThread,
        [&started, &finished, gate](BuildProgress& progress) {
            started = true;
            // A build that has made its result when the cancel comes.
            while (!progress.cancelled())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            SlowToFree made(gate);
            finished = true;
            return made;
        },
        [](SlowToFree&) {});
    waitFor(started);
    if (GetParam().ownerEnds) {
        // The end waits for no build: the cancelled one goes on to its end.
        build.reset();
        waitFor(finished);
    } else {
        build->cancel();
        waitFor(finished);
        // Every event the build may have posted is handled.
        QCoreApplication::processEvents();
        build.reset();
    }
    EXPECT_TRUE(finished);
    EXPECT_FALSE(gate->freed);
    {
        std::lock_guard<std::mutex> lock(gate->mutex);
        gate->open = true;
    }
    gate->changed.notify_all();
    EXPECT_TRUE(waitUntil([&] { return gate->freed.load(); }));
}

INSTANTIATE_TEST_SUITE_P(Ends, BackgroundBuildLetGo,
                         ::testing::Values(LetGoCase{"OwnersEnd", true}, LetGoCase{"Cancel", false}),
                         [](const ::testing::TestParamInfo<LetGoCase>& info) { return std::string(info.param.name); });

// A build handed over still frees what its work held (copies of the
// window's values) on its own thread after its end: neither the next build
// nor the owner's end waits for that, so on a busy machine the window's
// thread never sleeps in a join for a thread that waits for a core.
class BackgroundBuildEndedThread : public BackgroundBuildTest, public ::testing::WithParamInterface<LetGoCase> {};

TEST_P(BackgroundBuildEndedThread, IsNotWaitedForWhileItFreesWhatItsWorkHeld)
{
    auto gate = std::make_shared<FreeGate>();
    auto build = std::make_unique<BackgroundBuild>();
    bool handedOver = false;
    // The work ends only once the test has let go of its own reference, so
    // that the build's thread holds the last one however the two threads
    // are scheduled.
    std::atomic<bool> testLetGo{false};
    {
        auto held = std::make_shared<SlowToFree>(gate);
        build->start<int>(
            BackgroundBuild::Where::OffThread,
            [held, &testLetGo](BuildProgress&) {
                waitUntil([&] { return testLetGo.load(); });
                return 1;
            },
            [&handedOver](int&) { handedOver = true; });
    }
    testLetGo = true;
    build->waitForIdle();
    ASSERT_TRUE(handedOver);
    if (GetParam().ownerEnds)
        build.reset();
    else
        build->start<int>(
            BackgroundBuild::Where::Here, [](BuildProgress&) { return 2; }, [](int&) {});
    EXPECT_FALSE(gate->freed);
    {
        std::lock_guard<std::mutex> lock(gate->mutex);
        gate->open = true;
    }
    gate->changed.notify_all();
    EXPECT_TRUE(waitUntil([&] { return gate->freed.load(); }));
}

INSTANTIATE_TEST_SUITE_P(Ends, BackgroundBuildEndedThread,
                         ::testing::Values(LetGoCase{"OwnersEnd", true}, LetGoCase{"NextBuild", false}),
                         [](const ::testing::TestParamInfo<LetGoCase>& info) { return std::string(info.param.name); });

} // namespace

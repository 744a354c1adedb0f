// Builds off the window's thread: only the newest is handed over, a cancel
// or the end of the window stops the one under way within milliseconds, a
// failure is told, and a cheap build runs at once.

#include "waveforms/BackgroundBuild.h"

#include "support/WidgetApp.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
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
    while (!flag)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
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

TEST_F(BackgroundBuildTest, TheEndOfTheOwnerStopsTheBuildUnderWayWithinMilliseconds)
{
    std::atomic<bool> started{false}, stopped{false};
    auto build = std::make_unique<BackgroundBuild>();
    build->start<int>(BackgroundBuild::Where::OffThread,
                      [&](BuildProgress& progress) {
                          try {
                              return untilCancelled(progress, started);
                          } catch (const BuildCancelled&) {
                              stopped = true;
                              throw;
                          }
                      },
                      record);
    waitFor(started);
    const auto before = Clock::now();
    build.reset();
    EXPECT_LT(Clock::now() - before, std::chrono::milliseconds(500));
    EXPECT_TRUE(stopped);
    QCoreApplication::processEvents();
    EXPECT_TRUE(handedOver.empty());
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

} // namespace

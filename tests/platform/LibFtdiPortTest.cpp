#include "platform/HotPlug.h"
#include "platform/LibFtdiPort.h"
#include "support/HangGuard.h"
#include "support/QtApp.h"
#include "support/ThreadTimes.h"

#include <QCoreApplication>

#include <ftdi.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using Ms = std::chrono::milliseconds;

Ms elapsedSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration_cast<Ms>(std::chrono::steady_clock::now() - start);
}

QCoreApplication& app()
{
    return testApplication();
}

// Runs the event loop for a while so that queued signals and timers fire.
void spin(Ms duration)
{
    app();
    const auto start = std::chrono::steady_clock::now();
    while (elapsedSince(start) < duration)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// These tests expect no test set on the bus; with one attached they would
// connect to it, which is not what they check.
bool testSetAttached(LibFtdiPort& port)
{
    if (port.open() == FT_OK) {
        port.close();
        return true;
    }
    return false;
}

TEST(LibFtdiPortTest, OpenWithoutTestSetFailsQuicklyAndLeavesThePortUsable)
{
    SKIP_WITHOUT_THREAD_TIMES();
    LibFtdiPort port;
    // Quickly: without waiting or retrying for the absent device (a busy
    // machine may still keep the search itself waiting for a core).
    const ThreadTimes times;
    const FtStatus status = port.open();
    if (status == FT_OK)
        GTEST_SKIP() << "a ZEKT-124 is attached";
    EXPECT_LT(times.blockedMs(), Ms(2000));
    EXPECT_EQ(status, FT_DEVICE_NOT_FOUND);
    EXPECT_FALSE(port.isOpen());
    // A failed open must leave nothing half-open behind: a second attempt
    // behaves the same, and the calls still see a closed port.
    EXPECT_EQ(port.open(), FT_DEVICE_NOT_FOUND);
    size_t rx = 99;
    EXPECT_EQ(port.queueStatus(&rx), FT_DEVICE_NOT_OPENED);
    EXPECT_EQ(rx, 0u);
}

TEST(LibFtdiPortTest, EveryCallOnAClosedPortReportsNotOpenedAndClearsCounts)
{
    LibFtdiPort port;
    if (testSetAttached(port))
        GTEST_SKIP() << "a ZEKT-124 is attached";
    uint8_t bytes[4] = {0x0D, 0x0F, 0xE2, 0x08};
    size_t written = 77;
    EXPECT_EQ(port.write(bytes, sizeof bytes, &written), FT_DEVICE_NOT_OPENED);
    EXPECT_EQ(written, 0u);
    size_t got = 77;
    EXPECT_EQ(port.read(bytes, sizeof bytes, &got), FT_DEVICE_NOT_OPENED);
    EXPECT_EQ(got, 0u);
    size_t rx = 77;
    EXPECT_EQ(port.queueStatus(&rx), FT_DEVICE_NOT_OPENED);
    EXPECT_EQ(rx, 0u);
    EXPECT_EQ(port.purge(), FT_DEVICE_NOT_OPENED);
    EXPECT_EQ(port.setBaudRate(), FT_DEVICE_NOT_OPENED);
    EXPECT_EQ(port.setDataCharacteristics(), FT_DEVICE_NOT_OPENED);
    EXPECT_EQ(port.resetPort(), FT_DEVICE_NOT_OPENED);
    // The recovery must not bring a port back that was never open.
    EXPECT_EQ(port.cyclePort(), FT_DEVICE_NOT_OPENED);
    EXPECT_FALSE(port.isOpen());
    EXPECT_EQ(port.close(), FT_DEVICE_NOT_OPENED);
    EXPECT_EQ(port.close(), FT_DEVICE_NOT_OPENED);
    // Null out-pointers are tolerated as well.
    EXPECT_EQ(port.write(bytes, sizeof bytes, nullptr), FT_DEVICE_NOT_OPENED);
    EXPECT_EQ(port.queueStatus(nullptr), FT_DEVICE_NOT_OPENED);
}

TEST(LibFtdiPortTest, WaitReceiveOnAClosedPortReturnsAtOnce)
{
    SKIP_WITHOUT_THREAD_TIMES();
    LibFtdiPort port;
    if (testSetAttached(port))
        GTEST_SKIP() << "a ZEKT-124 is attached";
    // The reader waits up to a second per round; on a closed port that
    // wait must not hold up a disconnect.
    const ThreadTimes times;
    EXPECT_FALSE(port.waitReceive(1000));
    EXPECT_LT(times.blockedMs(), Ms(100));
}

TEST(LibFtdiPortTest, LibraryVersionIsTheInstalledLibftdi)
{
    LibFtdiPort port;
    const ftdi_version_info info = ftdi_get_library_version();
    const uint32_t version = port.libraryVersion();
    EXPECT_NE(version, 0u);
    EXPECT_EQ(version >> 16, static_cast<uint32_t>(info.major));
    EXPECT_EQ((version >> 8) & 0xFF, static_cast<uint32_t>(info.minor));
    EXPECT_EQ(version & 0xFF, static_cast<uint32_t>(info.micro));
    // Ordered like a version: 1.5.0 sorts above any 1.4.x.
    EXPECT_GT(version, (1u << 16) | (4u << 8) | 0xFFu);
}

TEST(HotPlugTest, WithoutDevicesEmitsNothingAndStopsPromptly)
{
    SKIP_WITHOUT_THREAD_TIMES();
    app();
    int arrivals = 0;
    int removals = 0;
    auto hotPlug = std::make_unique<HotPlug>();
    QObject::connect(hotPlug.get(), &HotPlug::arrived, [&] { ++arrivals; });
    QObject::connect(hotPlug.get(), &HotPlug::removed, [&] { ++removals; });
    // Long enough for a re-scan tick where hot-plug is not supported.
    spin(Ms(1300));
    // Its end waits for no round of event handling to run out.
    const ThreadTimes times;
    hotPlug.reset();
    EXPECT_LT(times.blockedMs(), Ms(500));
    spin(Ms(50));
    EXPECT_EQ(arrivals, 0);
    EXPECT_EQ(removals, 0);
}

TEST(HotPlugTest, RescanReportsEachChangeOnceAndRemovalBeforeArrival)
{
    app();
    std::set<HotPlug::DeviceKey> bus{{1, 5, 2}};
    std::vector<std::string> seen;
    std::atomic<int> scans{0};
    HotPlug hotPlug(
        [&] {
            ++scans;
            return bus;
        },
        10);
    QObject::connect(&hotPlug, &HotPlug::arrived, [&] { seen.push_back("arrived"); });
    QObject::connect(&hotPlug, &HotPlug::removed, [&] { seen.push_back("removed"); });
    // A few re-scans, however long the machine takes for them: a change is
    // told at the first, and never again at the later ones.
    const auto scanAFewTimes = [&] {
        const int from = scans;
        EXPECT_TRUE(processEventsUntil([&] { return scans >= from + 3; }, HangGuardMs));
    };

    // Present at start: not news.
    scanAFewTimes();
    EXPECT_TRUE(seen.empty());

    bus.insert({1, 6, 3});
    scanAFewTimes();
    EXPECT_EQ(seen, std::vector<std::string>({"arrived"}));

    // Re-plugged into the same port between two scans: a new address.
    seen.clear();
    bus.erase({1, 6, 3});
    bus.insert({1, 7, 3});
    scanAFewTimes();
    EXPECT_EQ(seen, std::vector<std::string>({"removed", "arrived"}));

    seen.clear();
    bus.clear();
    scanAFewTimes();
    EXPECT_EQ(seen, std::vector<std::string>({"removed", "removed"}));
}

} // namespace

#include "device/DeviceState.h"
#include "device/LinkEvents.h"
#include "device/LinkSender.h"
#include "device/MainThreadCall.h"
#include "device/OutputUpdate.h"
#include "device/Protocol.h"
#include "device/ProtocolTexts.h"
#include "device/ThreadRead.h"
#include "platform/Clock.h"
#include "simulator/VirtualTestSet.h"

#include "support/QtApp.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

// Calls from link threads into the main thread on real threads and the real
// clock: where they run, when they return, their order, and what a closed
// connection does with them.
namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;
using Bytes = std::vector<uint8_t>;

// The main window's side, recording on the main thread.
class RecordingEvents : public LinkEvents {
public:
    void onMessage(HandlerId, const MessageParser& fields) override
    {
        check();
        log.push_back(QStringLiteral("msg %1").arg(fields.EventTick));
    }
    void onLinkError(FtStatus status) override
    {
        check();
        log.push_back(QStringLiteral("error %1").arg(int(status)));
    }
    void showDeviceMessage(const QString& text, uint32_t flags) override
    {
        check();
        log.push_back(QStringLiteral("box %1 %2").arg(text).arg(flags));
    }
    void stopGenerationTimer() override
    {
        check();
        log.push_back(QStringLiteral("stop timer"));
    }

    std::vector<QString> log;
    bool offMainThread = false;

private:
    void check()
    {
        if (QThread::currentThread() != QCoreApplication::instance()->thread())
            offMainThread = true;
    }
};

class MainThreadCall : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testApplication(); }

    // The main thread's event loop, until done() or the time is up.
    static bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 5000ms)
    {
        const auto end = SteadyClock::now() + limit;
        while (!done()) {
            if (SteadyClock::now() > end)
                return false;
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(100us);
        }
        return true;
    }
    static void pumpFor(std::chrono::milliseconds time)
    {
        pumpUntil([] { return false; }, time);
    }
};

TEST_F(MainThreadCall, CallFromAWorkerRunsOnTheMainThreadAndReturnsAfterIt)
{
    MainThreadCaller caller;
    const auto mainId = std::this_thread::get_id();
    std::thread::id ranOn;
    std::atomic<bool> fnFinished{false};
    std::atomic<bool> finishedAtReturn{false};
    std::atomic<bool> returned{false};
    bool result = false;

    std::thread worker([&] {
        result = caller.call([&] {
            ranOn = std::this_thread::get_id();
            std::this_thread::sleep_for(20ms);
            fnFinished = true;
        });
        finishedAtReturn = fnFinished.load();
        returned = true;
    });
    // The worker cannot get past its call while the main thread is busy.
    std::this_thread::sleep_for(30ms);
    EXPECT_FALSE(returned);
    EXPECT_TRUE(pumpUntil([&] { return returned.load(); }));
    worker.join();

    EXPECT_TRUE(result);
    EXPECT_EQ(ranOn, mainId);
    EXPECT_TRUE(finishedAtReturn);
}

TEST_F(MainThreadCall, CloseReleasesAWaitingWorkerAndTheFunctionNeverRuns)
{
    auto caller = std::make_unique<MainThreadCaller>();
    std::atomic<bool> ran{false};
    std::atomic<bool> calling{false};
    std::atomic<bool> returned{false};
    bool result = true;
    SteadyClock::time_point returnedAt;

    std::thread worker([&] {
        int local = 7; // what a hand-over typically refers to
        calling = true;
        result = caller->call([&ran, &local] { ran = local == 7; });
        returnedAt = SteadyClock::now();
        returned = true;
    });
    while (!calling)
        std::this_thread::yield();
    std::this_thread::sleep_for(20ms); // the call is posted and waiting
    EXPECT_FALSE(returned);

    const auto closedAt = SteadyClock::now();
    caller->close();
    worker.join();
    EXPECT_FALSE(result);
    EXPECT_LT(returnedAt - closedAt, 100ms);

    // The posted function comes due after its caller's frame is gone.
    pumpFor(30ms);
    EXPECT_FALSE(ran);
    caller.reset();
    pumpFor(10ms);
    EXPECT_FALSE(ran);

    // A call after the close fails at once as well.
    MainThreadCaller closed;
    closed.close();
    std::thread late([&] { result = closed.call([&] { ran = true; }); });
    late.join();
    EXPECT_FALSE(result);
    EXPECT_FALSE(ran);
}

TEST_F(MainThreadCall, CallOnTheMainThreadRunsAtOnce)
{
    MainThreadCaller caller;
    bool ran = false;
    EXPECT_TRUE(caller.call([&] { ran = true; }));
    EXPECT_TRUE(ran);

    caller.close();
    ran = false;
    EXPECT_FALSE(caller.call([&] { ran = true; }));
    EXPECT_FALSE(ran);
}

TEST_F(MainThreadCall, BoxRequestReturnsBeforeTheBoxIsShown)
{
    MainThreadCaller caller;
    RecordingEvents events;
    std::atomic<int> wakes{0};
    SynchronizedReaderHost host(caller, events, [&] { ++wakes; });

    // The main thread runs no events until the worker is done: a request
    // that waited for the box would never return.
    std::thread worker([&] {
        host.showBox(QStringLiteral("Прибор не заземлён."), MB_ICONEXCLAMATION);
        host.stopGenerationTimer();
        host.wakeWriter();
    });
    worker.join();
    EXPECT_TRUE(events.log.empty());
    EXPECT_EQ(wakes, 1); // woken from the reader's thread, no main-thread trip

    pumpUntil([&] { return events.log.size() == 2; });
    const std::vector<QString> expected{QStringLiteral("box Прибор не заземлён. 48"), QStringLiteral("stop timer")};
    EXPECT_EQ(events.log, expected);
    EXPECT_FALSE(events.offMainThread);
}

TEST_F(MainThreadCall, BoxQueuedBeforeTheCloseIsNotShown)
{
    MainThreadCaller caller;
    RecordingEvents events;
    SynchronizedReaderHost host(caller, events, {});
    std::thread worker([&] { host.showBox(QStringLiteral("x"), MB_ICONERROR); });
    worker.join();
    caller.close();
    pumpFor(20ms);
    EXPECT_TRUE(events.log.empty());
}

TEST_F(MainThreadCall, HandOversAndBoxesKeepTheirOrderAndEachHandlerSeesItsOwnMessage)
{
    MainThreadCaller caller;
    RecordingEvents events;
    SynchronizedReaderHost host(caller, events, {});
    DeviceState state;
    MessageParser parser(state);
    constexpr int Count = 300;
    std::atomic<bool> done{false};

    std::thread worker([&] {
        for (int i = 0; i < Count; ++i) {
            host.showBox(QString::number(i), MB_ICONERROR);
            parser.EventTick = uint32_t(i);
            host.handOver(HandlerId::OnDInEvent, parser);
            // Changed at once after the hand-over, as the next message does.
            parser.EventTick = 0xFFFFFFFF;
            if (i % 50 == 0)
                host.onLinkError(FT_IO_ERROR);
        }
        done = true;
    });
    ASSERT_TRUE(pumpUntil([&] { return done.load(); }));
    worker.join();
    pumpFor(10ms);

    std::vector<QString> expected;
    for (int i = 0; i < Count; ++i) {
        expected.push_back(QStringLiteral("box %1 16").arg(i));
        expected.push_back(QStringLiteral("msg %1").arg(i));
        if (i % 50 == 0)
            expected.push_back(QStringLiteral("error 4"));
    }
    EXPECT_EQ(events.log, expected);
    EXPECT_FALSE(events.offMainThread);
}

// The disconnect order against a reader thread that is blocked in a
// hand-over: close, terminate, join. A bare blocking queued call would hang
// here, since the main thread is in the join and runs no events.
TEST_F(MainThreadCall, DisconnectJoinsAReaderBlockedInAHandOver)
{
    auto device = VirtualTestSet::onSystemClock();
    ASSERT_EQ(device->open(), FT_OK);
    LinkSender sender(*device);
    DeviceState state;
    OutputUpdate update;
    MainThreadCaller caller;
    RecordingEvents events;
    SynchronizedReaderHost host(caller, events, {});
    ThreadRead reader(*device, sender, state, update, systemClock(), host);

    std::thread thread([&] { reader.run(); });
    device->injectMessage({msgSoundOn}); // one hand-over: ShowSoundState
    // Wait without running events: pumping here could run the hand-over the
    // reader posts right after it sets the flag, and the reader would not block.
    const auto limit = SteadyClock::now() + 5s;
    while (!state.SoundActive.load() && SteadyClock::now() < limit)
        std::this_thread::sleep_for(100us);
    EXPECT_TRUE(state.SoundActive.load()); // parsed, now waiting
    // Give the reader time to block in its hand-over, which nobody runs.
    std::this_thread::sleep_for(20ms);

    const auto start = SteadyClock::now();
    caller.close();
    reader.terminate();
    thread.join();
    EXPECT_LT(SteadyClock::now() - start, 500ms);
    pumpFor(10ms);
    EXPECT_TRUE(events.log.empty());
    ASSERT_EQ(device->close(), FT_OK);
}

TEST_F(MainThreadCall, ReaderThreadHandsMessagesToTheMainThread)
{
    auto device = VirtualTestSet::onSystemClock();
    ASSERT_EQ(device->open(), FT_OK);
    LinkSender sender(*device);
    DeviceState state;
    OutputUpdate update;
    MainThreadCaller caller;
    RecordingEvents events;
    SynchronizedReaderHost host(caller, events, {});
    ThreadRead reader(*device, sender, state, update, systemClock(), host);

    std::thread thread([&] { reader.run(); });
    Bytes event{msgDInEvent, 0x01, 0x00, 0x39, 0x30, 0x00, 0x00};
    event.resize(35, 0);
    device->injectMessage(event);
    EXPECT_TRUE(pumpUntil([&] { return !events.log.empty(); }));

    caller.close();
    reader.terminate();
    thread.join();
    EXPECT_EQ(events.log, std::vector<QString>{QStringLiteral("msg 12345")});
    EXPECT_FALSE(events.offMainThread);
    ASSERT_EQ(device->close(), FT_OK);
}

} // namespace

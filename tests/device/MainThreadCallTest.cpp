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

#include "support/HangGuard.h"
#include "support/QtApp.h"
#include "support/ThreadTimes.h"
#include "support/Watchdog.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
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

// The main thread's end of the calls: each queued call is delivered here,
// and atDelivery runs just before it: the link thread has posted its call and
// is inside it, waiting for it to run (or about to), and cannot return
// before the function has run or the caller is closed. So a test knows for
// certain that a link thread is held in a call, without giving it time to
// get there.
class CallContext : public QObject {
public:
    std::function<void()> atDelivery;

    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::MetaCall && atDelivery)
            std::exchange(atDelivery, {})();
        return QObject::event(event);
    }
};

class MainThreadCall : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testApplication(); }

    // The main thread's event loop, until done() or the time is up.
    static bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = HangGuard)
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
};

TEST_F(MainThreadCall, CallFromAWorkerRunsOnTheMainThreadAndReturnsAfterIt)
{
    MainThreadCaller caller;
    const auto mainId = std::this_thread::get_id();
    std::thread::id ranOn;
    std::atomic<bool> fnFinished{false};
    std::atomic<bool> finishedAtReturn{false};
    std::atomic<bool> returnedWhileRunning{false};
    std::atomic<bool> calling{false};
    std::atomic<bool> returned{false};
    bool result = false;

    std::thread worker([&] {
        calling = true;
        result = caller.call([&] {
            ranOn = std::this_thread::get_id();
            returnedWhileRunning = returned.load();
            fnFinished = true;
        });
        finishedAtReturn = fnFinished.load();
        returned = true;
    });
    // The worker cannot get past its call while the main thread runs no
    // events: the function only runs when they are run.
    ASSERT_TRUE(waitUntil([&] { return calling.load(); }));
    EXPECT_FALSE(returned);
    EXPECT_TRUE(pumpUntil([&] { return returned.load(); }));
    worker.join();

    EXPECT_TRUE(result);
    EXPECT_EQ(ranOn, mainId);
    EXPECT_FALSE(returnedWhileRunning);
    EXPECT_TRUE(finishedAtReturn);
}

TEST_F(MainThreadCall, CloseReleasesAWaitingWorkerAndTheFunctionNeverRuns)
{
    SKIP_WITHOUT_THREAD_TIMES();
    CallContext context;
    auto caller = std::make_unique<MainThreadCaller>(&context);
    std::atomic<bool> ran{false};
    std::atomic<bool> returned{false};
    bool result = true;
    std::chrono::milliseconds blockedInTheClose{-1};

    std::thread worker([&] {
        int local = 7; // what a hand-over typically refers to
        result = caller->call([&ran, &local] { ran = local == 7; });
        returned = true;
    });
    // The call is posted and the worker waits in it: close, and the worker
    // returns without the main thread running anything. The posted function
    // then comes due after its caller's frame is gone.
    context.atDelivery = [&] {
        EXPECT_FALSE(returned);
        const ThreadTimes times;
        caller->close();
        {
            const Watchdog guard("a worker waiting in a closed call", HangGuard);
            waitUntil([&] { return returned.load(); });
            // Read once it has ended, so that what it ran and waited for a
            // core is taken off the main thread's wait.
            worker.join();
            blockedInTheClose = times.blockedMs();
        }
    };
    ASSERT_TRUE(pumpUntil([&] { return returned.load(); }));
    EXPECT_FALSE(result);
    EXPECT_FALSE(ran);
    // Released at once, not after some time-out: the main thread waited
    // only for the worker to get a core and return.
    EXPECT_LT(blockedInTheClose, 500ms);
    caller.reset();
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran);

    // A call after the close fails at once as well.
    MainThreadCaller closed;
    closed.close();
    std::thread late([&] { result = closed.call([&] { ran = true; }); });
    late.join();
    EXPECT_FALSE(result);
    EXPECT_FALSE(ran);
}

// The main thread runs what a link thread posted while that thread is still
// inside its post: the poster holds nothing the main thread then needs, so
// the window's thread never waits for a link thread that has no core.
class PausingCaller : public MainThreadCaller {
public:
    std::mutex mutex;
    std::condition_variable changed;
    bool inPost = false;
    bool release = false;

protected:
    void posted() override
    {
        std::unique_lock<std::mutex> lock(mutex);
        inPost = true;
        changed.notify_all();
        // The guard only ends a hang: the function runs long before.
        changed.wait_for(lock, HangGuard, [this] { return release; });
        inPost = false;
    }
};

struct PostCase {
    const char* name;
    bool wait; // call() rather than post()
};

class MainThreadPost : public MainThreadCall, public ::testing::WithParamInterface<PostCase> {};

TEST_P(MainThreadPost, TheMainThreadRunsAPostedFunctionWhileThePosterIsStillPosting)
{
    PausingCaller caller;
    std::atomic<bool> ran{false};
    bool ranWhilePosting = false;
    const auto fn = [&] {
        // The call may run before the poster has reached its hook: it waits
        // for the poster to be inside it, which a poster that held the
        // caller's lock there would never let it see.
        std::unique_lock<std::mutex> lock(caller.mutex);
        caller.changed.wait_for(lock, HangGuard, [&] { return caller.inPost; });
        ranWhilePosting = caller.inPost;
        caller.release = true;
        caller.changed.notify_all();
        ran = true;
    };
    std::thread worker([&] {
        if (GetParam().wait)
            caller.call(fn);
        else
            caller.post(fn);
    });
    EXPECT_TRUE(pumpUntil([&] { return ran.load(); }, 2 * HangGuard));
    worker.join();
    EXPECT_TRUE(ranWhilePosting);
}

INSTANTIATE_TEST_SUITE_P(Ways, MainThreadPost, ::testing::Values(PostCase{"Call", true}, PostCase{"Post", false}),
                         [](const ::testing::TestParamInfo<PostCase>& info) { return std::string(info.param.name); });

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
    QCoreApplication::processEvents(); // all that was queued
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
    QCoreApplication::processEvents(); // all that was queued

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
    SKIP_WITHOUT_THREAD_TIMES();
    auto device = VirtualTestSet::onSystemClock();
    ASSERT_EQ(device->open(), FT_OK);
    LinkSender sender(*device);
    DeviceState state;
    OutputUpdate update;
    CallContext context;
    MainThreadCaller caller(&context);
    RecordingEvents events;
    SynchronizedReaderHost host(caller, events, {});
    ThreadRead reader(*device, sender, state, update, systemClock(), host);

    std::atomic<bool> ended{false};
    std::thread thread([&] {
        reader.run();
        ended = true;
    });
    // The disconnect comes when the reader's hand-over is due on the main
    // thread, the reader blocked in it; from here the main thread runs no
    // events, as in the join of a real disconnect.
    bool joined = false;
    std::chrono::milliseconds blockedInTheDisconnect{-1};
    context.atDelivery = [&] {
        EXPECT_TRUE(state.SoundActive.load()); // parsed, now waiting
        const ThreadTimes times;
        caller.close();
        reader.terminate();
        {
            const Watchdog guard("a reader blocked in a hand-over at the disconnect", HangGuard);
            waitUntil([&] { return ended.load(); });
            thread.join(); // read once it has ended (see above)
            blockedInTheDisconnect = times.blockedMs();
        }
        joined = true;
    };
    device->injectMessage({msgSoundOn}); // one hand-over: ShowSoundState
    ASSERT_TRUE(pumpUntil([&] { return joined; }));
    // Released at once, not after some time-out: the main thread waited
    // only for the reader to get a core and return.
    EXPECT_LT(blockedInTheDisconnect, 500ms);
    QCoreApplication::processEvents();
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
    ASSERT_TRUE(pumpUntil([&] { return !events.log.empty(); }));

    caller.close();
    reader.terminate();
    thread.join();
    EXPECT_EQ(events.log, std::vector<QString>{QStringLiteral("msg 12345")});
    EXPECT_FALSE(events.offMainThread);
    ASSERT_EQ(device->close(), FT_OK);
}

} // namespace

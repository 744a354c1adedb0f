#include "platform/TerminationSignals.h"

#include "support/HangGuard.h"
#include "support/QtApp.h"
#include "support/SignalAction.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <vector>

namespace {

// A handler of the test's own, to see that ours gives the signal back.
volatile std::sig_atomic_t ownHandlerCalls = 0;
void ownHandler(int)
{
    ownHandlerCalls = ownHandlerCalls + 1;
}

// Each signal reaches the event loop as received(), and only there: the
// handler itself does nothing but note it. Without us the signal would end
// the test program, so the handler is checked to be in place first.
TEST(TerminationSignals, EachSignalReachesTheEventLoop)
{
    testApplication();
    for (const int signalNumber : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(signalNumber);
        const ScopedSignalAction restore(signalNumber, ownHandler);
        std::vector<int> received;
        {
            TerminationSignals termination;
            ASSERT_TRUE(termination.isInstalled());
            QObject::connect(&termination, &TerminationSignals::received,
                             [&received](int number) { received.push_back(number); });
            ASSERT_EQ(::raise(signalNumber), 0);
            EXPECT_TRUE(received.empty());  // not inside the handler
            EXPECT_TRUE(processEventsUntil([&] { return !received.empty(); }, HangGuardMs));
            EXPECT_EQ(received, std::vector<int>{signalNumber});
        }
        // Gone: the handler that was there before takes the signal again.
        ownHandlerCalls = 0;
        ASSERT_EQ(::raise(signalNumber), 0);
        EXPECT_EQ(ownHandlerCalls, 1);
    }
}

// A signal the program was started to ignore (nohup's SIGHUP, the SIGINT
// of a script's background job) stays ignored while the others are taken,
// and is still ignored when the object goes.
TEST(TerminationSignals, ASignalIgnoredAtStartStaysIgnored)
{
    testApplication();
    for (const int ignored : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(ignored);
        // One that is taken beside it: once that one has come through, the
        // ignored one, raised first, would have come before it.
        const int taken = ignored == SIGTERM ? SIGHUP : SIGTERM;
        const ScopedSignalAction restoreIgnored(ignored);
        const ScopedSignalAction restoreTaken(taken);
        ::signal(ignored, SIG_IGN);
        std::vector<int> received;
        {
            TerminationSignals termination;
            ASSERT_TRUE(termination.isInstalled());
            QObject::connect(&termination, &TerminationSignals::received,
                             [&received](int number) { received.push_back(number); });
            struct sigaction now {};
            ASSERT_EQ(::sigaction(ignored, nullptr, &now), 0);
            EXPECT_EQ(now.sa_handler, SIG_IGN);
            ASSERT_EQ(::raise(ignored), 0);
            ASSERT_EQ(::raise(taken), 0);
            EXPECT_TRUE(processEventsUntil([&] { return !received.empty(); }, HangGuardMs));
            EXPECT_EQ(received, std::vector<int>{taken});
        }
        struct sigaction after {};
        ASSERT_EQ(::sigaction(ignored, nullptr, &after), 0);
        EXPECT_EQ(after.sa_handler, SIG_IGN);
    }
}

TEST(TerminationSignals, OneObjectHoldsTheHandlersAtATime)
{
    testApplication();
    TerminationSignals first;
    ASSERT_TRUE(first.isInstalled());
    {
        TerminationSignals second;
        EXPECT_FALSE(second.isInstalled());
    }
    // The second going changed nothing for the first.
    int received = 0;
    QObject::connect(&first, &TerminationSignals::received, [&received](int) { ++received; });
    ASSERT_EQ(::raise(SIGTERM), 0);
    EXPECT_TRUE(processEventsUntil([&] { return received == 1; }, HangGuardMs));
}

// A bound end whose program ends in time (the object goes) leaves no trace
// of the watchdog: it neither runs the last resort nor ends the process,
// whether it was waiting for a signal or already counting out its bound.
// The bound is far longer than the test, so only the object's going can
// end the wait.
TEST(TerminationSignals, AnEndInTimeLeavesTheWatchdogQuiet)
{
    testApplication();
    for (const bool signalled : {false, true}) {
        SCOPED_TRACE(signalled);
        const ScopedSignalAction restore(SIGTERM, ownHandler);
        std::atomic<bool> lastResort{false};
        {
            TerminationSignals termination;
            ASSERT_TRUE(termination.isInstalled());
            termination.boundTheEnd(std::chrono::hours(1), [&lastResort] { lastResort = true; });
            int received = 0;
            QObject::connect(&termination, &TerminationSignals::received, [&received](int) { ++received; });
            if (signalled) {
                ASSERT_EQ(::raise(SIGTERM), 0);
                EXPECT_TRUE(processEventsUntil([&] { return received == 1; }, HangGuardMs));
            }
        }
        EXPECT_FALSE(lastResort);
    }
}

} // namespace

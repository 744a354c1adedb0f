#include "platform/TerminationSignals.h"

#include "support/QtApp.h"

#include <gtest/gtest.h>

#include <csignal>
#include <vector>

namespace {

// A handler of the test's own, to see that ours gives the signal back.
volatile std::sig_atomic_t ownHandlerCalls = 0;
void ownHandler(int)
{
    ownHandlerCalls = ownHandlerCalls + 1;
}

struct HandlerGuard {
    explicit HandlerGuard(int signalNumber) : signalNumber_(signalNumber)
    {
        struct sigaction action {};
        action.sa_handler = ownHandler;
        sigemptyset(&action.sa_mask);
        ::sigaction(signalNumber_, &action, &previous_);
    }
    ~HandlerGuard() { ::sigaction(signalNumber_, &previous_, nullptr); }
    int signalNumber_;
    struct sigaction previous_ {};
};

// Each signal reaches the event loop as received(), and only there: the
// handler itself does nothing but note it. Without us the signal would end
// the test program, so the handler is checked to be in place first.
TEST(TerminationSignals, EachSignalReachesTheEventLoop)
{
    testApplication();
    for (const int signalNumber : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signalNumber);
        const HandlerGuard restore(signalNumber);
        std::vector<int> received;
        {
            TerminationSignals termination;
            ASSERT_TRUE(termination.isInstalled());
            QObject::connect(&termination, &TerminationSignals::received,
                             [&received](int number) { received.push_back(number); });
            ASSERT_EQ(::raise(signalNumber), 0);
            EXPECT_TRUE(received.empty());  // not inside the handler
            EXPECT_TRUE(processEventsUntil([&] { return !received.empty(); }, 5000));
            EXPECT_EQ(received, std::vector<int>{signalNumber});
        }
        // Gone: the handler that was there before takes the signal again.
        ownHandlerCalls = 0;
        ASSERT_EQ(::raise(signalNumber), 0);
        EXPECT_EQ(ownHandlerCalls, 1);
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
    EXPECT_TRUE(processEventsUntil([&] { return received == 1; }, 5000));
}

} // namespace

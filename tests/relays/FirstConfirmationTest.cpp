// A re-sent update can be echoed twice. Only the first echo of one update
// may reach the module as a confirmation: a second one would start the
// delayed relay's next pause or return phase over again.

#include "relays/DelayedUpdateRig.h"

#include "support/ParamNames.h"

#include <functional>
#include <ostream>

namespace {

using Kind = RelayUpdateSender::Kind;
class FirstConfirmation;

struct ConfirmationCase {
    const char* name;
    std::function<void(FirstConfirmation&)> run;
    size_t echoes;        // what the test set sent
    size_t confirmations; // what the window heard
    // Device ticks from the first confirmation to the last (-1: not checked).
    int64_t lastAfterFirst = -1;
};

void PrintTo(const ConfirmationCase& c, std::ostream* os)
{
    *os << c.name;
}

class FirstConfirmation : public DelayedUpdateRig, public ::testing::WithParamInterface<ConfirmationCase> {
public:
    using DelayedUpdateRig::changeAc;
    using DelayedUpdateRig::advanceToMs;
    using DelayedUpdateRig::runFor;
    VirtualTestSet& testSet() { return *device; }
};

const ConfirmationCase Cases[] = {
    // The echo comes after the tick has repeated the update: both copies
    // are echoed.
    {"EchoLaterThanTheResendPeriod",
     [](FirstConfirmation& t) {
         t.testSet().setEchoDelayMs(200);
         t.changeAc(0x20000000, Kind::Update);
         t.runFor(600);
     },
     2, 1},
    // The period runs from the first send of a series, so the tick repeats
    // a second update sent 10 ms before it, whose echo takes 20 ms. Two updates, three echoes.
    {"TickRepeatsAnUpdateSentAMomentBefore",
     [](FirstConfirmation& t) {
         t.testSet().setEchoDelayMs(20);
         t.changeAc(0x20000000, Kind::Set);
         t.runFor(30);
         t.advanceToMs(140);
         t.changeAc(0x30000000, Kind::Set);
         t.runFor(460);
     },
     3, 2},
    // The first echo is lost: the repeat's echo is the one confirmation.
    {"WithheldEchoThenTheResendsEcho",
     [](FirstConfirmation& t) {
         t.testSet().withholdEchoes(1);
         t.changeAc(0x20000000, Kind::Update);
         t.runFor(600);
     },
     1, 1},
    {"PromptEcho",
     [](FirstConfirmation& t) {
         t.changeAc(0x20000000, Kind::Update);
         t.runFor(600);
     },
     1, 1},
    // A sent, B made while A waits, and the tick's re-send carries B. A's
    // late echo confirms A, and B's echo confirms B: B's time is the one
    // the step counts from, 150 ms after A's.
    {"LateEchoThenTheEchoOfTheLevelTheResendCarried",
     [](FirstConfirmation& t) {
         t.testSet().setEchoDelayMs(200);
         t.changeAc(0x20000000, Kind::Update);
         t.runFor(100);
         t.changeAc(0x30000000, Kind::Update);
         t.runFor(500);
     },
     2, 2, 1500},
    // A's echo lost: the re-send's echo confirms B, once.
    {"LostEchoThenTheEchoOfTheLevelTheResendCarried",
     [](FirstConfirmation& t) {
         t.changeAc(0x10000000, Kind::Update);
         t.runFor(200);
         t.testSet().withholdEchoes(1);
         t.changeAc(0x20000000, Kind::Update);
         t.runFor(100);
         t.changeAc(0x30000000, Kind::Update);
         t.runFor(500);
     },
     2, 2, 3500},
};

TEST_P(FirstConfirmation, TheWindowHearsEachUpdateConfirmedOnce)
{
    const ConfirmationCase& c = GetParam();
    startOutput(false);
    ASSERT_FALSE(HasFatalFailure());
    c.run(*this);
    EXPECT_EQ(echoCount(), c.echoes) << dump();
    EXPECT_EQ(window->confirmations.size(), c.confirmations) << dump();
    if (c.lastAfterFirst >= 0 && !window->confirmations.empty())
        EXPECT_EQ(int64_t(window->confirmations.back() - window->confirmations.front()), c.lastAfterFirst) << dump();
    EXPECT_FALSE(window->UpdateSender->timerEnabled());
    EXPECT_FALSE(update.inFlight());
}

INSTANTIATE_TEST_SUITE_P(Echoes, FirstConfirmation, ::testing::ValuesIn(Cases),
                         [](const auto& info) { return paramName(info.param.name); });

// A repeated echo is still a sign of life, but the output time keeps
// counting from the change the first echo confirmed.
TEST_F(DelayedUpdateRig, ARepeatedEchoLeavesTheOutputTimeRunning)
{
    startOutput(false);
    ASSERT_FALSE(HasFatalFailure());
    device->setEchoDelayMs(200);
    changeAc(0x20000000, Kind::Update);
    runFor(250); // the first echo has come (at 200 ms), the second not yet
    ASSERT_EQ(window->confirmations.size(), 1u) << dump();
    const uint32_t confirmedAt = state.OutputStartTick;
    runFor(250); // the second echo at 350 ms
    EXPECT_EQ(echoCount(), 2u) << dump();
    EXPECT_EQ(state.OutputStartTick, confirmedAt);
    EXPECT_GT(state.LifeSignTick, confirmedAt) << "the second echo is a life sign";
}

} // namespace

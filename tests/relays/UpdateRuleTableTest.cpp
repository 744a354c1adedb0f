// The delayed-relay window's level updates against the virtual test set:
// the header before every update, one update in flight, the reader's
// deferred send, the 150 ms re-send and its end. Each case asserts the
// bytes the test set received, with their times after the output started.

#include "relays/DelayedUpdateRig.h"

#include "support/ParamNames.h"

#include <functional>
#include <ostream>

namespace {

using Bytes = DelayedUpdateRig::Bytes;
using Write = DelayedUpdateRig::Write;
using Kind = RelayUpdateSender::Kind;
using Outcome = RelayUpdateSender::Outcome;
using Rig = DelayedUpdateRig;
// Declared ahead because UpdateRuleCase::run takes an UpdateRule&, while UpdateRule itself derives
// from an interface templated on UpdateRuleCase.
class UpdateRule;

struct UpdateRuleCase {
    const char* name;
    // Selects the kind of output startOutput() begins. It has to match the change the case makes:
    // changeDc() in the true rows, changeAc() in the false ones.
    bool dc;
    std::function<void(UpdateRule&)> run;
    std::vector<Write> written;
    std::vector<QString> boxes; // the window's error boxes
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in failure messages
// instead of the struct's raw bytes.
void PrintTo(const UpdateRuleCase& c, std::ostream* os)
{
    *os << c.name;
}

// The cases are lambdas outside the class, so the using-declarations and accessors give them
// public access to what they need from the rig.
class UpdateRule : public DelayedUpdateRig, public ::testing::WithParamInterface<UpdateRuleCase> {
public:
    using DelayedUpdateRig::changeAc;
    using DelayedUpdateRig::changeDc;
    using DelayedUpdateRig::advanceToMs;
    using DelayedUpdateRig::runFor;
    uint64_t elapsedMs() const { return (clock.nowUs() - startUs) / Ms; }
    VirtualTestSet& testSet() { return *device; }
    DeviceState& deviceFlags() { return state; }
    TFormSlowRelays& slow() { return *window; }
    LinkSender& link() { return *sender; }
};

Bytes ac(uint8_t code, uint32_t amplitudeU)
{
    return Rig::command(code, Rig::acBlock(amplitudeU));
}

Bytes dc(uint16_t u)
{
    return Rig::command(cmdUpdateDc, Rig::dcBlock(u));
}

// The header and the code with its block are written in one piece, so a
// failed command leaves only the header on the line (and as much of the
// command as got through).
Bytes cut(const Bytes& command, size_t kept)
{
    // The iterator arithmetic is unchecked, so kept must not exceed the command's length.
    return Bytes(command.begin(), command.begin() + kept);
}

const Bytes& H = Rig::Header;

// Write times are compared exactly, in milliseconds after the output started. The expected bytes
// come from the same command builders the rig offers, so a row shows only the code, the level and
// the time.
const UpdateRuleCase Cases[] = {
    {"PromptEcho", false,
     [](UpdateRule& t) {
         EXPECT_EQ(t.changeAc(0x20000000, Kind::Update), Outcome::Sent);
         t.runFor(20);
         // The echo does not stop the timer by itself. The 460 ms that follow carry the clock past
         // the 150 ms point, where a second write would show up as a re-send.
         EXPECT_TRUE(t.slow().UpdateSender->timerEnabled()) << "on until its next tick";
         t.runFor(460);
     },
     {{0, H}, {0, ac(cmdUpdateAc, 0x20000000)}},
     {}},
    {"ThreeChangesDuringOneDelayedEcho", false,
     [](UpdateRule& t) {
         t.testSet().setEchoDelayMs(50);
         EXPECT_EQ(t.changeAc(0x20000000, Kind::Set), Outcome::Sent);
         // The changes fall at 10, 20 and 30 ms, while the first echo is due at 50 ms. Each puts
         // its header on the line at once, but the command waits. A later level replaces the
         // queued one, so 0x30000000 and 0x40000000 are not sent and only 0x50000000 follows the
         // echo.
         for (uint32_t level : {0x30000000u, 0x40000000u, 0x50000000u}) {
             t.advanceToMs(t.elapsedMs() + 10);
             EXPECT_EQ(t.changeAc(level, Kind::Set), Outcome::Queued);
         }
         t.runFor(600);
     },
     {{0, H}, {0, ac(cmdSetAc, 0x20000000)}, {10, H}, {20, H}, {30, H}, {50, ac(cmdSetAc, 0x50000000)}},
     {}},
    {"DroppedEchoResentAsTheSameUpdate", false,
     [](UpdateRule& t) {
         // Only the first echo is lost. The re-send at 150 ms is answered, so nothing may be
         // written at 300 ms, which the 600 ms run would reveal.
         t.testSet().withholdEchoes(1);
         t.changeAc(0x20000000, Kind::Update);
         t.runFor(600);
     },
     {{0, H}, {0, ac(cmdUpdateAc, 0x20000000)}, {150, H}, {150, ac(cmdUpdateAc, 0x20000000)}},
     {}},
    {"DroppedEchoResentAsSetWithDropBackTime", false,
     [](UpdateRule& t) {
         // With a drop-back time set, the repeat goes out under cmdSetAc although the first
         // attempt used cmdUpdateAc. The level stays the same.
         t.slow().Settings.DropBackTime = 0.5;
         t.testSet().withholdEchoes(1);
         t.changeAc(0x20000000, Kind::Update);
         t.runFor(600);
     },
     {{0, H}, {0, ac(cmdUpdateAc, 0x20000000)}, {150, H}, {150, ac(cmdSetAc, 0x20000000)}},
     {}},
    {"DroppedDcEchoResent", true,
     [](UpdateRule& t) {
         t.testSet().withholdEchoes(1);
         t.changeDc(0x6000);
         t.runFor(600);
     },
     {{0, H}, {0, dc(0x6000)}, {150, H}, {150, dc(0x6000)}},
     {}},
    {"WriteFailureOfAnUpdate", false,
     [](UpdateRule& t) {
         // The limit counts the header too: it passes whole, then three bytes of the command get
         // through. A failed write is not repeated, so the rest of the run adds neither writes nor
         // boxes.
         t.testSet().cutWriteAfter(H.size() + 3);
         EXPECT_EQ(t.changeAc(0x20000000, Kind::Update), Outcome::WriteFailed);
         t.runFor(600);
     },
     {{0, H}, {0, cut(ac(cmdUpdateAc, 0x20000000), 3)}},
     {QStringLiteral("Error: FT_Write 0xF7")}},
    {"WriteFailureOfASet", false,
     [](UpdateRule& t) {
         t.testSet().cutWriteAfter(H.size() + 3);
         // The hexadecimal code in the error box depends on the command that failed: 0xFC for a
         // set, 0xF7 for an AC update and 0xF6 for a DC update.
         EXPECT_EQ(t.changeAc(0x20000000, Kind::Set), Outcome::WriteFailed);
         t.runFor(600);
     },
     {{0, H}, {0, cut(ac(cmdSetAc, 0x20000000), 3)}},
     {QStringLiteral("Error: FT_Write 0xFC")}},
    {"WriteFailureOfADcUpdate", true,
     [](UpdateRule& t) {
         t.testSet().cutWriteAfter(H.size() + 3);
         EXPECT_EQ(t.changeDc(0x6000), Outcome::WriteFailed);
         t.runFor(600);
     },
     {{0, H}, {0, cut(dc(0x6000), 3)}},
     {QStringLiteral("Error: FT_Write 0xF6")}},
    {"LinkClosed", false,
     [](UpdateRule& t) {
         // With the link closed not even the header is written, and the refusal is reported by the
         // outcome alone, without an error box.
         t.deviceFlags().LinkOpen = false;
         EXPECT_EQ(t.changeAc(0x20000000, Kind::Update), Outcome::NotSent);
         EXPECT_EQ(t.changeAc(0x30000000, Kind::Set), Outcome::NotSent);
         t.runFor(600);
     },
     {},
     {}},
    {"StopWithAnUpdateInFlight", false,
     [](UpdateRule& t) {
         // Far more echoes are withheld than the case can ask for, so the update is still
         // unanswered when the stop goes out at 100 ms. The stop has to cancel the re-send due at
         // 150 ms.
         t.testSet().withholdEchoes(1000);
         t.changeAc(0x20000000, Kind::Update);
         t.runFor(100);
         const uint8_t stop = cmdStop;
         ASSERT_EQ(t.link().send(&stop, 1), FT_OK);
         t.runFor(500);
         EXPECT_EQ(int(t.deviceFlags().GenerationState), genIdle);
     },
     {{0, H}, {0, ac(cmdUpdateAc, 0x20000000)}, {100, {cmdStop}}},
     {}},
};

TEST_P(UpdateRule, TheTestSetReceives)
{
    const UpdateRuleCase& c = GetParam();
    startOutput(c.dc);
    ASSERT_FALSE(HasFatalFailure());
    c.run(*this);
    // A fatal assertion inside the lambda leaves only the lambda, so the test has to check for it
    // here before comparing results.
    ASSERT_FALSE(HasFatalFailure());

    const std::vector<Write> got = writes();
    // Fatal on purpose: the loop below indexes both lists with the same i.
    ASSERT_EQ(got.size(), c.written.size()) << dump();
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].ms, c.written[i].ms) << "write " << i << "\n" << dump();
        EXPECT_EQ(hexBytes(got[i].bytes), hexBytes(c.written[i].bytes)) << "write " << i;
    }
    std::vector<QString> boxes;
    for (const RecordingDialogs::Box& box : dialogs.boxes) {
        boxes.push_back(box.text);
        EXPECT_EQ(box.icon, Dialogs::Icon::Critical);
        EXPECT_TRUE(box.caption.isEmpty());
        EXPECT_EQ(box.parent, window.get());
    }
    EXPECT_EQ(boxes, c.boxes);
    EXPECT_TRUE(hosts.boxes.empty());
    // Every case ends with nothing in flight and the timer off.
    EXPECT_FALSE(update.inFlight());
    EXPECT_FALSE(update.pending());
    EXPECT_FALSE(window->UpdateSender->timerEnabled());
}

INSTANTIATE_TEST_SUITE_P(Cases, UpdateRule, ::testing::ValuesIn(Cases),
                         [](const auto& info) { return paramName(info.param.name); });

} // namespace

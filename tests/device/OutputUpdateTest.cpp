#include "device/OutputUpdate.h"
#include "device/Protocol.h"
#include "device/DeviceState.h"
#include "device/LinkSender.h"
#include "platform/VirtualClock.h"
#include "support/RecordingSender.h"
#include "support/TestPorts.h"

#include <gtest/gtest.h>

#include <atomic>
#include <ostream>
#include <string>
#include <thread>

namespace {

using Bytes = std::vector<uint8_t>;

TOutputBlock blockWithUAmplitude(uint32_t amplitude)
{
    TOutputBlock block;
    block.Amplitude[ChU] = amplitude;
    return block;
}

Bytes command(uint8_t code, const TOutputBlock& block)
{
    Bytes out{code};
    block.append(out);
    return out;
}

struct OutputUpdateFixture : ::testing::Test {
    OutputUpdate update;
    RecordingSender link;
};

TEST_F(OutputUpdateFixture, FirstUpdateGoesOutAndLaterOnesWaitForTheEcho)
{
    EXPECT_EQ(update.sendAc(cmdUpdateAc, blockWithUAmplitude(1), link), OutputUpdate::Result::Sent);
    EXPECT_EQ(update.sendAc(cmdUpdateAc, blockWithUAmplitude(2), link), OutputUpdate::Result::Queued);
    EXPECT_EQ(update.sendAc(cmdUpdateAc, blockWithUAmplitude(3), link), OutputUpdate::Result::Queued);
    ASSERT_EQ(link.sent.size(), 1u);
    EXPECT_TRUE(update.inFlight());
    EXPECT_TRUE(update.pending());

    // The echo sends only the newest block, once, with the echo's own code.
    EXPECT_EQ(update.onEcho(msgAcSet, link).status, FT_OK);
    ASSERT_EQ(link.sent.size(), 2u);
    EXPECT_EQ(link.sent[1], command(cmdSetAc, blockWithUAmplitude(3)));
    EXPECT_TRUE(update.inFlight());
    EXPECT_FALSE(update.pending());

    const OutputUpdate::EchoWrite nothing = update.onEcho(msgAcSet, link);
    EXPECT_EQ(nothing.code, 0);
    EXPECT_FALSE(nothing.failed());
    EXPECT_EQ(link.sent.size(), 2u);
    EXPECT_FALSE(update.inFlight());
}

TEST_F(OutputUpdateFixture, DcEchoSendsTheDcBlock)
{
    TDcBlock dc;
    dc.Word[ChU] = 25045;
    update.sendDc(TDcBlock{}, link);
    update.sendDc(dc, link);
    update.onEcho(msgDcUpdated, link);
    ASSERT_EQ(link.sent.size(), 2u);
    EXPECT_EQ(link.sent[1], (Bytes{0xF6, 0xD5, 0x61, 0x00, 0x80}));
}

TEST_F(OutputUpdateFixture, ADirectSendClearsAStalePendingMark)
{
    update.sendAc(cmdUpdateAc, blockWithUAmplitude(1), link);
    update.sendAc(cmdUpdateAc, blockWithUAmplitude(2), link);
    // A re-send timer gives up on the echo and sends the newest block itself.
    update.clearInFlight();
    EXPECT_EQ(update.sendAc(cmdUpdateAc, blockWithUAmplitude(2), link), OutputUpdate::Result::Sent);
    EXPECT_FALSE(update.pending());
    // The late echo must not send the same increment a second time.
    update.onEcho(msgAcUpdated, link);
    EXPECT_EQ(link.sent.size(), 2u);
}

TEST_F(OutputUpdateFixture, FailedDeferredSendEndsTheFlight)
{
    update.sendAc(cmdSetAc, blockWithUAmplitude(1), link);
    update.sendAc(cmdSetAc, blockWithUAmplitude(2), link);
    link.failNext = 1;
    const OutputUpdate::EchoWrite failed = update.onEcho(msgAcSet, link);
    EXPECT_EQ(failed.status, FT_IO_ERROR);
    EXPECT_EQ(failed.code, cmdSetAc);
    EXPECT_FALSE(update.inFlight());
    EXPECT_FALSE(update.pending());
}

TEST_F(OutputUpdateFixture, HeaderPrecedesEveryRelayUpdateEvenWhenQueued)
{
    update.sendAc(cmdSetAc, blockWithUAmplitude(1), link, true);
    update.sendAc(cmdSetAc, blockWithUAmplitude(2), link, true);
    const Bytes header{0xFB, 0xD0, 0x07, 0x00, 0x00};
    ASSERT_EQ(link.sent.size(), 3u);
    EXPECT_EQ(link.sent[0], header);
    EXPECT_EQ(link.sent[1], command(cmdSetAc, blockWithUAmplitude(1)));
    EXPECT_EQ(link.sent[2], header);
    // The deferred send carries no header.
    update.onEcho(msgAcSet, link);
    EXPECT_EQ(link.sent.back(), command(cmdSetAc, blockWithUAmplitude(2)));
}

TEST_F(OutputUpdateFixture, FailedDirectWriteLeavesNothingInFlight)
{
    link.failNext = 1;
    EXPECT_EQ(update.sendAc(cmdUpdateAc, blockWithUAmplitude(1), link), OutputUpdate::Result::WriteFailed);
    EXPECT_FALSE(update.inFlight());
    EXPECT_EQ(update.outputBlock(), blockWithUAmplitude(1));
}

// A lost header is only a lost header: the command still goes out, and a
// level that has to wait for the echo still waits.
TEST_F(OutputUpdateFixture, LostHeaderNeitherStopsTheUpdateNorDropsAWaitingLevel)
{
    link.failNext = 1; // the header
    EXPECT_EQ(update.sendAc(cmdSetAc, blockWithUAmplitude(1), link, true), OutputUpdate::Result::Sent);
    ASSERT_EQ(link.sent.size(), 1u);
    EXPECT_EQ(link.sent[0], command(cmdSetAc, blockWithUAmplitude(1)));

    link.failNext = 1; // the header of a change made while the first is in flight
    EXPECT_EQ(update.sendAc(cmdSetAc, blockWithUAmplitude(2), link, true), OutputUpdate::Result::Queued);
    EXPECT_TRUE(update.pending());
    update.onEcho(msgAcSet, link);
    EXPECT_EQ(link.sent.back(), command(cmdSetAc, blockWithUAmplitude(2)));

    // The code of the update failing is what fails.
    update.clearFlags();
    link.failNext = 0;
    RecordingSender failing;
    failing.failNext = 2; // header and command
    EXPECT_EQ(update.sendDc(TDcBlock{}, failing, true), OutputUpdate::Result::WriteFailed);
    EXPECT_FALSE(update.inFlight());
}

// With AC and DC waiting together, the echo of one kind may write the other:
// the step says which code it wrote.
// Which echoes confirm a level for the first time. A script of steps on a
// host clock: S a new level, R the re-send timer repeating the update in
// flight (with the newest level), Q a level queued behind it, F a failed
// write of a new level, X the test set refusing its oldest unanswered
// command, C the start or stop clearing everything, '.' 50 ms passing.
// The test set answers the commands in order: E is the echo of the oldest
// command it has not answered yet (a stray echo when there is none), L
// loses that echo. Each echo carries the device time of its command, which
// took effect 2 ms after its write. The result is one letter per echo: F
// first confirmation of its level, r repeated.
struct ConfirmationScript {
    const char* name;
    const char* steps;
    const char* echoes;
};

void PrintTo(const ConfirmationScript& script, std::ostream* os)
{
    *os << script.name << " " << script.steps;
}

class Confirmations : public ::testing::TestWithParam<ConfirmationScript> {
};

TEST_P(Confirmations, OnlyTheEchoOfALevelConfirmsIt)
{
    VirtualClock clock;
    DeviceState state;
    OutputUpdate update;
    update.setClock(&clock, &state.TimeFactor);
    RecordingSender link;
    // Commands on the link not yet answered: their code and host time.
    struct OnLink {
        uint8_t code;
        uint64_t atUs;
    };
    std::vector<OnLink> unanswered;
    size_t seen = 0;
    auto collect = [&] {
        for (; seen < link.sent.size(); ++seen)
            if (link.sent[seen].front() != cmdUpdateHeader)
                unanswered.push_back({link.sent[seen].front(), clock.nowUs()});
    };
    // The test set's tick count runs 12345678 ticks ahead of the host clock.
    auto deviceTick = [](uint64_t hostUs) { return uint32_t(12345678u + (hostUs + 2000) / 100); };
    std::string echoes;
    uint32_t level = 0;
    for (const char* step = GetParam().steps; *step; ++step) {
        switch (*step) {
        case 'S':
        case 'Q':
            update.sendAc(cmdUpdateAc, blockWithUAmplitude(++level), link, true);
            break;
        case 'R':
            update.clearInFlight();
            update.sendAc(cmdUpdateAc, update.outputBlock(), link, true, OutputUpdate::Attempt::Repeat);
            break;
        case 'F':
            link.failNext = 2; // header and command
            update.sendAc(cmdUpdateAc, blockWithUAmplitude(++level), link, true);
            break;
        case 'E': {
            clock.advanceMs(1);
            uint8_t code = msgAcUpdated;
            uint32_t tick = deviceTick(clock.nowUs());
            if (!unanswered.empty()) {
                code = unanswered.front().code;
                tick = deviceTick(unanswered.front().atUs);
                unanswered.erase(unanswered.begin());
            }
            update.onEcho(code, link);
            echoes += update.echoRepeated(code, tick) ? 'r' : 'F';
            break;
        }
        case 'L':
            unanswered.erase(unanswered.begin());
            break;
        case 'X':
            unanswered.erase(unanswered.begin());
            update.onCommandRejected();
            break;
        case 'C':
            update.clearFlags();
            break;
        case '.':
            clock.advanceMs(50);
            break;
        }
        collect();
    }
    EXPECT_EQ(echoes, GetParam().echoes);
}

const ConfirmationScript Scripts[] = {
    {"PromptEcho", "SE", "F"},
    {"EchoOfTheOriginalAndOfItsResend", "S...REE", "Fr"},
    {"FirstEchoLostResendEchoed", "S...RLE", "F"},
    {"ResendEveryTickThenAllEchoesArrive", "S...R...R...REEEE", "Frrr"},
    {"DeferredSendIsAnUpdateOfItsOwn", "SQQEE", "FF"},
    {"TwoUpdatesOneAfterTheOther", "SESE", "FF"},
    {"FailedWriteIsNoUpdate", "FSEE", "Fr"},
    {"StartOrStopForgetsTheUnconfirmed", "SCE", "r"},
    {"RejectedUpdateIsNeverConfirmed", "SXSEE", "Fr"},
    // A sent, B queued, and the re-send carries B: A's late echo confirms
    // A, and B's echo confirms B.
    {"LateEchoOfTheFirstThenTheEchoOfTheQueuedLevel", "S.Q..REE", "FF"},
    {"LateEchoOfTheFirstThenTheQueuedLevelRepeated", "S.Q..R...REEE", "FFr"},
    // A's echo lost: B's confirms B, and nothing is left waiting for an
    // echo, so a later repeat is still only a repeat.
    {"LostEchoOfTheFirstThenTheEchoOfTheQueuedLevel", "SE.S.Q..RLE.S...REE", "FFFr"},
    {"LostEchoOfTheFirstThenTheQueuedLevelRepeated", "SE.S.Q..R...RLEE", "FFr"},
};

INSTANTIATE_TEST_SUITE_P(Scripts, Confirmations, ::testing::ValuesIn(Scripts),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(OutputUpdateFixture, EchoTellsTheCodeItWrote)
{
    update.sendDc(TDcBlock{}, link);
    update.sendAc(cmdSetAc, blockWithUAmplitude(7), link);
    EXPECT_EQ(update.onEcho(msgDcUpdated, link).code, cmdSetAc);
    EXPECT_EQ(link.sent.back(), command(cmdSetAc, blockWithUAmplitude(7)));
}

// Another sender (the reader's keep-alive answers) writes all the while; it
// never lands between a header and its command. Each command stays a write
// of its own.
TEST(OutputUpdateOnTheLink, HeaderAndItsCommandGoOutWithNothingBetween)
{
    LinePort port;
    LinkSender sender(port);
    OutputUpdate update;
    std::atomic<bool> done{false};
    std::thread reader([&] {
        while (!done)
            sender.send(std::vector<uint8_t>{cmdKeepAlive});
    });
    constexpr int Updates = 3000;
    for (int i = 0; i < Updates; ++i) {
        update.clearFlags();
        ASSERT_EQ(update.sendAc(cmdSetAc, blockWithUAmplitude(uint32_t(i)), sender, true),
                  OutputUpdate::Result::Sent);
    }
    done = true;
    reader.join();

    // Cut the line into commands again.
    const Bytes& line = port.line;
    int headers = 0;
    for (size_t at = 0; at < line.size();) {
        const uint8_t code = line[at];
        if (code == cmdKeepAlive) {
            at += 1;
            continue;
        }
        ASSERT_EQ(code, cmdUpdateHeader) << "at byte " << at;
        ASSERT_LE(at + 5 + 25, line.size());
        ASSERT_EQ(line[at + 5], cmdSetAc) << "something came between header " << headers << " and its command";
        EXPECT_EQ(Bytes(line.begin() + long(at) + 5, line.begin() + long(at) + 30),
                  command(cmdSetAc, blockWithUAmplitude(uint32_t(headers))));
        ++headers;
        at += 30;
    }
    EXPECT_EQ(headers, Updates);
}

} // namespace

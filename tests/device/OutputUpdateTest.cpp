#include "device/OutputUpdate.h"
#include "device/Protocol.h"
#include "support/RecordingSender.h"

#include <gtest/gtest.h>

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
    EXPECT_EQ(update.onEcho(msgAcSet, link), FT_OK);
    ASSERT_EQ(link.sent.size(), 2u);
    EXPECT_EQ(link.sent[1], command(cmdSetAc, blockWithUAmplitude(3)));
    EXPECT_TRUE(update.inFlight());
    EXPECT_FALSE(update.pending());

    EXPECT_EQ(update.onEcho(msgAcSet, link), FT_OK);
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
    EXPECT_EQ(update.onEcho(msgAcSet, link), FT_IO_ERROR);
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

} // namespace

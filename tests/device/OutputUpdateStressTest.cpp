#include "device/LinkSender.h"
#include "device/OutputUpdate.h"
#include "device/Protocol.h"
#include "support/TestPorts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

// The one-update-in-flight state on real threads: a module thread changes
// the AC phase by increments and the DC level as fast as it can, while a
// test-set thread echoes every command it finds on the line, as the reader
// would hand it the echoes. Every increment must reach the line exactly once
// (so the running phase ends where the module put it), the newest levels
// must be the last written, and never more than one update is unanswered.
namespace {

using Bytes = std::vector<uint8_t>;

uint32_t increment(uint32_t i)
{
    return i * 2654435761u; // spread over the whole word, wrapping
}

struct Written {
    uint8_t code;
    TOutputBlock ac;
    TDcBlock dc;
};

// Cuts the commands out of the line from byte at on; leaves at at the first
// byte of a command not yet complete. False at a byte that begins no update.
bool cutCommands(const Bytes& line, size_t& at, std::vector<Written>& out)
{
    while (at < line.size()) {
        const uint8_t code = line[at];
        const size_t length = code == cmdUpdateAc ? 25 : code == cmdUpdateDc ? 5 : 0;
        if (length == 0)
            return false;
        if (at + length > line.size())
            return true;
        Written w{code, {}, {}};
        if (code == cmdUpdateAc)
            w.ac = TOutputBlock::decode(line.data() + at + 1);
        else
            w.dc = TDcBlock::decode(line.data() + at + 1);
        out.push_back(w);
        at += length;
    }
    return true;
}

TEST(OutputUpdateStress, EveryIncrementIsWrittenOnceWhileEchoesRunOnAnotherThread)
{
    LinePort port(8); // writes taken apart, other threads let in between bytes
    LinkSender sender(port);
    OutputUpdate update;
    constexpr uint32_t Changes = 20000;

    std::atomic<bool> moduleDone{false};
    bool lineBroken = false;
    std::vector<Written> written;
    int mostUnanswered = 0;
    std::thread testSet([&] {
        size_t at = 0;
        size_t answered = 0;
        for (;;) {
            {
                std::lock_guard<std::mutex> lock(port.mutex);
                lineBroken = !cutCommands(port.line, at, written);
            }
            if (lineBroken)
                return;
            const bool finished = moduleDone.load();
            mostUnanswered = std::max(mostUnanswered, int(written.size() - answered));
            if (answered < written.size()) {
                // The echo of the oldest unanswered command.
                const uint8_t echo = written[answered].code == cmdUpdateDc ? msgDcUpdated : msgAcUpdated;
                ++answered;
                update.onEcho(echo, sender);
            } else if (finished && !update.inFlight()) {
                return;
            } else {
                std::this_thread::yield();
            }
        }
    });

    uint32_t phase = 0;
    TDcBlock lastDc;
    for (uint32_t i = 1; i <= Changes; ++i) {
        phase += increment(i);
        const auto result = update.updateAc(cmdUpdateAc, sender, [i](TOutputBlock& block, bool acPending) {
            block.Amplitude[ChU] = i;
            block.Phase[ChU] = acPending ? block.Phase[ChU] + increment(i) : increment(i);
        });
        ASSERT_NE(result, OutputUpdate::Result::WriteFailed);
        if (i % 7 == 0) {
            lastDc.Word[ChU] = uint16_t(i);
            ASSERT_NE(update.sendDc(lastDc, sender), OutputUpdate::Result::WriteFailed);
        }
    }
    moduleDone = true;
    testSet.join();
    ASSERT_FALSE(lineBroken) << "bytes of two commands mixed on the line";

    EXPECT_EQ(mostUnanswered, 1);
    uint32_t running = 0;
    const Written* lastAc = nullptr;
    const Written* lastDcWritten = nullptr;
    for (const Written& w : written) {
        if (w.code == cmdUpdateAc) {
            running += w.ac.Phase[ChU];
            lastAc = &w;
        } else {
            lastDcWritten = &w;
        }
    }
    EXPECT_EQ(running, phase);
    ASSERT_TRUE(lastAc);
    EXPECT_EQ(lastAc->ac.Amplitude[ChU], Changes);
    ASSERT_TRUE(lastDcWritten);
    EXPECT_EQ(lastDcWritten->dc, lastDc);
    EXPECT_FALSE(update.pending());
    // Far fewer writes than changes: the waiting ones were folded together.
    EXPECT_LT(written.size(), size_t(Changes));
}

} // namespace

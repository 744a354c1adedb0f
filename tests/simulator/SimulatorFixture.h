#pragma once

#include "common/ByteOrder.h"
#include "common/OutputRecords.h"
#include "device/Protocol.h"
#include "platform/VirtualClock.h"
#include "simulator/VirtualTestSet.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <vector>

using Bytes = std::vector<uint8_t>;

// Byte strings built the way the host builds its commands.
inline Bytes cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

inline Bytes u16le(uint16_t v)
{
    return {uint8_t(v), uint8_t(v >> 8)};
}

inline Bytes u32le(uint32_t v)
{
    return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}

template <size_t N>
Bytes toBytes(const std::array<uint8_t, N>& a)
{
    return Bytes(a.begin(), a.end());
}

inline Bytes acBlock(uint32_t uAmp, uint32_t iAmp = 0, uint32_t uFreq = 21474836, uint32_t iFreq = 21474836)
{
    TOutputBlock b;
    b.Amplitude[0] = uAmp;
    b.Amplitude[1] = iAmp;
    b.Frequency[0] = uFreq;
    b.Frequency[1] = iFreq;
    return toBytes(b.bytes());
}

// A test set on a virtual clock with the port open, and the host's side of
// the link done by hand.
class SimulatorTest : public ::testing::Test {
protected:
    void boot(SimulatorConfig config = {})
    {
        device = std::make_unique<VirtualTestSet>(clock, std::move(config));
        ASSERT_EQ(device->open(), FT_OK);
    }

    void SetUp() override { boot(); }

    FtStatus write(const Bytes& bytes)
    {
        size_t written = 0;
        const FtStatus status = device->write(bytes.data(), bytes.size(), &written);
        if (status == FT_OK) {
            EXPECT_EQ(written, bytes.size());
        }
        return status;
    }

    void send(const Bytes& bytes) { ASSERT_EQ(write(bytes), FT_OK); }

    // Everything in the receive queue now.
    Bytes received()
    {
        size_t n = 0;
        EXPECT_EQ(device->queueStatus(&n), FT_OK);
        Bytes out(n);
        size_t got = 0;
        EXPECT_EQ(device->read(out.data(), n, &got), FT_OK);
        out.resize(got);
        return out;
    }

    // Sends a command and returns what came back at once.
    Bytes ask(const Bytes& bytes)
    {
        received();
        send(bytes);
        return received();
    }

    void advanceMs(uint64_t ms) { clock.advanceMs(ms); }
    // Moves the virtual clock to the start of a device tick (as the wire
    // carries it, counted from the start of the current output).
    void advanceToTick(uint32_t tick) { clock.advanceTo(device->hostUsOfTick(tick)); }

    std::vector<ByteTrace::Message> messages(uint8_t type) const { return device->trace().messagesOfType(type); }
    // The input events the test set sent, in order.
    std::vector<TDInEvent> inputEvents() const
    {
        std::vector<TDInEvent> out;
        for (const auto& m : messages(msgDInEvent))
            out.push_back(TDInEvent::decode(m.bytes.data()));
        return out;
    }

    // Lets time pass with a host that answers every keep-alive, as the
    // reader thread does, so the test set's watchdog stays quiet.
    void liveMs(uint32_t ms) { waitForMessage(0x00, ms); }

    // Waits as the host's reader does (answering keep-alives with
    // cmdKeepAlive) until the test set sends a message of the type; returns
    // it, or an empty message when none came in time.
    ByteTrace::Message waitForMessage(uint8_t type, uint32_t timeoutMs)
    {
        const size_t seen = messages(type).size();
        size_t keepAlives = messages(msgKeepAlive).size();
        const uint64_t deadline = clock.nowUs() + uint64_t(timeoutMs) * 1000;
        while (clock.nowUs() < deadline) {
            device->waitReceive(uint32_t((deadline - clock.nowUs() + 999) / 1000));
            received();
            const auto found = messages(type);
            if (found.size() > seen)
                return found[seen];
            for (; keepAlives < messages(msgKeepAlive).size(); ++keepAlives)
                send({cmdKeepAlive});
        }
        return {};
    }

    VirtualClock clock; // declared first: it must outlive the test set
    std::unique_ptr<VirtualTestSet> device;
};

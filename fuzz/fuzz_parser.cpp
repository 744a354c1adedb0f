// The link parser over arbitrary bytes, cut into reads at places and with
// host ticks taken from the input.
//
// Input: byte 0 the starting device state (bit 0 ready, bit 1 identification
// pending, bits 2-3 the generation state, bit 4 the parser's own writes
// fail), bytes 1-4 the first read's tick; then reads, each a length byte n
// (0xFF: the wait for data timed out instead), a byte d (the read comes
// d x 8 ms after the previous one, so both sides of the one-second limit and
// the wrap of the tick count are reached) and n bytes.
//
// Beyond "no crash", it checks: the same bytes fed as one read and fed in the
// input's reads, all at one tick and without timeouts, give the same effects
// in the same order and the same final state, provided the one read threw
// nothing away. That holds because the parser's only dependence on read
// boundaries is the age of a message and the dropping of the rest of a read
// behind an unknown type or msgDeviceOff; with one tick there is no age, and
// a drop in the split run would fall on a type byte that, the parse being
// identical up to there, also drops (a non-empty rest) in the one read.

#include "FuzzCheck.h"

#include "device/DeviceState.h"
#include "device/MessageParser.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

struct Read {
    bool timeout = false;
    uint32_t tick = 0;
    std::vector<uint8_t> bytes;
};

struct Input {
    uint8_t setup = 0;
    uint32_t firstTick = 0;
    std::vector<Read> reads;
};

Input parseInput(const uint8_t* data, size_t size)
{
    Input in;
    size_t i = 0;
    if (i < size)
        in.setup = data[i++];
    for (int k = 0; k < 4 && i < size; ++k)
        in.firstTick |= uint32_t(data[i++]) << (8 * k);
    uint32_t tick = in.firstTick;
    while (i < size) {
        Read r;
        const uint8_t n = data[i++];
        if (i < size)
            tick += uint32_t(data[i++]) * 8;
        r.tick = tick;
        if (n == 0xFF) {
            r.timeout = true;
        } else {
            const size_t take = n < size - i ? n : size - i;
            r.bytes.assign(data + i, data + i + take);
            i += take;
        }
        in.reads.push_back(std::move(r));
    }
    return in;
}

void applySetup(DeviceState& state, uint8_t setup)
{
    static const uint8_t generation[4] = {0, 1, 0xF8, 4};
    state.DeviceReady = setup & 1;
    state.IdentificationPending = setup & 2;
    state.GenerationState = generation[(setup >> 2) & 3];
}

// Folds every effect, with the fields its handler would read, into a hash.
struct HashingSink : ParserSink {
    const MessageParser* parser = nullptr;
    bool failWrites = false;
    uint64_t hash = 1469598103934665603ull;
    uint64_t count = 0;

    void mix(const void* p, size_t n)
    {
        const auto* b = static_cast<const uint8_t*>(p);
        for (size_t i = 0; i < n; ++i)
            hash = (hash ^ b[i]) * 1099511628211ull;
    }
    void event(uint8_t kind)
    {
        ++count;
        mix(&kind, 1);
    }
    void mixText(const QString& text) { mix(text.constData(), size_t(text.size()) * sizeof(QChar)); }

    void handOver(HandlerId id) override
    {
        event(1);
        mix(&id, sizeof id);
        const MessageParser& p = *parser;
        mixText(p.StatusText);
        mix(p.AboutText.constData(), size_t(p.AboutText.size()));
        const uint8_t bytes[] = {p.StateBits, p.PreviousBits, p.RampMaskBefore, p.RampMaskNow, p.StatusMode,
                                 p.CalibrationSubCode, p.GenerationStateByte};
        mix(bytes, sizeof bytes);
        const uint32_t words[] = {p.EchoTime, p.RunTicks, p.MainsCode, p.EventTick};
        mix(words, sizeof words);
        uint8_t snapshot[TOutputSnapshot::Size];
        p.Snapshot.encodeTo(snapshot);
        mix(snapshot, sizeof snapshot);
        if (id == HandlerId::DecodeCalibrationBlock)
            mix(p.CalibrationBuffer.data(), p.CalibrationBuffer.size());
    }
    FtStatus write(const uint8_t* data, size_t size) override
    {
        event(2);
        mix(data, size);
        return failWrites ? FT_IO_ERROR : FT_OK;
    }
    void showBox(const QString& text, uint32_t flags) override
    {
        event(3);
        mixText(text);
        mix(&flags, sizeof flags);
    }
    void wakeWriter() override { event(4); }
    void stopGenerationTimer() override { event(5); }
    void clearUpdateInFlight() override { event(6); }
    void sleep(uint32_t ms) override
    {
        event(7);
        mix(&ms, sizeof ms);
    }
    void echoStep(uint8_t echoCode) override
    {
        event(8);
        mix(&echoCode, 1);
    }
    bool echoRepeated(uint8_t echoCode, uint32_t deviceTime) override
    {
        event(9);
        mix(&echoCode, 1);
        mix(&deviceTime, sizeof deviceTime);
        return false;
    }
};

uint64_t stateHash(const DeviceState& s)
{
    HashingSink h;
    const uint32_t values[] = {s.DeviceReady, s.IdentificationPending, s.GenerationState, s.ChannelSwitchState,
                               s.SoundActive, s.SyncCapable, s.SyncActive, s.AuxDcPresent, s.AuxVoltage,
                               s.ServiceAccess, uint32_t(s.FullScale[0]), uint32_t(s.FullScale[1]),
                               s.StoredDcZeroCode[0], s.StoredDcZeroCode[1], s.LifeSignTick, s.OutputStartTick,
                               s.GenerationStartTick};
    h.mix(values, sizeof values);
    for (const auto& din : s.DInState) {
        const bool b = din;
        h.mix(&b, 1);
    }
    const float ratio = s.DcRatio[1];
    h.mix(&ratio, sizeof ratio);
    const TProtectionCommand masks = s.protectionCommand();
    h.mix(masks.Mask, 3);
    return h.hash;
}

struct Run {
    DeviceState state;
    MessageParser parser{state};
    HashingSink sink;
    explicit Run(uint8_t setup)
    {
        applySetup(state, setup);
        sink.parser = &parser;
        sink.failWrites = setup & 0x10;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Input in = parseInput(data, size);

    // Arbitrary reads, ticks and timeouts: nothing may crash or hang.
    {
        DeviceState state;
        applySetup(state, in.setup);
        MessageParser parser(state);
        NullParserSink sink;
        sink.failWrites = in.setup & 0x10;
        for (const Read& r : in.reads) {
            if (r.timeout)
                parser.timeout();
            else
                parser.feed(r.bytes.data(), r.bytes.size(), r.tick, sink);
        }
    }

    // Whole against split, at one tick.
    std::vector<uint8_t> stream;
    for (const Read& r : in.reads)
        stream.insert(stream.end(), r.bytes.begin(), r.bytes.end());
    auto whole = std::make_unique<Run>(in.setup);
    whole->parser.feed(stream.data(), stream.size(), in.firstTick, whole->sink);
    if (whole->parser.discardedBytes() != 0)
        return 0;
    auto split = std::make_unique<Run>(in.setup);
    for (const Read& r : in.reads)
        split->parser.feed(r.bytes.data(), r.bytes.size(), in.firstTick, split->sink);
    if (split->sink.count != whole->sink.count || split->sink.hash != whole->sink.hash
        || stateHash(split->state) != stateHash(whole->state) || split->parser.discardedBytes() != 0
        || split->parser.inMessage() != whole->parser.inMessage())
        std::abort();
    return 0;
}

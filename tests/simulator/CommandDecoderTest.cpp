/*
 * Checks how CommandDecoder cuts a byte stream from the host into commands. Bytes go in through
 * feed, which hands each finished command to a callback, and the tests compare the collected
 * commands with what was sent. The decoder keeps a partly received command between calls, so every
 * test builds its own decoder and feeds it in stream order. Most streams end in a plain cmdPoll,
 * which shows that the decoder found the right boundary after an odd command.
 */
#include "SimulatorFixture.h"

#include "simulator/CommandDecoder.h"

#include <gmock/gmock.h>

using ::testing::ElementsAre;

namespace {

// Feeds the stream in writes of chunk bytes, the last one shorter if need be: 10 bytes by 7 go as
// 7 and 3. The chunk must be above 0, or the loop never advances.
std::vector<HostCommand> decodeAll(CommandDecoder& decoder, const Bytes& stream, size_t chunk)
{
    std::vector<HostCommand> out;
    for (size_t i = 0; i < stream.size(); i += chunk) {
        const size_t n = std::min(chunk, stream.size() - i);
        decoder.feed(stream.data() + i, n, [&](HostCommand&& c) { out.push_back(std::move(c)); });
    }
    return out;
}

Bytes filled(size_t n, uint8_t value)
{
    return Bytes(n, value);
}

// One of each way the protocol fixes a command's length.
const std::vector<Bytes>& sampleCommands()
{
    // The program command stops short of its end byte: cmdProgramEnd follows as an entry of its
    // own, and the decoder is expected to deliver it separately.
    static const std::vector<Bytes> commands = {
        {cmdPoll},
        cat({{cmdStartAc}, filled(24, 0x11)}),
        cat({{cmdStartDc}, filled(4, 0x22)}),
        cat({{cmdStartAcDc}, filled(28, 0x33)}),
        cat({{cmdRampAc, 0x01}, filled(72, 0x44)}),
        cat({{cmdRampDc, 0x40}, filled(12, 0x55)}),
        cat({{cmdSurgePulse, 0x01}, u32le(100), u32le(7)}),
        {cmdCalibration, 0x01},
        cat({{cmdFactoryCalibration, 0x02}, filled(512, 0x20)}),
        {cmdServicePassword, 3, 'a', 'b', 'c'},
        {cmdServicePassword, 0},
        cat({{cmdLoadSamples}, u32le(3), filled(12, 0x80)}),
        // Two regimes, the second sampled (4 bytes per tick of its duration), then the end byte.
        cat({{cmdLoadProgram, 0x5A}, u32le(10), {0x01}, filled(4, 0x80), {0xAA}, u32le(2), {0x00}, filled(8, 0x81)}),
        {cmdProgramEnd},
        cat({{cmdUploadFile}, filled(12, ' '), u16le(3), {1, 2, 3, 6}}),
        cat({{cmdSetDOutProgram}, filled(66, 0x00)}),
        {cmdChannelSwitch, 0x10},
        {cmdSetAux, 12},
    };
    return commands;
}

} // namespace

// However the stream is cut into writes, the same commands come out whole.
TEST(CommandDecoder, CutsEveryLengthRuleTheSameWayWhateverTheWrites)
{
    Bytes stream;
    for (const Bytes& c : sampleCommands())
        stream.insert(stream.end(), c.begin(), c.end());

    for (size_t chunk : {size_t(1), size_t(2), size_t(7), size_t(64), stream.size()}) {
        SCOPED_TRACE("writes of " + std::to_string(chunk) + " bytes");
        CommandDecoder decoder;
        const auto commands = decodeAll(decoder, stream, chunk);
        // Must stop the test on a mismatch, since the loop below indexes the samples by the
        // decoded count.
        ASSERT_EQ(commands.size(), sampleCommands().size());
        for (size_t i = 0; i < commands.size(); ++i) {
            EXPECT_EQ(commands[i].bytes, sampleCommands()[i]) << "command " << i;
            EXPECT_FALSE(commands[i].unknown || commands[i].oversized || commands[i].malformed);
        }
        EXPECT_TRUE(decoder.idle());
    }
}

TEST(CommandDecoder, UnknownCodeIsOneByteAndParsingGoesOn)
{
    CommandDecoder decoder;
    const auto commands = decodeAll(decoder, {0x99, cmdPoll}, 2);
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_TRUE(commands[0].unknown);
    EXPECT_EQ(commands[0].bytes, Bytes{0x99});
    EXPECT_EQ(commands[1].bytes, Bytes{cmdPoll});
}

TEST(CommandDecoder, ProgramWithUnknownRegimeTypeEndsThereAndTheByteStartsANewCommand)
{
    CommandDecoder decoder;
    // After the first regime (6 bytes of header, 4 of levels) the decoder expects another regime
    // type or the end byte and meets cmdPoll instead.
    const Bytes stream = cat({{cmdLoadProgram, 0x5A}, u32le(1), {0x00}, filled(4, 0x80), {cmdPoll}});
    const auto commands = decodeAll(decoder, stream, stream.size());
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_TRUE(commands[0].malformed);
    EXPECT_EQ(commands[0].bytes.size(), 1u + 6u + 4u);
    EXPECT_EQ(commands[1].code(), cmdPoll);
}

// A sample count of 2^32 - 1 must not make the simulator hold 16 GB: it
// keeps the head, reads the announced bytes and flags the command.
TEST(CommandDecoder, OversizedUploadKeepsItsHeadAndStaysInStep)
{
    CommandDecoder decoder(1024);
    // The command announces 1 + 4 + 4000 = 4005 bytes against a limit of 1024. In writes of 333
    // the limit is passed in the fourth, and the last write carries 9 sample bytes and the poll.
    const Bytes stream = cat({{cmdLoadSamples}, u32le(1000), filled(4000, 0x80), {cmdPoll}});
    const auto commands = decodeAll(decoder, stream, 333);
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_TRUE(commands[0].oversized);
    EXPECT_EQ(commands[0].bytes.size(), 1024u);
    EXPECT_EQ(commands[1].code(), cmdPoll);
}

TEST(CommandDecoder, HalfACommandWaitsForItsRest)
{
    CommandDecoder decoder;
    std::vector<uint8_t> codes;
    auto sink = [&](HostCommand&& c) { codes.push_back(c.code()); };
    const Bytes start = cat({{cmdStartDc}, u16le(0x7000), u16le(0x8000)});
    // Three bytes are the code and the first word; the two fed next complete the second word.
    decoder.feed(start.data(), 3, sink);
    EXPECT_TRUE(codes.empty());
    EXPECT_FALSE(decoder.idle());
    decoder.feed(start.data() + 3, 2, sink);
    EXPECT_THAT(codes, ElementsAre(cmdStartDc));
}

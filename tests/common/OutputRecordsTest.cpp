/*
 * Pins the byte layout of the output records exchanged with the test set: output block, DC block,
 * snapshot, sample pair, input event, digital output program and protection command. Records are
 * filled with values whose bytes count upwards or are otherwise distinct, then compared with a
 * wire image written out separately. Where a record is also decoded, decoding starts from that
 * image and not from the encoder's output, so the same mistake in both directions cannot cancel
 * out.
 */
#include "common/DeviceRecords.h"
#include "common/OutputRecords.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Copies the bytes into a vector, so that a result can be compared in one step with a wanted
// vector, length included.
template <typename Array>
Bytes toBytes(const Array& a)
{
    return Bytes(a.begin(), a.end());
}

// Words go out low byte first, so 0x04030201 becomes 01 02 03 04 and the whole block counts from 1
// to 24. A swapped word or byte breaks the count.
TOutputBlock sampleBlock()
{
    TOutputBlock b;
    b.Amplitude[0] = 0x04030201;
    b.Amplitude[1] = 0x08070605;
    b.Phase[0] = 0x0C0B0A09;
    b.Phase[1] = 0x100F0E0D;
    b.Frequency[0] = 0x14131211;
    b.Frequency[1] = 0x18171615;
    return b;
}

// Bytes 1 to 24 in wire order, so every word sits at its offset.
Bytes counting(uint8_t from, int n)
{
    Bytes b;
    for (int i = 0; i < n; ++i)
        b.push_back(uint8_t(from + i));
    return b;
}

TEST(OutputRecords, OutputBlockWordsInWireOrder)
{
    const TOutputBlock block = sampleBlock();
    EXPECT_EQ(toBytes(block.bytes()), counting(1, 24));
    const Bytes wire = counting(1, 24);
    EXPECT_EQ(TOutputBlock::decode(wire.data()), block);

    // word(i) is the ramp-mask order: U amp, I amp, U phase, I phase, U freq, I freq.
    const uint32_t want[6] = {0x04030201, 0x08070605, 0x0C0B0A09, 0x100F0E0D, 0x14131211, 0x18171615};
    TOutputBlock rebuilt;
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(block.word(i), want[i]) << i;
        rebuilt.setWord(i, want[i]);
    }
    EXPECT_EQ(rebuilt, block);

    // The byte already there must survive: append adds 24 bytes behind it and does not overwrite.
    Bytes appended = {0xEE};
    block.append(appended);
    ASSERT_EQ(appended.size(), 25u);
    EXPECT_EQ(Bytes(appended.begin() + 1, appended.end()), counting(1, 24));
}

TEST(OutputRecords, DcBlockIsOffsetBinaryUThenI)
{
    // A default block holds 0x8000 in both words, the code for 0 V; zero words would mean full
    // positive output.
    EXPECT_EQ(toBytes(TDcBlock{}.bytes()), (Bytes{0x00, 0x80, 0x00, 0x80}));
    TDcBlock dc;
    dc.Word[0] = 25045;
    dc.Word[1] = 40491;
    const Bytes wire = {0xD5, 0x61, 0x2B, 0x9E};
    EXPECT_EQ(toBytes(dc.bytes()), wire);
    EXPECT_EQ(TDcBlock::decode(wire.data()), dc);
}

TEST(OutputRecords, SnapshotIsBlockThenDc)
{
    TOutputSnapshot snap;
    snap.Ac = sampleBlock();
    snap.Dc.Word[0] = 0x1A19;
    snap.Dc.Word[1] = 0x1C1B;
    // encodeTo gets only a pointer, so the buffer must be sized first. The comparison below also
    // proves that Size is 28: 24 bytes of AC block and 4 of DC.
    Bytes wire(TOutputSnapshot::Size);
    snap.encodeTo(wire.data());
    EXPECT_EQ(wire, counting(1, 28));
    EXPECT_EQ(TOutputSnapshot::decode(wire.data()), snap);
}

TEST(OutputRecords, SamplePairIsUThenI)
{
    const TSamplePair pair{0x0201, 0xFFFE};
    Bytes wire(4);
    pair.encodeTo(wire.data());
    EXPECT_EQ(wire, (Bytes{0x01, 0x02, 0xFE, 0xFF}));
    EXPECT_EQ(TSamplePair::decode(wire.data()), pair);
}

TEST(OutputRecords, AmplitudeUpdateHeader)
{
    EXPECT_EQ(toBytes(amplitudeUpdateHeader()), (Bytes{0xFB, 0xD0, 0x07, 0x00, 0x00}));
}

TEST(OutputRecords, InputEventIs35Bytes)
{
    TDInEvent event;
    event.After = 0x05;
    event.Before = 0x04;
    event.Tick = 0xDDCCBBAA;
    event.Snapshot.Ac = sampleBlock();
    event.Snapshot.Dc.Word[0] = 0x1A19;
    event.Snapshot.Dc.Word[1] = 0x1C1B;

    // A leading byte, After ahead of Before, and the tick low byte first make 7 bytes; the
    // snapshot's 28 bring the record to 35.
    Bytes want = {0x16, 0x05, 0x04, 0xAA, 0xBB, 0xCC, 0xDD};
    const Bytes snapshot = counting(1, 28);
    want.insert(want.end(), snapshot.begin(), snapshot.end());
    ASSERT_EQ(want.size(), 35u);
    EXPECT_EQ(toBytes(event.bytes()), want);

    // decode is given the start of the whole record, leading byte included.
    const TDInEvent back = TDInEvent::decode(want.data());
    EXPECT_EQ(back.After, 0x05);
    EXPECT_EQ(back.Before, 0x04);
    EXPECT_EQ(back.Tick, 0xDDCCBBAAu);
    EXPECT_EQ(back.Snapshot, event.Snapshot);
}

TEST(OutputRecords, DOutProgramIs67Bytes)
{
    TDOutProgram program;
    program.Edge1Mask = 0x0F;
    program.Edge2Mask = 0x81;
    for (int i = 0; i < 8; ++i) {
        // The top byte tells the entries apart and the low byte tells the two edges apart: entry 0
        // is 0x01000010 for edge 1 and 0x02000020 for edge 2.
        program.Edge1Ticks[i] = 0x01000000u * uint32_t(i + 1) + 0x10;
        program.Edge2Ticks[i] = 0x02000000u * uint32_t(i + 1) + 0x20;
    }
    // Three bytes, then eight ticks for edge 1, then eight for edge 2: 3 + 32 + 32 = 67. Ticks are
    // sent for all eight entries, even those whose mask bit is clear.
    Bytes want = {0x22, 0x0F, 0x81};
    for (int i = 0; i < 8; ++i)
        want.insert(want.end(), {0x10, 0x00, 0x00, uint8_t(i + 1)});
    for (int i = 0; i < 8; ++i)
        want.insert(want.end(), {0x20, 0x00, 0x00, uint8_t(2 * (i + 1))});
    ASSERT_EQ(want.size(), 67u);
    EXPECT_EQ(toBytes(program.bytes()), want);
    EXPECT_EQ(TDOutProgram::decode(want.data()), program);
}

TEST(OutputRecords, ProtectionCommand)
{
    EXPECT_EQ(toBytes(TProtectionCommand{}.bytes()), (Bytes{0x2C, 0x00, 0x00, 0x00}));
    TProtectionCommand command;
    command.Mask[0] = 0xF0;
    command.Mask[1] = 0x15;
    command.Mask[2] = 0xC0;
    EXPECT_EQ(toBytes(command.bytes()), (Bytes{0x2C, 0xF0, 0x15, 0xC0}));
    EXPECT_TRUE(command.anySet());
    EXPECT_FALSE(TProtectionCommand{}.anySet());
}

} // namespace

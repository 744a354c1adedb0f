/*
 * Turns the output records into fixed byte layouts and back. Each encodeTo writes into a buffer
 * the caller provides, append and bytes make the room first and then call it, and decode reads the
 * same offsets. The larger records nest the smaller ones: an event carries a snapshot, which is an
 * AC block followed by a DC block. The pointer given to encodeTo or decode must cover the record's
 * full Size.
 */
#include "common/OutputRecords.h"
#include "common/ByteOrder.h"

// An index outside 0..5 reads as 0, and setWord ignores one.
uint32_t TOutputBlock::word(int i) const
{
    switch (i) {
    case 0: return Amplitude[0];
    case 1: return Amplitude[1];
    case 2: return Phase[0];
    case 3: return Phase[1];
    case 4: return Frequency[0];
    case 5: return Frequency[1];
    }
    return 0;
}

void TOutputBlock::setWord(int i, uint32_t value)
{
    switch (i) {
    case 0: Amplitude[0] = value; break;
    case 1: Amplitude[1] = value; break;
    case 2: Phase[0] = value; break;
    case 3: Phase[1] = value; break;
    case 4: Frequency[0] = value; break;
    case 5: Frequency[1] = value; break;
    }
}

void TOutputBlock::encodeTo(uint8_t* p) const
{
    for (int i = 0; i < 6; ++i)
        putU32(p + 4 * i, word(i));
}

void TOutputBlock::append(std::vector<uint8_t>& out) const
{
    // Grow first and take data() afterwards, since resize may move the buffer; the block then
    // fills the last Size bytes.
    out.resize(out.size() + Size);
    encodeTo(out.data() + out.size() - Size);
}

std::array<uint8_t, TOutputBlock::Size> TOutputBlock::bytes() const
{
    // Needs no initial value, because encodeTo writes all 24 bytes.
    std::array<uint8_t, Size> b;
    encodeTo(b.data());
    return b;
}

TOutputBlock TOutputBlock::decode(const uint8_t* p)
{
    TOutputBlock block;
    for (int i = 0; i < 6; ++i)
        block.setWord(i, getU32(p + 4 * i));
    return block;
}

void TDcBlock::encodeTo(uint8_t* p) const
{
    putU16(p, Word[0]);
    putU16(p + 2, Word[1]);
}

void TDcBlock::append(std::vector<uint8_t>& out) const
{
    out.resize(out.size() + Size);
    encodeTo(out.data() + out.size() - Size);
}

std::array<uint8_t, TDcBlock::Size> TDcBlock::bytes() const
{
    std::array<uint8_t, Size> b;
    encodeTo(b.data());
    return b;
}

TDcBlock TDcBlock::decode(const uint8_t* p)
{
    TDcBlock block;
    block.Word[0] = getU16(p);
    block.Word[1] = getU16(p + 2);
    return block;
}

void TOutputSnapshot::encodeTo(uint8_t* p) const
{
    Ac.encodeTo(p);
    Dc.encodeTo(p + TOutputBlock::Size);
}

TOutputSnapshot TOutputSnapshot::decode(const uint8_t* p)
{
    return {TOutputBlock::decode(p), TDcBlock::decode(p + TOutputBlock::Size)};
}

void TSamplePair::encodeTo(uint8_t* p) const
{
    putU16(p, U);
    putU16(p + 2, I);
}

TSamplePair TSamplePair::decode(const uint8_t* p)
{
    return {getU16(p), getU16(p + 2)};
}

std::array<uint8_t, 5> amplitudeUpdateHeader()
{
    std::array<uint8_t, 5> b{0xFB};
    putU32(b.data() + 1, 2000);
    return b;
}

std::array<uint8_t, TDInEvent::Size> TDInEvent::bytes() const
{
    std::array<uint8_t, Size> b{0x16, After, Before};
    // The offsets add up to Size: 3 single bytes, 4 for the tick and 28 for the snapshot make 35.
    putU32(b.data() + 3, Tick);
    Snapshot.encodeTo(b.data() + 7);
    return b;
}

TDInEvent TDInEvent::decode(const uint8_t* p)
{
    TDInEvent e;
    // p[0] is not examined, so telling the record type is up to the caller.
    e.After = p[1];
    e.Before = p[2];
    e.Tick = getU32(p + 3);
    e.Snapshot = TOutputSnapshot::decode(p + 7);
    return e;
}

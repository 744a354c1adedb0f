/*
 * Packs device records into fixed-size byte arrays and unpacks them at hand-written offsets. Where
 * a record has both bytes() and decode(), each spells out the layout separately, so an offset
 * changed in one must change in the other. The decoders check neither length nor contents.
 */
#include "common/DeviceRecords.h"
#include "common/ByteOrder.h"

#include <algorithm>

std::array<uint8_t, TProtectionCommand::Size> TProtectionCommand::bytes() const
{
    return {0x2C, Mask[0], Mask[1], Mask[2]};
}

std::array<uint8_t, TDOutProgram::Size> TDOutProgram::bytes() const
{
    std::array<uint8_t, Size> b{0x22, Edge1Mask, Edge2Mask};
    for (int i = 0; i < 8; ++i) {
        // First edges fill bytes 3 to 34 and second edges 35 to 66: for i = 7 the last write
        // starts at 63, ending exactly at Size.
        putU32(b.data() + 3 + 4 * i, Edge1Ticks[i]);
        putU32(b.data() + 35 + 4 * i, Edge2Ticks[i]);
    }
    return b;
}

// The code in p[0] is not compared with 0x22, so the caller must already know which record it
// holds.
TDOutProgram TDOutProgram::decode(const uint8_t* p)
{
    TDOutProgram program;
    program.Edge1Mask = p[1];
    program.Edge2Mask = p[2];
    for (int i = 0; i < 8; ++i) {
        program.Edge1Ticks[i] = getU32(p + 3 + 4 * i);
        program.Edge2Ticks[i] = getU32(p + 35 + 4 * i);
    }
    return program;
}

std::array<uint8_t, TCalibrationRecord::Size> TCalibrationRecord::bytes() const
{
    std::array<uint8_t, Size> b;
    // Spaces pad a short name and fill bytes 68 to 511, which no field covers; the array starts
    // uninitialised.
    b.fill(0x20);
    putU16(b.data() + 0, DcZeroCode[0]);
    putU16(b.data() + 2, DcZeroCode[1]);
    putF64(b.data() + 4, AmplitudeCoef[0]);
    putF64(b.data() + 12, AmplitudeCoef[1]);
    putF64(b.data() + 20, TimeFactor);
    putF64(b.data() + 28, Date);
    // A negative correction travels as its two's complement, -1 as 0xFFFFFFFF, and decode casts it
    // back.
    putU32(b.data() + 36, uint32_t(PhaseCorrectionCode[0]));
    putU32(b.data() + 40, uint32_t(PhaseCorrectionCode[1]));
    for (int i = 0; i < 4; ++i) {
        b[44 + i] = OperateDelay[i];
        b[48 + i] = ReleaseDelay[i];
    }
    // The name field holds 16 characters; a longer name is cut rather than
    // allowed to run over the rest of the record.
    const int n = std::min<int>(Executor.size(), ExecutorMaxLength);
    for (int i = 0; i < n; ++i)
        b[ExecutorOffset + i] = uint8_t(Executor[i]);
    return b;
}

TCalibrationRecord TCalibrationRecord::decode(const uint8_t* p)
{
    TCalibrationRecord r;
    r.DcZeroCode[0] = getU16(p + 0);
    r.DcZeroCode[1] = getU16(p + 2);
    r.AmplitudeCoef[0] = getF64(p + 4);
    r.AmplitudeCoef[1] = getF64(p + 12);
    r.TimeFactor = getF64(p + 20);
    r.Date = getF64(p + 28);
    r.PhaseCorrectionCode[0] = int32_t(getU32(p + 36));
    r.PhaseCorrectionCode[1] = int32_t(getU32(p + 40));
    for (int i = 0; i < 4; ++i) {
        r.OperateDelay[i] = p[44 + i];
        r.ReleaseDelay[i] = p[48 + i];
    }
    // Copies all 16 bytes, padding included: a three-character name comes back with 13 trailing
    // spaces.
    r.Executor = QByteArray(reinterpret_cast<const char*>(p + ExecutorOffset), ExecutorMaxLength);
    return r;
}

/*
 * Checks how a stored calibration record becomes usable values and how it is turned back into
 * bytes. Parameterized cases feed single fields through decodeCalibration and pin the limits for
 * coefficients, phase codes, zero codes and dates. The later tests share sampleRecord and its
 * hand-written 512 bytes: the record is encoded, decoded, applied to a DeviceState and rebuilt
 * from that state. Since the sample's values lie inside the limits, the whole trip must give back
 * the same bytes.
 */
#include "device/CalibrationDecode.h"

#include "device/DeviceState.h"

#include "support/ParamNames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();
// Peaks of the 300 V and 40 A full scales, about 424.264 and 56.569. Zero offsets scale with them,
// so the expected voltages in ZeroCase hold for this array only.
const double Peak300V40A[2] = {300 * std::sqrt(2.0), 40 * std::sqrt(2.0)};

struct CoefCase {
    double u, i, timeFactor;
    double wantU, wantI, wantTimeFactor;
};

class CalibrationCoefficients : public testing::TestWithParam<CoefCase> {};

// Amplitude coefficients are held to 0.8..1.0 and the time factor to 0.9..1.1. The comparisons are
// exact: a value in range must pass through untouched, and one outside must become the limit
// itself. For example 0.75 gives 0.8, while 0.99999 stays 0.99999 and is not rounded to 1.
TEST_P(CalibrationCoefficients, AreClampedToTheirRanges)
{
    const CoefCase& c = GetParam();
    TCalibrationRecord record;
    record.AmplitudeCoef[0] = c.u;
    record.AmplitudeCoef[1] = c.i;
    record.TimeFactor = c.timeFactor;
    const CalibrationValues v = decodeCalibration(record, Peak300V40A);
    EXPECT_EQ(v.AmplitudeCoef[0], c.wantU);
    EXPECT_EQ(v.AmplitudeCoef[1], c.wantI);
    EXPECT_EQ(v.TimeFactor, c.wantTimeFactor);
}

// NaN has no nearer limit, so it becomes the neutral 1.0, whereas an infinity goes to the limit on
// its own side. A NaN that slipped through the clamp would fail here, because NaN compares equal
// to nothing.
INSTANTIATE_TEST_SUITE_P(CalibrationDecode, CalibrationCoefficients,
                         testing::Values(CoefCase{0.75, 1.02, 0.85, 0.8, 1.0, 0.9},
                                         CoefCase{0.93, 0.8, 1.1, 0.93, 0.8, 1.1},
                                         CoefCase{1.0, 0.99999, 0.9, 1.0, 0.99999, 0.9},
                                         CoefCase{NaN, -NaN, NaN, 1.0, 1.0, 1.0},
                                         CoefCase{-Inf, Inf, Inf, 0.8, 1.0, 1.1},
                                         CoefCase{0.0, -1.0, -Inf, 0.8, 0.8, 0.9},
                                         CoefCase{0.8, 1.0, 1.2, 0.8, 1.0, 1.1}),
                         [](const auto& info) {
                             // Test names must be unique within the suite, so the name is built
                             // from the three inputs together; single inputs such as 0.8 and 1.0
                             // occur in more than one row.
                             return "U" + paramNumber(info.param.u) + "_I" + paramNumber(info.param.i)
                                    + "_TimeFactor" + paramNumber(info.param.timeFactor);
                         });

struct PhaseCase {
    int32_t code;
    int32_t wantCode;
    double wantDegrees;
};

class CalibrationPhase : public testing::TestWithParam<PhaseCase> {};

TEST_P(CalibrationPhase, IsHeldWithinFiveDegrees)
{
    const PhaseCase& c = GetParam();
    TCalibrationRecord record;
    record.PhaseCorrectionCode[0] = c.code;
    record.PhaseCorrectionCode[1] = c.code;
    const CalibrationValues v = decodeCalibration(record, Peak300V40A);
    for (int ch = 0; ch < 2; ++ch) {
        EXPECT_EQ(v.PhaseCorrectionCode[ch], c.wantCode);
        // One code is about 8.4e-8 degrees, so whole codes cannot hit round degrees exactly:
        // -23860929 is about -1.99999996 degrees. The tolerance covers some twelve codes.
        EXPECT_NEAR(v.PhaseCorrection[ch], c.wantDegrees, 1e-6);
    }
}

// The limit is the same on both sides of zero. INT32_MIN is the row to watch when changing the
// clamp: it has no positive counterpart in 32 bits, so a clamp that negates the code first would
// overflow.
INSTANTIATE_TEST_SUITE_P(CalibrationDecode, CalibrationPhase,
                         testing::Values(PhaseCase{-23860929, -23860929, -2.0},  // -2 degrees kept
                                         PhaseCase{-83513252, -59652323, -5.0},  // -7 degrees
                                         PhaseCase{83513252, 59652323, 5.0},     // +7 degrees
                                         PhaseCase{59652323, 59652323, 5.0},     // just inside
                                         PhaseCase{59652324, 59652323, 5.0},     // just outside
                                         PhaseCase{-59652324, -59652323, -5.0},
                                         PhaseCase{INT32_MIN, -59652323, -5.0},
                                         PhaseCase{INT32_MAX, 59652323, 5.0},
                                         PhaseCase{0, 0, 0.0}),
                         [](const auto& info) { return "Code" + paramName(std::to_string(info.param.code)); });

// Stricter than the tolerance above: once the code is clamped, the degrees must be the limit
// itself. Converting the cut code 59652323 back would give about 4.99999995, which the exact
// comparison rejects.
TEST(CalibrationDecode, ClampedPhaseDegreesAreExactlyFive)
{
    TCalibrationRecord record;
    record.PhaseCorrectionCode[0] = -83513252;
    record.PhaseCorrectionCode[1] = 83513252;
    const CalibrationValues v = decodeCalibration(record, Peak300V40A);
    EXPECT_EQ(v.PhaseCorrection[0], -5.0);
    EXPECT_EQ(v.PhaseCorrection[1], 5.0);
}

struct ZeroCase {
    uint16_t code;
    double wantU; // on a 300 V test set
};

class CalibrationZero : public testing::TestWithParam<ZeroCase> {};

// The offset is (0x8000 - code) / 32768 of the channel's peak, so a code below the middle gives a
// positive offset. For 0x7F00 that is 256 / 32768 x 424.264, about 3.3146 V.
TEST_P(CalibrationZero, OffsetIsRelativeToThePeak)
{
    const ZeroCase& c = GetParam();
    TCalibrationRecord record;
    record.DcZeroCode[0] = c.code;
    record.DcZeroCode[1] = 0x8000;
    const CalibrationValues v = decodeCalibration(record, Peak300V40A);
    EXPECT_NEAR(v.ZeroOffset[0], c.wantU, 1e-9);
    // The middle code must give exactly zero, with no rounding left over, so this one is compared
    // without a tolerance.
    EXPECT_EQ(v.ZeroOffset[1], 0.0);
    EXPECT_EQ(v.DcZeroCode[0], c.code);
    // Decoding puts the record's code in both fields, the one in use and the one kept as stored.
    EXPECT_EQ(v.StoredDcZeroCode[0], c.code);
}

// The ends are not symmetrical: code 0 is 32768 steps below the middle and gives the whole peak,
// but 0xFFFF is only 32767 steps above it and stops one step short of the negative peak.
INSTANTIATE_TEST_SUITE_P(CalibrationDecode, CalibrationZero,
                         testing::Values(ZeroCase{0x8000, 0.0},
                                         ZeroCase{0x7F00, 3.3145630368119416}, // sqrt2 x 300 x 256 / 32768
                                         ZeroCase{0x8100, -3.3145630368119416},
                                         ZeroCase{0x0000, 300 * std::sqrt(2.0)},
                                         ZeroCase{0xFFFF, -300 * std::sqrt(2.0) * 32767 / 32768}),
                         [](const auto& info) { return "Code" + paramName(std::to_string(info.param.code)); });

// Both channels get the same code but different peaks, so using one channel's peak for the other
// would show. 0x7F00 is 256 steps from the middle, and 256 / 32768 is the 1/128 expected here.
TEST(CalibrationDecode, ZeroOffsetUsesEachChannelsPeak)
{
    TCalibrationRecord record;
    record.DcZeroCode[0] = 0x7F00;
    record.DcZeroCode[1] = 0x7F00;
    const double peak125V15A[2] = {125 * std::sqrt(2.0), 15 * std::sqrt(2.0)};
    const CalibrationValues v = decodeCalibration(record, peak125V15A);
    EXPECT_NEAR(v.ZeroOffset[0], 125 * std::sqrt(2.0) / 128, 1e-12);
    EXPECT_NEAR(v.ZeroOffset[1], 15 * std::sqrt(2.0) / 128, 1e-12);
}

struct DateCase {
    double stored;
    double want;
};

class CalibrationDate : public testing::TestWithParam<DateCase> {};

// Dates are day numbers with the time of day as the fraction. In a negative date the fraction
// still counts forward from midnight: -1.25 is day -1 at 06:00. Anything before 1 Jan 0001 or
// after 31 Dec 9999, NaN and the infinities become 0.0; the rest is kept bit for bit.
TEST_P(CalibrationDate, OnlyADateTheProgramCanShowIsKept)
{
    TCalibrationRecord record;
    record.Date = GetParam().stored;
    EXPECT_EQ(decodeCalibration(record, Peak300V40A).CalibrationDate, GetParam().want);
}

INSTANTIATE_TEST_SUITE_P(CalibrationDecode, CalibrationDate,
                         testing::Values(DateCase{45000.5, 45000.5},
                                         DateCase{0.0, 0.0},
                                         DateCase{-1.25, -1.25},                  // 29 Dec 1899, 06:00
                                         DateCase{2958465.99999, 2958465.99999},  // 31 Dec 9999
                                         DateCase{2958466.0, 0.0},                // 1 Jan 10000
                                         DateCase{-693593.5, -693593.5},          // 1 Jan 0001, noon
                                         DateCase{-693594.0, 0.0},
                                         DateCase{1e300, 0.0},
                                         DateCase{NaN, 0.0},
                                         DateCase{Inf, 0.0},
                                         DateCase{-Inf, 0.0}),
                         [](const auto& info) { return "Stored" + paramNumber(info.param.stored); });

// A record with every field set, and its 512 bytes written out by hand.
TCalibrationRecord sampleRecord()
{
    // The doubles are sums of a few powers of two, so their bytes are exact and can be written by
    // hand. They also lie inside the decoding limits; a value outside would be clamped and break
    // the tests that compare the decoded or rebuilt record with the sample.
    TCalibrationRecord r;
    r.DcZeroCode[0] = 0x7F00;
    r.DcZeroCode[1] = 0x8123;
    r.AmplitudeCoef[0] = 0.875;
    r.AmplitudeCoef[1] = 0.9375;
    r.TimeFactor = 1.0625;
    r.Date = 45000.5;
    r.PhaseCorrectionCode[0] = -23860929;
    r.PhaseCorrectionCode[1] = 59652323;
    const uint8_t operate[4] = {1, 2, 3, 4};
    const uint8_t release[4] = {10, 20, 30, 250};
    for (int k = 0; k < 4; ++k) {
        r.OperateDelay[k] = operate[k];
        r.ReleaseDelay[k] = release[k];
    }
    r.Executor = QByteArray("\xC8\xE2\xE0\xED\xEE\xE2 \xC8.\xC8."); // "Иванов И.И." in code page 1251
    return r;
}

// Written out by hand rather than taken from bytes(), so that the same mistake in encoding and
// decoding cannot cancel out. Numbers are little-endian: 0x7F00 is stored as 00 7F. Any change to
// sampleRecord must be repeated here.
std::vector<uint8_t> sampleRecordBytes()
{
    std::vector<uint8_t> b = {
        0x00, 0x7F, 0x23, 0x81,                         // zero codes
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xEC, 0x3F, // 0.875
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xEE, 0x3F, // 0.9375
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF1, 0x3F, // 1.0625
        0x00, 0x00, 0x00, 0x00, 0x10, 0xF9, 0xE5, 0x40, // 45000.5
        0x3F, 0xE9, 0x93, 0xFE,                         // -23860929
        0xE3, 0x38, 0x8E, 0x03,                         // 59652323
        1, 2, 3, 4, 10, 20, 30, 250,                    // delays
        0xC8, 0xE2, 0xE0, 0xED, 0xEE, 0xE2, 0x20, 0xC8, 0x2E, 0xC8, 0x2E,
    };
    // The fields before the name take 52 bytes and the name 11, so the spaces start at offset 63.
    // They fill the last five characters of the name field and then the rest of the record.
    b.resize(512, 0x20);
    return b;
}

TEST(CalibrationDecode, RecordBytesAreExact)
{
    const auto bytes = sampleRecord().bytes();
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), sampleRecordBytes());
}

TEST(CalibrationDecode, RecordBytesDecodeBackToTheFields)
{
    const std::vector<uint8_t> bytes = sampleRecordBytes();
    // decode receives a bare pointer without a length, so the buffer must already hold the full
    // 512 bytes.
    const CalibrationValues v = decodeCalibration(TCalibrationRecord::decode(bytes.data()), Peak300V40A);
    EXPECT_EQ(v.DcZeroCode[0], 0x7F00);
    EXPECT_EQ(v.DcZeroCode[1], 0x8123);
    EXPECT_EQ(v.AmplitudeCoef[0], 0.875);
    EXPECT_EQ(v.AmplitudeCoef[1], 0.9375);
    EXPECT_EQ(v.TimeFactor, 1.0625);
    EXPECT_EQ(v.CalibrationDate, 45000.5);
    EXPECT_EQ(v.PhaseCorrectionCode[0], -23860929);
    EXPECT_EQ(v.PhaseCorrectionCode[1], 59652323);
    const uint8_t operate[4] = {1, 2, 3, 4};
    const uint8_t release[4] = {10, 20, 30, 250};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(v.DOutOperateDelay[k], operate[k]);
        EXPECT_EQ(v.DOutReleaseDelay[k], release[k]);
    }
    // The name field's 16 characters as they are, trailing spaces included.
    EXPECT_EQ(v.Executor, QByteArray("\xC8\xE2\xE0\xED\xEE\xE2 \xC8.\xC8.     "));
}

// The name field is 16 bytes at offset 52. Of the 26 letters only A to P may be written; the rest
// must not spill into the bytes from 68 on, which stay spaces.
TEST(CalibrationDecode, ExecutorLongerThanItsFieldIsCut)
{
    TCalibrationRecord r;
    r.Executor = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    const auto bytes = r.bytes();
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(bytes.data() + 52), 16), QByteArray("ABCDEFGHIJKLMNOP"));
    for (size_t k = 68; k < bytes.size(); ++k)
        ASSERT_EQ(bytes[k], 0x20) << "offset " << k;
    EXPECT_EQ(decodeCalibration(TCalibrationRecord::decode(bytes.data()), Peak300V40A).Executor,
              QByteArray("ABCDEFGHIJKLMNOP"));
}

// Two fields of the sample are pushed out of range, to show that the state receives the clamped
// values and not those of the record. The other fields must arrive unchanged.
TEST(CalibrationDecode, AppliedValuesReachTheSharedState)
{
    TCalibrationRecord record = sampleRecord();
    record.AmplitudeCoef[0] = 0.5;     // clamped to 0.8 on the way
    record.PhaseCorrectionCode[1] = INT32_MAX; // clamped to +5 degrees
    DeviceState state;
    applyCalibration(decodeCalibration(record, Peak300V40A), state);

    EXPECT_EQ(state.DcZeroCode[0].load(), 0x7F00);
    EXPECT_EQ(state.StoredDcZeroCode[1].load(), 0x8123);
    EXPECT_NEAR(state.ZeroOffset[0].load(), 3.3145630368119416, 1e-9);
    EXPECT_EQ(state.AmplitudeCoef[0].load(), 0.8);
    EXPECT_EQ(state.AmplitudeCoef[1].load(), 0.9375);
    EXPECT_EQ(state.TimeFactor.load(), 1.0625);
    EXPECT_EQ(state.CalibrationDate.load(), 45000.5);
    EXPECT_EQ(state.PhaseCorrectionCode[0].load(), -23860929);
    EXPECT_EQ(state.PhaseCorrectionCode[1].load(), 59652323);
    EXPECT_EQ(state.PhaseCorrection[1].load(), 5.0);
}

// The zero codes, coefficients, time factor and phase codes come back from the state, while the
// delays, name and date are passed in beside it. Comparing all the bytes shows that nothing is
// lost or shifted between reading a record and writing it again.
TEST(CalibrationDecode, WrittenRecordCarriesTheStateAndWindowFields)
{
    DeviceState state;
    applyCalibration(decodeCalibration(sampleRecord(), Peak300V40A), state);
    const uint8_t operate[4] = {1, 2, 3, 4};
    const uint8_t release[4] = {10, 20, 30, 250};
    const TCalibrationRecord written =
        calibrationRecord(state, operate, release, QByteArray("\xC8\xE2\xE0\xED\xEE\xE2 \xC8.\xC8."), 45000.5);
    const auto bytes = written.bytes();
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), sampleRecordBytes());
}

} // namespace

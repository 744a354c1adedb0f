/*
 * Pins down, byte by byte, what is sent to the device: sample arrays, regime programs and file
 * uploads. Sampled curves pass through sampleCount, loadSamplesHead and buildSamples, which have
 * to work from one count. The regime builders make records that programWrites turns into an
 * ordered list of separate writes, and regimePayloadSize has to agree with the payload lengths of
 * those records. uploadFileCommand yields a header and data, or an error and nothing to send.
 * Multi-byte numbers are expected low byte first.
 */
#include "device/UploadBytes.h"

#include "common/OutputCodes.h"

#include "support/ParamNames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();

// Run time and tick are in the same unit, seconds in these rows. They cover ordinary runs, runs
// shorter than two ticks, inputs that are not usable numbers, and counts beyond 32 bits.
struct CountCase {
    double runTime, tick;
    uint32_t want;
};

class SampleCount : public testing::TestWithParam<CountCase> {};

// The expected count is the whole part of runTime / tick, less one. The double 0.0001 lies
// slightly above one ten-thousandth, so the exact quotient for 1 s is just under 10000: it
// truncates to 9999 and gives 9998. A tick of 0.0001 * 1.05 over 2 s gives 19047.6, hence 19046.
TEST_P(SampleCount, IsTheTicksOfTheRunLessOne)
{
    const CountCase& c = GetParam();
    EXPECT_EQ(sampleCount(c.runTime, c.tick), c.want) << "T " << c.runTime << " tick " << c.tick;
}

// Taking one off must not wrap below zero, so a run of one tick or less gives 0, as do a NaN and a
// zero or negative tick. At the top, 1e9 s would need about 10^13 ticks and sticks at 0xFFFFFFFF.
// A plain double division would round the 1 s quotient up to 10000 and return 9999.
INSTANTIATE_TEST_SUITE_P(UploadBytes, SampleCount,
                         testing::Values(CountCase{1.0, 0.0001, 9998},
                                         CountCase{1.0, 0.0001 * 1.0, 9998},
                                         CountCase{0.5, 0.0001, 4998},
                                         CountCase{2.0, 0.0001, 19998},
                                         CountCase{60.0, 0.0001, 599998},
                                         CountCase{2.0, 0.0001 * 1.05, 19046},
                                         // The quotient of 1000 s is just under 10^7 in
                                         // extended precision (a double rounds it up).
                                         CountCase{1000.0, 0.0001, 9999998},
                                         CountCase{0.3, 0.0001, 2998},
                                         CountCase{0.0002, 0.0001, 1},
                                         CountCase{0.0001, 0.0001, 0},
                                         CountCase{0.00005, 0.0001, 0},
                                         CountCase{0.0, 0.0001, 0},
                                         CountCase{-1.0, 0.0001, 0},
                                         CountCase{NaN, 0.0001, 0},
                                         CountCase{-Inf, 0.0001, 0},
                                         CountCase{1.0, 0.0, 0},
                                         CountCase{1.0, -0.0001, 0},
                                         CountCase{1.0, NaN, 0},
                                         CountCase{429496.7295, 0.0001, 4294967293u},
                                         CountCase{1e9, 0.0001, 0xFFFFFFFFu},
                                         CountCase{Inf, 0.0001, 0xFFFFFFFFu}),
                         [](const auto& info) {
                             // The index is passed in because the first two rows hold equal
                             // values, and GoogleTest needs a unique name for each case.
                             return paramIndexed(info.index, "RunTime" + paramNumber(info.param.runTime) + "_Tick"
                                                                 + paramNumber(info.param.tick));
                         });

// Carries one count through all three functions. 9998 is 0x270E, so the head is 0x05 and then 0E
// 27 00 00, and the array takes 9998 samples of two 16-bit codes, 39992 bytes.
TEST(UploadBytes, OneSecondHeadAndArray)
{
    const uint32_t n = sampleCount(1.0, 0.0001 * 1.0);
    const auto head = loadSamplesHead(n);
    EXPECT_EQ(Bytes(head.begin(), head.end()), (Bytes{0x05, 0x0E, 0x27, 0x00, 0x00}));

    SampleScale scale;
    scale.PeakValue[0] = 300 * std::sqrt(2.0);
    scale.PeakValue[1] = 40 * std::sqrt(2.0);
    // Longer than the count needs: the size of the array follows n, not the length of the curve.
    const std::vector<double> curve(10001, 0.0);
    EXPECT_EQ(buildSamples(n, curve, curve, scale).size(), 39992u);
}

struct CodeCase {
    double fractionOfPeak; // the value as a fraction of PeakValue x ratio
    double coef;
    uint16_t want;
};

class SampleCodes : public testing::TestWithParam<CodeCase> {};

// The code scale is centred and inverted: 32768 - 32768 * coef * value / (PeakValue * Ratio),
// rounded to the nearest integer and held within 0 to 65535. Half the peak gives 16384, minus half
// gives 49152.
TEST_P(SampleCodes, CodeOfAValueOnBothChannels)
{
    const CodeCase& c = GetParam();
    SampleScale scale;
    scale.PeakValue[0] = 300 * std::sqrt(2.0);
    scale.PeakValue[1] = 40 * std::sqrt(2.0);
    // The ratios and peaks differ between the channels, so a swapped channel or a forgotten ratio
    // changes the codes of the rows that do not saturate.
    scale.Ratio[0] = 100.0;
    scale.Ratio[1] = 2.5;
    scale.AmplitudeCoef[0] = c.coef;
    scale.AmplitudeCoef[1] = c.coef;
    // Element 0 is only a filler, because the single sample is read from index 1.
    const std::vector<double> u = {0.0, c.fractionOfPeak * scale.PeakValue[0] * scale.Ratio[0]};
    const std::vector<double> i = {0.0, c.fractionOfPeak * scale.PeakValue[1] * scale.Ratio[1]};
    const Bytes bytes = buildSamples(1, u, i, scale);
    // The narrowing cast keeps the low eight bits. Both channels must give the same code, voltage
    // first.
    const uint8_t lo = uint8_t(c.want), hi = uint8_t(c.want >> 8);
    EXPECT_EQ(bytes, (Bytes{lo, hi, lo, hi}));
}

// NaN has to land on 32768, the code of zero, since either end of the range would mean full
// output. The row with -0.99998 reaches 65535 by rounding 65535.3, while the rows beyond it get
// there by the limit.
INSTANTIATE_TEST_SUITE_P(UploadBytes, SampleCodes,
                         testing::Values(CodeCase{1.0, 1.0, 0},
                                         CodeCase{0.0, 1.0, 32768},
                                         CodeCase{0.5, 1.0, 16384},
                                         CodeCase{-0.5, 1.0, 49152},
                                         CodeCase{0.5, 0.8, 19661},   // 32768 - 13107.2
                                         CodeCase{-0.99998, 1.0, 65535},
                                         CodeCase{-1.0, 1.0, 65535},  // 65536 saturates, never wraps to 0
                                         CodeCase{-3.0, 1.0, 65535},
                                         CodeCase{3.0, 1.0, 0},
                                         CodeCase{NaN, 1.0, 32768}),
                         [](const auto& info) {
                             return paramIndexed(info.index, "Fraction" + paramNumber(info.param.fractionOfPeak)
                                                                 + "_Coef" + paramNumber(info.param.coef));
                         });

// Sample k takes curve element k, so the 999.0 at index 0 must not reach the bytes, and 77.0 lies
// past the count of 3. At two codes per ampere, 100 gives 32768 - 200 = 32568, which is 0x7F38 and
// is stored as 38 7F.
TEST(UploadBytes, ArrayStartsAtPointOneAndPadsShortCurvesWithZero)
{
    SampleScale scale;
    // Ratio and AmplitudeCoef keep their defaults here, and the expected codes depend on those
    // having no effect on the scale.
    scale.PeakValue[0] = 32768.0; // one volt per code step
    scale.PeakValue[1] = 16384.0; // two codes per ampere
    const std::vector<double> u = {999.0, 1.0, -2.0, 3.0, 77.0};
    const std::vector<double> i = {999.0, 100.0};
    const Bytes bytes = buildSamples(3, u, i, scale);
    EXPECT_EQ(bytes, (Bytes{0xFF, 0x7F, 0x38, 0x7F,     // tick 1: 32767, 32568
                            0x02, 0x80, 0x00, 0x80,     // tick 2: 32770, I curve ended
                            0xFD, 0x7F, 0x00, 0x80}));  // tick 3: 32765
    // A zero count gives no bytes even when curves are present. Empty curves with a count of 2
    // still give two full samples, all at the zero code 32768.
    EXPECT_TRUE(buildSamples(0, u, i, scale).empty());
    EXPECT_EQ(buildSamples(2, {}, {}, scale), (Bytes{0x00, 0x80, 0x00, 0x80, 0x00, 0x80, 0x00, 0x80}));
}

// Each regime goes out as type, duration, stop mask and payload, in that order, between an opening
// 0x07 and a closing 0xA5.
TEST(UploadBytes, TwoRegimeProgramWrites)
{
    TOutputBlock ac;
    // Four different bytes per value expose a wrong byte order or swapped channels. The block is
    // laid out as both amplitudes, both phases, then both frequencies, four bytes each.
    ac.Amplitude[0] = 0x11223344;
    ac.Amplitude[1] = 0x55667788;
    ac.Phase[0] = 0x80000000;
    ac.Phase[1] = 1;
    ac.Frequency[0] = 21474836;
    ac.Frequency[1] = 21474836;
    TDcBlock dc;
    dc.Word[0] = 25045;
    dc.Word[1] = 40491;
    const RegimeRecord regimes[] = {
        acRegime(secondsToTicksRounded(0.5, 1.0), 0x00, ac),
        dcRegime(secondsToTicksRounded(1.0, 1.0), 0x01, dc),
    };
    // One inner vector stands for one write, so merging or splitting writes fails the test even if
    // the byte stream stays the same. 0.5 s is 5000 ticks, 0x1388, sent as 88 13 00 00.
    const std::vector<Bytes> want = {
        {0x07},
        {0x55},
        {0x88, 0x13, 0x00, 0x00},
        {0x00},
        {0x44, 0x33, 0x22, 0x11, 0x88, 0x77, 0x66, 0x55, 0x00, 0x00, 0x00, 0x80,
         0x01, 0x00, 0x00, 0x00, 0x14, 0xAE, 0x47, 0x01, 0x14, 0xAE, 0x47, 0x01},
        {0x5A},
        {0x10, 0x27, 0x00, 0x00},
        {0x01},
        {0xD5, 0x61, 0x2B, 0x9E},
        {0xA5},
    };
    EXPECT_EQ(programWrites(regimes), want);
    // A program without regimes still has its opening and closing writes.
    EXPECT_EQ(programWrites({}), (std::vector<Bytes>{{0x07}, {0xA5}}));
}

TEST(UploadBytes, RampAndCombinedPayloads)
{
    TOutputBlock a, b, c;
    a.Amplitude[0] = 1;
    b.Amplitude[0] = 2;
    c.Frequency[1] = 0xAABBCCDD;
    TDcBlock d0, d1, d2;
    d0.Word[0] = 0x0102;
    d1.Word[1] = 0x0304;
    d2.Word[0] = 0x0506;

    const RegimeRecord acRamp = acRampRegime(100, 0x0F, 0x3F, a, b, c);
    EXPECT_EQ(acRamp.Type, 0xA3);
    // One leading byte plus three AC blocks of 24 bytes. The assertion stops the test here if the
    // size is wrong, which keeps the indexing below in range.
    ASSERT_EQ(acRamp.Payload.size(), 73u);
    EXPECT_EQ(acRamp.Payload[0], 0x3F);
    EXPECT_EQ(acRamp.Payload[1], 1);
    // Offset 25 is 1 + 24, the first byte of the second block, so this checks that the blocks keep
    // their argument order.
    EXPECT_EQ(acRamp.Payload[25], 2);
    EXPECT_EQ(Bytes(acRamp.Payload.end() - 4, acRamp.Payload.end()), (Bytes{0xDD, 0xCC, 0xBB, 0xAA}));

    const RegimeRecord dcRamp = dcRampRegime(100, 0x00, 0xC0, d0, d1, d2);
    EXPECT_EQ(dcRamp.Type, 0x3A);
    // Words that were not set come out as 0x8000, so a fresh TDcBlock is not a block of zero
    // bytes. The size is 1 + 3 * 4 = 13.
    EXPECT_EQ(dcRamp.Payload, (Bytes{0xC0, 0x02, 0x01, 0x00, 0x80, 0x00, 0x80, 0x04, 0x03, 0x06, 0x05, 0x00, 0x80}));

    const RegimeRecord both = acDcRegime(7, 0x00, c, d0);
    EXPECT_EQ(both.Type, 0x33);
    ASSERT_EQ(both.Payload.size(), 28u);
    // The AC block comes first, so offset 20 is its last field, Frequency[1], and the four DC
    // bytes follow at offset 24.
    EXPECT_EQ(Bytes(both.Payload.begin() + 20, both.Payload.end()),
              (Bytes{0xDD, 0xCC, 0xBB, 0xAA, 0x02, 0x01, 0x00, 0x80}));

    const TSamplePair pairs[] = {{0x0001, 0x0002}, {0xFFFF, 0x8000}};
    const RegimeRecord sampled = sampledRegime(0x02, pairs);
    EXPECT_EQ(sampled.Type, 0xAA);
    // No duration is passed in: it is the number of pairs, each adding four payload bytes.
    EXPECT_EQ(sampled.Duration, 2u);
    EXPECT_EQ(sampled.StopMask, 0x02);
    EXPECT_EQ(sampled.Payload, (Bytes{0x01, 0x00, 0x02, 0x00, 0xFF, 0xFF, 0x00, 0x80}));
}

// Only 0xAA depends on the second argument, at four bytes per sample. A result of -1 marks a byte
// that starts no regime, including the closing 0xA5, so a caller has to test for it before using
// the size.
TEST(UploadBytes, PayloadSizeOfEachType)
{
    const std::pair<uint8_t, int64_t> sizes[] = {
        {0x55, 24}, {0x5A, 4}, {0x33, 28}, {0xA3, 73}, {0x3A, 13}, {0xAA, 4 * 5000}, {0x00, -1}, {0xA5, -1},
    };
    for (const auto& [type, size] : sizes)
        EXPECT_EQ(regimePayloadSize(type, 5000), size) << "type " << int(type);
    // The product is 17179869180, so the multiplication has to be done in 64 bits or it would
    // wrap.
    EXPECT_EQ(regimePayloadSize(0xAA, 0xFFFFFFFFu), 4 * int64_t(0xFFFFFFFFu));
}

struct UploadCase {
    const char* fileName;
    Bytes header; // bytes 1 to 12: name, '.', extension
};

class UploadHeader : public testing::TestWithParam<UploadCase> {};

// The header is 15 bytes: 0xE7, eight for the name, a dot, three for the extension and a 16-bit
// file size, here 3.
TEST_P(UploadHeader, NameFieldsAreSpacePadded)
{
    const UploadCase& c = GetParam();
    // The literals are UTF-8, which matters for the Cyrillic row: its four letters must become
    // four single bytes in the header.
    const UploadFileCommand cmd = uploadFileCommand(QString::fromUtf8(c.fileName), QByteArray("\x01\x02\x03", 3));
    ASSERT_TRUE(cmd.ok()) << cmd.Error.toStdString();
    Bytes want = {0xE7};
    want.insert(want.end(), c.header.begin(), c.header.end());
    want.insert(want.end(), {0x03, 0x00});
    EXPECT_EQ(Bytes(cmd.Header.begin(), cmd.Header.end()), want);
}

// The directory part is dropped before dots are looked for, so the dot in dir.v2 does not end the
// name. The separating dot is written even when there is no extension, and letter case is kept.
INSTANTIATE_TEST_SUITE_P(
    UploadBytes, UploadHeader,
    testing::Values(UploadCase{"TEST.BIN", {'T', 'E', 'S', 'T', ' ', ' ', ' ', ' ', '.', 'B', 'I', 'N'}},
                    UploadCase{"ABCDEFGH.TX", {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', '.', 'T', 'X', ' '}},
                    UploadCase{"README", {'R', 'E', 'A', 'D', 'M', 'E', ' ', ' ', '.', ' ', ' ', ' '}},
                    UploadCase{"A.", {'A', ' ', ' ', ' ', ' ', ' ', ' ', ' ', '.', ' ', ' ', ' '}},
                    UploadCase{"/home/user/dir.v2/FW.HEX", {'F', 'W', ' ', ' ', ' ', ' ', ' ', ' ', '.', 'H', 'E', 'X'}},
                    // The name ends at the first dot, the extension starts after the last.
                    UploadCase{"A.B.HEX", {'A', ' ', ' ', ' ', ' ', ' ', ' ', ' ', '.', 'H', 'E', 'X'}},
                    UploadCase{"archive.tar.gz", {'a', 'r', 'c', 'h', 'i', 'v', 'e', ' ', '.', 'g', 'z', ' '}},
                    // A longer extension keeps its first three characters.
                    UploadCase{"A.HEXX", {'A', ' ', ' ', ' ', ' ', ' ', ' ', ' ', '.', 'H', 'E', 'X'}},
                    UploadCase{"FIRM.BIN.HEXAGON", {'F', 'I', 'R', 'M', ' ', ' ', ' ', ' ', '.', 'H', 'E', 'X'}},
                    // Cyrillic goes out in code page 866.
                    UploadCase{"Тест.бин", {0x92, 0xA5, 0xE1, 0xE2, ' ', ' ', ' ', ' ', '.', 0xA1, 0xA8, 0xAD}}),
                         [](const auto& info) { return paramName(info.param.fileName); });

// The data is one byte longer than the file, because the sum of its bytes follows it. The size in
// the header counts the file alone. An empty file is accepted and leaves just a sum of 0.
TEST(UploadBytes, DataIsTheFileAndItsByteSum)
{
    const UploadFileCommand cmd = uploadFileCommand("X.BIN", QByteArray("\xFF\x02\x80\x7F", 4));
    ASSERT_TRUE(cmd.ok());
    EXPECT_EQ(cmd.Header[13], 4);
    EXPECT_EQ(cmd.Header[14], 0);
    EXPECT_EQ(cmd.Data, (Bytes{0xFF, 0x02, 0x80, 0x7F, 0x00})); // 0x200 modulo 256

    const UploadFileCommand empty = uploadFileCommand("X.BIN", QByteArray());
    ASSERT_TRUE(empty.ok());
    EXPECT_EQ(empty.Header[13], 0);
    EXPECT_EQ(empty.Data, Bytes{0x00});
}

// 65535 is the most that two size bytes can hold. The data still grows to 65536 bytes with the
// sum, which for 65535 ones is 255.
TEST(UploadBytes, LargestFileFitsTheSizeField)
{
    const QByteArray content(65535, '\x01');
    const UploadFileCommand cmd = uploadFileCommand("BIG.DAT", content);
    ASSERT_TRUE(cmd.ok());
    EXPECT_EQ(cmd.Header[13], 0xFF);
    EXPECT_EQ(cmd.Header[14], 0xFF);
    ASSERT_EQ(cmd.Data.size(), 65536u);
    EXPECT_EQ(cmd.Data.back(), uint8_t(65535 % 256));
}

struct RefusedCase {
    const char* fileName;
    qsizetype size;
    // A piece of text the error has to contain, which shows that the file was refused for the
    // expected reason.
    const char* errorMentions;
};

class UploadRefused : public testing::TestWithParam<RefusedCase> {};

// A refusal must leave no usable command behind: the data is empty and the first header byte is
// not 0xE7.
TEST_P(UploadRefused, FileThatDoesNotFitTheHeaderIsNotSent)
{
    const RefusedCase& c = GetParam();
    const UploadFileCommand cmd = uploadFileCommand(QString::fromUtf8(c.fileName), QByteArray(c.size, 'x'));
    EXPECT_FALSE(cmd.ok());
    EXPECT_TRUE(cmd.Error.contains(QString::fromUtf8(c.errorMentions))) << cmd.Error.toStdString();
    EXPECT_TRUE(cmd.Data.empty());
    EXPECT_EQ(cmd.Header[0], 0); // nothing built to send by mistake
}

// A name over eight characters is refused, unlike a long extension, which is cut. In dir/.A.B the
// file name starts with a dot, so nothing is left before the first dot. 65536 is one byte over the
// limit.
INSTANTIATE_TEST_SUITE_P(UploadBytes, UploadRefused,
                         testing::Values(RefusedCase{"ABCDEFGHI.TXT", 10, "8"},
                                         RefusedCase{"Прошивка1.bin", 10, "8"},
                                         RefusedCase{"ABCDEFGHI", 10, "8"},
                                         RefusedCase{"ABCDEFGHI.B.C", 10, "8"},
                                         RefusedCase{".hex", 10, "до точки"},
                                         RefusedCase{"dir/.A.B", 10, "до точки"},
                                         RefusedCase{"FIRM.BIN", 65536, "65535"}),
                         [](const auto& info) {
                             // GoogleTest allows only ASCII letters, digits and underscores in
                             // case names, so the file name cannot be used as it stands.
                             return paramName(info.param.fileName) + "_Size" + std::to_string(info.param.size);
                         });

} // namespace

#include "common/RampTables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr double Pi = 3.14159265358979323846;
using Bytes = std::vector<uint8_t>;

AcRampInput voltageRamp(double from, double to, double rate)
{
    AcRampInput in;
    for (int ch = 0; ch < 2; ++ch)
        in.frequency[ch] = {50.0, 50.0, 0.0};
    in.amplitude[0] = {from, to, rate};
    return in;
}

} // namespace

// 50 V to 150 V in 5 s on a 300 V test set without calibration: the whole
// command as the test set receives it, in one piece.
TEST(RampTables, AcRampFrom50To150VoltsInFiveSecondsIsByteExact)
{
    const TAcRampTable table = buildAcRampTable(voltageRamp(50.0, 150.0, 20.0), RampScales{});
    const Bytes expected = {
        0xF9, 0x01,
        // start: U 50 V, I 0, phases 0, 50 Hz both
        0xAB, 0xAA, 0xAA, 0x2A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x14, 0xAE, 0x47, 0x01, 0x14, 0xAE, 0x47, 0x01,
        // end: U 150 V
        0x00, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x14, 0xAE, 0x47, 0x01, 0x14, 0xAE, 0x47, 0x01,
        // rates: U 20 V/s, nothing else moves
        0x44, 0x44, 0x44, 0x44, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    ASSERT_EQ(expected.size(), 74u);
    EXPECT_EQ(table.command(), expected);
    EXPECT_EQ(TAcRampTable::decode(expected.data() + 2), table);
}

TEST(RampTables, TenToHundredVoltsAtFiveVoltsPerSecondGivesTheKnownWords)
{
    const TAcRampTable table = buildAcRampTable(voltageRamp(10.0, 100.0, 5.0), RampScales{});
    EXPECT_EQ(table.Start.Amplitude[0], 143165577u); // 143165576.5 rounded away from zero
    EXPECT_EQ(table.End.Amplitude[0], 1431655765u);
    EXPECT_EQ(table.Rate[0], 286331153u);
    // Identical phases and frequencies at start and end add no bits.
    EXPECT_EQ(table.channelMask(), 0x01);
}

// The rate words, each at a point where the calibration changes them.
struct RateCase {
    const char* name;
    double coefU;
    double timeFactor;
    double ratioU;
    double amplitudeRate;   // V/s
    double phaseRate;       // rad/s
    double frequencyRate;   // Hz/s
    uint32_t amplitudeWord;
    uint32_t phaseWord;
    uint32_t frequencyWord;
};

class RampRateWords : public ::testing::TestWithParam<RateCase> {};

TEST_P(RampRateWords, FollowTheCalibration)
{
    const RateCase& c = GetParam();
    RampScales s;
    s.amplitudeCoef[0] = c.coefU;
    s.timeFactor = c.timeFactor;
    s.ratio[0] = c.ratioU;
    EXPECT_EQ(rampAmplitudeRateWord(c.amplitudeRate, 0, s), c.amplitudeWord);
    EXPECT_EQ(rampPhaseRateWord(c.phaseRate, s), c.phaseWord);
    EXPECT_EQ(rampFrequencyRateWord(c.frequencyRate, s), c.frequencyWord);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RampRateWords,
    ::testing::Values(
        // 5 V/s: 4 x 5 x (2^32-1) / 300; 9 deg/s = pi/20: 2^31 / 5; 1 Hz/s: 4 x 429496.7296.
        RateCase{"Plain", 1.0, 1.0, 1.0, 5.0, Pi / 20, 1.0, 286331153u, 429496730u, 1717987u},
        // A backward turn is the two's complement of the forward one.
        RateCase{"Backward", 1.0, 1.0, 1.0, 5.0, -Pi / 20, 1.0, 286331153u, uint32_t(-429496730), 1717987u},
        // Time factor 1.1: amplitude and phase once, frequency squared (1.21).
        RateCase{"TimeFactor", 1.0, 1.1, 1.0, 5.0, Pi / 20, 1.0, 314964268u, 472446403u, 2078764u},
        // Primary-side rates: ratio 10 divides, the calibration factor multiplies.
        RateCase{"RatioAndCoef", 0.9, 1.0, 10.0, 50.0, 0.0, 0.0, 257698038u, 0u, 0u}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RampTables, PhaseWordAddsTheCorrectionBeforeRoundingAndWraps)
{
    RampScales s;
    s.phaseCorrection[0] = 1000;
    EXPECT_EQ(rampPhaseWord(Pi, 0, s), 0x80000000u + 1000u);
    EXPECT_EQ(rampPhaseWord(-Pi / 2, 0, s), 0xC0000000u + 1000u);
    s.phaseCorrection[0] = -1000;
    EXPECT_EQ(rampPhaseWord(0.0, 0, s), uint32_t(-1000));
}

// The mask compares words: values that differ below one code step do not move.
TEST(RampTables, MaskNeedsDifferentWordsAndARate)
{
    TAcRampTable ac;
    ac.End.Amplitude[1] = 5;
    EXPECT_EQ(ac.channelMask(), 0x00); // no rate
    ac.Rate[1] = 7;
    EXPECT_EQ(ac.channelMask(), 0x02);
    ac.Start.Frequency[1] = ac.End.Frequency[1] = 21474836;
    ac.Rate[5] = 100;
    EXPECT_EQ(ac.channelMask(), 0x02); // same words
    ac.End.Phase[0] = 1;
    ac.Rate[2] = uint32_t(-1);
    EXPECT_EQ(ac.channelMask(), 0x06);

    const TAcRampTable tiny = buildAcRampTable(voltageRamp(10.0, 10.0 + 1e-9, 5.0), RampScales{});
    EXPECT_EQ(tiny.channelMask(), 0x00);

    TDcRampTable dc;
    dc.End[0] = 0x7000;
    EXPECT_EQ(dc.channelMask(), 0x00);
    dc.Rate[0] = 1;
    EXPECT_EQ(dc.channelMask(), 0x40);
    dc.End[1] = 0x9000;
    dc.Rate[1] = 1;
    EXPECT_EQ(dc.channelMask(), 0xC0);
}

TEST(RampTables, DcRampCommandIsFourteenBytesInTableOrder)
{
    DcRampInput in;
    in.level[0] = {0.0, -100.0, 10.0};
    const std::optional<TDcRampTable> table = buildDcRampTable(in, RampScales{});
    ASSERT_TRUE(table);
    // -100 V: 32768 + 7723 = 40491 (0x9E2B); 10 V/s: 8 x 10 x 32768 / 424.26 = 6178.9 -> 6179 (0x1823).
    const Bytes expected = {0xF8, 0x40, 0x00, 0x80, 0x00, 0x80, 0x2B, 0x9E, 0x00, 0x80, 0x23, 0x18, 0x00, 0x00};
    EXPECT_EQ(table->command(), expected);
    EXPECT_EQ(TDcRampTable::decode(expected.data() + 2), *table);
}

// The DC rate word has 16 bits. At the field's 0.35 x full scale with a time
// factor of 1.1 the formula gives 71365: such a rate is refused, never
// wrapped (71365 would become 5829, a ramp twelve times slower) or silently
// clipped; the field's own limit keeps typed rates below it.
TEST(RampTables, DcRateWhoseWordWouldOverflowIsRefused)
{
    RampScales s;
    s.timeFactor = 1.1;
    const double fieldLimit = 0.35 * 300.0;
    EXPECT_FALSE(rampDcRateWord(fieldLimit, 0, s));
    DcRampInput in;
    in.level[0] = {0.0, 100.0, fieldLimit};
    EXPECT_FALSE(buildDcRampTable(in, s));

    const double fastest = maxDcRampRate(0, s);
    EXPECT_LT(fastest, fieldLimit);
    const std::optional<uint16_t> top = rampDcRateWord(fastest, 0, s);
    ASSERT_TRUE(top);
    EXPECT_EQ(*top, 65535);
    EXPECT_FALSE(rampDcRateWord(fastest * 1.0001, 0, s));

    // At time factor 1.0 the whole field range fits.
    EXPECT_TRUE(rampDcRateWord(fieldLimit, 0, RampScales{}));
}

// A zero full scale or peak from a damaged configuration gives no speed,
// not an infinite one.
TEST(RampTables, DamagedScalesGiveNoRate)
{
    RampScales s;
    s.fullScale[0] = 0.0;
    s.peak[1] = 0.0;
    EXPECT_EQ(rampAmplitudeRateWord(5.0, 0, s), 0u);
    EXPECT_EQ(rampDcRateWord(5.0, 1, s), std::optional<uint16_t>(0));
    EXPECT_EQ(maxDcRampRate(1, s), 0.0);
}

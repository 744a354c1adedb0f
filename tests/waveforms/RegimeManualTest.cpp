// Regimes from manual control's setup files: the words, levels, masks and
// ramp lengths that go to the test set, and the values the previews draw.

#include "RegimeHostFake.h"

#include "common/ByteOrder.h"
#include "device/UploadBytes.h"
#include "waveforms/Regime.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class RegimeManualTest : public ::testing::Test {
protected:
    // A regime holding a manual-control file of these sections.
    TRegime& regime(const QString& sections)
    {
        regime_ = std::make_unique<TRegime>(host);
        regime_->SetupFile = setupText(QStringLiteral("[Head]\nUnit=ManualMode\n") + sections);
        return *regime_;
    }
    static uint32_t word32(const TRegime& r, int offset) { return getU32(r.Payload.data() + offset); }
    static uint16_t word16(const TRegime& r, int offset) { return getU16(r.Payload.data() + offset); }

    RegimeHostFake host;
    std::unique_ptr<TRegime> regime_;
};

// The six words of an AC regime: amplitude and frequency codes kept without
// calibration and multiplied when sent (fraction dropped), the phase rounded
// with the phase correction added.
TEST_F(RegimeManualTest, AcWordsFromTheVectorDiagram)
{
    struct Case {
        const char* file;
        double coef;
        int32_t correction;
        double timeFactor;
        uint32_t amplitude, phase, frequency;
    };
    const Case cases[] = {
        {"AC0=2147483647\nf0=21474836\nPhase0=0\n", 1.0, 0, 1.0, 2147483647u, 0u, 21474836u},
        {"AC0=2147483647\nf0=21474836\nPhase0=0\n", 0.9, 0, 1.0, 1932735282u, 0u, 21474836u},
        {"AC0=2147483647\nf0=21474836\nPhase0=1.5707963267948966\n", 1.0, 0, 1.0, 2147483647u, 0x40000000u, 21474836u},
        {"AC0=2147483647\nf0=21474836\nPhase0=-1.5707963267948966\n", 1.0, 0, 1.0, 2147483647u, 0xC0000000u, 21474836u},
        {"AC0=2147483647\nPhase0=1.5707963267948966\n", 1.0, 1000, 1.0, 2147483647u, 0x40000000u + 1000u, 21474836u},
        {"AC0=2147483647\nPhase0=-1.5707963267948966\n", 1.0, -1000, 1.0, 2147483647u, 0xC0000000u - 1000u, 21474836u},
        // The frequency takes the time factor, the fraction dropped.
        {"AC0=1000\nf0=21474836\n", 1.0, 0, 1.1, 1000u, 0u, 23622319u},
        // A code of 2^31 or more is stored as its negative value.
        {"AC0=-2147483648\n", 0.5, 0, 1.0, 1073741824u, 0u, 21474836u},
        // Nothing in the file: no amplitude, phase 0, 50 Hz.
        {"", 1.0, 0, 1.0, 0u, 0u, 21474836u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        host.State.AmplitudeCoef[0] = c.coef;
        host.State.PhaseCorrectionCode[0] = c.correction;
        host.State.TimeFactor = c.timeFactor;
        TRegime& r = regime(QStringLiteral("[VectorDiagram]\n") + QString::fromLatin1(c.file));
        r.BuildAc();
        ASSERT_EQ(r.PayloadLength(), 24u);
        EXPECT_EQ(word32(r, 0), c.amplitude);
        EXPECT_EQ(word32(r, 8), c.phase);
        EXPECT_EQ(word32(r, 16), c.frequency);
        // The current channel has its own defaults.
        EXPECT_EQ(word32(r, 4), 0u);
        EXPECT_EQ(word32(r, 12), 0u);
        EXPECT_EQ(word32(r, 20), uint32_t(21474836 * c.timeFactor));
    }
}

// Params: primary-side rms amplitudes, radians and hertz, as the preview
// draws them.
TEST_F(RegimeManualTest, AcParamsAreWhatThePreviewDraws)
{
    host.Ratios[1] = 2.0;
    host.State.AmplitudeCoef[0] = 0.9;  // calibration is no part of the set value
    TRegime& r = regime(QStringLiteral("[VectorDiagram]\nAC0=2147483647\nAC1=1073741824\nf0=21474836\nf1=42949673\n"
                                       "Phase0=0.5\nPhase1=-1\n"));
    r.BuildAc();
    ASSERT_EQ(r.Params.size(), 6u);
    EXPECT_NEAR(r.Params[0], 150.0, 1e-6);
    EXPECT_NEAR(r.Params[1], 20.0, 1e-6);  // 10 A at the output x 2
    EXPECT_EQ(r.Params[2], 0.5);
    EXPECT_EQ(r.Params[3], -1.0);
    EXPECT_NEAR(r.Params[4], 50.0, 1e-5);
    EXPECT_NEAR(r.Params[5], 100.0, 1e-5);
}

// An amplitude beyond the window's maximum x ratio is held there in the
// payload as in the preview: the test set puts out what the chart shows.
TEST_F(RegimeManualTest, AnAcAmplitudeBeyondTheMaximumIsHeldInThePayloadToo)
{
    struct Case {
        double maximum, ratio, coef;
        double held;        // Params[0]
        uint32_t word;      // U amplitude word
    };
    const Case cases[] = {
        {150.0, 1.0, 1.0, 150.0, 2147483648u},  // 200 V asked: the code of 150 V
        {150.0, 1.0, 0.9, 150.0, 1932735283u},
        {75.0, 2.0, 1.0, 150.0, 1073741824u},   // 400 V primary asked, 150 V allowed: 75 V out
        {250.0, 1.0, 1.0, 200.0, 2863311530u},  // within the maximum: the file's code
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maximum);
        host.Maxima[0] = c.maximum;
        host.Ratios[0] = c.ratio;
        host.State.AmplitudeCoef[0] = c.coef;
        // 2863311530 is 200 V at the output of a 300 V full scale.
        TRegime& r = regime(QStringLiteral("[VectorDiagram]\nAC0=-1431655766\n"));
        r.BuildAc();
        EXPECT_NEAR(r.Params[0], c.held, 1e-6);
        EXPECT_EQ(word32(r, 0), c.word);
    }
}

TEST_F(RegimeManualTest, DcLevelsAreHeldWithinTheMaximumWithoutRatio)
{
    struct Case {
        const char* file;
        double level[2];
        uint16_t word[2];
    };
    // Peak values 300 x sqrt 2 and 40 x sqrt 2; maxima 150 V and 40 A.
    const Case cases[] = {
        {"DC0=200\nDC1=5\n", {150.0, 5.0}, {21183, 29872}},
        {"DC0=-200\nDC1=-5\n", {-150.0, -5.0}, {44353, 35664}},
        {"DC0=10\n", {10.0, 0.0}, {31996, 32768}},
        {"", {0.0, 0.0}, {32768, 32768}},
    };
    host.Maxima[0] = 150.0;
    host.Ratios[0] = 3.0;  // the direct outputs have none
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        TRegime& r = regime(QStringLiteral("[VectorDiagram]\n") + QString::fromLatin1(c.file));
        r.BuildDc();
        ASSERT_EQ(r.Params.size(), 2u);
        ASSERT_EQ(r.PayloadLength(), 4u);
        for (int ch = 0; ch < 2; ++ch) {
            EXPECT_EQ(r.Params[ch], c.level[ch]) << ch;
            EXPECT_EQ(word16(r, 2 * ch), c.word[ch]) << ch;
        }
    }
}

TEST_F(RegimeManualTest, AcAndDcTogetherAreTheAcBlockThenTheDcWords)
{
    host.Maxima[0] = 150.0;
    const QString file = QStringLiteral("[VectorDiagram]\nAC0=-1431655766\nAC1=5000\nf0=42949673\nPhase1=1.5707963267948966\n"
                                        "DC0=200\nDC1=-5\n");
    TRegime& ac = regime(file);
    ac.BuildAc();
    const std::vector<uint8_t> acPayload = ac.Payload;
    const std::vector<double> acParams = ac.Params;
    TRegime& dc = regime(file);
    dc.BuildDc();
    const std::vector<uint8_t> dcPayload = dc.Payload;

    TRegime& both = regime(file);
    both.BuildAcDc();
    ASSERT_EQ(both.PayloadLength(), 28u);
    EXPECT_EQ(std::vector<uint8_t>(both.Payload.begin(), both.Payload.begin() + 24), acPayload);
    EXPECT_EQ(std::vector<uint8_t>(both.Payload.begin() + 24, both.Payload.end()), dcPayload);
    ASSERT_EQ(both.Params.size(), 8u);
    EXPECT_EQ(std::vector<double>(both.Params.begin(), both.Params.begin() + 6), acParams);
    EXPECT_EQ(both.Params[6], 150.0);
    EXPECT_EQ(both.Params[7], -5.0);
    EXPECT_EQ(word32(both, 0), 2147483648u);  // held at 150 V here too
}

// The DC ramp: mask bit 6 for U and 7 for I when a level moves, the length
// of the slower channel unless a time is given.
TEST_F(RegimeManualTest, DcRamps)
{
    struct Case {
        const char* name;
        const char* file;
        double time;
        uint8_t mask;
        double seconds;
        uint16_t rateWord[2];
    };
    const Case cases[] = {
        {"0 to 10 V at 2 V/s", "DC0=0\nDC2=10\nDC4=2\n", -1.0, 0x40, 5.0, {1236, 0}},
        {"a given time", "DC0=0\nDC2=10\nDC4=2\n", 3.0, 0x40, 3.0, {1236, 0}},
        {"no rate", "DC0=0\nDC2=10\nDC4=0\n", -1.0, 0x00, 0.0, {0, 0}},
        {"downwards, both", "DC0=10\nDC2=0\nDC4=2\nDC1=1\nDC3=3\nDC5=0.25\n", -1.0, 0xC0, 8.0, {1236, 1159}},
        {"a negative rate runs at its size", "DC0=0\nDC2=10\nDC4=-2\n", -1.0, 0x40, 5.0, {1236, 0}},
        {"end beyond the maximum", "DC0=0\nDC2=400\nDC4=100\n", -1.0, 0x40, 3.0, {61788, 0}},
        {"a length beyond the longest regime", "DC0=-300\nDC2=300\nDC4=0.1\n", -1.0, 0x40, TRegime::MaxSeconds, {62, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TRegime& r = regime(QStringLiteral("[Coordinates]\n") + QString::fromLatin1(c.file));
        r.BuildDcRamp(c.time);
        ASSERT_EQ(r.PayloadLength(), 13u);
        ASSERT_EQ(r.Params.size(), 6u);
        EXPECT_EQ(r.Payload[0], c.mask);
        EXPECT_EQ(word16(r, 9), c.rateWord[0]);
        EXPECT_EQ(word16(r, 11), c.rateWord[1]);
        EXPECT_DOUBLE_EQ(r.RequestedTime, c.seconds);
    }
    // Levels: 0 and 10 V.
    TRegime& r = regime(QStringLiteral("[Coordinates]\nDC0=0\nDC2=10\nDC4=2\nDC1=-5\nDC3=-5\n"));
    r.BuildDcRamp();
    EXPECT_EQ(word16(r, 1), 32768);
    EXPECT_EQ(word16(r, 3), 35664);
    EXPECT_EQ(word16(r, 5), 31996);
    EXPECT_EQ(word16(r, 7), 35664);
    EXPECT_EQ(r.Params, (std::vector<double>{0, -5, 10, -5, 2, 0}));
}

// A rate whose 16-bit word would overflow runs at the fastest the word
// holds, and the preview ramps at that rate too.
TEST_F(RegimeManualTest, ADcRateBeyondItsWordIsHeldAtTheFastestThatFits)
{
    const double fastest = 65535.0 * 300.0 * std::sqrt(2.0) / (8.0 * 32768.0);  // 106.07 V/s
    TRegime& r = regime(QStringLiteral("[Coordinates]\nDC0=0\nDC2=200\nDC4=200\n"));
    r.BuildDcRamp();
    EXPECT_EQ(word16(r, 9), 0xFFFF);
    EXPECT_NEAR(r.Params[4], fastest, 1e-9);
    EXPECT_NEAR(r.RequestedTime, 200.0 / fastest, 1e-9);
    EXPECT_EQ(r.Payload[0], 0x40);
    // The chart ramps at the held rate: one second in, 106 V, not 200.
    r.Type = regimeDcRamp;
    r.DrawPreview();
    const size_t oneSecond = r.PreviewU->lowerBound(1.0);
    ASSERT_LT(oneSecond, r.PreviewU->size());
    EXPECT_NEAR(r.PreviewU->value(oneSecond), fastest, 1e-3);
}

// The AC ramp: start, end and rate blocks; a mask bit for every word that
// moves; the length of the slowest quantity.
TEST_F(RegimeManualTest, AnAcRampLastsAsLongAsItsSlowestQuantity)
{
    TRegime& r = regime(QStringLiteral("[Coordinates]\nAC0=0\nAC2=100\nAC4=50\nf0=50\nf2=60\nf4=1\n"));
    r.BuildAcRamp();
    ASSERT_EQ(r.PayloadLength(), 73u);
    ASSERT_EQ(r.Params.size(), 18u);
    EXPECT_EQ(r.Payload[0], 0x11);  // U amplitude and U frequency
    EXPECT_DOUBLE_EQ(r.RequestedTime, 10.0);
    EXPECT_EQ(r.DurationTicks, 100000u);
    // Start block, end block, rate block.
    EXPECT_EQ(word32(r, 1), 0u);
    EXPECT_EQ(word32(r, 1 + 16), 21474836u);  // 50 Hz
    EXPECT_EQ(word32(r, 25), 1431655765u);    // 100 V of 300
    EXPECT_EQ(word32(r, 25 + 16), 25769804u); // 60 Hz
    EXPECT_EQ(word32(r, 49), 2863311530u);    // 50 V/s
    EXPECT_EQ(word32(r, 49 + 16), 1717987u);  // 1 Hz/s
    // The current keeps its defaults: no amplitude, 50 Hz throughout.
    EXPECT_EQ(word32(r, 1 + 20), 21474836u);
    EXPECT_EQ(word32(r, 25 + 20), 21474836u);
    EXPECT_EQ(word32(r, 49 + 20), 0u);
    EXPECT_EQ(r.Params, (std::vector<double>{0, 0, 0, 0, 50, 50, 100, 0, 0, 0, 60, 50, 50, 0, 0, 0, 1, 0}));

    r.BuildAcRamp(2.5);
    EXPECT_DOUBLE_EQ(r.RequestedTime, 2.5);
}

TEST_F(RegimeManualTest, AnAcRampStartsAtTheWindowsLimit)
{
    host.Maxima[0] = 150.0;
    host.Ratios[0] = 2.0;
    TRegime& r = regime(QStringLiteral("[Coordinates]\nAC0=400\nAC2=500\nAC4=10\nf0=55\nf2=55\n"));
    r.BuildAcRamp();
    EXPECT_EQ(r.Params[0], 300.0);
    EXPECT_EQ(r.Params[6], 300.0);
    EXPECT_EQ(r.Params[4], 55.0);
    EXPECT_EQ(word32(r, 1), 2147483648u);    // 300 V primary of 600
    EXPECT_EQ(word32(r, 1 + 16), 23622320u); // 55 Hz stays
    EXPECT_EQ(r.Payload[0], 0x00);           // nothing moves
    EXPECT_EQ(r.RequestedTime, 0.0);
}

TEST_F(RegimeManualTest, AcRampPhasesAndNegativeRates)
{
    host.State.PhaseCorrectionCode[1] = 100;
    // I phase from 0 to pi/2 at -pi/8 rad/s: the phase rate keeps its sign;
    // U amplitude falls at a rate written negative, which runs at its size.
    TRegime& r = regime(QStringLiteral("[Coordinates]\nPhase1=0\nPhase3=1.5707963267948966\nPhase5=-0.39269908169872414\n"
                                       "AC0=30\nAC2=0\nAC4=-10\n"));
    r.BuildAcRamp();
    EXPECT_EQ(r.Payload[0], 0x09);
    EXPECT_EQ(word32(r, 1 + 12), 100u);
    EXPECT_EQ(word32(r, 25 + 12), 0x40000000u + 100u);
    EXPECT_EQ(word32(r, 49 + 12), 0xC0000000u);  // 4 x -pi/8 / pi x 2^31, two's complement
    EXPECT_EQ(r.Params[12], 10.0);
    EXPECT_EQ(r.Params[15], -0.39269908169872414);
    EXPECT_DOUBLE_EQ(r.RequestedTime, 4.0);  // the phase's 4 s against the amplitude's 3 s
}

TEST_F(RegimeManualTest, EachBuilderReplacesWhatTheRegimeHeld)
{
    TRegime& r = regime(QStringLiteral("[VectorDiagram]\nAC0=5\n[Coordinates]\nDC2=1\nDC4=1\n"));
    r.BuildAcRamp();
    r.BuildDcRamp();
    EXPECT_EQ(r.PayloadLength(), 13u);
    EXPECT_EQ(r.Params.size(), 6u);
    r.BuildAcDc();
    EXPECT_EQ(r.PayloadLength(), 28u);
    EXPECT_EQ(r.Params.size(), 8u);
    r.BuildDc();
    EXPECT_EQ(r.PayloadLength(), 4u);
    EXPECT_EQ(r.Params.size(), 2u);
    r.BuildAc();
    EXPECT_EQ(r.PayloadLength(), 24u);
    EXPECT_EQ(r.Params.size(), 6u);
}

// A manual-control file added by hand: the sub-mode dialog proposes the
// mode manual control was in; OK takes the item chosen, any other close
// takes that mode, so a cancelled dialog never gives a ramp.
TEST_F(RegimeManualTest, TheSubModeDialogChoosesTheTypeOfAFileAddedByHand)
{
    struct Case {
        const char* mode;  // [VectorDiagram] AC_or_DC; nullptr: missing
        std::optional<int> answer;
        int proposed;
        uint8_t type;
        uint32_t payload;
    };
    const Case cases[] = {
        {"0", 0, 0, regimeAc, 24},
        {"1", 1, 1, regimeDc, 4},
        {"2", 2, 2, regimeAcDc, 28},
        {"0", 3, 0, regimeAcRamp, 73},
        {"1", 4, 1, regimeDcRamp, 13},
        {"2", -1, 2, 0, 0},
        {"0", std::nullopt, 0, regimeAc, 24},
        {"1", std::nullopt, 1, regimeDc, 4},
        {"2", std::nullopt, 2, regimeAcDc, 28},
        {"5", std::nullopt, 5, 0, 0},
        {"-1", std::nullopt, -1, 0, 0},
        {nullptr, std::nullopt, 0, regimeAc, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode ? c.mode : "missing") + " answered " + (c.answer ? std::to_string(*c.answer) : "cancel"));
        host.SubModeAnswer = c.answer;
        host.subModeAsked = 0;
        const QString mode = c.mode ? QStringLiteral("AC_or_DC=%1\n").arg(QString::fromLatin1(c.mode)) : QString();
        TRegime r(host);
        r.LoadFromSetup(setupText(QStringLiteral("[Head]\nUnit=ManualMode\n[VectorDiagram]\n") + mode
                                  + QStringLiteral("[Coordinates]\nDC2=10\nDC4=2\n")),
                        0);
        EXPECT_EQ(host.subModeAsked, 1);
        EXPECT_EQ(host.proposedSubMode, c.proposed);
        EXPECT_EQ(r.Type, c.type);
        EXPECT_EQ(r.PayloadLength(), c.payload);
    }
}

// The mode list names the type: no dialog, and a ramp takes its own length.
TEST_F(RegimeManualTest, ATypeFromTheModeListNeedsNoDialog)
{
    const uint8_t types[] = {regimeAc, regimeDc, regimeAcDc, regimeAcRamp, regimeDcRamp};
    for (uint8_t type : types) {
        TRegime r(host);
        r.LoadFromSetup(setupText(QStringLiteral("[Head]\nUnit=ManualMode\n[VectorDiagram]\nAC_or_DC=1\n"
                                                 "[Coordinates]\nDC2=10\nDC4=2\n")),
                        type);
        EXPECT_EQ(host.subModeAsked, 0);
        EXPECT_EQ(r.Type, type);
        EXPECT_EQ(r.PayloadLength(), uint32_t(regimePayloadSize(type, 0)));
        if (type == regimeDcRamp) {
            EXPECT_EQ(r.DurationTicks, 50000u);  // 0 to 10 V at 2 V/s
            EXPECT_EQ(r.Duration(), 5.0);
        }
    }
}

} // namespace

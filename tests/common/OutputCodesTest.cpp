/*
 * Checks the arithmetic that turns amplitudes, frequencies, phases, DC levels, samples and times
 * into integer device words, and the functions that turn such words back. The first tests run
 * tables of labelled rows through one comparison helper, with the wanted words mostly written as
 * literals so that they do not depend on the code under test. The last two encode a value, decode
 * it and allow a small error. Rounding is kept apart from truncation, and saturation at the ends
 * of a range from the wrapping of phases.
 */
#include "common/OutputCodes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr double Pi = 3.14159265358979323846;
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();
// About 424.26. DC and sample codes are scaled by the peak, whereas amplitude codes take the plain
// full scale of 300.
const double Peak300 = 300 * std::sqrt(2.0);

// Returns radians for an angle given in degrees, since the phase encoders take radians.
double degrees(double d) { return d * Pi / 180.0; }

// One table row. The 64-bit fields hold 16-bit and 32-bit words alike without losing bits, so one
// helper serves every converter.
struct Code {
    const char* what;
    uint64_t got;
    uint64_t want;
};

void expectCodes(const std::vector<Code>& codes)
{
    // EXPECT lets the loop go on after a mismatch, so one run reports every wrong row by its
    // label.
    for (const Code& c : codes)
        EXPECT_EQ(c.got, c.want) << c.what;
}

TEST(OutputCodes, ExamplesOfTheBlocks)
{
    // Where rounding happens decides the last digit. 50 Hz is 50 x 2^32 / 10000 = 21474836.48;
    // times 1.05 that rounds to 22548578, but the manual path scales the already rounded 21474836
    // and truncates 22548577.8 to 22548577. DC and sample words are inverted around 0x8000: +100 V
    // is 32768 - 7723 = 25045 and -100 V is 32768 + 7723 = 40491. Times are divided by the time
    // factor, 10000 ticks a second: 10000 / 1.1 = 9090.9.
    expectCodes({
        {"amplitude at full scale", amplitudeCode(300, 300, 1, 1), 0xFFFFFFFFu},
        {"amplitude at full scale x ratio", amplitudeCode(30000, 300, 100, 1), 0xFFFFFFFFu},
        {"amplitude at half scale (2147483647.5)", amplitudeCode(150, 300, 1, 1), 0x80000000u},
        {"amplitude with coefficient 0.9", amplitudeCode(20, 40, 1, 0.9), 1932735283u}, // 1932735282.75
        {"manual base amplitude at half scale", baseAmplitudeCode(20, 40, 1), 0x80000000u},
        {"50 Hz", frequencyCode(50, 1.0), 21474836u},
        {"1 Hz", frequencyCode(1, 1.0), 429497u},
        {"1000 Hz", frequencyCode(1000, 1.0), 429496730u},
        {"manual 50 Hz at time factor 1.05, truncated", calibratedWord(21474836, 1.05), 22548577u},
        {"relay 50 Hz at time factor 1.05, rounded", frequencyCode(50, 1.05), 22548578u},
        {"phase 180 degrees, rounded", phaseCodeRounded(degrees(180)), 0x80000000u},
        {"phase 180 degrees, truncated", phaseCodeTruncated(degrees(180)), 0x80000000u},
        {"phase 90 degrees", phaseCodeRounded(degrees(90)), 0x40000000u},
        {"phase -90 degrees, rounded", phaseCodeRounded(degrees(-90)), 0xC0000000u},
        {"phase -90 degrees, truncated", phaseCodeTruncated(degrees(-90)), 0xC0000000u},
        {"phase 450 degrees is one turn on", phaseCodeRounded(degrees(450)), 0x40000000u},
        {"phase -450 degrees", phaseCodeTruncated(degrees(-450)), 0xC0000000u},
        {"phase code 0.7 rounded", phaseCodeRounded(0.7 * Pi / TwoPow31), 1u},
        {"phase code 0.7 truncated", phaseCodeTruncated(0.7 * Pi / TwoPow31), 0u},
        {"phase code -0.7 rounded", phaseCodeRounded(-0.7 * Pi / TwoPow31), 0xFFFFFFFFu},
        {"phase code -0.7 truncated", phaseCodeTruncated(-0.7 * Pi / TwoPow31), 0u},
        {"correction carries past 0xFFFFFFFF", addPhase(0xFFFFFF00u, 0x200), 0x100u},
        {"negative correction borrows below 0", addPhase(0x100u, -0x200), 0xFFFFFF00u},
        {"DC zero", dcWord(0, Peak300, 1), 0x8000u},
        {"DC +100 V at 300 V", dcWord(100, Peak300, 1), 25045u},
        {"DC -100 V at 300 V", dcWord(-100, Peak300, 1), 40491u},
        {"DC -0 V", dcWord(-0.0, Peak300, 1), 0x8000u},
        {"sample at +peak", sampleCode(Peak300 * 2, Peak300, 2, 1), 0u},
        {"sample at zero", sampleCode(0, Peak300, 2, 1), 32768u},
        {"sample at half peak", sampleCode(Peak300, Peak300, 2, 1), 16384u},
        {"0.5 s in ticks, rounded", secondsToTicksRounded(0.5, 1.0), 5000u},
        {"1 s at time factor 1.1, rounded (9090.9)", secondsToTicksRounded(1.0, 1.1), 9091u},
        {"1 s at time factor 1.1, truncated", secondsToTicksTruncated(1.0, 1.1), 9090u},
    });
}

// A typed time (four decimals) that comes to whole ticks keeps every tick,
// although its binary value lies a hair below; real fractions are dropped.
TEST(OutputCodes, TruncatedTicksOfTypedTimes)
{
    // The rows bound the tolerance from both sides: 0.0003 s must give 3 ticks, yet 0.00019 s,
    // which is 1.9 ticks, must stay at 1. Rounding to nearest would fail the second.
    expectCodes({
        {"0.0003 s", secondsToTicksTruncated(0.0003, 1.0), 3u},
        {"0.0029 s", secondsToTicksTruncated(0.0029, 1.0), 29u},
        {"0.102 s", secondsToTicksTruncated(0.102, 1.0), 1020u},
        {"0.5 s + 0.25 s", secondsToTicksTruncated(0.5 + 0.25, 1.0), 7500u},
        {"0.1 s + 0.2 s", secondsToTicksTruncated(0.1 + 0.2, 1.0), 3000u},
        {"1800 s", secondsToTicksTruncated(1800.0, 1.0), 18000000u},
        {"0.5 s at 1.1 (4545.45)", secondsToTicksTruncated(0.5, 1.1), 4545u},
        {"0.75 s at 1.1 (6818.18)", secondsToTicksTruncated(0.75, 1.1), 6818u},
        {"0.0011 s at 1.1", secondsToTicksTruncated(0.0011, 1.1), 10u},
        {"0.0009 s at 0.9", secondsToTicksTruncated(0.0009, 0.9), 10u},
        {"1800 s at 0.9", secondsToTicksTruncated(1800.0, 0.9), 20000000u},
        {"half a tick", secondsToTicksTruncated(0.00005, 1.0), 0u},
        {"0.00019 s", secondsToTicksTruncated(0.00019, 1.0), 1u},
        {"negative", secondsToTicksTruncated(-0.0003, 1.0), 0u},
        {"not a number", secondsToTicksTruncated(NaN, 1.0), 0u},
    });

    // Every typed time up to 30 s at the time factors whose ticks are exact
    // fractions: n / 10000 s at k / 10 gives 10 n / k ticks, fraction dropped.
    for (const int k : {9, 10, 11}) {
        // Mismatches are counted instead of asserted one by one, so a broken conversion prints one
        // line per time factor and not up to 300001.
        int wrong = 0;
        for (int64_t n = 0; n <= 300000; ++n) {
            const double seconds = double(n) / 10000.0; // as the field stores it
            // Integer division gives the exact answer without floating point: n = 5000 at k = 11
            // is 50000 / 11 = 4545. It also limits the tolerance, because n = 1 at k = 11 is 10/11
            // of a tick and must still give 0.
            if (secondsToTicksTruncated(seconds, k / 10.0) != uint32_t(10 * n / k))
                ++wrong;
        }
        EXPECT_EQ(wrong, 0) << "time factor " << k / 10.0;
    }
}

TEST(OutputCodes, CodesSaturateInsteadOfWrapping)
{
    // Plain amplitude, frequency and time words take 0 for negative or NaN input and the top word
    // for too much. In the inverted DC and sample words, too much positive gives 0, too much
    // negative 0xFFFF, and NaN the zero level 0x8000. Minus the peak is 32768 + 32768 = 65536, one
    // more than 16 bits hold, so it is clamped to 0xFFFF; wrapped, it would become 0, the opposite
    // extreme. An infinite phase has no end of range to go to and gives 0.
    expectCodes({
        {"amplitude over full scale", amplitudeCode(301, 300, 1, 1), 0xFFFFFFFFu},
        {"amplitude far over full scale", amplitudeCode(1e30, 300, 1, 1), 0xFFFFFFFFu},
        {"amplitude infinite", amplitudeCode(Inf, 300, 1, 1), 0xFFFFFFFFu},
        {"amplitude negative", amplitudeCode(-1, 300, 1, 1), 0u},
        {"amplitude -infinite", amplitudeCode(-Inf, 300, 1, 1), 0u},
        {"amplitude not a number", amplitudeCode(NaN, 300, 1, 1), 0u},
        {"amplitude over a zero full scale", amplitudeCode(1, 0, 1, 1), 0xFFFFFFFFu},
        {"zero amplitude over a zero full scale", amplitudeCode(0, 0, 1, 1), 0u},
        {"calibrated word over the top", calibratedWord(0xFFFFFFFFu, 1.1), 0xFFFFFFFFu},
        {"calibrated word negative factor", calibratedWord(1000, -1.0), 0u},
        {"frequency negative", frequencyCode(-50, 1.0), 0u},
        {"frequency huge", frequencyCode(1e12, 1.0), 0xFFFFFFFFu},
        {"frequency not a number", frequencyCode(NaN, 1.0), 0u},
        {"DC over the positive range", dcWord(2 * Peak300, Peak300, 1), 0u},
        {"DC over the negative range", dcWord(-2 * Peak300, Peak300, 1), 0xFFFFu},
        {"DC at minus the peak (65536)", dcWord(-Peak300, Peak300, 1), 0xFFFFu},
        {"DC not a number", dcWord(NaN, Peak300, 1), 0x8000u},
        {"DC infinite", dcWord(Inf, Peak300, 1), 0u},
        {"DC -infinite", dcWord(-Inf, Peak300, 1), 0xFFFFu},
        {"sample at minus the peak (65536)", sampleCode(-Peak300, Peak300, 1, 1), 0xFFFFu},
        {"sample far negative", sampleCode(-1e20, Peak300, 1, 1), 0xFFFFu},
        {"sample far positive", sampleCode(1e20, Peak300, 1, 1), 0u},
        {"sample -infinite", sampleCode(-Inf, Peak300, 1, 1), 0xFFFFu},
        {"sample not a number", sampleCode(NaN, Peak300, 1, 1), 0x8000u},
        {"phase not a number", phaseCodeRounded(NaN), 0u},
        {"phase infinite", phaseCodeTruncated(Inf), 0u},
        {"negative time in ticks", secondsToTicksRounded(-1.0, 1.0), 0u},
        {"huge time in ticks", secondsToTicksTruncated(1e9, 1.0), 0xFFFFFFFFu},
    });
}

TEST(OutputCodes, RoundingHalfAwayFromZero)
{
    // The limits are symmetric: minus infinity gives -INT64_MAX, not INT64_MIN, so a result can be
    // negated without overflow.
    const std::pair<double, int64_t> cases[] = {
        {2.5, 3},
        {-2.5, -3},
        {0.5, 1},
        {-0.5, -1},
        {1.4999999999999998, 1},
        {0.49999999999999994, 0}, // largest double below 0.5: adding 0.5 would round it up
        {-0.49999999999999994, 0},
        {2147483647.5, 2147483648},
        {4503599627370497.0, 4503599627370497}, // odd integer where adding 0.5 rounds to even
        {-4503599627370497.0, -4503599627370497},
        {0.0, 0},
        {NaN, 0},
        {Inf, INT64_MAX},
        {1e300, INT64_MAX},
        {-Inf, -INT64_MAX},
    };
    for (const auto& [x, want] : cases)
        EXPECT_EQ(roundHalfAway(x), want) << x;
    // Truncation goes toward zero, so -2.9 gives -2 where a floor would give -3.
    EXPECT_EQ(truncToward(-2.9), -2);
    EXPECT_EQ(truncToward(2.9), 2);
    EXPECT_EQ(truncToward(NaN), 0);
}

TEST(OutputCodes, PhaseReadBack)
{
    // 59652323 is 5 degrees (2^32 x 5 / 360, fraction dropped). The two int32_t extremes force the
    // correction to wrap when it is added and again when it is taken off.
    const int32_t corrections[] = {0, 59652323, -59652323, INT32_MIN, INT32_MAX};
    for (int32_t corr : corrections) {
        // The word the test set holds for phase 0 reads back as 0, never 2 pi.
        EXPECT_EQ(phaseRadians(uint32_t(corr), corr), 0.0) << corr;
        EXPECT_EQ(phaseDegrees(uint32_t(corr), corr), 0.0) << corr;
        // 360 is left out because it encodes to the same word as 0. One code is 360 / 2^32, about
        // 8.4e-8 degrees, so the 1e-6 tolerance covers rounding and truncation.
        for (double deg : {0.0, 45.0, 90.0, 180.0, 270.0, 359.0}) {
            const uint32_t word = addPhase(phaseCodeRounded(degrees(deg)), corr);
            EXPECT_NEAR(phaseDegrees(word, corr), deg, 1e-6) << deg << " corr " << corr;
            EXPECT_NEAR(phaseRadians(word, corr), degrees(deg), 1e-8);
        }
        // Negative angles read back in [0, 360).
        const uint32_t word = addPhase(phaseCodeTruncated(degrees(-90)), corr);
        EXPECT_NEAR(phaseDegrees(word, corr), 270.0, 1e-6);
    }
    // The highest word is one step short of a full turn and must not reach 2 pi.
    EXPECT_LT(phaseRadians(0xFFFFFFFFu, 0), 2 * Pi);
}

TEST(OutputCodes, ValuesReadBackWithinHalfACode)
{
    struct Channel {
        double fullScale, ratio, coef;
    };
    // Each coefficient is at most 1, so a value at full scale still encodes without saturating,
    // which would spoil the half-step bound.
    const Channel channels[] = {{300, 1, 1}, {40, 1, 0.8}, {125, 100, 0.93}, {15, 2.5, 1}};
    for (const Channel& ch : channels) {
        const double peak = ch.fullScale * std::sqrt(2.0);
        for (double fraction : {0.0, 0.001, 0.25, 0.5, 0.999, 1.0}) {
            const double v = fraction * ch.fullScale * ch.ratio;
            const uint32_t word = amplitudeCode(v, ch.fullScale, ch.ratio, ch.coef);
            // The value of one code. For the first channel it is 300 / 4294967295, about 7e-8;
            // rounding may miss by half of it, and 1e-12 absorbs floating-point noise.
            const double step = ch.fullScale * ch.ratio / (ch.coef * FullScaleCode);
            EXPECT_NEAR(amplitudeValue(word, ch.fullScale, ch.ratio, ch.coef), v, step / 2 + 1e-12);
            // The base code takes no coefficient, and here a whole code of error is allowed.
            const uint32_t base = baseAmplitudeCode(v, ch.fullScale, ch.ratio);
            EXPECT_NEAR(baseAmplitudeValue(base, ch.fullScale, ch.ratio), v, ch.fullScale * ch.ratio / FullScaleCode);
        }
        for (double fraction : {-1.0, -0.5, 0.0, 0.3, 1.0}) {
            // With a coefficient of 1 the words run from about 6554 to 58982, well clear of the
            // clamps at both ends.
            const double v = fraction * peak * 0.8; // within the coefficient's reach
            const double step = peak / (ch.coef * 32768);
            EXPECT_NEAR(dcValue(dcWord(v, peak, ch.coef), peak, ch.coef), v, step / 2 + 1e-12) << v;
        }
    }
    for (double tf : {0.9, 1.0, 1.05, 1.1}) {
        for (double hz : {0.1, 1.0, 50.0, 60.0, 999.9, 1000.0}) {
            // The time factor multiplies the frequency code, so a larger factor makes the step
            // finer; at 1.0 it is about 2.3e-6 Hz.
            const double step = 10000 / (tf * TwoPow32);
            EXPECT_NEAR(frequencyValue(frequencyCode(hz, tf), tf), hz, step / 2 + 1e-12) << hz << " @ " << tf;
        }
        for (double s : {0.0, 0.0001, 0.5, 1.0, 3600.0}) {
            EXPECT_NEAR(ticksToSeconds(secondsToTicksRounded(s, tf), tf), s, 0.00005 * tf + 1e-12);
            // Only the upper side is checked: a truncated time may come out shorter than asked,
            // but not longer.
            EXPECT_LE(ticksToSeconds(secondsToTicksTruncated(s, tf), tf), s + 1e-12);
        }
    }
    EXPECT_DOUBLE_EQ(amplitudeValue(0xFFFFFFFFu, 300, 1, 1), 300.0);
    EXPECT_DOUBLE_EQ(dcValue(0x8000, Peak300, 1), 0.0);
    // The longest time a 32-bit tick word can hold, (2^32 - 1) / 10000 s, or about 119 hours.
    EXPECT_DOUBLE_EQ(ticksToSeconds(0xFFFFFFFFu, 1.0), 429496.7295);
}

} // namespace

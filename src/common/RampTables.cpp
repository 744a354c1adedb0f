/*
 * Builds the tables that describe output ramps: physical start, end and rate values become integer
 * words, which are then laid out as bytes. The two build functions call the word functions, which
 * apply the RampScales and rely on OutputCodes for rounding and limits. command then puts a code
 * and the channel mask in front of the encoded table. An AC table is always produced, while a DC
 * table is refused when a rate does not fit in 16 bits.
 */
#include "common/RampTables.h"

#include "common/ByteOrder.h"
#include "common/OutputCodes.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double Pi = 3.14159265358979323846;

// Anything other than 1 selects channel 0, which keeps the index inside the two-element scale
// arrays.
int chOf(int ch) { return ch == 1 ? 1 : 0; }

uint32_t saturateMagnitude(int64_t v)
{
    return static_cast<uint32_t>(std::clamp<int64_t>(v, 0, 0xFFFFFFFFll));
}

// Fractions of a scale that is zero or damaged would divide by zero; such
// a channel gets no speed at all instead of an infinite one.
double safeDivide(double num, double den)
{
    // The negated test also catches a NaN divisor, for which den <= 0.0 would be false.
    if (!(den > 0.0) || !std::isfinite(den))
        return 0.0;
    return num / den;
}

} // namespace

// A bit is set only where the start and end words differ and the rate word is not 0. Words are
// compared, so two values that round to the same code count as no ramp.
uint8_t TAcRampTable::channelMask() const
{
    uint8_t mask = 0;
    for (int i = 0; i < 6; ++i)
        if (Start.word(i) != End.word(i) && Rate[i] != 0)
            mask |= uint8_t(1u << i);
    return mask;
}

void TAcRampTable::encodeTo(uint8_t* p) const
{
    Start.encodeTo(p);
    End.encodeTo(p + TOutputBlock::Size);
    // The rates follow the two 24-byte blocks, from offset 48, in the same word order.
    for (int i = 0; i < 6; ++i)
        putU32(p + 2 * TOutputBlock::Size + 4 * i, Rate[i]);
}

std::array<uint8_t, TAcRampTable::Size> TAcRampTable::bytes() const
{
    std::array<uint8_t, Size> out{};
    encodeTo(out.data());
    return out;
}

TAcRampTable TAcRampTable::decode(const uint8_t* p)
{
    TAcRampTable t;
    t.Start = TOutputBlock::decode(p);
    t.End = TOutputBlock::decode(p + TOutputBlock::Size);
    for (int i = 0; i < 6; ++i)
        t.Rate[i] = getU32(p + 2 * TOutputBlock::Size + 4 * i);
    return t;
}

std::vector<uint8_t> TAcRampTable::command() const
{
    std::vector<uint8_t> out(2 + Size);
    out[0] = RampAcCommandCode;
    out[1] = channelMask();
    encodeTo(out.data() + 2);
    return out;
}

uint8_t TDcRampTable::channelMask() const
{
    uint8_t mask = 0;
    // Bits 6 and 7 (0x40 for U, 0x80 for I) stay clear of the AC mask's bits 0 to 5.
    for (int ch = 0; ch < 2; ++ch)
        if (Start[ch] != End[ch] && Rate[ch] != 0)
            mask |= uint8_t(0x40u << ch);
    return mask;
}

void TDcRampTable::encodeTo(uint8_t* p) const
{
    // Grouped by kind rather than by channel: starts at 0 and 2, ends at 4 and 6, rates at 8 and
    // 10.
    for (int ch = 0; ch < 2; ++ch) {
        putU16(p + 2 * ch, Start[ch]);
        putU16(p + 4 + 2 * ch, End[ch]);
        putU16(p + 8 + 2 * ch, Rate[ch]);
    }
}

std::array<uint8_t, TDcRampTable::Size> TDcRampTable::bytes() const
{
    std::array<uint8_t, Size> out{};
    encodeTo(out.data());
    return out;
}

TDcRampTable TDcRampTable::decode(const uint8_t* p)
{
    TDcRampTable t;
    for (int ch = 0; ch < 2; ++ch) {
        t.Start[ch] = getU16(p + 2 * ch);
        t.End[ch] = getU16(p + 4 + 2 * ch);
        t.Rate[ch] = getU16(p + 8 + 2 * ch);
    }
    return t;
}

std::vector<uint8_t> TDcRampTable::command() const
{
    std::vector<uint8_t> out(2 + Size);
    out[0] = RampDcCommandCode;
    out[1] = channelMask();
    encodeTo(out.data() + 2);
    return out;
}

uint32_t rampAmplitudeWord(double amplitude, int ch, const RampScales& s)
{
    ch = chOf(ch);
    return amplitudeCode(amplitude, s.fullScale[ch], s.ratio[ch], s.amplitudeCoef[ch]);
}

uint32_t rampPhaseWord(double radians, int ch, const RampScales& s)
{
    ch = chOf(ch);
    // The correction is added before rounding, as one sum; the low 32 bits
    // of the result are the word.
    const int64_t v = roundHalfAway(radians / Pi * TwoPow31 + s.phaseCorrection[ch]);
    // Negative angles wrap here: with no correction, -pi/2 rounds to -2^30 and becomes 0xC0000000.
    return static_cast<uint32_t>(static_cast<uint64_t>(v));
}

uint32_t rampFrequencyWord(double hz, const RampScales& s)
{
    return frequencyCode(hz, s.timeFactor);
}

// Codes the magnitude only, so 10 and -10 per second give the same word. With full scale 100 and
// the other scales 1, 10 per second gives 0.4 x (2^32 - 1) = 1717986918.
uint32_t rampAmplitudeRateWord(double perSecond, int ch, const RampScales& s)
{
    ch = chOf(ch);
    const double scaled =
        safeDivide(s.timeFactor * 4.0 * s.amplitudeCoef[ch] * std::fabs(perSecond) * FullScaleCode,
                   s.fullScale[ch] * s.ratio[ch]);
    return saturateMagnitude(roundHalfAway(scaled));
}

uint32_t rampPhaseRateWord(double radiansPerSecond, const RampScales& s)
{
    // The sign is kept, unlike in the other rates. At timeFactor 1, pi/8 per second gives 2^30,
    // while pi per second gives 2^33 and is held at 0x7FFFFFFF.
    const int64_t v = roundHalfAway(radiansPerSecond * 4.0 / Pi * TwoPow31 * s.timeFactor);
    // A turn rate beyond half a turn per tick group cannot be meant; hold it
    // in the signed range rather than flip its direction.
    const int64_t held = std::clamp<int64_t>(v, -0x7FFFFFFFll, 0x7FFFFFFFll);
    return static_cast<uint32_t>(static_cast<int32_t>(held));
}

uint32_t rampFrequencyRateWord(double hzPerSecond, const RampScales& s)
{
    // The time factor enters squared. At timeFactor 1, 1 Hz per second gives 1717986.9, rounded to
    // 1717987.
    const double scaled = s.timeFactor * s.timeFactor * 4.0 * std::fabs(hzPerSecond) * TwoPow32 * DeviceTickSeconds;
    return saturateMagnitude(roundHalfAway(scaled));
}

// Higher volts give a lower word: with peak 10 and coefficient 1, 5 V is 16384 and -5 V is 49152.
uint16_t rampDcLevelWord(double volts, int ch, const RampScales& s)
{
    ch = chOf(ch);
    return dcWord(volts, s.peak[ch], s.amplitudeCoef[ch]);
}

std::optional<uint16_t> rampDcRateWord(double perSecond, int ch, const RampScales& s)
{
    ch = chOf(ch);
    const double scaled =
        safeDivide(std::fabs(perSecond) * s.timeFactor * 8.0 * s.amplitudeCoef[ch] * 32768.0, s.peak[ch]);
    const int64_t v = roundHalfAway(scaled);
    // Refused rather than saturated. With peak 10 and the other scales 1, 1 per second gives
    // 26214, but 3 gives 78643 and does not fit.
    if (v > 0xFFFF)
        return std::nullopt;
    return static_cast<uint16_t>(v);
}

// The inverse of rampDcRateWord at word 65535: about 2.5 per second for peak 10 with the other
// scales 1.
double maxDcRampRate(int ch, const RampScales& s)
{
    ch = chOf(ch);
    return safeDivide(65535.0 * s.peak[ch], s.timeFactor * 8.0 * s.amplitudeCoef[ch] * 32768.0);
}

TAcRampTable buildAcRampTable(const AcRampInput& in, const RampScales& s)
{
    TAcRampTable t;
    for (int ch = 0; ch < 2; ++ch) {
        t.Start.Amplitude[ch] = rampAmplitudeWord(in.amplitude[ch].start, ch, s);
        t.End.Amplitude[ch] = rampAmplitudeWord(in.amplitude[ch].end, ch, s);
        t.Rate[ch] = rampAmplitudeRateWord(in.amplitude[ch].rate, ch, s);
        t.Start.Phase[ch] = rampPhaseWord(in.phase[ch].start, ch, s);
        t.End.Phase[ch] = rampPhaseWord(in.phase[ch].end, ch, s);
        // Rate is indexed like TOutputBlock::word (amplitudes 0 and 1, phases 2 and 3, frequencies
        // 4 and 5), because channelMask pairs the two by index.
        t.Rate[2 + ch] = rampPhaseRateWord(in.phase[ch].rate, s);
        t.Start.Frequency[ch] = rampFrequencyWord(in.frequency[ch].start, s);
        t.End.Frequency[ch] = rampFrequencyWord(in.frequency[ch].end, s);
        t.Rate[4 + ch] = rampFrequencyRateWord(in.frequency[ch].rate, s);
    }
    return t;
}

std::optional<TDcRampTable> buildDcRampTable(const DcRampInput& in, const RampScales& s)
{
    TDcRampTable t;
    for (int ch = 0; ch < 2; ++ch) {
        t.Start[ch] = rampDcLevelWord(in.level[ch].start, ch, s);
        t.End[ch] = rampDcLevelWord(in.level[ch].end, ch, s);
        const std::optional<uint16_t> rate = rampDcRateWord(in.level[ch].rate, ch, s);
        // One rate that does not fit drops the whole table, so no half-filled one is returned.
        if (!rate)
            return std::nullopt;
        t.Rate[ch] = *rate;
    }
    return t;
}

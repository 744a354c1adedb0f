#include "common/OutputCodes.h"

#include <cmath>
#include <limits>

namespace {

constexpr double Pi = 3.14159265358979323846;

// Both limits are exactly representable, so the comparisons are exact.
constexpr double Int64Max = 9223372036854775807.0;

int64_t clampToInt64(double x)
{
    if (std::isnan(x))
        return 0;
    if (x >= Int64Max)
        return std::numeric_limits<int64_t>::max();
    if (x <= -Int64Max)
        return std::numeric_limits<int64_t>::min() + 1;
    return static_cast<int64_t>(x);
}

uint32_t saturate32(int64_t v)
{
    if (v < 0)
        return 0;
    if (v > 0xFFFFFFFFll)
        return 0xFFFFFFFFu;
    return static_cast<uint32_t>(v);
}

uint16_t saturate16(int64_t v)
{
    if (v < 0)
        return 0;
    if (v > 0xFFFF)
        return 0xFFFF;
    return static_cast<uint16_t>(v);
}

// 32768 - rounded(scaled) in 0..65535. The rounded term is limited first:
// a huge or infinite value would overflow the subtraction itself.
uint16_t offsetBinary(double scaled)
{
    const int64_t term = roundHalfAway(scaled);
    if (term >= 32768)
        return 0;
    if (term <= -32768)
        return 0xFFFF;
    return saturate16(32768 - term);
}

// Low 32 bits of the two's complement, for codes that wrap by nature.
uint32_t wrap32(double x)
{
    if (!std::isfinite(x))
        return 0;
    const double turns = std::fmod(x, TwoPow32); // keeps the value inside int64 range
    return static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(turns)));
}

// A quotient whose divisor may be zero (a damaged full scale, ratio or
// coefficient): what IEEE division would give, without dividing by zero, so
// the codes saturate exactly as for any value far out of range.
double quotient(double num, double den)
{
    if (den != 0.0)
        return num / den;
    if (num == 0.0 || std::isnan(num) || std::isnan(den))
        return std::numeric_limits<double>::quiet_NaN();
    return (std::signbit(num) != std::signbit(den)) ? -std::numeric_limits<double>::infinity()
                                                     : std::numeric_limits<double>::infinity();
}

} // namespace

int64_t roundHalfAway(double x)
{
    // std::round is exact; floor(x + 0.5) is not: the addition itself rounds,
    // turning 0.49999999999999994 into 1 and large odd integers into even ones.
    return clampToInt64(std::round(x));
}

int64_t truncToward(double x)
{
    return clampToInt64(std::trunc(x));
}

uint32_t amplitudeCode(double value, double fullScale, double ratio, double coef)
{
    return saturate32(roundHalfAway(quotient(coef * value * FullScaleCode, fullScale * ratio)));
}

uint32_t baseAmplitudeCode(double value, double fullScale, double ratio)
{
    return saturate32(roundHalfAway(quotient(value * FullScaleCode, fullScale * ratio)));
}

uint32_t calibratedWord(uint32_t base, double factor)
{
    return saturate32(truncToward(double(base) * factor));
}

uint32_t phaseCodeRounded(double radians)
{
    const double code = radians / Pi * TwoPow31;
    return wrap32(double(roundHalfAway(std::fmod(code, TwoPow32))));
}

uint32_t phaseCodeTruncated(double radians)
{
    return wrap32(std::trunc(radians / Pi * TwoPow31));
}

uint32_t addPhase(uint32_t code, int32_t correction)
{
    return code + static_cast<uint32_t>(correction);
}

uint32_t frequencyCode(double hz, double timeFactor)
{
    return saturate32(roundHalfAway(hz * TwoPow32 * DeviceTickSeconds * timeFactor));
}

uint16_t dcWord(double value, double peak, double coef)
{
    return offsetBinary(quotient(coef * value * 32768.0, peak));
}

uint16_t sampleCode(double value, double peak, double ratio, double coef)
{
    return offsetBinary(quotient(coef * value * 32768.0, peak * ratio));
}

double amplitudeValue(uint32_t word, double fullScale, double ratio, double coef)
{
    return quotient(double(word) * fullScale * ratio, coef * FullScaleCode);
}

double baseAmplitudeValue(uint32_t base, double fullScale, double ratio)
{
    return double(base) * ratio * fullScale / FullScaleCode;
}

double phaseRadians(uint32_t word, int32_t correction)
{
    const uint32_t relative = word - static_cast<uint32_t>(correction);
    return double(relative) * Pi / TwoPow31;
}

double phaseDegrees(uint32_t word, int32_t correction)
{
    const uint32_t relative = word - static_cast<uint32_t>(correction);
    return double(relative) * 180.0 / TwoPow31;
}

double frequencyValue(uint32_t word, double timeFactor)
{
    return quotient(double(word) * 10000.0, timeFactor * TwoPow32);
}

double dcValue(uint16_t word, double peak, double coef)
{
    return quotient(-peak * (double(word) - 32768.0), coef * 32768.0);
}

double ticksToSeconds(uint32_t ticks, double timeFactor)
{
    return double(ticks) * DeviceTickSeconds * timeFactor;
}

uint32_t secondsToTicksTruncated(double seconds, double timeFactor)
{
    // The fraction of a tick is dropped, but a time that comes to whole
    // ticks must keep them all: in binary 0.0003 s is 2.9999999999999996
    // ticks and 0.102 s 1019.9999999999999. The division's error stays
    // within a few billionths of a tick up to the longest times; a millionth
    // of a tick absorbs it, and a true fraction that close below the next
    // tick is a tenth of a nanosecond short of it.
    constexpr double WholeTickTolerance = 1e-6;
    return saturate32(truncToward(seconds / timeFactor * 10000.0 + WholeTickTolerance));
}

uint32_t secondsToTicksRounded(double seconds, double timeFactor)
{
    return saturate32(roundHalfAway(seconds / timeFactor * 10000.0));
}

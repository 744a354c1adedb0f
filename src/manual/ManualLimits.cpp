/*
 * Holds the maxima, ratios and DC ramp settings of two channels and brings new values into range
 * before storing them. Typed text goes through accept(), which hands back the text the field is to
 * show; the load functions take numbers and replace unusable ones. Full scales and DC ratios are
 * not kept but passed in by the caller, so after they change applyDeviceLimits() has to be called
 * to pull the maxima down.
 */
#include "manual/ManualLimits.h"

#include "common/Numbers.h"
#include "common/OutputCodes.h"

#include <algorithm>
#include <cmath>

namespace {

double roundTo(double value, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    return static_cast<double>(roundHalfAway(value * scale)) / scale;
}

} // namespace

QString ManualLimits::formatValue(double value, int decimals)
{
    return FormatFixed(value, 5, decimals);
}

// The result indexes the two-element arrays. A field not listed here counts as channel 0, so a new
// current field has to be added.
int ManualLimits::channelOf(Field field)
{
    switch (field) {
    case Field::AcMaxI:
    case Field::DcMaxI:
    case Field::RatioI:
    case Field::RampStartI:
    case Field::RampEndI:
    case Field::RampRateI:
        return 1;
    default:
        return 0;
    }
}

// A device that reported a zero or negative full scale must not make every
// maximum zero: the factory full scales stand in.
double ManualLimits::safeFullScale(const int fullScale[2], int ch)
{
    static constexpr double factory[2] = {300.0, 40.0};
    return fullScale[ch] > 0 ? fullScale[ch] : factory[ch];
}

double ManualLimits::safeDcRatio(const float dcRatio[2], int ch)
{
    const double r = dcRatio[ch];
    // Not a number, infinite, zero or negative gives 1.0; 0.9 stays 0.9 and 2.0 becomes 1.4.
    return (std::isfinite(r) && r > 0.0) ? std::min(r, 1.4) : 1.0;
}

void ManualLimits::reset(const int fullScale[2])
{
    for (int ch = 0; ch < 2; ++ch) {
        acMax[ch] = static_cast<float>(safeFullScale(fullScale, ch));
        // The factory full scales 300 and 40 give 420 and 56. The device's own DC ratio plays no
        // part until applyDeviceLimits().
        dcMax[ch] = static_cast<float>(roundTo(safeFullScale(fullScale, ch) * 1.4, Decimals[ch]));
        ratio[ch] = 1.0;
    }
    std::fill(std::begin(dcRamp), std::end(dcRamp), 0.0);
}

QString ManualLimits::text(Field field) const
{
    const int ch = channelOf(field);
    switch (field) {
    case Field::AcMaxU:
    case Field::AcMaxI:
        return formatValue(acMax[ch], Decimals[ch]);
    case Field::DcMaxU:
    case Field::DcMaxI:
        return formatValue(dcMax[ch], Decimals[ch]);
    case Field::RatioU:
    case Field::RatioI:
        return formatValue(ratio[ch], 3);
    default:
        break;
    }
    // Needs the ramp fields to be consecutive in the enum, starting at RampStartU and in the order
    // of dcRamp.
    const int tag = static_cast<int>(field) - static_cast<int>(Field::RampStartU);
    return formatValue(dcRamp[tag], Decimals[ch]);
}

// Text that does not parse leaves the stored value alone, and the field gets its old text back.
// changed may be null.
QString ManualLimits::accept(Field field, const QString& typed, const int fullScale[2], const float dcRatio[2],
                             bool* changed)
{
    if (changed)
        *changed = false;
    const int ch = channelOf(field);
    double value = 0.0;
    if (!ReadNumber(typed, &value))
        return text(field);

    switch (field) {
    case Field::AcMaxU:
    case Field::AcMaxI: {
        // Too small a maximum is refused and the old one stays, while too large a one is cut: 500
        // at a full scale of 300 stores 300.
        if (value == acMax[ch] || value < MinMax[ch])
            return text(field);
        acMax[ch] = static_cast<float>(std::min(value, safeFullScale(fullScale, ch)));
        if (changed)
            *changed = true;
        return text(field);
    }
    case Field::DcMaxU:
    case Field::DcMaxI: {
        if (value == dcMax[ch] || value < MinMax[ch])
            return text(field);
        value = std::min(value, safeFullScale(fullScale, ch) * safeDcRatio(dcRatio, ch));
        dcMax[ch] = static_cast<float>(roundTo(value, Decimals[ch]));
        if (changed)
            *changed = true;
        return text(field);
    }
    case Field::RatioU:
    case Field::RatioI: {
        // Unlike a maximum, a ratio out of range is not refused but moved to the nearest bound.
        value = std::min(value, MaxRatio);
        if (value <= MinRatio[ch])
            value = MinRatio[ch];
        if (value != ratio[ch]) {
            ratio[ch] = value;
            if (changed)
                *changed = true;
        }
        return text(field);
    }
    default:
        break;
    }

    const int tag = static_cast<int>(field) - static_cast<int>(Field::RampStartU);
    double limit = 0.0;
    // Tags below 4 are bounded by the DC maximum, either sign. The others get a quarter of 1.4
    // times the full scale, 105 for 300 and 14 for 40, and a negative entry becomes 0.
    if (tag < 4)
        limit = dcMax[ch];
    else
        limit = safeFullScale(fullScale, ch) * 1.4 * 0.25;
    value = std::clamp(value, -limit, limit);
    if (tag >= 4 && value < 0.0)
        value = 0.0;
    // Compared before the store below, which would otherwise hide the change.
    if (value != dcRamp[tag] && changed)
        *changed = true;
    dcRamp[tag] = value;
    return text(field);
}

void ManualLimits::applyDeviceLimits(const int fullScale[2], const float dcRatio[2])
{
    // Only lowers: a maximum already within the new limits stays, even if the full scale has
    // grown. At full scale 300 and ratio 1.0, a DC maximum of 420 drops to 300.
    for (int ch = 0; ch < 2; ++ch) {
        const double fs = safeFullScale(fullScale, ch);
        if (acMax[ch] > fs)
            acMax[ch] = static_cast<float>(fs);
        const double dcLimit = fs * safeDcRatio(dcRatio, ch);
        if (dcMax[ch] > dcLimit)
            dcMax[ch] = static_cast<float>(dcLimit);
    }
}

void ManualLimits::loadAcMax(int ch, double value, const int fullScale[2])
{
    // Any channel number other than 1 is taken as 0, which keeps the array index in range.
    ch = ch == 1 ? 1 : 0;
    const double fs = safeFullScale(fullScale, ch);
    // An unusable value becomes the full scale, whereas accept() would keep the previous maximum.
    if (!std::isfinite(value) || value < MinMax[ch])
        value = fs;
    acMax[ch] = static_cast<float>(std::min(value, fs));
}

void ManualLimits::loadDcMax(int ch, double value, const int fullScale[2], const float dcRatio[2])
{
    ch = ch == 1 ? 1 : 0;
    const double limit = safeFullScale(fullScale, ch) * safeDcRatio(dcRatio, ch);
    if (!std::isfinite(value) || value < MinMax[ch])
        value = limit;
    dcMax[ch] = static_cast<float>(roundTo(std::min(value, limit), Decimals[ch]));
}

void ManualLimits::loadRatio(int ch, double value)
{
    ch = ch == 1 ? 1 : 0;
    // Has to come before the clamp, which would let a NaN through.
    if (!std::isfinite(value))
        value = 1.0;
    ratio[ch] = std::clamp(value, MinRatio[ch], MaxRatio);
}

int ManualLimits::dcSliderLimit(int ch) const
{
    ch = ch == 1 ? 1 : 0;
    // Truncation keeps the slider from reaching past the maximum.
    return static_cast<int>(truncToward(static_cast<double>(dcMax[ch]) * DcSliderScale[ch]));
}

double ManualLimits::acFraction(int ch, const int fullScale[2]) const
{
    ch = ch == 1 ? 1 : 0;
    // The divisor is always positive. The result lies above 0 and at most at 1: a maximum of 150
    // at full scale 300 gives 0.5, and one above the full scale gives 1.
    const double fraction = acMax[ch] / safeFullScale(fullScale, ch);
    if (!std::isfinite(fraction) || fraction <= 0.0)
        return MinMax[ch] / safeFullScale(fullScale, ch);
    return std::min(fraction, 1.0);
}

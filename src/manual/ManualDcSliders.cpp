/*
 * Converts between slider positions, typed text and DC values for channel 0 (volts) and channel 1
 * (amperes). No position is kept here: callers pass it in and store what comes back. The maxima
 * are read through limits_ at each call, so a changed maximum takes effect at once, and the
 * ManualLimits object must outlive this one.
 */
#include "manual/ManualDcSliders.h"

#include "manual/ManualLimits.h"
#include "manual/ManualVectorFields.h"
#include "widgets/NumericField.h"
#include "common/OutputCodes.h"

int ManualDcSliders::limit(int ch) const
{
    return limits_.dcSliderLimit(ch);
}

int ManualDcSliders::limitAfterTyping(int ch) const
{
    // Rounds where limit() truncates: 56.1 V held as a float is slightly less, yet still gives
    // 5610.
    return static_cast<int>(roundHalfAway(limits_.dcMax[ch] * ManualLimits::DcSliderScale[ch]));
}

QString ManualDcSliders::valueText(int ch, int position)
{
    return ManualLimits::formatValue(ManualVectorFields::dcValueAt(position, ch), 2 + ch);
}

std::optional<ManualDcSliders::Typed> ManualDcSliders::acceptValue(int ch, const QString& typed) const
{
    const std::optional<double> number = NumericRules::parse(typed);
    if (!number)
        return std::nullopt;
    const double value = ManualVectorFields::dcValue(*number, limits_.dcMax[ch]);
    // Position and text both come from the bounded value, so the field may show something other
    // than what was typed.
    return Typed{ManualVectorFields::dcPosition(value, ch), ManualLimits::formatValue(value, 2 + ch)};
}

int ManualDcSliders::positionOf(int ch, double value) const
{
    return ManualVectorFields::dcPosition(ManualVectorFields::dcValue(value, limits_.dcMax[ch]), ch);
}

std::optional<int> ManualDcSliders::acceptStep(int ch, const QString& typed) const
{
    const std::optional<double> number = NumericRules::parse(typed);
    return number ? ManualVectorFields::dcStep(*number, limits_.dcMax[ch], ch) : std::nullopt;
}

QString ManualDcSliders::stepText(int ch, int step)
{
    // No sign change here, unlike a position: a step is a plain distance.
    return ManualLimits::formatValue(step / ManualLimits::DcSliderScale[ch], 2 + ch);
}

DcPicture ManualDcSliders::picture(const int position[2], const QColor colors[2]) const
{
    DcPicture picture;
    for (int ch = 0; ch < 2; ++ch) {
        picture.dcMax[ch] = limits_.dcMax[ch];
        picture.value[ch] = ManualVectorFields::dcValueAt(position[ch], ch);
        picture.color[ch] = colors[ch];
    }
    return picture;
}

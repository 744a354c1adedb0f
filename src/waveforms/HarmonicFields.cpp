/*
 * Limits the harmonics window's numbers to their ranges; componentCell parses text first, then
 * shares component's range.
 */
#include "waveforms/HarmonicFields.h"

#include "widgets/NumericField.h"

#include <algorithm>

namespace HarmonicFields {

double amplitude(double value, double limit)
{
    // The floor comes last, so a negative limit still gives 0: value 5 with limit -1 becomes -1,
    // then 0.
    return std::max(std::min(value, limit), 0.0);
}

double frequency(double value, double maxFrequency)
{
    return NumericRules::clamp(value, MinFrequency, std::max(maxFrequency, MinFrequency));
}

double testTime(double value)
{
    return NumericRules::clamp(value, MinTestTime, MaxTestTime);
}

double component(double value)
{
    return NumericRules::clamp(value, -MaxComponent, MaxComponent);
}

std::optional<double> componentCell(const QString& text)
{
    const std::optional<double> value = NumericRules::parseAdmitted(text, true);
    if (!value)
        return std::nullopt;
    return component(*value);
}

} // namespace HarmonicFields

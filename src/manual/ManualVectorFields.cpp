/*
 * Turns typed or loaded numbers into values the vector page and DC sliders can hold. Values out of
 * range are pulled to the nearest limit, while typed steps that are too large are refused with an
 * empty result, so the caller keeps its old one. The functions keep no state; limits and ratios
 * come in as arguments.
 */
#include "manual/ManualVectorFields.h"

#include "manual/ManualLimits.h"
#include "manual/ManualRamp.h"
#include "manual/VectorDiagram.h"
#include "common/OutputCodes.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double Pi = 3.14159265358979323846;

double roundTo(double v, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    return roundHalfAway(v * scale) / scale;
}

// Maximum first, as every field limits.
double held(double v, double minimum, double maximum)
{
    // The minimum wins if the limits cross: frequency(5, 0.5) gives 1.
    return std::max(std::min(v, maximum), minimum);
}

} // namespace

double ManualVectorFields::amplitude(double typed, double acMax, double ratio)
{
    return held(typed, 0.0, acMax * ratio);
}

double ManualVectorFields::phaseRadians(double degrees)
{
    return ManualRamp::reducePhase(degrees / 180.0 * Pi);
}

double ManualVectorFields::frequency(double typed, double maxFrequency)
{
    return held(typed, 1.0, maxFrequency);
}

std::optional<ManualVectorFields::Step> ManualVectorFields::vectorStep(int quantity, int ch, double s, double acMax,
                                                                       double ratio, double maxFrequency)
{
    if (!std::isfinite(s))
        return std::nullopt;
    const int S = VectorDiagramMath::SliderMax;
    Step step;
    step.index = stepIndex(quantity, ch);
    double span = 0.0;
    if (quantity == Phase) {
        if (s > 360.0)
            return std::nullopt;
        // Zero and negative steps also end up here as the smallest step.
        step.value = static_cast<float>(s < LeastStep[2] ? LeastStep[2] : roundTo(s, 2));
        span = 720.0;
    } else if (quantity == Frequency) {
        if (s > maxFrequency)
            return std::nullopt;
        step.value = static_cast<float>(s < LeastStep[3] ? LeastStep[3] : roundTo(s, 2));
        span = maxFrequency;
    } else {
        if (s > acMax * ratio)
            return std::nullopt;
        const double least = LeastStep[ch];
        // Typed on the primary side, kept on the output side: with ratio 10, 25 V is stored as 2.5
        // and 0.05 V, below 0.1, as 0.01.
        step.value = static_cast<float>(least * ratio > s ? least : roundTo(s / ratio, ch + 2));
        span = acMax;
    }
    // The spans must match those in ManualVectorPage::computePageSizes; a phase step of 3.6 out of
    // 720 gives a page of S / 200.
    step.pageSize = static_cast<int32_t>(roundHalfAway(step.value * static_cast<float>(S) / span));
    return step;
}

float ManualVectorFields::fileStep(int index, double value, double maximum)
{
    index = std::clamp(index, 0, 3);
    if (!std::isfinite(value))
        value = 1.0;
    const double least = LeastStep[index];
    const double top = std::max(maximum, least);
    // Held again because rounding can pass the top: with a maximum of 12.347, 20 becomes 12.347,
    // then 12.35, then 12.347.
    return static_cast<float>(held(roundTo(held(value, least, top), StepDecimals[index]), least, top));
}

double ManualVectorFields::dcValue(double typed, double dcMax)
{
    return held(typed, -dcMax, dcMax);
}

int ManualVectorFields::dcPosition(double value, int ch)
{
    // 2.5 V gives -250, 2.5 A gives -2500.
    return static_cast<int>(roundHalfAway(-value * ManualLimits::DcSliderScale[ch]));
}

double ManualVectorFields::dcValueAt(int position, int ch)
{
    return -position / ManualLimits::DcSliderScale[ch];
}

std::optional<int> ManualVectorFields::dcStep(double typed, double dcMax, int ch)
{
    // Written as a negated range so that NaN is refused too. With dcMax 300, 150 V passes and
    // gives 15000 units.
    if (!(typed >= 0.0 && typed <= dcMax / 2.0))
        return std::nullopt;
    return static_cast<int>(roundHalfAway(typed * ManualLimits::DcSliderScale[ch]));
}

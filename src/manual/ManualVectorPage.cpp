/*
 * Keeps the two vectors of manual control as output codes and translates between them and texts,
 * slider positions and diagram points. Clicks, slider moves, typed values and the mains frequency
 * write into the same codes, and the texts and positions are worked out from the state afresh at
 * each call. Phase is held twice, in radians for display and drawing and as a code, so whatever
 * sets one must set the other. Slider pages are derived from the steps and need computing again
 * when steps or limits change. Limits and device state are read through references at the time of
 * the call.
 */
#include "manual/ManualVectorPage.h"

#include "manual/ManualLimits.h"
#include "manual/ManualSetupFile.h"
#include "manual/ManualVectorFields.h"
#include "widgets/NumericField.h"
#include "manual/VectorDiagram.h"
#include "common/Numbers.h"
#include "common/OutputCodes.h"
#include "device/DeviceState.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr double Pi = 3.14159265358979323846;

// A text that is no number: the field shows the value in force again.
ManualVectorPage::Accepted refusedWith(const QString& text)
{
    ManualVectorPage::Accepted a;
    a.refused = true;
    a.text = text;
    return a;
}

} // namespace

// Both objects are kept by reference and must outlive the page; later changes to them take effect
// without telling it.
ManualVectorPage::ManualVectorPage(const ManualLimits& limits, const DeviceState& state)
    : limits_(limits), state_(state)
{
}

void ManualVectorPage::fullScale(int out[2]) const
{
    out[0] = state_.FullScale[0];
    out[1] = state_.FullScale[1];
}

QString ManualVectorPage::amplitudeText(int ch) const
{
    int fs[2];
    fullScale(fs);
    // The code is a share of the full scale, and the ratio brings it to the primary side. Voltage
    // gets 2 decimals and current 3.
    return ManualLimits::formatValue(baseAmplitudeValue(codes[ch], fs[ch], limits_.ratio[ch]), 2 + ch);
}

QString ManualVectorPage::phaseText(int ch) const
{
    return FormatFixed(phases[ch] * 180.0 / Pi, 5, 2);
}

QString ManualVectorPage::frequencyText(int ch) const
{
    // The inverse of frequencyCode with factor 1: 21474836 gives 49.999999 Hz, shown as 50.00.
    return FormatFixed(codes[4 + ch] * 10000.0 / TwoPow32, 6, 2);
}

double ManualVectorPage::acFraction(int ch) const
{
    int fs[2];
    fullScale(fs);
    return limits_.acFraction(ch, fs);
}

void ManualVectorPage::holdAmplitudeCode(int ch)
{
    // The code is lowered but not raised, so a smaller amplitude survives a change of maximum.
    // Calling this twice gives the same code.
    const double top = acFraction(ch) * FullScaleCode;
    if (codes[ch] > top)
        codes[ch] = static_cast<uint32_t>(roundHalfAway(top));
}

void ManualVectorPage::computePageSizes(int sliderMax)
{
    // Steps and acMax are both on the output side, so the ratio cancels out and is not needed
    // here.
    for (int ch = 0; ch < 2; ++ch)
        pageSizes[ch] = VectorDiagramMath::pageSize(steps[ch], limits_.acMax[ch], sliderMax);
    pageSizes[2] = VectorDiagramMath::pageSize(steps[2], 720.0, sliderMax);
    pageSizes[3] = VectorDiagramMath::pageSize(steps[3], state_.MaxFrequency, sliderMax);
}

QPoint ManualVectorPage::endAtClick(const VectorDiagramMath& math, QPoint click, int ch)
{
    const VectorDiagramMath::MouseResult r = math.fromMouse(click, acFraction(ch));
    // At the centre a click has no direction: the amplitude changes and the old phase stays for
    // the next move.
    if (r.phaseSet) {
        phases[ch] = r.phi;
        codes[2 + ch] = r.phaseCode;
    }
    codes[ch] = r.amplitudeCode;
    return r.end;
}

QPoint ManualVectorPage::endFromCodes(const VectorDiagramMath& math, int ch) const
{
    // Drawn from the radians, not from the phase code.
    return math.endFromCodes(codes[ch], phases[ch], acFraction(ch));
}

int ManualVectorPage::sliderPosition(int quantity, int ch) const
{
    switch (quantity) {
    case ManualVectorFields::Amplitude:
        return VectorDiagramMath::amplitudeToSlider(codes[ch]);
    case ManualVectorFields::Phase:
        return VectorDiagramMath::phaseToSlider(codes[2 + ch], phases[ch]);
    default:
        return VectorDiagramMath::frequencyToSlider(codes[4 + ch]);
    }
}

QString ManualVectorPage::valueText(int quantity, int ch) const
{
    switch (quantity) {
    case ManualVectorFields::Amplitude:
        return amplitudeText(ch);
    case ManualVectorFields::Phase:
        return phaseText(ch);
    default:
        return frequencyText(ch);
    }
}

QString ManualVectorPage::stepText(int quantity) const
{
    const int ch = selected;
    switch (quantity) {
    case ManualVectorFields::Amplitude:
        // The step is kept on the output side: 0.5 V at ratio 10 is shown as 5 V.
        return ManualLimits::formatValue(steps[ch] * limits_.ratio[ch], 2 + ch);
    case ManualVectorFields::Phase:
        return FormatFixed(steps[2], 5, 2);
    default:
        return FormatFixed(steps[3], 6, 2);
    }
}

ManualVectorPage::SliderPage ManualVectorPage::sliderPage(int quantity) const
{
    const int ch = selected;
    SliderPage p;
    p.maximum = VectorDiagramMath::SliderMax;
    p.valueText = valueText(quantity, ch);
    p.stepText = stepText(quantity);
    p.position = sliderPosition(quantity, ch);
    p.page = pageSizes[ManualVectorFields::stepIndex(quantity, ch)];
    switch (quantity) {
    case ManualVectorFields::Amplitude:
        // The amplitude slider ends at the AC maximum rather than the full scale, so its length
        // follows acFraction, while phase and frequency use the whole SliderMax.
        p.maximum = VectorDiagramMath::amplitudeSliderMax(acFraction(ch));
        p.maximumText = ManualLimits::formatValue(limits_.acMax[ch] * limits_.ratio[ch], 2 + ch);
        break;
    case ManualVectorFields::Phase:
        p.maximumText = FormatFixed(360.0, 5, 2);
        break;
    default:
        p.maximumText = FormatFixed(state_.MaxFrequency, 6, 2);
        break;
    }
    return p;
}

void ManualVectorPage::moveSlider(int quantity, int position)
{
    const int ch = selected;
    switch (quantity) {
    case ManualVectorFields::Amplitude:
        codes[ch] = VectorDiagramMath::amplitudeFromSlider(position);
        break;
    case ManualVectorFields::Phase: {
        // One position yields both forms of the phase, which keeps code and radians in step.
        const VectorDiagramMath::Phase phase = VectorDiagramMath::phaseFromSlider(position);
        codes[2 + ch] = phase.code;
        phases[ch] = phase.phi;
        break;
    }
    default:
        codes[4 + ch] = VectorDiagramMath::frequencyFromSlider(position);
        break;
    }
}

bool ManualVectorPage::sliderLocked(int quantity) const
{
    // Both flags are needed, and amplitude and phase stay adjustable during synchronisation.
    return state_.SyncCapable && state_.SyncActive && quantity == ManualVectorFields::Frequency;
}

ManualVectorPage::Accepted ManualVectorPage::acceptAmplitude(const QString& typed, int ch, bool enter)
{
    const std::optional<double> number = NumericRules::parse(typed);
    if (!number)
        return refusedWith(amplitudeText(ch));
    Accepted a;
    int fs[2];
    fullScale(fs);
    const double value = ManualVectorFields::amplitude(*number, limits_.acMax[ch], limits_.ratio[ch]);
    const uint32_t code = baseAmplitudeCode(value, fs[ch], limits_.ratio[ch]);
    // Leaving the field without a new code reports no change, so nothing is sent again; Enter
    // reports a change even for the same code. The text is the held value, so an entry above the
    // maximum is corrected on screen.
    if (!enter && code == codes[ch]) {
        a.text = ManualLimits::formatValue(value, 2 + ch);
        return a;
    }
    codes[ch] = code;
    a.changed = true;
    return a;
}

ManualVectorPage::Accepted ManualVectorPage::acceptPhase(const QString& typed, int ch, bool enter)
{
    const std::optional<double> number = NumericRules::parse(typed);
    if (!number)
        return refusedWith(phaseText(ch));
    Accepted a;
    // The typed angle is compared before it is reduced: with 90 degrees in force, 450 counts as a
    // change although it is the same angle.
    if (!enter && *number / 180.0 * Pi == phases[ch]) {
        a.text = phaseText(ch);
        return a;
    }
    const double radians = ManualVectorFields::phaseRadians(*number);
    phases[ch] = radians;
    // Truncated here and in load, so a phase saved and loaded again gets the same code.
    codes[2 + ch] = phaseCodeTruncated(radians);
    a.changed = true;
    return a;
}

ManualVectorPage::Accepted ManualVectorPage::acceptFrequency(const QString& typed, int ch, bool enter,
                                                             bool fromSlider)
{
    const std::optional<double> number = NumericRules::parse(typed);
    if (!number)
        return refusedWith(frequencyText(ch));
    Accepted a;
    const double value = ManualVectorFields::frequency(*number, state_.MaxFrequency);
    const uint32_t code = frequencyCode(value, 1.0);
    // Code steps are 10000 / 2^32, about 0.0000023 Hz, so the two texts differ only where a value
    // lies next to a rounding edge. The text is set before the comparison and is therefore filled
    // in for a changed value as well.
    a.text = fromSlider ? FormatFixed(code * 10000.0 / TwoPow32, 6, 2) : FormatFixed(value, 6, 2);
    if (!enter && code == codes[4 + ch])
        return a;
    codes[4 + ch] = code;
    a.changed = true;
    return a;
}

int32_t ManualVectorPage::acceptStep(int quantity, const QString& typed, bool enter)
{
    const int ch = selected;
    const double ratio = limits_.ratio[ch];
    // Brought to the units of the field, primary side for amplitudes, to compare with what was
    // typed.
    const double shown = quantity == 0 ? steps[ch] * ratio : steps[quantity == 1 ? 2 : 3];
    const std::optional<double> number = NumericRules::parse(typed);
    // Text that is no number skips this block, and the caller gets the page already in force.
    if (number && (enter || *number != shown)) {
        // A larger step is refused: the one in force stays.
        if (const auto step = ManualVectorFields::vectorStep(quantity, ch, *number, limits_.acMax[ch], ratio,
                                                             state_.MaxFrequency)) {
            steps[step->index] = step->value;
            pageSizes[step->index] = step->pageSize;
        }
    }
    return pageSizes[ManualVectorFields::stepIndex(quantity, ch)];
}

double ManualVectorPage::followMains(uint32_t code)
{
    const double timeFactor = state_.TimeFactor;
    // A time factor of zero or less counts as 1, which avoids dividing by zero.
    const double base = timeFactor > 0.0 ? timeFactor : 1.0;
    // The clamp matters for factors below 1: code 3000000000 with factor 0.5 gives 6000000000,
    // more than 32 bits hold.
    const uint32_t own = static_cast<uint32_t>(std::clamp<int64_t>(roundHalfAway(code / base), 0, 0xFFFFFFFFll));
    codes[4] = codes[5] = own;
    return code / base * 10000.0 / TwoPow32;
}

void ManualVectorPage::store(ManualSetup& s) const
{
    // Fills in only this page's part; end points, DC levels, header, maximums and ramp values in
    // the structure are left as they were. The phase code is not stored, since load derives it.
    std::copy(std::begin(steps), std::end(steps), s.steps);
    for (int ch = 0; ch < 2; ++ch) {
        ManualVector& v = s.vector[ch];
        v.amplitudeCode = codes[ch];
        v.frequencyCode = codes[4 + ch];
        v.phase = phases[ch];
    }
}

void ManualVectorPage::load(const ManualSetup& s)
{
    // The pages still belong to the old steps after this, so computePageSizes has to follow.
    // Amplitude codes are taken unchanged as well; holdAmplitudeCode fits them to the limits,
    // which must be set by then.
    std::copy(std::begin(s.steps), std::end(s.steps), steps);
    for (int ch = 0; ch < 2; ++ch) {
        const ManualVector& v = s.vector[ch];
        codes[ch] = v.amplitudeCode;
        codes[4 + ch] = v.frequencyCode;
        phases[ch] = v.phase;
        codes[2 + ch] = phaseCodeTruncated(v.phase);
    }
}

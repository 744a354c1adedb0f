// The curves a regime draws into the complex-mode chart: for the manual
// types a formula of time on the regime's tick grid, computed when the
// chart asks for it (a regime may last a thousand seconds).

#include "waveforms/Regime.h"

#include "device/DeviceState.h"
#include "waveforms/FunctionCurve.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double TwoPi = 2.0 * std::numbers::pi;

// The preview's times: t_0 = 0 and every next time the last plus the tick,
// rounded to 4 decimals; the preview takes those from t_1 on that lie
// before the duration, up to the index end.
struct PreviewGrid {
    SampleTimes times;
    size_t end = 0;
};

PreviewGrid previewGrid(double tick, double duration)
{
    if (!(tick > 0.0) || !(duration > 0.0))
        return {};
    // A damaged duration must not make the preview run on: nothing lasts
    // longer than the longest regime (its ticks at the widest TimeFactor
    // included).
    duration = std::min(duration, 2.0 * TRegime::MaxSeconds);
    const auto count = size_t(std::ceil(duration / tick)) + 2;
    PreviewGrid grid{SampleTimes(tick, count, TimeSteps::TickGrid), 0};
    grid.end = grid.times.lowerBound(duration);
    return grid;
}

// A ramped quantity from start towards end, held at end once it passes it.
struct Ramp {
    double start, end, rate;
    double direction() const { return start > end ? -1.0 : 1.0; }
    double at(double t) const
    {
        const double d = direction();
        const double v = start + d * rate * t;
        return d * v > d * end ? end : v;
    }
};

// A frequency ramp's contribution to the phase, 2 pi F t with F the mean
// frequency since the start; once the ramp has ended the frequency is the
// end frequency and the phase gained on the ramp is carried on, so the
// curve runs on without a jump.
class FrequencyRamp {
public:
    FrequencyRamp(double start, double end, double rate)
        : start_(start), end_(end), rate_(rate), direction_(start > end ? -1.0 : 1.0)
    {
        // Carried through the end frequency, so a ramp down to 0 Hz carries
        // none; a rate of 0 never ends and needs none.
        if (rate == 0.0 || end == 0.0)
            return;
        const double length = std::abs((end - start) / rate);
        const double mean = start + direction_ * length * rate / 2.0;
        const double carried = TwoPi * end * (length * mean / end - length);
        carried_ = std::isfinite(carried) ? carried : 0.0;
    }
    double phase(double t) const
    {
        const double mean = start_ + direction_ * rate_ * t / 2.0;
        if (direction_ * mean <= direction_ * (start_ + end_) / 2.0)
            return TwoPi * mean * t;
        return TwoPi * end_ * t + carried_;
    }

private:
    double start_, end_, rate_, direction_;
    double carried_ = 0.0;
};

// Params each type's preview reads.
size_t paramsOf(uint8_t type)
{
    switch (type) {
    case regimeDc:
        return 2;
    case regimeAc:
    case regimeDcRamp:
        return 6;
    case regimeAcDc:
        return 8;
    case regimeAcRamp:
        return 18;
    default:
        return 0;
    }
}

// The preview of channel c (0 U, 1 I) as a formula of time.
FunctionCurve::Function previewFunction(uint8_t type, const std::vector<double>& p, int c, double peak)
{
    switch (type) {
    case regimeDc:
        return [v = p[c]](double) { return v; };
    case regimeAc:
    case regimeAcDc: {
        const double dc = type == regimeAcDc ? p[6 + c] : 0.0;
        return [a = p[c], phi = p[2 + c], f = p[4 + c], dc, peak](double t) {
            return clippedValue(std::numbers::sqrt2 * a * std::sin(TwoPi * f * t + phi) + dc, peak);
        };
    }
    case regimeDcRamp:
        return [r = Ramp{p[c], p[2 + c], p[4 + c]}, peak](double t) { return clippedValue(r.at(t), peak); };
    case regimeAcRamp: {
        const Ramp amplitude{p[c], p[6 + c], p[12 + c]};
        const Ramp phase{p[2 + c], p[8 + c], p[14 + c]};
        const FrequencyRamp frequency{p[4 + c], p[10 + c], p[16 + c]};
        return [amplitude, phase, frequency, peak](double t) {
            const double v = std::numbers::sqrt2 * amplitude.at(t) * std::sin(frequency.phase(t) + phase.at(t));
            return clippedValue(v, peak);
        };
    }
    default:
        return {};
    }
}

} // namespace

TRegime::PreviewInputs TRegime::previewInputs() const
{
    const DeviceState& device = host_->device();
    return {Type, Params, host_->tick(), device.TimeFactor.load(), DurationTicks,
            {device.PeakValue[0].load(), device.PeakValue[1].load()}};
}

void TRegime::RefreshPreview()
{
    if (Type == regimeSampled)
        return;
    if (!previewDrawn_ || !(*previewDrawn_ == previewInputs()))
        DrawPreview();
}

void TRegime::DrawPreview()
{
    // The sampled builders made their previews with the waveform itself.
    if (Type == regimeSampled)
        return;
    previewDrawn_ = previewInputs();
    PreviewU = emptyCurve();
    PreviewI = emptyCurve();
    const size_t needed = paramsOf(Type);
    if (needed == 0 || Params.size() < needed)
        return;
    const PreviewGrid grid = previewGrid(host_->tick(), Duration());
    if (grid.end < 2)
        return;
    // Point 0 of the grid, t = 0, is not drawn.
    for (int c = 0; c < 2; ++c) {
        const double peak = host_->device().PeakValue[c];
        (c == 0 ? PreviewU : PreviewI) =
            std::make_shared<const FunctionCurve>(grid.times, 1, grid.end - 1, previewFunction(Type, Params, c, peak));
    }
}

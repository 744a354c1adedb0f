#include "waveforms/HarmonicSynthesis.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// More points than the longest test time gives at the shortest tick the
// calibration allows; only a damaged value can ask for more.
constexpr double MaxPoints = 50'000'000.0;

class SetCurveSource : public CurveSource {
public:
    SetCurveSource(SampleTimes times, std::shared_ptr<const std::vector<double>> values, size_t count)
        : times_(std::move(times)), values_(std::move(values)), count_(std::min(count, values_->size()))
    {
    }
    size_t size() const override { return count_; }
    double key(size_t i) const override { return times_.at(i); }
    double value(size_t i) const override { return (*values_)[i]; }
    size_t lowerBound(double k) const override { return std::min(count_, times_.lowerBound(k)); }
    void valueRange(size_t first, size_t last, double& lo, double& hi) const override
    {
        const auto [mn, mx] = std::minmax_element(values_->begin() + std::ptrdiff_t(first),
                                                  values_->begin() + std::ptrdiff_t(last));
        lo = *mn;
        hi = *mx;
    }

private:
    SampleTimes times_;
    std::shared_ptr<const std::vector<double>> values_;
    size_t count_;
};

class ComponentSource : public CurveSource {
public:
    ComponentSource(SampleTimes times, size_t count, THarmonic h, double amplitude, double frequency)
        : times_(std::move(times)), count_(count), h_(h), amplitude_(amplitude), frequency_(frequency)
    {
    }
    size_t size() const override { return count_; }
    double key(size_t i) const override { return times_.at(i); }
    double value(size_t i) const override { return harmonicValue(h_, amplitude_, frequency_, times_.at(i)); }
    size_t lowerBound(double k) const override { return std::min(count_, times_.lowerBound(k)); }
    void valueRange(size_t first, size_t last, double& lo, double& hi) const override
    {
        lo = hi = value(first);
        for (size_t i = first + 1; i < last; ++i) {
            const double v = value(i);
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    }

private:
    SampleTimes times_;
    size_t count_;
    THarmonic h_;
    double amplitude_;
    double frequency_;
};

} // namespace

double harmonicValue(const THarmonic& h, double amplitude, double frequency, double t)
{
    return std::numbers::sqrt2 * amplitude * (h.A / 100.0)
           * std::sin(2.0 * std::numbers::pi * frequency * h.N * t + h.Phi * std::numbers::pi / 180.0)
           * std::exp(-h.k * t);
}

size_t setPointCount(double testTime, double tick)
{
    if (!(tick > 0.0))
        return 0;
    const double q = testTime / tick;
    if (!(q > 0.0))
        return 0;
    return size_t(std::ceil(std::min(q, MaxPoints)));
}

size_t componentPointCount(double testTime, double tick)
{
    if (!(tick > 0.0) || !(testTime > 0.0) || testTime / tick > MaxPoints)
        return std::min(setPointCount(testTime, tick), size_t(MaxPoints));
    size_t n = 0;
    for (double t = 0.0; t < testTime; t += tick)
        ++n;
    return n;
}

SampleTimes::SampleTimes(double tick, size_t count) : tick_(tick), count_(count)
{
    checkpoints_.reserve(count / Stride + 1);
    double t = 0.0;
    for (size_t n = 0; n < count; ++n) {
        if (n % Stride == 0)
            checkpoints_.push_back(t);
        t += tick;
    }
}

double SampleTimes::at(size_t n) const
{
    if (checkpoints_.empty())
        return 0.0;
    const size_t c = std::min(n / Stride, checkpoints_.size() - 1);
    double t = checkpoints_[c];
    for (size_t i = c * Stride; i < n; ++i)
        t += tick_;
    return t;
}

size_t SampleTimes::lowerBound(double t) const
{
    if (checkpoints_.empty())
        return 0;
    // The last checkpoint below t, then step on from it.
    const auto it = std::lower_bound(checkpoints_.begin(), checkpoints_.end(), t);
    if (it == checkpoints_.begin())
        return 0;
    size_t n = size_t(it - checkpoints_.begin() - 1) * Stride;
    double time = checkpoints_[n / Stride];
    while (n < count_ && time < t) {
        time += tick_;
        ++n;
    }
    return n;
}

std::shared_ptr<const CurveSource> ChannelSeries::setSource() const
{
    return prefixSource(setPoints());
}

std::shared_ptr<const CurveSource> ChannelSeries::prefixSource(size_t count) const
{
    static const auto none = std::make_shared<const std::vector<double>>();
    return std::make_shared<SetCurveSource>(times, setCurve ? setCurve : none, count);
}

size_t ChannelSeries::pointsBefore(double t) const
{
    return std::min(setPoints(), times.lowerBound(t));
}

ChannelSeries synthesizeChannel(const HarmonicChannel& channel, double testTime, double tick)
{
    ChannelSeries s;
    const size_t points = setPointCount(testTime, tick);
    s.componentPoints = componentPointCount(testTime, tick);
    s.times = SampleTimes(tick, std::max(points, s.componentPoints));

    auto values = std::make_shared<std::vector<double>>(points, 0.0);
    const double limit = channel.Limit;
    double t = 0.0;
    for (size_t n = 0; n < points; ++n, t += tick) {
        double y = 0.0;
        if (n < s.componentPoints)
            for (const THarmonic& h : channel.Harmonics)
                y += harmonicValue(h, channel.Amplitude, channel.Frequency, t);
        if (y > limit)
            y = limit;
        else if (y < -limit)
            y = -limit;
        (*values)[n] = y;
    }
    s.setCurve = std::move(values);
    for (const THarmonic& h : channel.Harmonics)
        s.components.push_back(
            std::make_shared<ComponentSource>(s.times, s.componentPoints, h, channel.Amplitude, channel.Frequency));
    return s;
}

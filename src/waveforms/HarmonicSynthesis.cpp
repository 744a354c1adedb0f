#include "waveforms/HarmonicSynthesis.h"

#include "waveforms/FunctionCurve.h"
#include "waveforms/LargePages.h"
#include "waveforms/ParallelFor.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>

namespace {

// More points than the longest test time gives at the shortest tick the
// calibration allows; only a damaged value can ask for more.
constexpr double MaxPoints = 50'000'000.0;

// Points per piece of the parallel pass: a whole number of stored sample
// times, so each piece starts its accumulation from an exact time, and of
// envelope blocks, so no block is written by two threads. A series of one
// piece or less is computed on the calling thread.
constexpr size_t PiecePoints = 64 * SampleTimes::Stride;
static_assert(PiecePoints % CurveEnvelope::Block == 0);

class SetCurveSource : public CurveSource {
public:
    SetCurveSource(SampleTimes times, std::shared_ptr<const std::vector<double>> values,
                   std::shared_ptr<const CurveEnvelope> envelope, size_t count)
        : times_(std::move(times)), values_(std::move(values)), count_(std::min(count, values_->size()))
    {
        if (envelope && envelope->points() == values_->size())
            envelope_ = std::move(envelope);
    }
    size_t size() const override { return count_; }
    double key(size_t i) const override { return times_.at(i); }
    double value(size_t i) const override { return (*values_)[i]; }
    size_t lowerBound(double k) const override { return std::min(count_, times_.lowerBound(k)); }
    void valueRange(size_t first, size_t last, double& lo, double& hi) const override
    {
        last = std::min(last, count_);
        const auto fold = [this](size_t from, size_t to, MinMax& r) {
            for (size_t i = from; i < to; ++i)
                r.add((*values_)[i]);
        };
        MinMax r;
        if (envelope_)
            r = envelope_->range(first, last, fold);
        else if (first < last)
            fold(first, last, r);
        r.report(lo, hi);
    }
    void points(size_t first, size_t last, double* keys, double* values) const override
    {
        double t = first < last ? times_.at(first) : 0.0;
        for (size_t i = first; i < last; ++i, t = times_.next(t)) {
            keys[i - first] = t;
            values[i - first] = (*values_)[i];
        }
    }

private:
    SampleTimes times_;
    std::shared_ptr<const std::vector<double>> values_;
    std::shared_ptr<const CurveEnvelope> envelope_;
    size_t count_;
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

size_t componentPointCount(double testTime, double tick, TimeSteps steps)
{
    if (!(tick > 0.0) || !(testTime > 0.0) || testTime / tick > MaxPoints)
        return std::min(setPointCount(testTime, tick), size_t(MaxPoints));
    const SampleTimes stepper(tick, 0, steps);
    size_t n = 0;
    for (double t = 0.0; t < testTime; t = stepper.next(t))
        ++n;
    return n;
}

SampleTimes::SampleTimes(double tick, size_t count, TimeSteps steps)
    : tick_(tick), rate_(tick > 0.0 ? 1.0 / tick : 0.0), count_(count), steps_(steps)
{
    checkpoints_.resize(count / Stride + (count % Stride != 0));
    double t = 0.0;
    for (size_t c = 0; c < checkpoints_.size(); ++c) {
        checkpoints_[c] = t;
        for (size_t i = 0; i < Stride; ++i)
            t = next(t);
    }
}

double SampleTimes::at(size_t n) const
{
    if (checkpoints_.empty())
        return 0.0;
    const size_t c = std::min(n / Stride, checkpoints_.size() - 1);
    double t = checkpoints_[c];
    for (size_t i = c * Stride; i < n; ++i)
        t = next(t);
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
        time = next(time);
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
    return std::make_shared<SetCurveSource>(times, setCurve ? setCurve : none, setEnvelope, count);
}

size_t ChannelSeries::pointsBefore(double t) const
{
    return std::min(setPoints(), times.lowerBound(t));
}

ChannelSeries synthesizeChannel(const HarmonicChannel& channel, double testTime, double tick, TimeSteps steps)
{
    ChannelSeries s;
    const size_t points = setPointCount(testTime, tick);
    const size_t componentPoints = componentPointCount(testTime, tick, steps);
    const size_t all = std::max(points, componentPoints);
    s.componentPoints = componentPoints;
    s.times = SampleTimes(tick, all, steps);

    const std::vector<THarmonic>& harmonics = channel.Harmonics;
    const double limit = channel.Limit;
    auto values = std::make_shared<std::vector<double>>();
    values->reserve(points);
    adviseLargePages(values->data(), points * sizeof(double));
    values->resize(points);
    auto setEnvelope = std::make_shared<CurveEnvelope>(points);
    std::vector<CurveEnvelope> envelopes(harmonics.size(), CurveEnvelope(componentPoints));
    // Component values are folded into the sum and into their envelope and
    // dropped: a chart computes the few it draws one by one again.
    parallelFor(all, PiecePoints, [&](size_t first, size_t last) {
        std::vector<MinMax> own(harmonics.size());
        double t = s.times.at(first);
        for (size_t block = first; block < last; block += CurveEnvelope::Block) {
            const size_t end = std::min(last, block + CurveEnvelope::Block);
            MinMax set;
            std::fill(own.begin(), own.end(), MinMax{});
            for (size_t n = block; n < end; ++n, t = s.times.next(t)) {
                double y = 0.0;
                if (n < componentPoints)
                    for (size_t h = 0; h < harmonics.size(); ++h) {
                        const double v = harmonicValue(harmonics[h], channel.Amplitude, channel.Frequency, t);
                        own[h].add(v);
                        y += v;
                    }
                if (n < points) {
                    y = clippedValue(y, limit);
                    (*values)[n] = y;
                    set.add(y);
                }
            }
            const size_t b = block / CurveEnvelope::Block;
            if (block < points)
                setEnvelope->setBlock(b, set);
            if (block < componentPoints)
                for (size_t h = 0; h < harmonics.size(); ++h)
                    envelopes[h].setBlock(b, own[h]);
        }
    });
    s.setCurve = std::move(values);
    s.setEnvelope = std::move(setEnvelope);
    for (size_t h = 0; h < harmonics.size(); ++h)
        s.components.push_back(std::make_shared<FunctionCurve>(
            s.times, 0, componentPoints,
            [h = harmonics[h], amplitude = channel.Amplitude, frequency = channel.Frequency](double t) {
                return harmonicValue(h, amplitude, frequency, t);
            },
            std::make_shared<const CurveEnvelope>(std::move(envelopes[h]))));
    return s;
}

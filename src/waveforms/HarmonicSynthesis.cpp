#include "waveforms/HarmonicSynthesis.h"

#include "common/ParallelFor.h"
#include "waveforms/FunctionCurve.h"
#include "waveforms/LargePages.h"

#include <algorithm>
#include <bit>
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

// The values are the same whichever path computes them only while every
// product is rounded before it is added. GCC knows no such pragma; it
// contracts nothing on the x86-64 baseline, which has no fused multiply-add.
#if defined(__clang__)
#pragma STDC FP_CONTRACT OFF
#endif

namespace {

// sin for |x| up to SinLimit: x less the nearest multiple q of pi (taken in
// four parts, each product of the first three exact for such multiples),
// the sine series of what is left (within +-pi/2, to the term whose
// successor is below 2e-18), the sign turned for odd q. Branch-free, so a
// loop over many values runs in vector registers.
constexpr double SinLimit = 1e7;
constexpr double RoundingShift = 0x1.8p52; // adding it rounds to a whole number
constexpr double InversePi = 0x1.45f306dc9c883p-2;
constexpr double Pi1 = 0x1.921fb54800000p+1;
constexpr double Pi2 = -0x1.de973dc800000p-30;
constexpr double Pi3 = -0x1.9d9cceb800000p-61;
constexpr double Pi4 = -0x1.1fc8f8cbb5bf7p-92;

inline double reducedSin(double x)
{
    const double shifted = x * InversePi + RoundingShift;
    const double q = shifted - RoundingShift;
    const uint64_t odd = std::bit_cast<uint64_t>(shifted) & 1;
    double r = x - q * Pi1;
    r = r - q * Pi2;
    r = r - q * Pi3;
    r = r - q * Pi4;
    const double z = r * r;
    // (-1)^n / (2n + 1)!, n = 1..10.
    double p = 0x1.71b8ef6dcf572p-66;
    p = p * z + -0x1.2f49b46814157p-57;
    p = p * z + 0x1.952c77030ad4ap-49;
    p = p * z + -0x1.ae7f3e733b81fp-41;
    p = p * z + 0x1.6124613a86d09p-33;
    p = p * z + -0x1.ae64567f544e4p-26;
    p = p * z + 0x1.71de3a556c734p-19;
    p = p * z + -0x1.a01a01a01a01ap-13;
    p = p * z + 0x1.1111111111111p-7;
    p = p * z + -0x1.5555555555555p-3;
    const double sine = r + (r * z) * p;
    return std::bit_cast<double>(std::bit_cast<uint64_t>(sine) ^ (odd << 63));
}

// exp for y within -ExpLimit..ExpLimit, where the result is a normal
// number: y = k ln2 + r, exp(r) by the rational form, then 2^k put into the
// exponent.
constexpr double ExpLimit = 700.0;
constexpr double Log2E = 0x1.71547652b82fep+0;
constexpr double Ln2High = 6.93147180369123816490e-01; // n x Ln2High is exact for |n| < 2^20
constexpr double Ln2Low = 1.90821492927058770002e-10;

inline double reducedExp(double y)
{
    const double shifted = y * Log2E + RoundingShift;
    const double k = shifted - RoundingShift;
    const int64_t power = int64_t(std::bit_cast<uint64_t>(shifted) - std::bit_cast<uint64_t>(RoundingShift));
    const double high = y - k * Ln2High;
    const double low = k * Ln2Low;
    const double r = high - low;
    const double t = r * r;
    const double c = r
                     - t
                           * (1.66666666666666019037e-01
                              + t
                                    * (-2.77777777770155933842e-03
                                       + t
                                             * (6.61375632143793436117e-05
                                                + t * (-1.65339022054652515390e-06 + t * 4.13813679705723846039e-08))));
    const double e = 1.0 - ((low - (r * c) / (2.0 - c)) - high);
    return std::bit_cast<double>(std::bit_cast<uint64_t>(e) + (uint64_t(power) << 52));
}

// The two over whole blocks of points, in vector registers: four lanes
// where the processor has them, two where not. Products are never fused
// into additions (above), so every lane count gives the same values, and
// the same as one value alone.
[[gnu::target_clones("avx2", "default")]] void sinesOf(const double* __restrict times, size_t count, double scale, double omega, double phase,
             double* __restrict out)
{
    for (size_t i = 0; i < count; ++i)
        out[i] = scale * reducedSin(omega * times[i] + phase);
}

[[gnu::target_clones("avx2", "default")]] void scaleByExp(const double* __restrict times, size_t count, double decay, double* __restrict out)
{
    for (size_t i = 0; i < count; ++i)
        out[i] = out[i] * reducedExp(decay * times[i]);
}

// The range of v[0..count), NaN left out as MinMax::add leaves it, kept in
// registers.
inline MinMax rangeOf(const double* v, size_t count)
{
    MinMax r;
    double lo = r.lo, hi = r.hi;
    for (size_t i = 0; i < count; ++i) {
        lo = v[i] < lo ? v[i] : lo;
        hi = v[i] > hi ? v[i] : hi;
    }
    r.lo = lo;
    r.hi = hi;
    return r;
}

inline double waveSin(double x)
{
    return std::abs(x) <= SinLimit ? reducedSin(x) : std::sin(x);
}

inline double waveExp(double y)
{
    return std::abs(y) <= ExpLimit ? reducedExp(y) : std::exp(y);
}

} // namespace

double harmonicValue(const THarmonic& h, double amplitude, double frequency, double t)
{
    return std::numbers::sqrt2 * amplitude * (h.A / 100.0)
           * waveSin(2.0 * std::numbers::pi * frequency * h.N * t + h.Phi * std::numbers::pi / 180.0)
           * waveExp(-h.k * t);
}

HarmonicTerm::HarmonicTerm(const THarmonic& h, double amplitude, double frequency)
    // The products grouped as harmonicValue groups them.
    : scale_(std::numbers::sqrt2 * amplitude * (h.A / 100.0)), omega_(2.0 * std::numbers::pi * frequency * h.N),
      phase_(h.Phi * std::numbers::pi / 180.0), decay_(-h.k), flat_(omega_ == 0.0), steady_(h.k == 0.0),
      // Times are finite and never negative, so omega x t is the zero omega
      // is, sign included.
      flatSin_(waveSin(omega_ + phase_))
{
}

double HarmonicTerm::operator()(double t) const
{
    const double v = scale_ * (flat_ ? flatSin_ : waveSin(omega_ * t + phase_));
    return steady_ ? v : v * waveExp(decay_ * t);
}

void HarmonicTerm::evaluate(const double* times, size_t count, double* out) const
{
    if (count == 0)
        return;
    // Held apart from out, so the loops run in vector registers.
    const double scale = scale_, omega = omega_, phase = phase_, decay = decay_;
    // The arguments run monotonically with the times, so where both ends
    // lie within a function's domain every point between does.
    const double first = times[0], last = times[count - 1];
    if (flat_) {
        const double v = scale * flatSin_;
        for (size_t i = 0; i < count; ++i)
            out[i] = v;
    } else if (std::abs(omega * first + phase) <= SinLimit && std::abs(omega * last + phase) <= SinLimit) {
        sinesOf(times, count, scale, omega, phase, out);
    } else {
        for (size_t i = 0; i < count; ++i)
            out[i] = scale * waveSin(omega * times[i] + phase);
    }
    if (steady_)
        return;
    if (std::abs(decay * first) <= ExpLimit && std::abs(decay * last) <= ExpLimit) {
        scaleByExp(times, count, decay, out);
    } else {
        for (size_t i = 0; i < count; ++i)
            out[i] = out[i] * waveExp(decay * times[i]);
    }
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
    auto checkpoints = std::make_shared<std::vector<double>>(count / Stride + (count % Stride != 0));
    double t = 0.0;
    for (double& checkpoint : *checkpoints) {
        checkpoint = t;
        for (size_t i = 0; i < Stride; ++i)
            t = next(t);
    }
    checkpoints_ = std::move(checkpoints);
}

double SampleTimes::at(size_t n) const
{
    if (!checkpoints_ || checkpoints_->empty())
        return 0.0;
    const std::vector<double>& checkpoints = *checkpoints_;
    const size_t c = std::min(n / Stride, checkpoints.size() - 1);
    double t = checkpoints[c];
    for (size_t i = c * Stride; i < n; ++i)
        t = next(t);
    return t;
}

SampleTimes SampleTimes::withCount(size_t count) const
{
    SampleTimes times = *this;
    times.count_ = std::min(count, count_);
    return times;
}

size_t SampleTimes::lowerBound(double t) const
{
    if (!checkpoints_ || checkpoints_->empty())
        return 0;
    const std::vector<double>& checkpoints = *checkpoints_;
    // The last checkpoint below t, then step on from it.
    const auto it = std::lower_bound(checkpoints.begin(), checkpoints.end(), t);
    if (it == checkpoints.begin())
        return 0;
    size_t n = size_t(it - checkpoints.begin() - 1) * Stride;
    double time = checkpoints[n / Stride];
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
    // The times are stepped through once, for the component curves' count
    // and their checkpoints alike: as far as the set curve and two more,
    // beyond any rounding of the accumulation.
    const SampleTimes times(tick, points + 2, steps);
    const size_t componentPoints = !(tick > 0.0) || !(testTime > 0.0) || testTime / tick > MaxPoints
                                       ? componentPointCount(testTime, tick, steps)
                                       : times.lowerBound(testTime);
    const size_t all = std::max(points, componentPoints);
    s.componentPoints = componentPoints;
    s.times = times.withCount(all);

    const std::vector<THarmonic>& harmonics = channel.Harmonics;
    const double limit = channel.Limit;
    auto values = std::make_shared<std::vector<double>>();
    values->reserve(points);
    adviseLargePages(values->data(), points * sizeof(double));
    values->resize(points);
    auto setEnvelope = std::make_shared<CurveEnvelope>(points);
    std::vector<HarmonicTerm> terms;
    terms.reserve(harmonics.size());
    for (const THarmonic& h : harmonics)
        terms.emplace_back(h, channel.Amplitude, channel.Frequency);
    // Envelopes of the shown components only, each beside its place in the
    // list.
    std::vector<size_t> shown;
    for (size_t h = 0; h < harmonics.size(); ++h)
        if (harmonics[h].Visible)
            shown.push_back(h);
    std::vector<CurveEnvelope> envelopes;
    envelopes.reserve(shown.size());
    for (size_t i = 0; i < shown.size(); ++i)
        envelopes.emplace_back(componentPoints);
    // Component values are folded into the sum and into their envelope and
    // dropped: a chart computes the few it draws one by one again.
    parallelFor(all, PiecePoints, [&](size_t first, size_t last) {
        std::vector<MinMax> own(shown.size());
        double times[CurveEnvelope::Block], sums[CurveEnvelope::Block], term[CurveEnvelope::Block];
        double t = s.times.at(first);
        for (size_t block = first; block < last; block += CurveEnvelope::Block) {
            const size_t end = std::min(last, block + CurveEnvelope::Block);
            const size_t count = end - block;
            for (size_t i = 0; i < count; ++i, t = s.times.next(t))
                times[i] = t;
            std::fill(sums, sums + count, 0.0);
            std::fill(own.begin(), own.end(), MinMax{});
            // Each point's sum still adds the components in list order.
            const size_t summed = block < componentPoints ? std::min(end, componentPoints) - block : 0;
            size_t next = 0; // the next shown component
            for (size_t h = 0; h < terms.size() && summed > 0; ++h) {
                terms[h].evaluate(times, summed, term);
                for (size_t i = 0; i < summed; ++i)
                    sums[i] += term[i];
                if (next < shown.size() && shown[next] == h)
                    own[next++].add(rangeOf(term, summed));
            }
            const size_t kept = block < points ? std::min(end, points) - block : 0;
            for (size_t i = 0; i < kept; ++i)
                sums[i] = clippedValue(sums[i], limit);
            std::copy(sums, sums + kept, values->data() + block);
            const MinMax set = rangeOf(sums, kept);
            const size_t b = block / CurveEnvelope::Block;
            if (block < points)
                setEnvelope->setBlock(b, set);
            if (block < componentPoints)
                for (size_t i = 0; i < shown.size(); ++i)
                    envelopes[i].setBlock(b, own[i]);
        }
    });
    s.setCurve = std::move(values);
    s.setEnvelope = std::move(setEnvelope);
    size_t next = 0;
    for (size_t h = 0; h < harmonics.size(); ++h) {
        std::shared_ptr<const CurveEnvelope> envelope;
        if (next < shown.size() && shown[next] == h)
            envelope = std::make_shared<const CurveEnvelope>(std::move(envelopes[next++]));
        const HarmonicTerm& term = terms[h];
        s.components.push_back(std::make_shared<FunctionCurve>(
            s.times, 0, componentPoints, term, std::move(envelope),
            [term](const double* times, size_t count, double* out) { term.evaluate(times, count, out); }));
    }
    return s;
}

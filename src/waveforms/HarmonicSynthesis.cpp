#include "waveforms/HarmonicSynthesis.h"

#include "common/ParallelFor.h"
#include "waveforms/FunctionCurve.h"
#include "waveforms/LargePages.h"
#include "waveforms/LetGoAside.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <numbers>
#include <tuple>

namespace {

// More points than the longest test time gives at the shortest tick the
// calibration allows; only a damaged value can ask for more.
constexpr double MaxPoints = 50'000'000.0;

// Points per piece of the parallel pass: a whole number of stored sample
// times, so each piece starts its accumulation from an exact time, and of
// envelope blocks (the coarser ones of many shown components' too), so no
// block is written by two threads. A series of one piece or less is
// computed on the calling thread.
constexpr size_t PiecePoints = 65536;
static_assert(PiecePoints % SampleTimes::Stride == 0 && PiecePoints % CurveEnvelope::Block == 0);

class SetCurveSource : public CurveSource {
public:
    SetCurveSource(SampleTimes times, std::shared_ptr<const CurveValues> values,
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
    std::shared_ptr<const CurveValues> values_;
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

// x = q pi + r with r within +-pi/2; odd is 1 for an odd q.
struct ReducedAngle {
    double r;
    uint64_t odd;
};

inline ReducedAngle reducedAngle(double x)
{
    const double shifted = x * InversePi + RoundingShift;
    const double q = shifted - RoundingShift;
    const uint64_t odd = std::bit_cast<uint64_t>(shifted) & 1;
    double r = x - q * Pi1;
    r = r - q * Pi2;
    r = r - q * Pi3;
    r = r - q * Pi4;
    return {r, odd};
}

inline double turnedForOdd(double v, uint64_t odd)
{
    return std::bit_cast<double>(std::bit_cast<uint64_t>(v) ^ (odd << 63));
}

// sin r for |r| <= pi/2, z = r x r.
inline double sinSeries(double r, double z)
{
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
    return r + (r * z) * p;
}

inline double reducedSin(double x)
{
    const ReducedAngle a = reducedAngle(x);
    return turnedForOdd(sinSeries(a.r, a.r * a.r), a.odd);
}

// sin and cos together for |x| up to SinLimit, the sine reducedSin's; the
// cosine series to the term whose successor is below 1e-19.
inline void reducedSinCos(double x, double& sine, double& cosine)
{
    const ReducedAngle a = reducedAngle(x);
    const double z = a.r * a.r;
    // (-1)^n / (2n)!, n = 1..11.
    double p = -0x1.0ce396db7f853p-70;
    p = p * z + 0x1.e542ba4020225p-62;
    p = p * z + -0x1.6827863b97d97p-53;
    p = p * z + 0x1.ae7f3e733b81fp-45;
    p = p * z + -0x1.93974a8c07c9dp-37;
    p = p * z + 0x1.1eed8eff8d898p-29;
    p = p * z + -0x1.27e4fb7789f5cp-22;
    p = p * z + 0x1.a01a01a01a01ap-16;
    p = p * z + -0x1.6c16c16c16c17p-10;
    p = p * z + 0x1.5555555555555p-5;
    p = p * z + -0x1.0000000000000p-1;
    sine = turnedForOdd(sinSeries(a.r, z), a.odd);
    cosine = turnedForOdd(1.0 + z * p, a.odd);
}

// ---- angles counted in whole turns
//
// Far out, 2 pi f N t rounded to a double strays from the formula's angle:
// a 1000 Hz component of order 99999 at 1000 s has turned 10^11 times, and
// a rounding of its argument is 10^-5 of a turn. There the turns are counted
// exactly instead: f N is kept as the sum of two doubles, its product with t
// as the sum of three, and the whole turns are dropped before what is left
// becomes an angle, within a few parts in 10^16 of a turn at any argument.

constexpr double TwoPi = 2.0 * std::numbers::pi;

// a = high + low exactly, each of 26 bits or fewer.
inline void splitHalves(double a, double& high, double& low)
{
    const double c = 134217729.0 * a; // 2^27 + 1
    high = c - (c - a);
    low = a - high;
}

// a x b - p exactly, p being a x b rounded.
inline double productError(double a, double b, double p)
{
    double ah = 0.0, al = 0.0, bh = 0.0, bl = 0.0;
    splitHalves(a, ah, al);
    splitHalves(b, bh, bl);
    return ((ah * bh - p) + ah * bl + al * bh) + al * bl;
}

// f N, the turns a second, as high + low.
struct TurnRate {
    double high = 0.0, low = 0.0;
};

inline TurnRate turnRate(double frequency, double order)
{
    const double high = frequency * order;
    return {high, productError(frequency, order, high)};
}

// 2 pi f N t + phase less whole turns: x less a whole number near it is
// exact, and within +-1/2 below 2^51 turns (an integer off beyond, which
// only a damaged value reaches and the sine does not see).
inline double reducedArgument(TurnRate rate, double t, double phase)
{
    const double p = rate.high * t;
    const double whole = (p + RoundingShift) - RoundingShift;
    const double turns = (p - whole) + (productError(rate.high, t, p) + rate.low * t);
    return TwoPi * turns + phase;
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
[[gnu::always_inline]] inline void sinesOfValues(const double* __restrict times, size_t count, double scale,
                                                 double omega, double phase, double* __restrict out)
{
    for (size_t i = 0; i < count; ++i)
        out[i] = scale * reducedSin(omega * times[i] + phase);
}

[[gnu::always_inline]] inline void turnedSinesOfValues(const double* __restrict times, size_t count, double scale,
                                                       TurnRate rate, double phase, double* __restrict out)
{
    for (size_t i = 0; i < count; ++i)
        out[i] = scale * reducedSin(reducedArgument(rate, times[i], phase));
}

[[gnu::always_inline]] inline void scaleByExpValues(const double* __restrict times, size_t count, double decay,
                                                    double* __restrict out)
{
    for (size_t i = 0; i < count; ++i)
        out[i] = out[i] * reducedExp(decay * times[i]);
}

#if defined(__x86_64__)
// Each loop is built twice, for the baseline and for the wider vectors, and
// the processor's own is chosen at the call. Not by target_clones: its
// resolver runs while the program is being loaded, before ThreadSanitizer
// has set itself up, and crashes it.
bool hasAvx2()
{
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

bool hasFma()
{
    static const bool has = __builtin_cpu_supports("fma");
    return has;
}

[[gnu::target("avx2")]] void sinesOfAvx2(const double* __restrict times, size_t count, double scale, double omega,
                                         double phase, double* __restrict out)
{
    sinesOfValues(times, count, scale, omega, phase, out);
}

[[gnu::target("avx2")]] void turnedSinesOfAvx2(const double* __restrict times, size_t count, double scale,
                                               TurnRate rate, double phase, double* __restrict out)
{
    turnedSinesOfValues(times, count, scale, rate, phase, out);
}

[[gnu::target("avx2")]] void scaleByExpAvx2(const double* __restrict times, size_t count, double decay,
                                            double* __restrict out)
{
    scaleByExpValues(times, count, decay, out);
}
#else
bool hasAvx2()
{
    return false;
}

bool hasFma()
{
    return false;
}
#endif

void sinesOf(const double* __restrict times, size_t count, double scale, double omega, double phase,
             double* __restrict out)
{
#if defined(__x86_64__)
    if (hasAvx2())
        return sinesOfAvx2(times, count, scale, omega, phase, out);
#endif
    sinesOfValues(times, count, scale, omega, phase, out);
}

// Beyond the sine's domain: each angle counted in turns.
void turnedSinesOf(const double* __restrict times, size_t count, double scale, TurnRate rate, double phase,
                   double* __restrict out)
{
#if defined(__x86_64__)
    if (hasAvx2())
        return turnedSinesOfAvx2(times, count, scale, rate, phase, out);
#endif
    turnedSinesOfValues(times, count, scale, rate, phase, out);
}

void scaleByExp(const double* __restrict times, size_t count, double decay, double* __restrict out)
{
#if defined(__x86_64__)
    if (hasAvx2())
        return scaleByExpAvx2(times, count, decay, out);
#endif
    scaleByExpValues(times, count, decay, out);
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

// sin(omega t + phase), omega = 2 pi x rate: of the rounded argument
// within the synthesis' own sine's domain (there within a few parts in
// 10^9 of the exact angle), of the angle counted in turns beyond it.
inline double waveSinAt(double omega, TurnRate rate, double phase, double t)
{
    const double x = omega * t + phase;
    if (std::abs(x) <= SinLimit)
        return reducedSin(x);
    // Only a damaged phase leaves the domain still.
    const double reduced = reducedArgument(rate, t, phase);
    return std::abs(reduced) <= SinLimit ? reducedSin(reduced) : std::sin(reduced);
}

inline double waveExp(double y)
{
    return std::abs(y) <= ExpLimit ? reducedExp(y) : std::exp(y);
}

// ---- components by turns
//
// sin(omega t + phase) e^(decay t) at t + step is the value at t as a
// complex number times e^(decay step) (cos + i sin)(omega step): a turn
// instead of a sine. Each component's values over a span of points are
// turned on from one value computed at the span's first time, sixteen
// points at a time, one per vector lane. A lane's values sixteen steps
// apart, the imaginary parts of z W^n, then follow each other as
// s(n + 1) = 2 Re W s(n) - |W|^2 s(n - 1): two operations a point instead
// of the four of a turn. Its rounding errors grow faster than a turn's where
// sixteen steps turn by nearly a whole or a half circle, but over the 64
// rows of a span they stay within a few parts in 10^13.

// Points per span: a whole number of stored sample times, so a span starts
// from a kept time, and of envelope blocks.
constexpr size_t SpanPoints = 1024;
static_assert(PiecePoints % SpanPoints == 0 && SpanPoints % SampleTimes::Stride == 0
              && SpanPoints % CurveEnvelope::Block == 0);
constexpr size_t Lanes = 16;
constexpr size_t RowsPerBlock = CurveEnvelope::Block / Lanes;
constexpr size_t BlocksPerSpan = SpanPoints / CurveEnvelope::Block;

// How far a turned value may stray, as a part of the component's size:
// the angle or the decay's exponent that the turns assume at a point may
// differ from that point's own by no more (the times are not all one step
// apart: their sums are rounded). A few parts in 10^8, where the 16-bit
// sample code steps by 3 parts in 10^5.
constexpr double StepTolerance = 0x1p-26;
// The largest phase turned (a damaged value's beyond it): the angles of
// the turns and start values stay within the sine's own domain.
constexpr double PhaseLimit = 1e6;
// Sizes within this many e-folds of a double's range are left to each
// point's own value, which overflows, underflows or gives NaN there as it
// always has.
constexpr double SizeLimit = 690.0;

// A turn by an angle with a scaling, as the complex number it multiplies by
// (or a component's value as one: its imaginary part is the value).
struct Turn {
    double re = 1.0, im = 0.0;
};

// A component's turns over 1, 2, 4, 8 and 16 steps: the lanes of the first
// row start from one value by the first four, the second row follows by the
// last.
struct StepTurns {
    Turn by[5];
};

// Four lanes: one vector register where the processor has them, two
// where not.
using Quad = double __attribute__((vector_size(4 * sizeof(double))));
constexpr size_t QuadsPerRow = Lanes / 4;

// The least of the lanes of lo and the greatest of hi.
[[gnu::always_inline]] inline MinMax rangeOfLanes(const Quad* lo, const Quad* hi)
{
    Quad l = lo[0], h = hi[0];
    for (size_t q = 1; q < QuadsPerRow; ++q) {
        l = lo[q] < l ? lo[q] : l;
        h = hi[q] > h ? hi[q] : h;
    }
    double ls[4], hs[4];
    std::memcpy(ls, &l, sizeof ls);
    std::memcpy(hs, &h, sizeof hs);
    MinMax range;
    for (size_t j = 0; j < 4; ++j)
        range.add(MinMax{ls[j], hs[j]});
    return range;
}

// sums[i] += the value i steps on from z, i < count; with Ranges, the range
// of the values of each envelope block of the span into ranges.
template <bool Ranges>
[[gnu::always_inline]] inline void addTurnedValues(Turn z, const StepTurns& turns, size_t count,
                                                   double* __restrict sums, MinMax* __restrict ranges)
{
    // Products may be fused into additions here: the values stay within the
    // tolerance either way.
#if defined(__clang__)
#pragma clang fp contract(fast)
#endif
    double re[Lanes], im[Lanes], next[Lanes];
    re[0] = z.re;
    im[0] = z.im;
    for (size_t level = 0, width = 1; width < Lanes; ++level, width *= 2) {
        const Turn w = turns.by[level];
        for (size_t j = 0; j < width; ++j) {
            re[width + j] = re[j] * w.re - im[j] * w.im;
            im[width + j] = re[j] * w.im + im[j] * w.re;
        }
    }
    const Turn w = turns.by[4];
    for (size_t j = 0; j < Lanes; ++j)
        next[j] = re[j] * w.im + im[j] * w.re;
    Quad row[QuadsPerRow], following[QuadsPerRow];
    std::memcpy(row, im, sizeof im);
    std::memcpy(following, next, sizeof next);
    const double a = 2.0 * w.re, b = w.re * w.re + w.im * w.im;

    constexpr double inf = std::numeric_limits<double>::infinity();
    Quad lo[QuadsPerRow], hi[QuadsPerRow];
    const auto restart = [&] {
        for (size_t q = 0; q < QuadsPerRow; ++q) {
            lo[q] = Quad{inf, inf, inf, inf};
            hi[q] = -lo[q];
        }
    };
    const auto report = [&](MinMax& range) { range.add(rangeOfLanes(lo, hi)); };
    if constexpr (Ranges)
        restart();
    const size_t rows = count / Lanes;
    for (size_t r = 0; r < rows; ++r, sums += Lanes) {
        for (size_t q = 0; q < QuadsPerRow; ++q) {
            const Quad v = row[q];
            Quad sum;
            std::memcpy(&sum, sums + 4 * q, sizeof sum);
            sum += v;
            std::memcpy(sums + 4 * q, &sum, sizeof sum);
            if constexpr (Ranges) {
                // NaN left out, as MinMax::add leaves it.
                lo[q] = v < lo[q] ? v : lo[q];
                hi[q] = v > hi[q] ? v : hi[q];
            }
            const Quad after = a * following[q] - b * v;
            row[q] = following[q];
            following[q] = after;
        }
        if constexpr (Ranges) {
            if (r % RowsPerBlock == RowsPerBlock - 1) {
                MinMax range;
                report(range);
                ranges[r / RowsPerBlock] = range;
                restart();
            }
        }
    }
    std::memcpy(im, row, sizeof im);
    const size_t rest = count % Lanes;
    for (size_t j = 0; j < rest; ++j)
        sums[j] += im[j];
    if constexpr (Ranges) {
        if (rows % RowsPerBlock != 0 || rest > 0) {
            MinMax range;
            report(range);
            for (size_t j = 0; j < rest; ++j)
                range.add(im[j]);
            ranges[rows / RowsPerBlock] = range;
        }
    }
}

#if defined(__x86_64__)
[[gnu::target("fma")]] void addTurnedFma(Turn z, const StepTurns& turns, size_t count, double* __restrict sums)
{
    addTurnedValues<false>(z, turns, count, sums, nullptr);
}

[[gnu::target("fma")]] void addTurnedWithRangesFma(Turn z, const StepTurns& turns, size_t count,
                                                   double* __restrict sums, MinMax* __restrict ranges)
{
    addTurnedValues<true>(z, turns, count, sums, ranges);
}
#endif

void addTurned(Turn z, const StepTurns& turns, size_t count, double* __restrict sums)
{
#if defined(__x86_64__)
    if (hasFma())
        return addTurnedFma(z, turns, count, sums);
#endif
    addTurnedValues<false>(z, turns, count, sums, nullptr);
}

void addTurnedWithRanges(Turn z, const StepTurns& turns, size_t count, double* __restrict sums,
                         MinMax* __restrict ranges)
{
#if defined(__x86_64__)
    if (hasFma())
        return addTurnedWithRangesFma(z, turns, count, sums, ranges);
#endif
    addTurnedValues<true>(z, turns, count, sums, ranges);
}

// How far off the even steps a point's angle may be for a turned value
// corrected by its offset: sin(a + d) is taken as sin a + d cos a, within
// d^2 / 2 of it, a few parts in 10^9. On the tick grid each time is n ticks
// rounded to a double, off the even steps by up to half a unit in its last
// place: 6 x 10^-14 s at 1000 s, 4 x 10^-5 of a turn's angle at 1000 Hz x
// 99999.
constexpr double CorrectedTolerance = 0x1p-13;

// Decayed this far, e^(decay t) is exactly 0 in a double, and so is every
// value of a component of finite size: nothing to compute (a decay of 50/s
// is there after 15 s, one of 99999/s after 7.5 ms).
constexpr double VanishedExponent = 746.0;
static_assert(VanishedExponent > ExpLimit);

enum class Following { No, Turned, Corrected, Vanished };

// offsets[i] = times[i] - (times[0] + i step), exactly but for a part in
// 10^16 of it: how far each point lies off the even steps.
void offsetsFromEvenSteps(const double* times, size_t count, double step, double* offsets)
{
    const double t0 = times[0];
    for (size_t i = 0; i < count; ++i) {
        const double p = double(i) * step;
        const double pError = productError(double(i), step, p);
        // t0 + p = s + sError exactly.
        const double s = t0 + p;
        const double back = s - t0;
        const double sError = (t0 - (s - back)) + (p - back);
        // times[i] and s lie within a few units in the last place of each
        // other: their difference is exact.
        offsets[i] = ((times[i] - s) - sError) - pError;
    }
}

// A component as the turns see it.
class Rotor {
public:
    explicit Rotor(const HarmonicTerm& term)
        : term_(term), finite_(std::isfinite(term.scale()) && std::isfinite(term.omega())
                               && std::isfinite(term.phase()) && std::isfinite(term.decay())),
          logScale_(std::log(std::abs(term.scale()))), rate_{term.rateHigh(), term.rateLow()}
    {
    }

    // How the points from t0 to tEnd, each at most deviation off the
    // times t0 + n step the turns assume, are followed within the
    // tolerance: turned, turned and then corrected for each point's own
    // offset, not at all, or not needed (every value is 0).
    Following follows(double t0, double tEnd, double deviation) const
    {
        if (!finite_)
            return Following::No;
        const double omega = term_.omega(), decay = term_.decay();
        const double first = decay * t0, last = decay * tEnd;
        if (first < -VanishedExponent && last < -VanishedExponent)
            return Following::Vanished;
        if (std::abs(decay) * deviation > StepTolerance || std::abs(term_.phase()) > PhaseLimit)
            return Following::No;
        if (std::abs(first) > ExpLimit || std::abs(last) > ExpLimit)
            return Following::No;
        if (term_.scale() != 0.0
            && (logScale_ + std::max(first, last) > SizeLimit || logScale_ + std::min(first, last) < -SizeLimit))
            return Following::No;
        if (std::abs(omega) * deviation <= StepTolerance)
            return Following::Turned;
        return std::abs(omega) * deviation <= CorrectedTolerance ? Following::Corrected : Following::No;
    }

    StepTurns turnsOf(double step) const
    {
        StepTurns turns;
        for (size_t m = 0; m < 5; ++m) {
            const double span = step * double(size_t(1) << m);
            double sine = 0.0, cosine = 0.0;
            reducedSinCos(reducedArgument(rate_, span, 0.0), sine, cosine);
            const double factor = term_.steady() ? 1.0 : waveExp(term_.decay() * span);
            turns.by[m] = {factor * cosine, factor * sine};
        }
        return turns;
    }

    // The value at t with its quarter-turned twin: the first value of a
    // span.
    Turn at(double t) const
    {
        double sine = 0.0, cosine = 0.0;
        reducedSinCos(reducedArgument(rate_, t, term_.phase()), sine, cosine);
        const double size = term_.steady() ? term_.scale() : term_.scale() * waveExp(term_.decay() * t);
        return {size * cosine, size * sine};
    }

private:
    const HarmonicTerm& term_;
    bool finite_;
    double logScale_;
    // Turns and start values take their angles counted in turns, at any
    // argument: a turn's angle rounded would be repeated a thousand times
    // over a span.
    TurnRate rate_;
};

// The shown components' envelopes share a budget: blocks of
// CurveEnvelope::Block points while they fit in it, coarser ones (a power
// of two times as long, up to a piece) when so many components are shown
// that fine ones would not.
constexpr size_t ShownEnvelopeBytes = size_t(64) << 20;
static_assert(std::has_single_bit(PiecePoints / CurveEnvelope::Block));

size_t shownEnvelopeBlock(size_t points, size_t shown)
{
    size_t block = CurveEnvelope::Block;
    while (block < PiecePoints && shown * ((points + block - 1) / block) * sizeof(MinMax) > ShownEnvelopeBytes)
        block *= 2;
    return block;
}

} // namespace

double harmonicValue(const THarmonic& h, double amplitude, double frequency, double t)
{
    return std::numbers::sqrt2 * amplitude * (h.A / 100.0)
           * waveSinAt(2.0 * std::numbers::pi * frequency * h.N, turnRate(frequency, h.N),
                       h.Phi * std::numbers::pi / 180.0, t)
           * waveExp(-h.k * t);
}

HarmonicTerm::HarmonicTerm(const THarmonic& h, double amplitude, double frequency)
    // The products grouped as harmonicValue groups them.
    : scale_(std::numbers::sqrt2 * amplitude * (h.A / 100.0)), omega_(2.0 * std::numbers::pi * frequency * h.N),
      phase_(h.Phi * std::numbers::pi / 180.0), decay_(-h.k), rateHigh_(turnRate(frequency, h.N).high),
      rateLow_(turnRate(frequency, h.N).low), flat_(omega_ == 0.0), steady_(h.k == 0.0),
      // Times are finite and never negative, so omega x t is the zero omega
      // is, sign included.
      flatSin_(waveSinAt(omega_, turnRate(frequency, h.N), phase_, 0.0))
{
}

double HarmonicTerm::operator()(double t) const
{
    const double v = scale_ * (flat_ ? flatSin_ : waveSinAt(omega_, {rateHigh_, rateLow_}, phase_, t));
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
    } else if (std::abs(phase) <= PhaseLimit
               && (std::min(omega * first + phase, omega * last + phase) > SinLimit
                   || std::max(omega * first + phase, omega * last + phase) < -SinLimit)) {
        turnedSinesOf(times, count, scale, {rateHigh_, rateLow_}, phase, out);
    } else {
        for (size_t i = 0; i < count; ++i)
            out[i] = scale * waveSinAt(omega, {rateHigh_, rateLow_}, phase, times[i]);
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

SampleTimes::SampleTimes(double tick, size_t count, TimeSteps steps, const BuildProgress* progress)
    : tick_(tick), rate_(tick > 0.0 ? 1.0 / tick : 0.0), count_(count), steps_(steps), made_(count)
{
    // Time n + 1 on the grid is (round(t_n x rate) + 1) / rate, and t_n x
    // rate rounds to n, so t_n is n / rate itself: nothing to keep.
    if (onGrid())
        return;
    auto checkpoints = std::make_shared<std::vector<double>>(count / Stride + (count % Stride != 0));
    double t = 0.0;
    size_t made = 0;
    for (double& checkpoint : *checkpoints) {
        // Ten million times take a while in a build without optimisation.
        if (++made % 256 == 0)
            throwIfCancelled(progress);
        checkpoint = t;
        for (size_t i = 0; i < Stride; ++i)
            t = next(t);
    }
    checkpoints_ = std::move(checkpoints);
}

double SampleTimes::at(size_t n) const
{
    if (onGrid())
        return made_ == 0 || n == 0 ? 0.0 : double(n) / rate_;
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
    if (onGrid()) {
        if (made_ == 0 || !(t > 0.0))
            return 0;
        // The estimate is off by a rounding at most; the times say which.
        size_t n = t * rate_ >= double(count_) ? count_ : size_t(std::ceil(t * rate_));
        while (n > 0 && at(n - 1) >= t)
            --n;
        while (n < count_ && at(n) < t)
            ++n;
        return n;
    }
    if (!checkpoints_ || checkpoints_->empty())
        return 0;
    const std::vector<double>& checkpoints = *checkpoints_;
    // The last checkpoint below t, then step on from it. The times run
    // within a rounding of n x tick, so it is looked for where that puts
    // it: a chart finds thousands of columns at once, each in a step or two.
    if (!(t > checkpoints[0]))
        return 0;
    const double guess = t / (tick_ * double(Stride));
    size_t c = guess >= double(checkpoints.size() - 1) ? checkpoints.size() - 1
               : guess > 0.0                            ? size_t(guess)
                                                        : 0;
    while (c > 0 && checkpoints[c] >= t)
        --c;
    while (c + 1 < checkpoints.size() && checkpoints[c + 1] < t)
        ++c;
    size_t n = c * Stride;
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
    static const auto none = std::make_shared<const CurveValues>();
    return std::make_shared<SetCurveSource>(times, setCurve ? setCurve : none, setEnvelope, count);
}

size_t ChannelSeries::pointsBefore(double t) const
{
    return std::min(setPoints(), times.lowerBound(t));
}

ChannelSeries synthesizeChannel(const HarmonicChannel& channel, double testTime, double tick, TimeSteps steps,
                                BuildProgress* progress)
{
    throwIfCancelled(progress);
    ChannelSeries s;
    const size_t points = setPointCount(testTime, tick);
    // The times are stepped through once, for the component curves' count
    // and their checkpoints alike: as far as the set curve and two more,
    // beyond any rounding of the accumulation.
    const SampleTimes times(tick, points + 2, steps, progress);
    const size_t componentPoints = !(tick > 0.0) || !(testTime > 0.0) || testTime / tick > MaxPoints
                                       ? componentPointCount(testTime, tick, steps)
                                       : times.lowerBound(testTime);
    const size_t all = std::max(points, componentPoints);
    s.componentPoints = componentPoints;
    s.times = times.withCount(all);

    const std::vector<THarmonic>& harmonics = channel.Harmonics;
    const double limit = channel.Limit;
    // Sized without being written: each piece of the pass below first
    // touches its own pages, on its own thread.
    auto values = std::make_shared<CurveValues>();
    values->reserve(points);
    adviseLargePages(values->data(), points * sizeof(double));
    values->resize(points);
    auto setEnvelope = std::make_shared<CurveEnvelope>(points);
    std::vector<HarmonicTerm> terms;
    terms.reserve(harmonics.size());
    for (const THarmonic& h : harmonics)
        terms.emplace_back(h, channel.Amplitude, channel.Frequency);
    std::vector<Rotor> rotors(terms.begin(), terms.end());
    // Envelopes of the shown components only, each beside its place in the
    // list.
    std::vector<size_t> shown;
    for (size_t h = 0; h < harmonics.size(); ++h)
        if (harmonics[h].Visible)
            shown.push_back(h);
    const size_t shownBlock = shownEnvelopeBlock(componentPoints, shown.size());
    std::vector<CurveEnvelope> envelopes;
    // A pass ended early (a cancel) lets go of what it made so far aside:
    // handing a hundred megabytes back would keep the build's end, and the
    // window's that joins it, waiting.
    bool passed = false;
    const auto letGoUnlessPassed = [&](bool*) {
        if (passed)
            return;
        try {
            letGoAside(std::make_shared<std::tuple<std::shared_ptr<CurveValues>, std::shared_ptr<CurveEnvelope>,
                                                   std::vector<CurveEnvelope>>>(
                std::move(values), std::move(setEnvelope), std::move(envelopes)));
        } catch (const std::bad_alloc&) {
            // Let go of here, then.
        }
    };
    const std::unique_ptr<bool, decltype(letGoUnlessPassed)> partial(&passed, letGoUnlessPassed);
    envelopes.reserve(shown.size());
    // Each one's blocks are written as it is made: a thousand take a while.
    for (size_t i = 0; i < shown.size(); ++i) {
        throwIfCancelled(progress);
        envelopes.emplace_back(componentPoints, shownBlock);
    }
    // Component values are folded into the sum and into their envelope and
    // dropped: a chart computes the few it draws one by one again.
    parallelFor(all, PiecePoints, [&](size_t first, size_t last) {
        std::vector<StepTurns> turns(terms.size());
        double turnsStep = std::numeric_limits<double>::quiet_NaN(); // the step turns were made for
        std::vector<MinMax> own(shown.size());
        double times[SpanPoints], sums[SpanPoints], term[SpanPoints], quarter[SpanPoints], offsets[SpanPoints];
        MinMax ranges[BlocksPerSpan];
        double t = s.times.at(first);
        for (size_t span = first; span < last; span += SpanPoints) {
            throwIfCancelled(progress);
            const size_t end = std::min(last, span + SpanPoints);
            const size_t count = end - span;
            for (size_t i = 0; i < count; ++i, t = s.times.next(t))
                times[i] = t;
            std::fill(sums, sums + count, 0.0);
            const size_t summed = span < componentPoints ? std::min(end, componentPoints) - span : 0;
            // The turns assume the times one step apart: the step of the
            // accumulation here (it changes only where the times pass a
            // power of two), or the grid's. How far each time is off that
            // decides which components may be turned.
            const double step = steps == TimeSteps::Accumulated && summed > 1 ? times[1] - times[0] : tick;
            double deviation = 0.0;
            for (size_t i = 0; i < summed; ++i)
                deviation = std::max(deviation, std::abs((times[i] - times[0]) - double(i) * step));
            bool offsetsMade = false;
            if (step != turnsStep) {
                for (size_t h = 0; h < terms.size(); ++h)
                    turns[h] = rotors[h].turnsOf(step);
                turnsStep = step;
            }
            // Each point's sum still adds the components in list order.
            size_t next = 0; // the next shown component
            for (size_t h = 0; h < terms.size() && summed > 0; ++h) {
                // A span of a thousand components is a million values: a
                // cancel is looked at within it too.
                if (h % 64 == 63)
                    throwIfCancelled(progress);
                const bool isShown = next < shown.size() && shown[next] == h;
                const Following following = rotors[h].follows(times[0], times[summed - 1], deviation);
                if (following == Following::Vanished) {
                    if (isShown)
                        std::fill(ranges, ranges + (summed + CurveEnvelope::Block - 1) / CurveEnvelope::Block,
                                  MinMax{0.0, 0.0});
                } else if (following == Following::Turned) {
                    const Turn first = rotors[h].at(times[0]);
                    if (isShown)
                        addTurnedWithRanges(first, turns[h], summed, sums, ranges);
                    else
                        addTurned(first, turns[h], summed, sums);
                } else {
                    if (following == Following::Corrected) {
                        // The values at the even steps and their quarter-
                        // turned twins (the real parts), then each moved by
                        // its own offset's angle.
                        if (!offsetsMade)
                            offsetsFromEvenSteps(times, summed, step, offsets);
                        offsetsMade = true;
                        const Turn first = rotors[h].at(times[0]);
                        std::fill(term, term + summed, 0.0);
                        std::fill(quarter, quarter + summed, 0.0);
                        addTurned(first, turns[h], summed, term);
                        addTurned(Turn{-first.im, first.re}, turns[h], summed, quarter);
                        const double omega = terms[h].omega();
                        for (size_t i = 0; i < summed; ++i)
                            term[i] = term[i] + (omega * offsets[i]) * quarter[i];
                    } else {
                        terms[h].evaluate(times, summed, term);
                    }
                    for (size_t i = 0; i < summed; ++i)
                        sums[i] += term[i];
                    if (isShown)
                        for (size_t from = 0; from < summed; from += CurveEnvelope::Block)
                            ranges[from / CurveEnvelope::Block] =
                                rangeOf(term + from, std::min(summed - from, CurveEnvelope::Block));
                }
                if (!isShown)
                    continue;
                // Into the envelope's blocks, which may be longer than the
                // span's.
                for (size_t from = 0; from < summed; from += CurveEnvelope::Block) {
                    const size_t at = span + from;
                    const size_t to = std::min(at + CurveEnvelope::Block, componentPoints);
                    own[next].add(ranges[from / CurveEnvelope::Block]);
                    if (to % shownBlock == 0 || to == componentPoints) {
                        envelopes[next].setBlock(at / shownBlock, own[next]);
                        own[next] = MinMax{};
                    }
                }
                ++next;
            }
            const size_t kept = span < points ? std::min(end, points) - span : 0;
            for (size_t i = 0; i < kept; ++i)
                sums[i] = clippedValue(sums[i], limit);
            std::copy(sums, sums + kept, values->data() + span);
            for (size_t from = 0; from < kept; from += CurveEnvelope::Block)
                setEnvelope->setBlock((span + from) / CurveEnvelope::Block,
                                      rangeOf(sums + from, std::min(kept - from, CurveEnvelope::Block)));
            if (progress)
                progress->advance(kept);
        }
    });
    passed = true;
    s.setCurve = std::move(values);
    setEnvelope->summarize();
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

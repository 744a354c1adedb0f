#include "curpro/CurProEnvelope.h"

#include "common/ParallelFor.h"
#include "curpro/CurProParams.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// Points of the band per piece of its parallel pass.
constexpr size_t BandPiece = 16384;

// The current, advanced by the step within the walk's budget.
class Current {
public:
    Current(double start, double step) : value_(start), step_(step) {}

    double value() const { return value_; }
    // Steps taken so far: which of the walk's currents this is.
    size_t steps() const { return steps_; }
    // False when the budget is spent or the step no longer moves the current.
    bool advance()
    {
        const double next = value_ + step_;
        if (++steps_ > EnvelopeLimits::Steps || next == value_)
            return false;
        value_ = next;
        return true;
    }

private:
    double value_;
    double step_;
    size_t steps_ = 0;
};

// The characteristics' trip times at the walk's currents, taken for a block
// of steps ahead at once on every core: the walk compares every
// characteristic at every point, and on its own that is the whole cost of a
// chart. The block's currents are added up step by step from the walk's
// current, exactly as the walk adds them, so each time is the one the walk
// would take itself.
class TimesAhead {
public:
    TimesAhead(const TCharList& list, double tmax, double step)
        : list_(list), tmax_(tmax), step_(step),
          // At most about 65,000 times (half a megabyte, within the cores'
          // caches) a block, whatever the number of characteristics.
          mostSteps_(std::clamp<size_t>((size_t(1) << 16) / std::max<size_t>(list.size(), 1), 256, 16384))
    {
    }

    // The trip time of characteristic k at the current I stands at.
    double time(size_t k, const Current& I)
    {
        const size_t at = I.steps();
        if (at < first_ || at >= first_ + blockSteps_)
            fill(I);
        return times_[(at - first_) * list_.size() + k];
    }

private:
    void fill(const Current& I)
    {
        const size_t n = list_.size();
        first_ = I.steps();
        // A short walk (a few test points) takes few times: the blocks
        // start small and grow while the walk goes on.
        blockSteps_ = std::min(blockSteps_ == 0 ? size_t(256) : blockSteps_ * 2, mostSteps_);
        // Storage for the largest block from the start, left as it is: each
        // block writes every value it reads.
        if (!times_) {
            currents_ = std::make_unique_for_overwrite<double[]>(mostSteps_);
            times_ = std::make_unique_for_overwrite<double[]>(mostSteps_ * n);
        }
        double current = I.value();
        for (size_t s = 0; s < blockSteps_; ++s) {
            currents_[s] = current;
            current += step_;
        }
        parallelFor(blockSteps_, 2048, [&](size_t from, size_t to) {
            for (size_t s = from; s < to; ++s)
                for (size_t k = 0; k < n; ++k)
                    times_[s * n + k] = tripTime(list_[k], currents_[s], tmax_);
        });
    }

    const TCharList& list_;
    const double tmax_;
    const double step_;
    const size_t mostSteps_;
    size_t blockSteps_ = 0;
    size_t first_ = 0;
    std::unique_ptr<double[]> currents_;
    std::unique_ptr<double[]> times_;
};

} // namespace

bool envelopeWalkable(const TCharList& list, const CurProParams& params)
{
    return params.Idelta > 0 && params.Imax > params.Imin && !list.empty();
}

EnvelopeWalk walkEnvelope(const TCharList& list, const CurProParams& params, double step, size_t maxPoints,
                          const std::function<void(double, double)>& takePoint)
{
    EnvelopeWalk walk;
    if (!(step > 0)) {
        walk.end = EnvelopeWalk::End::NoStep;
        return walk;
    }
    const double tmax = params.Tmax;
    const size_t n = list.size();
    TimesAhead ahead(list, tmax, step);
    auto time = [&](size_t k, const Current& at) { return ahead.time(k, at); };
    Current I(params.Imin, step);
    size_t emitted = 0;
    size_t searched = 0;
    for (size_t r = 0; r < n; ++r) {
        while (list[r].I >= I.value())
            if (!I.advance())
                return {EnvelopeWalk::End::StepBudget};
        // The pass's bound stays as computed here even when r changes inside it.
        const double upper = r + 1 < n ? list[r + 1].I : params.Imax;
        while (I.value() <= upper) {
            double t = time(r, I);
            // The characteristic t came from is not timed again: its time
            // could only equal t, which changes nothing.
            const size_t timed = r;
            for (size_t k = 0; k < n; ++k) {
                if (k == timed || !(list[k].I < I.value()))
                    continue;
                const double tk = time(k, I);
                if (tk < t) {
                    t = tk;
                    r = k;
                }
            }
            if (t > tmax) {
                if (r == 0) {
                    if (list[0].T < tmax) {
                        do {
                            if (++searched > EnvelopeLimits::SearchSteps)
                                return {EnvelopeWalk::End::SearchBound};
                            if (!I.advance())
                                return {EnvelopeWalk::End::StepBudget};
                            // Only the first characteristic's time is
                            // wanted here, over steps that may be many.
                            t = tripTime(list[0], I.value(), tmax);
                        } while (t > tmax);
                    } else {
                        t = tmax;
                    }
                } else {
                    t = time(r - 1, I);
                }
            }
            if (emitted == maxPoints)
                return {EnvelopeWalk::End::PointCap};
            takePoint(I.value(), t);
            ++emitted;
            if (!I.advance())
                return {EnvelopeWalk::End::StepBudget};
        }
    }
    return walk;
}

namespace {

// Both edges of the band at a current. Each characteristic's time is taken
// once at either edge of the current's tolerance and both band edges are
// folded from it, each in the order it always was, so the values are the
// two functions' below.
void allowedTimes(const TCharList& list, const CurProParams& p, double current, double& upper, double& lower)
{
    const double eI = p.ErPct0 * 0.01, eT = p.ErPct1 * 0.01;
    const double low = current * (1 - eI) - p.ErAbs0;
    const double high = current * (1 + eI) + p.ErAbs0;
    double u1 = p.Tmax, u2 = p.Tmax, t = p.Tmax;
    for (const TCharRow& row : list) {
        const bool atLow = low > row.I, atHigh = high > row.I;
        const double tLow = atLow ? tripTime(row, low, p.Tmax) : 0.0;
        const double tHigh = atHigh ? tripTime(row, high, p.Tmax) : 0.0;
        if (atLow)
            u1 = std::min(u1, tLow * (1 + eT) + p.ErAbs1);
        if (atHigh) {
            u2 = std::min(u2, tHigh * (1 + eT) + p.ErAbs1);
            t = std::min(t, tHigh * (1 - eT) - p.ErAbs1);
        }
        if (atLow)
            t = std::min(t, tLow * (1 - eT) - p.ErAbs1);
    }
    upper = std::min(std::max(u1, u2), p.Tmax);
    lower = t;
}

} // namespace

double maxAllowedTime(const TCharList& list, const CurProParams& p, double current)
{
    double upper = 0, lower = 0;
    allowedTimes(list, p, current, upper, lower);
    return upper;
}

double minAllowedTime(const TCharList& list, const CurProParams& p, double current)
{
    double upper = 0, lower = 0;
    allowedTimes(list, p, current, upper, lower);
    return lower;
}

CurProTestPoints makeTestPoints(const TCharList& list, const CurProParams& params)
{
    CurProTestPoints result;
    if (!envelopeWalkable(list, params)) {
        // A negative step passes a plain "= 0" test; say that it is refused.
        if (!(params.Idelta > 0))
            result.walk.end = EnvelopeWalk::End::NoStep;
        return result;
    }
    result.walk = walkEnvelope(list, params, params.Idelta, EnvelopeLimits::TestPoints, [&](double I, double t) {
        result.points.push_back({I, t, maxAllowedTime(list, params, I), minAllowedTime(list, params, I)});
    });
    return result;
}

void makeChartCurves(const TCharList& list, const CurProParams& params, CurProCurves& curves)
{
    // The vectors keep their storage: an edit at the same span writes over
    // the last one's points instead of taking megabytes afresh.
    curves.x.clear();
    curves.line.clear();
    curves.walk = {};
    if (list.empty()) {
        curves.upper.clear();
        curves.lower.clear();
        return;
    }
    // Room for the whole span at once, as far as the cap allows.
    const double span = (params.Imax - params.Imin) / ChartStep + 2;
    if (span > 0)
        curves.x.reserve(size_t(std::min(span, double(EnvelopeLimits::ChartPoints))));
    curves.line.reserve(curves.x.capacity());
    curves.walk = walkEnvelope(list, params, ChartStep, EnvelopeLimits::ChartPoints, [&](double I, double t) {
        curves.x.push_back(I);
        curves.line.push_back(t);
    });
    // The band at each point depends on that point alone: taken on every
    // core.
    const size_t n = curves.x.size();
    curves.upper.resize(n);
    curves.lower.resize(n);
    parallelFor(n, BandPiece, [&](size_t first, size_t last) {
        for (size_t i = first; i < last; ++i)
            allowedTimes(list, params, curves.x[i], curves.upper[i], curves.lower[i]);
    });
}

CurProCurves makeChartCurves(const TCharList& list, const CurProParams& params)
{
    CurProCurves curves;
    makeChartCurves(list, params, curves);
    return curves;
}

LogAxisMinima logAxisMinima(const TCharList& list, const CurProParams& p)
{
    LogAxisMinima minima;
    for (const TCharRow& row : list) {
        minima.current = std::min(minima.current, row.I);
        minima.time = std::min(minima.time, row.T);
    }
    if (minima.current < 1)
        minima.current -= minima.current * p.ErPct0 * 0.01 + p.ErAbs0;
    if (minima.time < 1)
        minima.time -= minima.time * p.ErPct1 * 0.01 + p.ErAbs1;
    // A NaN from a damaged file counts as "0 or below" too.
    if (!(minima.current > 0))
        minima.current = 0.001;
    if (!(minima.time > 0))
        minima.time = 0.001;
    return minima;
}

#include "curpro/CurProEnvelope.h"

#include "curpro/CurProParams.h"

#include <algorithm>
#include <cmath>

namespace {

// The current, advanced by the step within the walk's budget.
class Current {
public:
    Current(double start, double step) : value_(start), step_(step) {}

    double value() const { return value_; }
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
    auto time = [&](size_t k, double current) { return tripTime(list[k], current, tmax); };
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
            double t = time(r, I.value());
            for (size_t k = 0; k < n; ++k) {
                if (!(list[k].I < I.value()))
                    continue;
                const double tk = time(k, I.value());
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
                            t = time(0, I.value());
                        } while (t > tmax);
                    } else {
                        t = tmax;
                    }
                } else {
                    t = time(r - 1, I.value());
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

double maxAllowedTime(const TCharList& list, const CurProParams& p, double current)
{
    const double eI = p.ErPct0 * 0.01, eT = p.ErPct1 * 0.01;
    const double low = current * (1 - eI) - p.ErAbs0;
    const double high = current * (1 + eI) + p.ErAbs0;
    double u1 = p.Tmax, u2 = p.Tmax;
    for (const TCharRow& row : list) {
        if (low > row.I)
            u1 = std::min(u1, tripTime(row, low, p.Tmax) * (1 + eT) + p.ErAbs1);
        if (high > row.I)
            u2 = std::min(u2, tripTime(row, high, p.Tmax) * (1 + eT) + p.ErAbs1);
    }
    return std::min(std::max(u1, u2), p.Tmax);
}

double minAllowedTime(const TCharList& list, const CurProParams& p, double current)
{
    const double eI = p.ErPct0 * 0.01, eT = p.ErPct1 * 0.01;
    const double low = current * (1 - eI) - p.ErAbs0;
    const double high = current * (1 + eI) + p.ErAbs0;
    double t = p.Tmax;
    for (const TCharRow& row : list) {
        if (high > row.I)
            t = std::min(t, tripTime(row, high, p.Tmax) * (1 - eT) - p.ErAbs1);
        if (low > row.I)
            t = std::min(t, tripTime(row, low, p.Tmax) * (1 - eT) - p.ErAbs1);
    }
    return t;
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

CurProCurves makeChartCurves(const TCharList& list, const CurProParams& params)
{
    CurProCurves curves;
    if (list.empty())
        return curves;
    curves.walk = walkEnvelope(list, params, ChartStep, EnvelopeLimits::ChartPoints, [&](double I, double t) {
        curves.x.push_back(I);
        curves.line.push_back(t);
        curves.upper.push_back(maxAllowedTime(list, params, I));
        curves.lower.push_back(minAllowedTime(list, params, I));
    });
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

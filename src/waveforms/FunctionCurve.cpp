#include "waveforms/FunctionCurve.h"

#include "waveforms/ParallelFor.h"

#include <algorithm>

namespace {

// Points per piece of the envelope's parallel pass: whole blocks, so no
// block is written by two threads.
constexpr size_t PiecePoints = 64 * SampleTimes::Stride;
static_assert(PiecePoints % CurveEnvelope::Block == 0);

} // namespace

FunctionCurve::FunctionCurve(SampleTimes times, size_t first, size_t count, Function f,
                             std::shared_ptr<const CurveEnvelope> envelope)
    : times_(std::move(times)), first_(first), count_(count), f_(std::move(f))
{
    if (envelope && envelope->points() == count_)
        envelope_ = std::move(envelope);
}

size_t FunctionCurve::lowerBound(double k) const
{
    const size_t n = times_.lowerBound(k);
    return n <= first_ ? 0 : std::min(count_, n - first_);
}

void FunctionCurve::valueRange(size_t first, size_t last, double& lo, double& hi) const
{
    last = std::min(last, count_);
    // The ends of the span are computed again, from their times stepped on
    // as the envelope's pass stepped them.
    const auto fold = [this](size_t from, size_t to, MinMax& r) {
        double t = key(from);
        for (size_t i = from; i < to; ++i, t = times_.next(t))
            r.add(f_(t));
    };
    envelope().range(first, last, fold).report(lo, hi);
}

void FunctionCurve::points(size_t first, size_t last, double* keys, double* values) const
{
    double t = first < last ? key(first) : 0.0;
    for (size_t i = first; i < last; ++i, t = times_.next(t)) {
        keys[i - first] = t;
        values[i - first] = f_(t);
    }
}

const CurveEnvelope& FunctionCurve::envelope() const
{
    std::call_once(envelopeOnce_, [this] {
        if (envelope_)
            return;
        auto e = std::make_shared<CurveEnvelope>(count_);
        parallelFor(count_, PiecePoints, [&](size_t from, size_t to) {
            double t = key(from);
            for (size_t block = from; block < to; block += CurveEnvelope::Block) {
                const size_t end = std::min(to, block + CurveEnvelope::Block);
                MinMax r;
                for (size_t i = block; i < end; ++i, t = times_.next(t))
                    r.add(f_(t));
                e->setBlock(block / CurveEnvelope::Block, r);
            }
        });
        envelope_ = std::move(e);
    });
    return *envelope_;
}

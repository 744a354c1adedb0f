#include "waveforms/FunctionCurve.h"

#include "common/BuildProgress.h"
#include "common/ParallelFor.h"

#include <algorithm>

namespace {

// Points per piece of the envelope's parallel pass: whole blocks, so no
// block is written by two threads.
constexpr size_t PiecePoints = 65536;
static_assert(PiecePoints % CurveEnvelope::Block == 0);

} // namespace

FunctionCurve::FunctionCurve(SampleTimes times, size_t first, size_t count, Function f,
                             std::shared_ptr<const CurveEnvelope> envelope, Batch batch)
    : times_(std::move(times)), first_(first), count_(count), f_(std::move(f)), batch_(std::move(batch))
{
    if (envelope && envelope->points() == count_) {
        envelope_ = std::move(envelope);
        envelopeReady_.store(true, std::memory_order_release);
    }
}

size_t FunctionCurve::lowerBound(double k) const
{
    const size_t n = times_.lowerBound(k);
    return n <= first_ ? 0 : std::min(count_, n - first_);
}

void FunctionCurve::valueRange(size_t first, size_t last, double& lo, double& hi) const
{
    last = std::min(last, count_);
    const CurveEnvelope& e = envelope();
    // A coarse envelope (the many shown components of a channel share a
    // bounded memory) stands for the ends of a span too: computing them
    // point by point would hold a redraw of a thousand such curves for
    // seconds. A pixel column's band then reaches at most a block further.
    const size_t coarse = e.blockPoints() > CurveEnvelope::Block ? e.blockPoints() : 0;
    // Otherwise the ends of the span are computed again, from their times
    // stepped on as the envelope's pass stepped them, a block's worth at a
    // time (a span within two blocks is folded whole).
    const auto fold = [this, &e, coarse](size_t from, size_t to, MinMax& r) {
        if (coarse && to - from > CurveEnvelope::Block) {
            for (size_t b = from / coarse; b < e.blockCount() && b * coarse < to; ++b)
                r.add(e.block(b));
            return;
        }
        double values[CurveEnvelope::Block];
        double t = key(from);
        while (from < to) {
            const size_t count = std::min(to - from, CurveEnvelope::Block);
            t = blockValues(t, count, nullptr, values);
            for (size_t i = 0; i < count; ++i)
                r.add(values[i]);
            from += count;
        }
    };
    e.range(first, last, fold).report(lo, hi);
}

double FunctionCurve::blockValues(double t, size_t count, double* keys, double* values) const
{
    double times[CurveEnvelope::Block];
    double* at = keys ? keys : times;
    for (size_t i = 0; i < count; ++i, t = times_.next(t))
        at[i] = t;
    if (batch_)
        batch_(at, count, values);
    else
        for (size_t i = 0; i < count; ++i)
            values[i] = f_(at[i]);
    return t;
}

void FunctionCurve::points(size_t first, size_t last, double* keys, double* values) const
{
    double t = first < last ? key(first) : 0.0;
    for (size_t from = first; from < last; from += CurveEnvelope::Block) {
        const size_t count = std::min(last - from, CurveEnvelope::Block);
        t = blockValues(t, count, keys + (from - first), values + (from - first));
    }
}

std::shared_ptr<const CurveEnvelope> FunctionCurve::makeEnvelope(const BuildProgress* progress) const
{
    auto e = std::make_shared<CurveEnvelope>(count_);
    parallelFor(count_, PiecePoints, [&](size_t from, size_t to) {
        throwIfCancelled(progress);
        double t = key(from);
        for (size_t block = from; block < to; block += CurveEnvelope::Block) {
            const size_t end = std::min(to, block + CurveEnvelope::Block);
            MinMax r;
            for (size_t i = block; i < end; ++i, t = times_.next(t))
                r.add(f_(t));
            e->setBlock(block / CurveEnvelope::Block, r);
        }
    });
    e->summarize();
    return e;
}

std::shared_ptr<const FunctionCurve> FunctionCurve::withEnvelope(std::shared_ptr<const CurveEnvelope> envelope) const
{
    return std::make_shared<const FunctionCurve>(times_, first_, count_, f_, std::move(envelope), batch_);
}

const CurveEnvelope& FunctionCurve::envelope() const
{
    std::call_once(envelopeOnce_, [this] {
        if (!envelope_)
            envelope_ = makeEnvelope();
        envelopeReady_.store(true, std::memory_order_release);
    });
    return *envelope_;
}

#include "waveforms/CurveEnvelope.h"

#include "waveforms/LargePages.h"

#include <algorithm>

CurveEnvelope::CurveEnvelope(size_t points, size_t blockPoints)
    : points_(points), blockPoints_(blockPoints > 0 ? blockPoints : Block)
{
    // Ten million points give megabytes of blocks: on large pages they
    // fault in at a few faults instead of hundreds. Room for the sums of
    // the groups too, so that summarize() does not move them.
    blockCount_ = (points + blockPoints_ - 1) / blockPoints_;
    const size_t sums = blockCount_ + blockCount_ / Group;
    sums_.reserve(sums);
    adviseLargePages(sums_.data(), sums * sizeof(MinMax));
    sums_.resize(blockCount_);
}

CurveEnvelope CurveEnvelope::unblocked(size_t points)
{
    CurveEnvelope e;
    e.points_ = points;
    return e;
}

CurveEnvelope CurveEnvelope::of(std::span<const double> values, const BuildProgress* progress)
{
    // Whole blocks between the looks at the progress.
    constexpr size_t CheckEvery = Block * 16384;
    CurveEnvelope e(values.size());
    for (size_t from = 0; from < values.size(); from += CheckEvery) {
        throwIfCancelled(progress);
        const size_t to = std::min(values.size(), from + CheckEvery);
        for (size_t i = from; i < to; ++i)
            e.sums_[i / Block].add(values[i]);
    }
    e.summarize();
    return e;
}

void CurveEnvelope::summarize()
{
    const size_t groups = blockCount_ / Group;
    sums_.resize(blockCount_);
    sums_.resize(blockCount_ + groups, MinMax{});
    for (size_t g = 0; g < groups; ++g)
        for (size_t b = g * Group; b < (g + 1) * Group; ++b)
            sums_[blockCount_ + g].add(sums_[b]);
}

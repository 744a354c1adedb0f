#include "waveforms/CurveEnvelope.h"

#include "waveforms/LargePages.h"

#include <algorithm>

CurveEnvelope::CurveEnvelope(size_t points, size_t blockPoints)
    : points_(points), blockPoints_(blockPoints > 0 ? blockPoints : Block)
{
    // Ten million points give megabytes of blocks: on large pages they
    // fault in at a few faults instead of hundreds.
    const size_t blocks = (points + blockPoints_ - 1) / blockPoints_;
    blocks_.reserve(blocks);
    adviseLargePages(blocks_.data(), blocks * sizeof(MinMax));
    blocks_.resize(blocks);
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
            e.blocks_[i / Block].add(values[i]);
    }
    e.summarize();
    return e;
}

void CurveEnvelope::summarize()
{
    groups_.assign(blocks_.size() / Group, MinMax{});
    for (size_t g = 0; g < groups_.size(); ++g)
        for (size_t b = g * Group; b < (g + 1) * Group; ++b)
            groups_[g].add(blocks_[b]);
}

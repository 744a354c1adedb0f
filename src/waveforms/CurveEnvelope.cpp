#include "waveforms/CurveEnvelope.h"

#include "waveforms/LargePages.h"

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

CurveEnvelope CurveEnvelope::of(std::span<const double> values)
{
    CurveEnvelope e(values.size());
    for (size_t i = 0; i < values.size(); ++i)
        e.blocks_[i / Block].add(values[i]);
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

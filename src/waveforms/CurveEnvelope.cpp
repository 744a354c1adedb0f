#include "waveforms/CurveEnvelope.h"

CurveEnvelope::CurveEnvelope(size_t points) : points_(points), blocks_((points + Block - 1) / Block) {}

CurveEnvelope CurveEnvelope::of(std::span<const double> values)
{
    CurveEnvelope e(values.size());
    for (size_t i = 0; i < values.size(); ++i)
        e.blocks_[i / Block].add(values[i]);
    return e;
}

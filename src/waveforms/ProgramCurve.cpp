#include "waveforms/ProgramCurve.h"

#include "waveforms/CurveEnvelope.h"

#include <algorithm>

ProgramCurve::ProgramCurve(std::vector<Part> parts)
{
    starts_.push_back(0);
    for (Part& part : parts) {
        if (!part.source)
            continue;
        part.count = std::min(part.count, part.source->size());
        if (part.count == 0)
            continue;
        firstKeys_.push_back(part.source->key(0) + part.offset);
        starts_.push_back(starts_.back() + part.count);
        parts_.push_back(std::move(part));
    }
}

size_t ProgramCurve::partOf(size_t i) const
{
    return size_t(std::upper_bound(starts_.begin(), starts_.end(), i) - starts_.begin()) - 1;
}

double ProgramCurve::key(size_t i) const
{
    const size_t p = partOf(i);
    return parts_[p].source->key(i - starts_[p]) + parts_[p].offset;
}

double ProgramCurve::value(size_t i) const
{
    const size_t p = partOf(i);
    return parts_[p].source->value(i - starts_[p]);
}

size_t ProgramCurve::lowerBoundIn(size_t p, double k) const
{
    const Part& part = parts_[p];
    // The part's own search works on unshifted keys; the shift can round a
    // key across k, so the answer is checked against the shifted keys.
    size_t j = std::min(part.count, part.source->lowerBound(k - part.offset));
    while (j > 0 && part.source->key(j - 1) + part.offset >= k)
        --j;
    while (j < part.count && part.source->key(j) + part.offset < k)
        ++j;
    return j;
}

size_t ProgramCurve::lowerBound(double k) const
{
    // The last part that starts at or before k holds the answer, or the
    // answer is the next part's first point.
    const auto after = std::upper_bound(firstKeys_.begin(), firstKeys_.end(), k);
    if (after == firstKeys_.begin())
        return 0;
    const size_t p = size_t(after - firstKeys_.begin()) - 1;
    return starts_[p] + lowerBoundIn(p, k);
}

void ProgramCurve::valueRange(size_t first, size_t last, double& lo, double& hi) const
{
    last = std::min(last, size());
    MinMax r;
    for (size_t p = first < last ? partOf(first) : parts_.size(); p < parts_.size() && starts_[p] < last; ++p) {
        const size_t from = std::max(first, starts_[p]) - starts_[p];
        const size_t to = std::min(last, starts_[p + 1]) - starts_[p];
        double partLo = 0.0, partHi = 0.0;
        parts_[p].source->valueRange(from, to, partLo, partHi);
        // A part of nothing but NaN reports NaN, which adds nothing.
        r.add(partLo);
        r.add(partHi);
    }
    r.report(lo, hi);
}

void ProgramCurve::points(size_t first, size_t last, double* keys, double* values) const
{
    last = std::min(last, size());
    for (size_t p = first < last ? partOf(first) : parts_.size(); p < parts_.size() && starts_[p] < last; ++p) {
        const size_t from = std::max(first, starts_[p]);
        const size_t to = std::min(last, starts_[p + 1]);
        double* k = keys + (from - first);
        parts_[p].source->points(from - starts_[p], to - starts_[p], k, values + (from - first));
        for (size_t i = 0; i < to - from; ++i)
            k[i] += parts_[p].offset;
    }
}

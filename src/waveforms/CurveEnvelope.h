#pragma once

#include "common/BuildProgress.h"

#include <cstddef>
#include <limits>
#include <span>
#include <vector>

// The least and the greatest of some values. NaN values are left out: a
// curve with a few undefined points still shows its extent, and the range
// of nothing but NaN stays empty.
struct MinMax {
    double lo = std::numeric_limits<double>::infinity();
    double hi = -std::numeric_limits<double>::infinity();

    void add(double v)
    {
        // Both comparisons are false for NaN.
        if (v < lo)
            lo = v;
        if (v > hi)
            hi = v;
    }
    void add(const MinMax& other)
    {
        // An empty other (lo +inf, hi -inf) changes nothing.
        if (other.lo < lo)
            lo = other.lo;
        if (other.hi > hi)
            hi = other.hi;
    }
    bool empty() const { return !(lo <= hi); }
    // As a curve's valueRange answers: NaN for both when nothing was added.
    void report(double& low, double& high) const
    {
        if (empty()) {
            low = high = std::numeric_limits<double>::quiet_NaN();
            return;
        }
        low = lo;
        high = hi;
    }
};

// A curve's values summed up per block of points (Block of them unless
// made coarser) as their least and greatest value, so the range over any
// span costs the whole blocks inside it plus at most two partial blocks at
// its ends, however long the span.
class CurveEnvelope {
public:
    static constexpr size_t Block = 64;

    CurveEnvelope() = default;
    // Room for a curve of points values, every block (of blockPoints
    // points) empty.
    explicit CurveEnvelope(size_t points, size_t blockPoints = Block);
    // Of a curve of points values with no blocks at all: a range folds its
    // points themselves. For a curve so short that its blocks would cost
    // more to hold than its values cost to fold (a recording of a hundred
    // thousand channels of some hundred records each).
    static CurveEnvelope unblocked(size_t points);
    // The envelope of the values; a progress given stops it (BuildCancelled)
    // once cancelled, looked at every million values or so, so a cancelled
    // build of tens of millions ends within milliseconds.
    static CurveEnvelope of(std::span<const double> values, const BuildProgress* progress = nullptr);

    size_t points() const { return points_; }
    size_t blockPoints() const { return blockPoints_; }
    size_t blockCount() const { return blockCount_; }
    // Block b covers the points [b x blockPoints(), (b + 1) x blockPoints()).
    const MinMax& block(size_t b) const { return sums_[b]; }
    // Once every block is set, summarize() sums runs of Group blocks up
    // again, so a span of millions of points (a pixel column of a long
    // curve) is read from a few sums; a block set after it leaves the sums
    // stale until the next summarize().
    void setBlock(size_t b, const MinMax& range) { sums_[b] = range; }
    static constexpr size_t Group = 64;
    void summarize();

    // The range over the points [first, last), last <= points(): whole
    // blocks from the envelope, the ends by fold(from, to, range), which
    // adds the curve's values [from, to) to range.
    template <class Fold>
    MinMax range(size_t first, size_t last, const Fold& fold) const
    {
        MinMax r;
        if (first >= last)
            return r;
        if (blockCount_ == 0) {
            fold(first, last, r);
            return r;
        }
        const size_t block = blockPoints_;
        const size_t groups = sums_.size() - blockCount_;
        const size_t firstWhole = (first + block - 1) / block;
        const size_t lastWhole = last / block; // one past the last whole block
        if (firstWhole >= lastWhole) {
            fold(first, last, r);
            return r;
        }
        if (first < firstWhole * block)
            fold(first, firstWhole * block, r);
        for (size_t b = firstWhole; b < lastWhole;) {
            if (b % Group == 0 && b + Group <= lastWhole && b / Group < groups) {
                r.add(sums_[blockCount_ + b / Group]);
                b += Group;
            } else {
                r.add(sums_[b++]);
            }
        }
        if (lastWhole * block < last)
            fold(lastWhole * block, last, r);
        return r;
    }

private:
    size_t points_ = 0;
    size_t blockPoints_ = Block;
    size_t blockCount_ = 0;
    // The blocks, then the sums of each run of Group of them (summarize()):
    // one vector, as a recording may hold a hundred thousand envelopes.
    std::vector<MinMax> sums_;
};

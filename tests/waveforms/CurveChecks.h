#pragma once

#include "waveforms/CurveSource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <utility>
#include <vector>

// The least and greatest of values [first, last) from one pass over the
// points, NaN left out; NaN for both when nothing else is there.
inline std::pair<double, double> plainRange(const CurveSource& c, size_t first, size_t last)
{
    std::vector<double> keys(last - first), values(last - first);
    c.points(first, last, keys.data(), values.data());
    const double nan = std::numeric_limits<double>::quiet_NaN();
    double lo = nan, hi = nan;
    for (const double v : values) {
        if (v < lo || std::isnan(lo))
            lo = v;
        if (v > hi || std::isnan(hi))
            hi = v;
    }
    return {lo, hi};
}

// Ranges of random spans, as a chart asks for them, against a plain pass.

inline void expectRangesLikeAPlainPass(const CurveSource& c)
{
    std::mt19937 random(7);
    std::uniform_int_distribution<size_t> index(0, c.size() - 1);
    // Short spans too, as a pixel column of a wide chart asks for: within
    // one or two blocks of the envelope.
    std::uniform_int_distribution<size_t> shortLength(1, 200);
    for (int n = 0; n < 200; ++n) {
        size_t first = index(random), last = 0;
        if (n % 2 == 0) {
            last = index(random);
            if (first > last)
                std::swap(first, last);
            ++last;
        } else {
            last = std::min(c.size(), first + shortLength(random));
        }
        double lo = 0.0, hi = 0.0;
        c.valueRange(first, last, lo, hi);
        const auto [plainLo, plainHi] = plainRange(c, first, last);
        if (std::isnan(plainLo)) {
            ASSERT_TRUE(std::isnan(lo) && std::isnan(hi)) << first << ".." << last;
            continue;
        }
        ASSERT_EQ(lo, plainLo) << first << ".." << last;
        ASSERT_EQ(hi, plainHi) << first << ".." << last;
    }
}


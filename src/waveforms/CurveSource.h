#pragma once

#include <cstddef>

// A curve as the charts read it, without a point object per point: the
// curve keeps its values its own way (a synthesised series, a recording)
// and answers what a chart needs to draw one pixel column. Keys increase
// with the index.
class CurveSource {
public:
    virtual ~CurveSource() = default;
    virtual size_t size() const = 0;
    virtual double key(size_t i) const = 0;
    virtual double value(size_t i) const = 0;
    // The first index whose key is at or beyond k; size() when there is none.
    virtual size_t lowerBound(double k) const = 0;
    // The least and the greatest value over the indices [first, last),
    // first < last <= size(). NaN values are left out; a span of nothing
    // but NaN gives NaN for both.
    virtual void valueRange(size_t first, size_t last, double& lo, double& hi) const = 0;
    // Keys and values of the indices [first, last) into keys[0..] and
    // values[0..], for a chart that joins the points it shows. A curve
    // whose single key costs more than a step from the previous one reads
    // them in one pass.
    virtual void points(size_t first, size_t last, double* keys, double* values) const
    {
        for (size_t i = first; i < last; ++i) {
            keys[i - first] = key(i);
            values[i - first] = value(i);
        }
    }
};

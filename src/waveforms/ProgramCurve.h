#pragma once

#include "waveforms/CurveSource.h"

#include <memory>
#include <vector>

// Curves laid end to end, each moved along the time axis: the complex-mode
// program drawn from its regimes' previews. No point is copied; a range is
// asked of every part it touches, so a long program is drawn from its
// parts' envelopes. The parts are given in order of time and their shifted
// keys increase from one part to the next.
class ProgramCurve : public CurveSource {
public:
    struct Part {
        std::shared_ptr<const CurveSource> source;
        size_t count = 0;    // its first count points (at most its size)
        double offset = 0.0; // added to its keys
    };

    explicit ProgramCurve(std::vector<Part> parts);

    size_t size() const override { return starts_.back(); }
    double key(size_t i) const override;
    double value(size_t i) const override;
    size_t lowerBound(double k) const override;
    void valueRange(size_t first, size_t last, double& lo, double& hi) const override;
    void points(size_t first, size_t last, double* keys, double* values) const override;

private:
    // The part that holds point i.
    size_t partOf(size_t i) const;
    // The first point of part p at or beyond k, counted in the part.
    size_t lowerBoundIn(size_t p, double k) const;

    std::vector<Part> parts_;       // the parts with points
    std::vector<size_t> starts_;    // index of each part's first point, then size()
    std::vector<double> firstKeys_; // each part's first key, shifted
};

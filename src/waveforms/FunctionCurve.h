#pragma once

#include "waveforms/CurveEnvelope.h"
#include "waveforms/CurveSource.h"
#include "waveforms/HarmonicSynthesis.h"

#include <functional>
#include <memory>
#include <mutex>

// A curve given by a formula of time: point i lies at times.at(first + i)
// and its value is computed whenever it is asked for. A curve of ten
// million points keeps no value of its own, only its times' checkpoints and,
// once a chart has asked for a range, the least and greatest value per
// block of points.
class FunctionCurve : public CurveSource {
public:
    using Function = std::function<double(double)>;
    // out[i] = f(times[i]) for count ascending times at once: a formula that
    // can be evaluated in vector registers gives one, and the ends of a
    // chart's ranges and its drawn points are then taken a block at a time.
    using Batch = std::function<void(const double* times, size_t count, double* out)>;

    // count points, no more than times has after first. An envelope made
    // while the values were computed anyway saves the pass over them; without
    // one it is built the first time a range is asked for.
    FunctionCurve(SampleTimes times, size_t first, size_t count, Function f,
                  std::shared_ptr<const CurveEnvelope> envelope = nullptr, Batch batch = nullptr);

    size_t size() const override { return count_; }
    double key(size_t i) const override { return times_.at(first_ + i); }
    double value(size_t i) const override { return f_(key(i)); }
    size_t lowerBound(double k) const override;
    void valueRange(size_t first, size_t last, double& lo, double& hi) const override;
    void points(size_t first, size_t last, double* keys, double* values) const override;

private:
    const CurveEnvelope& envelope() const;
    // The values of count <= Block points from the time t on, with their
    // times into keys when that is given; the time after the last.
    double blockValues(double t, size_t count, double* keys, double* values) const;

    SampleTimes times_;
    size_t first_;
    size_t count_;
    Function f_;
    Batch batch_;
    // Charts ask for ranges from their drawing threads: the envelope is
    // built once, by whichever asks first.
    mutable std::once_flag envelopeOnce_;
    mutable std::shared_ptr<const CurveEnvelope> envelope_;
};

#pragma once

#include "waveforms/CurveEnvelope.h"
#include "waveforms/CurveSource.h"
#include "waveforms/HarmonicSynthesis.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class BuildProgress;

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

    // Whether a range can be answered at once: an envelope was given, or a
    // chart has had it built.
    bool hasEnvelope() const { return envelopeReady_.load(std::memory_order_acquire); }
    // The envelope the first range would build, made now on the calling
    // thread (a build's, so that a chart never waits for it while it draws);
    // a progress given stops it (BuildCancelled) once cancelled.
    std::shared_ptr<const CurveEnvelope> makeEnvelope(const BuildProgress* progress = nullptr) const;
    // The same curve answering its ranges from envelope.
    std::shared_ptr<const FunctionCurve> withEnvelope(std::shared_ptr<const CurveEnvelope> envelope) const;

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
    mutable std::atomic<bool> envelopeReady_{false};
};

// Recorded channels resampled to the device tick for playback.

#include "waveforms/PlaybackSeries.h"

#include "waveforms/ComtradeTexts.h"
#include "waveforms/Interpolation.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

namespace {

// The longest series the test set is given: 1000 s at the 0.1 ms tick, the
// harmonics window's longest test. A huge shift or recording stops there
// instead of asking for memory without end.
constexpr size_t MaxSeriesPoints = 10'000'000;

// Each window fits a cubic through four recorded points.
constexpr size_t WindowPoints = 4;

// How far a time stamp may lie from its place on an even grid and still
// count as the rounding of the recorder's clock: a share of the step, or
// two roundings to whole microseconds (the stamp and the grid's end), with
// some room, at high sampling rates.
constexpr double MaxJitterSteps = 0.01;
constexpr double MaxJitterSeconds = 1.5e-6;

// The recorded points a block at a time: a curve may read a run of points
// more cheaply than one point after another.
class RecordedPoints {
public:
    explicit RecordedPoints(const CurveSource& source) : source_(source) {}

    size_t size() const { return source_.size(); }
    // Makes the points [first, first + count) readable.
    void load(size_t first, size_t count)
    {
        if (first >= first_ && first + count <= first_ + keys_.size())
            return;
        const size_t last = std::min(source_.size(), first + std::max(count, Block));
        keys_.resize(last - first);
        values_.resize(last - first);
        source_.points(first, last, keys_.data(), values_.data());
        first_ = first;
    }
    double key(size_t k) const { return keys_[k - first_]; }
    double value(size_t k) const { return values_[k - first_]; }

private:
    static constexpr size_t Block = 4096;
    const CurveSource& source_;
    size_t first_ = 0;
    std::vector<double> keys_;
    std::vector<double> values_;
};

class Resampler {
public:
    Resampler(const CurveSource& recorded, const PlaybackSettings& settings, BuildProgress* progress)
        : recorded_(recorded), settings_(settings), progress_(progress)
    {
    }

    PlaybackBuild run()
    {
        const size_t n = recorded_.size();
        if (settings_.tick > 0.0 && n > 0) {
            reserve();
            recorded_.load(0, 1);
            leadIn(recorded_.key(0) + settings_.skew);
            if (n >= WindowPoints) {
                // Each window serves the time up to its third point; the
                // last one goes on to the end of the recording.
                for (size_t w = 0; w + WindowPoints < n && !full_; ++w) {
                    if (progress_ && w % CheckEvery == 0) {
                        progress_->throwIfCancelled();
                        progress_->advance(w == 0 ? 0 : CheckEvery);
                    }
                    play(w, WindowPoints, w + 2);
                }
                if (!full_)
                    play(n - WindowPoints, WindowPoints, n - 1);
            } else if (n >= 2) {
                // Too short for a cubic: one window of the points there are.
                play(0, n, n - 1);
            }
            // A single point gives no curve to play: the lead-in alone.
        }
        if (settings_.points > values_.size())
            values_.resize(settings_.points, 0.0);
        PlaybackBuild build;
        build.series = seriesOfValues(settings_.tick, std::move(values_), settings_.steps, progress_);
        build.error = error_;
        return build;
    }

private:
    void reserve()
    {
        if (settings_.points > 0) {
            values_.reserve(settings_.points);
            return;
        }
        recorded_.load(recorded_.size() - 1, 1);
        const double end = (recorded_.key(recorded_.size() - 1) + settings_.skew) / settings_.tick + 2.0;
        if (end > 0.0)
            values_.reserve(size_t(std::min(end, double(MaxSeriesPoints))));
    }

    // Zero for every tick below the shifted recording's first point.
    void leadIn(double x0)
    {
        while (t_ < x0 && add(0.0)) {
        }
    }

    // Interpolates through the recorded points [first, first + count) and
    // adds the values at every tick up to the point served.
    void play(size_t first, size_t count, size_t served)
    {
        recorded_.load(first, count);
        for (size_t i = 0; i < count; ++i) {
            x_[i] = recorded_.key(first + i) + settings_.skew;
            double y = settings_.scale * recorded_.value(first + i);
            // An overflowed value plays as the limit, as any value beyond it.
            if (std::isinf(y))
                y = y > 0.0 ? settings_.limit : -settings_.limit;
            y_[i] = y;
        }
        const double until = x_[served - first];
        // The interpolator starts afresh with every SetPoints, so one serves
        // every window without allocating again. A window it cannot build
        // on adds nothing: the next one covers its time.
        if (!interpolator_.SetPoints({x_, y_}, count, false, 0.0))
            return;
        if (!interpolator_.Build() && !buildEvenlySpread(count))
            return;
        while (!full_ && t_ <= until) {
            const double v = interpolator_.Evaluate(t_);
            if (interpolator_.Status == cInterpltn::StatusError) {
                // The failed point is left out and the time not advanced,
                // so the next window plays this tick: a point added here
                // would be followed by a second one at the same time and
                // make every later sample a tick late.
                noteError(QString::fromLatin1(interpolator_.ErrorText));
                return;
            }
            add(clippedValue(v, settings_.limit));
        }
    }

    // Recorders stamp their samples in whole microseconds, so a 1200 Hz
    // recording steps 833 or 834 us and the interpolator refuses every
    // window whose later step is the longer one. Such a window is built on
    // its points spread evenly between its first and last one, which moves
    // none of them by more than the stamp's rounding; a window of really
    // unequal steps (a change of the sampling rate) stays refused.
    bool buildEvenlySpread(size_t count)
    {
        const double step = (x_[count - 1] - x_[0]) / double(count - 1);
        if (!(step > 0.0))
            return false;
        const double jitter = std::max(step * MaxJitterSteps, MaxJitterSeconds);
        for (size_t i = 1; i + 1 < count; ++i)
            if (!(std::fabs(x_[i] - (x_[0] + double(i) * step)) <= jitter))
                return false;
        return interpolator_.SetPoints({x_, y_}, count, false, step) && interpolator_.Build();
    }

    bool add(double v)
    {
        // The span asked for is whole: what lies beyond is not played.
        if (settings_.points > 0 && values_.size() >= settings_.points) {
            full_ = true;
            return false;
        }
        if (values_.size() >= MaxSeriesPoints) {
            if (!full_)
                noteError(comtradeTexts()->SignalTooLong.arg(double(MaxSeriesPoints) * settings_.tick, 0, 'g', 6));
            full_ = true;
            return false;
        }
        values_.push_back(v);
        // Stepped as SampleTimes steps them, so the time of point k is
        // exactly the k-th time of the series.
        t_ = stepper_.next(t_);
        return true;
    }

    // Only the first: the window shows one message per rebuild.
    void noteError(const QString& text)
    {
        if (error_.isEmpty())
            error_ = text;
    }

    // Recorded points between two looks at the progress: well under a
    // millisecond's work.
    static constexpr size_t CheckEvery = 4096;
    RecordedPoints recorded_;
    const PlaybackSettings settings_;
    BuildProgress* progress_;
    const SampleTimes stepper_{settings_.tick, 0, settings_.steps};
    cInterpltn interpolator_;
    double x_[WindowPoints] = {};
    double y_[WindowPoints] = {};
    double t_ = 0.0;
    CurveValues values_;
    bool full_ = false;
    QString error_;
};

} // namespace

PlaybackBuild buildPlaybackSeries(const CurveSource& recorded, const PlaybackSettings& settings,
                                  BuildProgress* progress)
{
    return Resampler(recorded, settings, progress).run();
}

ChannelSeries seriesOfValues(double tick, CurveValues values, TimeSteps steps, const BuildProgress* progress)
{
    ChannelSeries s;
    s.times = SampleTimes(tick, values.size(), steps, progress);
    s.setEnvelope = std::make_shared<const CurveEnvelope>(CurveEnvelope::of(values, progress));
    s.setCurve = std::make_shared<const CurveValues>(std::move(values));
    return s;
}

ChannelSeries paddedSeries(const ChannelSeries& series, size_t count)
{
    if (series.setPoints() >= count)
        return series;
    CurveValues values;
    values.reserve(count);
    if (series.setCurve)
        values = *series.setCurve;
    values.resize(count, 0.0);
    return seriesOfValues(series.times.tick(), std::move(values), series.times.steps());
}

void extendToEqualLength(ChannelSeries& u, ChannelSeries& i)
{
    const size_t uPoints = u.setPoints();
    const size_t iPoints = i.setPoints();
    if (uPoints == 0 || iPoints == 0 || uPoints == iPoints)
        return;
    // Padded by count, not by time: zeros from the shorter one's last time
    // on would repeat that time and end one point longer than the other.
    ChannelSeries& shorter = uPoints < iPoints ? u : i;
    shorter = paddedSeries(shorter, std::max(uPoints, iPoints));
}

ChannelSeries clippedSeries(const ChannelSeries& series, double limit)
{
    CurveValues values = series.setCurve ? *series.setCurve : CurveValues();
    for (double& v : values)
        v = clippedValue(v, limit);
    return seriesOfValues(series.times.tick(), std::move(values), series.times.steps());
}

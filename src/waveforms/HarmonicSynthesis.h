#pragma once

#include "common/BuildProgress.h"
#include "common/CurveValues.h"
#include "waveforms/CurveEnvelope.h"
#include "waveforms/CurveSource.h"

#include <cmath>
#include <cstddef>
#include <memory>
#include <vector>

// One component of a channel's mixture.
struct THarmonic {
    bool Visible = false; // its own curve is shown; it counts in the sum either way
    double A = 0.0;       // percent of the channel amplitude
    double N = 0.0;       // multiple of the channel frequency, any real value
    double Phi = 0.0;     // degrees
    double k = 0.0;       // decay rate, 1/s; negative grows
    bool operator==(const THarmonic&) const = default;
};

// What the synthesis reads of a channel.
struct HarmonicChannel {
    double Amplitude = 0.0; // rms
    double Frequency = 50.0;
    // The set curve is held within -Limit..+Limit (maximum x ratio).
    double Limit = 0.0;
    std::vector<THarmonic> Harmonics;
};

// v held within -limit..+limit. NaN stays NaN: the sample coding sends it
// as the zero code.
inline double clippedValue(double v, double limit)
{
    if (v > limit)
        return limit;
    if (v < -limit)
        return -limit;
    return v;
}

// sqrt2 x amplitude x A/100 x sin(2 pi f N t + Phi pi/180) x e^(-k t).
// sin and exp are the synthesis' own (within a unit or two in the last
// place of the C library's, which takes over outside exp's domain), so a
// long series is computed on whole blocks of points at a time. Where the
// sine's argument passes 10^7 its angle is counted in whole turns of
// f N t, exactly, rather than rounded: every value stays within a few parts
// in 10^9 of the formula's at the highest orders and longest times.
double harmonicValue(const THarmonic& h, double amplitude, double frequency, double t);

// harmonicValue with what does not change with t worked out once, bit for
// bit the same value. A component without decay skips exp (its factor is
// exactly 1), one of order 0 (or at 0 Hz) skips sin (its argument is
// exactly Phi's).
class HarmonicTerm {
public:
    HarmonicTerm(const THarmonic& h, double amplitude, double frequency);
    double operator()(double t) const;
    // out[i] = (*this)(times[i]) for ascending times[0..count).
    void evaluate(const double* times, size_t count, double* out) const;

    // The formula's parts: scale x sin(omega t + phase) x e^(decay t).
    double scale() const { return scale_; }
    double omega() const { return omega_; }
    double phase() const { return phase_; }
    double decay() const { return decay_; }
    bool steady() const { return steady_; }
    // f N, the turns a second, exactly: rateHigh + rateLow.
    double rateHigh() const { return rateHigh_; }
    double rateLow() const { return rateLow_; }

private:
    double scale_, omega_, phase_, decay_;
    double rateHigh_, rateLow_;
    bool flat_, steady_;
    double flatSin_;
};

// How one sample time follows the last: the waveform windows add the tick;
// complex mode puts every time on the grid of whole ticks (n ticks after
// the start is n / ticks-per-second), so its regimes' times never drift
// from the grid the test set plays, whatever its time factor.
enum class TimeSteps { Accumulated, TickGrid };

// Points of the set curve: every whole n with n < testTime / tick.
size_t setPointCount(double testTime, double tick);
// Points of a component curve: every n whose accumulated time is below
// testTime. Rounding of the accumulation can make it one more or one less
// than the set curve's count.
size_t componentPointCount(double testTime, double tick, TimeSteps steps = TimeSteps::Accumulated);

// The sample times t_0 = 0, t_(n+1) = next(t_n), each sum rounded to
// double, without a stored time per point: every Stride-th time is kept and
// the rest are accumulated from it, so at(n) is exactly the n-th sum.
class SampleTimes {
public:
    // Few enough steps from a kept time that a chart of many curves finds
    // its pixel columns' points quickly; an eighth of the curve's own size.
    static constexpr size_t Stride = 64;

    SampleTimes() = default;
    // Accumulated times are stepped through once here; a progress given
    // stops that (BuildCancelled) once cancelled.
    SampleTimes(double tick, size_t count, TimeSteps steps = TimeSteps::Accumulated,
                const BuildProgress* progress = nullptr);

    size_t count() const { return count_; }
    double tick() const { return tick_; }
    TimeSteps steps() const { return steps_; }
    // The time after t.
    double next(double t) const
    {
        if (steps_ == TimeSteps::TickGrid)
            return (std::round(t * rate_) + 1.0) / rate_;
        return t + tick_;
    }
    double at(size_t n) const;
    // The first index whose time is at or beyond t; count() when none is.
    size_t lowerBound(double t) const;
    // The same times, count of them: no more than these were made for.
    SampleTimes withCount(size_t count) const;

private:
    double tick_ = 0.0;
    double rate_ = 0.0; // ticks per second
    size_t count_ = 0;
    TimeSteps steps_ = TimeSteps::Accumulated;
    // Times on the grid of whole ticks are n / rate exactly, each found at
    // once; accumulated ones are stepped to from the last checkpoint.
    bool onGrid() const { return steps_ == TimeSteps::TickGrid && rate_ > 0.0 && std::isfinite(rate_); }
    // The count the times were made for.
    size_t made_ = 0;
    // Shared by the copies a channel's curves hold.
    std::shared_ptr<const std::vector<double>> checkpoints_;
};

// A channel after synthesis. The set curve's values are never changed once
// built: an upload that holds them keeps reading the waveform it was given
// while the window builds a new one.
struct ChannelSeries {
    SampleTimes times;
    std::shared_ptr<const CurveValues> setCurve;
    // The set curve's block ranges, for a chart's pixel columns; without it
    // (or when it does not match the curve) ranges are read from the values.
    std::shared_ptr<const CurveEnvelope> setEnvelope;
    size_t componentPoints = 0;
    // One per component, in list order, unlimited; values are computed
    // when the chart asks for them. A shown component's ranges come from an
    // envelope made during the synthesis (of coarser blocks when so many are
    // shown that fine ones would take more than a bounded share of memory);
    // a hidden one's envelope is made only when it is shown, so a channel of
    // many hidden components holds no more than its set curve.
    std::vector<std::shared_ptr<const CurveSource>> components;

    size_t setPoints() const { return setCurve ? setCurve->size() : 0; }
    // The set curve as a chart draws it.
    std::shared_ptr<const CurveSource> setSource() const;
    // Its first count points (the result curve after a run).
    std::shared_ptr<const CurveSource> prefixSource(size_t count) const;
    // How many set-curve points lie before t seconds: the result curve's
    // length for a run of t seconds.
    size_t pointsBefore(double t) const;
};

// Builds the channel's set curve and component curves: point n of the set
// curve is the sum of every component's point n (shown or hidden), in list
// order from 0.0, held within +-Limit; a channel without components gives
// zeros. A NaN sum stays NaN (the sample coding sends it as the zero code).
//
// A long series is computed on all cores, and a component's points are not
// each a sine of their own: within a span of points one exact value is
// turned on from point to point (and scaled by the decay of one step), so a
// thousand components at the longest test time cost seconds, not minutes.
// Every value is the formula's sum within a few parts in 10^8 of the
// components' combined size at its time, a thousand times finer than the
// 16-bit sample code, at every order, frequency and time the fields take
// (the angles are counted in whole turns, exactly; times off the even
// steps by a rounding are corrected for). Where that could not be kept
// (times further off, a decay beyond what one turn follows, a value that
// is not a number or about to overflow) the points are each
// harmonicValue's, as before; a component decayed to exactly 0 adds
// nothing.
//
// progress, when given, is asked at every span whether the build was
// cancelled (then BuildCancelled is thrown, nothing is kept), and is
// advanced by the set-curve points finished: setPointCount(testTime, tick)
// in all.
ChannelSeries synthesizeChannel(const HarmonicChannel& channel, double testTime, double tick,
                                TimeSteps steps = TimeSteps::Accumulated, BuildProgress* progress = nullptr);

#pragma once

#include "common/BuildProgress.h"
#include "waveforms/CurveSource.h"
#include "waveforms/HarmonicSynthesis.h"

#include <QString>

#include <vector>

// How a recorded channel becomes the set series of an output.
struct PlaybackSettings {
    double scale = 1.0;  // factor on the recorded values
    double skew = 0.0;   // seconds added to the recorded times; may be negative
    double limit = 0.0;  // values held within -limit..+limit (maximum x ratio)
    double tick = 1e-4;  // the device tick, seconds: the step of the series
    TimeSteps steps = TimeSteps::Accumulated;
    // When not 0, the series is exactly this many points: the playback
    // stops there (the recorded points past it are never looked at), or
    // goes on in zeros up to it. A regime plays its own span, not the
    // whole recording.
    size_t points = 0;
};

// A built set series: one point per tick from time 0 (the times accumulated
// as the series' SampleTimes give them), and the first error met while
// building it (empty when none), to be shown once: an interpolation error,
// or a series cut at 10,000,000 points (1000 s at the 0.1 ms tick).
struct PlaybackBuild {
    ChannelSeries series;
    QString error;
};

// Lead-in zeros up to the shifted recording's first point, then the
// recording resampled to the tick through 4-point Newton windows, clipped.
// A recording of 2 or 3 points is one window of them all; a single point
// gives the lead-in only, no points nothing. A window that fails leaves its
// ticks to the next one; one whose time stamps are uneven only by the
// recorder's clock rounding is built on them spread evenly. NaN values stay
// NaN; infinite ones play as the limit.
// A progress given is advanced by recorded points and stops the build
// (BuildCancelled) once cancelled.
PlaybackBuild buildPlaybackSeries(const CurveSource& recorded, const PlaybackSettings& settings,
                                  BuildProgress* progress = nullptr);

// A series of the given values, point k at the k-th stepped tick. A
// progress given stops it (BuildCancelled) once cancelled.
ChannelSeries seriesOfValues(double tick, CurveValues values, TimeSteps steps = TimeSteps::Accumulated,
                             const BuildProgress* progress = nullptr);

// The series with zeros after its points up to count points, on its own
// time steps (as it is when it holds count or more); a new series, the
// given one is never changed.
ChannelSeries paddedSeries(const ChannelSeries& series, size_t count);

// When both have points, the shorter is padded with zeros to the other's
// length; the series themselves are never changed, new ones are made.
void extendToEqualLength(ChannelSeries& u, ChannelSeries& i);

// The series with every point held within -limit..+limit.
ChannelSeries clippedSeries(const ChannelSeries& series, double limit);

#pragma once

#include "curpro/CharRow.h"

#include <cstddef>
#include <functional>
#include <vector>

struct CurProParams;

// The lower envelope of the characteristics walked from Imin to Imax: at each
// current the least trip time of the characteristics picked up there. The
// test points and the chart walk it alike, with their own step.
struct EnvelopeWalk {
    // Why the walk ended before Imax, if it did.
    enum class End {
        Complete,
        // The points reached the walk's cap.
        PointCap,
        // The first characteristic's time never fell within Tmax within
        // the search bound; the points stop where the search gave up.
        SearchBound,
        // The step no longer moves the current (a step far below the
        // current's precision), or the walk's step budget ran out.
        StepBudget,
        // A step of 0 or less walks nowhere: nothing is walked.
        NoStep,
    };
    End end = End::Complete;
};

// Caps that keep every walk finite whatever a setup file holds.
namespace EnvelopeLimits {
inline constexpr size_t TestPoints = 10000;
inline constexpr size_t ChartPoints = 1000000;
// Steps of the search for the first time within Tmax, over a whole walk.
inline constexpr size_t SearchSteps = 1000000;
// Every step of the current, over a whole walk.
inline constexpr size_t Steps = 20000000;
} // namespace EnvelopeLimits

// Walks with step s, calling takePoint(I, t) for each point in ascending
// current. (Not "emit": Qt defines that word away, which would silently
// drop the call.)
// The currents are accumulated by repeated addition of s, as the points have
// always been placed. At most maxPoints points are emitted.
EnvelopeWalk walkEnvelope(const TCharList& list, const CurProParams& params, double step, size_t maxPoints,
                          const std::function<void(double current, double time)>& takePoint);

// The tolerance band at a current: the times the protection may take, with
// the current and time tolerances applied to every characteristic.
double maxAllowedTime(const TCharList& list, const CurProParams& params, double current);
double minAllowedTime(const TCharList& list, const CurProParams& params, double current);

struct CurProTestPoint {
    double I = 0;     // test current, A
    double T = 0;     // expected trip time, s
    double Tmax = 0;  // the band's upper limit
    double Tmin = 0;  // the band's lower limit
};

struct CurProTestPoints {
    std::vector<CurProTestPoint> points;
    EnvelopeWalk walk;
};

// Whether the parameters make a walk at all: a positive step, Imax above
// Imin and at least one characteristic.
bool envelopeWalkable(const TCharList& list, const CurProParams& params);

// The test points with step Idelta; nothing when the walk is not walkable,
// and End::NoStep when that is for a step of 0 or less.
CurProTestPoints makeTestPoints(const TCharList& list, const CurProParams& params);

// The chart's curves, sampled every 0.001 A: the envelope and the two band lines.
struct CurProCurves {
    std::vector<double> x;
    std::vector<double> line;
    std::vector<double> upper;
    std::vector<double> lower;
    EnvelopeWalk walk;
};
inline constexpr double ChartStep = 0.001;
CurProCurves makeChartCurves(const TCharList& list, const CurProParams& params);
// The same into curves that may hold the last ones, reusing their storage.
void makeChartCurves(const TCharList& list, const CurProParams& params, CurProCurves& curves);

// The axes' minima on the logarithmic scale: 1, or below it the least
// pick-up current and time setting lowered by their tolerances (never 0 or
// below: 0.001 then).
struct LogAxisMinima {
    double time = 1;
    double current = 1;
};
LogAxisMinima logAxisMinima(const TCharList& list, const CurProParams& params);

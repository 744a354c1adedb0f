/*
 * Converts a run's levels, phases and frequency to output codes, and clock ticks back to seconds.
 * The three block builders share one helper, with the voltage at index 0 and the current at index
 * 1, and take their scales as an argument; currentCurProScales copies these from the device state.
 * levelBeyondTestSet compares primary-side values, not codes.
 */
#include "curpro/CurProBlocks.h"

#include "common/OutputCodes.h"
#include "device/DeviceState.h"

#include <algorithm>
#include <cmath>

CurProScales currentCurProScales()
{
    const DeviceState& st = deviceState();
    CurProScales s;
    for (int c = 0; c < 2; ++c) {
        s.fullScale[c] = st.FullScale[c];
        s.coef[c] = st.AmplitudeCoef[c];
    }
    s.timeFactor = st.TimeFactor;
    return s;
}

namespace {

TOutputBlock block(const CurProParams& p, double u, double i, uint32_t voltagePhase, const CurProScales& s)
{
    TOutputBlock b;
    b.Amplitude[0] = amplitudeCode(u, s.fullScale[0], p.kU, s.coef[0]);
    b.Amplitude[1] = amplitudeCode(i, s.fullScale[1], p.kI, s.coef[1]);
    b.Phase[0] = voltagePhase;
    b.Frequency[0] = b.Frequency[1] = frequencyCode(p.f, s.timeFactor);
    return b;
}

} // namespace

TOutputBlock preFaultBlock(const CurProParams& p, const CurProScales& s)
{
    return block(p, p.U, p.Istart, phaseCodeRounded(p.phi), s);
}

TOutputBlock faultBlock(const CurProParams& p, double current, const CurProScales& s)
{
    return block(p, p.U, current, p.Tstart == 0 ? phaseCodeRounded(p.phi) : 0, s);
}

TOutputBlock pauseBlock(const CurProParams& p, const CurProScales& s)
{
    return block(p, 0, 0, 0, s);
}

double tripSeconds(uint32_t inputTick, uint32_t faultStartTick, double timeFactor)
{
    // An input tick of 5 after a start at 0xFFFFFFFB gives 10 ticks.
    return ticksToSeconds(uint32_t(inputTick - faultStartTick), timeFactor);
}

bool insideBand(double seconds, const CurProTestPoint& point)
{
    return point.Tmin <= seconds && seconds <= point.Tmax;
}

uint32_t runIntervalMs(double seconds)
{
    // The negated test also catches NaN. Above 0 the clamp comes before the cast, so the double
    // fits the integer: 0.0004 s truncates to 0 and becomes 1 ms.
    if (!(seconds > 0))
        return 1000;
    // The fields hold times to 600 s; a day is far beyond any run.
    return uint32_t(std::clamp(std::trunc(seconds * 1000), 1.0, 86400000.0));
}

std::optional<CurProExcess> levelBeyondTestSet(const CurProParams& p, const std::vector<CurProTestPoint>& points,
                                               const CurProScales& s)
{
    const double uLimit = s.fullScale[0] * p.kU;
    const double iLimit = s.fullScale[1] * p.kI;
    if (p.U > uLimit)
        return CurProExcess{true, p.U, uLimit};
    // Istart counts only when there is a pre-fault time. With a full scale of 40 A and kI of 2, a
    // point at 100 A is reported against 80 A, while exactly 80 A passes.
    double highest = p.Tstart > 0 ? p.Istart : 0;
    for (const CurProTestPoint& point : points)
        highest = std::max(highest, point.I);
    if (highest > iLimit)
        return CurProExcess{false, highest, iLimit};
    return std::nullopt;
}

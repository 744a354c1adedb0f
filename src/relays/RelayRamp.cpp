/*
 * Works out a stepped ramp as pure arithmetic, keeping no state. The caller takes the level count,
 * asks tickAt what to do at its position, and passes the returned position in at the next tick.
 */
#include "relays/RelayRamp.h"

#include "common/OutputCodes.h"

#include <cmath>
#include <limits>

namespace RelayRamp {

uint32_t intervalMs(double seconds)
{
    const int64_t ms = truncToward(seconds * 1000.0);
    if (ms <= 0)
        return 1000;
    return ms > int64_t(std::numeric_limits<uint32_t>::max()) ? std::numeric_limits<uint32_t>::max() : uint32_t(ms);
}

int levelCount(double start, double end, double step)
{
    const double range = std::fabs(end - start);
    // A step that is not above 0 would never reach the end (a negative one
    // only from a damaged file); NaN fails both tests.
    if (!(range > 0.0) || !(step > 0.0))
        return 0;
    // From 10 to 20 by 4 gives 3.5, so 4 levels: 10, 14, 18 and 20, the last cut back from 22 by
    // rampLevel. By 3 it gives 4 levels ending at 19.
    const int64_t m = roundHalfAway(range / step + 1.0);
    return m > int64_t(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max() : int(m);
}

double rampLevel(int s, int p, double start, double end, double step)
{
    // The sign lets one comparison serve rising and falling ramps.
    const double sign = start > end ? -1.0 : 1.0;
    if (s == 1) {
        const double level = end - sign * p * step;
        return sign * start > sign * level ? start : level;
    }
    const double level = start + sign * p * step;
    return sign * end < sign * level ? end : level;
}

Tick tickAt(const Ramp& ramp, int p, int m, bool timerRunning, bool returning)
{
    Tick tick;
    tick.position = p;
    if (p >= m) {
        tick.kind = timerRunning ? Tick::NotOperated : Tick::Done;
        return tick;
    }
    const bool dropBack = ramp.dropBack != 0.0;
    if (returning && dropBack) {
        tick.kind = Tick::Return;
        tick.intervalMs = intervalMs(ramp.dropBack);
        tick.level = ramp.firstLevel();
        tick.set = true;
        // The position stays, so the next tick puts out the level still due.
        return tick;
    }
    tick.kind = Tick::Level;
    if (dropBack)
        tick.intervalMs = intervalMs(ramp.dwell);
    tick.level = rampLevel(ramp.direction, p, ramp.start, ramp.end, ramp.step);
    tick.set = dropBack;
    tick.position = p + 1;
    return tick;
}

} // namespace RelayRamp

#include "simulator/DeviceTime.h"

#include "common/OutputCodes.h"

#include <algorithm>
#include <cmath>

namespace {

// Far beyond any run (about 28 500 years of ticks) and small enough that a
// tick count plus such a span, in microseconds, stays well inside 64 bits.
constexpr uint64_t MaxTicks = uint64_t(1) << 52;

} // namespace

DeviceTime::DeviceTime(uint64_t epochUs, double timeFactor, uint32_t tickOffset)
    : epochUs_(epochUs),
      tickUs_(std::isfinite(timeFactor) && timeFactor > 0.01 && timeFactor < 100.0 ? 100.0 * timeFactor : 100.0),
      tickOffset_(tickOffset)
{
}

uint64_t DeviceTime::usAt(uint64_t tick) const
{
    // A tick begins on the first whole microsecond at or after its true start.
    const double us = std::ceil(double(tick) * tickUs_ - 1e-6);
    // A time past the range of the clock is never reached: it saturates
    // instead of overflowing the conversion.
    if (!(us < 9.0e18))
        return Never;
    return epochUs_ + uint64_t(us);
}

uint64_t DeviceTime::tickAt(uint64_t us) const
{
    if (us <= epochUs_)
        return 0;
    uint64_t tick = uint64_t(double(us - epochUs_) / tickUs_);
    // The division is only a first guess; the answer must agree with usAt.
    while (tick > 0 && usAt(tick) > us)
        --tick;
    while (usAt(tick + 1) <= us && usAt(tick + 1) != Never)
        ++tick;
    return tick;
}

uint64_t DeviceTime::ticksForMs(double ms) const
{
    const int64_t ticks = roundHalfAway(ms * 1000.0 / tickUs_);
    return ticks > 0 ? std::min(uint64_t(ticks), MaxTicks) : 0;
}

#include "simulator/RampEngine.h"

#include <algorithm>

WordMotion WordMotion::hold(uint32_t word)
{
    WordMotion m;
    m.start = m.end = word;
    return m;
}

WordMotion WordMotion::ramp(uint32_t start, uint32_t end, uint32_t rate, uint32_t divisor, bool phase)
{
    WordMotion m;
    m.start = start;
    m.end = end;
    m.rate = rate;
    m.divisor = divisor;
    m.phase = phase;
    m.moving = start != end && rate != 0;
    if (!m.moving)
        m.end = start;
    return m;
}

bool WordMotion::upward() const
{
    return phase ? int32_t(rate) > 0 : end > start;
}

uint64_t WordMotion::speed() const
{
    if (!phase)
        return rate;
    const int64_t r = int32_t(rate);
    return uint64_t(r < 0 ? -r : r);
}

uint64_t WordMotion::distance() const
{
    if (phase) // the way the rate turns, through 0 if need be
        return upward() ? uint32_t(end - start) : uint32_t(start - end);
    return upward() ? uint64_t(end) - start : uint64_t(start) - end;
}

uint64_t WordMotion::ticksToEnd() const
{
    if (!moving)
        return 0;
    // The first n with floor(speed x n / divisor) >= distance; at most
    // 2^32 x 80000, well inside 64 bits.
    return (distance() * divisor + speed() - 1) / speed();
}

uint32_t WordMotion::wordAfter(uint64_t ticks) const
{
    if (!moving)
        return start;
    // floor(speed x ticks / divisor) stops at the distance exactly where
    // ticksToEnd() says; a product past 64 bits is long past the end. One
    // division: relays read words tens of thousands of times a plan.
    uint64_t product = 0;
    const uint64_t steps = __builtin_mul_overflow(speed(), ticks, &product)
                               ? distance()
                               : std::min<uint64_t>(distance(), product / divisor);
    return upward() ? uint32_t(start + steps) : uint32_t(start - steps);
}

/*
 * Computes percent deviations and times from tick counts: 5.1 against a setting of 5 gives 2
 * percent.
 */
#include "relays/RelayResultMath.h"

#include "common/OutputCodes.h"

namespace RelayResultMath {

double deviation(double value, double setting)
{
    return setting == 0.0 ? 0.0 : (value - setting) * 100.0 / setting;
}

double ticksSeconds(uint32_t ticks, double timeFactor)
{
    return double(ticks) * DeviceTickSeconds * timeFactor;
}

} // namespace RelayResultMath

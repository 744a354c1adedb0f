/*
 * Derives peak values and the voltage DC ratio from the full scales.
 */
#include "device/DeviceLimits.h"

#include "device/DeviceState.h"

#include <cmath>

DeviceLimits deviceLimits(int32_t fullScaleU, int32_t fullScaleI)
{
    DeviceLimits limits;
    limits.DcRatioU = fullScaleU == 125 ? 1.4f : 1.0f;
    limits.PeakValue[0] = std::sqrt(2.0) * fullScaleU;
    limits.PeakValue[1] = std::sqrt(2.0) * fullScaleI;
    return limits;
}

void applyConfigurationLimits(DeviceState& state)
{
    // FullScale must already hold the new values; 125 gives a peak of about 176.8 and a ratio of
    // 1.4.
    const DeviceLimits limits = deviceLimits(state.FullScale[0], state.FullScale[1]);
    state.DcRatio[0] = limits.DcRatioU;
    state.PeakValue[0] = limits.PeakValue[0];
    state.PeakValue[1] = limits.PeakValue[1];
}

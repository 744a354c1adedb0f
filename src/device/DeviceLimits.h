#pragma once

#include <cstdint>

struct DeviceState;

// The limits that follow from the full scales a test set reports.
struct DeviceLimits {
    float DcRatioU = 1.0f;       // the voltage channel's DC maximum / full scale
    double PeakValue[2] = {0, 0}; // peak of each full scale
};

// The 125 V test set drives its DC voltage to 1.4 x full scale; every other
// model to its full scale. The current channel's ratio comes from the
// configuration reply itself and is not derived here.
DeviceLimits deviceLimits(int32_t fullScaleU, int32_t fullScaleI);

// Recomputes DcRatio[U] and PeakValue from the state's FullScale.
void applyConfigurationLimits(DeviceState& state);

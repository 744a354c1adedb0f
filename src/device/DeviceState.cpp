/*
 * Holds the program's single shared device state and takes plain snapshots of its scales.
 */
#include "device/DeviceState.h"

DeviceState& deviceState()
{
    // Constructed once, on the first call, even if several threads call together.
    static DeviceState state;
    return state;
}

RampScales rampScalesOf(const DeviceState& state, double ratioU, double ratioI)
{
    RampScales s;
    for (int ch = 0; ch < 2; ++ch) {
        s.fullScale[ch] = state.FullScale[ch];
        s.peak[ch] = state.PeakValue[ch];
        s.amplitudeCoef[ch] = state.AmplitudeCoef[ch];
        s.phaseCorrection[ch] = state.PhaseCorrectionCode[ch];
    }
    s.ratio[0] = ratioU;
    s.ratio[1] = ratioI;
    s.timeFactor = state.TimeFactor;
    return s;
}

#pragma once

#include "device/DeviceState.h"
#include "device/Protocol.h"

// The shared device state as a window test starts from and leaves it: no
// link, idle, no calibration corrections, a 300 V / 40 A test set at 50 Hz
// with a 1000 Hz maximum, all inputs and outputs open.
inline void resetDeviceState()
{
    DeviceState& s = deviceState();
    s.LinkOpen = false;
    s.DeviceReady = false;
    s.GenerationState = genIdle;
    s.ActiveTestMode = 0;
    s.ChannelSwitchState = 0;
    s.RelayNotOperated = false;
    s.WatchedDIn = 0;
    s.AuxDcPresent = false;
    s.AuxVoltage = 0;
    s.ServiceAccess = false;
    s.setProtectionCommand(TProtectionCommand{});
    s.SyncActive = false;
    s.SyncCapable = false;
    s.TimeFactor = 1.0;
    s.GenerationStartTick = 0;
    s.MaxFrequency = 1000;
    for (int ch = 0; ch < 2; ++ch) {
        s.AmplitudeCoef[ch] = 1.0;
        s.PhaseCorrectionCode[ch] = 0;
        s.PhaseCorrection[ch] = 0.0;
        s.ZeroOffset[ch] = 0.0;
        s.DcZeroCode[ch] = 0x8000;
        s.StoredDcZeroCode[ch] = 0x8000;
        s.DcRatio[ch] = 1.0f;
    }
    s.FullScale[0] = 300;
    s.FullScale[1] = 40;
    s.PeakValue[0] = 300 * 1.4142135623730951;
    s.PeakValue[1] = 40 * 1.4142135623730951;
    for (int i = 0; i < 8; ++i)
        s.DInState[i] = s.DOutState[i] = false;
}

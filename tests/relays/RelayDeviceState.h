#pragma once

#include "device/DeviceState.h"
#include "device/Protocol.h"

// The shared device state as a relay-window test starts from and leaves it:
// no link, idle, a 300 V / 40 A test set at 50 Hz maximum 1000 Hz.
inline void resetRelayDevice()
{
    DeviceState& state = deviceState();
    state.LinkOpen = false;
    state.DeviceReady = false;
    state.GenerationState = genIdle;
    state.ActiveTestMode = 0;
    state.ChannelSwitchState = 0;
    state.RelayNotOperated = false;
    state.WatchedDIn = 0;
    state.AuxDcPresent = false;
    state.AuxVoltage = 0;
    state.FullScale[0] = 300;
    state.FullScale[1] = 40;
    state.DcRatio[0] = 1.0f;
    state.DcRatio[1] = 1.0f;
    state.MaxFrequency = 1000;
    state.SyncActive = false;
}

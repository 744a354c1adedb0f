/*
 * Updates the shared device state for two kinds of parsed message and leaves it alone for the
 * rest.
 */
#include "device/LinkStateUpdates.h"

#include "device/CalibrationDecode.h"
#include "device/DeviceLimits.h"
#include "device/DeviceState.h"

bool applyLinkStateUpdate(HandlerId id, const MessageParser& fields, DeviceState& state)
{
    if (id == HandlerId::ApplyDeviceConfiguration)
        applyConfigurationLimits(state);
    // A configuration reply also returns false here, its limits already applied.
    if (id != HandlerId::DecodeCalibrationBlock)
        return false;
    const auto record = TCalibrationRecord::decode(fields.CalibrationBuffer.data());
    const double peak[2] = {state.PeakValue[0], state.PeakValue[1]};
    applyCalibration(decodeCalibration(record, peak), state);
    return true;
}

#pragma once

#include "device/MessageParser.h"

struct DeviceState;

// The link's own part of a handed-over message, done on the main thread
// before the windows see it: the device limits that follow from the
// configuration reply, and the calibration record decoded into the shared
// calibration state. True when the message was the calibration record.
bool applyLinkStateUpdate(HandlerId id, const MessageParser& fields, DeviceState& state);

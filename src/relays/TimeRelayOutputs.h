#pragma once

#include "common/DeviceRecords.h"
#include "relays/RelayFieldTables.h"

// The time relay's own program of the test set's eight discrete outputs:
// which edges an output has follows from its two times, and the program
// goes out through the one encoder the program frames use.
namespace TimeRelayOutputs {

// After output's Tср (OutputDelay) was stored: a time other than 0 enables
// the first edge; 0 leaves the first edge to follow the second, so an output
// with Tвз alone switches at 0 s.
void delayStored(RelayModuleSettings& settings, int output);
// After output's Tвз (OutputLength) was stored: the second edge is enabled
// by a time other than 0, and so is the first while Tср is 0.
void lengthStored(RelayModuleSettings& settings, int output);

// Whether a time accepted in its field counts as stored for the edges: Enter
// always does; leaving the field does only when the value changed, so a
// loaded program's edges stay as the file has them while the user tabs by.
bool edgesFollow(bool enter, double before, double after);

// The eight outputs as the test set's program: first edge at Tср, second
// at Tср + Tвз, in device ticks at the calibration's time factor.
TDOutProgram program(const RelayModuleSettings& settings, double timeFactor);

} // namespace TimeRelayOutputs

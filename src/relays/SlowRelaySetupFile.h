#pragma once

#include "relays/RelayFieldTables.h"
#include "common/SetupFileFrame.h"

class IniFile;

// The delayed-relay module's setup file ("SlowRelays"): the frame's [Head]
// with the relay description and [Maximums], then the settings of every
// kind of current and relay at once in [Ustavki] and the test parameters in
// [Parameters]. Key names end in the decimal indices without separators
// (T111 is TimeSetting[1][1][1], dT020 is StepTime[0][2][0]).
struct SlowRelaySetup {
    SetupHeader header;
    // The members the delayed relay uses (not the simple relay's ramp
    // times, return ratios and multipliers).
    RelayModuleSettings settings;
    int watchedInput = 0;                // ComboBoxDIn, 0..3
    bool stages[3] = {true, true, true}; // pick-up, drop-out, surge or dip
    int currentKind = 1;                 // ComboBoxACDC: 0 DC, 1 AC
    int relayKind = 0;                   // ComboBoxRelayType: 0 U, 1 I, 2 f
    int repetitions = 1;                 // UpDownCount, 1..10
};

// The frame of the module's file.
SetupFileFrame slowRelaySetupFrame();

// Every key in the order the Windows program wrote them; sections and keys
// of other modules already in ini stay.
void writeSlowRelaySetup(IniFile& ini, const SlowRelaySetup& setup);

// Reads every key with its load default (a file of another module thus
// gives its header and maxima and these defaults; the frequencies f0..f5
// load 50 each, the dwells 1 s). Every value is held within the limits of
// the field that edits it, so a damaged file never indexes past a list,
// divides by nothing or stalls a timer; the pause, dwells, Tсбр and the
// frequency step are taken as they stand within those limits (not rounded,
// and a 0 stays 0, which the run handles itself). Afterwards the pause is
// raised to the dwell of each ticked ramp stage of the loaded kinds that is
// longer.
// current is the window's state before loading (what the file does not
// hold stays); CurDIn defaults to currentWatchedInput.
SlowRelaySetup readSlowRelaySetup(const IniFile& ini, const RelayModuleSettings& current, int currentWatchedInput,
                                  const RelayDeviceLimits& device = {});

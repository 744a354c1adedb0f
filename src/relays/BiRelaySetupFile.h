#pragma once

#include "relays/RelayFieldTables.h"
#include "common/SetupFileFrame.h"

class IniFile;

// The bistable-relay module's setup file ("BistableRelay"): the frame's
// [Head] with the relay description and all four maxima with both ratios in
// [Maximums], the coil settings per kind of current c (0 DC, 1 AC) in
// [Ustavki], the ramps and test parameters in [Parameters].
struct BiRelaySetup {
    SetupHeader header;
    // The maxima and the members BiRelayModuleSettings names.
    RelayModuleSettings settings;
    int currentKind = 1;   // ComboBoxACDC: 0 DC, 1 AC
    int watchedInput = 0;  // ComboBoxDIn, 0..3
    int repetitions = 1;   // UpDownCount, 1..10
    bool polarized = false; // CheckBoxPolar
};

// The frame of the module's file: it writes the DC maxima before the AC ones.
SetupFileFrame biRelaySetupFrame();

// Every key in the order the Windows program wrote them (fnom of
// [Parameters] before [Ustavki], so a new file has its sections in that
// order); sections and keys of other modules already in ini stay.
void writeBiRelaySetup(IniFile& ini, const BiRelaySetup& setup);

// Reads every key with its load default (a file without [Parameters] thus
// gives a pause and dwells of 1 s, 50 Hz, AC, one test and levels of 0).
//
// The voltage maxima and the ratio are held to their fields' ranges for the
// test set given, the current maxima and kI to the frame's; then every
// level, step, coil voltage and nominal voltage to 0 up to its channel's
// maximum (a negative step would ramp away from the end for ever), the time
// settings to at most 600 s and fnom to 1 Hz .. the test set's highest
// frequency. The dwells and the pause are held to their fields' ranges as
// they stand, unrounded, and a 0 stays 0 (the run times a 0 as one second
// itself). The watched input, the kind and the test count are held to 0..3,
// 0..1 and 1..10, which the window's lists, the settings' arrays and the
// result rows support. NaN and infinities give the key's default.
// current is the window's state before loading (what the file does not hold
// stays); CurDIn defaults to currentWatchedInput.
BiRelaySetup readBiRelaySetup(const IniFile& ini, const RelayModuleSettings& current, int currentWatchedInput,
                              const RelayDeviceLimits& device = {});

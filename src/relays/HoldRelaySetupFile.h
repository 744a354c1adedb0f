#pragma once

#include "relays/RelayFieldTables.h"
#include "common/SetupFileFrame.h"

class IniFile;

// The hold-relay module's setup file ("HoldingRelay"): the frame's [Head]
// with the relay description and the DC maxima in [Maximums], the settings
// per quantity x (0 U, 1 I) in [Ustavki] and the ramps and test parameters
// in [Parameters]. Keys keep their quantity whatever the relay type, so
// [Parameters] DC0 is always the start voltage.
struct HoldRelaySetup {
    SetupHeader header;
    // The DC maxima and the members HoldRelayModuleSettings names.
    RelayModuleSettings settings;
    int watchedInput = 0;                // ComboBoxDIn, 0..3
    int dOutCount = 1;                   // hold windings, 1..4
    bool stages[3] = {true, true, true}; // pick-up, release, hold
    int relayKind = 0;                   // ComboBoxRelayType: 0 "U / I", 1 "I / U"
    int repetitions = 1;                 // UpDownCount, 1..10
};

// The frame of the module's file.
SetupFileFrame holdRelaySetupFrame();

// Every key in the order the Windows program wrote them; sections and keys
// of other modules already in ini stay.
void writeHoldRelaySetup(IniFile& ini, const HoldRelaySetup& setup);

// Reads every key with its load default (a file of another module thus
// gives its header and DC maxima and these defaults: dwells and pause 1 s,
// one hold winding, every stage ticked, "U / I", one test).
//
// The maxima are held to the test set's, and every value and level to 0 up
// to its quantity's maximum, so a damaged file never drives the output past
// what the window allows, nor ramps with a negative step. Times are held to
// their fields' ranges; the dwells, the pause and Tсбр are taken as they
// stand within them, unrounded, and a 0 stays 0 (the run times a pause of 0
// as one second itself). The watched input, the number of hold windings, the
// relay type and the test count are held to 0..3, 1..4, 0..1 and 1..10,
// which the window's lists, the run and the result rows support. NaN and
// infinities give the key's default.
// current is the window's state before loading (what the file does not hold
// stays); CurDIn defaults to currentWatchedInput.
HoldRelaySetup readHoldRelaySetup(const IniFile& ini, const RelayModuleSettings& current, int currentWatchedInput,
                                  const RelayDeviceLimits& device = {});

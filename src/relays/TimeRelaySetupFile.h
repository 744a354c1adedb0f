#pragma once

#include "relays/RelayFieldTables.h"
#include "common/SetupFileFrame.h"

#include <QString>

#include <array>

class IniFile;

// The time-relay module's setup file ("TimeRelay"): the frame's [Head] with
// the relay description and [Maximums], the phases, levels and frequencies
// in [Parameters], and in [Discrete] the module's own program of all eight
// discrete outputs with the window's tick boxes and names of inputs and
// outputs 1 to 4.
struct TimeRelaySetup {
    SetupHeader header;
    // The members the time relay uses: maxima and ratios, DcLevel/AcLevel
    // (file slot s = 2k + q is level k of channel q; k 2 is only kept),
    // Freq, PhaseTime (T0, T1), Debounce (Td) and the eight outputs' times
    // and edge flags.
    RelayModuleSettings settings;
    int currentKind = 1; // ComboBoxACDC: 0 DC, 1 AC
    int relayKind = 0;   // ComboBoxRelayType: 0 U, 1 I, 2 f
    std::array<bool, 4> inputTicked{true, true, true, true};
    std::array<bool, 4> outputTicked{true, true, true, true};
    std::array<QString, 4> inputNames;
    std::array<QString, 4> outputNames;
    // The test set's outputs at the moment of saving (DOut<i>): written for
    // the record and never read, since loading a setup must not switch an
    // output.
    std::array<bool, 8> outputStates{};
};

// The frame of the module's file.
SetupFileFrame timeRelaySetupFrame();

// Every key in the order the Windows program wrote them; sections and keys
// of other writers already in ini stay.
void writeTimeRelaySetup(IniFile& ini, const TimeRelaySetup& setup);

// Reads every key with its load default (a file of another module thus
// gives its header and maxima and these defaults: f0..f5 50 Hz each, though
// a new window has f4 = f5 = 0; AC; voltage relay; every box ticked; no
// names). The header is read as it stands.
//
// Every number is held to the limits of the field that edits it, as if the
// user had typed it, so nothing from a damaged file reaches a timer or an
// index out of range: T0 and T1 0.01..600 s (a 0 too: the run would time an
// exact 0 as 10 ms anyway, and a value below 1 ms would give a timer of
// 0 ms, which never fires), Td 0.001..0.5 s (a 0 would never confirm an
// input), the outputs' times 0..600 s at 4 decimals, levels 0..their
// maximum (x ratio on AC) after the maxima are held to the test set's,
// frequencies within what the test set gives. NaN and infinities give the
// key's default; a kind outside its item list gives the default kind. A
// frequency relay exists only on AC: with DC the file loads as a voltage
// relay, as the window's kind handlers would make it. The outputs' edge
// flags are taken as they stand, also where they do not match the times.
TimeRelaySetup readTimeRelaySetup(const IniFile& ini, const RelayDeviceLimits& device = {});

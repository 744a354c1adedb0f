#pragma once

#include "common/SetupFileFrame.h"
#include "relays/PowerRelayFields.h"
#include "relays/RelayFieldTables.h"

class IniFile;

// The power-direction module's setup file ("PowerRelay"): the frame's [Head]
// with the relay description, the AC maxima and both ratios in [Maximums],
// the fifteen relay settings in [Ustavki] and the watched input, the stage
// marks, the pause and the test parameters in [Parameters]. Angles are
// stored in radians, dф/dt in rad/s.
struct PowerRelaySetup {
    SetupHeader header;
    SetupMaximums maximums; // AC_Umax, AC_Imax, kU, kI (the DC members unused)
    PowerRelaySettings settings;
    int watchedInput = 0; // CurDIn, 0..3
    bool stages[9] = {true, true, true, true, true, true, true, true, true};
};

// The frame of the module's file.
SetupFileFrame powerRelaySetupFrame();

// Every key in the order the Windows program wrote them; other modules'
// sections and keys already in ini stay. The pause goes out as the step
// timer's interval x 2 x 0.001 s.
void writePowerRelaySetup(IniFile& ini, const PowerRelaySetup& setup);

// Reads every key with its load default: AC_Umax 300, AC_Imax 40, ratios 1,
// fnom 50, a pause of 1 s (interval 500 ms), every stage ticked, CurDIn
// currentWatchedInput, every other value 0 - kS too, although a new window
// starts with 5, so a file of another module gives its header, its maxima
// and the keys of the same names, and these defaults.
//
// Nothing from the file reaches the test set or a timer out of range: the
// maxima are narrowed to singles and, with the ratios, held to the frame's
// ranges (a ratio of 0 or below never divides); levels and settings are held
// to 0 up to what those maxima and ratios allow, the rates to 0.2 x the test
// set's full scale x ratio, dф/dt to ±0.2π rad/s, the times to 0..5 s, Kvz
// to 0..2, kS to 0..100, fnom to 1..the test set's highest frequency, the
// pause to 1..5 s before it becomes an interval, and the watched input to
// 0..3. Angles are taken as stored. A key that does not parse takes its
// default. The maxima are not capped by the test set's full scale here: the
// window's device limits do that after loading.
PowerRelaySetup readPowerRelaySetup(const IniFile& ini, int currentWatchedInput, const RelayDeviceLimits& device = {});

#pragma once

#include "relays/RelayFieldTables.h"
#include "common/OutputRecords.h"

#include <array>
#include <cstdint>

struct DeviceState;

// What a run of one tested quantity (U or I, DC or AC, or f) needs to turn
// its settings into output words: the settings of the window, the kinds,
// the test set's scales, and the levels last put into the block (the levels
// in force). The delayed relay ramps the quantity; the time relay puts out
// its start and end levels.
struct RelayLevels {
    RelayModuleSettings settings;
    int c = 1; // 0 DC, 1 AC (a frequency relay is always AC)
    int r = 0; // 0 voltage, 1 current, 2 frequency
    double fullScale[2] = {300.0, 40.0};
    double peak[2] = {300.0, 40.0};
    double amplitudeCoef[2] = {1.0, 1.0};
    double timeFactor = 1.0;

    // The levels in force of U and I (DC, AC) and of the U and I frequency.
    double DcInForce[2] = {};
    double AcInForce[2] = {};
    double FreqInForce[2] = {};

    bool dc() const { return c == 0 && r != 2; }
    bool frequency() const { return r == 2; }
    // Start (a 0), end (a 1) and step (a 2) of the tested quantity.
    double level(int a) const;
    double start() const { return level(0); }
    double end() const { return level(1); }
    double step() const { return level(2); }
    // The dwell of the pick-up (s 0) or drop-out (s 1) ramp.
    double dwell(int s) const;
    double pulseSeconds() const;
    // The value setting (Xср, Xвз) and the time setting (Tср, Tвз) of stage s.
    double valueSetting(int s) const;
    double timeSetting(int s) const;
    // The level in force of the tested quantity.
    double inForce() const;

    // The stage's start level (a 0 start, 1 end) into the block of the
    // run's kind, its level in force kept.
    void setStageLevel(int a, TOutputBlock& ac, TDcBlock& dc);
    // A ramp level of the tested quantity into the block, kept in force.
    void setRampLevel(double level, TOutputBlock& ac, TDcBlock& dc);

    // The output code of a level of the tested quantity: the DC word, the
    // amplitude code with the channel's ratio, or the frequency code.
    uint32_t code(double level) const;
    // The tested quantity read back from the output the test set reported.
    double readBack(const TOutputSnapshot& snapshot) const;

    // The surge/dip pulse of the given length: 0xFD, the channel mask, the
    // length in device ticks (fraction dropped) and the end level's code,
    // little-endian.
    std::array<uint8_t, 10> surgePulse(double seconds) const;
    uint8_t pulseMask() const;

private:
    void acBlock(TOutputBlock& ac) const;
};

// The levels of a run with these settings and kinds (c: 0 DC, 1 AC; r: 0
// voltage, 1 current, 2 frequency, always AC) on the test set's scales now.
RelayLevels relayLevels(const RelayModuleSettings& settings, int c, int r, const DeviceState& state);

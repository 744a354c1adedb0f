#pragma once

#include "relays/HoldRelayResults.h"
#include "relays/RelayFieldTables.h"
#include "common/OutputRecords.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

// The test set's scales a switching is read back with.
struct HoldRelayScales {
    double peak[2] = {300.0, 40.0};
    double amplitudeCoef[2] = {1.0, 1.0};
    double timeFactor = 1.0;
};

// One text of the result grid.
struct HoldRelayCell {
    int column = 0;
    int row = 0;
    QString text;
    bool operator==(const HoldRelayCell&) const = default;
};

// Turns a switching of the hold relay's contact during a ramp into a result
// row's value and time with their deviations from the settings, and the rows
// into their averages. Settings are the window's: q the work quantity, h =
// 1 - q the hold quantity; stages ticked: pick-up, release, hold.
class HoldRelayMeasure {
public:
    using Ticked = std::array<bool, 3>;

    // Only a switching during a ticked ramp (pick-up, release or hold ramp,
    // acting sub-step) is measured; at any other moment it is ignored.
    static bool measures(const HoldRelayRunState& run, const Ticked& ticked);

    // Stores the switching into results (the value: the level last
    // commanded; its deviation from the output the test set reported; the
    // time since the level's echo, across a wrap of the counter) and gives
    // the value's and the time's cells. Nothing outside the rows and hold
    // windings the results hold.
    static std::vector<HoldRelayCell> record(HoldRelayResults& results, const HoldRelayRunState& run,
                                             const RelayModuleSettings& settings, int q, uint32_t inputTick,
                                             const TOutputSnapshot& snapshot, const HoldRelayScales& scales);

    // The averages row (grid row rows + 1) over the first `rows` test rows:
    // the ticked work stages' columns, and with the hold stage ticked the
    // first dOutCount hold windings'. Empty for fewer than one row.
    static std::vector<HoldRelayCell> averages(const HoldRelayResults& results, int rows, int q,
                                               const Ticked& ticked, int dOutCount);

    // The settings each result is compared with.
    static double workValueSetting(const RelayModuleSettings& s, int q, int stage);
    static double workTimeSetting(const RelayModuleSettings& s, int q, int stage);
    static double holdValueSetting(const RelayModuleSettings& s, int q);
    static double holdTimeSetting(const RelayModuleSettings& s, int q);

    // The grid texts: a value of quantity x with x + 2 decimals, a time with
    // 4, each followed by its deviation when that is not 0.
    static QString valueCell(double value, double deviation, int x);
    static QString timeCell(double time, double deviation);
};

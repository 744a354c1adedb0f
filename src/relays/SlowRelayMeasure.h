#pragma once

#include "relays/RelayLevels.h"

#include <QString>

#include <array>
#include <cstdint>

// The results of a delayed-relay run: per test row and ramp stage the level
// in force at the switching, its deviation from the setting (read back from
// the output the test set reported), the time from the last confirmed level
// change by the test set's own ticks and its deviation; per row whether the
// relay reacted to the surge/dip pulse; and the averages over the rows.
class SlowRelayMeasure {
public:
    static constexpr int MaxRows = 10;
    // [test number - 1][stage 0 pick-up, 1 drop-out]
    double ResultValue[MaxRows][2] = {};
    double ResultTime[MaxRows][2] = {};
    double ResultValueDeviation[MaxRows][2] = {};
    double ResultTimeDeviation[MaxRows][2] = {};
    bool SurgeReacted[MaxRows] = {};

    void clear();

    // The switching of ramp stage s in test row testNumber (1-based): the
    // input's tick and the tick of the last confirmed change, taken across a
    // wrap of the counter. Rows or stages out of range are not recorded.
    void recordSwitching(int testNumber, int s, uint32_t inputTick, uint32_t stepStartTick,
                         const RelayLevels& run, const TOutputSnapshot& snapshot);
    void recordSurge(int testNumber, bool reacted);

    // The grid texts of a row's value and time of stage s (r kind of relay).
    QString valueCell(int testNumber, int s, int r) const;
    QString timeCell(int testNumber, int s) const;

    struct Averages {
        QString value[2];
        QString time[2];
        bool surgeReacted = false;
    };
    // The averages over rows 1..rows (each stage's settings to tell a
    // deviation that only the resolution makes from none).
    Averages averages(int rows, const RelayLevels& run) const;

private:
    static bool validRow(int testNumber) { return testNumber >= 1 && testNumber <= MaxRows; }
};

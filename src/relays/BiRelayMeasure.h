#pragma once

#include "relays/BiRelaySequence.h"

#include <QString>

#include <cstdint>

// The results of a bistable-relay run, per test row and coil (0 closing,
// 1 opening): the coil voltage in force when the contact moved, its
// deviation from the coil's setting (read back from the output the test set
// reported), the time from the last confirmed voltage step by the test set's
// own ticks and its deviation; and the averages over the rows.
class BiRelayMeasure {
public:
    static constexpr int MaxRows = BiRelaySequence::MaxRows;
    // [test row - 1][coil]
    double ResultVoltage[MaxRows][2] = {};
    double ResultTime[MaxRows][2] = {};
    double ResultVoltageDeviation[MaxRows][2] = {};
    double ResultTimeDeviation[MaxRows][2] = {};

    void clear();

    // The switching of coil p in test row (1-based): the input's tick and
    // the tick of the last confirmed step, taken across a wrap of the
    // counter. Without a running AC or DC output (outputRuns false) the
    // voltage entries stay as they are. Rows or coils out of range are not
    // recorded.
    void record(int row, int p, uint32_t inputTick, uint32_t stepStartTick, const BiRelayLevels& run,
                const TOutputSnapshot& snapshot, bool outputRuns = true);

    // The grid texts of a row's voltage and time of coil p.
    QString voltageCell(int row, int p) const;
    QString timeCell(int row, int p) const;

    struct Averages {
        QString voltage[2];
        QString time[2];
    };
    // The averages over rows 1..rows.
    Averages averages(int rows) const;

private:
    static bool valid(int row, int p) { return row >= 1 && row <= MaxRows && (p == 0 || p == 1); }
};

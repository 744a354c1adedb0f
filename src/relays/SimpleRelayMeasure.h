#pragma once

#include "relays/SimpleRelaySequence.h"
#include "common/OutputRecords.h"

#include <QString>

#include <array>
#include <cstdint>

// The results of a simple-relay run: values read back from the output in
// force at the contact event, times from the test set's own ticks, the
// deviations from the settings and the texts of the result grid.
class SimpleRelayMeasure {
public:
    static constexpr int MaxRows = 10;
    // Columns j: 0 pick-up, 1 drop-out, 2 return ratio, 3 operate time, 4 reset time.
    double Results[MaxRows + 1][5] = {};
    double Deviations[MaxRows + 1][5] = {};
    uint32_t CapturedCodes[MaxRows + 1][2] = {};

    void clear();

    // The code of the relay's quantity in the snapshot: the DC word of the
    // relay's channel, its amplitude word, or the U frequency word.
    static uint32_t snapshotCode(const TOutputSnapshot& snapshot, const SimpleRelayLevels& run);
    static double codeValue(uint32_t code, const SimpleRelayLevels& run);

    // A value stage's event (k 0 pick-up, 1 drop-out) into row.
    void recordValue(int row, int k, const TOutputSnapshot& snapshot, const SimpleRelayLevels& run);
    // drop-out / pick-up of the row (0 with a pick-up of 0) and its deviation.
    void recordReturnRatio(int row, double setting);
    // A time stage's event (t 0 operate, 1 reset).
    void recordTime(int row, int t, uint32_t ticks, double timeFactor, double setting);

    // The grid text of column j of a row, for the kind of relay r.
    QString cellText(int row, int j, int r) const;

    // The averages over rows 1..rows of each column that was measured
    // (columns with an unticked stage stay empty; the ratio needs both value
    // stages). Index j as above.
    std::array<QString, 5> averages(int rows, const std::array<bool, 4>& ticked, int r) const;
};

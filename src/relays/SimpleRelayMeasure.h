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

    // (value - setting) x 100 / setting; 0 when the setting is 0. Kept as
    // computed, for the cells and the averages alike.
    static double deviation(double value, double setting);
    // Whether a deviation has a bracket: not when it reads 0.00 at the two
    // decimals it is shown with (600 ticks of 0.0001 s is not the double
    // 0.06, and its few 1e-14 % are no deviation to show).
    static bool showsDeviation(double deviation);
    // The code of the relay's quantity in the snapshot: the DC word of the
    // relay's channel, its amplitude word, or the U frequency word.
    static uint32_t snapshotCode(const TOutputSnapshot& snapshot, const SimpleRelayLevels& run);
    static double codeValue(uint32_t code, const SimpleRelayLevels& run);
    // Seconds between two device ticks, taken across a wrap of the counter.
    static double ticksSeconds(uint32_t ticks, double timeFactor);

    // A value stage's event (k 0 pick-up, 1 drop-out) into row.
    void recordValue(int row, int k, const TOutputSnapshot& snapshot, const SimpleRelayLevels& run);
    // drop-out / pick-up of the row (0 with a pick-up of 0) and its deviation.
    void recordReturnRatio(int row, double setting);
    // A time stage's event (t 0 operate, 1 reset).
    void recordTime(int row, int t, uint32_t ticks, double timeFactor, double setting);

    // "value (deviation)", or the value alone when the deviation reads 0.00.
    static QString cell(double value, double deviation, int decimals, int significant);
    // The grid text of column j of a row, for the kind of relay r.
    QString cellText(int row, int j, int r) const;

    // The averages over rows 1..rows of each column that was measured
    // (columns with an unticked stage stay empty; the ratio needs both value
    // stages). Index j as above.
    std::array<QString, 5> averages(int rows, const std::array<bool, 4>& ticked, int r) const;

    static int valueDecimals(int r) { return r == 1 ? 3 : 2; }
};

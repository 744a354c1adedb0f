/*
 * Turns the events of a simple-relay run into result rows and formats them for the grid. For a
 * value stage the output code is picked from the snapshot, converted back to a level and stored
 * with its deviation; for a time stage the tick count becomes seconds. The return ratio is
 * computed from the two values already in the row, so it must be recorded after both. Recording
 * calls with an index out of range leave the tables unchanged.
 */
#include "relays/SimpleRelayMeasure.h"

#include "common/OutputCodes.h"
#include "relays/RelayCellFormats.h"
#include "relays/RelayResultMath.h"

#include <cstring>

using RelayResultMath::deviation;

namespace {

// Columns 0 and 1 hold values of the relay's quantity, 2 the return ratio,
// 3 and 4 times.
RelayCellFormats::Format columnFormat(int j, int r)
{
    if (j < 2)
        return RelayCellFormats::value(r);
    if (j == 2)
        return RelayCellFormats::Ratio;
    return RelayCellFormats::Time;
}

} // namespace

void SimpleRelayMeasure::clear()
{
    std::memset(Results, 0, sizeof Results);
    std::memset(Deviations, 0, sizeof Deviations);
    std::memset(CapturedCodes, 0, sizeof CapturedCodes);
}

uint32_t SimpleRelayMeasure::snapshotCode(const TOutputSnapshot& snapshot, const SimpleRelayLevels& run)
{
    if (run.frequency())
        return snapshot.Ac.Frequency[0];
    if (run.dc())
        return snapshot.Dc.Word[run.r];
    return snapshot.Ac.Amplitude[run.r];
}

double SimpleRelayMeasure::codeValue(uint32_t code, const SimpleRelayLevels& run)
{
    const RampScales& s = run.scales;
    if (run.frequency())
        return frequencyValue(code, s.timeFactor);
    // The cast undoes the widening in snapshotCode(): DC words have 16 bits.
    if (run.dc())
        return dcValue(uint16_t(code), s.peak[run.r], s.amplitudeCoef[run.r]);
    return amplitudeValue(code, s.fullScale[run.r], s.ratio[run.r], s.amplitudeCoef[run.r]);
}

void SimpleRelayMeasure::recordValue(int row, int k, const TOutputSnapshot& snapshot, const SimpleRelayLevels& run)
{
    if (row < 1 || row > MaxRows || k < 0 || k > 1)
        return;
    const uint32_t code = snapshotCode(snapshot, run);
    const double value = codeValue(code, run);
    CapturedCodes[row][k] = code;
    Results[row][k] = value;
    Deviations[row][k] = deviation(value, run.setting(k));
}

void SimpleRelayMeasure::recordReturnRatio(int row, double setting)
{
    if (row < 1 || row > MaxRows)
        return;
    // With a pick-up of 10 and a drop-out of 8.5 the ratio is 0.85, which deviates by 6.25 percent
    // from a setting of 0.8.
    const double pickUp = Results[row][0];
    const double ratio = pickUp == 0.0 ? 0.0 : Results[row][1] / pickUp;
    Results[row][2] = ratio;
    Deviations[row][2] = deviation(ratio, setting);
}

void SimpleRelayMeasure::recordTime(int row, int t, uint32_t ticks, double timeFactor, double setting)
{
    if (row < 1 || row > MaxRows || t < 0 || t > 1)
        return;
    const double time = RelayResultMath::ticksSeconds(ticks, timeFactor);
    // Times follow the three value columns, so t 0 lands in column 3 and t 1 in column 4.
    Results[row][t + 3] = time;
    Deviations[row][t + 3] = deviation(time, setting);
}

QString SimpleRelayMeasure::cellText(int row, int j, int r) const
{
    return RelayCellFormats::cell(Results[row][j], Deviations[row][j], columnFormat(j, r));
}

std::array<QString, 5> SimpleRelayMeasure::averages(int rows, const std::array<bool, 4>& ticked, int r) const
{
    std::array<QString, 5> out;
    // Besides keeping the rows inside the tables, this keeps columnMean() from dividing by zero.
    if (rows < 1 || rows > MaxRows)
        return out;
    const bool measured[5] = {ticked[0], ticked[1], ticked[0] && ticked[1], ticked[2], ticked[3]};
    for (int j = 0; j < 5; ++j) {
        if (!measured[j])
            continue;
        // The rows are kept from 1.
        const RelayResultMath::Mean mean = RelayResultMath::columnMean(Results, Deviations, j, rows, 1);
        out[j] = RelayCellFormats::cell(mean.value, mean.deviation, columnFormat(j, r));
    }
    return out;
}

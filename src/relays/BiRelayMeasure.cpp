/*
 * Turns the switching of a coil's contact into the numbers and texts of the results grid.
 * Recording derives seconds from two device ticks and, while an output runs, adds the voltage;
 * each value gets its deviation from the coil's setting in the run's levels. The arrays share one
 * index, so a value and its deviation are always formatted as a pair from the same row and coil.
 */
#include "relays/BiRelayMeasure.h"

#include "relays/RelayCellFormats.h"
#include "relays/RelayResultMath.h"

#include <cmath>
#include <cstring>

namespace {

// Both coils hang on the voltage channel.
constexpr RelayCellFormats::Format CoilVoltage = RelayCellFormats::value(0);

} // namespace

void BiRelayMeasure::clear()
{
    std::memset(ResultVoltage, 0, sizeof ResultVoltage);
    std::memset(ResultTime, 0, sizeof ResultTime);
    std::memset(ResultVoltageDeviation, 0, sizeof ResultVoltageDeviation);
    std::memset(ResultTimeDeviation, 0, sizeof ResultTimeDeviation);
}

void BiRelayMeasure::record(int row, int p, uint32_t inputTick, uint32_t stepStartTick, const BiRelayLevels& run,
                            const TOutputSnapshot& snapshot, bool outputRuns)
{
    if (!valid(row, p))
        return;
    const int i = row - 1;
    // The unsigned difference stays right when the counter wraps: a start at 0xFFFFFFFB and an
    // input at 5 give 10 ticks.
    const double time = RelayResultMath::ticksSeconds(inputTick - stepStartTick, run.scales.timeFactor);
    ResultTime[i][p] = time;
    ResultTimeDeviation[i][p] = RelayResultMath::deviation(time, run.timeSetting(p));
    if (!outputRuns)
        return;
    // The value is the level last put into the block, sign included; only the deviation rests on
    // what the test set reported.
    ResultVoltage[i][p] = run.inForce();
    // A polarized relay's opening coil switches at a negative voltage while
    // its setting is the magnitude: compared as measured, a relay opening
    // exactly at its setting would read about -200 %.
    const double measured = std::fabs(run.readBack(snapshot));
    ResultVoltageDeviation[i][p] = RelayResultMath::deviation(measured, run.voltageSetting(p));
}

QString BiRelayMeasure::voltageCell(int row, int p) const
{
    if (!valid(row, p))
        return {};
    return RelayCellFormats::cell(ResultVoltage[row - 1][p], ResultVoltageDeviation[row - 1][p], CoilVoltage);
}

QString BiRelayMeasure::timeCell(int row, int p) const
{
    if (!valid(row, p))
        return {};
    return RelayCellFormats::cell(ResultTime[row - 1][p], ResultTimeDeviation[row - 1][p], RelayCellFormats::Time);
}

BiRelayMeasure::Averages BiRelayMeasure::averages(int rows) const
{
    Averages out;
    // A count above MaxRows would read past the arrays, so such a call returns empty texts for
    // both coils.
    if (rows < 1 || rows > MaxRows)
        return out;
    for (int p = 0; p < 2; ++p) {
        const RelayResultMath::Mean voltage =
            RelayResultMath::columnMean(ResultVoltage, ResultVoltageDeviation, p, rows);
        const RelayResultMath::Mean time = RelayResultMath::columnMean(ResultTime, ResultTimeDeviation, p, rows);
        out.voltage[p] = RelayCellFormats::cell(voltage.value, voltage.deviation, CoilVoltage);
        out.time[p] = RelayCellFormats::cell(time.value, time.deviation, RelayCellFormats::Time);
    }
    return out;
}

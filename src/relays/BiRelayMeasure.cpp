#include "relays/BiRelayMeasure.h"

#include "relays/SimpleRelayMeasure.h"

#include <cmath>
#include <cstring>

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
    const double time = SimpleRelayMeasure::ticksSeconds(inputTick - stepStartTick, run.scales.timeFactor);
    ResultTime[i][p] = time;
    ResultTimeDeviation[i][p] = SimpleRelayMeasure::deviation(time, run.timeSetting(p));
    if (!outputRuns)
        return;
    ResultVoltage[i][p] = run.inForce();
    // A polarized relay's opening coil switches at a negative voltage while
    // its setting is the magnitude: compared as measured, a relay opening
    // exactly at its setting would read about -200 %.
    const double measured = std::fabs(run.readBack(snapshot));
    ResultVoltageDeviation[i][p] = SimpleRelayMeasure::deviation(measured, run.voltageSetting(p));
}

QString BiRelayMeasure::voltageCell(int row, int p) const
{
    if (!valid(row, p))
        return {};
    return SimpleRelayMeasure::cell(ResultVoltage[row - 1][p], ResultVoltageDeviation[row - 1][p], 2, 5);
}

QString BiRelayMeasure::timeCell(int row, int p) const
{
    if (!valid(row, p))
        return {};
    return SimpleRelayMeasure::cell(ResultTime[row - 1][p], ResultTimeDeviation[row - 1][p], 4, 6);
}

BiRelayMeasure::Averages BiRelayMeasure::averages(int rows) const
{
    Averages out;
    if (rows < 1 || rows > MaxRows)
        return out;
    for (int p = 0; p < 2; ++p) {
        double voltage = 0.0, time = 0.0, voltageDev = 0.0, timeDev = 0.0;
        for (int i = 0; i < rows; ++i) {
            voltage += ResultVoltage[i][p];
            time += ResultTime[i][p];
            voltageDev += ResultVoltageDeviation[i][p];
            timeDev += ResultTimeDeviation[i][p];
        }
        voltage /= rows;
        time /= rows;
        out.voltage[p] = SimpleRelayMeasure::cell(voltage, voltageDev / rows, 2, 5);
        out.time[p] = SimpleRelayMeasure::cell(time, timeDev / rows, 4, 6);
    }
    return out;
}

#include "relays/SlowRelayMeasure.h"

#include "relays/SimpleRelayMeasure.h"

#include <cstring>

void SlowRelayMeasure::clear()
{
    std::memset(ResultValue, 0, sizeof ResultValue);
    std::memset(ResultTime, 0, sizeof ResultTime);
    std::memset(ResultValueDeviation, 0, sizeof ResultValueDeviation);
    std::memset(ResultTimeDeviation, 0, sizeof ResultTimeDeviation);
    std::memset(SurgeReacted, 0, sizeof SurgeReacted);
}

void SlowRelayMeasure::recordSwitching(int testNumber, int s, uint32_t inputTick, uint32_t stepStartTick,
                                       const SlowRelayLevels& run, const TOutputSnapshot& snapshot)
{
    if (!validRow(testNumber) || s < 0 || s > 1)
        return;
    const int i = testNumber - 1;
    // Unsigned subtraction: a counter that wrapped between the step and the
    // switching still gives the short time.
    const double time = SimpleRelayMeasure::ticksSeconds(inputTick - stepStartTick, run.timeFactor);
    ResultTime[i][s] = time;
    ResultTimeDeviation[i][s] = SimpleRelayMeasure::deviation(time, run.timeSetting(s));
    ResultValue[i][s] = run.inForce();
    ResultValueDeviation[i][s] =
        SimpleRelayMeasure::deviation(run.readBack(snapshot), run.valueSetting(s));
}

void SlowRelayMeasure::recordSurge(int testNumber, bool reacted)
{
    if (validRow(testNumber))
        SurgeReacted[testNumber - 1] = reacted;
}

QString SlowRelayMeasure::valueCell(int testNumber, int s, int r) const
{
    if (!validRow(testNumber) || s < 0 || s > 1)
        return {};
    const int i = testNumber - 1;
    return SimpleRelayMeasure::cell(ResultValue[i][s], ResultValueDeviation[i][s],
                                    SimpleRelayMeasure::valueDecimals(r), 5);
}

QString SlowRelayMeasure::timeCell(int testNumber, int s) const
{
    if (!validRow(testNumber) || s < 0 || s > 1)
        return {};
    const int i = testNumber - 1;
    return SimpleRelayMeasure::cell(ResultTime[i][s], ResultTimeDeviation[i][s], 4, 6);
}

SlowRelayMeasure::Averages SlowRelayMeasure::averages(int rows, const SlowRelayLevels& run) const
{
    Averages out;
    if (rows < 1 || rows > MaxRows)
        return out;
    const int r = run.r;
    for (int s = 0; s < 2; ++s) {
        double value = 0.0, time = 0.0, valueDev = 0.0, timeDev = 0.0;
        for (int i = 0; i < rows; ++i) {
            value += ResultValue[i][s];
            time += ResultTime[i][s];
            valueDev += ResultValueDeviation[i][s];
            timeDev += ResultTimeDeviation[i][s];
        }
        value /= rows;
        time /= rows;
        out.value[s] = SimpleRelayMeasure::cell(value, valueDev / rows, SimpleRelayMeasure::valueDecimals(r), 5);
        out.time[s] = SimpleRelayMeasure::cell(time, timeDev / rows, 4, 6);
    }
    for (int i = 0; i < rows; ++i)
        out.surgeReacted = out.surgeReacted || SurgeReacted[i];
    return out;
}

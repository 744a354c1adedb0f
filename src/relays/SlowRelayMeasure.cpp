/*
 * Keeps the measured values, times and deviations of a delayed-relay run and turns them into grid
 * texts and averages. Deviations are computed when a switching is recorded, so settings changed
 * later do not alter stored results. Test numbers count from 1 and are checked before they become
 * array indices; a number out of range is ignored or gives an empty text.
 */
#include "relays/SlowRelayMeasure.h"

#include "relays/RelayCellFormats.h"
#include "relays/RelayResultMath.h"

#include <cstring>

void SlowRelayMeasure::clear()
{
    // Each sizeof covers a whole array because the members are true arrays; it would not if one
    // became a pointer or a vector.
    std::memset(ResultValue, 0, sizeof ResultValue);
    std::memset(ResultTime, 0, sizeof ResultTime);
    std::memset(ResultValueDeviation, 0, sizeof ResultValueDeviation);
    std::memset(ResultTimeDeviation, 0, sizeof ResultTimeDeviation);
    std::memset(SurgeReacted, 0, sizeof SurgeReacted);
}

// For example, a step at tick 4294967290 and a switching at tick 10 are 16 ticks apart.
void SlowRelayMeasure::recordSwitching(int testNumber, int s, uint32_t inputTick, uint32_t stepStartTick,
                                       const RelayLevels& run, const TOutputSnapshot& snapshot)
{
    if (!validRow(testNumber) || s < 0 || s > 1)
        return;
    const int i = testNumber - 1;
    // Unsigned subtraction: a counter that wrapped between the step and the
    // switching still gives the short time.
    const double time = RelayResultMath::ticksSeconds(inputTick - stepStartTick, run.timeFactor);
    ResultTime[i][s] = time;
    ResultTimeDeviation[i][s] = RelayResultMath::deviation(time, run.timeSetting(s));
    // The value and its deviation come from different sources: the level in force according to the
    // run, and the output read back from the snapshot. The deviation shown therefore need not
    // equal the shown value compared with the setting.
    ResultValue[i][s] = run.inForce();
    ResultValueDeviation[i][s] =
        RelayResultMath::deviation(run.readBack(snapshot), run.valueSetting(s));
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
    return RelayCellFormats::cell(ResultValue[i][s], ResultValueDeviation[i][s], RelayCellFormats::value(r));
}

QString SlowRelayMeasure::timeCell(int testNumber, int s) const
{
    if (!validRow(testNumber) || s < 0 || s > 1)
        return {};
    const int i = testNumber - 1;
    return RelayCellFormats::cell(ResultTime[i][s], ResultTimeDeviation[i][s], RelayCellFormats::Time);
}

SlowRelayMeasure::Averages SlowRelayMeasure::averages(int rows, const RelayLevels& run) const
{
    Averages out;
    // A row count outside 1 to MaxRows gives empty texts and no reaction, which keeps the loops
    // below inside the arrays.
    if (rows < 1 || rows > MaxRows)
        return out;
    const int r = run.r;
    for (int s = 0; s < 2; ++s) {
        const RelayResultMath::Mean value = RelayResultMath::columnMean(ResultValue, ResultValueDeviation, s, rows);
        const RelayResultMath::Mean time = RelayResultMath::columnMean(ResultTime, ResultTimeDeviation, s, rows);
        out.value[s] = RelayCellFormats::cell(value.value, value.deviation, RelayCellFormats::value(r));
        out.time[s] = RelayCellFormats::cell(time.value, time.deviation, RelayCellFormats::Time);
    }
    // A reaction in a single row is enough to mark the whole run.
    for (int i = 0; i < rows; ++i)
        out.surgeReacted = out.surgeReacted || SurgeReacted[i];
    return out;
}

/*
 * Turns one contact switching into stored numbers and grid texts, and the stored rows into an
 * averages row. A caller asks measures whether the switching counts, then hands it to record,
 * which picks the settings for the stage in progress, fills one slot of HoldRelayResults and
 * returns the two cells to show. averages later reads those same arrays. Nothing is kept between
 * calls: the run position, results, settings and scales come in as arguments.
 */
#include "relays/HoldRelayMeasure.h"

#include "relays/HoldRelayModuleSettings.h"
#include "relays/RelayCellFormats.h"
#include "relays/RelayResultMath.h"
#include "common/OutputCodes.h"

#include <algorithm>
#include <cmath>

namespace {

// A deviation a damaged scale or setting turned into NaN or infinity is no
// deviation anyone can read: it is kept as none.
double finiteOrZero(double x)
{
    return std::isfinite(x) ? x : 0.0;
}

double deviationOf(double measured, double setting)
{
    return finiteOrZero(RelayResultMath::deviation(measured, setting));
}

} // namespace

bool HoldRelayMeasure::measures(const HoldRelayRunState& run, const Ticked& ticked)
{
    // At sub-step 0 the stage's output still waits for its echo, so StepStartTick does not belong
    // to this ramp yet and a time taken from it would mean nothing.
    if (run.SubStep != 1)
        return false;
    switch (run.Stage) {
    case 1: return ticked[0];
    case 2: return ticked[1];
    case 5: return ticked[2];
    default: return false;
    }
}

double HoldRelayMeasure::workValueSetting(const RelayModuleSettings& s, int q, int stage)
{
    const HoldRelayModuleSettingsRead hold(s);
    return stage == 1 ? hold.release(q) : hold.pickUp(q);
}

double HoldRelayMeasure::workTimeSetting(const RelayModuleSettings& s, int q, int stage)
{
    return HoldRelayModuleSettingsRead(s).time(q, stage == 1 ? 1 : 0);
}

double HoldRelayMeasure::holdValueSetting(const RelayModuleSettings& s, int q)
{
    // The hold winding takes the quantity the work winding does not: q 0 (work U) reads the
    // setting of quantity 1 (I).
    return HoldRelayModuleSettingsRead(s).holdValue(1 - q);
}

double HoldRelayMeasure::holdTimeSetting(const RelayModuleSettings& s, int q)
{
    return HoldRelayModuleSettingsRead(s).time(1 - q, 0);
}

QString HoldRelayMeasure::valueCell(double value, double deviation, int x)
{
    return RelayCellFormats::cell(value, deviation, RelayCellFormats::value(x));
}

QString HoldRelayMeasure::timeCell(double time, double deviation)
{
    return RelayCellFormats::cell(time, deviation, RelayCellFormats::Time);
}

std::vector<HoldRelayCell> HoldRelayMeasure::record(HoldRelayResults& results, const HoldRelayRunState& run,
                                                    const RelayModuleSettings& settings, int q, uint32_t inputTick,
                                                    const TOutputSnapshot& snapshot, const HoldRelayScales& scales)
{
    // TestNumber counts from 1 and the arrays from 0, so test 10 goes into row 9, the last one.
    const int row = run.TestNumber - 1;
    const bool hold = run.Stage == 5;
    // Means something for the work stages only. In the hold stage it is 4, beyond the work arrays,
    // so its uses below stay on the work side of a hold check.
    const int s = run.Stage - 1;
    const int k = run.HoldWindingIndex;
    // Both range checks come before the first array access; a rejected switching leaves results as
    // they were and gives no cells.
    if (row < 0 || row >= HoldRelayResults::Rows || q < 0 || q > 1)
        return {};
    if (hold ? (k < 0 || k >= HoldRelayResults::Windings) : (s < 0 || s > 1))
        return {};

    // The quantity being ramped selects the output word, its scales and the commanded level alike,
    // so the three have to share this one index.
    const int x = hold ? 1 - q : q;
    // Unsigned subtraction: a counter that wrapped between the level's echo
    // and the switching still gives the short time.
    const double time = RelayResultMath::ticksSeconds(inputTick - run.StepStartTick, scales.timeFactor);
    // Serves the deviation only. A level of 110 against a setting of 110 can therefore still show
    // a deviation, when the reported output differs from the command.
    const double outputValue = dcValue(snapshot.Dc.Word[x], scales.peak[x], scales.amplitudeCoef[x]);
    const double level = run.Level[x];
    const double timeSetting = hold ? holdTimeSetting(settings, q) : workTimeSetting(settings, q, s);
    const double valueSetting = hold ? holdValueSetting(settings, q) : workValueSetting(settings, q, s);
    const double timeDev = deviationOf(time, timeSetting);
    const double valueDev = deviationOf(outputValue, valueSetting);

    if (hold) {
        results.HoldTime[row][k] = time;
        results.HoldTimeDeviation[row][k] = timeDev;
        results.HoldValue[row][k] = level;
        results.HoldValueDeviation[row][k] = valueDev;
    } else {
        results.WorkTime[row][s] = time;
        results.WorkTimeDeviation[row][s] = timeDev;
        results.WorkValue[row][s] = level;
        results.WorkValueDeviation[row][s] = valueDev;
    }
    // Column 0 is left to the row number. Release (s 1) gets value column 3 and time column 4;
    // hold winding k 1 gets 7 and 8. averages and the protocol's column lists use the same
    // numbering.
    const int valueColumn = hold ? 2 * k + 5 : 2 * s + 1;
    return {{valueColumn + 1, run.TestNumber, timeCell(time, timeDev)},
            {valueColumn, run.TestNumber, valueCell(level, valueDev, x)}};
}

std::vector<HoldRelayCell> HoldRelayMeasure::averages(const HoldRelayResults& results, int rows, int q,
                                                      const Ticked& ticked, int dOutCount)
{
    std::vector<HoldRelayCell> out;
    if (rows < 1 || rows > HoldRelayResults::Rows || q < 0 || q > 1)
        return out;
    // Directly below the last test row: three tests put their averages into grid row 4.
    const int averagesRow = rows + 1;
    using RelayResultMath::columnMean;
    auto add = [&](int valueColumn, RelayResultMath::Mean value, RelayResultMath::Mean time, int x) {
        out.push_back({valueColumn, averagesRow, valueCell(value.value, finiteOrZero(value.deviation), x)});
        out.push_back({valueColumn + 1, averagesRow, timeCell(time.value, finiteOrZero(time.deviation))});
    };
    for (int s = 0; s < 2; ++s) {
        if (!ticked[size_t(s)])
            continue;
        add(2 * s + 1, columnMean(results.WorkValue, results.WorkValueDeviation, s, rows),
            columnMean(results.WorkTime, results.WorkTimeDeviation, s, rows), q);
    }
    if (ticked[2]) {
        // Bounds k to the arrays' columns: a count of 6 averages four windings, and a negative one
        // none.
        const int windings = std::min(std::max(dOutCount, 0), int(HoldRelayResults::Windings));
        for (int k = 0; k < windings; ++k)
            add(2 * k + 5, columnMean(results.HoldValue, results.HoldValueDeviation, k, rows),
                columnMean(results.HoldTime, results.HoldTimeDeviation, k, rows), 1 - q);
    }
    return out;
}

#include "relays/SimpleRelayMeasure.h"

#include <algorithm>

#include "common/Numbers.h"
#include "common/OutputCodes.h"

#include <cstring>

namespace {

struct ColumnFormat {
    int decimals;
    int significant;
};

ColumnFormat columnFormat(int j, int r)
{
    if (j < 2)
        return {SimpleRelayMeasure::valueDecimals(r), 5};
    if (j == 2)
        return {3, 5};
    return {4, 6};
}

} // namespace

void SimpleRelayMeasure::clear()
{
    std::memset(Results, 0, sizeof Results);
    std::memset(Deviations, 0, sizeof Deviations);
    std::memset(CapturedCodes, 0, sizeof CapturedCodes);
}

double SimpleRelayMeasure::deviation(double value, double setting)
{
    return setting == 0.0 ? 0.0 : (value - setting) * 100.0 / setting;
}

bool SimpleRelayMeasure::showsDeviation(double deviation)
{
    const QString shown = FormatFixed(deviation, 5, 2);
    return std::any_of(shown.begin(), shown.end(), [](QChar c) { return c.isDigit() && c != QLatin1Char('0'); });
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
    if (run.dc())
        return dcValue(uint16_t(code), s.peak[run.r], s.amplitudeCoef[run.r]);
    return amplitudeValue(code, s.fullScale[run.r], s.ratio[run.r], s.amplitudeCoef[run.r]);
}

double SimpleRelayMeasure::ticksSeconds(uint32_t ticks, double timeFactor)
{
    return double(ticks) * DeviceTickSeconds * timeFactor;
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
    const double pickUp = Results[row][0];
    const double ratio = pickUp == 0.0 ? 0.0 : Results[row][1] / pickUp;
    Results[row][2] = ratio;
    Deviations[row][2] = deviation(ratio, setting);
}

void SimpleRelayMeasure::recordTime(int row, int t, uint32_t ticks, double timeFactor, double setting)
{
    if (row < 1 || row > MaxRows || t < 0 || t > 1)
        return;
    const double time = ticksSeconds(ticks, timeFactor);
    Results[row][t + 3] = time;
    Deviations[row][t + 3] = deviation(time, setting);
}

QString SimpleRelayMeasure::cell(double value, double deviation, int decimals, int significant)
{
    QString text = FormatFixed(value, significant, decimals);
    if (showsDeviation(deviation))
        text += QStringLiteral(" (") + FormatFixed(deviation, 5, 2) + QStringLiteral(")");
    return text;
}

QString SimpleRelayMeasure::cellText(int row, int j, int r) const
{
    const ColumnFormat f = columnFormat(j, r);
    return cell(Results[row][j], Deviations[row][j], f.decimals, f.significant);
}

std::array<QString, 5> SimpleRelayMeasure::averages(int rows, const std::array<bool, 4>& ticked, int r) const
{
    std::array<QString, 5> out;
    if (rows < 1 || rows > MaxRows)
        return out;
    const bool measured[5] = {ticked[0], ticked[1], ticked[0] && ticked[1], ticked[2], ticked[3]};
    for (int j = 0; j < 5; ++j) {
        if (!measured[j])
            continue;
        double value = 0.0;
        double dev = 0.0;
        for (int row = 1; row <= rows; ++row) {
            value += Results[row][j];
            dev += Deviations[row][j];
        }
        const ColumnFormat f = columnFormat(j, r);
        out[j] = cell(value / rows, dev / rows, f.decimals, f.significant);
    }
    return out;
}

// Regimes from manual control's setup files: AC, DC, AC+DC and the two ramps.
//
// The keys are read raw, as manual control writes them, not through manual
// control's own reader: complex mode holds the values to its own window's
// maxima and ratios, not to the limits manual control's fields had.

#include "waveforms/Regime.h"

#include "common/IniFile.h"
#include "common/OutputCodes.h"
#include "common/RampTables.h"
#include "common/SetupFileFrame.h"
#include "device/DeviceState.h"
#include "app/ManualOutput.h"

#include <algorithm>
#include <cmath>

namespace {

const QString VectorDiagram = QStringLiteral("VectorDiagram");
const QString Coordinates = QStringLiteral("Coordinates");

// The frequency code manual control starts with: 50 Hz.
constexpr uint32_t FiftyHertzCode = 21474836;

QString key(const char* name, int index)
{
    return QString::fromLatin1(name) + QString::number(index);
}

double readFloat(const IniFile& file, const QString& section, const char* name, int index, double def)
{
    return SetupValue::readFiniteFloat(file, section, key(name, index), def);
}

// Within [lo, hi]; a window whose limits are upside down gives lo rather
// than something undefined.
double held(double v, double lo, double hi)
{
    return std::max(lo, std::min(v, hi));
}

// The static AC output of [VectorDiagram] into params[0..5] (amplitudes,
// phases, frequencies) and its block. An amplitude above the window's
// maximum x ratio is held there in the word as well as in Params: the word
// is then the base code of the held value, so the test set puts out what
// the chart shows.
TOutputBlock readAc(const IniFile& file, const RegimeHost& host, double* params)
{
    const DeviceState& device = host.device();
    uint32_t codes[6];
    for (int c = 0; c < 2; ++c) {
        uint32_t base = SetupValue::readCode(file, VectorDiagram, key("AC", c), 0);
        const uint32_t frequency = SetupValue::readCode(file, VectorDiagram, key("f", c), FiftyHertzCode);
        const double phase = readFloat(file, VectorDiagram, "Phase", c, 0.0);
        const double ratio = host.ratio(c);
        const double fullScale = device.FullScale[c];
        const double top = host.maximum(c) * ratio;
        double amplitude = baseAmplitudeValue(base, fullScale, ratio);
        if (amplitude > top) {
            amplitude = top;
            base = baseAmplitudeCode(top, fullScale, ratio);
        }
        if (amplitude < 0.0) {
            amplitude = 0.0;
            base = 0;
        }
        params[c] = amplitude;
        params[2 + c] = phase;
        params[4 + c] = frequencyValue(frequency, 1.0);
        codes[c] = base;
        codes[2 + c] = phaseCodeRounded(phase);
        codes[4 + c] = frequency;
    }
    return ManualOutput::acBlock(codes, device);
}

// The static DC output of [VectorDiagram] into params[0..1] and its block;
// the direct outputs have no ratio.
TDcBlock readDc(const IniFile& file, const RegimeHost& host, double* params)
{
    const DeviceState& device = host.device();
    TDcBlock block;
    for (int c = 0; c < 2; ++c) {
        const double max = host.maximum(c);
        const double v = held(readFloat(file, VectorDiagram, "DC", c, 0.0), -max, max);
        params[c] = v;
        block.Word[c] = dcWord(v, device.PeakValue[c], device.AmplitudeCoef[c]);
    }
    return block;
}

// The time a ramp takes: the slowest of its moving quantities, no longer
// than a regime may last.
double rampSeconds(double longest)
{
    return std::min(longest, TRegime::MaxSeconds);
}

// |(end - start) / rate| of a quantity that moves; 0 for one with no rate.
double rampTime(double start, double end, double rate)
{
    return rate != 0.0 ? std::fabs((end - start) / rate) : 0.0;
}

} // namespace

uint8_t TRegime::chooseManualType()
{
    static constexpr uint8_t ByItem[5] = {regimeAc, regimeDc, regimeAcDc, regimeAcRamp, regimeDcRamp};
    const int proposed = SetupFile ? SetupFile->ReadInteger(VectorDiagram, QStringLiteral("AC_or_DC"), 0) : 0;
    const std::optional<int> chosen = host().chooseSubMode(proposed);
    // OK takes the selected item (none selected: no regime). Closed any other
    // way, the mode manual control was in decides, so a cancelled dialog
    // never gives a ramp.
    const int item = chosen ? *chosen : (proposed >= 0 && proposed <= 2 ? proposed : -1);
    return item >= 0 && item < 5 ? ByItem[item] : 0;
}

void TRegime::BuildAc()
{
    if (!SetupFile)
        return;
    Params.assign(6, 0.0);
    const TOutputBlock block = readAc(*SetupFile, host(), Params.data());
    Payload.clear();
    block.append(Payload);
}

void TRegime::BuildDc()
{
    if (!SetupFile)
        return;
    Params.assign(2, 0.0);
    const TDcBlock block = readDc(*SetupFile, host(), Params.data());
    Payload.clear();
    block.append(Payload);
}

void TRegime::BuildAcDc()
{
    if (!SetupFile)
        return;
    Params.assign(8, 0.0);
    const TOutputBlock ac = readAc(*SetupFile, host(), Params.data());
    const TDcBlock dc = readDc(*SetupFile, host(), Params.data() + 6);
    Payload.clear();
    ac.append(Payload);
    dc.append(Payload);
}

void TRegime::BuildAcRamp(double t)
{
    if (!SetupFile)
        return;
    const IniFile& file = *SetupFile;
    const RampScales scales = rampScalesOf(host().device(), host().ratio(0), host().ratio(1));

    // Rows of six: start, end, rate; each U and I amplitude, phase, frequency.
    Params.assign(18, 0.0);
    for (int row = 0; row < 3; ++row) {
        for (int c = 0; c < 2; ++c) {
            const int k = 2 * row + c;
            double amplitude = readFloat(file, Coordinates, "AC", k, 0.0);
            double frequency = readFloat(file, Coordinates, "f", k, row < 2 ? 50.0 : 0.0);
            if (row < 2) {
                amplitude = held(amplitude, 0.0, host().maximum(c) * host().ratio(c));
            } else {
                // The test set moves amplitude and frequency toward their
                // end at the size of the rate (manual control never writes a
                // negative one); the preview ramps the same way.
                amplitude = std::fabs(amplitude);
                frequency = std::fabs(frequency);
            }
            Params[6 * row + c] = amplitude;
            Params[6 * row + 2 + c] = readFloat(file, Coordinates, "Phase", k, 0.0);
            Params[6 * row + 4 + c] = frequency;
        }
    }

    AcRampInput input;
    for (int c = 0; c < 2; ++c) {
        input.amplitude[c] = {Params[c], Params[6 + c], Params[12 + c]};
        input.phase[c] = {Params[2 + c], Params[8 + c], Params[14 + c]};
        input.frequency[c] = {Params[4 + c], Params[10 + c], Params[16 + c]};
    }
    const TAcRampTable table = buildAcRampTable(input, scales);
    Payload.assign(1 + TAcRampTable::Size, 0);
    Payload[0] = table.channelMask();
    table.encodeTo(Payload.data() + 1);

    double longest = 0.0;
    for (int q = 0; q < 6; ++q)
        longest = std::max(longest, rampTime(Params[q], Params[6 + q], Params[12 + q]));
    SetDuration(t < 0.0 ? rampSeconds(longest) : t);
}

void TRegime::BuildDcRamp(double t)
{
    if (!SetupFile)
        return;
    const IniFile& file = *SetupFile;
    const RampScales scales = rampScalesOf(host().device(), host().ratio(0), host().ratio(1));

    // Start U, I, end U, I, rate U, I: each within its channel's maximum.
    Params.assign(6, 0.0);
    for (int k = 0; k < 6; ++k) {
        const double max = host().maximum(k % 2);
        Params[k] = held(readFloat(file, Coordinates, "DC", k, 0.0), -max, max);
    }

    TDcRampTable table;
    for (int c = 0; c < 2; ++c) {
        // The test set ramps toward the end at the size of the rate; a
        // negative rate in a file (manual control never writes one) is taken
        // by its size. A rate whose 16-bit word would overflow runs at the
        // fastest the word holds, and the preview ramps at that rate too.
        double& rate = Params[4 + c];
        rate = std::fabs(rate);
        std::optional<uint16_t> word = rampDcRateWord(rate, c, scales);
        if (!word) {
            rate = maxDcRampRate(c, scales);
            word = rampDcRateWord(rate, c, scales);
        }
        table.Start[c] = rampDcLevelWord(Params[c], c, scales);
        table.End[c] = rampDcLevelWord(Params[2 + c], c, scales);
        table.Rate[c] = word.value_or(0xFFFF);
    }
    Payload.assign(1 + TDcRampTable::Size, 0);
    Payload[0] = table.channelMask();
    table.encodeTo(Payload.data() + 1);

    const double longest = std::max(rampTime(Params[0], Params[2], Params[4]), rampTime(Params[1], Params[3], Params[5]));
    SetDuration(t < 0.0 ? rampSeconds(longest) : t);
}

/*
 * Turns a relay window's settings into device output words for one tested quantity and converts
 * reported words back to values. relayLevels copies the settings and the device's scales, so later
 * changes to either do not reach a run already built. The stage and ramp setters first record the
 * levels in force and then encode them into the caller's block. The encoding and reading back
 * share the same scales, so a change to one direction needs the matching change in the other.
 */
#include "relays/RelayLevels.h"

#include "common/ByteOrder.h"
#include "common/OutputCodes.h"
#include "device/DeviceState.h"
#include "device/Protocol.h"

RelayLevels relayLevels(const RelayModuleSettings& settings, int c, int r, const DeviceState& state)
{
    RelayLevels run;
    run.settings = settings;
    run.r = r;
    // A frequency relay is held to AC whatever c was passed, so its dwells, pulse times and time
    // settings come from row [1][2].
    run.c = r == 2 ? 1 : c;
    for (int q = 0; q < 2; ++q) {
        run.fullScale[q] = state.FullScale[q];
        run.peak[q] = state.PeakValue[q];
        run.amplitudeCoef[q] = state.AmplitudeCoef[q];
    }
    run.timeFactor = state.TimeFactor;
    return run;
}

double RelayLevels::level(int a) const
{
    if (a < 0 || a > 2)
        return 0.0;
    // Start, end and step sit at Freq[0], Freq[2] and Freq[4]; a = 2 reads Freq[4].
    if (frequency())
        return settings.Freq[2 * a];
    return dc() ? settings.DcLevel[a][r] : settings.AcLevel[a][r];
}

double RelayLevels::dwell(int s) const
{
    return settings.StepTime[c][r][s == 1 ? 1 : 0];
}

double RelayLevels::pulseSeconds() const
{
    return settings.PulseTime[c][r];
}

double RelayLevels::valueSetting(int s) const
{
    const int k = s == 1 ? 1 : 0;
    if (frequency())
        return settings.FreqSetting[k];
    return dc() ? settings.DcSetting[k][r] : settings.AcSetting[k][r];
}

double RelayLevels::timeSetting(int s) const
{
    return settings.TimeSetting[c][r][s == 1 ? 1 : 0];
}

double RelayLevels::inForce() const
{
    if (frequency())
        return FreqInForce[0];
    return dc() ? DcInForce[r] : AcInForce[r];
}

uint32_t RelayLevels::code(double value) const
{
    // Must come first: r is 2 here, past the end of the two-element scale arrays used below.
    if (frequency())
        return frequencyCode(value, timeFactor);
    if (dc())
        return dcWord(value, peak[r], amplitudeCoef[r]);
    return amplitudeCode(value, fullScale[r], settings.Ratio[r], amplitudeCoef[r]);
}

double RelayLevels::readBack(const TOutputSnapshot& snapshot) const
{
    if (frequency())
        return frequencyValue(snapshot.Ac.Frequency[0], timeFactor);
    if (dc())
        return dcValue(snapshot.Dc.Word[r], peak[r], amplitudeCoef[r]);
    return amplitudeValue(snapshot.Ac.Amplitude[r], fullScale[r], settings.Ratio[r], amplitudeCoef[r]);
}

// Every AC block carries the frequencies in force; a frequency relay's U
// channel carries its test voltage.
void RelayLevels::acBlock(TOutputBlock& ac) const
{
    ac = TOutputBlock();
    ac.Frequency[0] = frequencyCode(FreqInForce[0], timeFactor);
    ac.Frequency[1] = frequencyCode(FreqInForce[1], timeFactor);
    if (frequency()) {
        ac.Amplitude[0] = amplitudeCode(AcInForce[0], fullScale[0], settings.Ratio[0], amplitudeCoef[0]);
        return;
    }
    ac.Amplitude[r] = amplitudeCode(AcInForce[r], fullScale[r], settings.Ratio[r], amplitudeCoef[r]);
}

void RelayLevels::setStageLevel(int a, TOutputBlock& ac, TDcBlock& dc)
{
    // Any a other than 1 gives the start level, so the step is never put out as a level.
    setRampLevel(level(a == 1 ? 1 : 0), ac, dc);
}

void RelayLevels::setRampLevel(double value, TOutputBlock& ac, TDcBlock& dc)
{
    if (this->dc()) {
        dc = TDcBlock();
        DcInForce[r] = value;
        dc.Word[r] = dcWord(value, peak[r], amplitudeCoef[r]);
        return;
    }
    // acBlock encodes from the levels in force, so they are all set before it runs; zeroing both
    // drops the level of an earlier call.
    AcInForce[0] = AcInForce[1] = 0.0;
    FreqInForce[0] = settings.Freq[0];
    FreqInForce[1] = settings.Freq[1];
    if (frequency()) {
        AcInForce[0] = settings.AcLevel[0][0];
        FreqInForce[0] = value;
    } else {
        AcInForce[r] = value;
    }
    acBlock(ac);
}

uint8_t RelayLevels::pulseMask() const
{
    if (frequency())
        return 0x10;
    // DC gives 0x40 for U and 0x80 for I; AC gives 0x01 and 0x02.
    return dc() ? uint8_t(1u << (r + 6)) : uint8_t(1u << r);
}

std::array<uint8_t, 10> RelayLevels::surgePulse(double seconds) const
{
    std::array<uint8_t, 10> bytes{};
    bytes[0] = cmdSurgePulse;
    bytes[1] = pulseMask();
    putU32(bytes.data() + 2, secondsToTicksTruncated(seconds, timeFactor));
    // Bytes 2 to 5 hold the length and 6 to 9 the level, which comes from the settings and leaves
    // the levels in force unchanged.
    putU32(bytes.data() + 6, code(end()));
    return bytes;
}

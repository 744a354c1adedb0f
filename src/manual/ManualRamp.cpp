/*
 * Does the arithmetic of the ramp page on arrays that the caller owns and keeps no state of its
 * own. Typed values pass through the limit functions first; startCommand then copies the start
 * values into the current ones and builds the table to send. While the ramp runs, the current
 * values are recomputed from the elapsed time, decoded from a snapshot, or set to the end value
 * when a channel reports done. A start has to come before the steps, because stepAc leaves alone a
 * value that already equals its end.
 */
#include "manual/ManualRamp.h"

#include "common/OutputCodes.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double Pi = 3.14159265358979323846;

// A NaN fails every comparison and would slip through the limit checks, so it is replaced before
// they run.
double finiteOr(double v, double fallback) { return std::isfinite(v) ? v : fallback; }

// Amplitudes, frequencies and DC levels move toward their end and stop on it.
double towardEnd(double start, double end, double rate, double t)
{
    // Multiplying both sides by the direction lets one comparison serve rising and falling ramps.
    // From 10 to 4 at rate 2: after 2 s the value is 6 and -4 < -6 is false, so 6 stays; after 4 s
    // it is 2 and -4 < -2 is true, so 4 is returned.
    const double dir = start > end ? -1.0 : 1.0;
    const double current = dir * t * rate + start;
    return dir * end < dir * current ? end : current;
}

} // namespace

double ManualRamp::limitAmplitude(int tag, double value, double acLimit, double fullScaleRatio)
{
    // Tags 4 and 5 are rates with a ceiling of their own: full scale 300 with ratio 1 allows 60
    // per second, whatever the AC maximum is.
    const double limit = tag >= 4 ? 0.2 * fullScaleRatio : acLimit;
    value = finiteOr(value, 0.0);
    if (value > limit)
        value = limit;
    if (value < 0.0)
        value = 0.0;
    return value;
}

double ManualRamp::reducePhase(double radians)
{
    if (!std::isfinite(radians))
        return 0.0;
    // fmod is exact and takes the same time for any size, where subtracting
    // turns one by one never ends for a huge angle.
    const double reduced = std::fmod(radians, TwoPi);
    return reduced == 0.0 ? 0.0 : reduced; // no "-0.00" for a whole turn back
}

double ManualRamp::limitPhaseDegrees(int tag, double degrees)
{
    // Angles wrap but rates are clamped: a start of 1000 degrees is stored as 280 degrees in
    // radians, while a rate of 50 degrees per second becomes 36. A rate keeps its sign, since
    // stepAc takes the direction from it.
    const double radians = finiteOr(degrees, 0.0) * Pi / 180.0;
    if (tag >= 4)
        return std::clamp(radians, -MaxPhaseRate, MaxPhaseRate);
    return reducePhase(radians);
}

double ManualRamp::limitFrequency(int tag, double value, int maxFrequency)
{
    value = finiteOr(value, 0.0);
    if (tag >= 4) {
        const double limit = maxFrequency / 5; // whole hertz
        return std::clamp(value, 0.0, limit);
    }
    if (value > maxFrequency)
        value = maxFrequency;
    // The lower bound applies to start and end only, so an entry of 0 or NaN becomes 1 Hz there,
    // while a rate may be 0. It is checked last and therefore wins over the maximum.
    if (value < 1.0)
        value = 1.0;
    return value;
}

double ManualRamp::limitDc(int tag, double value, double dcMax, double fullScale, double maxRate, int decimals)
{
    value = finiteOr(value, 0.0);
    if (tag < 4)
        return std::clamp(value, -dcMax, dcMax);
    // A quarter of the 1.4 x full scale range per second: full scale 300 gives 105.
    double limit = 1.4 * fullScale / 4.0;
    if (maxRate < limit) {
        // Rounded down to what the field shows, so the field never shows a
        // rate whose word would not fit.
        const double scale = std::pow(10.0, decimals);
        // With two decimals a fastest rate of 12.3456 becomes 12.34; rounding to nearest would
        // give 12.35, which is too fast.
        limit = std::floor(maxRate * scale) / scale;
    }
    // std::clamp needs its upper bound not to lie below the lower one, hence the floor of 0 for a
    // negative limit.
    return std::clamp(value, 0.0, std::max(limit, 0.0));
}

// The units differ by group: a phase comes in as degrees and goes out as radians, the other two
// keep their unit.
double ManualRamp::limitAc(Group group, int tag, double value, double acLimit, double fullScaleRatio,
                           int maxFrequency)
{
    switch (group) {
    case Amplitude:
        return limitAmplitude(tag, value, acLimit, fullScaleRatio);
    case Phase:
        return limitPhaseDegrees(tag, value);
    default:
        return limitFrequency(tag, value, maxFrequency);
    }
}

void ManualRamp::holdToLimits(double ac[24], double dc[8], const float acMax[2], const float dcMax[2],
                              const RampScales& s)
{
    // Covers start, end and rate of both channels; the current values at 6 and 7 stay. AC phases
    // and frequencies are not touched, as their limits depend on neither maxima nor ratios.
    for (int tag = 0; tag < 6; ++tag) {
        const int ch = tag % 2;
        double& a = ac[index(Amplitude, tag)];
        a = limitAmplitude(tag, a, double(acMax[ch]) * s.ratio[ch], s.fullScale[ch] * s.ratio[ch]);
        dc[tag] = limitDc(tag, dc[tag], dcMax[ch], s.fullScale[ch], maxDcRampRate(ch, s), 2 + ch);
    }
}

std::vector<uint8_t> ManualRamp::startCommand(bool dcChosen, double ac[24], double dc[8], const float dcMax[2],
                                              const RampScales& s, TAcRampTable& lastAc, TDcRampTable& lastDc)
{
    if (!dcChosen) {
        currentFromStart(ac, 3);
        lastAc = buildAcRampTable(acInput(ac), s);
        return lastAc.command();
    }
    // A time factor or calibration that changed since the rates were typed
    // may have lowered the fastest rate the 16-bit word can hold.
    for (int tag = 4; tag < 6; ++tag) {
        const int ch = tag % 2;
        dc[tag] = limitDc(tag, dc[tag], dcMax[ch], s.fullScale[ch], maxDcRampRate(ch, s), 2 + ch);
    }
    // The current values already stand at the start when the table turns out impossible; lastDc
    // then keeps its former content and the caller gets an empty command.
    currentFromStart(dc, 1);
    const std::optional<TDcRampTable> table = buildDcRampTable(dcInput(dc), s);
    if (!table)
        return {};
    lastDc = *table;
    return table->command();
}

AcRampInput ManualRamp::acInput(const double ac[24])
{
    AcRampInput in;
    for (int ch = 0; ch < 2; ++ch) {
        in.amplitude[ch] = {ac[index(Amplitude, ch)], ac[index(Amplitude, 2 + ch)], ac[index(Amplitude, 4 + ch)]};
        in.phase[ch] = {ac[index(Phase, ch)], ac[index(Phase, 2 + ch)], ac[index(Phase, 4 + ch)]};
        in.frequency[ch] = {ac[index(Frequency, ch)], ac[index(Frequency, 2 + ch)], ac[index(Frequency, 4 + ch)]};
    }
    return in;
}

DcRampInput ManualRamp::dcInput(const double dc[8])
{
    DcRampInput in;
    for (int ch = 0; ch < 2; ++ch)
        in.level[ch] = {dc[ch], dc[2 + ch], dc[4 + ch]};
    return in;
}

// The array must hold groups x 8 values. For the second group and channel 1, element 9 is copied
// to element 15.
void ManualRamp::currentFromStart(double* values, int groups)
{
    for (int g = 0; g < groups; ++g)
        for (int ch = 0; ch < 2; ++ch)
            values[g * 8 + 6 + ch] = values[g * 8 + ch];
}

// t is the whole time since the start, not the time since the last step, so rounding errors do not
// add up from call to call.
void ManualRamp::stepAc(double ac[24], double t)
{
    for (int ch = 0; ch < 2; ++ch) {
        // Phase: the rate's sign gives the direction; a phase that turns away
        // from its end goes the long way round and meets it one turn on.
        {
            const double start = ac[index(Phase, ch)];
            const double end = ac[index(Phase, 2 + ch)];
            const double rate = ac[index(Phase, 4 + ch)];
            double& current = ac[index(Phase, 6 + ch)];
            if (current != end) {
                current = t * rate + start;
                // From 0 to 1 rad at -0.5 rad/s the end is met at 1 - 2 pi, about -5.28: after 10
                // s the phase is -5.0 and goes on, after 11 s it is -5.5 and becomes 1. The test
                // needs the unreduced angle, so reducePhase comes after it.
                const double dir = end < start ? -1.0 : 1.0;
                const bool reached = dir * rate < 0.0 ? -dir * current > -dir * (end - dir * TwoPi)
                                                      : dir * end < dir * current;
                current = reached ? end : reducePhase(current);
            }
        }
        for (Group g : {Amplitude, Frequency}) {
            const double start = ac[index(g, ch)];
            const double end = ac[index(g, 2 + ch)];
            double& current = ac[index(g, 6 + ch)];
            if (current != end)
                current = towardEnd(start, end, ac[index(g, 4 + ch)], t);
        }
    }
}

void ManualRamp::stepDc(double dc[8], double t)
{
    for (int ch = 0; ch < 2; ++ch)
        dc[6 + ch] = towardEnd(dc[ch], dc[2 + ch], dc[4 + ch], t);
}

// Overwrites only the current values. The amplitude is taken back to the primary side through the
// ratio, unlike the DC levels in the next method.
void ManualRamp::currentFromSnapshotAc(double ac[24], const TOutputBlock& block, const RampScales& s)
{
    for (int ch = 0; ch < 2; ++ch) {
        ac[index(Amplitude, 6 + ch)] =
            amplitudeValue(block.Amplitude[ch], s.fullScale[ch], s.ratio[ch], s.amplitudeCoef[ch]);
        ac[index(Phase, 6 + ch)] = phaseRadians(block.Phase[ch], s.phaseCorrection[ch]);
        ac[index(Frequency, 6 + ch)] = frequencyValue(block.Frequency[ch], s.timeFactor);
    }
}

void ManualRamp::currentFromSnapshotDc(double dc[8], const TDcBlock& block, const RampScales& s)
{
    for (int ch = 0; ch < 2; ++ch)
        dc[6 + ch] = dcValue(block.Word[ch], s.peak[ch], s.amplitudeCoef[ch]);
}

uint8_t ManualRamp::channelsDone(double ac[24], double dc[8], uint8_t now, uint8_t before)
{
    const uint8_t done = uint8_t(now ^ before);
    for (int bit = 0; bit < 8; ++bit) {
        if (!(done & (1u << bit)))
            continue;
        if (bit < 6) {
            // Word order: U amplitude, I amplitude, U phase, I phase, U f, I f.
            const Group g = Group(bit / 2);
            const int ch = bit % 2;
            ac[index(g, 6 + ch)] = ac[index(g, 2 + ch)];
        } else {
            const int ch = bit - 6;
            dc[6 + ch] = dc[2 + ch];
        }
    }
    return done;
}

#include "relays/PowerRelaySteps.h"

#include "common/OutputCodes.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double Pi = 3.14159265358979323846;
constexpr int U = 0;
constexpr int I = 1;

// Uнач, Iнач, Uкон, Iкон, dU/dt, dI/dt of the channel.
double startLevel(const PowerRelaySettings& s, int ch) { return s.Levels[ch]; }
double endLevel(const PowerRelaySettings& s, int ch) { return s.Levels[2 + ch]; }
double rateOf(const PowerRelaySettings& s, int ch) { return s.Levels[4 + ch]; }
double nominal(const PowerRelaySettings& s, int ch) { return ch == U ? s.Unom : s.Inom; }

uint32_t amplitude(double value, int ch, const PowerStepInput& in)
{
    return rampAmplitudeWord(value, ch, in.scales);
}

// Both frequencies always at fnom.
void atNominalFrequency(TOutputBlock& block, const PowerStepInput& in)
{
    const uint32_t f = rampFrequencyWord(in.settings.fnom, in.scales);
    block.Frequency[U] = f;
    block.Frequency[I] = f;
}

// U and I at the angle: the voltage's word carries the angle and its
// correction, the current's the correction alone.
PowerLevel levelAt(double u, double i, double angle, const PowerStepInput& in)
{
    PowerLevel level;
    level.block.Amplitude[U] = amplitude(u, U, in);
    level.block.Amplitude[I] = amplitude(i, I, in);
    level.block.Phase[U] = rampPhaseWord(angle, U, in.scales);
    level.block.Phase[I] = uint32_t(in.scales.phaseCorrection[I]);
    atNominalFrequency(level.block, in);
    level.PhaseU = angle;
    level.PhaseI = 0.0;
    return level;
}

// The start of a sensitivity reset (steps 5 and 7): twice the pick-up just
// measured when that is below the maximum and the end level, so the relay
// is surely operated; otherwise the end level.
struct ResetStart {
    double level;
    bool twice;
};

ResetStart sensitivityResetStart(int ch, const PowerStepInput& in)
{
    const double twice = 2.0 * (ch == U ? in.UsrMeas : in.IsrMeas);
    if (twice < in.acMax[ch] && twice < endLevel(in.settings, ch))
        return {twice, true};
    return {endLevel(in.settings, ch), false};
}

// The start of the power reset (step 9): twice the level at the power
// pick-up where the channel can put it out, else the nominal value. The
// maximum is in the test set's units and the level relay-side, so the
// maximum is taken through the ratio: with a ratio below 1 the level would
// otherwise lie beyond the full scale.
bool powerResetFits(int ch, const PowerStepInput& in)
{
    const double twice = 2.0 * (ch == U ? in.USsrMeas : in.ISsrMeas);
    return twice < in.acMax[ch] * in.scales.ratio[ch];
}

double powerResetStart(int ch, const PowerStepInput& in)
{
    return powerResetFits(ch, in) ? 2.0 * (ch == U ? in.USsrMeas : in.ISsrMeas) : nominal(in.settings, ch);
}

// The operate-time level of a channel: kS times the measured pick-up power
// (or kS x Sср at the nominal voltage-to-current ratio), shared between U
// and I by the square root.
uint32_t operateTimeWord(int ch, const PowerStepInput& in)
{
    const PowerRelaySettings& s = in.settings;
    const double measured = ch == U ? in.USsrMeas : in.ISsrMeas;
    double level;
    if (measured != 0.0)
        level = std::sqrt(s.kS) * measured;
    else if (s.Ssr == 0.0 || s.Unom == 0.0 || s.Inom == 0.0)
        return amplitude(nominal(s, ch), ch, in);
    else
        level = std::sqrt(s.kS * s.Ssr / (s.Unom * s.Inom)) * nominal(s, ch);
    if (in.scales.fullScale[ch] * in.scales.ratio[ch] > level)
        return amplitude(level, ch, in);
    // Beyond the full scale: the channel's maximum, in the test set's units.
    return amplitudeCode(in.acMax[ch], in.scales.fullScale[ch], 1.0, in.scales.amplitudeCoef[ch]);
}

int truncatedMs(double ms)
{
    return int(std::clamp(std::trunc(ms), 0.0, 2147483647.0));
}

// The progress maximum |span| x 1000 / rate; none when the rate is 0.
std::optional<int> progressOf(double span, double rate)
{
    if (rate == 0.0 || !std::isfinite(span / rate))
        return std::nullopt;
    return truncatedMs(std::fabs(span) * 1000.0 / std::fabs(rate));
}

// A ramp table with both frequencies at fnom in both blocks.
PowerRamp blankRamp(const PowerStepInput& in)
{
    PowerRamp r;
    atNominalFrequency(r.table.Start, in);
    atNominalFrequency(r.table.End, in);
    return r;
}

PowerRamp selfOperationRamp(int ch, const PowerStepInput& in)
{
    const PowerRelaySettings& s = in.settings;
    PowerRamp r = blankRamp(in);
    const double start = startLevel(s, ch);
    const double end = endLevel(s, ch);
    // Five seconds over the span, but never faster than a fifth of the full
    // scale per second.
    r.SelfOpRampRate = std::min(0.2 * std::fabs(end - start), 0.2 * in.scales.fullScale[ch] * in.scales.ratio[ch]);
    r.table.Start.Amplitude[ch] = amplitude(start, ch, in);
    r.table.End.Amplitude[ch] = amplitude(end, ch, in);
    r.table.Rate[ch] = rampAmplitudeRateWord(r.SelfOpRampRate, ch, in.scales);
    r.mask = r.table.channelMask();
    r.progressMaximum = progressOf(end - start, r.SelfOpRampRate);
    return r;
}

PowerRamp zoneRamp(bool increasing, const PowerStepInput& in)
{
    const PowerRelaySettings& s = in.settings;
    PowerRamp r = blankRamp(in);
    for (TOutputBlock* block : {&r.table.Start, &r.table.End}) {
        block->Amplitude[U] = amplitude(s.Unom, U, in);
        block->Amplitude[I] = amplitude(s.Inom, I, in);
    }
    // From the direction opposite to the setting towards it, half a turn,
    // one way in step 2 and the other in step 3.
    r.table.Start.Phase[U] = rampPhaseWord(s.Phi + Pi, U, in.scales);
    r.table.End.Phase[U] = rampPhaseWord(s.Phi, U, in.scales);
    r.table.Rate[2] = rampPhaseRateWord(increasing ? s.dPhi : -s.dPhi, in.scales);
    r.mask = s.dPhi == 0.0 ? 0 : r.table.channelMask();
    if (s.dPhi != 0.0)
        r.progressMaximum = progressOf(Pi, s.dPhi);
    return r;
}

PowerRamp sensitivityRamp(int ch, bool reset, const PowerStepInput& in)
{
    const PowerRelaySettings& s = in.settings;
    PowerRamp r = blankRamp(in);
    const int other = 1 - ch;
    const double low = startLevel(s, ch);
    const double high = endLevel(s, ch);
    r.table.Start.Amplitude[ch] = amplitude(reset ? high : low, ch, in);
    r.table.End.Amplitude[ch] = amplitude(reset ? low : high, ch, in);
    r.table.Start.Amplitude[other] = r.table.End.Amplitude[other] = amplitude(nominal(s, other), other, in);
    r.table.Start.Phase[U] = r.table.End.Phase[U] = rampPhaseWord(in.PhiMch, U, in.scales);
    r.table.Rate[ch] = rampAmplitudeRateWord(rateOf(s, ch), ch, in.scales);
    r.mask = r.table.channelMask();
    // The bar counts from the pre-state, which may be twice the pick-up.
    const ResetStart from = sensitivityResetStart(ch, in);
    const double span = reset && from.twice ? from.level - low : high - low;
    r.progressMaximum = progressOf(span, rateOf(s, ch));
    return r;
}

PowerRamp powerRamp(bool reset, const PowerStepInput& in)
{
    const PowerRelaySettings& s = in.settings;
    PowerRamp r = blankRamp(in);
    const double u3 = rateOf(s, U);
    // The current follows the voltage at the nominal ratio; without a
    // nominal voltage that ratio is undefined and nothing ramps.
    if (s.Unom == 0.0)
        return r;
    r.PowerRampIRate = std::min(u3 / s.Unom * s.Inom, 0.2 * in.scales.fullScale[I] * in.scales.ratio[I]);
    for (int ch : {U, I}) {
        const uint32_t top = amplitude(nominal(s, ch), ch, in);
        r.table.Start.Amplitude[ch] = reset ? top : 0;
        r.table.End.Amplitude[ch] = reset ? 0 : top;
    }
    r.table.Start.Phase[U] = r.table.End.Phase[U] = rampPhaseWord(in.PhiMch, U, in.scales);
    r.table.Rate[U] = rampAmplitudeRateWord(u3, U, in.scales);
    r.table.Rate[I] = rampAmplitudeRateWord(r.PowerRampIRate, I, in.scales);
    r.mask = r.table.channelMask();
    const bool fromTwice = reset && powerResetFits(U, in) && powerResetFits(I, in);
    r.progressMaximum = progressOf(fromTwice ? 2.0 * in.USsrMeas : s.Unom, u3);
    return r;
}

} // namespace

std::vector<uint8_t> PowerRamp::command() const
{
    std::vector<uint8_t> out(2 + TAcRampTable::Size);
    out[0] = RampAcCommandCode;
    out[1] = mask;
    table.encodeTo(out.data() + 2);
    return out;
}

namespace PowerRelaySteps {

int stageOf(int step)
{
    static constexpr int Stage[StepCount] = {0, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 8};
    return step >= 0 && step < StepCount ? Stage[step] : -1;
}

int firstTicked(int from, std::span<const bool, 9> stages)
{
    for (int step = std::max(from, 0); step < StepCount; ++step)
        if (stages[size_t(stageOf(step))])
            return step;
    return StepCount;
}

bool isTimed(int step)
{
    return step >= 10 && step < StepCount;
}

bool isRamp(int step)
{
    return step >= 0 && step < 10;
}

bool preStateSwitchesVoltageOff(int step)
{
    return step == 1;
}

bool actionSwitchesVoltageOff(int step)
{
    return step == 11 || step == 13;
}

bool actsByUpdate(int step)
{
    return step == 12;
}

double reduced(double radians)
{
    double a = std::fmod(radians, 2.0 * Pi);
    if (a < 0.0)
        a += 2.0 * Pi;
    return a >= 2.0 * Pi ? 0.0 : a;
}

PowerLevel zeroOutput(const PowerStepInput& in)
{
    PowerLevel level;
    atNominalFrequency(level.block, in);
    return level;
}

PowerLevel preState(int step, const PowerStepInput& in)
{
    const PowerRelaySettings& s = in.settings;
    switch (step) {
    case 0:
    case 1: {
        PowerLevel level = zeroOutput(in);
        level.block.Amplitude[step] = amplitude(startLevel(s, step), step, in);
        return level;
    }
    case 2:
    case 3:
        return levelAt(s.Unom, s.Inom, s.Phi + Pi, in);
    case 4:
        return levelAt(startLevel(s, U), s.Inom, in.PhiMch, in);
    case 5:
        return levelAt(sensitivityResetStart(U, in).level, s.Inom, in.PhiMch, in);
    case 6:
        return levelAt(s.Unom, startLevel(s, I), in.PhiMch, in);
    case 7:
        return levelAt(s.Unom, sensitivityResetStart(I, in).level, in.PhiMch, in);
    case 8:
    case 10:
        return levelAt(0.0, 0.0, in.PhiMch, in);
    case 9:
        return levelAt(powerResetStart(U, in), powerResetStart(I, in), in.PhiMch, in);
    case 11:
    case 12:
        return levelAt(s.Unom, s.Inom, in.PhiMch, in);
    case 13:
        return levelAt(s.Unom, s.Inom, in.PhiMch + Pi, in);
    default:
        return zeroOutput(in);
    }
}

PowerLevel timedAction(int step, const PowerStepInput& in)
{
    const PowerRelaySettings& s = in.settings;
    switch (step) {
    case 10: {
        PowerLevel level = levelAt(0.0, 0.0, in.PhiMch, in);
        level.block.Amplitude[U] = operateTimeWord(U, in);
        level.block.Amplitude[I] = operateTimeWord(I, in);
        return level;
    }
    case 11:
        return levelAt(0.0, 0.0, in.PhiMch, in);
    case 12: {
        // An update: its phase words are increments, so the voltage turns by
        // half a turn (and its correction once more) and the current stays.
        PowerLevel level = levelAt(s.Unom, s.Inom, in.PhiMch + Pi, in);
        level.block.Phase[U] = uint32_t(in.scales.phaseCorrection[U]) + 0x80000000u;
        level.block.Phase[I] = 0;
        return level;
    }
    case 13: {
        PowerLevel level = levelAt(0.0, s.Inom, in.PhiMch + Pi, in);
        return level;
    }
    default:
        return preState(step, in);
    }
}

PowerRamp ramp(int step, const PowerStepInput& in)
{
    switch (step) {
    case 0:
    case 1:
        return selfOperationRamp(step, in);
    case 2:
    case 3:
        return zoneRamp(step == 2, in);
    case 4:
    case 5:
        return sensitivityRamp(U, step == 5, in);
    case 6:
    case 7:
        return sensitivityRamp(I, step == 7, in);
    case 8:
    case 9:
        return powerRamp(step == 9, in);
    default:
        return blankRamp(in);
    }
}

PowerLive liveEstimate(int step, double t, const PowerStepInput& in, const PowerRamp& r)
{
    const PowerRelaySettings& s = in.settings;
    // The way a channel's ramp runs: down when its start is above its end.
    auto sign = [&s](int ch) { return startLevel(s, ch) > endLevel(s, ch) ? -1.0 : 1.0; };
    PowerLive live;
    switch (step) {
    case 0:
    case 1: {
        const double v = startLevel(s, step) + sign(step) * t * r.SelfOpRampRate;
        (step == U ? live.U : live.I) = v;
        break;
    }
    case 2:
        live.angle = reduced(s.Phi + Pi + t * s.dPhi);
        break;
    case 3:
        live.angle = reduced(s.Phi + Pi - t * s.dPhi);
        break;
    case 4:
        live.U = startLevel(s, U) + sign(U) * t * rateOf(s, U);
        break;
    case 5:
        live.U = sensitivityResetStart(U, in).level - sign(U) * t * rateOf(s, U);
        break;
    case 6:
        live.I = startLevel(s, I) + sign(I) * t * rateOf(s, I);
        break;
    case 7:
        live.I = sensitivityResetStart(I, in).level - sign(I) * t * rateOf(s, I);
        break;
    case 8:
        live.U = t * rateOf(s, U);
        live.I = t * r.PowerRampIRate;
        break;
    case 9:
        live.U = powerResetStart(U, in) - t * rateOf(s, U);
        live.I = powerResetStart(I, in) - t * r.PowerRampIRate;
        break;
    default:
        break;
    }
    return live;
}

} // namespace PowerRelaySteps

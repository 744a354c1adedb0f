#include "relays/SlowRelaySequence.h"

#include "common/ByteOrder.h"
#include "common/OutputCodes.h"
#include "device/DeviceState.h"
#include "device/Protocol.h"

#include <cmath>
#include <limits>

// ---- levels and codes.

SlowRelayLevels relayLevels(const RelayModuleSettings& settings, int c, int r, const DeviceState& state)
{
    SlowRelayLevels run;
    run.settings = settings;
    run.r = r;
    run.c = r == 2 ? 1 : c;
    for (int q = 0; q < 2; ++q) {
        run.fullScale[q] = state.FullScale[q];
        run.peak[q] = state.PeakValue[q];
        run.amplitudeCoef[q] = state.AmplitudeCoef[q];
    }
    run.timeFactor = state.TimeFactor;
    return run;
}

double SlowRelayLevels::level(int a) const
{
    if (a < 0 || a > 2)
        return 0.0;
    if (frequency())
        return settings.Freq[2 * a];
    return dc() ? settings.DcLevel[a][r] : settings.AcLevel[a][r];
}

double SlowRelayLevels::dwell(int s) const
{
    return settings.StepTime[c][r][s == 1 ? 1 : 0];
}

double SlowRelayLevels::pulseSeconds() const
{
    return settings.PulseTime[c][r];
}

double SlowRelayLevels::valueSetting(int s) const
{
    const int k = s == 1 ? 1 : 0;
    if (frequency())
        return settings.FreqSetting[k];
    return dc() ? settings.DcSetting[k][r] : settings.AcSetting[k][r];
}

double SlowRelayLevels::timeSetting(int s) const
{
    return settings.TimeSetting[c][r][s == 1 ? 1 : 0];
}

double SlowRelayLevels::inForce() const
{
    if (frequency())
        return FreqInForce[0];
    return dc() ? DcInForce[r] : AcInForce[r];
}

uint32_t SlowRelayLevels::code(double value) const
{
    if (frequency())
        return frequencyCode(value, timeFactor);
    if (dc())
        return dcWord(value, peak[r], amplitudeCoef[r]);
    return amplitudeCode(value, fullScale[r], settings.Ratio[r], amplitudeCoef[r]);
}

double SlowRelayLevels::readBack(const TOutputSnapshot& snapshot) const
{
    if (frequency())
        return frequencyValue(snapshot.Ac.Frequency[0], timeFactor);
    if (dc())
        return dcValue(snapshot.Dc.Word[r], peak[r], amplitudeCoef[r]);
    return amplitudeValue(snapshot.Ac.Amplitude[r], fullScale[r], settings.Ratio[r], amplitudeCoef[r]);
}

// Every AC block carries the frequencies in force; a frequency relay's U
// channel carries its test voltage.
void SlowRelayLevels::acBlock(TOutputBlock& ac) const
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

void SlowRelayLevels::setStageLevel(int a, TOutputBlock& ac, TDcBlock& dc)
{
    setRampLevel(level(a == 1 ? 1 : 0), ac, dc);
}

void SlowRelayLevels::setRampLevel(double value, TOutputBlock& ac, TDcBlock& dc)
{
    if (this->dc()) {
        dc = TDcBlock();
        DcInForce[r] = value;
        dc.Word[r] = dcWord(value, peak[r], amplitudeCoef[r]);
        return;
    }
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

uint8_t SlowRelayLevels::pulseMask() const
{
    if (frequency())
        return 0x10;
    return dc() ? uint8_t(1u << (r + 6)) : uint8_t(1u << r);
}

std::array<uint8_t, 10> SlowRelayLevels::surgePulse(double seconds) const
{
    std::array<uint8_t, 10> bytes{};
    bytes[0] = cmdSurgePulse;
    bytes[1] = pulseMask();
    putU32(bytes.data() + 2, secondsToTicksTruncated(seconds, timeFactor));
    putU32(bytes.data() + 6, code(end()));
    return bytes;
}

// ---- sequencer.

uint32_t SlowRelaySequence::intervalMs(double seconds)
{
    const int64_t ms = truncToward(seconds * 1000.0);
    if (ms <= 0)
        return 1000;
    return ms > int64_t(std::numeric_limits<uint32_t>::max()) ? std::numeric_limits<uint32_t>::max() : uint32_t(ms);
}

int SlowRelaySequence::levelCount(double start, double end, double step)
{
    const double range = std::fabs(end - start);
    // A step that is not above 0 would never reach the end (a negative one
    // only from a damaged file); NaN fails both tests.
    if (!(range > 0.0) || !(step > 0.0))
        return 0;
    const int64_t m = roundHalfAway(range / step + 1.0);
    return m > int64_t(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max() : int(m);
}

double SlowRelaySequence::rampLevel(int s, int p, double start, double end, double step)
{
    const double sign = start > end ? -1.0 : 1.0;
    if (s == 1) {
        const double level = end - sign * p * step;
        return sign * start > sign * level ? start : level;
    }
    const double level = start + sign * p * step;
    return sign * end < sign * level ? end : level;
}

bool SlowRelaySequence::start(const std::array<bool, StageCount>& ticked, int tests)
{
    if (!(ticked[0] || ticked[1] || ticked[2]))
        return false;
    ticked_ = ticked;
    tests_ = RelayFields::clampRepetitions(tests);
    TestNumber = 1;
    SubStep = 1;
    ResetPhase = false;
    StepStartTick = 0;
    Stage = 0;
    while (!ticked_[size_t(Stage)])
        ++Stage;
    return true;
}

std::vector<SlowRelaySequence::Action> SlowRelaySequence::step(double dwell0, double dwell1)
{
    std::vector<Action> out;
    ++SubStep;
    if (SubStep > 2) {
        ++Stage;
        SubStep = 0;
    }
    if (Stage >= StageCount) {
        Stage = 0;
        SubStep = 3;
    }
    // At least one stage is ticked (start refuses otherwise), so this ends.
    while (!ticked(Stage)) {
        if (Stage < StageCount - 1) {
            ++Stage;
        } else {
            Stage = 0;
            SubStep = 3;
        }
    }
    if (SubStep == 3) {
        if (TestNumber < tests_) {
            ++TestNumber;
            out.push_back({Op::NewRow, TestNumber});
            SubStep = 0;
        } else {
            out.push_back({Op::FinishTests});
        }
    }
    if (SubStep == 0)
        SubStep = 1;
    if (SubStep == 1) {
        out.push_back({Op::StageText, -1});
        out.push_back({Op::Progress, 0});
        out.push_back({Op::SetOutputLevel, Stage == 1 ? 1 : 0});
        out.push_back({Op::SendAmplitudeSet});
    } else if (SubStep == 2 && Stage < 2) {
        out.push_back({Op::StageText, Stage});
        out.push_back({Op::Progress, 0});
        out.push_back({Op::ClearDInTimes});
        out.push_back({Op::StartRamp, int(intervalMs(Stage == 0 ? dwell0 : dwell1))});
    } else if (SubStep == 2) {
        out.push_back({Op::StageText, 2});
        out.push_back({Op::Progress, 0});
        out.push_back({Op::ClearDInTimes});
        out.push_back({Op::SendSurgePulse});
    }
    return out;
}

SlowRelaySequence::RampTick SlowRelaySequence::rampTick(int p, int m, bool timerRunning, double start, double end,
                                                        double step, double dwell, double dropBack) const
{
    RampTick tick;
    // The pulse stage has no ramp: a tick there would send ramp levels.
    if (SubStep != 2 || Stage > 1)
        return tick;
    if (p >= m) {
        tick.kind = timerRunning ? RampTick::NotOperated : RampTick::Done;
        tick.position = p;
        return tick;
    }
    if (ResetPhase && dropBack != 0.0) {
        tick.kind = RampTick::Return;
        tick.intervalMs = intervalMs(dropBack);
        tick.level = Stage == 1 ? end : start;
        tick.set = true;
        tick.position = p;
        return tick;
    }
    tick.kind = RampTick::Level;
    if (dropBack != 0.0)
        tick.intervalMs = intervalMs(dwell);
    tick.level = rampLevel(Stage, p, start, end, step);
    tick.set = dropBack != 0.0;
    tick.position = p + 1;
    return tick;
}

SlowRelaySequence::Confirmation SlowRelaySequence::onOutputStarted(uint32_t deviceTick)
{
    if (SubStep == 0 || SubStep == 1) {
        ResetPhase = false;
        return Confirmation::ArmPause;
    }
    if (SubStep == 2) {
        StepStartTick = deviceTick;
        ResetPhase = !ResetPhase;
        return Confirmation::StepStarted;
    }
    return Confirmation::Beep;
}

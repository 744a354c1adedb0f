/*
 * Converts the bistable relay's settings into output words and back, and decides what the run does
 * next. The levels keep the voltage last written to a block, so a result can name it when the
 * contact moves. The sequencer holds only counters: starting sets them, each step advances them
 * and returns the actions to carry out, and a confirmed ramp level leaves the tick that times are
 * counted from.
 */
#include "relays/BiRelaySequence.h"

#include "common/OutputCodes.h"
#include "device/DeviceState.h"
#include "relays/BiRelayModuleSettings.h"

// ---- levels and codes.

BiRelayLevels biRelayLevels(const RelayModuleSettings& settings, int c, bool polarized, const DeviceState& state)
{
    BiRelayLevels run;
    run.settings = settings;
    // Held to 0 or 1 here because the getters below use the kind as an array index.
    run.c = RelayFields::clampCurrentKind(c);
    run.polarized = polarized;
    run.scales = rampScalesOf(state, settings.Ratio[0], settings.Ratio[1]);
    return run;
}

namespace {

// The coil of the stage p: 0 closes the relay, 1 opens it.
int coilOf(int p)
{
    // Stages other than 1 fall to coil 0, which keeps the index within the two coils.
    return p == 1 ? 1 : 0;
}

} // namespace

double BiRelayLevels::start() const
{
    return BiRelayModuleSettingsRead(settings).ramp(c, 0);
}

double BiRelayLevels::end() const
{
    return BiRelayModuleSettingsRead(settings).ramp(c, 1);
}

double BiRelayLevels::step() const
{
    return BiRelayModuleSettingsRead(settings).ramp(c, 2);
}

double BiRelayLevels::dwell(int p) const
{
    return BiRelayModuleSettingsRead(settings).dwell(c, coilOf(p));
}

double BiRelayLevels::voltageSetting(int p) const
{
    return BiRelayModuleSettingsRead(settings).coilVoltage(c, coilOf(p));
}

double BiRelayLevels::timeSetting(int p) const
{
    return BiRelayModuleSettingsRead(settings).time(c, coilOf(p));
}

void BiRelayLevels::zero(TOutputBlock& ac, TDcBlock& dc)
{
    // The parameter dc hides the method of that name, hence this->.
    if (this->dc()) {
        dc = TDcBlock();
        DcLevel = 0.0;
        return;
    }
    ac = TOutputBlock();
    AcLevel = 0.0;
    // The fresh block has lost its frequencies, so both are written again with each zeroing.
    ac.Frequency[0] = ac.Frequency[1] = frequencyCode(BiRelayModuleSettingsRead(settings).frequency(), scales.timeFactor);
}

void BiRelayLevels::setLevel(double u, int p, TOutputBlock& ac, TDcBlock& dc)
{
    if (this->dc()) {
        dc = TDcBlock();
        // With u = 24 a polarized relay's opening coil gets -24, and DcLevel keeps that sign.
        DcLevel = polarized && p == 1 ? -u : u;
        dc.Word[0] = dcWord(DcLevel, scales.peak[0], scales.amplitudeCoef[0]);
        return;
    }
    // Zeroing comes first: it clears the current channel and restores the frequency, but also sets
    // AcLevel to 0, so the level and amplitude must follow it.
    zero(ac, dc);
    AcLevel = u;
    ac.Amplitude[0] = amplitudeCode(u, scales.fullScale[0], settings.Ratio[0], scales.amplitudeCoef[0]);
}

double BiRelayLevels::readBack(const TOutputSnapshot& snapshot) const
{
    if (dc())
        return dcValue(snapshot.Dc.Word[0], scales.peak[0], scales.amplitudeCoef[0]);
    return amplitudeValue(snapshot.Ac.Amplitude[0], scales.fullScale[0], settings.Ratio[0],
                          scales.amplitudeCoef[0]);
}

uint8_t coilMask(int coilPhase)
{
    const int p = coilPhase == 1 ? 1 : 0;
    // Phase 0 gives bits 0 and 2 (mask 5), phase 1 gives bits 1 and 3 (mask 10).
    return uint8_t((1u << p) | (1u << (p + 2)));
}

// ---- sequencer.

void BiRelaySequence::start(int tests)
{
    tests_ = RelayFields::clampRepetitions(tests);
    TestRow = 1;
    CoilPhase = 0;
    StageStep = 1;
    StepStartTick = 0;
}

std::vector<BiRelaySequence::Action> BiRelaySequence::step(double dwell0, double dwell1)
{
    std::vector<Action> out;
    // A new row goes on at once with its first step, hence the loop.
    for (;;) {
        // After the closing ramp StageStep goes from 2 to 3, which moves on to coil 1 at step 0;
        // after the opening ramp CoilPhase becomes 2 and the row is done.
        ++StageStep;
        if (StageStep > 2) {
            ++CoilPhase;
            StageStep = 0;
        }
        if (CoilPhase < 2)
            break;
        // CoilPhase stays at 2 or above here, so further calls return FinishTests again until
        // start() resets the counters.
        if (TestRow >= tests_) {
            out.push_back({Op::FinishTests});
            return out;
        }
        ++TestRow;
        out.push_back({Op::NewRow, TestRow});
        CoilPhase = 0;
        // The increment at the top of the loop turns -1 into 0, so NewRow and the zero output of
        // the closing coil leave in one list.
        StageStep = -1;
    }
    switch (StageStep) {
    case 0:
        out.push_back({Op::StageText, -1});
        out.push_back({Op::Progress, 0});
        out.push_back({Op::ZeroOutput});
        out.push_back({Op::SendAmplitudeSet});
        // Routing comes after the zero level is sent, so the change of coil is not asked for ahead
        // of it.
        out.push_back({Op::SetDOutRouting, CoilPhase});
        break;
    case 1:
        out.push_back({Op::StageText, -1});
        out.push_back({Op::Progress, 0});
        out.push_back({Op::SetOutputLevel});
        out.push_back({Op::SendAmplitudeSet});
        break;
    case 2:
        out.push_back({Op::StageText, CoilPhase});
        out.push_back({Op::Progress, 0});
        out.push_back({Op::ClearDInTimes});
        out.push_back({Op::StartRamp, int(RelayRamp::intervalMs(CoilPhase == 0 ? dwell0 : dwell1))});
        break;
    default:
        out.push_back({Op::StopOutput});
        break;
    }
    return out;
}

BiRelaySequence::RampTick BiRelaySequence::rampTick(int p, int m, bool timerRunning, double start, double end,
                                                    double step) const
{
    // An empty tick answers a timer call that arrives outside the ramp.
    if (StageStep != 2)
        return {};
    // No drop-back time: the output never returns between the levels.
    return RelayRamp::tickAt({start, end, step}, p, m, timerRunning, false);
}

BiRelaySequence::Confirmation BiRelaySequence::onOutputStarted(uint32_t deviceTick)
{
    if (StageStep == 0 || StageStep == 1)
        return Confirmation::ArmPause;
    if (StageStep == 2 && (CoilPhase == 0 || CoilPhase == 1)) {
        // Each confirmed level overwrites the tick: with levels confirmed at 1000 and 2000 and the
        // contact moving at 2300, 300 ticks count.
        StepStartTick = deviceTick;
        return Confirmation::StepStarted;
    }
    if (StageStep == 2)
        return Confirmation::ArmPause;
    return Confirmation::Beep;
}

/*
 * Steps a delayed-relay run through its rows, stages and sub-steps without doing any output
 * itself. step moves the position on and returns the actions for it, onOutputStarted records when
 * an output change took effect, and rampTick works out the ramp only during sub-step 2. Stage,
 * SubStep and ResetPhase are the state they share, so the result of each call depends on the calls
 * before it.
 */
#include "relays/SlowRelaySequence.h"

#include "relays/RelayFieldTables.h"

bool SlowRelaySequence::start(const std::array<bool, StageCount>& ticked, int tests)
{
    if (!(ticked[0] || ticked[1] || ticked[2]))
        return false;
    ticked_ = ticked;
    tests_ = RelayFields::clampRepetitions(tests);
    TestNumber = 1;
    // Sub-step 1 is the pause of the first ticked stage, so the first call of step goes on to its
    // ramp or pulse.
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
        // Running past the last stage sets sub-step 3, the end of a row. With only pick-up ticked,
        // the step after its ramp skips stages 1 and 2 and arrives back at stage 0 with sub-step
        // 3.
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
            // Sub-step 3 stays in force after the last row, so no branch below adds an action and
            // a later confirmation gives Beep.
            out.push_back({Op::FinishTests});
        }
    }
    if (SubStep == 0)
        SubStep = 1;
    if (SubStep == 1) {
        out.push_back({Op::StageText, -1});
        out.push_back({Op::Progress, 0});
        // The drop-out ramp begins where pick-up ends, so its pause holds the end level; the other
        // two stages start from the start level.
        out.push_back({Op::SetOutputLevel, Stage == 1 ? 1 : 0});
        out.push_back({Op::SendAmplitudeSet});
    } else if (SubStep == 2 && Stage < 2) {
        out.push_back({Op::StageText, Stage});
        out.push_back({Op::Progress, 0});
        out.push_back({Op::ClearDInTimes});
        out.push_back({Op::StartRamp, int(RelayRamp::intervalMs(Stage == 0 ? dwell0 : dwell1))});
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
    // The pulse stage has no ramp: a tick there would send ramp levels.
    if (SubStep != 2 || Stage > 1)
        return {};
    const RelayRamp::Ramp ramp{start, end, step, Stage, dwell, dropBack};
    return RelayRamp::tickAt(ramp, p, m, timerRunning, ResetPhase);
}

SlowRelaySequence::Confirmation SlowRelaySequence::onOutputStarted(uint32_t deviceTick)
{
    if (SubStep == 0 || SubStep == 1) {
        ResetPhase = false;
        return Confirmation::ArmPause;
    }
    if (SubStep == 2) {
        // Every confirmation overwrites the tick, so times count from the latest level change.
        // ResetPhase, cleared during the pause, becomes true on the first confirmation and
        // alternates from then on.
        StepStartTick = deviceTick;
        ResetPhase = !ResetPhase;
        return Confirmation::StepStarted;
    }
    return Confirmation::Beep;
}

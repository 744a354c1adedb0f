/*
 * Decides what the hold-relay test does next without touching any hardware. holdRelayPlan
 * condenses the settings into a plan, start checks it and resets the run, and step moves the run
 * on by a sub-step and returns the actions the caller is to carry out in order. Confirmations come
 * back through onOutputStarted, which tells the caller whether to arm a pause or count a ramp
 * step, and rampTick picks the next level while a ramp runs. The position in the test lives in the
 * caller's HoldRelayRunState; the plan, ramp position and finished flag live here.
 */
#include "relays/HoldRelaySequence.h"

#include "relays/HoldRelayModuleSettings.h"
#include "relays/RelayFieldTables.h"

#include <algorithm>

namespace {

// Stands in StageText where a ramp's tag would otherwise go; the tags index dwell, so -1 cannot be
// mistaken for one.
constexpr int PauseText = -1;
constexpr uint8_t VoltageChannelOff = 0x10;
constexpr uint8_t VoltageChannelOn = 0x00;

} // namespace

// ---- the plan.

RelayRamp::Ramp HoldRelayPlan::ramp(int tag) const
{
    // Start, end and step are looked up by quantity, but the dwell by tag, so pick-up and release
    // can have dwells of their own.
    const int x = quantity(tag);
    return {start[x], end[x], step[x], tag == Release ? 1 : 0, dwell[tag], dropBack};
}

int HoldRelayPlan::levels(int tag) const
{
    return ramp(tag).levels();
}

bool HoldRelayPlan::valid() const
{
    // A plan needs at least one ticked stage, and a ramp without levels rejects it. The hold ramp
    // is looked at only when ticked, so empty hold settings do not block a run of the work stages.
    if (!(ticked[0] || ticked[1] || ticked[2]))
        return false;
    if ((ticked[0] || ticked[1]) && levels(PickUp) == 0)
        return false;
    return !ticked[2] || levels(Hold) > 0;
}

HoldRelayPlan holdRelayPlan(const RelayModuleSettings& settings, int q, const std::array<bool, 3>& ticked,
                            int windings, int tests)
{
    HoldRelayPlan plan;
    // Has to be set before the dwells below, which are chosen through plan.q and plan.h().
    plan.q = q == 1 ? 1 : 0;
    plan.ticked = ticked;
    // Each winding has its discrete output (1 << k) and its result column
    // pair; there are four of each.
    plan.windings = std::clamp(windings, 1, HoldRelayResults::Windings);
    // The second clamp ties the count to the rows HoldRelayResults has, since TestNumber later
    // selects one of them.
    plan.tests = std::clamp(RelayFields::clampRepetitions(tests), 1, HoldRelayResults::Rows);
    const HoldRelayModuleSettingsRead hold(settings);
    for (int x = 0; x < 2; ++x) {
        plan.start[x] = hold.ramp(0, x);
        plan.end[x] = hold.ramp(1, x);
        plan.step[x] = hold.ramp(2, x);
    }
    plan.dwell[HoldRelayPlan::PickUp] = hold.dwell(plan.q, 0);
    plan.dwell[HoldRelayPlan::Release] = hold.dwell(plan.q, 1);
    plan.dwell[HoldRelayPlan::Hold] = hold.dwell(plan.h(), 0);
    plan.dropBack = hold.resetTime();
    return plan;
}

// ---- the sequencer.

bool HoldRelaySequence::start(const HoldRelayPlan& p, HoldRelayRunState& run)
{
    // A refused plan leaves the present plan and the caller's run state untouched.
    if (!p.valid())
        return false;
    plan = p;
    run = HoldRelayRunState{};
    position_ = 0;
    levels_ = 0;
    finished_ = false;
    return true;
}

int HoldRelaySequence::rampTag(int stage)
{
    switch (stage) {
    case 1:
        return HoldRelayPlan::PickUp;
    case 2:
        return HoldRelayPlan::Release;
    case 5:
        return HoldRelayPlan::Hold;
    default:
        // No ramp. rampTick and onOutputStarted test for this negative value to tell ramps from
        // the preparing stages.
        return -1;
    }
}

bool HoldRelaySequence::stageRuns(int stage) const
{
    switch (stage) {
    case 0:
        // Prepares the work winding for both ramps, so either tick calls for it.
        return plan.ticked[0] || plan.ticked[1];
    case 1:
        return plan.ticked[0];
    case 2:
        return plan.ticked[1];
    case 3:
    case 4:
    case 5:
        return plan.ticked[2];
    default:
        // Stage 6 must count as running: it chooses the next winding, the next row or the end.
        // Were it passed over like an unticked stage, the loop in step would never stop.
        return true;
    }
}

std::vector<HoldRelaySequence::Action> HoldRelaySequence::step(HoldRelayRunState& run, bool channelOff)
{
    std::vector<Action> out;
    // Advancing is the sequencer calling itself at once; an unticked stage
    // is passed by two such calls.
    bool advance = !finished_;
    // Actions of all passes collect in one list. With only the hold stage ticked and a fresh run
    // state, five passes skip the rest of stage 0 and stages 1 and 2, and the sixth stops at stage
    // 3, sub-step 0.
    while (advance) {
        advance = false;
        // Counts before acting, so a stage has sub-steps 0 and 1 and the next count opens the
        // following stage. This is why a jump to another stage sets SubStep to -1: it becomes 0
        // here.
        if (++run.SubStep > 1) {
            ++run.Stage;
            run.SubStep = 0;
        }
        if (!stageRuns(run.Stage)) {
            advance = true;
            continue;
        }
        stageActions(run, channelOff, out, advance);
    }
    return out;
}

void HoldRelaySequence::stageActions(HoldRelayRunState& run, bool channelOff, std::vector<Action>& out,
                                     bool& advance)
{
    const bool first = run.SubStep == 0;
    switch (run.Stage) {
    case 0:
        out.push_back({Op::StageText, PauseText});
        if (first) {
            // The output goes to zero in sub-step 0 and the routing is cleared only in sub-step 1,
            // so the discrete outputs are not switched over under a test level.
            out.push_back({Op::ZeroOutput});
            out.push_back({Op::SendAmplitudeUpdate});
            return;
        }
        // Ends in one of two ways: a channel switch is sent and its echo is awaited, or nothing is
        // sent and advance is set, because no echo would come to carry the run on.
        out.push_back({Op::ClearDOutRouting});
        out.push_back({Op::CurrentBreakProtection, 0});
        // A current work winding is ramped with the voltage channel off.
        if (plan.q == 1)
            out.push_back({Op::SendChannelSwitch, VoltageChannelOff});
        else if (channelOff)
            out.push_back({Op::SendChannelSwitch, VoltageChannelOn});
        else
            advance = true;
        return;
    case 1:
    case 2:
        if (first) {
            out.push_back({Op::StageText, PauseText});
            // Stage - 1 tells pick-up (0) from release (1) for the starting level.
            out.push_back({Op::SetOutputLevel, plan.q, run.Stage - 1});
            out.push_back({Op::SendAmplitudeUpdate});
            return;
        }
        // Does not set advance: the run stays in this sub-step for the whole ramp, until step is
        // called again.
        rampSetup(run, rampTag(run.Stage), out);
        return;
    case 3:
        out.push_back({Op::StageText, PauseText});
        if (first) {
            // The hold winding is connected with the work winding's current
            // circuit open.
            out.push_back({Op::CurrentBreakProtection, 1});
            out.push_back({Op::ZeroOutput});
            out.push_back({Op::SendAmplitudeUpdate});
            return;
        }
        // Comes after the zeroed output, as in stage 0. The voltage channel must be on again
        // because stage 4 puts out the nominal values of both quantities, and stage 4 of the
        // previous winding may have switched it off.
        out.push_back({Op::SetDOutRouting, run.HoldWindingIndex});
        if (channelOff)
            out.push_back({Op::SendChannelSwitch, VoltageChannelOn});
        else
            advance = true;
        return;
    case 4:
        out.push_back({Op::StageText, PauseText});
        if (first) {
            out.push_back({Op::SetNominalLevels});
            out.push_back({Op::SendAmplitudeUpdate});
            return;
        }
        // A voltage work winding lets go of the relay: its channel goes off.
        if (plan.q == 0)
            out.push_back({Op::SendChannelSwitch, VoltageChannelOff});
        else
            advance = true;
        return;
    case 5:
        if (first) {
            out.push_back({Op::StageText, PauseText});
            out.push_back({Op::SetOutputLevel, plan.h(), 0});
            out.push_back({Op::SendAmplitudeUpdate});
            return;
        }
        rampSetup(run, HoldRelayPlan::Hold, out);
        return;
    default:
        break;
    }

    // Past stage 5: the next hold winding, the next row, or the end.
    if (run.HoldWindingIndex + 1 < plan.windings && plan.ticked[2]) {
        // Going back to stage 3 zeroes the output again before the next winding is routed. With
        // two windings and two tests the order is row 1 windings 0 and 1, then row 2 windings 0
        // and 1.
        ++run.HoldWindingIndex;
        run.Stage = 3;
        run.SubStep = -1;
        advance = true;
    } else if (run.TestNumber < plan.tests) {
        run.HoldWindingIndex = 0;
        ++run.TestNumber;
        out.push_back({Op::NewRow, run.TestNumber});
        // Stage 0 is right even with the work stages unticked: step then passes through to stage
        // 3.
        run.Stage = 0;
        run.SubStep = -1;
        advance = true;
    } else {
        // A late echo must not finish the run a second time.
        finished_ = true;
        // From here on step returns no actions, rampTick an empty tick and onOutputStarted None,
        // until start is called again.
        out.push_back({Op::FinishTests});
    }
}

void HoldRelaySequence::rampSetup(const HoldRelayRunState& run, int tag, std::vector<Action>& out)
{
    levels_ = plan.levels(tag);
    position_ = 0;
    // Later rows reuse the columns the first row added, so adding them again would widen the grid
    // with each test.
    if (tag == HoldRelayPlan::Hold && run.TestNumber == 1)
        out.push_back({Op::AddHoldColumns, run.HoldWindingIndex});
    out.push_back({Op::StageText, tag});
    out.push_back({Op::StartRamp, tag, int(RelayRamp::intervalMs(plan.dwell[tag]))});
}

HoldRelaySequence::RampTick HoldRelaySequence::rampTick(const HoldRelayRunState& run, bool timerRunning)
{
    const int tag = rampTag(run.Stage);
    // A timer tick that arrives outside a running ramp must not move position_, or the next level
    // would be skipped.
    if (run.SubStep != 1 || tag < 0 || finished_)
        return {};
    const RampTick tick = RelayRamp::tickAt(plan.ramp(tag), position_, levels_, timerRunning, run.ResetPhase);
    position_ = tick.position;
    return tick;
}

HoldRelaySequence::Echo HoldRelaySequence::onOutputStarted(HoldRelayRunState& run, uint32_t deviceTime) const
{
    if (finished_)
        return Echo::None;
    if (run.SubStep == 0) {
        // Makes the first tick of the coming ramp a level and not the drop back.
        run.ResetPhase = false;
        return Echo::ArmPause;
    }
    if (run.SubStep != 1)
        return Echo::None;
    if (rampTag(run.Stage) >= 0) {
        // HoldRelayMeasure::record subtracts this from the switching's tick, so the measured time
        // runs from the device's confirmation and not from when the command was sent.
        run.StepStartTick = deviceTime;
        // Flips with each echo during a ramp, so rampTick sees level and reset half in turn.
        run.ResetPhase = !run.ResetPhase;
        return Echo::StepStarted;
    }
    // The channel switch of stages 0, 3 and 4 is confirmed.
    run.ResetPhase = false;
    return Echo::ArmPause;
}

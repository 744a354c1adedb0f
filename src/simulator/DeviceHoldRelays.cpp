// The hold relays on the test set's inputs: a work winding on one output
// channel, hold windings on the other connected by the discrete outputs,
// and, where the hold circuit runs through the relay's contact, the current
// circuit that a drop-out opens under the test set's protection.

#include "simulator/VirtualTestSet.h"

#include "device/Protocol.h"

#include <algorithm>
#include <cmath>

namespace {

// Byte 1 of the protection masks: a set bit switches the protection against
// an open current circuit off.
constexpr uint8_t CurrentCircuitProtectionOff = 0x20;

// The flags of the trip report: byte a with no overheating and no current
// channel trigger; byte b with the voltage circuit healthy (bit 4 set) and
// the current circuit open (bit 5 clear).
constexpr uint8_t TripFlagsA = 0x00;
constexpr uint8_t TripFlagsB = 0x10;

} // namespace

bool VirtualTestSet::holdRelayOperated(size_t index) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return index < holdRelays_.size() && holdRelays_[index].model.operated();
}

void VirtualTestSet::planHoldRelays(uint64_t tick)
{
    for (size_t i = 0; i < holdRelays_.size(); ++i)
        planHoldRelay(i, tick);
}

void VirtualTestSet::planHoldRelay(size_t index, uint64_t tick, bool justChanged)
{
    HoldRelaySlot& r = holdRelays_[index];
    events_.cancel(r.change);
    const HoldRelayModel& model = r.model;
    const auto work = meter_.value(segment_, model.workQuantity(), tick);
    const auto hold = meter_.value(segment_, model.holdQuantity(), tick);
    if (!work || !hold)
        return; // nothing to measure: it keeps its state and any timing in progress
    if (!model.wantsChange(*work, *hold, dOut_)) {
        events_.cancel(r.pending); // the condition went away before the delay ran out
    } else if (!events_.pending(r.pending)) {
        const uint64_t delay = time_.ticksForMs(model.changeDelayMs(dOut_));
        const uint64_t due = tick + (justChanged ? std::max<uint64_t>(delay, 1) : delay);
        r.pending = atTick(due, [this, index, due] { completeHoldRelay(index, due); });
    }
    // The condition can only change where the work winding's part or, while
    // operated, the hold windings' part does.
    std::optional<uint64_t> change = meter_.firstChange(segment_, model.workQuantity(), tick, segmentEnd_,
                                                        [&model](double v) { return model.workCalls(v); });
    if (model.operated()) {
        const uint8_t outputs = dOut_;
        const auto holdChange = meter_.firstChange(segment_, model.holdQuantity(), tick, segmentEnd_,
                                                   [&model, outputs](double v) { return model.holds(v, outputs); });
        if (holdChange && (!change || *holdChange < *change))
            change = holdChange;
    }
    if (change)
        r.change = atTick(*change, [this, index, t = *change] {
            holdRelays_[index].change = 0;
            planHoldRelay(index, t);
        });
}

void VirtualTestSet::completeHoldRelay(size_t index, uint64_t tick)
{
    HoldRelaySlot& r = holdRelays_[index];
    r.pending = 0;
    r.model.toggle();
    const bool droppedOut = !r.model.operated();
    const uint8_t before = inputs_;
    inputs_ = contactInputs();
    inputsChanged(before, tick);
    if (droppedOut && running() && r.model.dropOutOpensCurrentCircuit(dOut_) && currentFlows(tick)
        && !(protections_.Mask[0] & CurrentCircuitProtectionOff))
        tripCurrentCircuit(tick);
    // A stop above has planned the relay anew; its next change still comes
    // a tick later at the earliest.
    events_.cancel(holdRelays_[index].pending);
    planHoldRelay(index, tick, true);
}

bool VirtualTestSet::currentFlows(uint64_t tick) const
{
    const auto current = meter_.value(segment_, Quantity::CurrentDc, tick);
    return current && *current != 0.0;
}

void VirtualTestSet::tripCurrentCircuit(uint64_t tick)
{
    // The test set ends the output by itself and reports why; a later
    // cmdStop is answered with the length of this run.
    unreportedRunTicks_ = stopRun(tick);
    send({msgProtectionTrip, TripFlagsA, TripFlagsB});
}

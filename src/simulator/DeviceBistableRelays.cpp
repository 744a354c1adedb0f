// The bistable relays on the test set's inputs: both coils on the voltage
// channel, the discrete outputs routing the voltage to one or the other,
// and a contact that stays where the last coil put it.

#include "simulator/VirtualTestSet.h"

#include <algorithm>

bool VirtualTestSet::bistableRelayClosed(size_t index) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return index < bistableRelays_.size() && bistableRelays_[index].model.closed();
}

void VirtualTestSet::planBistableRelays(uint64_t tick)
{
    for (size_t i = 0; i < bistableRelays_.size(); ++i)
        planBistableRelay(i, tick);
}

void VirtualTestSet::planBistableRelay(size_t index, uint64_t tick, bool justChanged)
{
    BistableRelaySlot& r = bistableRelays_[index];
    events_.cancel(r.change);
    const BistableRelayModel& model = r.model;
    const uint8_t outputs = dOut_;
    const auto ac = meter_.value(segment_, Quantity::VoltageAc, tick);
    const auto dc = meter_.value(segment_, Quantity::VoltageDc, tick);
    if (!ac || !dc)
        return; // nothing to measure: it keeps its position and any timing in progress
    if (!model.wantsChange(*ac, *dc, outputs)) {
        events_.cancel(r.pending); // the voltage went away before the delay ran out
    } else if (!events_.pending(r.pending)) {
        const uint64_t delay = time_.ticksForMs(model.changeDelayMs());
        const uint64_t due = tick + (justChanged ? std::max<uint64_t>(delay, 1) : delay);
        r.pending = atTick(due, [this, index, due] { completeBistableRelay(index, due); });
    }
    // The condition can only change where its AC or its DC part does; a
    // change of the outputs plans the relay anew.
    std::optional<uint64_t> change = meter_.firstChange(segment_, Quantity::VoltageAc, tick, segmentEnd_,
                                                        [&model, outputs](double v) { return model.acPulls(v, outputs); });
    const auto dcChange = meter_.firstChange(segment_, Quantity::VoltageDc, tick, segmentEnd_,
                                             [&model, outputs](double v) { return model.dcPulls(v, outputs); });
    if (dcChange && (!change || *dcChange < *change))
        change = dcChange;
    // With both coils live, where the resting coil starts or stops pulling too.
    for (const auto& resting :
         {meter_.firstChange(segment_, Quantity::VoltageAc, tick, segmentEnd_,
                             [&model, outputs](double v) { return model.restingCoilPulls(v, 0.0, outputs); }),
          meter_.firstChange(segment_, Quantity::VoltageDc, tick, segmentEnd_,
                             [&model, outputs](double v) { return model.restingCoilPulls(0.0, v, outputs); })})
        if (resting && (!change || *resting < *change))
            change = resting;
    if (change)
        r.change = atTick(*change, [this, index, t = *change] {
            bistableRelays_[index].change = 0;
            planBistableRelay(index, t);
        });
}

void VirtualTestSet::completeBistableRelay(size_t index, uint64_t tick)
{
    BistableRelaySlot& r = bistableRelays_[index];
    r.pending = 0;
    r.model.toggle();
    const uint8_t before = inputs_;
    inputs_ = contactInputs();
    inputsChanged(before, tick);
    // A stop above has planned the relay anew; its next move still comes a
    // tick later at the earliest.
    events_.cancel(bistableRelays_[index].pending);
    planBistableRelay(index, tick, true);
}

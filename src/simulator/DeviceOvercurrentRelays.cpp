// The overcurrent relays on the test set's inputs: each integrates the rms
// of the AC current the test set puts out, tick by tick, and closes its
// contact when its characteristic's time has run.

#include "simulator/VirtualTestSet.h"

#include <algorithm>

bool VirtualTestSet::overcurrentRelayOperated(size_t index) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return index < overcurrentRelays_.size() && overcurrentRelays_[index].model.operated();
}

void VirtualTestSet::planOvercurrentRelays(uint64_t tick)
{
    for (size_t i = 0; i < overcurrentRelays_.size(); ++i)
        planOvercurrentRelay(i, tick);
}

void VirtualTestSet::planOvercurrentRelay(size_t index, uint64_t tick)
{
    OvercurrentRelaySlot& r = overcurrentRelays_[index];
    events_.cancel(r.change);
    events_.cancel(r.pending);
    r.model.setCurrent(meter_.value(segment_, Quantity::CurrentAc, tick).value_or(0.0), tick);
    // Planned as an event even when due at this very tick, so the echo of
    // the change that caused it goes out first.
    if (const auto due = r.model.nextEventTick()) {
        const uint64_t at = std::max(*due, tick);
        r.pending = atTick(at, [this, index, at] { completeOvercurrentRelay(index, at); });
    }
    // A current that moves is taken as steady for a millisecond at a time.
    const bool moving = segment_.samples || (segment_.acOn && (segment_.movingMask(tick) & 0x02));
    if (moving) {
        const uint64_t next = tick + std::max<uint64_t>(1, time_.ticksForMs(1.0));
        r.change = atTick(next, [this, index, next] {
            overcurrentRelays_[index].change = 0;
            planOvercurrentRelay(index, next);
        });
    }
}

void VirtualTestSet::completeOvercurrentRelay(size_t index, uint64_t tick)
{
    overcurrentRelays_[index].pending = 0;
    if (overcurrentRelays_[index].model.runTo(tick)) {
        const uint8_t before = inputs_;
        inputs_ = contactInputs();
        inputsChanged(before, tick);
    }
    planOvercurrentRelay(index, tick);
}

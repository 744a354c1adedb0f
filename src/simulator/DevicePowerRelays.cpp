// The power-direction relays on the test set's inputs: both AC channels
// with their true phases decide, so a level change, a phase turn, a ramp
// of any words or the voltage channel switch can move them.

#include "simulator/VirtualTestSet.h"

#include <algorithm>

bool VirtualTestSet::powerRelayOperated(size_t index) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return index < powerRelays_.size() && (powerRelays_[index].model.operated() || powerRelays_[index].pulseClosed);
}

void VirtualTestSet::planPowerRelays(uint64_t tick)
{
    for (size_t i = 0; i < powerRelays_.size(); ++i)
        planPowerRelay(i, tick);
}

void VirtualTestSet::planPowerRelay(size_t index, uint64_t tick, bool justChanged)
{
    PowerRelaySlot& r = powerRelays_[index];
    events_.cancel(r.change);
    const PowerDirectionRelayModel& model = r.model;
    const std::optional<AcReading> now = meter_.acReading(segment_, tick);
    if (!now) {
        r.last.reset();
        return; // nothing to measure: it keeps its state and any timing in progress
    }
    // The output changed since the last look only where it was planned
    // anew, so what it saw then is what stood just before.
    if (r.last && !events_.pending(r.pulse) && model.dropPulses(*r.last, *now))
        startDropPulse(index, tick);
    r.last = now;

    if (!model.wantsChange(*now)) {
        events_.cancel(r.pending); // the condition went away before the delay ran out
    } else if (!events_.pending(r.pending)) {
        const uint64_t delay = time_.ticksForMs(model.changeDelayMs(*now));
        const uint64_t due = tick + (justChanged ? std::max<uint64_t>(delay, 1) : delay);
        r.pending = atTick(due, [this, index, due] { completePowerRelay(index, due); });
    }

    const unsigned key = model.watchKey(*now);
    const auto change = firstKeyChange(tick, std::min(segmentEnd_, segment_.lastMove()), [&](uint64_t t) {
        const auto reading = meter_.acReading(segment_, t);
        return reading ? model.watchKey(*reading) : key;
    });
    if (change)
        r.change = atTick(*change, [this, index, t = *change] {
            powerRelays_[index].change = 0;
            planPowerRelay(index, t);
        });
}

void VirtualTestSet::completePowerRelay(size_t index, uint64_t tick)
{
    PowerRelaySlot& r = powerRelays_[index];
    r.pending = 0;
    r.model.toggle();
    const uint8_t before = inputs_;
    inputs_ = contactInputs();
    inputsChanged(before, tick);
    // A stop above has planned the relay anew; its next change still comes
    // a tick later at the earliest.
    events_.cancel(powerRelays_[index].pending);
    planPowerRelay(index, tick, true);
}

void VirtualTestSet::startDropPulse(size_t index, uint64_t tick)
{
    const PowerDirectionRelaySettings& s = powerRelays_[index].model.settings();
    const uint64_t close = tick + time_.ticksForMs(s.operateMs);
    const uint64_t open = close + std::max<uint64_t>(1, time_.ticksForMs(s.reverseDropPulseMs));
    powerRelays_[index].pulse = atTick(close, [this, index, close, open] {
        setPulseContact(index, true, close);
        powerRelays_[index].pulse = atTick(open, [this, index, open] {
            powerRelays_[index].pulse = 0;
            setPulseContact(index, false, open);
        });
    });
}

void VirtualTestSet::setPulseContact(size_t index, bool closed, uint64_t tick)
{
    powerRelays_[index].pulseClosed = closed;
    const uint8_t before = inputs_;
    inputs_ = contactInputs();
    inputsChanged(before, tick);
}

// The time relays on the test set's inputs: a coil that follows the output
// level (a relay of its own, without an input) or a discrete output, and
// contacts that move, bounce and pulse on their own inputs at the device
// ticks their settings give.

#include "simulator/VirtualTestSet.h"

void VirtualTestSet::addTimeRelayCoils()
{
    for (TimeRelaySlot& t : timeRelays_) {
        for (auto& ids : t.pending)
            for (auto& id : ids)
                events_.cancel(id);
        t.contactOn.assign(t.settings.contacts.size(), false);
        for (TimeRelayContact& c : t.settings.contacts)
            c = sanitizedContact(c);
        // A contact rests in the state opposite its target.
        for (size_t c = 0; c < t.settings.contacts.size(); ++c)
            t.contactOn[c] = !t.settings.contacts[c].closes;
        t.pending.assign(t.settings.contacts.size(), {});
        t.coil = SIZE_MAX;
        t.energised = false;
        if (t.settings.controlOutput >= 1 && t.settings.controlOutput <= 8) {
            t.energised = (dOut_ >> (t.settings.controlOutput - 1)) & 1;
            continue;
        }
        RelaySettings coil = t.settings.coil;
        coil.input = 0; // the coil itself shows on no input
        coil.operateMs = 0.0;
        coil.resetMs = 0.0;
        coil.normallyOpen = true;
        t.coil = relays_.size();
        relays_.push_back(RelaySlot{RelayModel(coil)});
    }
}

bool VirtualTestSet::timeRelayEnergised(size_t index) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return index < timeRelays_.size() && timeRelays_[index].energised;
}

void VirtualTestSet::coilOfRelayMoved(size_t relayIndex, uint64_t tick)
{
    for (size_t i = 0; i < timeRelays_.size(); ++i)
        if (timeRelays_[i].coil == relayIndex)
            coilMoved(i, relays_[relayIndex].model.operated(), tick);
}

void VirtualTestSet::outputsMoved(uint64_t tick)
{
    for (size_t i = 0; i < timeRelays_.size(); ++i) {
        const int out = timeRelays_[i].settings.controlOutput;
        if (out >= 1 && out <= 8)
            coilMoved(i, (dOut_ >> (out - 1)) & 1, tick);
    }
    // The outputs connect the hold relays' windings too, and route the
    // voltage to a bistable relay's coils.
    planHoldRelays(tick);
    planBistableRelays(tick);
}

void VirtualTestSet::coilMoved(size_t index, bool energised, uint64_t tick)
{
    TimeRelaySlot& t = timeRelays_[index];
    if (t.energised == energised)
        return;
    t.energised = energised;
    for (size_t c = 0; c < t.settings.contacts.size(); ++c) {
        const TimeRelayContact& contact = t.settings.contacts[c];
        for (auto& id : t.pending[c])
            events_.cancel(id);
        t.pending[c].clear();
        if (contact.afterRelease == energised) {
            // The opposite move: the contact is back at rest at once.
            setContact(index, c, !contact.closes, tick);
            continue;
        }
        for (const ContactChange& change : contactChanges(contact)) {
            const uint64_t due = tick + time_.ticksForMs(change.ms);
            t.pending[c].push_back(
                atTick(due, [this, index, c, on = change.on, due] { setContact(index, c, on, due); }));
        }
    }
}

void VirtualTestSet::setContact(size_t index, size_t contact, bool on, uint64_t tick)
{
    TimeRelaySlot& t = timeRelays_[index];
    if (t.contactOn[contact] == on)
        return;
    t.contactOn[contact] = on;
    const uint8_t before = inputs_;
    inputs_ = contactInputs();
    inputsChanged(before, tick);
}

/*
 * Decides when a relay with one work winding and four hold windings should change state, from the
 * levels and the mask of discrete outputs passed in. The constructor sanitizes the settings once,
 * so the comparisons can count on a release no higher than the pick-up. Asking whether a change is
 * due, and after what delay, leaves the state alone; the caller applies the change with toggle.
 */
#include "simulator/HoldRelayModel.h"

#include "simulator/RelayModel.h"

#include <algorithm>
#include <cmath>
#include <limits>

HoldRelaySettings sanitizedHoldRelaySettings(HoldRelaySettings s)
{
    s.workChannel = s.workChannel == 1 ? 1 : 0;
    if (!(s.pickUp >= 0.0)) // NaN too
        s.pickUp = std::numeric_limits<double>::infinity();
    // Written as "not on the right side" so that a NaN release is replaced too.
    if (!(s.release >= 0.0 && s.release <= s.pickUp))
        s.release = s.pickUp;
    for (int k = 0; k < HoldWindingCount; ++k) {
        if (!(s.hold[size_t(k)] >= 0.0))
            s.hold[size_t(k)] = std::numeric_limits<double>::infinity();
        s.holdMs[size_t(k)] = limitedRelayDelayMs(s.holdMs[size_t(k)]);
    }
    s.operateMs = limitedRelayDelayMs(s.operateMs);
    s.releaseMs = limitedRelayDelayMs(s.releaseMs);
    return s;
}

HoldRelayModel::HoldRelayModel(HoldRelaySettings settings) : settings_(sanitizedHoldRelaySettings(settings))
{
}

Quantity HoldRelayModel::workQuantity() const
{
    return settings_.workChannel == 1 ? Quantity::CurrentDc : Quantity::VoltageDc;
}

Quantity HoldRelayModel::holdQuantity() const
{
    return settings_.workChannel == 1 ? Quantity::VoltageDc : Quantity::CurrentDc;
}

uint8_t HoldRelayModel::inputBit() const
{
    return settings_.input >= 1 && settings_.input <= 8 ? uint8_t(1u << (settings_.input - 1)) : 0;
}

bool HoldRelayModel::workCalls(double work) const
{
    // A NaN level fails both comparisons, so it calls for no change in either state.
    const double level = std::fabs(work);
    return operated_ ? level < settings_.release : level >= settings_.pickUp;
}

bool HoldRelayModel::holds(double hold, uint8_t outputs) const
{
    const double level = std::fabs(hold);
    for (int k = 0; k < HoldWindingCount; ++k)
        if (windingLive(k, outputs) && level >= settings_.hold[size_t(k)])
            return true;
    return false;
}

bool HoldRelayModel::wantsChange(double work, double hold, uint8_t outputs) const
{
    // Hold windings count only against a drop-out; they cannot pick the relay up. With pick-up 110
    // and release 60, a work level of 80 changes nothing in either state.
    return operated_ ? workCalls(work) && !holds(hold, outputs) : workCalls(work);
}

double HoldRelayModel::changeDelayMs(uint8_t outputs) const
{
    if (!operated_)
        return settings_.operateMs;
    // -1 marks "no winding connected", so a connected winding with a delay of 0 is not mistaken
    // for none.
    double ms = -1.0;
    for (int k = 0; k < HoldWindingCount; ++k)
        if (windingLive(k, outputs))
            ms = std::max(ms, settings_.holdMs[size_t(k)]);
    return ms < 0.0 ? settings_.releaseMs : ms;
}

bool HoldRelayModel::dropOutOpensCurrentCircuit(uint8_t outputs) const
{
    if (!settings_.contactCircuit || holdQuantity() != Quantity::CurrentDc)
        return false;
    for (int k = 0; k < HoldWindingCount; ++k)
        if (windingLive(k, outputs))
            return true;
    return false;
}

void HoldRelayModel::settle(double work)
{
    // Cleared first so that workCalls tests the pick-up, not the release.
    operated_ = false;
    operated_ = workCalls(work);
}

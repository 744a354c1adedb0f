#pragma once

#include "simulator/TimeRelayModel.h"

#include <utility>
#include <vector>

// A contact that closes delayMs after the coil is energised, after its
// bounces within bounceMs, and opens again pulseMs later (0: it stays).
inline TimeRelayContact closingContact(int input, double delayMs, int bounces = 0, double bounceMs = 0,
                                       double pulseMs = 0)
{
    TimeRelayContact c;
    c.input = input;
    c.delayMs = delayMs;
    c.bounces = bounces;
    c.bounceMs = bounceMs;
    c.pulseMs = pulseMs;
    return c;
}

// A time relay whose coil is energised above 100 V (back below 95 V).
inline TimeRelaySettings timeRelayAbove100V(std::vector<TimeRelayContact> contacts)
{
    TimeRelaySettings t;
    t.coil.kind = RelayKind::OverVoltage;
    t.coil.input = 0;
    t.coil.pickUp = 100;
    t.coil.dropOut = 95;
    t.contacts = std::move(contacts);
    return t;
}

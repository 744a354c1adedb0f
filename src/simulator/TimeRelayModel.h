#pragma once

#include "simulator/RelayModel.h"

#include <optional>
#include <string>
#include <vector>

// One contact of a time relay, wired to its own input: it reaches its
// target state a delay after the coil is energised (or released), bouncing
// on the way, and optionally comes back as a pulse. On the opposite move of
// the coil it returns to its rest state at once.
struct TimeRelayContact {
    int input = 1;             // discrete input 1..8
    double delayMs = 0.0;      // from the coil's move to the contact's first change
    bool afterRelease = false; // false: timed from energising; true: from release
    bool closes = true;        // target state: the input on (closes) or off (opens)
    int bounces = 0;           // times it springs back before it stays
    double bounceMs = 0.0;     // the bounces' span: the last change at delay + bounceMs
    double pulseMs = 0.0;      // 0: it stays; else back to rest this long after its last change
};

// A time relay: a coil energised while the output quantity passes a level
// (an over or under relay of voltage, current or frequency, AC or DC, with
// no delay of its own), or while a discrete output of the test set is on,
// and its timed contacts.
struct TimeRelaySettings {
    RelaySettings coil;      // kind, pickUp, dropOut, channel; its input is not used
    int controlOutput = 0;   // 1..8: the coil follows that discrete output instead of the level
    std::vector<TimeRelayContact> contacts;
};

// The longest contact time accepted, as for the relays' delays.
constexpr double MaxContactMs = MaxRelayDelayMs;
constexpr int MaxContactBounces = 100;

// The contact held to what it can have: its input in 1..8 (else none), its
// times in 0..MaxContactMs and its bounces in 0..MaxContactBounces.
TimeRelayContact sanitizedContact(TimeRelayContact contact);

// One change of a contact: milliseconds after the coil's move, and the
// state the input takes.
struct ContactChange {
    double ms = 0.0;
    bool on = false;
    bool operator==(const ContactChange&) const = default;
};

// What the contact does after its coil's move: the first change to the
// target at the delay, each bounce a change away and back spread evenly
// over the bounce span (so the last change, to the target, comes at delay
// plus span), then, for a pulse, back to rest.
std::vector<ContactChange> contactChanges(const TimeRelayContact& contact);

// A contact from its INI text "Input, DelayMs, After, Target, Bounces,
// BounceMs, PulseMs": After is Energise or Release, Target Close or Open;
// everything after the delay may be left out (Energise, Close, 0, 0, 0).
// Nothing when the text does not read so.
std::optional<TimeRelayContact> contactFromText(const std::string& text);

#pragma once

#include "simulator/OutputModel.h"

#include <array>
#include <cstdint>

// A relay with a work winding and up to four hold windings, for DC. The
// work winding, on one output channel, picks the relay up; each hold
// winding, on the other channel, can keep it operated once it has picked
// up, but only while the discrete output that connects it is on (hold
// winding k through output k + 1). Windings respond to the magnitude of
// their level: the relay is not polarised.
struct HoldRelaySettings {
    int input = 1;          // discrete input 1..8 its normally open contact is wired to
    int workChannel = 0;    // 0 U, 1 I; the hold windings are on the other channel
    double pickUp = 110.0;  // work level that picks the relay up (V or A)
    double release = 60.0;  // work level below which it lets go, unless a hold winding holds it
    double operateMs = 0.0; // the pick-up level must stand this long
    double releaseMs = 0.0; // the drop-out condition must stand this long, no hold winding connected
    // Per hold winding: the level at or above which it keeps the relay
    // operated, and the drop-out delay while it is connected.
    std::array<double, 4> hold{0.20, 0.25, 0.30, 0.35};
    std::array<double, 4> holdMs{0.0, 0.0, 0.0, 0.0};
    // The hold windings' circuit runs through the relay's own contact: a
    // drop-out opens it.
    bool contactCircuit = false;
};

constexpr int HoldWindingCount = 4;

// Settings a relay can really have: a release at or below the pick-up
// (else equal to it, so no level both picks up and releases), thresholds
// that are numbers at or above 0 (a threshold that is not, NaN included,
// never holds), delays limited as the other relays' are.
HoldRelaySettings sanitizedHoldRelaySettings(HoldRelaySettings settings);

// One hold relay's state and the rules that move it. Timing (the operate
// and drop-out delays) is the test set's to schedule.
class HoldRelayModel {
public:
    explicit HoldRelayModel(HoldRelaySettings settings);

    const HoldRelaySettings& settings() const { return settings_; }
    Quantity workQuantity() const;
    Quantity holdQuantity() const;
    bool operated() const { return operated_; }
    uint8_t inputBit() const;

    // Whether hold winding k (0..3) is connected by the discrete outputs.
    static bool windingLive(int k, uint8_t outputs) { return k >= 0 && k < HoldWindingCount && ((outputs >> k) & 1); }
    // The work winding's part of the condition to change: reset, it picks
    // up at or above the pick-up; operated, it lets go below the release.
    bool workCalls(double work) const;
    // Whether a connected hold winding at this level keeps the relay operated.
    bool holds(double hold, uint8_t outputs) const;
    // True when the levels call for the relay to leave its present state.
    bool wantsChange(double work, double hold, uint8_t outputs) const;
    // The delay of that change: the operate delay, or on drop-out the
    // longest hold delay of the connected windings (the release delay with
    // none connected).
    double changeDelayMs(uint8_t outputs) const;
    // Whether a drop-out now opens a current circuit: through its contact,
    // with the hold windings on the current channel and one connected.
    bool dropOutOpensCurrentCircuit(uint8_t outputs) const;
    void toggle() { operated_ = !operated_; }
    // Power-on: reset, or operated when the work level alone picks it up.
    void settle(double work);

private:
    HoldRelaySettings settings_;
    bool operated_ = false;
};

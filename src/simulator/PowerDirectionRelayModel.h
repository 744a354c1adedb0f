#pragma once

#include "simulator/OutputModel.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>

// A power-direction relay on both AC channels: it operates when the power
// in its direction, S = U x I x cos(phi - phiMax), reaches its pick-up with
// enough voltage and current, and lets go below a return ratio of that.
// The fault flags make the relay misbehave as worn or badly set relays do,
// so a test can show that the program catches them.
struct PowerDirectionRelaySettings {
    int input = 1;                  // discrete input 1..8 its normally open contact is wired to
    double maxSensitivityDeg = 45.0; // phiMax: the angle of the voltage ahead of the current it is most sensitive at
    double pickUpPower = 20.0;      // S0, VA on the test set's output
    double minVoltage = 0.0;        // V: no operation below it
    double minCurrent = 0.0;        // A: no operation below it
    double returnRatio = 0.9;       // k, 0 < k <= 1: it holds down to k of each threshold
    double operateMs = 0.0;
    double releaseMs = 0.0;         // release while the power is not reverse
    double reorientMs = 0.0;        // release when the power turned reverse (S <= -k x S0)
    // Faults.
    double selfOperationVoltage = 0.0; // V, 0 none: operates whenever U reaches it, whatever I
    double selfOperationCurrent = 0.0; // A, 0 none: likewise on I alone
    double reverseDropPulseMs = 0.0;   // 0 none: a dropped voltage under reverse power closes the contact this long
};

// Settings a relay can really have: thresholds that are numbers at or above
// 0 (one that is not, NaN included, never holds), an angle that is a
// number (else 45 degrees), a return ratio in (0, 1] (else 0.9),
// self-operation levels at or above 0 (else none), delays limited as the
// other relays' are.
PowerDirectionRelaySettings sanitizedPowerDirectionRelaySettings(PowerDirectionRelaySettings settings);

// One power-direction relay's state and the rules that move it. Timing is
// the test set's to schedule. It remembers its latest answers for speed, so
// one thread at a time may ask it (the test set asks under its lock).
class PowerDirectionRelayModel {
public:
    explicit PowerDirectionRelayModel(PowerDirectionRelaySettings settings);

    const PowerDirectionRelaySettings& settings() const { return settings_; }
    bool operated() const { return operated_; }
    uint8_t inputBit() const;

    // Reset: the levels that operate it. Operated: the levels that hold it.
    bool operatesAt(const AcReading& r) const;
    bool holdsAt(const AcReading& r) const;
    bool wantsChange(const AcReading& r) const { return operated_ ? !holdsAt(r) : operatesAt(r); }
    // The power flows against the relay's direction: S <= -k x S0.
    bool reverse(const AcReading& r) const;
    // The delay of the change the levels call for now: the operate delay;
    // on release the reorientation delay under reverse power, else the
    // release delay.
    double changeDelayMs(const AcReading& r) const;
    // The brief-operation fault: reset, with the voltage falling from at
    // least k x Umin (and above 0) to below it under reverse power with the
    // current at least Imin. Never for a healthy relay.
    bool dropPulses(const AcReading& before, const AcReading& after) const;
    // What the test set watches for: the levels calling for a change, and,
    // with the fault, the voltage present and the reverse power. Any change
    // of it needs a new look.
    unsigned watchKey(const AcReading& r) const;
    void toggle() { operated_ = !operated_; }

private:
    bool voltagePresent(const AcReading& r) const;
    bool selfOperates(const AcReading& r, double ratio) const;
    // The operating condition with each threshold at ratio of its setting.
    bool callsAt(const AcReading& r, double ratio) const;
    // The angle off the maximum sensitivity angle, in [-pi, pi].
    double offAxis(const AcReading& r) const;
    // S >= level and S > 0.
    bool powerAtLeast(const AcReading& r, double level) const;
    // cos(offAxis) >= c, remembering the last cosine and the latest zone edges.
    bool cosAtLeast(const AcReading& r, double c) const;

    PowerDirectionRelaySettings settings_;
    double phiMax_ = 0.0; // radians
    struct Edge {
        double c;
        double edge;
    };
    mutable double cosAngle_ = std::numeric_limits<double>::quiet_NaN();
    mutable double cosValue_ = 0.0;
    mutable std::array<Edge, 4> edges_{};
    mutable size_t nextEdge_ = 0;
    bool operated_ = false;
};

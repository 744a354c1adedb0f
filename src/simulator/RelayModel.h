#pragma once

#include "simulator/OutputModel.h"

#include <optional>
#include <string>

// The relays the test set can have wired to its inputs: over and under
// relays of AC voltage, current and frequency and of DC voltage and current.
enum class RelayKind {
    OverVoltage,
    UnderVoltage,
    OverCurrent,
    UnderCurrent,
    OverFrequency,
    UnderFrequency,
    OverVoltageDc,
    UnderVoltageDc,
    OverCurrentDc,
    UnderCurrentDc,
};

std::optional<RelayKind> relayKindFromName(const std::string& name); // case-insensitive
const char* relayKindName(RelayKind kind);

// The longest operate or reset delay a relay can have: one hour. Longer
// ones would only push a contact change past any run, and a delay near the
// range of a double would overflow the tick arithmetic.
constexpr double MaxRelayDelayMs = 3600000.0;
// A delay held to 0..MaxRelayDelayMs (NaN to 0).
double limitedRelayDelayMs(double ms);

struct RelaySettings {
    RelayKind kind = RelayKind::OverVoltage;
    int input = 1;              // discrete input 1..8 the contact is wired to
    double pickUp = 100.0;      // volts, amperes (rms for AC) or hertz
    double dropOut = 95.0;
    double operateMs = 0.0;     // the pick-up condition must hold this long
    double resetMs = 0.0;       // the drop-out condition must hold this long
    bool normallyOpen = true;   // NO: the input is on while operated; NC: while reset
    int frequencyChannel = 0;   // 0 U, 1 I: the output a frequency relay measures
    // A frequency relay measures only while the rms level of its channel is
    // at least this (volts on U, amperes on I); below it the relay is held
    // reset. 0: it measures any alternating signal.
    double minVoltage = 0.0;
};

// The settings a relay can really have: the drop-out on the reset side of
// the pick-up (at or below it for an over relay, at or above it for an under
// relay; a drop-out on the other side is taken as equal to the pick-up) and
// delays within 0..MaxRelayDelayMs (anything else, NaN included, limited).
// With the drop-out on the wrong side, a level between the two would both
// operate and reset the relay, and it would toggle without end.
RelaySettings sanitizedRelaySettings(RelaySettings settings);
bool isOverRelay(RelayKind kind);

// One relay: its state and the rule that moves it. An over relay picks up
// at or above its pick-up value and drops out below its drop-out value; an
// under relay picks up at or below pick-up and drops out above drop-out.
// Timing (the operate and reset delays) is the test set's to schedule.
// It keeps its settings as sanitizedRelaySettings leaves them, so a change
// of state never calls for the opposite change at the same level.
class RelayModel {
public:
    explicit RelayModel(RelaySettings settings);

    const RelaySettings& settings() const { return settings_; }
    Quantity quantity() const;
    bool operated() const { return operated_; }
    // The state of the contact as the input sees it.
    bool contactOn() const { return operated_ == settings_.normallyOpen; }
    uint8_t inputBit() const;

    // True when the value calls for the relay to leave its present state
    // (pick up while reset, drop out while operated).
    bool wantsChange(double value) const;
    double changeDelayMs() const { return operated_ ? settings_.resetMs : settings_.operateMs; }
    void toggle() { operated_ = !operated_; }
    // Whether the relay can measure at this rms level of its channel
    // (always, but for a frequency relay with a minimum voltage), and the
    // quantity that level is.
    bool measuresAt(double level) const;
    bool hasMinimumLevel() const;
    Quantity levelQuantity() const;
    // Puts the relay straight into the state the value holds it in, as after
    // a long time at that value (power-on).
    void settle(double value);

private:
    RelaySettings settings_;
    bool operated_ = false;
};

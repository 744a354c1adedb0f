#pragma once

#include <cstdint>

// A bistable (latching) relay: a closing coil moves its contact into the
// closed position and an opening coil moves it back; the contact stays
// where the last coil put it, with no voltage at all and across runs. Both
// coils sit on the voltage channel, and the discrete outputs route the
// voltage to one or the other: the closing coil is live while outputs 1 and
// 3 are on, the opening coil while outputs 2 and 4 are on.
struct BistableRelaySettings {
    int input = 1;                // discrete input 1..8 its contact is wired to (closed: the input is on)
    bool initiallyClosed = false; // where the contact stands at power-on
    double closeVoltage = 24.0;   // V the closing coil needs
    double closeMs = 0.0;         // how long it must stand before the contact closes
    double openVoltage = 18.0;    // V the opening coil needs
    double openMs = 0.0;          // how long it must stand before the contact opens
    // Polarized: only DC moves it, the closing coil with a positive voltage,
    // the opening coil with a negative one (AC gives no net pull).
    bool polarized = false;
};

// Output bits that make each coil live: outputs 1 and 3, outputs 2 and 4.
constexpr uint8_t ClosingCoilOutputs = 0x05;
constexpr uint8_t OpeningCoilOutputs = 0x0A;

// A coil pulls from this far below its rating. The test set puts out a
// level only as exactly as its codes allow (a DC step is 13 mV at 300 V),
// so a level sent at exactly the rating may come out a hair below it; a
// relay is not that sharp, and it switches at the level it is rated for.
constexpr double CoilPullMarginV = 0.01;

// Settings a relay can really have: ratings that are numbers above 0 (one
// that is not, NaN included, never pulls), delays limited as the other
// relays' are.
BistableRelaySettings sanitizedBistableRelaySettings(BistableRelaySettings settings);

// One bistable relay's position and the rules that move it. Timing is the
// test set's to schedule.
class BistableRelayModel {
public:
    explicit BistableRelayModel(BistableRelaySettings settings);

    const BistableRelaySettings& settings() const { return settings_; }
    bool closed() const { return closed_; }
    uint8_t inputBit() const;

    static bool closingCoilLive(uint8_t outputs) { return (outputs & ClosingCoilOutputs) == ClosingCoilOutputs; }
    static bool openingCoilLive(uint8_t outputs) { return (outputs & OpeningCoilOutputs) == OpeningCoilOutputs; }

    // The parts of the condition to move, each on one quantity of the
    // voltage channel: whether the live coil that would move the contact
    // from where it stands pulls at this AC rms, or at this DC level. A
    // coil that would only push it where it already is does nothing.
    bool acPulls(double rms, uint8_t outputs) const;
    bool dcPulls(double dc, uint8_t outputs) const;
    // True when the voltage calls for the contact to leave its position: the
    // larger of the AC rms and the DC magnitude reaches the coil's rating,
    // or, polarized, the DC level with its sign.
    // The coil that put the contact where it is, live and pulled too.
    bool restingCoilPulls(double rms, double dc, uint8_t outputs) const;
    // With both coils live and both pulled, their forces cancel and the
    // contact stays: it does not flip to and fro once per delay.
    bool wantsChange(double rms, double dc, uint8_t outputs) const
    {
        return (acPulls(rms, outputs) || dcPulls(dc, outputs)) && !restingCoilPulls(rms, dc, outputs);
    }
    // The delay of that move: the closing or the opening coil's.
    double changeDelayMs() const { return closed_ ? settings_.openMs : settings_.closeMs; }
    void toggle() { closed_ = !closed_; }

private:
    bool movingCoilLive(uint8_t outputs) const;
    double movingRating() const { return closed_ ? settings_.openVoltage : settings_.closeVoltage; }

    BistableRelaySettings settings_;
    bool closed_ = false;
};

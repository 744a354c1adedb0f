#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The characteristics an overcurrent relay can have: the three IEC 60255
// inverse-time curves, a definite-time element and an instantaneous
// (high-set) element.
enum class OvercurrentCurve { StandardInverse, VeryInverse, ExtremelyInverse, DefiniteTime, Instantaneous };

// "StandardInverse", "VeryInverse", "ExtremelyInverse", "DefiniteTime",
// "Instantaneous" (case-insensitive), or the number 0..4 in that order.
std::optional<OvercurrentCurve> overcurrentCurveFromName(const std::string& name);
const char* overcurrentCurveName(OvercurrentCurve curve);

// A time-overcurrent protection on the test set's AC current.
struct OvercurrentRelaySettings {
    OvercurrentCurve curve = OvercurrentCurve::StandardInverse;
    int input = 1;             // discrete input 1..8 its normally open contact is wired to
    double pickUp = 1.0;       // Is, amperes rms
    double tms = 0.1;          // time multiplier of the inverse curves
    double timeS = 0.0;        // the delay of the definite-time and instantaneous elements, s
    double resetMs = 0.0;      // below 0.95 Is this long: the contact opens and the integration restarts
    double slowPercent = 0.0;  // fault: every trip time x (1 + slowPercent / 100)
    bool neverTrip = false;    // fault: it integrates but never closes its contact
};

// The ratio of Is below which the relay drops off.
constexpr double OvercurrentDropOffRatio = 0.95;
// The longest delay a definite-time element accepts, s (the relays' hour).
constexpr double MaxOvercurrentTimeS = 3600.0;
// The largest time multiplier, and the largest slowing, accepted.
constexpr double MaxOvercurrentTms = 100.0;
constexpr double MaxOvercurrentSlowPercent = 1000.0;

// Settings a relay can have: a pick-up above 0 and finite (else 1 A), a
// multiplier above 0 up to MaxOvercurrentTms (else 0.1), a delay from 0 to
// MaxOvercurrentTimeS, a reset delay as the relays' delays are limited, a
// slowing from 0 to MaxOvercurrentSlowPercent; NaN anywhere as out of range.
OvercurrentRelaySettings sanitizedOvercurrentRelaySettings(OvercurrentRelaySettings settings);

// Whether the current makes the relay integrate: above Is for the inverse
// curves (at Is their time is infinite), at or above Is for the others.
bool overcurrentPicksUp(const OvercurrentRelaySettings& settings, double amperes);
// The trip time in seconds at a constant current, slowing included;
// infinity where it does not pick up.
double overcurrentTripSeconds(const OvercurrentRelaySettings& settings, double amperes);

// One overcurrent relay on the test set's clock. Between changes the current
// is constant; while it picks the relay up, the relay integrates the part of
// its trip time that passes (dt / t(I)), so a constant current trips it at
// the formula's time, rounded to the tick, and a current that changes half
// way counts both levels. Below 0.95 Is for resetMs the contact opens and the
// integration starts again; between the two it holds what it has.
class OvercurrentRelayModel {
public:
    // tickSeconds: the true length of one device tick.
    explicit OvercurrentRelayModel(OvercurrentRelaySettings settings, double tickSeconds = 0.0001);

    const OvercurrentRelaySettings& settings() const { return settings_; }
    bool operated() const { return operated_; }
    // The part of the trip time already run, 0..1.
    double progress() const { return progress_; }
    uint8_t inputBit() const;

    // The current (rms A) from this tick on; what ran before is integrated
    // at the current that held until now. Ticks never go back.
    void setCurrent(double amperes, uint64_t tick);
    // The tick at which the contact closes or the relay resets under the
    // present current; nothing when neither comes.
    std::optional<uint64_t> nextEventTick() const;
    // Lets the relay run up to the tick; true when its contact moved.
    bool runTo(uint64_t tick);

private:
    // Ticks the whole trip time lasts at the current; infinity without pick-up.
    double tripTicks(double amperes) const;
    void integrateTo(uint64_t tick);

    OvercurrentRelaySettings settings_;
    double tickSeconds_;
    double current_ = 0.0;
    uint64_t since_ = 0;                // progress_ holds at this tick
    std::optional<uint64_t> lowSince_;  // the tick the current fell below the drop-off
    double progress_ = 0.0;
    bool operated_ = false;
};

#pragma once

#include "relays/RelayFieldTables.h"

#include <QString>

#include <optional>
#include <vector>

// The power-direction module's settings and test parameters and the rules of
// the fields that edit them: plain data, so every limit is checked without a
// screen. Values are relay-side (the test set's output times the
// transformation ratio); angles are held in radians and shown in degrees.
//
// The maxima and ratios (AC_Umax, AC_Imax, kU, kI) are the relay template's
// (RelayModuleSettings AcMax and Ratio), edited by its configuration fields.

// Which setting a field edits; also the order of the settings' keys.
enum class PowerSetting {
    Unom, Inom, fnom, Tsr, Tvz, Tper, Phi, Phi_delta, Phi_min, Phi_max, Usr, Isr, Ssr, Kvz, kS,
    U1, I1, U2, I2, U3, I3, dPhi, Pause,
};

struct PowerRelaySettings {
    double Unom = 0.0;
    double Inom = 0.0;
    double fnom = 50.0;
    double Tsr = 0.0;
    double Tvz = 0.0;
    double Tper = 0.0;
    double Phi = 0.0;       // maximum-sensitivity angle, rad
    double Phi_delta = 0.0; // its tolerance, rad
    double Phi_min = 0.0;   // limits of the operating-zone width, rad
    double Phi_max = 0.0;
    double Usr = 0.0;
    double Isr = 0.0;
    double Ssr = 0.0;
    double Kvz = 0.0;
    double kS = 5.0;
    // Uнач, Iнач, Uкон, Iкон, dU/dt, dI/dt: indexed by their fields' Tag.
    double Levels[6] = {};
    double dPhi = 0.0; // rad/s
    // The pause has no value of its own: it is the step timer's interval in
    // ms, and reads back as interval x 2 / 1000 s (steps of 0.002 s).
    int PauseInterval = 1000;

    double pause() const { return PauseInterval * 2 / 1000.0; }
    // A setting by its field's key; the pause in seconds (set quantises it).
    double at(PowerSetting setting) const;
    void set(PowerSetting setting, double value);
    // The member that holds a setting; none for the pause.
    double* slot(PowerSetting setting);
    bool operator==(const PowerRelaySettings&) const = default;
};

// What a field is held to at the moment it is evaluated: the window's maxima
// and ratios (levels) and the test set's full scale (rates).
struct PowerRelayLimits {
    double acMax[2] = {300.0, 40.0};
    double ratio[2] = {1.0, 1.0};
    int fullScale[2] = {300, 40};
    int maxFrequency = 1000;
};

struct PowerFieldRow {
    const char* name; // the field's objectName
    int tag;          // its Tag within its handler family
    int maxLength;
    PowerSetting setting;
    int decimals;
    int significant;
    bool angle = false; // shown in degrees, typed with a leading minus
};

namespace PowerRelayFields {

// Every numeric field of the "Уставки" and "Проверка" pages; the three
// settings with a second field on the test page have two rows.
const std::vector<PowerFieldRow>& table();
const PowerFieldRow* find(const QString& name);

// The timer interval of a pause in seconds: trunc(pause x 500) ms. The
// pause a field shows (interval x 2 / 1000, three decimals) is not always
// exact in binary, so a hair is allowed for: typed back, it keeps its
// interval instead of falling one step short.
int pauseInterval(double seconds);

// An angle brought strictly between -2π and 2π, keeping its sign.
double normaliseAngle(double radians);

// The range a setting is held to, in stored units (radians for dPhi). An
// angle (other than dPhi) has no range: it is normalised instead.
struct Range {
    double minimum;
    double maximum;
};
std::optional<Range> range(PowerSetting setting, const PowerRelayLimits& limits);

// The value a row shows (degrees for angles, the pause as its interval reads).
double shown(const PowerRelaySettings& settings, const PowerFieldRow& row);
QString text(const PowerRelaySettings& settings, const PowerFieldRow& row);

// A typed text, parsed in the user's locale, brought into the row's range
// (angles normalised, the pause quantised) and stored. A text that does not
// parse stores nothing. True when stored.
bool evaluate(PowerRelaySettings& settings, const PowerFieldRow& row, const QString& text,
              const PowerRelayLimits& limits);

// A value read from a setup file (stored units) held to its field's rule:
// levels, rates, times and ratios from a damaged file never reach the test
// set or a timer out of range, and an angle is brought within one turn as a
// typed one is (a huge one would overflow the degrees shown and the phase
// words). NaN and infinities give fallback.
double fromFile(PowerSetting setting, double value, double fallback, const PowerRelayLimits& limits);

// The test set's full scale caps the window's maxima (never raising them);
// then every level, rate, nominal value, pick-up setting and Ssr is lowered
// to what the maxima and ratios now allow. Nothing is raised.
void applyDeviceLimits(PowerRelaySettings& settings, RelayModuleSettings& maxima, const RelayDeviceLimits& device);

// The limits for the window's maxima and ratios and the device's.
PowerRelayLimits limitsOf(const RelayModuleSettings& maxima, const RelayDeviceLimits& device);

} // namespace PowerRelayFields

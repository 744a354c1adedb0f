/*
 * Ties the power relay window's edit fields to the stored settings. A table row links a field name
 * to a setting; shown and text turn the setting into what the field displays, and evaluate takes
 * typed text back. Typed and loaded values pass through the same holding rule, which wraps angles
 * into one turn and clamps the rest to limits derived from the maxima and the test set. When the
 * test set's limits change, applyDeviceLimits lowers the maxima first and then the settings that
 * depend on them.
 */
#include "relays/PowerRelayFields.h"

#include "common/Numbers.h"
#include "widgets/NumericField.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

using P = PowerSetting;

constexpr double Pi = std::numbers::pi;
constexpr double TwoPi = 2.0 * std::numbers::pi;
// dф/dt is typed up to 36 degrees per second either way.
constexpr double MaxPhaseRate = 0.2 * std::numbers::pi;
// The pause a field takes, in seconds.
constexpr double MinPause = 1.0;
constexpr double MaxPause = 5.0;

// dPhi is left out on purpose: its table row is converted between degrees and radians like an
// angle, but it is a rate, clamped to a range instead of wrapped.
bool isAngle(PowerSetting s)
{
    return s == P::Phi || s == P::Phi_delta || s == P::Phi_min || s == P::Phi_max;
}

// NaN and infinities give the fallback too, not only zero and negative values.
double positive(double v, double fallback)
{
    return std::isfinite(v) && v > 0.0 ? v : fallback;
}

} // namespace

// Null for Pause alone, which is kept as an interval and not as a double. A new setting needs its
// case here, because at() dereferences the result without a check.
double* PowerRelaySettings::slot(PowerSetting setting)
{
    switch (setting) {
    case P::Unom: return &Unom;
    case P::Inom: return &Inom;
    case P::fnom: return &fnom;
    case P::Tsr: return &Tsr;
    case P::Tvz: return &Tvz;
    case P::Tper: return &Tper;
    case P::Phi: return &Phi;
    case P::Phi_delta: return &Phi_delta;
    case P::Phi_min: return &Phi_min;
    case P::Phi_max: return &Phi_max;
    case P::Usr: return &Usr;
    case P::Isr: return &Isr;
    case P::Ssr: return &Ssr;
    case P::Kvz: return &Kvz;
    case P::kS: return &kS;
    // Levels alternates voltage and current, so quantity q of pair n is at 2 * n + q;
    // applyDeviceLimits relies on this layout.
    case P::U1: return &Levels[0];
    case P::I1: return &Levels[1];
    case P::U2: return &Levels[2];
    case P::I2: return &Levels[3];
    case P::U3: return &Levels[4];
    case P::I3: return &Levels[5];
    case P::dPhi: return &dPhi;
    case P::Pause: break;
    }
    return nullptr;
}

// Pause has to be answered before slot is called, since slot has no address for it. The const_cast
// only lets the one switch serve reading as well; nothing is written through it.
double PowerRelaySettings::at(PowerSetting setting) const
{
    if (setting == P::Pause)
        return pause();
    return *const_cast<PowerRelaySettings*>(this)->slot(setting);
}

// Stores the value without checking any range; evaluate holds it to its limits before calling
// this.
void PowerRelaySettings::set(PowerSetting setting, double value)
{
    if (double* v = slot(setting))
        *v = value;
    else
        PauseInterval = PowerRelayFields::pauseInterval(value);
}

namespace PowerRelayFields {

// Built on the first call and kept from then on, so the row pointers find hands out stay valid.
// Two fields may share a setting, as LabeledEditUnom and LabeledEditUnom2 do: an edit in either
// changes what both should display.
const std::vector<PowerFieldRow>& table()
{
    static const std::vector<PowerFieldRow> rows{
        {"LabeledEditUnom", 0, 7, P::Unom, 2, 5},
        {"LabeledEditUnom2", 0, 7, P::Unom, 2, 5},
        {"LabeledEditInom", 1, 7, P::Inom, 3, 5},
        {"LabeledEditInom2", 1, 7, P::Inom, 3, 5},
        {"LabeledEditFnom", 0, 7, P::fnom, 2, 6},
        {"LabeledEditUsr", 0, 7, P::Usr, 2, 5},
        {"LabeledEditIsr", 1, 7, P::Isr, 3, 5},
        {"LabeledEditSsr", 0, 8, P::Ssr, 2, 8},
        {"LabeledEditKvz", 0, 5, P::Kvz, 3, 4},
        {"LabeledEditTsr", 0, 6, P::Tsr, 4, 6},
        {"LabeledEditTvz", 1, 6, P::Tvz, 4, 6},
        {"LabeledEditTper", 2, 6, P::Tper, 4, 6},
        {"LabeledEditkS", 0, 6, P::kS, 2, 4},
        {"LabeledEditPhi_mch", 0, 7, P::Phi, 2, 5, true},
        {"LabeledEditPhi_mch2", 0, 7, P::Phi, 2, 5, true},
        {"LabeledEditPhi_mch_delta", 1, 7, P::Phi_delta, 2, 5, true},
        {"LabeledEditPhi_min", 0, 7, P::Phi_min, 2, 5, true},
        {"LabeledEditPhi_max", 1, 7, P::Phi_max, 2, 5, true},
        {"LabeledEditU1", 0, 7, P::U1, 2, 5},
        {"LabeledEditI1", 1, 7, P::I1, 3, 5},
        {"LabeledEditU2", 2, 7, P::U2, 2, 5},
        {"LabeledEditI2", 3, 7, P::I2, 3, 5},
        {"LabeledEdit_dU", 4, 7, P::U3, 2, 5},
        {"LabeledEdit_dI", 5, 7, P::I3, 3, 5},
        {"LabeledEdit_dFaz", 0, 7, P::dPhi, 2, 5, true},
        {"LabeledEditPauza", 0, 7, P::Pause, 3, 5},
    };
    return rows;
}

// The name has to match exactly, including case; an unknown one gives null.
const PowerFieldRow* find(const QString& name)
{
    for (const PowerFieldRow& row : table())
        if (name == QLatin1String(row.name))
            return &row;
    return nullptr;
}

// Counts 500 to the second and drops the fraction. The small addition keeps rounding error from
// costing a whole count: a product of 1249.9999999 gives 1250, not 1249. The seconds have to be
// finite and small enough for an int.
int pauseInterval(double seconds)
{
    return int(std::trunc(seconds * 500.0 + 1e-6));
}

// The result lies strictly between minus one turn and one turn: 390° becomes 30°, while -30° stays
// -30°. NaN and infinities become 0.
double normaliseAngle(double radians)
{
    // fmod keeps the sign and is exact, where subtracting turns one by one
    // would never end on a huge angle from a damaged file.
    return std::isfinite(radians) ? std::fmod(radians, TwoPi) : 0.0;
}

// Limits are in stored units, with the ratio applied: a maximum of 100 at a ratio of 2 allows 0 to
// 200. Angles have no range, and the empty result tells the caller so.
std::optional<Range> range(PowerSetting setting, const PowerRelayLimits& l)
{
    const double uMax = l.acMax[0] * l.ratio[0];
    const double iMax = l.acMax[1] * l.ratio[1];
    switch (setting) {
    case P::Unom:
    case P::Usr:
    case P::U1:
    case P::U2: return Range{0.0, uMax};
    case P::Inom:
    case P::Isr:
    case P::I1:
    case P::I2: return Range{0.0, iMax};
    case P::fnom: return Range{1.0, double(l.maxFrequency)};
    case P::Ssr: return Range{0.0, uMax * iMax};
    case P::Kvz: return Range{0.0, 2.0};
    case P::Tsr:
    case P::Tvz:
    case P::Tper: return Range{0.0, 5.0};
    case P::kS: return Range{0.0, 100.0};
    // U3 and I3 are limited by the full scale, not by the maximum. applyDeviceLimits repeats this
    // formula, so the two have to change together.
    case P::U3: return Range{0.0, 0.2 * l.fullScale[0] * l.ratio[0]};
    case P::I3: return Range{0.0, 0.2 * l.fullScale[1] * l.ratio[1]};
    case P::dPhi: return Range{-MaxPhaseRate, MaxPhaseRate};
    case P::Pause: return Range{MinPause, MaxPause};
    case P::Phi:
    case P::Phi_delta:
    case P::Phi_min:
    case P::Phi_max: break;
    }
    return std::nullopt;
}

double shown(const PowerRelaySettings& settings, const PowerFieldRow& row)
{
    const double v = settings.at(row.setting);
    return row.angle ? v * 180.0 / Pi : v;
}

QString text(const PowerRelaySettings& settings, const PowerFieldRow& row)
{
    return FormatFixed(shown(settings, row), row.significant, row.decimals);
}

namespace {

// A value in stored units held to its setting's rule.
double hold(PowerSetting setting, double v, const PowerRelayLimits& limits)
{
    if (isAngle(setting))
        return normaliseAngle(v);
    const std::optional<Range> r = range(setting, limits);
    return r ? NumericRules::clamp(v, r->minimum, r->maximum) : v;
}

} // namespace

// Text that does not parse returns false and leaves the settings untouched. Degrees are converted
// before the value is held, because the limits are in radians: 50 typed for dPhi is stored as 36
// degrees per second.
bool evaluate(PowerRelaySettings& settings, const PowerFieldRow& row, const QString& typed,
              const PowerRelayLimits& limits)
{
    const std::optional<double> parsed = NumericRules::parse(typed);
    if (!parsed)
        return false;
    const double v = row.angle ? *parsed / 180.0 * Pi : *parsed;
    settings.set(row.setting, hold(row.setting, v, limits));
    return true;
}

// Takes and returns stored units, so angles are in radians here. The fallback is returned as
// given, without being held to the limits.
double fromFile(PowerSetting setting, double value, double fallback, const PowerRelayLimits& limits)
{
    if (!std::isfinite(value))
        return fallback;
    if (isAngle(setting)) {
        // The file keeps 15 significant digits: an angle a hair inside a
        // turn would be written as a whole turn and read back as almost 0,
        // so it is that turn, 0, already.
        const double angle = normaliseAngle(value);
        // The magnitude is compared so that an angle just above minus one turn becomes 0 as well;
        // if the text cannot be read back, the angle is kept.
        double written = 0.0;
        return ReadNumber(FormatGeneral(angle), &written) && std::fabs(written) >= TwoPi ? 0.0 : angle;
    }
    return hold(setting, value, limits);
}

// The result is a copy, so it has to be taken again after applyDeviceLimits has lowered the
// maxima.
PowerRelayLimits limitsOf(const RelayModuleSettings& maxima, const RelayDeviceLimits& device)
{
    PowerRelayLimits l;
    for (int q = 0; q < 2; ++q) {
        l.acMax[q] = maxima.AcMax[q];
        l.ratio[q] = maxima.Ratio[q];
        l.fullScale[q] = device.fullScale[q];
    }
    l.maxFrequency = device.maxFrequency;
    return l;
}

// Only lowers values, never raises them. With a full scale of 100, a maximum of 120 and a ratio of
// 2, the maximum becomes 100, the limit 200 and the rate 40, so a nominal value of 230 drops to
// 200.
void applyDeviceLimits(PowerRelaySettings& s, RelayModuleSettings& maxima, const RelayDeviceLimits& device)
{
    for (int q = 0; q < 2; ++q) {
        // A test set that reports no full scale leaves the maxima alone.
        const double fullScale = positive(device.fullScale[q], maxima.AcMax[q]);
        if (fullScale < maxima.AcMax[q])
            maxima.AcMax[q] = float(fullScale);
        // Uses the maximum as just lowered above, so the levels, nominal value and pick-up below
        // follow the new one.
        const double limit = maxima.Ratio[q] * maxima.AcMax[q];
        const double rate = 0.2 * fullScale * maxima.Ratio[q];
        s.Levels[q] = std::min(s.Levels[q], limit);
        s.Levels[2 + q] = std::min(s.Levels[2 + q], limit);
        s.Levels[4 + q] = std::min(s.Levels[4 + q], rate);
        double& nominal = q == 0 ? s.Unom : s.Inom;
        double& pickUp = q == 0 ? s.Usr : s.Isr;
        nominal = std::min(nominal, limit);
        pickUp = std::min(pickUp, limit);
    }
    // After both channels, so it respects both final maxima.
    s.Ssr = std::min(s.Ssr, maxima.Ratio[0] * maxima.AcMax[0] * maxima.Ratio[1] * maxima.AcMax[1]);
}

} // namespace PowerRelayFields

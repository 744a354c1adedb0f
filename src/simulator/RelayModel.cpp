/*
 * Holds the state rule of a threshold relay and the tables that tie its kinds to their names. The
 * settings are corrected once, in the constructor, and the rule relies on that: the drop-out is
 * never on the operating side of the pick-up. A caller picks the reading through quantity(), asks
 * measuresAt() and wantsChange() about it, waits changeDelayMs() and then calls toggle(); nothing
 * here keeps time.
 */
#include "simulator/RelayModel.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace {

struct KindName {
    RelayKind kind;
    const char* name;
};

constexpr KindName Kinds[] = {
    {RelayKind::OverVoltage, "OverVoltage"},
    {RelayKind::UnderVoltage, "UnderVoltage"},
    {RelayKind::OverCurrent, "OverCurrent"},
    {RelayKind::UnderCurrent, "UnderCurrent"},
    {RelayKind::OverFrequency, "OverFrequency"},
    {RelayKind::UnderFrequency, "UnderFrequency"},
    {RelayKind::OverVoltageDc, "OverVoltageDc"},
    {RelayKind::UnderVoltageDc, "UnderVoltageDc"},
    {RelayKind::OverCurrentDc, "OverCurrentDc"},
    {RelayKind::UnderCurrentDc, "UnderCurrentDc"},
};

std::string lower(std::string s)
{
    // The parameter is unsigned because std::tolower is undefined for negative char values.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

} // namespace

std::optional<RelayKind> relayKindFromName(const std::string& name)
{
    // The whole name must match and blanks count, so the caller trims it first.
    for (const KindName& k : Kinds)
        if (lower(k.name) == lower(name))
            return k.kind;
    return std::nullopt;
}

const char* relayKindName(RelayKind kind)
{
    for (const KindName& k : Kinds)
        if (k.kind == kind)
            return k.name;
    return "";
}

bool isOverRelay(RelayKind kind)
{
    switch (kind) {
    case RelayKind::OverVoltage:
    case RelayKind::OverCurrent:
    case RelayKind::OverFrequency:
    case RelayKind::OverVoltageDc:
    case RelayKind::OverCurrentDc: return true;
    default: return false;
    }
}

double limitedRelayDelayMs(double ms)
{
    if (!(ms > 0.0)) // NaN too
        return 0.0;
    return std::min(ms, MaxRelayDelayMs);
}

RelaySettings sanitizedRelaySettings(RelaySettings settings)
{
    // Written as "not on the right side" so that a NaN drop-out is replaced too.
    const bool rightSide = isOverRelay(settings.kind) ? settings.dropOut <= settings.pickUp
                                                      : settings.dropOut >= settings.pickUp;
    // A NaN pick-up ends here too and makes the drop-out NaN; wantsChange() is then false at every
    // value.
    if (!rightSide)
        settings.dropOut = settings.pickUp;
    if (!(settings.minVoltage > 0.0)) // NaN too
        settings.minVoltage = 0.0;
    settings.operateMs = limitedRelayDelayMs(settings.operateMs);
    settings.resetMs = limitedRelayDelayMs(settings.resetMs);
    return settings;
}

RelayModel::RelayModel(RelaySettings settings) : settings_(sanitizedRelaySettings(settings))
{
}

Quantity RelayModel::quantity() const
{
    switch (settings_.kind) {
    case RelayKind::OverVoltage:
    case RelayKind::UnderVoltage: return Quantity::VoltageAc;
    case RelayKind::OverCurrent:
    case RelayKind::UnderCurrent: return Quantity::CurrentAc;
    case RelayKind::OverFrequency:
    case RelayKind::UnderFrequency:
        // Any channel number other than 1 counts as the voltage output, as in levelQuantity().
        return settings_.frequencyChannel == 1 ? Quantity::FrequencyI : Quantity::FrequencyU;
    case RelayKind::OverVoltageDc:
    case RelayKind::UnderVoltageDc: return Quantity::VoltageDc;
    case RelayKind::OverCurrentDc:
    case RelayKind::UnderCurrentDc: return Quantity::CurrentDc;
    }
    return Quantity::VoltageAc;
}

uint8_t RelayModel::inputBit() const
{
    return settings_.input >= 1 && settings_.input <= 8 ? uint8_t(1u << (settings_.input - 1)) : 0;
}

bool RelayModel::wantsChange(double value) const
{
    // With a pick-up of 100 and a drop-out of 95, an over relay operates at 100, still holds at 95
    // and resets just below it.
    if (isOverRelay(settings_.kind))
        return operated_ ? value < settings_.dropOut : value >= settings_.pickUp;
    return operated_ ? value > settings_.dropOut : value <= settings_.pickUp;
}

void RelayModel::settle(double value)
{
    // Starting from reset makes the result independent of the earlier state: with 100 and 95, a
    // value of 97 settles as reset.
    operated_ = false;
    if (wantsChange(value))
        operated_ = true;
}

bool RelayModel::hasMinimumLevel() const
{
    // A minimum level set on any other kind of relay has no effect.
    return (settings_.kind == RelayKind::OverFrequency || settings_.kind == RelayKind::UnderFrequency) &&
           settings_.minVoltage > 0.0;
}

bool RelayModel::measuresAt(double level) const
{
    return !hasMinimumLevel() || level >= settings_.minVoltage;
}

Quantity RelayModel::levelQuantity() const
{
    return settings_.frequencyChannel == 1 ? Quantity::CurrentAc : Quantity::VoltageAc;
}

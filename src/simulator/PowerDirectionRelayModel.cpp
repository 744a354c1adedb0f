#include "simulator/PowerDirectionRelayModel.h"

#include "simulator/RelayModel.h"

#include <cmath>
#include <limits>

namespace {

constexpr double Pi = 3.141592653589793;

double thresholdOrNever(double v)
{
    return v >= 0.0 ? v : std::numeric_limits<double>::infinity(); // NaN too
}

} // namespace

PowerDirectionRelaySettings sanitizedPowerDirectionRelaySettings(PowerDirectionRelaySettings s)
{
    if (!std::isfinite(s.maxSensitivityDeg))
        s.maxSensitivityDeg = 45.0;
    s.pickUpPower = thresholdOrNever(s.pickUpPower);
    s.minVoltage = thresholdOrNever(s.minVoltage);
    s.minCurrent = thresholdOrNever(s.minCurrent);
    if (!(s.returnRatio > 0.0 && s.returnRatio <= 1.0))
        s.returnRatio = 0.9;
    if (!(s.selfOperationVoltage >= 0.0))
        s.selfOperationVoltage = 0.0;
    if (!(s.selfOperationCurrent >= 0.0))
        s.selfOperationCurrent = 0.0;
    s.operateMs = limitedRelayDelayMs(s.operateMs);
    s.releaseMs = limitedRelayDelayMs(s.releaseMs);
    s.reorientMs = limitedRelayDelayMs(s.reorientMs);
    s.reverseDropPulseMs = limitedRelayDelayMs(s.reverseDropPulseMs);
    return s;
}

PowerDirectionRelayModel::PowerDirectionRelayModel(PowerDirectionRelaySettings settings)
    : settings_(sanitizedPowerDirectionRelaySettings(settings))
{
    const double phi = std::remainder(settings_.maxSensitivityDeg, 360.0) * Pi / 180.0;
    cosMax_ = std::cos(phi);
    sinMax_ = std::sin(phi);
}

uint8_t PowerDirectionRelayModel::inputBit() const
{
    return settings_.input >= 1 && settings_.input <= 8 ? uint8_t(1u << (settings_.input - 1)) : 0;
}

double PowerDirectionRelayModel::power(const AcReading& r) const
{
    // cos(phi - phiMax) with phiMax's sine and cosine taken once.
    return r.voltage * r.current * (std::cos(r.angle) * cosMax_ + std::sin(r.angle) * sinMax_);
}

bool PowerDirectionRelayModel::selfOperates(const AcReading& r, double ratio) const
{
    const PowerDirectionRelaySettings& s = settings_;
    return (s.selfOperationVoltage > 0.0 && r.voltage >= ratio * s.selfOperationVoltage)
        || (s.selfOperationCurrent > 0.0 && r.current >= ratio * s.selfOperationCurrent);
}

bool PowerDirectionRelayModel::operatesAt(const AcReading& r) const
{
    const PowerDirectionRelaySettings& s = settings_;
    const double S = power(r);
    // S > 0 too: without voltage or current there is no direction, whatever
    // a zero pick-up says.
    return (r.voltage >= s.minVoltage && r.current >= s.minCurrent && S >= s.pickUpPower && S > 0.0)
        || selfOperates(r, 1.0);
}

bool PowerDirectionRelayModel::holdsAt(const AcReading& r) const
{
    const PowerDirectionRelaySettings& s = settings_;
    const double k = s.returnRatio;
    const double S = power(r);
    return (r.voltage >= k * s.minVoltage && r.current >= k * s.minCurrent && S >= k * s.pickUpPower && S > 0.0)
        || selfOperates(r, k);
}

bool PowerDirectionRelayModel::reverse(const AcReading& r) const
{
    const double S = power(r);
    return S <= -settings_.returnRatio * settings_.pickUpPower && S < 0.0;
}

double PowerDirectionRelayModel::changeDelayMs(const AcReading& r) const
{
    if (!operated_)
        return settings_.operateMs;
    return reverse(r) ? settings_.reorientMs : settings_.releaseMs;
}

bool PowerDirectionRelayModel::voltagePresent(const AcReading& r) const
{
    return r.voltage > 0.0 && r.voltage >= settings_.returnRatio * settings_.minVoltage;
}

bool PowerDirectionRelayModel::dropPulses(const AcReading& before, const AcReading& after) const
{
    return settings_.reverseDropPulseMs > 0.0 && !operated_ && voltagePresent(before) && !voltagePresent(after)
        && reverse(before) && before.current >= settings_.minCurrent;
}

unsigned PowerDirectionRelayModel::watchKey(const AcReading& r) const
{
    unsigned key = wantsChange(r) ? 1u : 0u;
    if (settings_.reverseDropPulseMs > 0.0) {
        if (voltagePresent(r))
            key |= 2u;
        if (reverse(r) && r.current >= settings_.minCurrent)
            key |= 4u;
    }
    return key;
}

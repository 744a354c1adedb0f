/*
 * Decides from one AC reading at a time whether a directional power relay should operate, hold or
 * let go, and with what delay; the timing itself is left to the caller. Operating and holding
 * share one condition, asked with the thresholds in full or scaled by the return ratio, and
 * reverse power is the same power test with the angle turned by half a turn. The power tests rest
 * on one cosine comparison whose cache is written even by const calls. The delay and the pulse
 * depend on the present state, so they must be asked before toggle().
 */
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
    // A ratio in (0, 1] keeps the holding levels at or below the operating ones, so one reading
    // never calls for both changes.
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
    // The remainder lies within a half turn, so 315 degrees becomes -45.
    phiMax_ = std::remainder(settings_.maxSensitivityDeg, 360.0) * Pi / 180.0;
    // Entries left at zero would answer c == 0, which a zero pick-up produces, with an edge of 0.
    edges_.fill(Edge{std::numeric_limits<double>::quiet_NaN(), 0.0}); // matches no c
}

uint8_t PowerDirectionRelayModel::inputBit() const
{
    return settings_.input >= 1 && settings_.input <= 8 ? uint8_t(1u << (settings_.input - 1)) : 0;
}

double PowerDirectionRelayModel::offAxis(const AcReading& r) const
{
    // One turn of correction is enough while r.angle is within [-pi, pi]: -170 degrees against 170
    // gives -340, then 20.
    double d = r.angle - phiMax_;
    if (d > Pi)
        d -= 2.0 * Pi;
    else if (d < -Pi)
        d += 2.0 * Pi;
    return d;
}

bool PowerDirectionRelayModel::cosAtLeast(const AcReading& r, double c) const
{
    if (c > 1.0)
        return false;
    if (c <= -1.0)
        return true;
    // The test set asks tens of thousands of times a plan, with the angle
    // fixed while amplitudes ramp or the amplitudes fixed while a phase
    // turns: compared as a cosine in the one case, as an angle against
    // the zone's edge acos(c) in the other, and no trigonometry either way.
    if (r.angle == cosAngle_)
        return cosValue_ >= c;
    // The cosine falls steadily from 0 to pi, so cos(d) >= c is the same as d <= acos(c).
    const double d = std::fabs(offAxis(r));
    for (const Edge& e : edges_)
        if (e.c == c)
            return d <= e.edge;
    cosAngle_ = r.angle;
    cosValue_ = std::cos(d);
    edges_[nextEdge_] = Edge{c, std::acos(c)};
    nextEdge_ = (nextEdge_ + 1) % edges_.size();
    return cosValue_ >= c;
}

bool PowerDirectionRelayModel::powerAtLeast(const AcReading& r, double level) const
{
    // Above 0 too: without voltage or current there is no direction,
    // whatever a zero pick-up says.
    const double ui = r.voltage * r.current;
    // At 100 V and 1 A a level of 20 VA needs a cosine of 0.2. The quarter-turn test excludes S =
    // 0, which a zero level would let through.
    return ui > 0.0 && std::fabs(offAxis(r)) < Pi / 2 && cosAtLeast(r, level / ui);
}

bool PowerDirectionRelayModel::selfOperates(const AcReading& r, double ratio) const
{
    const PowerDirectionRelaySettings& s = settings_;
    return (s.selfOperationVoltage > 0.0 && r.voltage >= ratio * s.selfOperationVoltage)
        || (s.selfOperationCurrent > 0.0 && r.current >= ratio * s.selfOperationCurrent);
}

bool PowerDirectionRelayModel::callsAt(const AcReading& r, double ratio) const
{
    const PowerDirectionRelaySettings& s = settings_;
    return (r.voltage >= ratio * s.minVoltage && r.current >= ratio * s.minCurrent
            && powerAtLeast(r, ratio * s.pickUpPower))
        || selfOperates(r, ratio);
}

bool PowerDirectionRelayModel::operatesAt(const AcReading& r) const
{
    return callsAt(r, 1.0);
}

bool PowerDirectionRelayModel::holdsAt(const AcReading& r) const
{
    return callsAt(r, settings_.returnRatio);
}

bool PowerDirectionRelayModel::reverse(const AcReading& r) const
{
    // -S >= k S0: the power of the opposite direction.
    AcReading opposite = r;
    // Turning towards zero keeps the angle within the half turn that offAxis can correct.
    opposite.angle = r.angle > 0.0 ? r.angle - Pi : r.angle + Pi;
    return powerAtLeast(opposite, settings_.returnRatio * settings_.pickUpPower);
}

double PowerDirectionRelayModel::changeDelayMs(const AcReading& r) const
{
    if (!operated_)
        return settings_.operateMs;
    return reverse(r) ? settings_.reorientMs : settings_.releaseMs;
}

bool PowerDirectionRelayModel::voltagePresent(const AcReading& r) const
{
    // With a minimum voltage of 0 the second test alone would call a dead channel present.
    return r.voltage > 0.0 && r.voltage >= settings_.returnRatio * settings_.minVoltage;
}

bool PowerDirectionRelayModel::dropPulses(const AcReading& before, const AcReading& after) const
{
    // The direction is taken from the earlier reading, because a voltage of 0 has none.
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

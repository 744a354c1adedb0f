/*
 * Tells whether the voltage and the output bits would move a latching contact from where it
 * stands. acPulls and dcPulls test the coil that would move it, restingCoilPulls the one that
 * holds it, and wantsChange joins the three; none of them moves the contact, which is left to
 * toggle.
 */
#include "simulator/BistableRelayModel.h"

#include "simulator/RelayModel.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

double ratingOrNever(double volts)
{
    // Infinity less the pull margin is still infinity, so no finite level reaches such a rating.
    return volts > 0.0 ? volts : std::numeric_limits<double>::infinity(); // NaN too
}

} // namespace

BistableRelaySettings sanitizedBistableRelaySettings(BistableRelaySettings s)
{
    s.closeVoltage = ratingOrNever(s.closeVoltage);
    s.openVoltage = ratingOrNever(s.openVoltage);
    s.closeMs = limitedRelayDelayMs(s.closeMs);
    s.openMs = limitedRelayDelayMs(s.openMs);
    return s;
}

BistableRelayModel::BistableRelayModel(BistableRelaySettings settings)
    : settings_(sanitizedBistableRelaySettings(settings)), closed_(settings_.initiallyClosed)
{
}

uint8_t BistableRelayModel::inputBit() const
{
    // Input 3 gives 0x04; a number outside 1 to 8 gives 0, a contact wired to no input.
    return settings_.input >= 1 && settings_.input <= 8 ? uint8_t(1u << (settings_.input - 1)) : 0;
}

bool BistableRelayModel::movingCoilLive(uint8_t outputs) const
{
    return closed_ ? openingCoilLive(outputs) : closingCoilLive(outputs);
}

bool BistableRelayModel::acPulls(double rms, uint8_t outputs) const
{
    if (settings_.polarized || !movingCoilLive(outputs))
        return false;
    // With the default ratings an open contact closes from 23.99 V and a closed one opens from
    // 17.99 V.
    return rms >= movingRating() - CoilPullMarginV;
}

bool BistableRelayModel::dcPulls(double dc, uint8_t outputs) const
{
    if (!movingCoilLive(outputs))
        return false;
    const double pull = movingRating() - CoilPullMarginV;
    if (!settings_.polarized)
        return std::fabs(dc) >= pull;
    // The opening coil of a polarized relay needs the voltage reversed.
    return closed_ ? -dc >= pull : dc >= pull;
}

bool BistableRelayModel::restingCoilPulls(double rms, double dc, uint8_t outputs) const
{
    if (!(closed_ ? closingCoilLive(outputs) : openingCoilLive(outputs)))
        return false;
    const double pull = (closed_ ? settings_.closeVoltage : settings_.openVoltage) - CoilPullMarginV;
    if (!settings_.polarized)
        return std::max(rms, std::fabs(dc)) >= pull;
    // The signs are the reverse of those in dcPulls: at +24 V a closed contact with default
    // ratings is held, not opened.
    return closed_ ? dc >= pull : -dc >= pull;
}

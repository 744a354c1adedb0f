#include "simulator/OvercurrentRelayModel.h"

#include "simulator/RelayModel.h"

#include <QString>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace {

constexpr std::array<const char*, 5> CurveNames{"StandardInverse", "VeryInverse", "ExtremelyInverse", "DefiniteTime",
                                                "Instantaneous"};

// A trip further off than this (about 3.5 years of ticks) never comes: a
// current a hair above Is would otherwise plan an event past the clock.
constexpr double MaxTripTicks = 1099511627776.0; // 2^40

constexpr double Infinity = std::numeric_limits<double>::infinity();

bool isInverse(OvercurrentCurve curve)
{
    return curve == OvercurrentCurve::StandardInverse || curve == OvercurrentCurve::VeryInverse
           || curve == OvercurrentCurve::ExtremelyInverse;
}

} // namespace

std::optional<OvercurrentCurve> overcurrentCurveFromName(const std::string& name)
{
    const QString text = QString::fromStdString(name).trimmed();
    for (size_t i = 0; i < CurveNames.size(); ++i)
        if (text.compare(QLatin1String(CurveNames[i]), Qt::CaseInsensitive) == 0 || text == QString::number(i))
            return OvercurrentCurve(i);
    return std::nullopt;
}

const char* overcurrentCurveName(OvercurrentCurve curve)
{
    const auto i = size_t(curve);
    return i < CurveNames.size() ? CurveNames[i] : "";
}

OvercurrentRelaySettings sanitizedOvercurrentRelaySettings(OvercurrentRelaySettings s)
{
    if (s.input < 1 || s.input > 8)
        s.input = 0;
    // Written as "not in range" so that NaN is replaced too.
    if (!(s.pickUp > 0.0 && std::isfinite(s.pickUp)))
        s.pickUp = 1.0;
    if (!(s.tms > 0.0 && s.tms <= MaxOvercurrentTms))
        s.tms = 0.1;
    s.timeS = std::isnan(s.timeS) ? 0.0 : std::clamp(s.timeS, 0.0, MaxOvercurrentTimeS);
    s.resetMs = limitedRelayDelayMs(s.resetMs);
    s.slowPercent = std::isnan(s.slowPercent) ? 0.0 : std::clamp(s.slowPercent, 0.0, MaxOvercurrentSlowPercent);
    return s;
}

bool overcurrentPicksUp(const OvercurrentRelaySettings& s, double amperes)
{
    return isInverse(s.curve) ? amperes > s.pickUp : amperes >= s.pickUp;
}

double overcurrentTripSeconds(const OvercurrentRelaySettings& s, double amperes)
{
    if (!overcurrentPicksUp(s, amperes))
        return Infinity;
    const double m = amperes / s.pickUp;
    double t = Infinity;
    switch (s.curve) {
    case OvercurrentCurve::StandardInverse:
        t = s.tms * 0.14 / (std::pow(m, 0.02) - 1.0);
        break;
    case OvercurrentCurve::VeryInverse:
        t = s.tms * 13.5 / (m - 1.0);
        break;
    case OvercurrentCurve::ExtremelyInverse:
        t = s.tms * 80.0 / (m * m - 1.0);
        break;
    case OvercurrentCurve::DefiniteTime:
    case OvercurrentCurve::Instantaneous:
        t = s.timeS;
        break;
    }
    t *= 1.0 + s.slowPercent / 100.0;
    // m a hair above 1 can round m^0.02 - 1 to 0: no trip, not a division fault.
    return std::isfinite(t) && t >= 0.0 ? t : Infinity;
}

OvercurrentRelayModel::OvercurrentRelayModel(OvercurrentRelaySettings settings, double tickSeconds)
    : settings_(sanitizedOvercurrentRelaySettings(settings)),
      tickSeconds_(std::isfinite(tickSeconds) && tickSeconds > 0.0 ? tickSeconds : 0.0001),
      lowSince_(0) // no current at power-on
{
}

uint8_t OvercurrentRelayModel::inputBit() const
{
    return settings_.input >= 1 && settings_.input <= 8 ? uint8_t(1u << (settings_.input - 1)) : 0;
}

double OvercurrentRelayModel::tripTicks(double amperes) const
{
    return overcurrentTripSeconds(settings_, amperes) / tickSeconds_;
}

void OvercurrentRelayModel::setCurrent(double amperes, uint64_t tick)
{
    // The same level again (another channel or the outputs changed) leaves
    // the plan as it was, so its trip tick stays exactly the formula's.
    if (amperes == current_)
        return;
    integrateTo(tick);
    current_ = amperes;
    if (!(amperes >= OvercurrentDropOffRatio * settings_.pickUp)) {
        if (!lowSince_)
            lowSince_ = std::max(tick, since_);
    } else {
        lowSince_.reset();
    }
}

std::optional<uint64_t> OvercurrentRelayModel::nextEventTick() const
{
    if (!operated_ && !settings_.neverTrip && overcurrentPicksUp(settings_, current_)) {
        const double remaining = (1.0 - progress_) * tripTicks(current_);
        if (!(remaining <= MaxTripTicks))
            return std::nullopt;
        return since_ + uint64_t(std::llround(std::max(remaining, 0.0)));
    }
    if (lowSince_ && (operated_ || progress_ > 0.0)) {
        const auto resetTicks = uint64_t(std::llround(settings_.resetMs / 1000.0 / tickSeconds_));
        return std::max(*lowSince_ + resetTicks, since_);
    }
    return std::nullopt;
}

bool OvercurrentRelayModel::runTo(uint64_t tick)
{
    const bool before = operated_;
    // At most a trip or a reset under one current: the two call for
    // currents on either side of the drop-off.
    for (auto due = nextEventTick(); due && *due <= tick; due = nextEventTick()) {
        integrateTo(*due);
        if (overcurrentPicksUp(settings_, current_)) {
            operated_ = true;
            progress_ = 1.0;
        } else {
            operated_ = false;
            progress_ = 0.0;
        }
    }
    integrateTo(tick);
    return operated_ != before;
}

void OvercurrentRelayModel::integrateTo(uint64_t tick)
{
    if (tick <= since_)
        return;
    if (!operated_ && overcurrentPicksUp(settings_, current_)) {
        // An element without delay has run its whole time at once.
        const double whole = tripTicks(current_);
        progress_ = whole > 0.0 ? std::min(1.0, progress_ + double(tick - since_) / whole) : 1.0;
    }
    since_ = tick;
}

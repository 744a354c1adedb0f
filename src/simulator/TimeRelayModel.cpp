/*
 * Turns one contact's settings into a timed list of input changes, and reads those settings from
 * INI text. The two paths treat bad values differently: text that breaks a limit is rejected
 * whole, while settings passed to contactChanges are first forced into range, so contacts filled
 * in by code are held to the same limits.
 */
#include "simulator/TimeRelayModel.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace {

double heldMs(double ms)
{
    // The finite test comes first because clamp would pass NaN through; an infinite time becomes
    // 0, not the maximum.
    return std::isfinite(ms) ? std::clamp(ms, 0.0, MaxContactMs) : 0.0;
}

} // namespace

TimeRelayContact sanitizedContact(TimeRelayContact c)
{
    if (c.input < 1 || c.input > 8)
        c.input = 0;
    c.delayMs = heldMs(c.delayMs);
    c.bounceMs = heldMs(c.bounceMs);
    c.pulseMs = heldMs(c.pulseMs);
    c.bounces = std::clamp(c.bounces, 0, MaxContactBounces);
    return c;
}

std::vector<ContactChange> contactChanges(const TimeRelayContact& contact)
{
    const TimeRelayContact c = sanitizedContact(contact);
    std::vector<ContactChange> out;
    const int steps = 2 * c.bounces;
    for (int k = 0; k <= steps; ++k) {
        // Even k is the target state, odd k the rest state. Delay 100, 2 bounces over 8 ms gives
        // changes at 100, 102, 104, 106 and 108. Without bounces the span is ignored, which also
        // avoids dividing by zero.
        const double ms = steps == 0 ? c.delayMs : c.delayMs + c.bounceMs * k / steps;
        out.push_back({ms, (k % 2 == 0) == c.closes});
    }
    // The loop runs at least once, so out.back() exists here.
    if (c.pulseMs > 0.0)
        out.push_back({out.back().ms + c.pulseMs, !c.closes});
    return out;
}

std::optional<TimeRelayContact> contactFromText(const std::string& text)
{
    const QStringList parts = QString::fromStdString(text).split(QLatin1Char(','));
    if (parts.size() < 2 || parts.size() > 7)
        return std::nullopt;
    const auto number = [&](int i, double fallback, bool* ok) {
        if (i >= parts.size() || parts[i].trimmed().isEmpty())
            return fallback;
        bool good = false;
        const double v = parts[i].trimmed().toDouble(&good);
        if (!good || !std::isfinite(v))
            *ok = false;
        return v;
    };
    const auto word = [&](int i) { return i < parts.size() ? parts[i].trimmed().toLower() : QString(); };
    bool ok = true;
    TimeRelayContact c;
    // A blank input field reads as 0 and so fails the range check below.
    const double input = number(0, 0.0, &ok);
    c.delayMs = number(1, 0.0, &ok);
    const QString after = word(2);
    if (after == QLatin1String("release"))
        c.afterRelease = true;
    else if (!after.isEmpty() && after != QLatin1String("energise") && after != QLatin1String("energize"))
        ok = false;
    const QString target = word(3);
    if (target == QLatin1String("open"))
        c.closes = false;
    else if (!target.isEmpty() && target != QLatin1String("close"))
        ok = false;
    const double bounces = number(4, 0.0, &ok);
    c.bounceMs = number(5, 0.0, &ok);
    c.pulseMs = number(6, 0.0, &ok);
    // Checked while still double, since converting an out-of-range value to int is undefined.
    if (!ok || input < 1 || input > 8 || input != std::trunc(input) || c.delayMs < 0 || c.delayMs > MaxContactMs
        || bounces < 0 || bounces > MaxContactBounces || bounces != std::trunc(bounces) || c.bounceMs < 0
        || c.bounceMs > MaxContactMs || c.pulseMs < 0 || c.pulseMs > MaxContactMs)
        return std::nullopt;
    c.input = int(input);
    c.bounces = int(bounces);
    return c;
}

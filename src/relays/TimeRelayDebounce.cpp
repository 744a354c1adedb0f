/*
 * Debounces the time relay's inputs: a change stays pending with its device time until it has
 * stood for the debounce time. onChanged restarts that wait, and confirm moves settled changes
 * into the result lists and builds one grid row for them. The time given to confirm must run on
 * the same base as the change times, since the two are subtracted.
 */
#include "relays/TimeRelayDebounce.h"

#include "common/Numbers.h"

void TimeRelayDebounce::clear()
{
    pending_.fill(false);
    time_.fill(0.0);
}

bool TimeRelayDebounce::onChanged(int input, double deviceSeconds)
{
    if (input < 0 || input >= Inputs)
        return false;
    // While a contact bounces its pending time is that of its latest change.
    pending_[size_t(input)] = true;
    time_[size_t(input)] = deviceSeconds;
    return true;
}

bool TimeRelayDebounce::pending(int input) const
{
    return input >= 0 && input < Inputs && pending_[size_t(input)];
}

bool TimeRelayDebounce::anyPending() const
{
    for (bool p : pending_)
        if (p)
            return true;
    return false;
}

double TimeRelayDebounce::changeTime(int input) const
{
    return input >= 0 && input < Inputs ? time_[size_t(input)] : 0.0;
}

std::optional<TimeRelayDebounce::Row> TimeRelayDebounce::confirm(double now, double debounce,
                                                                 const std::array<bool, Inputs>& states,
                                                                 DInResultLists& results)
{
    Row row;
    bool confirmed = false;
    for (int i = 0; i < Inputs; ++i) {
        const size_t k = size_t(i);
        // With a debounce of 0.05, a change at 1.20 still waits at 1.22 and is confirmed at 1.26;
        // the negated comparison also keeps it pending if the difference is NaN.
        if (!pending_[k] || !(now - time_[k] >= debounce))
            continue;
        results[k].push_back(DInRezult{states[k], time_[k]});
        row[size_t(2 * i + 1)] = timeText(time_[k]);
        pending_[k] = false;
        confirmed = true;
    }
    if (!confirmed)
        return std::nullopt;
    // States go in even columns for all inputs, changed or not; input index 2 uses column 4, its
    // time column 5.
    for (int i = 0; i < Inputs; ++i)
        row[size_t(2 * i)] = stateText(states[size_t(i)]);
    return row;
}

QString TimeRelayDebounce::stateText(bool active)
{
    return active ? QStringLiteral("+") : QStringLiteral("—");
}

QString TimeRelayDebounce::timeText(double seconds)
{
    return FormatFixed(seconds, 8, 4);
}

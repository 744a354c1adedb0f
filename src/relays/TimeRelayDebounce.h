#pragma once

#include "relays/TimeRelayResults.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

// The contact debounce of the time relay's four watched inputs. Each change
// of an input is held pending with its own device time (seconds from the
// start of the output); once the input has kept its state for the debounce
// time, the change is confirmed with the time of its last change. All
// inputs confirmed in one step share one row of the results grid.
class TimeRelayDebounce {
public:
    static constexpr int Inputs = 4;
    static constexpr int Columns = 2 * Inputs;
    using Row = std::array<QString, Columns>;

    // A new run: nothing pending.
    void clear();

    // Input (0-based) changed at its device time. Inputs beyond the fourth
    // are not this module's: false, nothing kept. The time is kept here, so
    // the time of another input's re-timing never reaches the results.
    bool onChanged(int input, double deviceSeconds);
    bool pending(int input) const;
    bool anyPending() const;
    double changeTime(int input) const;

    // Host seconds since the output started, from the millisecond count,
    // across its wrap.
    static double hostSeconds(uint32_t nowMs, uint32_t startMs) { return double(uint32_t(nowMs - startMs)) * 0.001; }

    // One debounce step at host time now (seconds since the output started):
    // each pending input that has been still for at least debounce seconds
    // is confirmed in its state now, appended to its list in results, and
    // its time goes into its time cell. With any confirmation the row is
    // returned with every input's state ("+" active, "—" inactive); without
    // one, nothing.
    std::optional<Row> confirm(double now, double debounce, const std::array<bool, Inputs>& states,
                               DInResultLists& results);

    // The cell texts: a state sign and a time in seconds (4 decimals, at
    // most 8 significant digits, the user's decimal separator).
    static QString stateText(bool active);
    static QString timeText(double seconds);

private:
    std::array<bool, Inputs> pending_{};
    std::array<double, Inputs> time_{};
};

#pragma once

#include "relays/RelayFieldTables.h"

// The hold relay's settings by what they are. The relay has two quantities
// x (0 U, 1 I): the window's relay kind makes one the work winding's and the
// other the hold winding's. The values live in the DC members of the
// settings the relay windows share, where the hold relay's field table edits
// them; this type names them, so no reader has to know that DcSetting[0][x]
// is a pick-up or a hold value. Shared is RelayModuleSettings, or const
// RelayModuleSettings for a reader.
template <class Shared>
class HoldRelayModuleSettingsOf {
public:
    explicit HoldRelayModuleSettingsOf(Shared& shared) : s_(shared) {}

    // The value that picks the relay up (k 0) or releases it (k 1); for the
    // hold quantity k 0 is the value that holds it.
    auto& setting(int k, int x) const { return s_.DcSetting[k][x]; }
    auto& pickUp(int x) const { return setting(0, x); }
    auto& holdValue(int x) const { return setting(0, x); }
    auto& release(int x) const { return setting(1, x); }
    auto& nominal(int x) const { return s_.Nominal[Dc][x]; }
    // The time settings: j 0 pick-up (hold), 1 release.
    auto& time(int x, int j) const { return s_.TimeSetting[Dc][x][j]; }
    // The dwell of each ramp step: j 0 pick-up (hold), 1 release.
    auto& dwell(int x, int j) const { return s_.StepTime[Dc][x][j]; }
    // The ramp of quantity x: k 0 start, 1 end, 2 step.
    auto& ramp(int k, int x) const { return s_.DcLevel[k][x]; }
    auto& pause() const { return s_.Pause; }
    // Tсбр: how long the output drops back to the start level between steps.
    auto& resetTime() const { return s_.DropBackTime; }

private:
    // The hold relay is fed with DC only.
    static constexpr int Dc = 0;
    Shared& s_;
};

template <class Shared>
HoldRelayModuleSettingsOf(Shared&) -> HoldRelayModuleSettingsOf<Shared>;

using HoldRelayModuleSettings = HoldRelayModuleSettingsOf<RelayModuleSettings>;
using HoldRelayModuleSettingsRead = HoldRelayModuleSettingsOf<const RelayModuleSettings>;

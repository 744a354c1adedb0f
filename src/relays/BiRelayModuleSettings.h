#pragma once

#include "relays/RelayFieldTables.h"

// The bistable relay's settings by what they are. The relay is one voltage
// relay per kind of current c (0 DC, 1 AC) with two coils: coil 0 closes it,
// coil 1 opens it. The values live in the voltage members of the settings
// the relay windows share, where the bistable relay's field table edits
// them; this type names them, so no reader has to know that DcSetting[1][0]
// is the DC voltage that opens the relay. Shared is RelayModuleSettings, or
// const RelayModuleSettings for a reader.
template <class Shared>
class BiRelayModuleSettingsOf {
public:
    explicit BiRelayModuleSettingsOf(Shared& shared) : s_(shared) {}

    // The voltage on coil that moves the relay, fed with the kind c.
    auto& coilVoltage(int c, int coil) const { return (c == 0 ? s_.DcSetting : s_.AcSetting)[coil][U]; }
    auto& nominal(int c) const { return s_.Nominal[c][U]; }
    // The time setting and the dwell of each ramp step of coil.
    auto& time(int c, int coil) const { return s_.TimeSetting[c][U][coil]; }
    auto& dwell(int c, int coil) const { return s_.StepTime[c][U][coil]; }
    // The ramp of kind c: k 0 start, 1 end, 2 step. Its files also carry an
    // entry of the current channel (channel 1), kept as read.
    auto& ramp(int c, int k, int channel = U) const { return (c == 0 ? s_.DcLevel : s_.AcLevel)[k][channel]; }
    // The output frequency of an AC test.
    auto& frequency() const { return s_.Freq[0]; }
    auto& pause() const { return s_.Pause; }

private:
    // Both coils are fed by the voltage channel.
    static constexpr int U = 0;
    Shared& s_;
};

template <class Shared>
BiRelayModuleSettingsOf(Shared&) -> BiRelayModuleSettingsOf<Shared>;

using BiRelayModuleSettings = BiRelayModuleSettingsOf<RelayModuleSettings>;
using BiRelayModuleSettingsRead = BiRelayModuleSettingsOf<const RelayModuleSettings>;

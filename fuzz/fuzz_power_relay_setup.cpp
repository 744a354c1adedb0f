// The power-direction relay's setup files come from users and the Windows
// program (and any other module's file may be opened in its place), so
// reading one must take any bytes and keep every maximum, ratio, level,
// rate, setting, the pause and the watched input in range, and every angle
// finite; what is read saves as a file that reads back the same.

#include "SetupRoundTrip.h"

#include "common/IniFile.h"
#include "relays/PowerRelaySetupFile.h"

#include <cmath>
#include <cstdint>
#include <numbers>

namespace {

bool within(double value, double min, double max)
{
    return std::isfinite(value) && value >= min && value <= max;
}

void checkRanges(const PowerRelaySetup& setup)
{
    const SetupMaximums& m = setup.maximums;
    // The least maxima are the fields' steps as singles.
    CHECK(within(m.AC_Umax, double(0.01f), 100000) && within(m.AC_Imax, double(0.001f), 100000));
    CHECK(within(m.kU, 0.1, 10) && within(m.kI, 0.05, 10));
    CHECK(m.AC_Umax == double(float(m.AC_Umax)) && m.AC_Imax == double(float(m.AC_Imax)));
    const double uMax = m.AC_Umax * m.kU;
    const double iMax = m.AC_Imax * m.kI;
    const RelayDeviceLimits device;

    const PowerRelaySettings& s = setup.settings;
    CHECK(within(s.Unom, 0, uMax) && within(s.Usr, 0, uMax));
    CHECK(within(s.Inom, 0, iMax) && within(s.Isr, 0, iMax));
    CHECK(within(s.Ssr, 0, uMax * iMax));
    CHECK(within(s.fnom, 1, device.maxFrequency));
    CHECK(within(s.Tsr, 0, 5) && within(s.Tvz, 0, 5) && within(s.Tper, 0, 5));
    CHECK(within(s.Kvz, 0, 2) && within(s.kS, 0, 100));
    for (double angle : {s.Phi, s.Phi_delta, s.Phi_min, s.Phi_max})
        CHECK(std::isfinite(angle) && std::fabs(angle) < 2 * std::numbers::pi);
    CHECK(within(s.Levels[0], 0, uMax) && within(s.Levels[2], 0, uMax));
    CHECK(within(s.Levels[1], 0, iMax) && within(s.Levels[3], 0, iMax));
    CHECK(within(s.Levels[4], 0, 0.2 * device.fullScale[0] * m.kU));
    CHECK(within(s.Levels[5], 0, 0.2 * device.fullScale[1] * m.kI));
    CHECK(within(s.dPhi, -0.2 * std::numbers::pi, 0.2 * std::numbers::pi));
    // 1..5 s in steps of 2 ms: a timer that fires.
    CHECK(s.PauseInterval >= 500 && s.PauseInterval <= 2500);
    CHECK(setup.watchedInput >= 0 && setup.watchedInput <= 3);
}

QByteArray saved(const PowerRelaySetup& setup)
{
    IniFile ini;
    writePowerRelaySetup(ini, setup);
    return ini.toBytes();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return checkSetupRoundTrip(
        data, size, [](const IniFile& ini) { return readPowerRelaySetup(ini, 0); }, checkRanges, saved);
}

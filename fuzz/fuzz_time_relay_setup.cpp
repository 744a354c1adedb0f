// The time relay's setup files come from users and the Windows program (and
// any other module's file may be opened in its place), so reading one must
// take any bytes and keep every kind, phase, debounce, output time and level
// in range; what is read saves as a file that reads back the same.

#include "SetupRoundTrip.h"

#include "common/IniFile.h"
#include "relays/TimeRelaySetupFile.h"

#include <cmath>
#include <cstdint>

namespace {

bool within(double value, double min, double max)
{
    return std::isfinite(value) && value >= min && value <= max;
}

void checkRanges(const TimeRelaySetup& s)
{
    CHECK(s.currentKind == 0 || s.currentKind == 1);
    CHECK(s.relayKind >= 0 && s.relayKind <= 2);
    CHECK(s.relayKind != 2 || s.currentKind == 1);
    const RelayModuleSettings& r = s.settings;
    // Each phase and the debounce tick make a timer of at least 1 ms.
    CHECK(within(r.PhaseTime[0], 0.01, 600) && within(r.PhaseTime[1], 0.01, 600));
    CHECK(within(r.Debounce, 0.001, 0.5));
    for (int i = 0; i < 8; ++i)
        CHECK(within(r.OutputDelay[i], 0, 600) && within(r.OutputLength[i], 0, 600));
    for (int q = 0; q < 2; ++q) {
        CHECK(within(r.Ratio[q], 0.05, 10));
        CHECK(within(r.AcMax[q], 0.001, 300) && within(r.DcMax[q], 0.001, 300));
        for (int k = 0; k < 3; ++k)
            CHECK(within(r.DcLevel[k][q], 0, r.DcMax[q]) && within(r.AcLevel[k][q], 0, r.AcMax[q] * r.Ratio[q]));
    }
    for (const double f : r.Freq)
        CHECK(within(f, 0, 1000));
    // The U and I channels' frequencies are also the nominal field's: 1 Hz up.
    CHECK(within(r.Freq[0], 1, 1000) && within(r.Freq[1], 1, 1000));
}

QByteArray saved(const TimeRelaySetup& setup)
{
    IniFile ini;
    writeTimeRelaySetup(ini, setup);
    return ini.toBytes();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return checkSetupRoundTrip(
        data, size, [](const IniFile& ini) { return readTimeRelaySetup(ini); }, checkRanges, saved);
}

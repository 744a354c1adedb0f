// The delayed relay's setup files come from users and the Windows program
// (and any other module's file may be opened in its place), so reading one
// must take any bytes and keep every index, duration and level in range;
// what is read saves as a file that reads back the same.

#include "SetupRoundTrip.h"

#include "common/IniFile.h"
#include "relays/SlowRelaySetupFile.h"

#include <cmath>
#include <cstdint>

namespace {

bool within(double value, double min, double max)
{
    return std::isfinite(value) && value >= min && value <= max;
}

void checkRanges(const SlowRelaySetup& s)
{
    CHECK(s.watchedInput >= 0 && s.watchedInput <= 3);
    CHECK(s.currentKind == 0 || s.currentKind == 1);
    CHECK(s.relayKind >= 0 && s.relayKind <= 2);
    CHECK(s.relayKind != 2 || s.currentKind == 1);
    CHECK(s.repetitions >= 1 && s.repetitions <= 10);
    const RelayModuleSettings& r = s.settings;
    CHECK(within(r.Pause, 0, 600));
    CHECK(within(r.DropBackTime, 0, 600));
    for (int q = 0; q < 2; ++q) {
        CHECK(within(r.Ratio[q], 0.05, 10));
        CHECK(within(r.AcMax[q], 0.001, 1e5) && within(r.DcMax[q], 0.001, 1e5));
        for (int k = 0; k < 3; ++k)
            CHECK(within(r.DcLevel[k][q], 0, r.DcMax[q]) && within(r.AcLevel[k][q], 0, r.AcMax[q] * r.Ratio[q]));
    }
    for (const double f : r.Freq)
        CHECK(within(f, 0, 1000));
    // The U and I channels' frequencies are also the nominal field's: 1 Hz up.
    CHECK(within(r.Freq[0], 1, 1000) && within(r.Freq[1], 1, 1000));
    for (int c = 0; c < 2; ++c)
        for (int t = 0; t < 3; ++t) {
            CHECK(within(r.PulseTime[c][t], 0.01, 600) && std::isfinite(r.Nominal[c][t]));
            for (int st = 0; st < 2; ++st)
                CHECK(within(r.StepTime[c][t][st], 0, 600) && std::isfinite(r.TimeSetting[c][t][st])
                      && r.TimeSetting[c][t][st] <= 600);
        }
}

QByteArray saved(const SlowRelaySetup& setup)
{
    IniFile ini;
    writeSlowRelaySetup(ini, setup);
    return ini.toBytes();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RelayModuleSettings current;
    current.resetDelayed({});
    return checkSetupRoundTrip(
        data, size, [&current](const IniFile& ini) { return readSlowRelaySetup(ini, current, 0); }, checkRanges,
        saved);
}

// The simple relay's setup files come from users and the Windows program
// (and a manual-control file may be opened in its place), so reading one
// must take any bytes and keep every index and value in range; what is read
// saves as a file that reads back the same.

#include "SetupRoundTrip.h"

#include "common/IniFile.h"
#include "relays/SimpleRelaySetupFile.h"

#include <cmath>
#include <cstdint>

namespace {

void checkRanges(const SimpleRelaySetup& s)
{
    CHECK(s.watchedInput >= 0 && s.watchedInput <= 3);
    CHECK(s.currentKind == 0 || s.currentKind == 1);
    CHECK(s.relayKind >= 0 && s.relayKind <= 2);
    CHECK(s.repetitions >= 1 && s.repetitions <= 10);
    const RelayModuleSettings& r = s.settings;
    CHECK(std::isfinite(r.Pause) && r.Pause >= 0);
    for (int c = 0; c < 2; ++c) {
        CHECK(std::isfinite(r.Ratio[c]) && r.Ratio[c] > 0);
        CHECK(std::isfinite(r.AcMax[c]) && r.AcMax[c] > 0 && std::isfinite(r.DcMax[c]) && r.DcMax[c] > 0);
        for (int q = 0; q < 3; ++q) {
            CHECK(std::isfinite(r.RampTime[c][q]) && r.RampTime[c][q] >= 0);
            CHECK(std::isfinite(r.ReturnRatio[c][q]) && std::isfinite(r.Nominal[c][q]));
            for (int k = 0; k < 2; ++k)
                CHECK(std::isfinite(r.StepFactor[c][q][k]) && std::isfinite(r.PreFactor[c][q][k])
                      && std::isfinite(r.TimeSetting[c][q][k]));
        }
    }
    for (const double f : r.Freq)
        CHECK(std::isfinite(f));
}

QByteArray saved(const SimpleRelaySetup& setup)
{
    IniFile ini;
    writeSimpleRelaySetup(ini, setup);
    return ini.toBytes();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RelayModuleSettings current;
    current.resetSimple({});
    return checkSetupRoundTrip(
        data, size, [&current](const IniFile& ini) { return readSimpleRelaySetup(ini, current, 0); }, checkRanges,
        saved);
}

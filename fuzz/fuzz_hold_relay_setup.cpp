// The hold relay's setup files come from users and the Windows program (and
// any other module's file may be opened in its place), so reading one must
// take any bytes and keep every count, index, level, time and dwell in
// range; what is read saves as a file that reads back the same.

#include "SetupRoundTrip.h"

#include "common/IniFile.h"
#include "relays/HoldRelaySetupFile.h"

#include <cmath>
#include <cstdint>

namespace {

bool within(double value, double min, double max)
{
    return std::isfinite(value) && value >= min && value <= max;
}

// A duration the file may give as 0 (the run times a 0 itself), otherwise
// within its field's range.
bool zeroOrWithin(double value, double min, double max)
{
    return value == 0.0 || within(value, min, max);
}

void checkRanges(const HoldRelaySetup& s)
{
    CHECK(s.dOutCount >= 1 && s.dOutCount <= 4);
    CHECK(s.relayKind == 0 || s.relayKind == 1);
    CHECK(s.watchedInput >= 0 && s.watchedInput <= 3);
    CHECK(s.repetitions >= 1 && s.repetitions <= 10);
    const RelayModuleSettings& r = s.settings;
    // The least maxima are the fields' steps as singles.
    CHECK(within(r.DcMax[0], double(0.01f), 300) && within(r.DcMax[1], double(0.001f), 40));
    for (int x = 0; x < 2; ++x) {
        for (int k = 0; k < 2; ++k)
            CHECK(within(r.DcSetting[k][x], 0, r.DcMax[x]));
        // A negative step would ramp away from the end for ever.
        for (int k = 0; k < 3; ++k)
            CHECK(within(r.DcLevel[k][x], 0, r.DcMax[x]));
        CHECK(within(r.Nominal[0][x], 0, r.DcMax[x]));
        for (int j = 0; j < 2; ++j) {
            CHECK(within(r.TimeSetting[0][x][j], 0, 600));
            CHECK(zeroOrWithin(r.StepTime[0][x][j], 0.01, 600));
        }
    }
    CHECK(zeroOrWithin(r.Pause, 1, 600));
    CHECK(within(r.DropBackTime, 0, 600));
}

QByteArray saved(const HoldRelaySetup& setup)
{
    IniFile ini;
    writeHoldRelaySetup(ini, setup);
    return ini.toBytes();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return checkSetupRoundTrip(
        data, size,
        [](const IniFile& ini) {
            RelayModuleSettings fresh;
            fresh.resetHold({});
            return readHoldRelaySetup(ini, fresh, 0);
        },
        checkRanges, saved);
}

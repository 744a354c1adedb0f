// The bistable relay's setup files come from users and the Windows program
// (and any other module's file may be opened in its place), so reading one
// must take any bytes and keep every index, count, level, time and dwell in
// range; what is read saves as a file that reads back the same.

#include "SetupRoundTrip.h"

#include "common/IniFile.h"
#include "relays/BiRelaySetupFile.h"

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

void checkRanges(const BiRelaySetup& s)
{
    CHECK(s.currentKind == 0 || s.currentKind == 1);
    CHECK(s.watchedInput >= 0 && s.watchedInput <= 3);
    CHECK(s.repetitions >= 1 && s.repetitions <= 10);
    const RelayModuleSettings& r = s.settings;
    // The voltage maxima within the test set's, the ratio within its field;
    // the current maxima and kI within the frame's ranges.
    CHECK(within(r.DcMax[0], double(0.01f), 300) && within(r.AcMax[0], double(0.01f), 300));
    CHECK(within(r.Ratio[0], double(0.1f), 10));
    CHECK(within(r.DcMax[1], 0.001, 100000) && within(r.AcMax[1], 0.001, 100000));
    CHECK(within(r.Ratio[1], 0.05, 10));
    const double dcLimit[2] = {r.DcMax[0], r.DcMax[1]};
    const double acLimit[2] = {r.AcMax[0] * r.Ratio[0], r.AcMax[1] * r.Ratio[1]};
    CHECK(within(r.Freq[0], 1, 1000));
    for (int i = 0; i < 2; ++i) {
        CHECK(within(r.DcSetting[i][0], 0, dcLimit[0]));
        CHECK(within(r.AcSetting[i][0], 0, acLimit[0]));
        for (int j = 0; j < 2; ++j) {
            CHECK(std::isfinite(r.TimeSetting[i][0][j]) && r.TimeSetting[i][0][j] <= 600);
            CHECK(zeroOrWithin(r.StepTime[i][0][j], 0.01, 600));
        }
    }
    CHECK(within(r.Nominal[0][0], 0, dcLimit[0]) && within(r.Nominal[1][0], 0, acLimit[0]));
    // A negative step would ramp away from the end for ever.
    for (int k = 0; k < 3; ++k)
        for (int q = 0; q < 2; ++q)
            CHECK(within(r.DcLevel[k][q], 0, dcLimit[q]) && within(r.AcLevel[k][q], 0, acLimit[q]));
    CHECK(zeroOrWithin(r.Pause, 1, 600));
}

QByteArray saved(const BiRelaySetup& setup)
{
    IniFile ini;
    writeBiRelaySetup(ini, setup);
    return ini.toBytes();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return checkSetupRoundTrip(
        data, size,
        [](const IniFile& ini) {
            RelayModuleSettings fresh;
            fresh.resetBistable({});
            return readBiRelaySetup(ini, fresh, 0);
        },
        checkRanges, saved);
}

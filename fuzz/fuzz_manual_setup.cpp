// Manual control's setup files come from users, other tools and the Windows
// program, so reading one must take any bytes and hold every value within
// its field's range; what is read saves as a file that reads back the same.

#include "SetupRoundTrip.h"

#include "common/IniFile.h"
#include "app/DiscreteSetup.h"
#include "manual/ManualSetupFile.h"

#include <cmath>
#include <cstdint>

namespace {

bool within(double value, double low, double high)
{
    return std::isfinite(value) && value >= low && value <= high;
}

void checkRanges(const ManualSetup& s, const ManualSetupBounds& bounds)
{
    const SetupMaximums& m = s.maximums;
    for (const double v : {m.AC_Umax, m.AC_Imax, m.DC_Umax, m.DC_Imax, m.kU, m.kI})
        CHECK(std::isfinite(v) && v > 0);
    for (const float step : s.steps)
        CHECK(std::isfinite(step) && step >= 0);
    CHECK(s.generationMode >= 0 && s.generationMode <= 2);
    CHECK(s.ramp.tab == 0 || s.ramp.tab == 1);
    for (const ManualVector& v : s.vector) {
        CHECK(within(v.phase, -2 * M_PI, 2 * M_PI));
        CHECK(v.x >= 0 && v.x <= bounds.diagramWidth && v.y >= 0 && v.y <= bounds.diagramWidth);
        CHECK(std::isfinite(v.dc));
    }
    for (int i = 0; i < 6; ++i)
        for (const double v : {s.ramp.dc[i], s.ramp.ac[i], s.ramp.phase[i], s.ramp.frequency[i]})
            CHECK(std::isfinite(v));
}

// A manual-control file holds its discrete section beside the setup.
struct ManualFile {
    ManualSetup setup;
    DiscreteSection discrete;
};

QByteArray saved(const ManualFile& file)
{
    IniFile ini;
    writeManualSetup(ini, file.setup);
    writeDiscreteSection(ini, file.discrete.config, file.discrete.names, file.discrete.DOut);
    return ini.toBytes();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const ManualSetupBounds bounds;
    return checkSetupRoundTrip(
        data, size,
        [&bounds](const IniFile& ini) { return ManualFile{readManualSetup(ini, bounds), readDiscreteSection(ini)}; },
        [&bounds](const ManualFile& file) { checkRanges(file.setup, bounds); }, saved);
}

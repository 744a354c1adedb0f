// Manual control's setup files come from users, other tools and the Windows
// program, so reading one must take any bytes and hold every value within
// its field's range; what is read saves as a file that reads back the same.

#include "FuzzCheck.h"

#include "common/IniFile.h"
#include "manual/DiscreteSetup.h"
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

QByteArray saved(const ManualSetup& setup, const DiscreteSection& discrete)
{
    IniFile ini;
    writeManualSetup(ini, setup);
    writeDiscreteSection(ini, discrete.config, discrete.names, discrete.DOut);
    return ini.toBytes();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 64 * 1024)
        return 0;
    IniFile file;
    file.loadFromBytes(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    const ManualSetupBounds bounds;
    const ManualSetup setup = readManualSetup(file, bounds);
    checkRanges(setup, bounds);
    const DiscreteSection discrete = readDiscreteSection(file);

    // Saving what was read and loading it again gives the same file.
    const QByteArray once = saved(setup, discrete);
    IniFile reread;
    reread.loadFromBytes(once);
    const ManualSetup again = readManualSetup(reread, bounds);
    checkRanges(again, bounds);
    CHECK(saved(again, readDiscreteSection(reread)) == once);
    return 0;
}

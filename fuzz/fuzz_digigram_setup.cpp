// The digigrams setup files come from users, the Windows program and other
// tools (complex mode reads them as well), so reading one must take any
// bytes, keep the ratios and the maxima within their ranges, the channel
// numbers at -1 or above, the scales and shifts within what their cells
// take, let no number that is not finite through, and save as a file that
// reads back the same.

#include "SetupRoundTrip.h"

#include "common/IniFile.h"
#include "waveforms/DigigramSetupFile.h"

#include <cmath>
#include <cstdint>

namespace {

bool within(double value, double min, double max)
{
    return std::isfinite(value) && value >= min && value <= max;
}

void checkRanges(const DigigramSetup& s)
{
    // The maxima are single precision: their least is the float nearest the range's.
    CHECK(within(s.Maxima[0], 0.01f, 100000) && within(s.Maxima[1], 0.001f, 100000));
    CHECK(within(s.Ratios[0], 0.1, 10) && within(s.Ratios[1], 0.05, 10));
    for (const DigigramSetupChannel& channel : s.channels) {
        CHECK(channel.ChNumber >= -1);
        CHECK(within(channel.Scale, 0, DigigramSetupLimits::MaxScale));
        CHECK(within(channel.Skew, -DigigramSetupLimits::MaxSkew, DigigramSetupLimits::MaxSkew));
    }
}

QByteArray saved(const DigigramSetup& setup)
{
    IniFile ini;
    writeDigigramSetup(ini, setup);
    return ini.toBytes();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return checkSetupRoundTrip(
        data, size, [](const IniFile& ini) { return readDigigramSetup(ini); }, checkRanges, saved);
}

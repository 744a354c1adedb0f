// Complex-mode program files come from users and the Windows program, and
// name other files to open: reading one must take any bytes, keep the
// maxima and ratios within their ranges, bound the regime count, give only
// regime types (or 0), let no time that is not finite through, and save as
// a file that reads back the same.

#include "SetupRoundTrip.h"

#include "common/IniFile.h"
#include "waveforms/ModeListFile.h"

#include <cmath>
#include <cstdint>

namespace {

bool within(double value, double min, double max)
{
    return std::isfinite(value) && value >= min && value <= max;
}

bool isRegimeType(uint8_t type)
{
    for (uint8_t known : {0, 85, 90, 51, 163, 58, 170})
        if (type == known)
            return true;
    return false;
}

void checkRanges(const ModeList& list)
{
    // The maxima are single precision: their least is the float nearest the range's.
    CHECK(within(list.Maxima[0], 0.01f, 100000) && within(list.Maxima[1], 0.001f, 100000));
    CHECK(within(list.Ratios[0], 0.1, 10) && within(list.Ratios[1], 0.05, 10));
    CHECK(list.Modes.size() <= size_t(ModeListLimits::Modes));
    for (const ModeListEntry& entry : list.Modes) {
        CHECK(isRegimeType(entry.Type));
        CHECK(!entry.Time || std::isfinite(*entry.Time));
    }
}

QByteArray saved(const ModeList& list)
{
    IniFile ini;
    writeModeList(ini, list);
    return ini.toBytes();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return checkSetupRoundTrip(
        data, size, [](const IniFile& ini) { return readModeList(ini); }, checkRanges, saved);
}

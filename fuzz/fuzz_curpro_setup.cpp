// The current-protection setup files come from users and the Windows program
// (and any other module's file may be opened in its place), so reading one
// must take any bytes, keep every parameter, characteristic and table point
// within what the window's fields and editors admit, bound the counts, and
// save as a file that reads back the same.

#include "SetupRoundTrip.h"

#include "common/IniFile.h"
#include "curpro/CurProSetupFile.h"

#include <cmath>
#include <cstdint>
#include <numbers>

namespace {

bool within(double value, double min, double max)
{
    return std::isfinite(value) && value >= min && value <= max;
}

void checkRanges(const CurProSetup& s)
{
    const CurProParams& p = s.params;
    // The maxima are single precision: their least is the float nearest the field's.
    CHECK(within(p.AC_Umax, 0.01f, 300) && within(p.AC_Imax, 0.001f, 40));
    CHECK(within(p.kU, 0.1, 10) && within(p.kI, 0.05, 10));
    const double current = p.currentLimit();
    CHECK(within(p.U, 0, p.kU * p.AC_Umax));
    for (const double I : {p.Istart, p.Imin, p.Imax, p.Idelta, p.ErAbs0})
        CHECK(within(I, 0, current));
    for (const double t : {p.Tstart, p.Tmax, p.ErAbs1})
        CHECK(within(t, 0, 600));
    // A file's 0 stays 0: the run pauses 1 s for it.
    CHECK(p.Pause == 0 || within(p.Pause, 0.01, 600));
    CHECK(within(p.f, 0.01, 1000));
    CHECK(within(p.ErPct0, 0, 100) && within(p.ErPct1, 0, 100));
    CHECK(std::isfinite(p.phi) && std::abs(p.phi) < 2 * std::numbers::pi);
    CHECK(s.curDIn >= 0 && s.curDIn < 4);
    CHECK(s.chars.size() <= size_t(CurProSetupLimits::Characteristics));
    size_t points = 0;
    for (const TCharRow& row : s.chars) {
        CHECK(row.Type >= 0 && row.Type < CharType::Count);
        CHECK(within(row.I, 0, current) && within(row.T, 0, 600));
        for (const double k : row.k)
            CHECK(std::isfinite(k));
        CHECK(row.Type == CharType::Table || row.Points.empty());
        CHECK(row.Points.size() <= size_t(CurProSetupLimits::TablePoints));
        points += row.Points.size();
        for (const TCharPoint& point : row.Points)
            CHECK(within(point.X, 0, current) && within(point.Y, 0, 600));
    }
    CHECK(points <= size_t(CurProSetupLimits::TotalPoints));
}

QByteArray saved(const CurProSetup& setup)
{
    IniFile ini;
    writeCurProSetup(ini, setup);
    return ini.toBytes();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return checkSetupRoundTrip(
        data, size, [](const IniFile& ini) { return readCurProSetup(ini, CurProSetup{}, CurProDeviceLimits{}); },
        checkRanges, saved);
}

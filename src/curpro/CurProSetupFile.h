#pragma once

#include "curpro/CharRow.h"
#include "curpro/CurProParams.h"

#include <QString>

class IniFile;

// The current-protection module's whole setup as its file ("CurPro") keeps
// it: the header fields, the maxima, ratios and test parameters, the band
// switch, the watched input and the characteristics with their tables.
struct CurProSetup {
    QString header[5]; // Organization, Station, Connection, Device, Tester
    CurProParams params;
    bool bError = true;
    int curDIn = 0;
    TCharList chars;
};

// Bounds no real setup reaches; they keep a damaged count from allocating
// without end.
namespace CurProSetupLimits {
inline constexpr int Characteristics = 100;
inline constexpr int TablePoints = 200;
// All tables of a setup together.
inline constexpr int TotalPoints = 2000;
} // namespace CurProSetupLimits

// Every key in the order the Windows program wrote them; the maxima from
// their single-precision values. Sections and keys already in ini stay,
// also characteristics and points beyond the ones written now.
void writeCurProSetup(IniFile& ini, const CurProSetup& setup);

// Reads every key with its default; bError and CurDIn default to current's,
// and a CurDIn outside the four inputs keeps current's as well. Every number
// is held to what the field or editor that sets it admits, as if typed:
// ratios, tolerances, times, frequency and currents to their fields'
// ranges, after the maxima are held to the test set's; an angle of a whole
// turn or more is reduced by whole turns. A type outside the thirteen reads
// as type 0. The first characteristic's current defaults to 1 A and its
// time to 1 s, as a new one gets them; each further one's current defaults
// to the previous current + 1 and is raised to that when below the previous
// one, its time defaults to the previous time. Currents are held to 0 up to
// the module's largest current, times to 0..600 s; a table's points default
// to its characteristic's current and time and are held the same way.
CurProSetup readCurProSetup(const IniFile& ini, const CurProSetup& current, const CurProDeviceLimits& device);

#include "curpro/CurProSetupFile.h"

#include "common/IniFile.h"
#include "common/SetupFileFrame.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

const QString Parameters = QStringLiteral("Parameters");

// The test parameters of [Parameters] in the order they are read; the file
// writes bError and CurDIn before them.
struct NumberKey {
    const char* key;
    double CurProParams::*member;
};
const NumberKey NumberKeys[] = {
    {"Pause", &CurProParams::Pause},   {"phi", &CurProParams::phi},       {"U", &CurProParams::U},
    {"f", &CurProParams::f},           {"Istart", &CurProParams::Istart}, {"Tstart", &CurProParams::Tstart},
    {"Imin", &CurProParams::Imin},     {"Imax", &CurProParams::Imax},     {"Idelta", &CurProParams::Idelta},
    {"Tmax", &CurProParams::Tmax},     {"ErPct0", &CurProParams::ErPct0}, {"ErAbs0", &CurProParams::ErAbs0},
    {"ErPct1", &CurProParams::ErPct1}, {"ErAbs1", &CurProParams::ErAbs1},
};

QString characteristicSection(size_t n)
{
    return QStringLiteral("Characteristic") + QString::number(n);
}

QString pointKey(size_t m, const char* axis)
{
    return QStringLiteral("Point") + QString::number(m) + QLatin1String(axis);
}

QString coefficientKey(size_t i)
{
    return QStringLiteral("k") + QString::number(i);
}

const CurProField& fieldOf(double CurProParams::*member)
{
    const std::vector<CurProField>& fields = curProFields();
    return *std::find_if(fields.begin(), fields.end(), [&](const CurProField& f) { return f.member == member; });
}

// A value as the field of member would hold it when typed (with Enter, the
// wider of its two ranges), without touching params; fallback where the
// field would refuse it.
double heldAs(double CurProParams::*member, double value, double fallback, const CurProParams& params,
              const CurProDeviceLimits& device)
{
    CurProParams scratch = params;
    if (!acceptCurProField(fieldOf(member), value, true, scratch, device).store)
        return fallback;
    return scratch.*member;
}

// The angle field keeps an angle within one turn either way; a file's angle
// of a whole turn or more is brought to the same direction within half a
// turn, which stays put however often it is saved and read.
double heldAngle(double radians)
{
    const double turn = 2 * std::numbers::pi;
    if (std::abs(radians) < turn)
        return radians;
    return std::remainder(radians, turn) + 0.0;
}

void readParameters(const IniFile& ini, CurProParams& p, const CurProDeviceLimits& device)
{
    const CurProParams defaults;
    for (const NumberKey& k : NumberKeys) {
        const double value = ini.ReadFloat(Parameters, QLatin1String(k.key), defaults.*k.member);
        if (k.member == &CurProParams::phi)
            p.phi = heldAngle(value);
        else if (k.member == &CurProParams::Pause && value == 0)
            p.Pause = 0; // the run's 1 s pause, not the field's least 0.01 s
        else
            p.*k.member = heldAs(k.member, value, defaults.*k.member, p, device);
    }
}

// The characteristic editors take a current from 0 up to the module's
// largest current and a time from 0 up to the largest Tmax.
double heldCurrent(double value, const CurProParams& p, const CurProDeviceLimits& device)
{
    return heldAs(&CurProParams::Imax, value, 0, p, device);
}

double heldTime(double value, const CurProParams& p, const CurProDeviceLimits& device)
{
    return heldAs(&CurProParams::Tmax, value, 0, p, device);
}

TCharRow readCharacteristic(const IniFile& ini, size_t n, const TCharRow* previous, const CurProParams& p,
                            const CurProDeviceLimits& device, int& pointsLeft)
{
    using namespace SetupValue;
    const QString section = characteristicSection(n);
    TCharRow row;
    row.Type = readChoice(ini, section, QStringLiteral("Type"), 0, CharType::Count);
    // The first characteristic has nothing to follow: it defaults as a new
    // one on an empty list does, and any current the editor admits stands.
    const double previousI = previous ? previous->I : 0;
    const double defaultI = previous ? previous->I + 1 : 1;
    double I = ini.ReadFloat(section, QStringLiteral("I"), defaultI);
    if (previous && I < previousI)
        I = previousI + 1;
    row.I = heldCurrent(I, p, device);
    row.T = heldTime(ini.ReadFloat(section, QStringLiteral("T"), previous ? previous->T : 1), p, device);
    for (size_t i = 0; i < row.k.size(); ++i)
        row.k[i] = ini.ReadFloat(section, coefficientKey(i), 0);
    if (row.Type != CharType::Table)
        return row;
    const int count = readInt(ini, section, QStringLiteral("Points_Count"), 0, 0,
                              std::min(CurProSetupLimits::TablePoints, pointsLeft));
    pointsLeft -= count;
    row.Points.reserve(size_t(count));
    for (size_t m = 0; m < size_t(count); ++m) {
        TCharPoint point;
        point.X = heldCurrent(ini.ReadFloat(section, pointKey(m, "_X"), row.I), p, device);
        point.Y = heldTime(ini.ReadFloat(section, pointKey(m, "_Y"), row.T), p, device);
        row.Points.push_back(point);
    }
    return row;
}

SetupHeader headerOf(const CurProSetup& setup)
{
    return {setup.header[0], setup.header[1], setup.header[2], setup.header[3], setup.header[4], {}, {}, {}, {}};
}

SetupFileFrame frame()
{
    return SetupFileFrame(setupFrameLayout(SetupUnit::CurPro));
}

} // namespace

void writeCurProSetup(IniFile& ini, const CurProSetup& setup)
{
    using namespace SetupValue;
    const CurProParams& p = setup.params;
    SetupMaximums maximums;
    maximums.AC_Umax = p.AC_Umax;
    maximums.AC_Imax = p.AC_Imax;
    maximums.kU = p.kU;
    maximums.kI = p.kI;
    frame().write(ini, headerOf(setup), maximums);

    writeBool(ini, Parameters, QStringLiteral("bError"), setup.bError);
    writeInt(ini, Parameters, QStringLiteral("CurDIn"), setup.curDIn);
    for (const NumberKey& k : NumberKeys)
        writeFloat(ini, Parameters, QLatin1String(k.key), p.*k.member);
    writeInt(ini, Parameters, QStringLiteral("CharCount"), int(setup.chars.size()));

    for (size_t n = 0; n < setup.chars.size(); ++n) {
        const TCharRow& row = setup.chars[n];
        const QString section = characteristicSection(n);
        writeInt(ini, section, QStringLiteral("Type"), row.Type);
        writeFloat(ini, section, QStringLiteral("I"), row.I);
        writeFloat(ini, section, QStringLiteral("T"), row.T);
        for (size_t i = 0; i < row.k.size(); ++i)
            writeFloat(ini, section, coefficientKey(i), row.k[i]);
        if (row.Type != CharType::Table)
            continue;
        writeInt(ini, section, QStringLiteral("Points_Count"), int(row.Points.size()));
        for (size_t m = 0; m < row.Points.size(); ++m) {
            writeFloat(ini, section, pointKey(m, "_X"), row.Points[m].X);
            writeFloat(ini, section, pointKey(m, "_Y"), row.Points[m].Y);
        }
    }
}

CurProSetup readCurProSetup(const IniFile& ini, const CurProSetup& current, const CurProDeviceLimits& device)
{
    using namespace SetupValue;
    CurProSetup setup;
    const SetupFileFrame f = frame();
    const SetupHeader header = f.readHeader(ini);
    setup.header[0] = header.Organization;
    setup.header[1] = header.Station;
    setup.header[2] = header.Connection;
    setup.header[3] = header.Device;
    setup.header[4] = header.Tester;

    // The maxima first: the voltage and the currents are held within them.
    CurProParams& p = setup.params;
    const SetupMaximums maximums = f.readMaximums(ini);
    p.AC_Umax = static_cast<float>(maximums.AC_Umax);
    p.AC_Imax = static_cast<float>(maximums.AC_Imax);
    p.kU = maximums.kU;
    p.kI = maximums.kI;
    applyCurProDeviceLimits(p, device);
    readParameters(ini, p, device);

    setup.bError = readBool(ini, Parameters, QStringLiteral("bError"), current.bError);
    setup.curDIn = readChoice(ini, Parameters, QStringLiteral("CurDIn"), current.curDIn, 4);

    const int count = readInt(ini, Parameters, QStringLiteral("CharCount"), 0, 0, CurProSetupLimits::Characteristics);
    int pointsLeft = CurProSetupLimits::TotalPoints;
    setup.chars.reserve(size_t(count));
    for (size_t n = 0; n < size_t(count); ++n) {
        const TCharRow* previous = setup.chars.empty() ? nullptr : &setup.chars.back();
        setup.chars.push_back(readCharacteristic(ini, n, previous, p, device, pointsLeft));
    }
    applyCurProDeviceLimits(p, device);
    return setup;
}

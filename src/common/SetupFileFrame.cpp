/*
 * Reads and writes the part that setup files share: the texts of the Head section and the limits
 * of the Maximums section. setupFrameLayout turns a unit name into flags, and write, readHeader
 * and readMaximums test the same flags, so a group of keys left out on writing is also not looked
 * for on reading. Numbers are checked when they are read, not when they are written. For saving,
 * openForSave loads the file under that name into the IniFile, write then sets the keys, and save
 * stores the result.
 */
#include "common/SetupFileFrame.h"

#include "common/FileReasonTexts.h"
#include "common/FileRead.h"
#include "common/FileSave.h"
#include "common/IniFile.h"
#include "common/Numbers.h"

#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cmath>

namespace {

// Reading and writing share these section names, so changing one here would stop existing files
// from being read.
const QString Head = QStringLiteral("Head");
const QString Maximums = QStringLiteral("Maximums");

} // namespace

double SetupRange::clamp(double value) const
{
    // NaN compares false with both bounds, so std::clamp would hand it back unchanged; it becomes
    // the lower bound instead. Infinities need no such case, as they end at the nearer bound. The
    // range must have min not above max.
    if (std::isnan(value))
        return min;
    return std::clamp(value, min, max);
}

namespace SetupValue {

// The default passes through the clamp too: with a range of 0 to 10 and a default of 12, a missing
// key gives 10.
double readFloat(const IniFile& ini, const QString& section, const QString& key, double def, SetupRange range)
{
    return range.clamp(ini.ReadFloat(section, key, def));
}

// For values without a range: NaN or an infinity gives the default, which is itself returned
// unchecked.
double readFiniteFloat(const IniFile& ini, const QString& section, const QString& key, double def)
{
    const double value = ini.ReadFloat(section, key, def);
    return std::isfinite(value) ? value : def;
}

void writeFloat(IniFile& ini, const QString& section, const QString& key, double value)
{
    ini.WriteFloat(section, key, value);
}

// Out-of-range numbers move to the nearer bound, the default included; min must not exceed max, or
// std::clamp is undefined.
int readInt(const IniFile& ini, const QString& section, const QString& key, int def, int min, int max)
{
    return std::clamp(ini.ReadInteger(section, key, def), min, max);
}

void writeInt(IniFile& ini, const QString& section, const QString& key, int value)
{
    ini.WriteInteger(section, key, value);
}

int readChoice(const IniFile& ini, const QString& section, const QString& key, int def, int count)
{
    const int value = ini.ReadInteger(section, key, def);
    // An index outside the list falls back to the default, not to the nearest entry, since
    // neighbouring choices need not be alike. With count 3, a stored 3 or -1 gives def. The
    // default is not checked, so the caller must pass a valid one.
    return value >= 0 && value < count ? value : def;
}

// The code travels through a signed int, and the casts keep all 32 bits: 0xFFFFFFFF is written by
// writeCode as -1 and comes back as 0xFFFFFFFF.
uint32_t readCode(const IniFile& ini, const QString& section, const QString& key, uint32_t def)
{
    return static_cast<uint32_t>(ini.ReadInteger(section, key, static_cast<int>(def)));
}

void writeCode(IniFile& ini, const QString& section, const QString& key, uint32_t code)
{
    ini.WriteInteger(section, key, static_cast<int>(code));
}

bool readBool(const IniFile& ini, const QString& section, const QString& key, bool def)
{
    return ini.ReadBool(section, key, def);
}

void writeBool(IniFile& ini, const QString& section, const QString& key, bool value)
{
    ini.WriteBool(section, key, value);
}

} // namespace SetupValue

SetupFrameLayout setupFrameLayout(const QString& unit)
{
    // Maxima by module: AC only where the module drives no DC, DC only where
    // it drives no AC, and no ratios in the hold-relay module.
    struct Row {
        const QString* unit;
        bool relay;
        bool ac;
        bool dc;
        bool ratios;
    };
    const Row rows[] = {
        {&SetupUnit::ManualMode, false, true, true, true},    {&SetupUnit::SimpleRelays, true, true, true, true},
        {&SetupUnit::SlowRelays, true, true, true, true},     {&SetupUnit::TimeRelay, true, true, true, true},
        {&SetupUnit::BistableRelay, true, true, true, true},  {&SetupUnit::PowerRelay, true, true, false, true},
        {&SetupUnit::HoldingRelay, true, false, true, false}, {&SetupUnit::CurPro, false, true, false, true},
        {&SetupUnit::Harmonics, false, false, true, true},    {&SetupUnit::Comtrade, false, false, true, true},
        {&SetupUnit::ComplexMode, false, false, true, true},
    };
    for (const Row& row : rows) {
        // Case is ignored in the match, but the layout returned carries the table's own spelling,
        // which write then puts into the file.
        if (row.unit->compare(unit, Qt::CaseInsensitive) == 0)
            return {*row.unit, row.relay, row.ac, row.dc, row.ratios};
    }
    // An unlisted or empty unit keeps its name as given and gets AC, DC and ratios, but no relay
    // texts.
    return {unit, false, true, true, true};
}

SetupFileFrame::SetupFileFrame(SetupFrameLayout layout, SetupMaximums defaults, SetupMaximumRanges ranges)
    : layout_(std::move(layout)), defaults_(defaults), ranges_(ranges)
{
}

// Sets only the keys of the groups the layout has, and removes none. For HoldingRelay these are
// the common and relay texts and the DC pair, with no AC limits, kU or kI.
void SetupFileFrame::write(IniFile& ini, const SetupHeader& header, const SetupMaximums& m) const
{
    ini.WriteString(Head, QStringLiteral("Unit"), layout_.unit);
    ini.WriteString(Head, QStringLiteral("Organization"), header.Organization);
    ini.WriteString(Head, QStringLiteral("Station"), header.Station);
    ini.WriteString(Head, QStringLiteral("Connection"), header.Connection);
    ini.WriteString(Head, QStringLiteral("Device"), header.Device);
    ini.WriteString(Head, QStringLiteral("Tester"), header.Tester);
    if (layout_.relayHeader) {
        ini.WriteString(Head, QStringLiteral("RelayType"), header.RelayType);
        ini.WriteString(Head, QStringLiteral("OnScheme"), header.OnScheme);
        ini.WriteString(Head, QStringLiteral("Place"), header.Place);
        ini.WriteString(Head, QStringLiteral("Nominal"), header.Nominal);
    }
    const auto writeAc = [&] {
        ini.WriteFloat(Maximums, QStringLiteral("AC_Umax"), m.AC_Umax);
        ini.WriteFloat(Maximums, QStringLiteral("AC_Imax"), m.AC_Imax);
    };
    const auto writeDc = [&] {
        ini.WriteFloat(Maximums, QStringLiteral("DC_Umax"), m.DC_Umax);
        ini.WriteFloat(Maximums, QStringLiteral("DC_Imax"), m.DC_Imax);
    };
    // This test and the one after the AC pair exclude each other, so the DC pair is written at
    // most once, on the side dcMaximaFirst selects.
    if (layout_.dcMaxima && layout_.dcMaximaFirst)
        writeDc();
    if (layout_.acMaxima)
        writeAc();
    if (layout_.dcMaxima && !layout_.dcMaximaFirst)
        writeDc();
    if (layout_.ratios) {
        ini.WriteFloat(Maximums, QStringLiteral("kU"), m.kU);
        ini.WriteFloat(Maximums, QStringLiteral("kI"), m.kI);
    }
}

SetupHeader SetupFileFrame::readHeader(const IniFile& ini) const
{
    SetupHeader h;
    h.Organization = ini.ReadString(Head, QStringLiteral("Organization"), QString());
    h.Station = ini.ReadString(Head, QStringLiteral("Station"), QString());
    h.Connection = ini.ReadString(Head, QStringLiteral("Connection"), QString());
    h.Device = ini.ReadString(Head, QStringLiteral("Device"), QString());
    h.Tester = ini.ReadString(Head, QStringLiteral("Tester"), QString());
    if (layout_.relayHeader) {
        h.RelayType = ini.ReadString(Head, QStringLiteral("RelayType"), QString());
        h.OnScheme = ini.ReadString(Head, QStringLiteral("OnScheme"), QString());
        h.Place = ini.ReadString(Head, QStringLiteral("Place"), QString());
        h.Nominal = ini.ReadString(Head, QStringLiteral("Nominal"), QString());
    }
    return h;
}

SetupMaximums SetupFileFrame::readMaximums(const IniFile& ini) const
{
    using SetupValue::readFloat;
    // Starting from the defaults gives the groups outside the layout a value. Those stay as passed
    // to the constructor, while the groups read below are held to their ranges.
    SetupMaximums m = defaults_;
    if (layout_.acMaxima) {
        m.AC_Umax = readFloat(ini, Maximums, QStringLiteral("AC_Umax"), defaults_.AC_Umax, ranges_.acU);
        m.AC_Imax = readFloat(ini, Maximums, QStringLiteral("AC_Imax"), defaults_.AC_Imax, ranges_.acI);
    }
    if (layout_.dcMaxima) {
        m.DC_Umax = readFloat(ini, Maximums, QStringLiteral("DC_Umax"), defaults_.DC_Umax, ranges_.dcU);
        m.DC_Imax = readFloat(ini, Maximums, QStringLiteral("DC_Imax"), defaults_.DC_Imax, ranges_.dcI);
    }
    if (layout_.ratios) {
        m.kU = readFloat(ini, Maximums, QStringLiteral("kU"), defaults_.kU, ranges_.kU);
        m.kI = readFloat(ini, Maximums, QStringLiteral("kI"), defaults_.kI, ranges_.kI);
    }
    return m;
}

// Needs no layout, so it can be called first and its result given to setupFrameLayout.
QString SetupFileFrame::readUnit(const IniFile& ini)
{
    return ini.ReadString(Head, QStringLiteral("Unit"), QString());
}

bool SetupFileFrame::openForRead(IniFile& ini, const QString& path, ReadFailure* failure)
{
    return ini.loadFromFile(path, failure);
}

bool SetupFileFrame::openForSave(IniFile& ini, const QString& path, SaveFailure* failure)
{
    // A directory or another non-file under the name cannot be saved over.
    const QFileInfo info(path);
    // isDir follows symbolic links, so a link to a directory is refused here as well.
    if (info.isDir()) {
        if (failure)
            *failure = {EISDIR, fileErrorText(EISDIR)};
        return false;
    }
    // The reader's own reason: a FIFO or a device, a file too large, a
    // loop of links, a permission.
    ReadFailure why;
    // Loading comes before any change, so a failed read stops the save early. The reason arrives
    // as a ReadFailure and is copied field by field into the caller's SaveFailure, which may be
    // null.
    if (ini.loadFromFile(path, &why))
        return true;
    if (failure)
        *failure = {why.systemError, why.text};
    return false;
}

bool SetupFileFrame::save(const IniFile& ini, const QString& path, SaveFailure* failure)
{
    return ini.saveToFile(path, failure);
}

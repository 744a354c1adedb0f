/*
 * Writes the header and maxima of setup files into an in-memory IniFile, passes them through bytes
 * or a file in a temporary folder, and reads them back. The layout chosen by unit decides which
 * keys a SetupFileFrame handles, while static calls open, save and identify a file. Saving over an
 * existing file needs openForSave first, then write, then save, so that content outside the layout
 * is carried along. A LocaleGuard fixes the number format where the decimal separator matters.
 */
#include "common/SetupFileFrame.h"

#include "common/IniFile.h"
#include "support/LocaleGuard.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

const QString RelayFixture = QStringLiteral(KELVARY_TEST_DATA "/app/setups/simple-relay.ini");

// A file that cannot be opened gives the same empty array as an empty file, so a caller comparing
// two results has to check first that there is something in them.
QByteArray readBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The bytes of one section, from its header up to the next section.
QByteArray sectionBytes(const QByteArray& file, const QByteArray& name)
{
    const qsizetype start = file.indexOf("[" + name + "]");
    if (start < 0)
        return {};
    // The length takes in the line break before the next header but not its bracket. For a section
    // A at offset 0 holding the one line x=1, the match is at 8, so 8 + 2 - 0 = 10 bytes are
    // returned. Without a next header, -1 makes mid() run to the end.
    const qsizetype next = file.indexOf("\r\n[", start);
    return file.mid(start, next < 0 ? -1 : next + 2 - start);
}

// Each field is filled with a different value, so one that is lost or swapped shows up in the
// comparison. The Cyrillic text and the quotation marks test encoding and quoting as well.
SetupHeader sampleHeader()
{
    SetupHeader h;
    h.Organization = QStringLiteral("ООО \"Энерго\"");
    h.Station = QStringLiteral("ПС 110 кВ");
    h.Connection = QStringLiteral("Ввод 1");
    h.Device = QStringLiteral("РТ-40");
    h.Tester = QStringLiteral("Иванов");
    h.RelayType = QStringLiteral("РН-54");
    h.OnScheme = QStringLiteral("KV1");
    h.Place = QStringLiteral("Панель 3");
    h.Nominal = QStringLiteral("100 В");
    return h;
}

// Maxima as the windows hold them: single-precision values widened, and
// ratios typed with a few decimals.
SetupMaximums sampleMaximums()
{
    SetupMaximums m;
    // Widening keeps the float's error: 127.3f becomes about 127.300003051758. Its exact double
    // has more digits than are written, so the round trip compares it after narrowing back to
    // float; 12.345 below needs no such cast.
    m.AC_Umax = static_cast<double>(127.3f);
    m.AC_Imax = static_cast<double>(0.1f);
    m.DC_Umax = static_cast<double>(333.33f);
    m.DC_Imax = 12.345;
    m.kU = 0.1;
    m.kI = 7.77;
    return m;
}

} // namespace

// Every module's layout writes exactly the keys of its row, and what it
// writes reads back identically, in a point and a comma locale.
TEST(SetupFileFrame, EveryModuleRoundTripsItsOwnKeys)
{
    struct Case {
        QString unit;
        bool relay, ac, dc, ratios;
    };
    const Case cases[] = {
        {SetupUnit::ManualMode, false, true, true, true},     {SetupUnit::SimpleRelays, true, true, true, true},
        {SetupUnit::SlowRelays, true, true, true, true},      {SetupUnit::TimeRelay, true, true, true, true},
        {SetupUnit::BistableRelay, true, true, true, true},   {SetupUnit::PowerRelay, true, true, false, true},
        {SetupUnit::HoldingRelay, true, false, true, false},  {SetupUnit::CurPro, false, true, false, true},
        {SetupUnit::Harmonics, false, false, true, true},     {SetupUnit::Comtrade, false, false, true, true},
        {SetupUnit::ComplexMode, false, false, true, true},
    };
    for (const QLocale& locale : {QLocale::c(), QLocale(QLocale::Russian, QLocale::Russia)}) {
        const LocaleGuard guard(locale);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.unit.toStdString() + " " + locale.name().toStdString());
            const SetupFileFrame frame(setupFrameLayout(c.unit));
            IniFile ini;
            frame.write(ini, sampleHeader(), sampleMaximums());

            EXPECT_EQ(SetupFileFrame::readUnit(ini), c.unit);
            // List equality covers order as well as content, so an extra, missing or moved key
            // fails here.
            const QStringList expectedHead =
                c.relay ? QStringList{"Unit", "Organization", "Station", "Connection", "Device", "Tester", "RelayType",
                                      "OnScheme", "Place", "Nominal"}
                        : QStringList{"Unit", "Organization", "Station", "Connection", "Device", "Tester"};
            EXPECT_EQ(ini.ReadSection("Head"), expectedHead);
            QStringList expectedMax;
            if (c.ac)
                expectedMax << "AC_Umax" << "AC_Imax";
            if (c.dc)
                expectedMax << "DC_Umax" << "DC_Imax";
            if (c.ratios)
                expectedMax << "kU" << "kI";
            EXPECT_EQ(ini.ReadSection("Maximums"), expectedMax);

            // Through the bytes of the file, as a later load sees it.
            IniFile reread;
            reread.loadFromBytes(ini.toBytes());
            SetupHeader header = sampleHeader();
            // A layout without the relay fields neither writes nor fills them, so they are
            // expected empty although the sample given to write() had them set.
            if (!c.relay)
                header.RelayType = header.OnScheme = header.Place = header.Nominal = QString();
            EXPECT_EQ(frame.readHeader(reread), header);
            const SetupMaximums read = frame.readMaximums(reread);
            const SetupMaximums sample = sampleMaximums();
            const SetupMaximums defaults;
            // Single-precision maxima come back to the very same float
            // (15 digits of the widened value), typed doubles to the same double.
            auto single = [](double v) { return static_cast<float>(v); };
            EXPECT_EQ(single(read.AC_Umax), single(c.ac ? sample.AC_Umax : defaults.AC_Umax));
            EXPECT_EQ(single(read.AC_Imax), single(c.ac ? sample.AC_Imax : defaults.AC_Imax));
            EXPECT_EQ(single(read.DC_Umax), single(c.dc ? sample.DC_Umax : defaults.DC_Umax));
            EXPECT_EQ(read.DC_Imax, c.dc ? sample.DC_Imax : defaults.DC_Imax);
            EXPECT_EQ(read.kU, c.ratios ? sample.kU : defaults.kU);
            EXPECT_EQ(read.kI, c.ratios ? sample.kI : defaults.kI);
        }
    }
}

TEST(SetupFileFrame, WritesInTheUsersDecimalSeparator)
{
    const LocaleGuard guard(QLocale(QLocale::Russian, QLocale::Russia));
    IniFile ini;
    SetupFileFrame(setupFrameLayout(SetupUnit::ManualMode)).write(ini, {}, sampleMaximums());
    EXPECT_EQ(ini.ReadString("Maximums", "AC_Umax", {}), QStringLiteral("127,300003051758"));
    EXPECT_EQ(ini.ReadString("Maximums", "AC_Imax", {}), QStringLiteral("0,100000001490116"));
    EXPECT_EQ(ini.ReadString("Maximums", "kI", {}), QStringLiteral("7,77"));
}

// A damaged or foreign value never leaves the field's range; a missing or
// unparsable one gives the default.
TEST(SetupFileFrame, MaximaAreHeldWithinTheirRanges)
{
    const LocaleGuard guard(QLocale::c());
    struct Case {
        const char* key;
        const char* text; // nullptr: key missing
        double expected;
    };
    // Out of range goes to the nearest bound: AC_Umax 0 gives 0.01 and 1e300 gives 100000. Text
    // that is no number gives the default, and nan counts as such, so kI becomes 1 and not a
    // bound. A comma is accepted in the C locale too: 57,5 reads as 57.5.
    const Case cases[] = {
        {"AC_Umax", nullptr, 300.0},  {"AC_Umax", "abc", 300.0},   {"AC_Umax", "0", 0.01},
        {"AC_Umax", "-5", 0.01},      {"AC_Umax", "1e300", 100000.0}, {"AC_Umax", "57,5", 57.5},
        {"AC_Imax", "0", 0.001},      {"DC_Imax", "", 40.0},       {"kU", "0", 0.1},
        {"kU", "11", 10.0},           {"kI", "0", 0.05},           {"kI", "0.2", 0.2},
        {"kI", "nan", 1.0},           {"kU", "1.5.5", 1.0},
    };
    const SetupFileFrame frame(setupFrameLayout(SetupUnit::ManualMode));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + (c.text ? c.text : "(missing)"));
        IniFile ini;
        ini.WriteString("Head", "Unit", "ManualMode");
        if (c.text)
            ini.WriteString("Maximums", c.key, c.text);
        const SetupMaximums m = frame.readMaximums(ini);
        // Both arrays must keep the same order, since the index found by key picks the value. A
        // case whose key is not listed would check nothing, so a new key belongs in both.
        const double values[] = {m.AC_Umax, m.AC_Imax, m.DC_Umax, m.DC_Imax, m.kU, m.kI};
        const char* keys[] = {"AC_Umax", "AC_Imax", "DC_Umax", "DC_Imax", "kU", "kI"};
        for (int i = 0; i < 6; ++i) {
            if (QString::fromLatin1(keys[i]) == QLatin1String(c.key)) {
                EXPECT_EQ(values[i], c.expected);
            }
        }
    }
}

// Codes are 32-bit unsigned values kept in the file as signed decimals: 0xFFFFFFFF is written as
// -1 and 0x80000000 as -2147483648. Reading turns them back into the same bits, so both directions
// must change together.
TEST(SetupFileFrame, ValueHelpersKeepCodesAndRanges)
{
    const LocaleGuard guard(QLocale::c());
    IniFile ini;
    SetupValue::writeCode(ini, "S", "Code", 0xFFFFFFFFu);
    SetupValue::writeCode(ini, "S", "Big", 0x80000000u);
    EXPECT_EQ(ini.ReadString("S", "Code", {}), QStringLiteral("-1"));
    EXPECT_EQ(ini.ReadString("S", "Big", {}), QStringLiteral("-2147483648"));
    EXPECT_EQ(SetupValue::readCode(ini, "S", "Code", 7), 0xFFFFFFFFu);
    EXPECT_EQ(SetupValue::readCode(ini, "S", "Big", 7), 0x80000000u);
    EXPECT_EQ(SetupValue::readCode(ini, "S", "Missing", 21474836u), 21474836u);

    struct ChoiceCase {
        const char* text;
        int expected;
    };
    // With default 1 and a count of 3 the valid choices are 0 to 2. Other values fall back to the
    // default and are not clamped, so 3 gives 1 and not 2; 99999999999 does not fit an int and
    // ends the same way.
    for (const ChoiceCase& c : {ChoiceCase{"0", 0}, {"2", 2}, {"3", 1}, {"-1", 1}, {"99999999999", 1}, {"x", 1}}) {
        ini.WriteString("S", "Choice", c.text);
        EXPECT_EQ(SetupValue::readChoice(ini, "S", "Choice", 1, 3), c.expected) << c.text;
    }
    // Integers are clamped instead: within 0 to 1800, -3 becomes 0 and 2147483647 becomes 1800,
    // while ? is no number and gives the default 4.
    for (const ChoiceCase& c : {ChoiceCase{"5", 5}, {"-3", 0}, {"2147483647", 1800}, {"?", 4}}) {
        ini.WriteString("S", "Int", c.text);
        EXPECT_EQ(SetupValue::readInt(ini, "S", "Int", 4, 0, 1800), c.expected) << c.text;
    }
    ini.WriteString("S", "F", "-0.5");
    EXPECT_EQ(SetupValue::readFloat(ini, "S", "F", 1.0, {0.0, 10.0}), 0.0);
    EXPECT_EQ(SetupValue::readFloat(ini, "S", "Missing", 50.0, {1.0, 1000.0}), 50.0);
    SetupValue::writeBool(ini, "S", "B", true);
    EXPECT_EQ(ini.ReadString("S", "B", {}), QStringLiteral("1"));
    EXPECT_TRUE(SetupValue::readBool(ini, "S", "B", false));
    // NaN compares false with both bounds, so plain comparisons would let it through; clamp has to
    // return the lower bound.
    EXPECT_EQ(SetupRange({0.0, 1.0}).clamp(std::numeric_limits<double>::quiet_NaN()), 0.0);
}

// Saving manual control's frame over a simple-relay file: the relay
// sections stay byte for byte, Unit names the new writer, the relay's own
// header fields the manual frame does not write stay too.
TEST(SetupFileFrame, SavingOverAnotherModulesFileKeepsItsSections)
{
    const LocaleGuard guard(QLocale::c());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("relay.ini");
    ASSERT_TRUE(QFile::copy(RelayFixture, path));
    const QByteArray before = readBytes(path);

    IniFile ini;
    // Loads the existing content before anything is written. Without it the save would hold just
    // the manual frame's keys and the relay sections would be gone.
    ASSERT_TRUE(SetupFileFrame::openForSave(ini, path));
    SetupHeader header;
    header.Organization = QStringLiteral("Другая");
    SetupFileFrame(setupFrameLayout(SetupUnit::ManualMode)).write(ini, header, sampleMaximums());
    ASSERT_TRUE(SetupFileFrame::save(ini, path));

    const QByteArray after = readBytes(path);
    for (const QByteArray& name : {QByteArray("Ustavki"), QByteArray("Parameters")}) {
        // Guards the next comparison: a section missing from both files would give two empty
        // arrays, which compare equal.
        EXPECT_FALSE(sectionBytes(before, name).isEmpty());
        EXPECT_EQ(sectionBytes(after, name), sectionBytes(before, name)) << name.constData();
    }
    EXPECT_TRUE(after.startsWith("; written by the simple-relay module\r\n"));
    IniFile saved(path);
    EXPECT_EQ(SetupFileFrame::readUnit(saved), SetupUnit::ManualMode);
    EXPECT_EQ(saved.ReadString("Head", "Organization", {}), QStringLiteral("Другая"));
    // This is the fixture's value: the manual layout has no RelayType, so write() leaves the key
    // as it was loaded.
    EXPECT_EQ(saved.ReadString("Head", "RelayType", {}), QStringLiteral("РН-54/160"));
    EXPECT_EQ(static_cast<float>(saved.ReadFloat("Maximums", "AC_Umax", 0)), 127.3f);

    // The relay module reads its own file back as far as the keys match:
    // the manual frame's header, the relay fields it left alone.
    const SetupHeader relay = SetupFileFrame(setupFrameLayout(SetupUnit::SimpleRelays)).readHeader(saved);
    EXPECT_EQ(relay.Organization, QStringLiteral("Другая"));
    EXPECT_EQ(relay.Tester, QString());
    EXPECT_EQ(relay.Place, QStringLiteral("Панель 3"));
}

TEST(SetupFileFrame, AFileThatCannotBeSavedOverIsLeftAlone)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    IniFile ini;
    // A folder under the name: nothing is read, nothing is written.
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.ini"));
    EXPECT_FALSE(SetupFileFrame::openForSave(ini, dir.filePath("folder.ini")));
    // A missing folder: the save fails and creates nothing.
    EXPECT_TRUE(SetupFileFrame::openForSave(ini, dir.filePath("new.ini")));
    ini.WriteString("Head", "Unit", "ManualMode");
    EXPECT_FALSE(SetupFileFrame::save(ini, dir.filePath("missing/new.ini")));
    // The same IniFile still saves into an existing folder, so the failed attempt has not spoiled
    // its content.
    EXPECT_TRUE(SetupFileFrame::save(ini, dir.filePath("new.ini")));
    EXPECT_EQ(readBytes(dir.filePath("new.ini")), QByteArray("[Head]\r\nUnit=ManualMode\r\n"));
    // A missing file reads as empty: every key at its default.
    IniFile empty;
    EXPECT_TRUE(SetupFileFrame::openForRead(empty, dir.filePath("none.ini")));
    EXPECT_EQ(SetupFileFrame(setupFrameLayout(SetupUnit::ManualMode)).readMaximums(empty), SetupMaximums{});
}

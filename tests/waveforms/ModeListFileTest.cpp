// The complex-mode program file: what it writes, what it reads back, how it
// holds a damaged file's values, and where it finds a regime's setup file.

#include "common/IniFile.h"
#include "common/SetupFileFrame.h"
#include "waveforms/ModeListFile.h"

#include "support/LocaleGuard.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

// The section that holds every regime's keys, numbered from Mode0.
const QString Modes = QStringLiteral("Modes");

// Failures print the program readably, every number with all its digits.
std::string describe(const ModeList& list)
{
    // Seventeen significant digits tell any two different doubles apart, so values that differ
    // only in the last bit do not print alike.
    std::ostringstream out;
    out.precision(17);
    for (const QString& text : list.header)
        out << text.toStdString() << '|';
    out << "\nmax " << list.Maxima[0] << ' ' << list.Maxima[1] << " k " << list.Ratios[0] << ' ' << list.Ratios[1];
    for (const ModeListEntry& e : list.Modes) {
        out << "\n" << e.Path.toStdString() << " | " << (e.Name ? e.Name->toStdString() : "<none>") << " | "
            << int(e.Type) << " | ";
        if (e.Time)
            out << *e.Time;
        else
            out << "<none>";
        out << " | " << e.Stops[0] << e.Stops[1] << e.Stops[2] << e.Stops[3];
    }
    return out.str();
}

// Compares the printed forms, so a failure shows both programs in full. It is a macro so that the
// failure is reported at the test's own line. A member that describe() leaves out is not compared
// here.
#define EXPECT_SAME_LIST(a, b) EXPECT_EQ(describe(a), describe(b))

// Makes a regime with every optional value set and the number n in its name and time, so that
// entries mixed up with each other show: n = 1 gives a time of 1.5.
ModeListEntry entry(const char* path, int n)
{
    ModeListEntry e;
    e.Path = QString::fromUtf8(path);
    e.Name = QStringLiteral("Режим %1").arg(n);
    e.Type = 85;
    e.Time = n + 0.5;
    return e;
}

// A program that mixes the hard cases: Cyrillic text, both path styles, a regime without a name
// and one without a time. Tests that need a certain mix take it from here, so a change to one
// entry reaches the expected file text below as well.
ModeList sampleList()
{
    ModeList list;
    // Fields 0 and 4 come out as Organization and Tester. The three between them stay empty, which
    // shows that empty header keys are still written.
    list.header[0] = QStringLiteral("Энергосеть");
    list.header[4] = QStringLiteral("Иванов");
    // 123.45 has no exact float value, so the file shows 123.449996948242, its first 15
    // significant digits; 12.5 is exact and stays short.
    list.Maxima[0] = 123.45f;
    list.Maxima[1] = 12.5f;
    list.Ratios[0] = 2.5;
    list.Ratios[1] = 0.05;
    ModeListEntry manual = entry("/home/ivanov/уставки/ручной.ini", 1);
    manual.Time = 2.125;
    manual.Stops[1] = manual.Stops[3] = true;
    ModeListEntry harmonics = entry("C:\\Tests\\Сети\\ac.INI", 2);
    harmonics.Type = 163;
    harmonics.Name.reset();
    // Fifteen significant digits, as many as the file was seen to keep for the maximum above, so
    // the value must come back unchanged.
    harmonics.Time = 0.0123456789012345;
    harmonics.Stops[0] = true;
    ModeListEntry digigram = entry("digigram.ini", 3);
    digigram.Type = 170;
    digigram.Time.reset();
    list.Modes = {manual, harmonics, digigram};
    return list;
}

// Starts from an empty IniFile, so the result holds nothing but what writeModeList puts there.
// Saving over older contents needs an IniFile of the test's own.
IniFile written(const ModeList& list)
{
    IniFile ini;
    writeModeList(ini, list);
    return ini;
}

// Parses the text as a whole file, which lets a test feed in damaged values that writeModeList
// would not produce.
ModeList readText(const QString& text)
{
    IniFile ini;
    ini.loadFromText(text);
    return readModeList(ini);
}

} // namespace

TEST(ModeListFile, SavedProgramReadsBackTheSameInPointAndCommaLocales)
{
    for (const QLocale& locale : {QLocale::c(), QLocale(QLocale::Russian, QLocale::Russia)}) {
        SCOPED_TRACE(locale.name().toStdString());
        const LocaleGuard guard(locale);
        const ModeList saved = sampleList();
        IniFile file;
        // Goes through bytes and not just the IniFile in memory, so the text encoding is part of
        // the round trip too.
        file.loadFromBytes(written(saved).toBytes());
        // The file takes the decimal sign of the locale in force: 2.125 is stored as 2.125 or as
        // 2,125, and the reader has to cope with both.
        EXPECT_EQ(file.ReadString(Modes, QStringLiteral("Mode0_Time"), {}),
                  QString(QStringLiteral("2")) + locale.decimalPoint() + QStringLiteral("125"));
        // A name or time the program did not set stays unset, not empty or 0.
        EXPECT_SAME_LIST(readModeList(file), saved);
        EXPECT_EQ(readModeList(file), saved);
    }
}

TEST(ModeListFile, WritesTheKeysInTheirOrder)
{
    const LocaleGuard guard(QLocale::c());
    ModeList list = sampleList();
    // Keeps only the first regime, the one with both name and time set, so that every key of an
    // entry appears.
    list.Modes.resize(1);
    const QString expected = QStringLiteral("[Head]\n"
                                            "Unit=ComplexMode\n"
                                            "Organization=Энергосеть\n"
                                            "Station=\n"
                                            "Connection=\n"
                                            "Device=\n"
                                            "Tester=Иванов\n"
                                            "\n[Maximums]\n"
                                            "DC_Umax=123.449996948242\n"
                                            "DC_Imax=12.5\n"
                                            "kU=2.5\n"
                                            "kI=0.05\n"
                                            "\n[Parameters]\n"
                                            "ModesCount=1\n"
                                            "\n[Modes]\n"
                                            "Mode0=/home/ivanov/уставки/ручной.ini\n"
                                            "Mode0_Name=Режим 1\n"
                                            "Mode0_Type=85\n"
                                            "Mode0_Time=2.125\n"
                                            "Mode0_DIn0=0\n"
                                            "Mode0_DIn1=1\n"
                                            "Mode0_DIn2=0\n"
                                            "Mode0_DIn3=1\n");
    // The expected text is written with plain line feeds for legibility and turned into CR LF
    // here, the line ends that toText gives.
    EXPECT_EQ(written(list).toText().toStdString(),
              QString(expected).replace(u'\n', QStringLiteral("\r\n")).toStdString());
}

TEST(ModeListFile, EmptyProgramWritesACountOfZeroAndNoModes)
{
    ModeList empty;
    empty.header[1] = QStringLiteral("ПС 110");
    const IniFile ini = written(empty);
    // The fallback passed is an empty string, so "0" can only come from a key that was really
    // written.
    EXPECT_EQ(ini.ReadString(QStringLiteral("Parameters"), QStringLiteral("ModesCount"), {}), QStringLiteral("0"));
    EXPECT_TRUE(ini.ReadSection(Modes).isEmpty());
    EXPECT_EQ(readModeList(ini), empty);
    // A missing file reads as the defaults: no regimes.
    EXPECT_EQ(readText(QString()), ModeList{});
}

TEST(ModeListFile, SavingFewerRegimesKeepsTheStaleKeysUnread)
{
    const LocaleGuard guard(QLocale::c());
    ModeList older;
    for (int n = 0; n < 5; ++n)
        older.Modes.push_back(entry("old.ini", n));
    // The same IniFile is saved into twice, as when a program is saved over an existing file. The
    // Discrete key belongs to no regime and has to survive the second save.
    IniFile ini = written(older);
    ini.WriteString(QStringLiteral("Discrete"), QStringLiteral("NameDIn1"), QStringLiteral("Пуск"));

    ModeList newer;
    newer.Modes = {entry("new.ini", 7), entry("new.ini", 8)};
    // Keys this save leaves unset must not bring back the old name and time.
    newer.Modes[1].Name.reset();
    // An empty Mode1_Name would read back as a name that was set, so blanking the stale key is not
    // enough: it has to go.
    newer.Modes[1].Time.reset();
    writeModeList(ini, newer);

    EXPECT_EQ(ini.ReadString(QStringLiteral("Parameters"), QStringLiteral("ModesCount"), {}), QStringLiteral("2"));
    // Regimes 2 to 4 of the older list are still in the file. The count of 2 alone keeps them from
    // being read, so a reader must go by ModesCount and not by the keys it finds.
    for (int k = 2; k < 5; ++k) {
        EXPECT_EQ(ini.ReadString(Modes, QStringLiteral("Mode%1").arg(k), {}), QStringLiteral("old.ini"));
        EXPECT_EQ(ini.ReadString(Modes, QStringLiteral("Mode%1_Name").arg(k), {}), QStringLiteral("Режим %1").arg(k));
    }
    EXPECT_EQ(ini.ReadString(QStringLiteral("Discrete"), QStringLiteral("NameDIn1"), {}), QStringLiteral("Пуск"));
    EXPECT_SAME_LIST(readModeList(ini), newer);
}

TEST(ModeListFile, RegimeCountIsBounded)
{
    struct Case {
        const char* count;
        size_t modes;
    };
    // Negative counts give no regimes, and whole numbers past the limit, hexadecimal included, are
    // cut down to it, so a damaged count cannot demand a billion entries. Text that is no 32-bit
    // integer, such as 1e9 or 99999999999, reads as 0 and not as the limit.
    const Case cases[] = {
        {"-1", 0},
        {"-2147483648", 0},
        {"3", 3},
        {"256", 256},
        {"257", size_t(ModeListLimits::Modes)},
        {"1000000000", size_t(ModeListLimits::Modes)},
        {"0x7FFFFFFF", size_t(ModeListLimits::Modes)},
        {"1e9", 0},
        {"99999999999", 0},
        {"three", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        const ModeList list = readText(QStringLiteral("[Parameters]\nModesCount=%1\n[Modes]\nMode0=a.ini\n"
                                                      "Mode1_Type=90\nMODE2_dIn2=1\nMode7=beyond.ini\n")
                                           .arg(QLatin1String(c.count)));
        // Stops the test on a wrong size, since the checks below index into the list.
        ASSERT_EQ(list.Modes.size(), c.modes);
        if (c.modes < 3)
            continue;
        // Keys match in any case; an entry without keys reads as defaults.
        EXPECT_EQ(list.Modes[0].Path, QStringLiteral("a.ini"));
        EXPECT_EQ(list.Modes[1].Type, 90);
        EXPECT_TRUE(list.Modes[2].Stops[2]);
        // With a count of 3 the key Mode7 lies past the end and is not read; with the larger
        // counts it is. The last entry has no keys at all, so it equals a default one.
        if (c.modes > 7) {
            EXPECT_EQ(list.Modes[7].Path, QStringLiteral("beyond.ini"));
            EXPECT_EQ(list.Modes.back(), ModeListEntry{});
        }
    }
}

TEST(ModeListFile, DamagedEntriesReadAsDefaults)
{
    // The type numbers that are taken over as they stand; the loop below shows that others become
    // 0.
    for (const char* type : {"85", "90", "51", "163", "58", "170"}) {
        const ModeList list = readText(QStringLiteral("[Parameters]\nModesCount=1\n[Modes]\nMode0_Type=%1\n")
                                           .arg(QLatin1String(type)));
        EXPECT_EQ(QString::number(list.Modes[0].Type), QLatin1String(type));
    }
    // 341 would wrap to 85 in a byte; 0x55 is 85 written another way.
    for (const char* type : {"7", "0", "-85", "341", "256", "85.0", "abc", ""}) {
        SCOPED_TRACE(type);
        const ModeList list = readText(QStringLiteral("[Parameters]\nModesCount=1\n[Modes]\nMode0_Type=%1\n")
                                           .arg(QLatin1String(type)));
        EXPECT_EQ(list.Modes[0].Type, 0);
    }
    // A value that is no number, or is not finite, leaves the time unset instead of 0: 1e999 is
    // too large for a double, and 1.#INF is how older Windows C runtimes print infinity.
    for (const char* time : {"abc", "nan", "NAN", "inf", "-inf", "1e999", "1.#INF", ""}) {
        SCOPED_TRACE(time);
        const ModeList list = readText(QStringLiteral("[Parameters]\nModesCount=1\n[Modes]\nMode0_Time=%1\n")
                                           .arg(QLatin1String(time)));
        EXPECT_FALSE(list.Modes[0].Time.has_value());
    }
    // Finite times pass as they stand: the regime refuses the ones it cannot play.
    const ModeList times = readText(QStringLiteral("[Parameters]\nModesCount=3\n[Modes]\n"
                                                   "Mode0_Time=0,25\nMode1_Time=-5\nMode2_Time=1e9\n"));
    // No locale is set here, so a decimal comma must be understood without relying on a comma
    // locale.
    EXPECT_EQ(times.Modes[0].Time, 0.25);
    EXPECT_EQ(times.Modes[1].Time, -5.0);
    EXPECT_EQ(times.Modes[2].Time, 1e9);

    // A missing name keeps the builder's; an empty one is a name the user gave.
    const ModeList names = readText(QStringLiteral("[Parameters]\nModesCount=2\n[Modes]\n"
                                                   "Mode0=\nMode0_Type=51\nMode1_Name=\n"));
    EXPECT_EQ(names.Modes[0].Path, QString());
    EXPECT_FALSE(names.Modes[0].Name.has_value());
    EXPECT_EQ(names.Modes[1].Name, QString());
}

// The largest program the window can make: every regime with the longest
// name and path it can have, every header field as long as its editor
// takes. Saved, it is read back whole by the reader every setup goes
// through.
TEST(ModeListFile, TheLargestProgramReadsBackWhole)
{
    const LocaleGuard guard(QLocale::c());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ModeList list;
    for (QString& field : list.header)
        field = QString(32767, QChar(u'Ж'));
    // Fills the list to its limit. Each path and name ends in the three-digit number of its
    // regime, so entries that were cut short or swapped would no longer compare equal.
    for (int k = 0; k < ModeListLimits::Modes; ++k) {
        ModeListEntry e = entry("", k);
        // One slash, 4091 letters and three digits make 4095 characters.
        e.Path = QStringLiteral("/") + QString(4094 - 3, QChar(u'п')) + QStringLiteral("%1").arg(k, 3, 10, QChar(u'0'));
        // Three places are given up for the number, so the name is exactly NameLength long. One
        // character more and the reader would cut it, and the comparison would fail.
        e.Name = QString(ModeListLimits::NameLength - 3, QChar(u'Я')) + QStringLiteral("%1").arg(k, 3, 10, QChar(u'0'));
        e.Stops[k % 4] = true;
        list.Modes.push_back(e);
    }
    IniFile ini;
    writeModeList(ini, list);
    const QString path = dir.filePath(QStringLiteral("program.ini"));
    ASSERT_TRUE(SetupFileFrame::save(ini, path));

    IniFile back;
    // The size is printed on failure because a limit on the file's length in the reader is the
    // likeliest reason for a refusal.
    ASSERT_TRUE(back.loadFromFile(path)) << QFileInfo(path).size() << " bytes";
    const ModeList read = readModeList(back);
    ASSERT_EQ(read.Modes.size(), list.Modes.size());
    // Compared as a plain truth value: printing two programs of this size would bury the failure.
    EXPECT_TRUE(read == list);
}

// A name longer than the window lets one be (a file written elsewhere) is
// read as far as the window takes it.
TEST(ModeListFile, ANameIsReadAsLongAsTheWindowTakesIt)
{
    // A name of exactly the limit must stay whole, and the same name with xyz added must lose just
    // those three letters, so both entries read alike.
    const QString name = QString(ModeListLimits::NameLength, QChar(u'Я'));
    const ModeList list = readText(QStringLiteral("[Parameters]\nModesCount=2\n[Modes]\nMode0_Name=%1\n"
                                                  "Mode1_Name=%1xyz\n").arg(name));
    EXPECT_EQ(list.Modes[0].Name, name);
    EXPECT_EQ(list.Modes[1].Name, name);
}

TEST(ModeListFile, FindsTheSourceAsStoredOrBesideTheList)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The program file's own path. Sources that are not found as stored are looked for in its
    // folder.
    const QString list = dir.filePath(QStringLiteral("program.ini"));
    const QString lower = dir.filePath(QStringLiteral("ac.ini"));
    const QString mixed = dir.filePath(QStringLiteral("Harm.Ini"));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    // Has the same name as Harm.Ini beside the list but for case, so a search that skipped the
    // stored path would find the wrong one.
    const QString elsewhere = dir.filePath(QStringLiteral("sub/Harm.ini"));
    for (const QString& path : {list, lower, mixed, elsewhere})
        ASSERT_TRUE(writeFileBytes(path, "[Head]\r\n"));

    struct Case {
        QString stored;
        QString found;
    };
    // An existing file is taken as stored. Otherwise only the last part of the path counts, after
    // either kind of slash, and is matched in any case beside the list: D:/Уставки\harm.ini leads
    // to Harm.Ini. A path that ends in a slash has no name to look for, and a folder is not
    // accepted as a source, so these give an empty string.
    const Case cases[] = {
        {elsewhere, elsewhere},
        {lower, lower},
        // A path from the Windows program, its name in another case.
        {QStringLiteral("C:\\Tests\\Сети\\AC.INI"), lower},
        {QStringLiteral("D:/Уставки\\harm.ini"), mixed},
        {QStringLiteral("harm.INI"), mixed},
        {QStringLiteral("no/such/folder/ac.ini"), lower},
        {QStringLiteral("C:\\Tests\\missing.ini"), QString()},
        {QStringLiteral("C:\\Tests\\"), QString()},
        {dir.path(), QString()},
        {QString(), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        EXPECT_EQ(findModeSource(c.stored, list), c.found);
    }

    // Where names differ in case only, the exact one wins.
    const QString upper = dir.filePath(QStringLiteral("AC.INI"));
    ASSERT_TRUE(writeFileBytes(upper, "[Head]\r\n"));
    // On a file system that ignores case, writing AC.INI lands in ac.ini and the folder lists only
    // one of them. The checks make sense only when both names are there.
    if (QDir(dir.path()).entryList(QDir::Files).contains(QStringLiteral("AC.INI"))
        && QDir(dir.path()).entryList(QDir::Files).contains(QStringLiteral("ac.ini"))) {
        EXPECT_EQ(findModeSource(QStringLiteral("C:\\x\\AC.INI"), list), upper);
        EXPECT_EQ(findModeSource(QStringLiteral("C:\\x\\ac.ini"), list), lower);
        EXPECT_EQ(findModeSource(QStringLiteral("C:\\x\\Ac.Ini"), list), upper); // the first by name
    }
}

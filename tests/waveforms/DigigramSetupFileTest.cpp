// The digigrams setup file: what it writes, what it reads back, and how it
// holds a damaged file's values.

#include "common/IniFile.h"
#include "waveforms/DigigramSetupFile.h"

#include "support/LocaleGuard.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

// Failures print the setup readably, every number with all its digits.
std::string describe(const DigigramSetup& s)
{
    std::ostringstream out;
    // 17 significant digits tell any two different doubles apart, so equal descriptions mean equal
    // numbers. With the default of 6, small losses in saving would pass unnoticed.
    out.precision(17);
    for (const QString& text : s.header)
        out << text.toStdString() << '|';
    // The maxima are floats and the ratios doubles; widening a float to print it loses nothing.
    out << "\nmax " << s.Maxima[0] << ' ' << s.Maxima[1] << " k " << s.Ratios[0] << ' ' << s.Ratios[1];
    for (const DigigramSetupChannel& c : s.channels)
        out << "\nch " << c.ChNumber << " scale " << c.Scale << " skew " << c.Skew;
    out << "\nfile " << s.FilePath.toStdString();
    return out.str();
}

// A macro and not a function, so a failure is reported at the line of the test that used it.
#define EXPECT_SAME_SETUP(a, b) EXPECT_EQ(describe(a), describe(b))

DigigramSetup sampleSetup()
{
    DigigramSetup s;
    s.header[0] = QStringLiteral("Энергосеть");
    s.header[1] = QStringLiteral("ПС 110 Северная");
    s.header[2] = QStringLiteral("Ввод 10 кВ");
    s.header[3] = QStringLiteral("РН-53");
    s.header[4] = QStringLiteral("Иванов");
    // 123.45 has no exact float, so the saved text shows the nearest one and the value must still
    // read back to the same float.
    s.Maxima[0] = 123.45f;
    s.Maxima[1] = 12.5f;
    s.Ratios[0] = 2.5;
    s.Ratios[1] = 0.05;
    s.channels[0] = {3, 0.0123456789012345, -0.1};
    // Channel 0 is a real choice and must survive saving. A channel not chosen is -1.
    s.channels[1] = {0, 2.5, 0.05};
    s.FilePath = QStringLiteral("/home/relay/Записи/авария 1.cfg");
    return s;
}

IniFile written(const DigigramSetup& setup)
{
    IniFile ini;
    writeDigigramSetup(ini, setup);
    return ini;
}

// filePath is the recording's name the window already holds, which the reader falls back on when
// the text has no FilePath key.
DigigramSetup readText(const QString& text, const QString& filePath = QString())
{
    IniFile ini;
    ini.loadFromText(text);
    return readDigigramSetup(ini, filePath);
}

} // namespace

TEST(DigigramSetupFile, SavedSetupReadsBackTheSameInPointAndCommaLocales)
{
    for (const QLocale& locale : {QLocale::c(), QLocale(QLocale::Russian, QLocale::Russia)}) {
        SCOPED_TRACE(locale.name().toStdString());
        const LocaleGuard guard(locale);
        const DigigramSetup saved = sampleSetup();
        IniFile file;
        // Passes through bytes, so the encoding of the Cyrillic texts is covered as well as the
        // keys.
        file.loadFromBytes(written(saved).toBytes());
        // Shows that the saved number follows the locale: "0.05" under the C locale and "0,05"
        // under the Russian one.
        EXPECT_EQ(file.ReadString(QStringLiteral("Parameters"), QStringLiteral("Skew2"), {}),
                  QString(QStringLiteral("0")) + locale.decimalPoint() + QStringLiteral("05"));

        // The file name is read back as written, whatever the window holds.
        EXPECT_SAME_SETUP(readDigigramSetup(file, QStringLiteral("/tmp/other.cfg")), saved);
    }
}

TEST(DigigramSetupFile, WritesTheKeysInTheirOrderWithFilePathLast)
{
    // Fixes the decimal point, since the expected text below is compared character by character.
    const LocaleGuard guard(QLocale::c());
    IniFile ini = written(sampleSetup());
    // The window writes the program frame's [Discrete] after the setup.
    ini.WriteString(QStringLiteral("Discrete"), QStringLiteral("NameDIn1"), QStringLiteral("Пуск"));
    // Reals carry up to 15 significant digits: the float nearest 123.45 gives 123.449996948242,
    // while 12.5 is written without trailing zeros.
    const QString expected = QStringLiteral("[Head]\n"
                                            "Unit=Comtrade\n"
                                            "Organization=Энергосеть\n"
                                            "Station=ПС 110 Северная\n"
                                            "Connection=Ввод 10 кВ\n"
                                            "Device=РН-53\n"
                                            "Tester=Иванов\n"
                                            "\n[Maximums]\n"
                                            "DC_Umax=123.449996948242\n"
                                            "DC_Imax=12.5\n"
                                            "kU=2.5\n"
                                            "kI=0.05\n"
                                            "\n[Parameters]\n"
                                            "ChNumber1=3\n"
                                            "Scale1=0.0123456789012345\n"
                                            "Skew1=-0.1\n"
                                            "ChNumber2=0\n"
                                            "Scale2=2.5\n"
                                            "Skew2=0.05\n"
                                            "FilePath=/home/relay/Записи/авария 1.cfg\n"
                                            "\n[Discrete]\n"
                                            "NameDIn1=Пуск\n");
    // The file's lines end in CR LF. The replacement works in place, so it is made on a copy of
    // the constant.
    EXPECT_EQ(ini.toText().toStdString(), QString(expected).replace(u'\n', QStringLiteral("\r\n")).toStdString());
}

TEST(DigigramSetupFile, SavingOverAnOlderFileKeepsWhatItDoesNotWrite)
{
    const LocaleGuard guard(QLocale::c());
    IniFile ini;
    // FilePath stands first here, although a new file gets it last, and Note and TestTime are keys
    // the writer does not know.
    ini.loadFromText(QStringLiteral("[Head]\nUnit=Harmonics\nNote=старый\n"
                                    "[Parameters]\nFilePath=/old.cfg\nTestTime=2\nChNumber1=7\n"
                                    "[Discrete]\nNameDIn1=Пуск\n"));
    writeDigigramSetup(ini, sampleSetup());
    EXPECT_EQ(ini.ReadString(QStringLiteral("Head"), QStringLiteral("Unit"), {}), QStringLiteral("Comtrade"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Head"), QStringLiteral("Note"), {}), QStringLiteral("старый"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Parameters"), QStringLiteral("TestTime"), {}), QStringLiteral("2"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Discrete"), QStringLiteral("NameDIn1"), {}), QStringLiteral("Пуск"));
    // Keys already there are overwritten where they stand.
    EXPECT_TRUE(ini.toText().contains(QStringLiteral("[Parameters]\r\nFilePath=/home/relay/Записи/авария 1.cfg\r\n"
                                                     "TestTime=2\r\nChNumber1=3\r\n")));
    // Reading goes by section and key, so the order left over from the older file makes no
    // difference.
    EXPECT_SAME_SETUP(readDigigramSetup(ini), sampleSetup());
}

TEST(DigigramSetupFile, MissingKeysGiveTheDefaultsAndTheFileNameHeld)
{
    const QString held = QStringLiteral("/data/held.cfg");
    DigigramSetup defaults;
    defaults.FilePath = held;
    // With no text at all, every value takes its default except the file name, which stays the one
    // held.
    EXPECT_SAME_SETUP(readText(QString(), held), defaults);
    // Another module's file loads as far as its keys match.
    const DigigramSetup harmonics = readText(QStringLiteral("[Head]\nUnit=Harmonics\nTester=Петров\n"
                                                            "[Maximums]\nDC_Umax=200\nkU=2\n"
                                                            "[Parameters]\nTestTime=2\nAC0=57.7\n"),
                                             held);
    // Unit is no condition for loading: a file marked Harmonics still gives its tester, voltage
    // maximum and voltage ratio.
    EXPECT_EQ(harmonics.header[4], QStringLiteral("Петров"));
    EXPECT_EQ(harmonics.Maxima[0], 200.0f);
    EXPECT_EQ(harmonics.Ratios[0], 2.0);
    // TestTime and AC0 share the [Parameters] section but are not the channel's keys, so the
    // channel stays at its defaults.
    EXPECT_EQ(harmonics.channels[0], DigigramSetupChannel{});
    EXPECT_EQ(harmonics.FilePath, held);
    // A key without a value names no file.
    EXPECT_EQ(readText(QStringLiteral("[Parameters]\nFilePath=\n"), held).FilePath, QString());
}

TEST(DigigramSetupFile, CommaFileOnAPointLocaleLoadsItsFractionsAndUnparsableRealsTakeDefaults)
{
    // The shared frame reads either separator, so a file carried between
    // computers of different locales keeps its values; what parses in
    // neither falls back to the key's default.
    const LocaleGuard guard(QLocale::c());
    // "1.234,5" mixes both separators, "1 000" has a space inside, "0,05,1" has two commas and
    // "1,5" is no whole number, so these four do not parse.
    const DigigramSetup s = readText(QStringLiteral("[Maximums]\nDC_Umax=220,5\nDC_Imax=1.234,5\nkU=2,5\nkI=0,5\n"
                                                    "[Parameters]\nChNumber1=2\nScale1=0,01\nSkew1=-0,1\n"
                                                    "ChNumber2=1,5\nScale2=1 000\nSkew2=0,05,1\n"));
    EXPECT_EQ(s.Maxima[0], 220.5f);
    // The default current maximum, not 1.234 or 1234.5: a text that parses only in part is given
    // up as a whole.
    EXPECT_EQ(s.Maxima[1], 40.0f);
    EXPECT_EQ(s.Ratios[0], 2.5);
    EXPECT_EQ(s.Ratios[1], 0.5);
    EXPECT_EQ(s.channels[0], (DigigramSetupChannel{2, 0.01, -0.1}));
    // All three keys of the second channel are unreadable, and each falls back by itself, which
    // together makes an untouched channel.
    EXPECT_EQ(s.channels[1], DigigramSetupChannel{});
}

TEST(DigigramSetupFile, DamagedValuesAreHeld)
{
    struct Case {
        const char* text;
        // Expected first channel in the order number, scale, skew. With no valid key it is {-1, 1,
        // 0}.
        DigigramSetupChannel u;
    };
    // Two outcomes are told apart. A finite number out of range is held at the nearest limit, so
    // Skew1=1e9 gives MaxSkew; text that is no finite number takes the default, so Skew1=1e999
    // gives 0. Likewise Scale1=-1e300 becomes 0 but Scale1=-1e400 becomes 1. A channel number has
    // only a lower limit of -1: 2147483647 is kept, and 99999999999, too large for an int, gives
    // -1.
    const Case cases[] = {
        {"ChNumber1=-5", {-1, 1, 0}},
        {"ChNumber1=-2147483648", {-1, 1, 0}},
        {"ChNumber1=2147483647", {2147483647, 1, 0}},
        {"ChNumber1=99999999999", {-1, 1, 0}},
        {"ChNumber1=0x10", {16, 1, 0}},
        {"ChNumber1=two", {-1, 1, 0}},
        {"Skew1=1e9", {-1, 1, DigigramSetupLimits::MaxSkew}},
        {"Skew1=-31536000", {-1, 1, -DigigramSetupLimits::MaxSkew}},
        {"Skew1=999.5", {-1, 1, 999.5}},
        {"Skew1=1e999", {-1, 1, 0}},
        {"Skew1=nan", {-1, 1, 0}},
        {"Scale1=inf", {-1, 1, 0}},
        {"Scale1=-1e400", {-1, 1, 0}},
        // The scale's cell takes no minus and shows six significant digits.
        {"Scale1=-1e300", {-1, 0, 0}},
        {"Scale1=-0.5", {-1, 0, 0}},
        {"Scale1=1e300", {-1, DigigramSetupLimits::MaxScale, 0}},
        {"Scale1=999999", {-1, 999999, 0}},
        {"Scale1=0.0001", {-1, 0.0001, 0}},
        {"Scale1=NaN", {-1, 1, 0}},
        {"Scale1=0", {-1, 0, 0}},
        {"Skew1=-1e300", {-1, 1, -DigigramSetupLimits::MaxSkew}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const DigigramSetup s = readText(QStringLiteral("[Parameters]\n") + QLatin1String(c.text));
        EXPECT_EQ(s.channels[0], c.u);
        // A damaged key of the first channel must not reach the second.
        EXPECT_EQ(s.channels[1], DigigramSetupChannel{});
    }

    // The maxima positive, the ratios within their fields' ranges.
    const DigigramSetup low = readText(QStringLiteral("[Maximums]\nDC_Umax=0\nDC_Imax=-5\nkU=0\nkI=-1\n"));
    // Zero and negative values rise to the smallest allowed, which differs by quantity: 0.01 for
    // the voltage maximum and 0.001 for the current, 0.1 for the voltage ratio and 0.05 for the
    // current ratio.
    EXPECT_EQ(low.Maxima[0], 0.01f);
    EXPECT_EQ(low.Maxima[1], 0.001f);
    EXPECT_EQ(low.Ratios[0], 0.1);
    EXPECT_EQ(low.Ratios[1], 0.05);
    const DigigramSetup high = readText(QStringLiteral("[Maximums]\nDC_Umax=1e300\nDC_Imax=1e39\nkU=20\nkI=1e308\n"));
    // 1e300 and 1e39 are beyond the range of a float, yet the maxima come out as the limit of
    // 100000 and not as infinity.
    EXPECT_EQ(high.Maxima[0], 100000.0f);
    EXPECT_EQ(high.Maxima[1], 100000.0f);
    EXPECT_EQ(high.Ratios[0], 10.0);
    EXPECT_EQ(high.Ratios[1], 10.0);
}

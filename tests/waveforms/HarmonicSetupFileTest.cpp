// The harmonics setup file: what it writes, what it reads back, and how it
// holds a damaged file's values.

#include "common/IniFile.h"
#include "waveforms/HarmonicSetupFile.h"

#include "support/LocaleGuard.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

// Failures print the setup readably, every number with all its digits.
std::string describe(const HarmonicSetup& s)
{
    std::ostringstream out;
    // Seventeen significant digits tell any two different doubles apart, so two setups with equal
    // text hold equal numbers. With the stream's default of six, 12.345678901234 would print as
    // 12.3457 and a value that lost digits on the way would pass.
    out.precision(17);
    // The separator follows empty texts as well, so a text that moved to another header slot
    // changes the result.
    for (const QString& text : s.header)
        out << text.toStdString() << '|';
    out << "\nmax " << s.Maxima[0] << ' ' << s.Maxima[1] << " k " << s.Ratios[0] << ' ' << s.Ratios[1] << " T "
        << s.TestTime;
    // The components print in list order, one to a line, so a missing, extra or reordered
    // component makes the texts differ.
    for (const HarmonicSetupChannel& c : s.channels) {
        out << "\nAC " << c.Amplitude << " Phi " << c.Phase << " f " << c.Frequency;
        for (const THarmonic& h : c.Harmonics)
            out << "\n  " << h.Visible << ' ' << h.A << ' ' << h.N << ' ' << h.Phi << ' ' << h.k;
    }
    return out.str();
}

// Comparing the descriptions makes a failure print both setups in full. As a macro it also reports
// the failure at the line of the test that used it.
#define EXPECT_SAME_SETUP(a, b) EXPECT_EQ(describe(a), describe(b))

// The maxima, ratios and test time here differ from the reader's defaults (300, 40, 1, 1 and 1),
// so a key that is not written or not read back shows up as a difference. Keep it that way when
// changing a number.
HarmonicSetup sampleSetup()
{
    HarmonicSetup s;
    s.header[0] = QStringLiteral("Энергосеть");
    s.header[1] = QStringLiteral("ПС 110 Северная");
    s.header[2] = QStringLiteral("Ввод 10 кВ");
    s.header[3] = QStringLiteral("РН-53");
    s.header[4] = QStringLiteral("Иванов");
    // 123.45 has no exact single-precision form; the nearest float is about 123.449996948242, and
    // that is the text the key-order test expects in the file.
    s.Maxima[0] = 123.45f;
    s.Maxima[1] = 12.5f;
    s.Ratios[0] = 2.5;
    s.Ratios[1] = 0.05;
    s.TestTime = 2.125;
    // The long fractions have no more than 15 significant digits, as many as the file is expected
    // to carry for the U maximum. A number with more digits could come back slightly changed and
    // break the exact comparisons.
    s.channels[0] = {57.7350269189626, -0.523598775598299, 49.95,
                     {{true, 100, 1, 0, 0}, {false, 12.345678901234, 5, -90.5, 0.75}}};
    // A channel without components covers a count of zero, which must read back as an empty list.
    s.channels[1] = {0.5, 0, 50, {}};
    return s;
}

// Starts from an empty IniFile, so the result holds nothing but what the writer put there. The
// test of stale sections writes a second time into the same file instead.
IniFile written(const HarmonicSetup& setup)
{
    IniFile ini;
    writeHarmonicSetup(ini, setup);
    return ini;
}

// Leaves out the reader's second argument, the highest frequency. The top is then 1000 Hz, as the
// test of finite values shows.
HarmonicSetup readText(const QString& text)
{
    IniFile ini;
    ini.loadFromText(text);
    return readHarmonicSetup(ini);
}

} // namespace

TEST(HarmonicSetupFile, SavedSetupReadsBackTheSameInPointAndCommaLocales)
{
    for (const QLocale& locale : {QLocale::c(), QLocale(QLocale::Russian, QLocale::Russia)}) {
        SCOPED_TRACE(locale.name().toStdString());
        // The guard has to stand before the write, because the writer takes its decimal separator
        // from the current locale: f0 becomes 49.95 in the first pass and 49,95 in the second.
        const LocaleGuard guard(locale);
        const HarmonicSetup saved = sampleSetup();
        IniFile file;
        // Going through bytes puts the encoding of the Cyrillic header texts into the round trip
        // too.
        file.loadFromBytes(written(saved).toBytes());
        // Looks at the raw text, because the round trip alone would also pass if both locales
        // wrote a point.
        EXPECT_EQ(file.ReadString(QStringLiteral("Parameters"), QStringLiteral("f0"), {}),
                  QString(QStringLiteral("49")) + locale.decimalPoint() + QStringLiteral("95"));

        const HarmonicSetup loaded = readHarmonicSetup(file);
        // Flags, full values (not the grid's two decimals) and the channel
        // phase, which no field shows, all come back.
        EXPECT_SAME_SETUP(loaded, saved);
        EXPECT_EQ(loaded.channels[0].Harmonics[1].A, 12.345678901234);
        EXPECT_EQ(loaded.channels[0].Phase, -0.523598775598299);
    }
}

TEST(HarmonicSetupFile, WritesTheKeysInTheirOrder)
{
    // The expected text below has decimal points, so the locale is fixed rather than taken from
    // the computer running the test.
    const LocaleGuard guard(QLocale::c());
    HarmonicSetup setup = sampleSetup();
    // The sample's second channel is empty. One component here shows that its section follows
    // those of channel 0, and that a hidden flag, a fractional order and a negative decay are
    // written as they stand.
    setup.channels[1].Harmonics = {{false, 3, 0.5, 90, -1}};
    // The maxima are single precision and written as such; the U maximum
    // keeps its AC meaning under the DC key name.
    const QString expected = QStringLiteral("[Head]\n"
                                            "Unit=Harmonics\n"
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
                                            "TestTime=2.125\n"
                                            "AC0=57.7350269189626\n"
                                            "Phi0=-0.523598775598299\n"
                                            "f0=49.95\n"
                                            "HarmonicsCount0=2\n"
                                            "AC1=0.5\n"
                                            "Phi1=0\n"
                                            "f1=50\n"
                                            "HarmonicsCount1=1\n"
                                            "\n[Harmonica0_0]\n"
                                            "Visible=1\n"
                                            "A=100\n"
                                            "N=1\n"
                                            "Phi=0\n"
                                            "k=0\n"
                                            "\n[Harmonica0_1]\n"
                                            "Visible=0\n"
                                            "A=12.345678901234\n"
                                            "N=5\n"
                                            "Phi=-90.5\n"
                                            "k=0.75\n"
                                            "\n[Harmonica1_0]\n"
                                            "Visible=0\n"
                                            "A=3\n"
                                            "N=0.5\n"
                                            "Phi=90\n"
                                            "k=-1\n");
    // The literal is written with bare line feeds for reading, while the file's lines end in CR
    // LF, so the expected text is converted before the comparison.
    EXPECT_EQ(written(setup).toText().toStdString(),
              QString(expected).replace(u'\n', QStringLiteral("\r\n")).toStdString());
}

TEST(HarmonicSetupFile, MissingFileGivesTheDefaults)
{
    EXPECT_SAME_SETUP(readText(QString()), HarmonicSetup{});
    // Another module's file loads as far as its keys match.
    const HarmonicSetup curPro = readText(QStringLiteral("[Head]\nUnit=CurPro\nTester=Петров\n"
                                                         "[Maximums]\nAC_Umax=200\nkU=2\n"
                                                         "[Parameters]\nU=57.7\nf=49.5\n"));
    EXPECT_EQ(curPro.header[4], QStringLiteral("Петров"));
    // The maximum stays at its default because the key read for it is DC_Umax, not the AC_Umax of
    // this file. kU has the same name in both, so its 2 is taken.
    EXPECT_EQ(curPro.Maxima[0], 300.0f);
    EXPECT_EQ(curPro.Ratios[0], 2.0);
    // U and f carry no channel number. The reader looks for AC0 and f0, so the channel keeps its
    // defaults.
    EXPECT_EQ(curPro.channels[0], HarmonicSetupChannel{});
}

TEST(HarmonicSetupFile, CountBeyondTheSectionsGivesHiddenZeroComponents)
{
    // The count decides how many components there are, not the sections present. With a count of 3
    // the indexes 0 to 2 are read: section 0 exists, 1 and 2 do not, and section 3 lies past the
    // count, so its A=9 must appear nowhere.
    const HarmonicSetup s = readText(QStringLiteral("[Parameters]\nHarmonicsCount0=3\n"
                                                    "[Harmonica0_0]\nVisible=1\nA=50\nN=3\nPhi=45\nk=2\n"
                                                    "[HARMONICA0_3]\nA=9\n"));
    ASSERT_EQ(s.channels[0].Harmonics.size(), 3u);
    EXPECT_EQ(s.channels[0].Harmonics[0], (THarmonic{true, 50, 3, 45, 2}));
    EXPECT_EQ(s.channels[0].Harmonics[1], THarmonic{});
    EXPECT_EQ(s.channels[0].Harmonics[2], THarmonic{});
    // Section names compare as the Windows program compared them, in any case.
    const HarmonicSetup upper = readText(QStringLiteral("[Parameters]\nHarmonicsCount1=1\n[HARMONICA1_0]\nA=7\n"));
    // Keys absent from a section that does exist give zero and hidden, just as a missing section
    // does.
    EXPECT_EQ(upper.channels[1].Harmonics, (std::vector<THarmonic>{{false, 7, 0, 0, 0}}));
    // Without a HarmonicsCount1 key the channel has no components.
    EXPECT_TRUE(s.channels[1].Harmonics.empty());
}

TEST(HarmonicSetupFile, SavingFewerComponentsKeepsTheStaleSectionsUnread)
{
    const LocaleGuard guard(QLocale::c());
    HarmonicSetup older = sampleSetup();
    // A third component makes the first save write sections Harmonica0_0 to Harmonica0_2, two more
    // than the second save will need.
    older.channels[0].Harmonics.push_back({true, 7, 7, 7, 7});
    IniFile ini = written(older);
    // A key the harmonics writer does not know stands for what other parts keep in the same file;
    // it must survive the second save.
    ini.WriteString(QStringLiteral("Discrete"), QStringLiteral("NameDIn1"), QStringLiteral("Пуск"));

    HarmonicSetup newer = sampleSetup();
    newer.channels[0].Harmonics = {{false, 25, 2, 30, 0}};
    // Written over the older content: section 0 is replaced, while sections 1 and 2 stay behind.
    writeHarmonicSetup(ini, newer);

    EXPECT_EQ(ini.ReadString(QStringLiteral("Parameters"), QStringLiteral("HarmonicsCount0"), {}),
              QStringLiteral("1"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Harmonica0_1"), QStringLiteral("A"), {}),
              QStringLiteral("12.345678901234"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Harmonica0_2"), QStringLiteral("A"), {}), QStringLiteral("7"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Discrete"), QStringLiteral("NameDIn1"), {}), QStringLiteral("Пуск"));
    // The stale sections do no harm because the count is now 1 and reading stops there. Writing
    // the count on each save is what keeps old components from coming back.
    EXPECT_SAME_SETUP(readHarmonicSetup(ini), newer);
}

TEST(HarmonicSetupFile, CommaFileOnAPointLocaleLoadsItsFractions)
{
    // The shared frame reads either separator, so a file carried between
    // computers of different locales keeps its values.
    const LocaleGuard guard(QLocale::c());
    const HarmonicSetup s = readText(QStringLiteral("[Maximums]\nDC_Umax=220,5\nkI=0,5\n"
                                                    "[Parameters]\nTestTime=0,25\nAC0=57,7\nf0=49,5\n"
                                                    "HarmonicsCount0=1\n[Harmonica0_0]\nA=12,5\nk=0,75\n"));
    // Exact comparison is sound here: 220.5 and the other halves and quarters are exact in binary,
    // and 57.7 is the same nearest double in the file and in the literal.
    EXPECT_EQ(s.Maxima[0], 220.5f);
    EXPECT_EQ(s.Ratios[1], 0.5);
    EXPECT_EQ(s.TestTime, 0.25);
    EXPECT_EQ(s.channels[0].Amplitude, 57.7);
    EXPECT_EQ(s.channels[0].Frequency, 49.5);
    EXPECT_EQ(s.channels[0].Harmonics[0].A, 12.5);
    EXPECT_EQ(s.channels[0].Harmonics[0].k, 0.75);
}

TEST(HarmonicSetupFile, DamagedValuesAreHeld)
{
    // A case lists all five results, though its text sets one or two keys; the rest must keep
    // their defaults of 300, 40, 1, 1 and 1.
    struct Case {
        const char* text;
        // Floats, like the maxima themselves: 0.01 held as a double would not equal 0.01f.
        float maxU, maxI;
        double kU, kI, testTime;
    };
    // Finite values go to the nearest bound: kU=0 gives 0.1, kU=20 gives 10, a test time of 1e9
    // gives 1000. Values that are not finite take the default instead, so 1e999, too large for a
    // double, gives 1 and not 1000. DC_Imax=1e39 is finite as a double though beyond a float's
    // range, and must still come out as 100000.
    const Case cases[] = {
        {"[Maximums]\nkU=0\nkI=0\n", 300, 40, 0.1, 0.05, 1},
        {"[Maximums]\nkU=-3\nkI=-1e300\n", 300, 40, 0.1, 0.05, 1},
        {"[Maximums]\nkU=20\nkI=1e308\n", 300, 40, 10, 10, 1},
        {"[Maximums]\nkU=nan\nkI=inf\n", 300, 40, 1, 1, 1},
        {"[Maximums]\nDC_Umax=0\nDC_Imax=-5\n", 0.01f, 0.001f, 1, 1, 1},
        {"[Maximums]\nDC_Umax=1e300\nDC_Imax=1e39\n", 100000, 100000, 1, 1, 1},
        {"[Parameters]\nTestTime=-1\n", 300, 40, 1, 1, 0},
        {"[Parameters]\nTestTime=1e9\n", 300, 40, 1, 1, 1000},
        {"[Parameters]\nTestTime=1e999\n", 300, 40, 1, 1, 1},
        {"[Parameters]\nTestTime=-inf\n", 300, 40, 1, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const HarmonicSetup s = readText(QLatin1String(c.text));
        EXPECT_EQ(s.Maxima[0], c.maxU);
        EXPECT_EQ(s.Maxima[1], c.maxI);
        EXPECT_EQ(s.Ratios[0], c.kU);
        EXPECT_EQ(s.Ratios[1], c.kI);
        EXPECT_EQ(s.TestTime, c.testTime);
    }
}

TEST(HarmonicSetupFile, NumbersThatAreNotFiniteTakeTheirDefaults)
{
    // Besides the plain names the list has decimals beyond a double's range and 1.#INF, the way
    // older Microsoft runtimes print infinity.
    for (const char* word : {"nan", "inf", "-inf", "1e999", "-1e400", "1.#INF", "NAN"}) {
        SCOPED_TRACE(word);
        const QString v = QLatin1String(word);
        // One arg() call fills all the %1 places, so the same word damages the channel's numbers
        // and the component's together.
        const HarmonicSetup s = readText(
            QStringLiteral("[Parameters]\nAC1=%1\nPhi1=%1\nf1=%1\nHarmonicsCount1=1\n"
                           "[Harmonica1_0]\nVisible=1\nA=%1\nN=%1\nPhi=%1\nk=%1\n")
                .arg(v));
        EXPECT_EQ(s.channels[1].Amplitude, 0);
        EXPECT_EQ(s.channels[1].Phase, 0);
        // The default of 50 Hz, not the 1 or 1000 Hz that an infinity would reach if it were
        // merely limited.
        EXPECT_EQ(s.channels[1].Frequency, 50);
        // The component stays in the list and keeps its Visible flag; its bad numbers alone are
        // replaced.
        EXPECT_EQ(s.channels[1].Harmonics, (std::vector<THarmonic>{{true, 0, 0, 0, 0}}));
    }
}

// Finite values are held by the rule of the field or cell that shows them:
// an amplitude takes no minus (the window lowers it to maximum x ratio
// afterwards), a frequency lies within 1 Hz .. the test set's highest, a
// component within what its cell shows; any order, phase or decay inside
// that is a component the engineer may mean.
TEST(HarmonicSetupFile, FiniteValuesAreHeldByTheirFieldsRules)
{
    const HarmonicSetup s = readText(QStringLiteral("[Parameters]\nAC0=-5\nf0=1e300\nAC1=1e300\nf1=0.01\n"
                                                    "HarmonicsCount0=2\n"
                                                    "[Harmonica0_0]\nA=-1e300\nN=-2.5\nPhi=720\nk=-1e6\n"
                                                    "[Harmonica0_1]\nA=1e300\nN=99999\nPhi=-99999.5\nk=0.001\n"));
    EXPECT_EQ(s.channels[0].Amplitude, 0);
    EXPECT_EQ(s.channels[0].Frequency, 1000);
    EXPECT_EQ(s.channels[1].Amplitude, HarmonicSetupLimits::MaxAmplitude);
    EXPECT_EQ(s.channels[1].Frequency, 1);
    // The amplitude and decay stop at -99999, while the order of -2.5 and the phase of 720 lie
    // inside the limits and stay as written: the phase is not folded into one turn.
    EXPECT_EQ(s.channels[0].Harmonics[0], (THarmonic{false, -99999, -2.5, 720, -99999}));
    // A phase of -99999.5 is just half a degree past the limit and is still pulled back to -99999.
    EXPECT_EQ(s.channels[0].Harmonics[1], (THarmonic{false, 99999, 99999, -99999, 0.001}));

    // The frequencies' top is the test set's highest.
    IniFile ini;
    ini.loadFromBytes("[Parameters]\nf0=600\nf1=400\n");
    // With a top of 500 Hz, 600 is lowered to 500 and 400 is left alone.
    const HarmonicSetup lower = readHarmonicSetup(ini, 500);
    EXPECT_EQ(lower.channels[0].Frequency, 500);
    EXPECT_EQ(lower.channels[1].Frequency, 400);
}

TEST(HarmonicSetupFile, ComponentCountsAreBounded)
{
    struct Case {
        const char* count;
        size_t components;
    };
    // Negative counts give none and large ones stop at the limit, so a damaged count cannot ask
    // for two thousand million components. The hexadecimal form is read as a number, since it
    // reaches the limit. 99999999999 does not fit a 32-bit integer and counts as unreadable, like
    // a word: it gives none, not the limit.
    const Case cases[] = {
        {"-3", 0},
        {"-2147483648", 0},
        {"1000", 1000},
        {"1001", size_t(HarmonicSetupLimits::Components)},
        {"2147483647", size_t(HarmonicSetupLimits::Components)},
        {"0x7FFFFFFF", size_t(HarmonicSetupLimits::Components)},
        {"99999999999", 0},
        {"two", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        // No component sections are given, so the list sizes come from the count alone; both
        // channels get the same count to show that the bound holds for either.
        const HarmonicSetup s = readText(QStringLiteral("[Parameters]\nHarmonicsCount0=%1\nHarmonicsCount1=%1\n")
                                             .arg(QLatin1String(c.count)));
        EXPECT_EQ(s.channels[0].Harmonics.size(), c.components);
        EXPECT_EQ(s.channels[1].Harmonics.size(), c.components);
    }
}

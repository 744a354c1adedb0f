// The current-protection setup file: what it writes, what it reads back, and
// how it holds a damaged file's values.

#include "common/IniFile.h"
#include "curpro/CurProSetupFile.h"

#include "support/LocaleGuard.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

// readText() clamps against these limits, so the 300, 40 and 1000 expected by the capping tests
// below come from here. A change to the defaults of CurProDeviceLimits moves those expectations
// with it.
const CurProDeviceLimits Device; // 300 V, 40 A, 1000 Hz

// Pointers to the double members let one loop compare them. AC_Umax and AC_Imax are single
// precision and cannot stand in this array, so expectSameParams() compares them apart. A new
// double parameter must be added here, or the round trip will not notice when it is lost.
double CurProParams::*const Numbers[] = {
    &CurProParams::kU,     &CurProParams::kI,     &CurProParams::Pause,  &CurProParams::phi,
    &CurProParams::U,      &CurProParams::Istart, &CurProParams::f,      &CurProParams::Tstart,
    &CurProParams::Idelta, &CurProParams::ErPct0, &CurProParams::ErPct1, &CurProParams::ErAbs0,
    &CurProParams::ErAbs1, &CurProParams::Tmax,   &CurProParams::Imax,   &CurProParams::Imin};

// Equality is exact on purpose: a value must survive being written as text and parsed again
// without losing a bit. On a failure the number in the message is the index into Numbers.
void expectSameParams(const CurProParams& a, const CurProParams& b)
{
    EXPECT_EQ(a.AC_Umax, b.AC_Umax);
    EXPECT_EQ(a.AC_Imax, b.AC_Imax);
    for (size_t i = 0; i < std::size(Numbers); ++i)
        EXPECT_EQ(a.*Numbers[i], b.*Numbers[i]) << "number " << i;
}

// The size assertions guard the indexing that follows. They leave only this helper, so the calling
// test goes on after a mismatch.
void expectSameChars(const TCharList& a, const TCharList& b)
{
    ASSERT_EQ(a.size(), b.size());
    for (size_t n = 0; n < a.size(); ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(a[n].Type, b[n].Type);
        EXPECT_EQ(a[n].I, b[n].I);
        EXPECT_EQ(a[n].T, b[n].T);
        EXPECT_EQ(a[n].k, b[n].k);
        ASSERT_EQ(a[n].Points.size(), b[n].Points.size());
        for (size_t m = 0; m < a[n].Points.size(); ++m) {
            EXPECT_EQ(a[n].Points[m].X, b[n].Points[m].X);
            EXPECT_EQ(a[n].Points[m].Y, b[n].Points[m].Y);
        }
    }
}

// The values lie inside the limits of Device and the characteristic currents ascend (0.1, 0.2,
// 0.3), so reading has nothing to correct and a difference after a round trip is a real loss. A
// value added here has to keep to both rules.
CurProSetup sampleSetup()
{
    CurProSetup s;
    s.header[0] = QStringLiteral("Энергосеть");
    s.header[1] = QStringLiteral("ПС 110 Северная");
    s.header[2] = QStringLiteral("Ввод 10 кВ");
    s.header[3] = QStringLiteral("РТ-80");
    s.header[4] = QStringLiteral("Иванов");
    CurProParams& p = s.params;
    p.AC_Umax = 220.5f;
    // 0.1 has no exact single-precision form. Widened to double it is 0.100000001490116 at 15
    // digits, which is the text WritesTheKeysInTheirOrder expects.
    p.AC_Imax = 0.1f;
    p.kU = 2.5;
    p.kI = 10;
    p.Pause = 0.5;
    p.phi = -0.523598775598299;
    p.U = 57.7;
    p.Istart = 0.25;
    p.f = 49.95;
    p.Tstart = 1.5;
    p.Idelta = 0.05;
    p.ErPct0 = 2.5;
    p.ErPct1 = 7.5;
    p.ErAbs0 = 0.01;
    p.ErAbs1 = 0.02;
    p.Tmax = 12.25;
    p.Imax = 0.9;
    p.Imin = 0.15;
    s.bError = false;
    s.curDIn = 2;
    TCharRow inverse{0, 0.1, 0.15, {}, {}};
    // The braces fill Type, I, T, the six coefficients and the points, in that order. The 1e-7
    // makes the writer use its exponent form, which must also read back.
    TCharRow formula{CharType::Inverse, 0.2, 0.3, {0.14, -0.5, 0.02, 1, 1e-7, 2.75}, {}};
    // The X values go 0.35, 0.3125, 0.8, so a reader or writer that sorted the points would fail
    // the round trip.
    TCharRow table{CharType::Table, 0.3, 0.4, {}, {{0.35, 3.5}, {0.3125, 2.25}, {0.8, 0.45}}};
    s.chars = {inverse, formula, table};
    return s;
}

// Writing starts from an empty IniFile, so each section and key found in the result was put there
// by writeCurProSetup().
IniFile written(const CurProSetup& setup)
{
    IniFile ini;
    writeCurProSetup(ini, setup);
    return ini;
}

// An empty text stands for a missing file. The current setup supplies the switches bError and
// curDIn where the file gives no usable ones.
CurProSetup readText(const QString& text, const CurProSetup& current = {})
{
    IniFile ini;
    ini.loadFromText(text);
    return readCurProSetup(ini, current, Device);
}

} // namespace

TEST(CurProSetupFile, SavedSetupReadsBackTheSameInPointAndCommaLocales)
{
    for (const QLocale& locale : {QLocale::c(), QLocale(QLocale::Russian, QLocale::Russia)}) {
        SCOPED_TRACE(locale.name().toStdString());
        // The guard has to stand before the writing, because numbers are formatted in the locale
        // in force: Pause 0.5 is stored as "0.5" in the C locale and "0,5" in the Russian one.
        const LocaleGuard guard(locale);
        const CurProSetup saved = sampleSetup();
        IniFile file;
        // Going through bytes rather than handing over the IniFile itself also puts the encoding
        // of the Cyrillic header texts to the test.
        file.loadFromBytes(written(saved).toBytes());
        EXPECT_EQ(file.ReadString(QStringLiteral("Parameters"), QStringLiteral("Pause"), {}),
                  QString(QStringLiteral("0")) + locale.decimalPoint() + u'5');

        // Both switches are set to differ from the saved ones. The false and the 2 expected below
        // can then only have come from the file, not from the current setup.
        CurProSetup other;
        other.bError = true;
        other.curDIn = 3;
        const CurProSetup loaded = readCurProSetup(file, other, Device);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(loaded.header[i], saved.header[i]);
        expectSameParams(loaded.params, saved.params);
        EXPECT_FALSE(loaded.bError);
        EXPECT_EQ(loaded.curDIn, 2);
        expectSameChars(loaded.chars, saved.chars);
    }
}

TEST(CurProSetupFile, WritesTheKeysInTheirOrder)
{
    // The texts compared below contain decimal points, so the locale is pinned.
    const LocaleGuard guard(QLocale::c());
    CurProSetup setup = sampleSetup();
    // Without its first characteristic the sample keeps the formula and the table, which become
    // Characteristic0 and Characteristic1. The count written must then be 2.
    setup.chars.erase(setup.chars.begin());
    const IniFile ini = written(setup);
    EXPECT_EQ(ini.ReadSections(),
              (QStringList{"Head", "Maximums", "Parameters", "Characteristic0", "Characteristic1"}));
    // Six keys stand against five header texts: Unit comes from the writer itself and holds
    // "CurPro".
    EXPECT_EQ(ini.ReadSection(QStringLiteral("Head")),
              (QStringList{"Unit", "Organization", "Station", "Connection", "Device", "Tester"}));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Head"), QStringLiteral("Unit"), {}), QStringLiteral("CurPro"));
    EXPECT_EQ(ini.ReadSection(QStringLiteral("Maximums")), (QStringList{"AC_Umax", "AC_Imax", "kU", "kI"}));
    // The maxima are single precision and written as such.
    EXPECT_EQ(ini.ReadString(QStringLiteral("Maximums"), QStringLiteral("AC_Imax"), {}),
              QStringLiteral("0.100000001490116"));
    EXPECT_EQ(ini.ReadSection(QStringLiteral("Parameters")),
              (QStringList{"bError", "CurDIn", "Pause", "phi", "U", "f", "Istart", "Tstart", "Imin", "Imax",
                           "Idelta", "Tmax", "ErPct0", "ErAbs0", "ErPct1", "ErAbs1", "CharCount"}));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Parameters"), QStringLiteral("bError"), {}), QStringLiteral("0"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Parameters"), QStringLiteral("CharCount"), {}), QStringLiteral("2"));
    // A characteristic that is no table gets its six coefficients but no Points_Count.
    EXPECT_EQ(ini.ReadSection(QStringLiteral("Characteristic0")),
              (QStringList{"Type", "I", "T", "k0", "k1", "k2", "k3", "k4", "k5"}));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Characteristic0"), QStringLiteral("k4"), {}), QStringLiteral("1E-7"));
    // A table still gets all six coefficient keys, here with zeros, and then its count and one X
    // and Y pair for each point, numbered from 0.
    EXPECT_EQ(ini.ReadSection(QStringLiteral("Characteristic1")),
              (QStringList{"Type", "I", "T", "k0", "k1", "k2", "k3", "k4", "k5", "Points_Count", "Point0_X",
                           "Point0_Y", "Point1_X", "Point1_Y", "Point2_X", "Point2_Y"}));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Characteristic1"), QStringLiteral("Point1_X"), {}),
              QStringLiteral("0.3125"));
}

TEST(CurProSetupFile, MissingFileGivesTheDefaultsAndTheCurrentSwitches)
{
    CurProSetup current;
    current.bError = false;
    current.curDIn = 3;
    // With no keys at all, the header texts and characteristics come back empty and the parameters
    // at their defaults. Only the switches follow the current setup, as the 3 in curDIn shows.
    const CurProSetup s = readText(QString(), current);
    for (const QString& text : s.header)
        EXPECT_TRUE(text.isEmpty());
    expectSameParams(s.params, CurProParams{});
    EXPECT_FALSE(s.bError);
    EXPECT_EQ(s.curDIn, 3);
    EXPECT_TRUE(s.chars.empty());
}

// A current that is missing or not above the one before becomes that one plus 1. A missing time
// repeats the time before. The first characteristic has none before it and falls back to 1 and 1.
TEST(CurProSetupFile, CharacteristicsKeepTheirCurrentsAscendingAndTakeTheirDefaults)
{
    const CurProSetup s = readText(QStringLiteral("[Parameters]\nCharCount=5\n"
                                                  "[Characteristic0]\nI=0.5\nT=2\n"
                                                  "[Characteristic1]\nI=3\n"
                                                  "[Characteristic2]\nI=1\nT=4\n"
                                                  "[Characteristic3]\nType=5\n"
                                                  "[Characteristic4]\nI=7.5\n"));
    // The currents in the file are 0.5, 3, 1, none and 7.5. The 1 is not above 3 and becomes 4,
    // the missing one becomes 4 + 1 = 5, and 7.5 is above 5 and stays. The times given are 2 and
    // 4, so characteristic 1 takes 2 and characteristic 3 takes 4.
    ASSERT_EQ(s.chars.size(), 5u);
    // A first current below 1 A stands as the editor took it.
    EXPECT_EQ(s.chars[0].I, 0.5);
    EXPECT_EQ(s.chars[1].I, 3);
    EXPECT_EQ(s.chars[1].T, 2);
    EXPECT_EQ(s.chars[2].I, 4);
    EXPECT_EQ(s.chars[3].I, 5);
    EXPECT_EQ(s.chars[3].T, 4);
    EXPECT_EQ(s.chars[3].Type, 5);
    EXPECT_EQ(s.chars[4].I, 7.5);

    // The correction starts from the previous current and not from the value in the file: 3 after
    // 5 gives 5 + 1 = 6.
    const CurProSetup five = readText(QStringLiteral("[Parameters]\nCharCount=2\n"
                                                     "[Characteristic0]\nI=5\n[Characteristic1]\nI=3\n"));
    EXPECT_EQ(five.chars[1].I, 6);

    const CurProSetup bare = readText(QStringLiteral("[Parameters]\nCharCount=1\n"));
    ASSERT_EQ(bare.chars.size(), 1u);
    EXPECT_EQ(bare.chars[0].I, 1);
    EXPECT_EQ(bare.chars[0].T, 1);
    EXPECT_EQ(bare.chars[0].k, (std::array<double, 6>{}));
}

TEST(CurProSetupFile, TablePointsDefaultToTheirCharacteristicAndComeInFileOrder)
{
    // Point1_X lies below Point0_X and must stay in second place. Point2_Y is missing and takes T
    // = 3 from its characteristic. The second characteristic has a count and a point but Type 0,
    // so both are ignored.
    const CurProSetup s = readText(QStringLiteral("[Parameters]\nCharCount=2\n"
                                                  "[Characteristic0]\nType=12\nI=2\nT=3\nPoints_Count=3\n"
                                                  "Point0_X=5\nPoint0_Y=1\nPoint1_X=2.5\nPoint1_Y=4\nPoint2_X=8\n"
                                                  "[Characteristic1]\nType=0\nI=3\nPoints_Count=2\nPoint0_X=9\n"));
    ASSERT_EQ(s.chars[0].Points.size(), 3u);
    EXPECT_EQ(s.chars[0].Points[0].X, 5);
    EXPECT_EQ(s.chars[0].Points[1].X, 2.5);
    EXPECT_EQ(s.chars[0].Points[2].X, 8);
    EXPECT_EQ(s.chars[0].Points[2].Y, 3);
    // Only a table has points.
    EXPECT_TRUE(s.chars[1].Points.empty());
}

TEST(CurProSetupFile, CommaFileOnAPointLocaleLoadsItsFractions)
{
    // The shared frame reads either separator, so a file carried between
    // computers keeps its values.
    const LocaleGuard guard(QLocale::c());
    const CurProSetup s = readText(QStringLiteral("[Maximums]\nAC_Imax=12,5\n[Parameters]\nPause=0,75\nf=49,5\n"
                                                  "CharCount=1\n[Characteristic0]\nI=1,25\n"));
    EXPECT_EQ(s.params.AC_Imax, 12.5f);
    EXPECT_EQ(s.params.Pause, 0.75);
    EXPECT_EQ(s.params.f, 49.5);
    EXPECT_EQ(s.chars[0].I, 1.25);
}

TEST(CurProSetupFile, MaximaAreCappedByTheTestSet)
{
    struct Case {
        const char* file;
        float umax;
        float imax;
    };
    // A maximum that is missing ends at the limit of the device. The second case is about the
    // largest single-precision number and the third is beyond that range, yet both must end at 40.
    // Zero and negative values are raised to small positive minima, 0.01 and 0.001.
    const Case cases[] = {
        {"AC_Umax=500\n", 300, 40},
        {"AC_Umax=120.5\nAC_Imax=3.40282346638529E38\n", 120.5f, 40},
        {"AC_Imax=1E39\n", 300, 40},
        {"AC_Umax=0\nAC_Imax=-1\n", 0.01f, 0.001f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const CurProSetup s = readText(QStringLiteral("[Maximums]\n") + QLatin1String(c.file));
        EXPECT_EQ(s.params.AC_Umax, c.umax);
        EXPECT_EQ(s.params.AC_Imax, c.imax);
    }
    // A smaller device shows that the limits are chained. AC_Imax is first cut from 40 to 15, then
    // Imax is held to 15 * kI = 15 * 2 = 30, although the file asks for 35. The maxima and kI must
    // therefore be settled before the parameters that depend on them.
    CurProDeviceLimits small{125, 15, 1000};
    IniFile ini;
    ini.loadFromText(QStringLiteral("[Maximums]\nAC_Umax=300\nAC_Imax=40\nkI=2\n[Parameters]\nU=200\nImax=35\n"));
    const CurProSetup s = readCurProSetup(ini, {}, small);
    EXPECT_EQ(s.params.AC_Umax, 125);
    EXPECT_EQ(s.params.U, 125);
    EXPECT_EQ(s.params.Imax, 30);
}

TEST(CurProSetupFile, DamagedParametersAreHeldToWhatTheFieldsAdmit)
{
    using P = CurProParams;
    // Each case damages one key and names the member it lands in, so a single loop can check them
    // all.
    struct Case {
        const char* section;
        const char* key;
        const char* text;
        double P::*member;
        double expected;
    };
    // An angle within one turn of zero stays as it is, so -6 is kept. A larger one loses whole
    // turns down to the remainder nearest zero: 7 becomes about 0.717, and 12 loses two turns and
    // becomes about -0.566.
    const double turn = 2 * std::numbers::pi;
    // A finite number out of range goes to the nearer limit, as Tmax 1e300 goes to 600. A text
    // that gives no finite number takes a fallback instead: Tmax inf gives 200 and Imax 1e999
    // gives 10. Pause admits exactly 0, but a negative one becomes 0.01.
    const Case cases[] = {
        {"Maximums", "kU", "0", &P::kU, 0.1},
        {"Maximums", "kU", "-3", &P::kU, 0.1},
        {"Maximums", "kU", "20", &P::kU, 10},
        {"Maximums", "kI", "0", &P::kI, 0.05},
        {"Parameters", "Pause", "-1", &P::Pause, 0.01},
        {"Parameters", "Pause", "0", &P::Pause, 0},
        {"Parameters", "Pause", "1e6", &P::Pause, 600},
        {"Parameters", "Pause", "nan", &P::Pause, 1},
        {"Parameters", "Tstart", "-2", &P::Tstart, 0},
        {"Parameters", "Tmax", "-5", &P::Tmax, 0},
        {"Parameters", "Tmax", "1e300", &P::Tmax, 600},
        {"Parameters", "Tmax", "inf", &P::Tmax, 200},
        {"Parameters", "Idelta", "-0.1", &P::Idelta, 0},
        {"Parameters", "Idelta", "1e9", &P::Idelta, 40},
        {"Parameters", "f", "0", &P::f, 0.01},
        {"Parameters", "f", "5000", &P::f, 1000},
        {"Parameters", "U", "1e9", &P::U, 300},
        {"Parameters", "Istart", "-1", &P::Istart, 0},
        {"Parameters", "Imin", "1e9", &P::Imin, 40},
        {"Parameters", "Imax", "1e999", &P::Imax, 10},
        {"Parameters", "ErPct0", "150", &P::ErPct0, 100},
        {"Parameters", "ErPct1", "-1", &P::ErPct1, 0},
        {"Parameters", "ErAbs0", "99", &P::ErAbs0, 40},
        {"Parameters", "ErAbs1", "-1", &P::ErAbs1, 0},
        {"Parameters", "phi", "nan", &P::phi, 0},
        {"Parameters", "phi", "-6", &P::phi, -6},
        {"Parameters", "phi", "7", &P::phi, 7 - turn},
        {"Parameters", "phi", "12", &P::phi, 12 - 2 * turn},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.text);
        IniFile ini;
        // The text is stored as it stands, so "nan" and "1e999" reach the reader unparsed. All
        // other keys are missing in each case.
        ini.WriteString(QLatin1String(c.section), QLatin1String(c.key), QLatin1String(c.text));
        // The phi cases go through floating-point arithmetic, so this comparison allows a few
        // units in the last place.
        EXPECT_DOUBLE_EQ(readCurProSetup(ini, {}, Device).params.*c.member, c.expected);
    }
}

TEST(CurProSetupFile, DamagedSwitchesAndCharacteristicsAreHeld)
{
    CurProSetup current;
    // An unusable CurDIn is replaced by the current switch and not clamped: 4 and 99 give 1, not
    // the highest input.
    current.curDIn = 1;
    for (const char* text : {"-1", "4", "99", "x"}) {
        SCOPED_TRACE(text);
        const CurProSetup s = readText(QStringLiteral("[Parameters]\nCurDIn=") + QLatin1String(text), current);
        EXPECT_EQ(s.curDIn, 1);
    }
    EXPECT_TRUE(readText(QStringLiteral("[Parameters]\nCharCount=-3\n")).chars.empty());
    // The count is capped before it decides the size of the list, so a huge number in the file
    // does not turn into a huge allocation.
    EXPECT_EQ(readText(QStringLiteral("[Parameters]\nCharCount=2147483647\n")).chars.size(),
              size_t(CurProSetupLimits::Characteristics));

    // Unknown types on either side, 13 and -1, become 0. The second characteristic ends at the
    // upper limits, 40 and 600, which the third then inherits because it gives no current or time
    // of its own.
    const CurProSetup s = readText(QStringLiteral("[Parameters]\nCharCount=4\n"
                                                  "[Characteristic0]\nType=13\nI=-2\nT=-1\n"
                                                  "[Characteristic1]\nType=-1\nI=1e9\nT=1e6\nk0=1e999\n"
                                                  "[Characteristic2]\nType=12\nPoints_Count=2147483647\n"
                                                  "Point0_X=-1\nPoint0_Y=1e9\nPoint1_X=1e9\nPoint1_Y=-3\n"
                                                  "[Characteristic3]\nType=12\nPoints_Count=-5\n"));
    EXPECT_EQ(s.chars[0].Type, 0);
    EXPECT_EQ(s.chars[0].I, 0);
    EXPECT_EQ(s.chars[0].T, 0);
    EXPECT_EQ(s.chars[1].Type, 0);
    EXPECT_EQ(s.chars[1].I, 40);
    EXPECT_EQ(s.chars[1].T, 600);
    EXPECT_EQ(s.chars[1].k[0], 0);
    const std::vector<TCharPoint>& points = s.chars[2].Points;
    // The table has as many points as the limit allows, though the file holds keys for only two of
    // them.
    ASSERT_EQ(points.size(), size_t(CurProSetupLimits::TablePoints));
    EXPECT_EQ(points[0].X, 0);
    EXPECT_EQ(points[0].Y, 600);
    EXPECT_EQ(points[1].X, 40);
    EXPECT_EQ(points[1].Y, 0);
    // Point 2 is not in the file and takes the values of its characteristic. That current would be
    // 40 + 1 and is held at 40, and the time is the 600 carried over from the characteristic
    // before.
    EXPECT_EQ(points[2].X, 40);
    EXPECT_EQ(points[2].Y, 600);
    EXPECT_TRUE(s.chars[3].Points.empty());
}

TEST(CurProSetupFile, TablesTogetherHoldABoundedNumberOfPoints)
{
    // The file asks for 20 * 200 = 4000 points. The check works only while this request reaches
    // TotalPoints, so raising that limit above 4000 means asking for more here.
    QString text = QStringLiteral("[Parameters]\nCharCount=20\n");
    for (int n = 0; n < 20; ++n)
        text += QStringLiteral("[Characteristic%1]\nType=12\nPoints_Count=200\n").arg(n);
    size_t total = 0;
    for (const TCharRow& row : readText(text).chars)
        total += row.Points.size();
    EXPECT_EQ(total, size_t(CurProSetupLimits::TotalPoints));
}

TEST(CurProSetupFile, SavingOverAFileKeepsWhatItDoesNotWrite)
{
    const LocaleGuard guard(QLocale::c());
    CurProSetup older;
    // Tables stand at 0 and 2. The newer setup below makes 0 a plain characteristic, shortens
    // table 2 from three points to one and drops characteristic 3, so each kind of leftover occurs
    // once.
    older.chars = {TCharRow{CharType::Table, 1, 1, {}, {{1.5, 3}, {2.5, 2}}}, TCharRow{0, 2, 1, {}, {}},
                   TCharRow{CharType::Table, 3, 1, {}, {{3.5, 3}, {4.5, 2}, {5.5, 1}}}, TCharRow{0, 4, 1, {}, {}}};
    IniFile ini = written(older);
    // A section that the setup writer does not know must survive the second save.
    ini.WriteString(QStringLiteral("Discrete"), QStringLiteral("NameDIn1"), QStringLiteral("Пуск"));
    CurProSetup newer;
    newer.chars = {TCharRow{5, 1, 2, {}, {}}, TCharRow{0, 2, 1, {}, {}}, TCharRow{CharType::Table, 3, 1, {}, {{3, 4}}}};
    writeCurProSetup(ini, newer);

    // The rewritten count is what keeps the leftover Characteristic3 from being read.
    EXPECT_EQ(ini.ReadString(QStringLiteral("Parameters"), QStringLiteral("CharCount"), {}), QStringLiteral("3"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Discrete"), QStringLiteral("NameDIn1"), {}), QStringLiteral("Пуск"));
    // The characteristic beyond the count, the table's further points and
    // the point count of a characteristic no longer a table stay, unread.
    EXPECT_EQ(ini.ReadString(QStringLiteral("Characteristic3"), QStringLiteral("I"), {}), QStringLiteral("4"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Characteristic2"), QStringLiteral("Point2_X"), {}), QStringLiteral("5.5"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Characteristic0"), QStringLiteral("Points_Count"), {}),
              QStringLiteral("2"));
    // Despite the leftovers the file reads back as exactly the newer characteristics: the type
    // hides the old point count of 0, and the new count of 1 hides the further points of 2.
    expectSameChars(readCurProSetup(ini, {}, Device).chars, newer.chars);
}

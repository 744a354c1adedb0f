// The bistable-relay module's setup file: what it writes and in which order,
// what reads back in either locale, the load defaults, the limits a damaged
// file is held to, and the keys of other modules kept.

#include "RelaySetupFileFixture.h"
#include "relays/BiRelaySetupFile.h"

#include "common/IniFile.h"

#include "support/LocaleGuard.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <functional>

namespace {

const QString Parameters = QStringLiteral("Parameters");
const QString Ustavki = QStringLiteral("Ustavki");

IniFile iniFromText(const char* text)
{
    IniFile ini;
    ini.loadFromBytes(QByteArray(text));
    return ini;
}

// The file as a later load finds it on disk.
IniFile throughBytes(const IniFile& written)
{
    IniFile ini;
    ini.loadFromBytes(written.toBytes());
    return ini;
}

QStringList textLines(const IniFile& ini)
{
    QString text = ini.toText();
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text.split(u'\n', Qt::SkipEmptyParts);
}

RelayModuleSettings freshSettings()
{
    RelayModuleSettings s;
    s.resetBistable({});
    return s;
}

// Every member the file holds gets a value of its own with a fraction,
// within its limits, so a swapped kind, coil or channel, or a lost decimal
// separator, shows.
BiRelaySetup distinctSetup()
{
    BiRelaySetup setup;
    setup.header.Organization = QStringLiteral("ООО \"Энерго\"");
    setup.header.Station = QStringLiteral("ПС 110 кВ Северная");
    setup.header.Tester = QStringLiteral("Иванов И.И.");
    setup.header.RelayType = QStringLiteral("РП-11");
    setup.header.Nominal = QStringLiteral("220 В");
    RelayModuleSettings& s = setup.settings;
    s = freshSettings();
    s.DcMax[0] = 220.5f;
    s.DcMax[1] = 20.25f;
    s.AcMax[0] = 127.3f;
    s.AcMax[1] = 12.5f;
    s.Ratio[0] = 2.5;
    s.Ratio[1] = 1.5;
    s.Freq[0] = 60.5;
    for (int i = 0; i < 2; ++i) {
        s.Nominal[i][0] = 110.25 - 50 * i;
        s.DcSetting[i][0] = 100.5 - 40 * i;
        s.AcSetting[i][0] = 40.5 - 20 * i;
        for (int j = 0; j < 2; ++j) {
            s.TimeSetting[i][0][j] = 0.125 + 0.25 * j + i;
            s.StepTime[i][0][j] = 0.5 + 0.25 * j + i;
        }
    }
    const double dcLevels[3][2] = {{10.5, 0.05}, {150.5, 2.5}, {2.25, 0.125}};
    const double acLevels[3][2] = {{5.5, 1.5}, {100.25, 3.75}, {1.75, 0.25}};
    for (int k = 0; k < 3; ++k)
        for (int q = 0; q < 2; ++q) {
            s.DcLevel[k][q] = dcLevels[k][q];
            s.AcLevel[k][q] = acLevels[k][q];
        }
    s.Pause = 2.5;
    setup.currentKind = 0;
    setup.watchedInput = 3;
    setup.repetitions = 3;
    setup.polarized = true;
    return setup;
}

void expectSameSetup(const BiRelaySetup& a, const BiRelaySetup& b)
{
    EXPECT_EQ(a.header, b.header);
    const RelayModuleSettings& x = a.settings;
    const RelayModuleSettings& y = b.settings;
    EXPECT_EQ(x.maximums(), y.maximums());
    EXPECT_EQ(x.Freq[0], y.Freq[0]);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(x.Nominal[i][0], y.Nominal[i][0]) << i;
        EXPECT_EQ(x.DcSetting[i][0], y.DcSetting[i][0]) << i;
        EXPECT_EQ(x.AcSetting[i][0], y.AcSetting[i][0]) << i;
        for (int j = 0; j < 2; ++j) {
            EXPECT_EQ(x.TimeSetting[i][0][j], y.TimeSetting[i][0][j]) << "T" << i << j;
            EXPECT_EQ(x.StepTime[i][0][j], y.StepTime[i][0][j]) << "dT" << i << j;
        }
    }
    for (int k = 0; k < 3; ++k)
        for (int q = 0; q < 2; ++q) {
            EXPECT_EQ(x.DcLevel[k][q], y.DcLevel[k][q]) << "DcLevel " << k << q;
            EXPECT_EQ(x.AcLevel[k][q], y.AcLevel[k][q]) << "AcLevel " << k << q;
        }
    EXPECT_EQ(x.Pause, y.Pause);
    EXPECT_EQ(a.currentKind, b.currentKind);
    EXPECT_EQ(a.watchedInput, b.watchedInput);
    EXPECT_EQ(a.repetitions, b.repetitions);
    EXPECT_EQ(a.polarized, b.polarized);
}

class BiRelaySetupFileTest : public RelaySetupFileFixture {};

class BiRelaySetupLocaleTest : public RelaySetupLocaleFixture {};

} // namespace

// What is saved reads back the same, in a point and a comma locale: the
// kind, the input, the count and the polarity mark with every value.
TEST_P(BiRelaySetupLocaleTest, ASavedSetupReadsBackTheSame)
{
    const LocaleGuard locale{QLocale(GetParam())};
    struct Case {
        int kind;
        bool polarized;
        int count;
        int input;
    };
    const Case cases[] = {{0, true, 3, 3}, {1, false, 1, 0}, {1, true, 10, 2}, {0, false, 7, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " polarized " << c.polarized << " count "
                                        << c.count << " input " << c.input);
        BiRelaySetup saved = distinctSetup();
        saved.currentKind = c.kind;
        saved.polarized = c.polarized;
        saved.repetitions = c.count;
        saved.watchedInput = c.input;
        IniFile written;
        writeBiRelaySetup(written, saved);
        expectSameSetup(readBiRelaySetup(throughBytes(written), freshSettings(), 0), saved);
    }
}

INSTANTIATE_TEST_SUITE_P(Locales, BiRelaySetupLocaleTest, ::testing::Values(QLocale::C, QLocale::Russian),
                         setupLocaleName);

// Every key in the order the Windows program wrote it: the DC maxima before
// the AC ones, fnom before [Ustavki] (so [Parameters] comes first), each
// kind's settings with its coils' times and dwells, the levels of both
// kinds in turn, a maximum as the double of its single.
TEST_F(BiRelaySetupFileTest, SavingWritesEveryKeyInOrder)
{
    const LocaleGuard locale{QLocale::c()};
    IniFile ini;
    writeBiRelaySetup(ini, distinctSetup());

    const QStringList expected{
        "[Head]", "Unit=BistableRelay", "Organization=ООО \"Энерго\"", "Station=ПС 110 кВ Северная",
        "Connection=", "Device=", "Tester=Иванов И.И.", "RelayType=РП-11", "OnScheme=", "Place=",
        "Nominal=220 В",
        "[Maximums]", "DC_Umax=220.5", "DC_Imax=20.25", "AC_Umax=127.300003051758", "AC_Imax=12.5", "kU=2.5",
        "kI=1.5",
        "[Parameters]", "fnom=60.5", "dT00=0.5", "dT01=0.75", "dT10=1.5", "dT11=1.75",
        "DC0=10.5", "AC0=5.5", "DC1=0.05", "AC1=1.5", "DC2=150.5", "AC2=100.25", "DC3=2.5", "AC3=3.75",
        "DC4=2.25", "AC4=1.75", "DC5=0.125", "AC5=0.25",
        "CurDIn=3", "Pause=2.5", "Type1=0", "TestCount=3", "Polarized=1",
        "[Ustavki]", "Nom0=110.25", "DC0=100.5", "AC0=40.5", "T00=0.125", "T01=0.375",
        "Nom1=60.25", "DC1=60.5", "AC1=20.5", "T10=1.125", "T11=1.375",
    };
    EXPECT_EQ(textLines(ini), expected);
}

// A file without [Parameters] loads with a pause and dwells of 1 s, 50 Hz,
// AC, one test, no polarity and every level 0; the watched input stays, as
// do the members the file does not hold.
TEST_F(BiRelaySetupFileTest, AFileWithoutParametersLoadsTheirDefaults)
{
    RelayModuleSettings current = distinctSetup().settings;
    current.DropBackTime = 0.75;
    const BiRelaySetup setup = readBiRelaySetup(
        iniFromText("[Head]\nUnit=BistableRelay\nPlace=Panel 4\n[Ustavki]\nDC0=110\nT11=0.2\n"), current, 2);
    const RelayModuleSettings& s = setup.settings;
    EXPECT_EQ(setup.header.Place, QStringLiteral("Panel 4"));
    EXPECT_EQ(s.maximums(), SetupMaximums{});
    EXPECT_DOUBLE_EQ(s.Pause, 1.0);
    EXPECT_DOUBLE_EQ(s.Freq[0], 50.0);
    for (int c = 0; c < 2; ++c)
        for (int j = 0; j < 2; ++j)
            EXPECT_DOUBLE_EQ(s.StepTime[c][0][j], 1.0) << c << j;
    for (int k = 0; k < 3; ++k)
        for (int q = 0; q < 2; ++q) {
            EXPECT_DOUBLE_EQ(s.DcLevel[k][q], 0.0) << k << q;
            EXPECT_DOUBLE_EQ(s.AcLevel[k][q], 0.0) << k << q;
        }
    EXPECT_DOUBLE_EQ(s.DcSetting[0][0], 110.0);
    EXPECT_DOUBLE_EQ(s.AcSetting[0][0], 0.0);
    EXPECT_DOUBLE_EQ(s.TimeSetting[1][0][1], 0.2);
    EXPECT_DOUBLE_EQ(s.TimeSetting[0][0][0], 0.0);
    EXPECT_EQ(setup.currentKind, 1);
    EXPECT_EQ(setup.repetitions, 1);
    EXPECT_FALSE(setup.polarized);
    EXPECT_EQ(setup.watchedInput, 2);
    EXPECT_DOUBLE_EQ(s.DropBackTime, 0.75);
}

// A file's maxima above the connected test set's are lowered to them (a
// 125 V test set gives 175 V DC), and the levels and settings with them.
TEST_F(BiRelaySetupFileTest, MaximaAboveTheTestSetsAreLowered)
{
    RelayDeviceLimits device;
    device.fullScale[0] = 125;
    device.dcRatio[0] = 1.4f;
    device.maxFrequency = 400;
    const BiRelaySetup setup = readBiRelaySetup(
        iniFromText("[Maximums]\nDC_Umax=300\nAC_Umax=300\n[Ustavki]\nDC1=250\nAC0=200\nNom0=180\nNom1=130\n"
                    "[Parameters]\nDC2=290\nAC2=140\nfnom=1000\n"),
        freshSettings(), 0, device);
    const RelayModuleSettings& s = setup.settings;
    EXPECT_EQ(s.DcMax[0], 175.0f);
    EXPECT_EQ(s.AcMax[0], 125.0f);
    EXPECT_DOUBLE_EQ(s.DcSetting[1][0], 175.0);
    EXPECT_DOUBLE_EQ(s.AcSetting[0][0], 125.0);
    EXPECT_DOUBLE_EQ(s.Nominal[0][0], 175.0);
    EXPECT_DOUBLE_EQ(s.Nominal[1][0], 125.0);
    EXPECT_DOUBLE_EQ(s.DcLevel[1][0], 175.0);
    EXPECT_DOUBLE_EQ(s.AcLevel[1][0], 125.0);
    EXPECT_DOUBLE_EQ(s.Freq[0], 400.0);
}

// Values that index lists and arrays, feed timers or drive a ramp are held
// to what the window, the run and the results support; NaN and infinities
// give the key's default; a dwell or pause of 0 stays 0.
TEST_F(BiRelaySetupFileTest, DamagedValuesAreHeldToTheirLimits)
{
    using S = const BiRelaySetup&;
    struct Case {
        const char* text;
        std::function<double(S)> member;
        double expected;
    };
    const Case cases[] = {
        {"[Parameters]\nCurDIn=7\n", [](S s) { return s.watchedInput; }, 3},
        {"[Parameters]\nCurDIn=-2\n", [](S s) { return s.watchedInput; }, 0},
        {"[Parameters]\nCurDIn=two\n", [](S s) { return s.watchedInput; }, 1},
        {"[Parameters]\nType1=2\n", [](S s) { return s.currentKind; }, 1},
        {"[Parameters]\nType1=-1\n", [](S s) { return s.currentKind; }, 0},
        {"[Parameters]\nTestCount=99\n", [](S s) { return s.repetitions; }, 10},
        {"[Parameters]\nTestCount=0\n", [](S s) { return s.repetitions; }, 1},
        {"[Parameters]\nDC4=-2\n", [](S s) { return s.settings.DcLevel[2][0]; }, 0.0},
        {"[Parameters]\nAC4=-0.5\n", [](S s) { return s.settings.AcLevel[2][0]; }, 0.0},
        {"[Parameters]\nDC5=nan\n", [](S s) { return s.settings.DcLevel[2][1]; }, 0.0},
        {"[Parameters]\nAC0=inf\n", [](S s) { return s.settings.AcLevel[0][0]; }, 0.0},
        {"[Parameters]\nDC2=1e9\n", [](S s) { return s.settings.DcLevel[1][0]; }, 300.0},
        {"[Parameters]\nAC3=1e9\n", [](S s) { return s.settings.AcLevel[1][1]; }, 40.0},
        {"[Parameters]\ndT00=-1\n", [](S s) { return s.settings.StepTime[0][0][0]; }, 0.01},
        {"[Parameters]\ndT01=0.005\n", [](S s) { return s.settings.StepTime[0][0][1]; }, 0.01},
        {"[Parameters]\ndT10=0\n", [](S s) { return s.settings.StepTime[1][0][0]; }, 0.0},
        {"[Parameters]\ndT11=nan\n", [](S s) { return s.settings.StepTime[1][0][1]; }, 1.0},
        {"[Parameters]\ndT11=1e6\n", [](S s) { return s.settings.StepTime[1][0][1]; }, 600.0},
        {"[Parameters]\nPause=0.5\n", [](S s) { return s.settings.Pause; }, 1.0},
        {"[Parameters]\nPause=0\n", [](S s) { return s.settings.Pause; }, 0.0},
        {"[Parameters]\nPause=-3\n", [](S s) { return s.settings.Pause; }, 1.0},
        {"[Parameters]\nPause=1e9\n", [](S s) { return s.settings.Pause; }, 600.0},
        {"[Parameters]\nfnom=0.2\n", [](S s) { return s.settings.Freq[0]; }, 1.0},
        {"[Parameters]\nfnom=2000\n", [](S s) { return s.settings.Freq[0]; }, 1000.0},
        {"[Parameters]\nfnom=-inf\n", [](S s) { return s.settings.Freq[0]; }, 50.0},
        {"[Ustavki]\nT01=700\n", [](S s) { return s.settings.TimeSetting[0][0][1]; }, 600.0},
        {"[Ustavki]\nT10=nan\n", [](S s) { return s.settings.TimeSetting[1][0][0]; }, 0.0},
        {"[Ustavki]\nDC0=-7\n", [](S s) { return s.settings.DcSetting[0][0]; }, 0.0},
        {"[Ustavki]\nAC1=1e9\n", [](S s) { return s.settings.AcSetting[1][0]; }, 300.0},
        {"[Ustavki]\nNom0=-1\n", [](S s) { return s.settings.Nominal[0][0]; }, 0.0},
        {"[Maximums]\nDC_Umax=0\n", [](S s) { return s.settings.DcMax[0]; }, double(0.01f)},
        {"[Maximums]\nkU=0\n", [](S s) { return s.settings.Ratio[0]; }, double(0.1f)},
        {"[Maximums]\nkU=20\n", [](S s) { return s.settings.Ratio[0]; }, 10.0},
        {"[Maximums]\nkU=3\n[Parameters]\nAC2=1e9\n", [](S s) { return s.settings.AcLevel[1][0]; }, 900.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_DOUBLE_EQ(c.member(readBiRelaySetup(iniFromText(c.text), freshSettings(), 1)), c.expected);
    }
}

// Sections and keys of other writers in the file stay; the module's own
// keys are replaced in place.
TEST_F(BiRelaySetupFileTest, SavingKeepsOtherSections)
{
    const LocaleGuard locale{QLocale::c()};
    IniFile ini = iniFromText("[Discrete]\nProgram=7\n[Parameters]\nType2=1\nPause=3\n[Ustavki]\nf0=48.5\n");
    writeBiRelaySetup(ini, BiRelaySetup{});
    EXPECT_EQ(ini.ReadSections(), (QStringList{"Discrete", "Parameters", "Ustavki", "Head", "Maximums"}));
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Discrete"), QStringLiteral("Program"), 0), 7);
    EXPECT_EQ(ini.ReadInteger(Parameters, QStringLiteral("Type2"), 0), 1);
    EXPECT_EQ(ini.ReadString(Ustavki, QStringLiteral("f0"), {}), QStringLiteral("48.5"));
    EXPECT_EQ(ini.ReadSection(Parameters).mid(0, 2), (QStringList{"Type2", "Pause"}));
    EXPECT_DOUBLE_EQ(ini.ReadFloat(Parameters, QStringLiteral("Pause"), 0), 1.0);
}

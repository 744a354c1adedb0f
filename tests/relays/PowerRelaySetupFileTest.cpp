// The power-direction module's setup file: what it writes and in which
// order, what reads back in either locale, the load defaults, files of other
// modules, the quantised pause, and the limits a damaged file is held to.

#include "RelaySetupFileFixture.h"
#include "relays/PowerRelaySetupFile.h"

#include "common/IniFile.h"

#include "support/LocaleGuard.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

namespace {

const QString Head = QStringLiteral("Head");
const QString Maximums = QStringLiteral("Maximums");
const QString Ustavki = QStringLiteral("Ustavki");
const QString Parameters = QStringLiteral("Parameters");

constexpr double Pi = std::numbers::pi;

IniFile iniFromText(const char* text)
{
    IniFile ini;
    ini.loadFromBytes(QByteArray(text));
    return ini;
}

// The file as the Windows program would find it on disk, read back.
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

// Every value the file holds differs from the others and from its default,
// with a fraction, within its limits; the angles have signs of their own.
PowerRelaySetup distinctSetup()
{
    PowerRelaySetup setup;
    setup.header.Organization = QStringLiteral("ООО \"Энерго\"");
    setup.header.Station = QStringLiteral("ПС 110 кВ Северная");
    setup.header.Connection = QStringLiteral("ВЛ-110 Лесная");
    setup.header.Device = QStringLiteral("РБМ-171");
    setup.header.Tester = QStringLiteral("Иванов И.И.");
    setup.header.RelayType = QStringLiteral("РБМ-171/1");
    setup.header.OnScheme = QStringLiteral("KW1");
    setup.header.Place = QStringLiteral("Панель 4");
    setup.header.Nominal = QStringLiteral("100 В, 5 А");
    setup.maximums.AC_Umax = double(220.5f);
    setup.maximums.AC_Imax = double(0.1f);
    setup.maximums.kU = 2.5;
    setup.maximums.kI = 0.75;
    PowerRelaySettings& s = setup.settings;
    s.Unom = 100.25;
    s.Inom = 0.05;
    s.fnom = 60.5;
    s.Tsr = 0.125;
    s.Tvz = 0.375;
    s.Tper = 1.5;
    s.Phi = -0.5;
    s.Phi_delta = 0.0625;
    s.Phi_min = -1.75;
    s.Phi_max = 5.5;
    s.Usr = 30.5;
    s.Isr = 0.025;
    s.Ssr = 1.125;
    s.Kvz = 0.875;
    s.kS = 7.5;
    const double levels[6] = {10.5, 0.0125, 200.75, 0.0675, 12.25, 0.5};
    for (int k = 0; k < 6; ++k)
        s.Levels[k] = levels[k];
    s.dPhi = -0.25;
    s.PauseInterval = 1001;
    setup.watchedInput = 2;
    for (int stage = 0; stage < 9; ++stage)
        setup.stages[stage] = stage % 3 != 1;
    return setup;
}

void expectSameSetup(const PowerRelaySetup& a, const PowerRelaySetup& b)
{
    EXPECT_EQ(a.header, b.header);
    EXPECT_EQ(a.maximums, b.maximums);
    for (PowerSetting p = PowerSetting::Unom; p <= PowerSetting::dPhi; p = PowerSetting(int(p) + 1))
        EXPECT_EQ(a.settings.at(p), b.settings.at(p)) << "setting " << int(p);
    EXPECT_EQ(a.settings.PauseInterval, b.settings.PauseInterval);
    EXPECT_EQ(a.watchedInput, b.watchedInput);
    for (int stage = 0; stage < 9; ++stage)
        EXPECT_EQ(a.stages[stage], b.stages[stage]) << "Stage" << stage + 1;
}

class PowerRelaySetupFileTest : public RelaySetupFileFixture {};

class PowerRelaySetupLocaleTest : public RelaySetupLocaleFixture {};

} // namespace

// What is saved reads back the same, in a point and a comma locale: every
// header text, maximum, setting, test parameter, mark and the pause's
// interval. A file without kS gives 0 for it and the rest unchanged.
TEST_P(PowerRelaySetupLocaleTest, ASavedSetupReadsBackTheSame)
{
    const LocaleGuard locale{QLocale(GetParam())};
    const PowerRelaySetup setups[] = {distinctSetup(), PowerRelaySetup{}};
    for (const PowerRelaySetup& saved : setups) {
        for (bool withKs : {true, false}) {
            SCOPED_TRACE(testing::Message() << "interval " << saved.settings.PauseInterval << " kS " << withKs);
            IniFile written;
            writePowerRelaySetup(written, saved);
            if (!withKs)
                written.DeleteKey(Ustavki, QStringLiteral("kS"));
            const PowerRelaySetup read = readPowerRelaySetup(throughBytes(written), 0);

            PowerRelaySetup expected = saved;
            if (!withKs)
                expected.settings.kS = 0.0;
            expectSameSetup(read, expected);
        }
    }
    IniFile written;
    writePowerRelaySetup(written, distinctSetup());
    const QString separator = GetParam() == QLocale::C ? QStringLiteral(".") : QStringLiteral(",");
    EXPECT_EQ(written.ReadString(Ustavki, QStringLiteral("Tsr"), {}), QStringLiteral("0") + separator + QStringLiteral("125"));
}

INSTANTIATE_TEST_SUITE_P(PowerRelaySetupLocales, PowerRelaySetupLocaleTest, ::testing::Values(QLocale::C, QLocale::Russian),
                         setupLocaleName);

// Every key in the order the Windows program wrote it, each in its format:
// a maximum as the double of its single, angles in radians, the pause of a
// new window (interval 1000 ms) as 2, marks as 1 and 0.
TEST_F(PowerRelaySetupFileTest, SavingWritesEveryKeyInOrder)
{
    const LocaleGuard locale{QLocale::c()};
    PowerRelaySetup setup;
    setup.header.Organization = QStringLiteral("Energo");
    setup.header.Nominal = QStringLiteral("100 V");
    setup.maximums.AC_Imax = double(0.1f);
    setup.maximums.kU = 2.5;
    setup.settings.Unom = 57.7;
    setup.settings.Phi = 30.0 / 180.0 * Pi;
    setup.settings.Phi_min = -90.0 / 180.0 * Pi;
    setup.settings.dPhi = -36.0 / 180.0 * Pi;
    setup.settings.Levels[4] = 2.5;
    setup.watchedInput = 1;
    setup.stages[1] = false;
    setup.stages[8] = false;
    IniFile ini;
    writePowerRelaySetup(ini, setup);

    const QStringList expected{
        "[Head]", "Unit=PowerRelay", "Organization=Energo", "Station=", "Connection=", "Device=", "Tester=",
        "RelayType=", "OnScheme=", "Place=", "Nominal=100 V",
        "[Maximums]", "AC_Umax=300", "AC_Imax=0.100000001490116", "kU=2.5", "kI=1",
        "[Ustavki]", "Unom=57.7", "Inom=0", "fnom=50", "Tsr=0", "Tvz=0", "Tper=0", "Phi=0.523598775598299",
        "Phi_delta=0", "Phi_min=-1.5707963267949", "Phi_max=0", "Usr=0", "Isr=0", "Ssr=0", "Kvz=0", "kS=5",
        "[Parameters]", "CurDIn=1", "Stage1=1", "Stage2=0", "Stage3=1", "Stage4=1", "Stage5=1", "Stage6=1",
        "Stage7=1", "Stage8=1", "Stage9=0", "Pause=2", "U1=0", "I1=0", "U2=0", "I2=0", "U3=2.5", "I3=0",
        "dPhi=-0.628318530717959",
    };
    EXPECT_EQ(textLines(ini), expected);
}

// A file with only [Head] gives the reading defaults: kS 0 (not the new
// window's 5), a pause of 1 s, every stage ticked, the current input.
TEST_F(PowerRelaySetupFileTest, AFileWithOnlyItsHeadGivesTheDefaults)
{
    const PowerRelaySetup setup = readPowerRelaySetup(
        iniFromText("[Head]\nUnit=PowerRelay\nOrganization=Energo\nPlace=Panel 4\n"), 2);
    EXPECT_EQ(setup.header.Organization, QStringLiteral("Energo"));
    EXPECT_EQ(setup.header.Place, QStringLiteral("Panel 4"));
    EXPECT_EQ(setup.maximums, SetupMaximums{});
    PowerRelaySettings expected;
    expected.kS = 0.0;
    expected.PauseInterval = 500;
    EXPECT_EQ(setup.settings, expected);
    EXPECT_DOUBLE_EQ(setup.settings.fnom, 50.0);
    EXPECT_EQ(setup.settings.pause(), 1.0);
    EXPECT_EQ(setup.watchedInput, 2);
    for (int stage = 0; stage < 9; ++stage)
        EXPECT_TRUE(setup.stages[stage]) << stage;
}

// Another module's file loads its header, maxima, ratios and the keys of the
// same names (its pause held to this module's 1..5 s); the rest takes the
// defaults, and the other module's own keys mean nothing here.
TEST_F(PowerRelaySetupFileTest, AnotherModulesFileLoadsWhatItShares)
{
    const PowerRelaySetup setup = readPowerRelaySetup(iniFromText("[Head]\nUnit=SlowRelays\nOrganization=Energo\n"
                                                                  "RelayType=RT-40\n"
                                                                  "[Maximums]\nAC_Umax=200\nAC_Imax=10\n"
                                                                  "DC_Umax=220\nDC_Imax=5\nkU=1.5\nkI=2\n"
                                                                  "[Ustavki]\nAC0=57.7\nNom02=60\nT000=0.3\n"
                                                                  "[Parameters]\nCurDIn=3\nPause=3\nTramp=0.5\n"
                                                                  "Stage1=1\nStage2=0\nType1=1\nType2=0\n"
                                                                  "AC0=10\nTestCount=3\n"),
                                                      0);
    EXPECT_EQ(setup.header.Organization, QStringLiteral("Energo"));
    EXPECT_EQ(setup.header.RelayType, QStringLiteral("RT-40"));
    SetupMaximums maximums;
    maximums.AC_Umax = 200.0;
    maximums.AC_Imax = 10.0;
    maximums.kU = 1.5;
    maximums.kI = 2.0;
    EXPECT_EQ(setup.maximums, maximums);
    PowerRelaySettings expected;
    expected.kS = 0.0;
    expected.PauseInterval = 1500;
    EXPECT_EQ(setup.settings, expected);
    EXPECT_EQ(setup.watchedInput, 3);
    EXPECT_TRUE(setup.stages[0]);
    EXPECT_FALSE(setup.stages[1]);
    for (int stage = 2; stage < 9; ++stage)
        EXPECT_TRUE(setup.stages[stage]) << stage;
}

// The pause moves in steps of 2 ms: 1.0015 s is an interval of 500 ms and
// saves back as 1.
TEST_F(PowerRelaySetupFileTest, APauseBetweenStepsIsQuantised)
{
    const LocaleGuard locale{QLocale::c()};
    struct Case {
        const char* pause;
        int interval;
        const char* saved;
    };
    const Case cases[] = {{"1.0015", 500, "1"}, {"2.003", 1001, "2.002"}, {"2", 1000, "2"},
                          {"4,999", 2499, "4.998"}, {"5", 2500, "5"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pause);
        IniFile ini;
        ini.WriteString(Parameters, QStringLiteral("Pause"), QLatin1String(c.pause));
        const PowerRelaySetup setup = readPowerRelaySetup(ini, 0);
        EXPECT_EQ(setup.settings.PauseInterval, c.interval);
        IniFile saved;
        writePowerRelaySetup(saved, setup);
        EXPECT_EQ(saved.ReadString(Parameters, QStringLiteral("Pause"), {}), QLatin1String(c.saved));
        EXPECT_EQ(readPowerRelaySetup(saved, 0).settings.PauseInterval, c.interval);
    }
}

// Saving over another module's file writes this module's keys and leaves
// every other section and key as it was.
TEST_F(PowerRelaySetupFileTest, SavingKeepsAnotherModulesKeys)
{
    IniFile ini = iniFromText("; written by the delayed-relay module\n[Head]\nUnit=SlowRelays\nOrganization=Old\n"
                              "[Maximums]\nAC_Umax=200\nDC_Umax=220\nDC_Imax=5\n[Discrete]\nProgram=7\n"
                              "[Ustavki]\nAC0=57.7\n[Parameters]\nType1=1\nPause=3\nTramp=0.5\n");
    writePowerRelaySetup(ini, PowerRelaySetup{});
    const IniFile saved = throughBytes(ini);
    EXPECT_TRUE(saved.toText().startsWith(QStringLiteral("; written by the delayed-relay module")));
    EXPECT_EQ(saved.ReadString(Head, QStringLiteral("Unit"), {}), QStringLiteral("PowerRelay"));
    EXPECT_EQ(saved.ReadString(Head, QStringLiteral("Organization"), {}), QString());
    EXPECT_EQ(saved.ReadFloat(Maximums, QStringLiteral("AC_Umax"), 0), 300.0);
    EXPECT_EQ(saved.ReadFloat(Maximums, QStringLiteral("DC_Umax"), 0), 220.0);
    EXPECT_EQ(saved.ReadFloat(Maximums, QStringLiteral("DC_Imax"), 0), 5.0);
    EXPECT_EQ(saved.ReadInteger(QStringLiteral("Discrete"), QStringLiteral("Program"), 0), 7);
    EXPECT_EQ(saved.ReadFloat(Ustavki, QStringLiteral("AC0"), 0), 57.7);
    EXPECT_EQ(saved.ReadInteger(Parameters, QStringLiteral("Type1"), 0), 1);
    EXPECT_EQ(saved.ReadFloat(Parameters, QStringLiteral("Tramp"), 0), 0.5);
    EXPECT_EQ(saved.ReadFloat(Parameters, QStringLiteral("Pause"), 0), 2.0);
}

// A damaged file never gives a value the window's fields would refuse:
// ratios, levels, rates, settings, the pause and the input are held to
// their fields' ranges (levels to the file's own maxima and ratios, rates to
// the test set's full scale), NaN or text that is no number gives the
// default, and an angle is brought within one turn, keeping its sign.
TEST_F(PowerRelaySetupFileTest, DamagedValuesAreHeldToTheirLimits)
{
    using S = const PowerRelaySetup&;
    struct Case {
        const char* text;
        std::function<double(S)> member;
        double expected;
    };
    const double maxRate = 0.2 * Pi;
    const Case cases[] = {
        {"[Maximums]\nkU=0\n", [](S s) { return s.maximums.kU; }, 0.1},
        {"[Maximums]\nkI=-1\n", [](S s) { return s.maximums.kI; }, 0.05},
        {"[Maximums]\nkU=25\n", [](S s) { return s.maximums.kU; }, 10.0},
        {"[Maximums]\nAC_Umax=0\n", [](S s) { return s.maximums.AC_Umax; }, double(0.01f)},
        {"[Maximums]\nAC_Imax=-3\n", [](S s) { return s.maximums.AC_Imax; }, double(0.001f)},
        {"[Maximums]\nkU=nan\n", [](S s) { return s.maximums.kU; }, 1.0},
        {"[Parameters]\nPause=-3\n", [](S s) { return s.settings.PauseInterval; }, 500},
        {"[Parameters]\nPause=0.001\n", [](S s) { return s.settings.PauseInterval; }, 500},
        {"[Parameters]\nPause=1e9\n", [](S s) { return s.settings.PauseInterval; }, 2500},
        {"[Parameters]\nPause=NAN\n", [](S s) { return s.settings.PauseInterval; }, 500},
        {"[Parameters]\nU3=-5\n", [](S s) { return s.settings.Levels[4]; }, 0.0},
        {"[Parameters]\nU3=1e9\n", [](S s) { return s.settings.Levels[4]; }, 60.0},
        {"[Maximums]\nkU=2\n[Parameters]\nU3=1e9\n", [](S s) { return s.settings.Levels[4]; }, 120.0},
        {"[Maximums]\nkI=0.5\n[Parameters]\nI3=1e9\n", [](S s) { return s.settings.Levels[5]; }, 4.0},
        {"[Parameters]\nI3=-0.5\n", [](S s) { return s.settings.Levels[5]; }, 0.0},
        {"[Parameters]\ndPhi=100\n", [](S s) { return s.settings.dPhi; }, maxRate},
        {"[Parameters]\ndPhi=-100\n", [](S s) { return s.settings.dPhi; }, -maxRate},
        {"[Parameters]\nU1=-10\n", [](S s) { return s.settings.Levels[0]; }, 0.0},
        {"[Maximums]\nAC_Umax=100\nkU=2\n[Parameters]\nU2=1e6\n", [](S s) { return s.settings.Levels[2]; }, 200.0},
        {"[Maximums]\nAC_Imax=5\nkI=3\n[Parameters]\nI1=99\n", [](S s) { return s.settings.Levels[1]; }, 15.0},
        {"[Ustavki]\nSsr=1e12\n", [](S s) { return s.settings.Ssr; }, 12000.0},
        {"[Maximums]\nAC_Umax=100\nAC_Imax=5\nkU=2\nkI=3\n[Ustavki]\nSsr=1e12\n",
         [](S s) { return s.settings.Ssr; }, 3000.0},
        {"[Ustavki]\nSsr=-1\n", [](S s) { return s.settings.Ssr; }, 0.0},
        {"[Ustavki]\nUnom=-1\n", [](S s) { return s.settings.Unom; }, 0.0},
        {"[Ustavki]\nUsr=400\n", [](S s) { return s.settings.Usr; }, 300.0},
        {"[Ustavki]\nIsr=-0.5\n", [](S s) { return s.settings.Isr; }, 0.0},
        {"[Ustavki]\nInom=nan\n", [](S s) { return s.settings.Inom; }, 0.0},
        {"[Ustavki]\nTsr=-1\n", [](S s) { return s.settings.Tsr; }, 0.0},
        {"[Ustavki]\nTper=1e9\n", [](S s) { return s.settings.Tper; }, 5.0},
        {"[Ustavki]\nKvz=3\n", [](S s) { return s.settings.Kvz; }, 2.0},
        {"[Ustavki]\nkS=-1\n", [](S s) { return s.settings.kS; }, 0.0},
        {"[Ustavki]\nkS=1000\n", [](S s) { return s.settings.kS; }, 100.0},
        {"[Ustavki]\nfnom=0\n", [](S s) { return s.settings.fnom; }, 1.0},
        {"[Ustavki]\nfnom=5000\n", [](S s) { return s.settings.fnom; }, 1000.0},
        {"[Ustavki]\nfnom=fifty\n", [](S s) { return s.settings.fnom; }, 50.0},
        {"[Ustavki]\nPhi=7\n", [](S s) { return s.settings.Phi; }, 7.0 - 2 * Pi},
        {"[Ustavki]\nPhi=-1\n", [](S s) { return s.settings.Phi; }, -1.0},
        {"[Ustavki]\nPhi_min=-20\n", [](S s) { return s.settings.Phi_min; }, -20.0 + 6 * Pi},
        {"[Ustavki]\nPhi_delta=1e300\n", [](S s) { return s.settings.Phi_delta; }, std::fmod(1e300, 2 * Pi)},
        // Written with 15 digits, this would read back as a whole turn.
        {"[Ustavki]\nPhi_max=-6.283185307179585\n", [](S s) { return s.settings.Phi_max; }, 0.0},
        {"[Ustavki]\nPhi_max=inf\n", [](S s) { return s.settings.Phi_max; }, 0.0},
        {"[Parameters]\nCurDIn=7\n", [](S s) { return s.watchedInput; }, 3},
        {"[Parameters]\nCurDIn=-2\n", [](S s) { return s.watchedInput; }, 0},
        {"[Parameters]\nCurDIn=99999999999\n", [](S s) { return s.watchedInput; }, 1},
        {"[Parameters]\nStage4=yes\n", [](S s) { return s.stages[3]; }, 1},
        {"[Parameters]\nStage9=2\n", [](S s) { return s.stages[8]; }, 1},
        {"[Parameters]\nStage9=0\n", [](S s) { return s.stages[8]; }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_DOUBLE_EQ(c.member(readPowerRelaySetup(iniFromText(c.text), 1)), c.expected);
    }
}

// The rates are held by the test set's full scale, not the window's maxima.
TEST_F(PowerRelaySetupFileTest, RatesAreHeldByTheTestSetsFullScale)
{
    RelayDeviceLimits device;
    device.fullScale[0] = 125;
    device.fullScale[1] = 20;
    device.maxFrequency = 400;
    const PowerRelaySetup setup = readPowerRelaySetup(
        iniFromText("[Maximums]\nkU=2\n[Ustavki]\nfnom=500\n[Parameters]\nU3=1e9\nI3=1e9\nU1=280\n"), 0, device);
    EXPECT_DOUBLE_EQ(setup.settings.Levels[4], 50.0);
    EXPECT_DOUBLE_EQ(setup.settings.Levels[5], 4.0);
    EXPECT_DOUBLE_EQ(setup.settings.fnom, 400.0);
    // The levels go by the maxima the file gives; the window lowers those to
    // the test set's afterwards.
    EXPECT_DOUBLE_EQ(setup.settings.Levels[0], 280.0);
    EXPECT_EQ(setup.maximums.AC_Umax, 300.0);
}

// An angle reads back exactly as the file writes it, to the last bit.
TEST_F(PowerRelaySetupFileTest, AnAngleReadsBackExactly)
{
    const PowerRelaySetup setup = readPowerRelaySetup(iniFromText("[Ustavki]\nPhi=0.5235987755982988\n"), 0);
    EXPECT_EQ(setup.settings.Phi, 0.5235987755982988);
    EXPECT_EQ(setup.settings.Phi, Pi / 6);
    EXPECT_NEAR(setup.settings.Phi * 180.0 / Pi, 30.0, 1e-12);
}

// The delayed-relay module's setup file: what it writes, what it reads back
// in either locale, the load defaults, the limits a damaged file is held to
// and the window's load, save and save-failure paths.

#include "RelaySetupFileFixture.h"
#include "relays/SlowRelaySetupFile.h"

#include "relays/TFormSlowRelays.h"
#include "common/IniFile.h"
#include "device/DeviceState.h"

#include "support/DeviceStateReset.h"
#include "support/FullDisk.h"
#include "support/LoadedFields.h"
#include "support/LocaleGuard.h"
#include "support/RecordingDialogs.h"
#include "support/TestFiles.h"
#include "support/WidgetApp.h"

#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QTableWidget>
#include <QTemporaryDir>

#include "RelaySaveFailure.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <string>

namespace {

const QString ManualFixture = QStringLiteral(KELVARY_TEST_DATA "/app/setups/manual.ini");
const QString SimpleRelayFixture = QStringLiteral(KELVARY_TEST_DATA "/app/setups/simple-relay.ini");
const QString Parameters = QStringLiteral("Parameters");
const QString Ustavki = QStringLiteral("Ustavki");

IniFile iniFromText(const char* text)
{
    IniFile ini;
    ini.loadFromBytes(QByteArray(text));
    return ini;
}

RelayModuleSettings freshSettings()
{
    RelayModuleSettings s;
    s.resetDelayed({});
    return s;
}

// Every saved member of every kind gets a value of its own with a fraction
// (all within the limits a file is read with), so a swapped index or a lost
// decimal separator shows.
RelayModuleSettings distinctSettings()
{
    RelayModuleSettings s = freshSettings();
    s.AcMax[0] = 127.3f;
    s.AcMax[1] = 12.5f;
    s.DcMax[0] = 220.0f;
    s.DcMax[1] = 20.25f;
    s.Ratio[0] = 2.5;
    s.Ratio[1] = 1.5;
    for (int q = 0; q < 2; ++q)
        for (int k = 0; k < 3; ++k) {
            s.DcLevel[k][q] = 1.5 + k * 5 + q;
            s.AcLevel[k][q] = 2.25 + k * 5 + q;
        }
    for (int i = 0; i < 6; ++i)
        s.Freq[i] = 45.5 + i;
    for (int k = 0; k < 2; ++k)
        for (int q = 0; q < 2; ++q) {
            s.DcSetting[k][q] = 3.5 + k * 5 + q;
            s.AcSetting[k][q] = 4.75 + k * 5 + q;
        }
    s.FreqSetting[0] = 48.5;
    s.FreqSetting[1] = 51.5;
    for (int c = 0; c < 2; ++c)
        for (int r = 0; r < 3; ++r) {
            const int n = c * 3 + r;
            s.Nominal[c][r] = 5.5 + n;
            s.PulseTime[c][r] = 0.0125 + 0.01 * n;
            for (int t = 0; t < 2; ++t) {
                s.TimeSetting[c][r][t] = 0.25 + 0.5 * n + t;
                s.StepTime[c][r][t] = 0.125 + 0.5 * n + t;
            }
        }
    s.Pause = 9.25;
    s.DropBackTime = 0.75;
    return s;
}

void expectDelayedMembersEqual(const RelayModuleSettings& a, const RelayModuleSettings& b)
{
    for (int q = 0; q < 2; ++q) {
        EXPECT_EQ(a.AcMax[q], b.AcMax[q]) << q;
        EXPECT_EQ(a.DcMax[q], b.DcMax[q]) << q;
        EXPECT_DOUBLE_EQ(a.Ratio[q], b.Ratio[q]) << q;
        for (int k = 0; k < 3; ++k) {
            EXPECT_DOUBLE_EQ(a.DcLevel[k][q], b.DcLevel[k][q]) << "DcLevel " << k << q;
            EXPECT_DOUBLE_EQ(a.AcLevel[k][q], b.AcLevel[k][q]) << "AcLevel " << k << q;
        }
        for (int k = 0; k < 2; ++k) {
            EXPECT_DOUBLE_EQ(a.DcSetting[k][q], b.DcSetting[k][q]) << k << q;
            EXPECT_DOUBLE_EQ(a.AcSetting[k][q], b.AcSetting[k][q]) << k << q;
        }
        EXPECT_DOUBLE_EQ(a.FreqSetting[q], b.FreqSetting[q]) << q;
    }
    for (int i = 0; i < 6; ++i)
        EXPECT_DOUBLE_EQ(a.Freq[i], b.Freq[i]) << "f" << i;
    for (int c = 0; c < 2; ++c)
        for (int r = 0; r < 3; ++r) {
            EXPECT_DOUBLE_EQ(a.Nominal[c][r], b.Nominal[c][r]) << c << r;
            EXPECT_DOUBLE_EQ(a.PulseTime[c][r], b.PulseTime[c][r]) << c << r;
            for (int t = 0; t < 2; ++t) {
                EXPECT_DOUBLE_EQ(a.TimeSetting[c][r][t], b.TimeSetting[c][r][t]) << c << r << t;
                EXPECT_DOUBLE_EQ(a.StepTime[c][r][t], b.StepTime[c][r][t]) << c << r << t;
            }
        }
    EXPECT_DOUBLE_EQ(a.Pause, b.Pause);
    EXPECT_DOUBLE_EQ(a.DropBackTime, b.DropBackTime);
}

class SlowRelaySetupFileTest : public RelaySetupFileFixture {};

class SlowRelaySetupLocaleTest : public RelaySetupLocaleFixture {};

} // namespace

// The window saves the settings of every kind whichever is selected, and a
// new window loading the file shows the same selection, ticks, counts and
// values, in a point and in a comma locale.
TEST_P(SlowRelaySetupLocaleTest, EveryKindRoundTripsThroughTheWindow)
{
    const LocaleGuard locale{QLocale(GetParam())};
    struct Case {
        int c;
        int r;
        int input;
        bool stages[3];
        int count;
    };
    const Case cases[] = {
        {0, 0, 0, {true, true, true}, 1},   {0, 1, 3, {false, true, false}, 10}, {1, 0, 1, {true, false, true}, 4},
        {1, 1, 2, {false, false, true}, 7}, {1, 2, 3, {true, true, false}, 2},
    };
    QTemporaryDir dir;
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << k.c << " relay " << k.r);
        const QString path = dir.filePath(QStringLiteral("delayed-%1%2.ini").arg(k.c).arg(k.r));
        TFormSlowRelays saving;
        saving.Settings = distinctSettings();
        saving.field(QStringLiteral("LabeledEditOrganizacia"))->setText(QStringLiteral("ООО \"Энерго\""));
        saving.field(QStringLiteral("LabeledEditNominal"))->setText(QStringLiteral("100 В"));
        saving.setKinds(k.c, k.r);
        saving.setWatchedInput(k.input);
        for (int s = 0; s < 3; ++s)
            saving.setStageTicked(s, k.stages[s]);
        saving.setRepetitions(k.count);
        saving.Settings.Pause = 9.25; // the stage list's rule may have raised it
        ASSERT_TRUE(saving.SaveSetupFileTo(path));
        EXPECT_EQ(saving.lastSetupPath(), path);

        TFormSlowRelays loading;
        loading.LoadSetupFileFrom(path);
        EXPECT_EQ(loading.lastSetupPath(), path);
        EXPECT_EQ(loading.setupHeader(), saving.setupHeader());
        expectDelayedMembersEqual(loading.Settings, distinctSettings());
        EXPECT_EQ(loading.currentKind(), k.c);
        EXPECT_EQ(loading.relayKind(), k.r);
        EXPECT_EQ(loading.watchedInput(), k.input);
        EXPECT_EQ(deviceState().WatchedDIn, k.input);
        EXPECT_EQ(loading.repetitions(), k.count);
        for (int s = 0; s < 3; ++s)
            EXPECT_EQ(loading.stageTicked(s), k.stages[s]) << s;
    }
}

INSTANTIATE_TEST_SUITE_P(Locales, SlowRelaySetupLocaleTest, ::testing::Values(QLocale::C, QLocale::Russian),
                         setupLocaleName);

// A file of another module loads its header and maxima, and every key it
// lacks takes the load default (not what the window held).
TEST_F(SlowRelaySetupFileTest, AnotherModulesFileLoadsTheDefaults)
{
    struct Case {
        const char* what;
        QString path;
        double acSetting0;
        double pause;
        int watchedInput;
        int repetitions;
    };
    const Case cases[] = {
        {"manual control", ManualFixture, 0.0, 1.0, 2, 1},
        // The simple relay's shared keys are read, its own are not.
        {"simple relay", SimpleRelayFixture, 57.7, 1.0, 2, 3},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const SlowRelaySetup setup = readSlowRelaySetup(iniFromFile(k.path), distinctSettings(), 2);
        const RelayModuleSettings& s = setup.settings;
        EXPECT_FALSE(setup.header.Station.isEmpty());
        EXPECT_DOUBLE_EQ(s.AcSetting[0][0], k.acSetting0);
        for (int c = 0; c < 2; ++c)
            for (int r = 0; r < 3; ++r) {
                EXPECT_DOUBLE_EQ(s.PulseTime[c][r], 0.05) << c << r;
                EXPECT_DOUBLE_EQ(s.StepTime[c][r][0], 1.0) << c << r;
                EXPECT_DOUBLE_EQ(s.StepTime[c][r][1], 1.0) << c << r;
                EXPECT_DOUBLE_EQ(s.TimeSetting[c][r][1], 0.0) << c << r;
                if (c == 0 || r != 2) {
                    EXPECT_DOUBLE_EQ(s.Nominal[c][r], r == 2 ? 50.0 : 0.0) << c << r;
                }
            }
        for (int i = 0; i < 6; ++i)
            EXPECT_DOUBLE_EQ(s.Freq[i], 50.0) << "f" << i;
        for (int q = 0; q < 2; ++q)
            EXPECT_DOUBLE_EQ(s.DcLevel[2][q], 0.0) << q;
        EXPECT_DOUBLE_EQ(s.FreqSetting[0], 50.0);
        EXPECT_DOUBLE_EQ(s.Pause, k.pause);
        EXPECT_DOUBLE_EQ(s.DropBackTime, 0.0);
        EXPECT_EQ(setup.currentKind, 1);
        EXPECT_EQ(setup.relayKind, 0);
        EXPECT_EQ(setup.watchedInput, k.watchedInput); // CurDIn missing: the window's input
        EXPECT_EQ(setup.repetitions, k.repetitions);
        EXPECT_TRUE(setup.stages[0] && setup.stages[1]);
    }
}

// A fresh window has no frequency step (f4 = f5 = 0); a file without f4
// loads 50 Hz, the load default.
TEST_F(SlowRelaySetupFileTest, AMissingFrequencyStepLoadsFiftyHertz)
{
    TFormSlowRelays window;
    EXPECT_DOUBLE_EQ(window.Settings.Freq[4], 0.0);
    EXPECT_DOUBLE_EQ(window.Settings.Freq[5], 0.0);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("no-step.ini"));
    ASSERT_TRUE(writeFileBytes(path, "[Parameters]\nf2=55\nType2=2\n"));
    window.LoadSetupFileFrom(path);
    EXPECT_DOUBLE_EQ(window.Settings.Freq[4], 50.0);
    EXPECT_DOUBLE_EQ(window.Settings.Freq[5], 50.0);
    EXPECT_DOUBLE_EQ(window.Settings.Freq[2], 55.0);
    EXPECT_EQ(window.relayKind(), 2);
    EXPECT_EQ(shownWithPoint(window, "LabeledEditNshag"), "50.00");
}

// A frequency relay exists only on AC: a file that names one on DC loads as
// a DC voltage relay, whatever kinds the window showed before.
TEST_F(SlowRelaySetupFileTest, AFrequencyRelayOnDcLoadsAsADcVoltageRelay)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("dc-frequency.ini"));
    ASSERT_TRUE(writeFileBytes(path, "[Parameters]\nType1=0\nType2=2\n"));
    TFormSlowRelays window;
    window.setKinds(1, 2);
    window.LoadSetupFileFrom(path);
    EXPECT_EQ(window.currentKind(), 0);
    EXPECT_EQ(window.relayKind(), 0);
}

// The pause is raised on load to the dwell of each ticked ramp stage of the
// loaded kinds that is longer, never lowered, and not by other kinds' dwells.
TEST_F(SlowRelaySetupFileTest, APauseBelowATickedStagesDwellIsRaised)
{
    struct Case {
        const char* text;
        double pause;
    };
    const Case cases[] = {
        {"[Parameters]\nType1=0\nType2=1\nPause=0.5\ndT010=2\ndT011=3\n", 3.0},
        {"[Parameters]\nType1=0\nType2=1\nPause=0.5\ndT010=2\ndT011=3\nStage2=0\n", 2.0},
        {"[Parameters]\nType1=0\nType2=1\nPause=0.5\ndT010=2\ndT011=3\nStage1=0\nStage2=0\n", 0.5},
        {"[Parameters]\nType1=0\nType2=1\nPause=4\ndT010=2\ndT011=3\n", 4.0},
        // Only the loaded kinds count.
        {"[Parameters]\nType1=1\nType2=0\nPause=0.5\ndT010=2\ndT011=3\ndT100=0.25\ndT101=0.25\n", 0.5},
        // The dwell of the load default (1 s).
        {"[Parameters]\nPause=0.2\n", 1.0},
        // A pause of 0 with dwells of 0: the run times both as one second.
        {"[Parameters]\nType1=1\nType2=2\nPause=0\ndT120=0\ndT121=0\n", 0.0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        EXPECT_DOUBLE_EQ(readSlowRelaySetup(iniFromText(k.text), freshSettings(), 0).settings.Pause, k.pause);
    }
}

// A pause raised to a dwell that its field would show rounded is saved
// and loaded as it is, not moved to the next hundredth.
TEST_F(SlowRelaySetupFileTest, APauseRaisedToADwellLoadsAsSaved)
{
    const SlowRelaySetup first =
        readSlowRelaySetup(iniFromText("[Parameters]\nPause=1\ndT100=1.625\ndT101=2.625\n"), freshSettings(), 0);
    ASSERT_DOUBLE_EQ(first.settings.Pause, 2.625);
    IniFile saved;
    writeSlowRelaySetup(saved, first);
    IniFile reread;
    reread.loadFromBytes(saved.toBytes());
    EXPECT_DOUBLE_EQ(readSlowRelaySetup(reread, freshSettings(), 0).settings.Pause, 2.625);
}

// The window applies the rule by the file's kinds and ticks only: setting
// the loaded ticks one by one must not raise the pause by a stage the file
// leaves unticked, nor by the dwells of the kinds shown before.
TEST_F(SlowRelaySetupFileTest, LoadingTicksDoNotRaiseThePauseAgain)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pause.ini"));
    ASSERT_TRUE(writeFileBytes(path, "[Parameters]\nType1=1\nType2=0\nPause=2\ndT100=1.5\ndT101=5\n"
                                     "dT000=8\ndT001=8\nStage1=1\nStage2=0\n"));
    TFormSlowRelays window;
    window.setKinds(0, 0);
    window.setStageTicked(0, false);
    window.setStageTicked(1, true);
    window.LoadSetupFileFrom(path);
    EXPECT_DOUBLE_EQ(window.Settings.Pause, 2.0);
    EXPECT_EQ(shownWithPoint(window, "LabeledEditPauza"), "2.00");
}

// Saving writes every kind's time settings, dwells, nominal values and
// pulse lengths and all six frequencies, whatever is selected, in the
// order the module has always written them.
TEST_F(SlowRelaySetupFileTest, SavingWritesEveryKindsKeys)
{
    const LocaleGuard locale{QLocale::c()};
    QTemporaryDir dir;
    for (const auto& [c, r] : {std::pair{0, 0}, std::pair{1, 2}}) {
        SCOPED_TRACE(testing::Message() << "kind " << c << " relay " << r);
        TFormSlowRelays window;
        window.Settings = distinctSettings();
        window.setKinds(c, r);
        const QString path = dir.filePath(QStringLiteral("keys-%1%2.ini").arg(c).arg(r));
        ASSERT_TRUE(window.SaveSetupFileTo(path));
        const IniFile saved = iniFromFile(path);
        const RelayModuleSettings s = distinctSettings();
        for (int k = 0; k < 2; ++k)
            for (int t = 0; t < 3; ++t) {
                const QString kt = QString::number(k) + QString::number(t);
                EXPECT_DOUBLE_EQ(saved.ReadFloat(Ustavki, "Nom" + kt, -1), s.Nominal[k][t]) << kt.toStdString();
                EXPECT_DOUBLE_EQ(saved.ReadFloat(Parameters, "Tpike" + kt, -1), s.PulseTime[k][t]);
                for (int st = 0; st < 2; ++st) {
                    const QString kts = kt + QString::number(st);
                    EXPECT_DOUBLE_EQ(saved.ReadFloat(Ustavki, "T" + kts, -1), s.TimeSetting[k][t][st]);
                    EXPECT_DOUBLE_EQ(saved.ReadFloat(Parameters, "dT" + kts, -1), s.StepTime[k][t][st]);
                }
            }
        for (int i = 0; i < 6; ++i)
            EXPECT_DOUBLE_EQ(saved.ReadFloat(Parameters, "f" + QString::number(i), -1), s.Freq[i]) << i;
    }

    TFormSlowRelays window;
    window.Settings = distinctSettings();
    window.field(QStringLiteral("LabeledEditStancia"))->setText(QStringLiteral("ПС 110 кВ Северная"));
    window.field(QStringLiteral("LabeledEditRelayType"))->setText(QStringLiteral("РТ-40/Р"));
    window.setKinds(0, 1);
    window.setWatchedInput(2);
    window.setStageTicked(1, false);
    window.setRepetitions(3);
    window.Settings.Pause = 9.25;
    const QString path = dir.filePath(QStringLiteral("golden.ini"));
    ASSERT_TRUE(window.SaveSetupFileTo(path));
    const QByteArray bytes = readFileBytes(path);
    const QString golden = QStringLiteral(KELVARY_TEST_DATA "/relays/slow-relay-saved.golden.ini");
    if (qEnvironmentVariableIsSet("KELVARY_UPDATE_GOLDEN")) {
        ASSERT_TRUE(writeFileBytes(golden, bytes));
    }
    EXPECT_EQ(bytes, readFileBytes(golden));
}

// Sections and keys of other writers in the file stay; the module's keys
// are written over.
TEST_F(SlowRelaySetupFileTest, SavingKeepsOtherSections)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("shared.ini"));
    ASSERT_TRUE(writeFileBytes(path, "[Discrete]\nProgram=7\n[Parameters]\nbNom=1\nPause=3\n"));
    TFormSlowRelays window;
    ASSERT_TRUE(window.SaveSetupFileTo(path));
    const IniFile saved = iniFromFile(path);
    EXPECT_EQ(saved.ReadInteger(QStringLiteral("Discrete"), QStringLiteral("Program"), 0), 7);
    EXPECT_EQ(saved.ReadInteger(Parameters, QStringLiteral("bNom"), 0), 1);
    EXPECT_DOUBLE_EQ(saved.ReadFloat(Parameters, QStringLiteral("Pause"), 0), 1.0);
    const QString unit = saved.ReadString(QStringLiteral("Head"), QStringLiteral("Unit"), QString());
    EXPECT_EQ(unit, QStringLiteral("SlowRelays"));
}

// Values that index lists, feed timers or divide are held to the limits of
// the fields that edit them; NaN and infinities give the default; a pause,
// dwell or frequency step of 0 stays 0 (the run times a 0 as one second and
// refuses a zero step).
TEST_F(SlowRelaySetupFileTest, DamagedValuesAreHeldToTheirFieldsLimits)
{
    using S = const SlowRelaySetup&;
    struct Case {
        const char* text;
        std::function<double(S)> member;
        double expected;
    };
    const Case cases[] = {
        {"[Parameters]\nType1=5\n", [](S s) { return s.currentKind; }, 1},
        {"[Parameters]\nType1=-1\n", [](S s) { return s.currentKind; }, 0},
        {"[Parameters]\nType1=0\nType2=2\n", [](S s) { return s.currentKind; }, 0},
        {"[Parameters]\nType1=0\nType2=2\n", [](S s) { return s.relayKind; }, 0},
        {"[Parameters]\nType2=9\n", [](S s) { return s.relayKind; }, 2},
        {"[Parameters]\nType2=-4\n", [](S s) { return s.relayKind; }, 0},
        {"[Parameters]\nCurDIn=7\n", [](S s) { return s.watchedInput; }, 3},
        {"[Parameters]\nCurDIn=-2\n", [](S s) { return s.watchedInput; }, 0},
        {"[Parameters]\nTestCount=99\n", [](S s) { return s.repetitions; }, 10},
        {"[Parameters]\nTestCount=0\n", [](S s) { return s.repetitions; }, 1},
        {"[Maximums]\nkU=0\n", [](S s) { return s.settings.Ratio[0]; }, double(0.1f)},
        {"[Maximums]\nkI=-3\n", [](S s) { return s.settings.Ratio[1]; }, double(0.05f)},
        {"[Maximums]\nDC_Umax=0\n", [](S s) { return s.settings.DcMax[0]; }, double(0.01f)},
        {"[Parameters]\nDC4=-2\n", [](S s) { return s.settings.DcLevel[2][0]; }, 0.0},
        {"[Parameters]\nAC5=-0.5\n", [](S s) { return s.settings.AcLevel[2][1]; }, 0.0},
        {"[Parameters]\nAC0=-10\n", [](S s) { return s.settings.AcLevel[0][0]; }, 0.0},
        {"[Maximums]\nDC_Imax=20\n[Parameters]\nDC3=1e9\n", [](S s) { return s.settings.DcLevel[1][1]; }, 20.0},
        {"[Maximums]\nAC_Umax=200\nkU=2\n[Ustavki]\nAC2=1000\n", [](S s) { return s.settings.AcSetting[1][0]; }, 400.0},
        {"[Parameters]\nf4=-5\n", [](S s) { return s.settings.Freq[4]; }, 0.01},
        {"[Parameters]\nf4=0\n", [](S s) { return s.settings.Freq[4]; }, 0.0},
        // f0 is also a voltage relay's LabeledEditUF frequency: at least 1 Hz.
        {"[Parameters]\nf0=0\n", [](S s) { return s.settings.Freq[0]; }, 1.0},
        {"[Parameters]\nf1=0\n", [](S s) { return s.settings.Freq[1]; }, 1.0},
        {"[Parameters]\nf2=1e6\n", [](S s) { return s.settings.Freq[2]; }, 1000.0},
        {"[Parameters]\nf3=-7\n", [](S s) { return s.settings.Freq[3]; }, 0.0},
        {"[Parameters]\nf5=inf\n", [](S s) { return s.settings.Freq[5]; }, 50.0},
        {"[Ustavki]\nf1=0.5\n", [](S s) { return s.settings.FreqSetting[1]; }, 1.0},
        {"[Ustavki]\nNom12=2000\n", [](S s) { return s.settings.Nominal[1][2]; }, 1000.0},
        {"[Ustavki]\nNom01=-5\n", [](S s) { return s.settings.Nominal[0][1]; }, 0.0},
        {"[Ustavki]\nT111=1e300\n", [](S s) { return s.settings.TimeSetting[1][1][1]; }, 600.0},
        {"[Ustavki]\nT000=nan\n", [](S s) { return s.settings.TimeSetting[0][0][0]; }, 0.0},
        {"[Parameters]\ndT100=-1\n", [](S s) { return s.settings.StepTime[1][0][0]; }, 0.01},
        {"[Parameters]\ndT121=1e9\n", [](S s) { return s.settings.StepTime[1][2][1]; }, 600.0},
        {"[Parameters]\ndT011=nan\n", [](S s) { return s.settings.StepTime[0][1][1]; }, 1.0},
        {"[Parameters]\ndT100=0\n", [](S s) { return s.settings.StepTime[1][0][0]; }, 0.0},
        {"[Parameters]\nTpike10=0\n", [](S s) { return s.settings.PulseTime[1][0]; }, 0.01},
        {"[Parameters]\nTpike02=-inf\n", [](S s) { return s.settings.PulseTime[0][2]; }, 0.05},
        {"[Parameters]\nTpike11=1e12\n", [](S s) { return s.settings.PulseTime[1][1]; }, 600.0},
        {"[Parameters]\nTramp=-1\n", [](S s) { return s.settings.DropBackTime; }, 0.0},
        {"[Parameters]\nTramp=1e300\n", [](S s) { return s.settings.DropBackTime; }, 600.0},
        {"[Parameters]\nTramp=0,123\n", [](S s) { return s.settings.DropBackTime; }, 0.123},
        {"[Parameters]\nTramp=0.001\n", [](S s) { return s.settings.DropBackTime; }, 0.001},
        // The pause: its field's limits, not its rounding (a pause raised
        // to a dwell loads as saved); stages unticked so the dwells do not
        // raise it.
        {"[Parameters]\nStage1=0\nStage2=0\nPause=-3\n", [](S s) { return s.settings.Pause; }, 0.01},
        {"[Parameters]\nStage1=0\nStage2=0\nPause=1e9\n", [](S s) { return s.settings.Pause; }, 600.0},
        {"[Parameters]\nStage1=0\nStage2=0\nPause=nan\n", [](S s) { return s.settings.Pause; }, 1.0},
        {"[Parameters]\nStage1=0\nStage2=0\nPause=0\n", [](S s) { return s.settings.Pause; }, 0.0},
        {"[Parameters]\nStage1=0\nStage2=0\nPause=2.346\n", [](S s) { return s.settings.Pause; }, 2.346},
        {"[Parameters]\nStage1=0\nStage2=0\nPause=0.001\n", [](S s) { return s.settings.Pause; }, 0.01},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        EXPECT_DOUBLE_EQ(k.member(readSlowRelaySetup(iniFromText(k.text), freshSettings(), 1)), k.expected);
    }
}

// What LabeledEditUF and the ramp fields show after a load: every loaded
// value passes the rule of each field that shows it. f0 is a voltage
// relay's frequency (1 Hz up) and a frequency relay's start, so one value
// passes both rules; a frequency relay's LabeledEditUF holds its voltage.
TEST_F(SlowRelaySetupFileTest, EveryLoadedValuePassesTheRuleOfTheFieldShowingIt)
{
    const LoadedFieldCase cases[] = {
        {"[Parameters]\nf0=0.01\n", "LabeledEditUF", "1.00"},
        {"[Parameters]\nf0=0\n", "LabeledEditUF", "1.00"},
        {"[Parameters]\nf0=-1e300\n", "LabeledEditUF", "1.00"},
        {"[Parameters]\nf0=1e300\n", "LabeledEditUF", "1000.00"},
        {"[Parameters]\nf0=nan\n", "LabeledEditUF", "50.00"},
        {"[Parameters]\nf0=abc\n", "LabeledEditUF", "50.00"},
        {"[Parameters]\nf0=49.5\n", "LabeledEditUF", "49.50"},
        {"[Parameters]\nType2=1\nf1=0.01\n", "LabeledEditUF", "1.00"},
        {"[Parameters]\nType2=1\nf1=-1e300\n", "LabeledEditUF", "1.00"},
        {"[Parameters]\nType2=2\nf0=0.01\n", "LabeledEditNstart", "1.00"},
        {"[Parameters]\nType2=2\nf2=0.01\n", "LabeledEditNstop", "0.01"},
        {"[Parameters]\nType2=2\nAC0=-1e300\n", "LabeledEditUF", "0.00"},
        {"[Parameters]\nType2=2\nAC0=1e300\n", "LabeledEditUF", "300.00"},
        {"[Parameters]\nAC0=-1e300\n", "LabeledEditNstart", "0.00"},
    };
    expectLoadedFieldsShow<TFormSlowRelays>(cases);
}

// The nominal-value field: clamped to its kind's range, stored unrounded,
// shown with its decimals; a text that does not parse leaves it.
TEST_F(SlowRelaySetupFileTest, NominalFieldHoldsItsKindsRange)
{
    const LocaleGuard locale{QLocale::c()};
    struct Case {
        int c;
        int r;
        const char* typed;
        double stored;
        const char* shown;
    };
    const Case cases[] = {
        {1, 2, "2000", 1000.0, "1000.00"}, {1, 2, "0.5", 1.0, "1.00"},     {1, 2, "abc", 50.0, "50.00"},
        {0, 0, "500", 250.0, "250.00"},    {0, 1, "12.34567", 10.0, "10.000"}, {0, 1, "1.23456", 1.23456, "1.235"},
        {1, 0, "400", 254.0, "254.00"},    {1, 1, "-3", 0.0, "0.000"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << k.c << " relay " << k.r << " typed " << k.typed);
        TFormSlowRelays window;
        window.Settings.DcMax[0] = 250.0f;
        window.Settings.DcMax[1] = 10.0f;
        window.Settings.AcMax[0] = 127.0f;
        window.Settings.Ratio[0] = 2.0;
        window.setKinds(k.c, k.r);
        window.ComboBoxRelayTypeSelect();
        QLineEdit* nominal = window.field(QStringLiteral("LabeledEditNom"));
        nominal->setText(QString::fromLatin1(k.typed));
        window.FieldExit(QStringLiteral("LabeledEditNom"));
        EXPECT_DOUBLE_EQ(window.Settings.Nominal[k.c][k.r], k.stored);
        EXPECT_EQ(nominal->text(), QString::fromLatin1(k.shown));
    }
}

// Loading a setup keeps the results measured under the settings before;
// the next start clears them.
TEST_F(SlowRelaySetupFileTest, LoadingKeepsTheResults)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("same-kinds.ini"));
    ASSERT_TRUE(writeFileBytes(path, "[Parameters]\nType1=1\nType2=0\n"));
    TFormSlowRelays window;
    window.setKinds(1, 0);
    window.ClearResults();
    window.SetTestGridCell(1, 1, QStringLiteral("110.00"));
    window.SetTestGridCell(0, 2, QStringLiteral("2"));
    window.LoadSetupFileFrom(path);
    EXPECT_EQ(window.StringGridTests->rowCount(), 3);
    EXPECT_EQ(window.StringGridTests->item(1, 1)->text(), QStringLiteral("110.00"));
    window.ClearResults();
    EXPECT_EQ(window.StringGridTests->rowCount(), 2);
    EXPECT_TRUE(window.StringGridTests->item(1, 1)->text().isEmpty());
}

// ButtonSave asks with the relay windows' save texts and writes the chosen
// file, which both dialogs then propose.
TEST_F(SlowRelaySetupFileTest, SaveAsksAndWritesTheChosenFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("chosen.ini"));
    RecordingDialogs answers;
    answers.everyOtherFile = path;
    TFormSlowRelays window;
    window.Settings.Pause = 4.5;
    window.ButtonSaveClick();
    ASSERT_EQ(answers.fileDialogs.size(), 1u);
    const RecordingDialogs::File& asked = answers.fileDialogs[0];
    EXPECT_TRUE(asked.save);
    EXPECT_EQ(asked.request.title, QStringLiteral("Сохранить файл конфигурации (Замедленные реле)"));
    EXPECT_EQ(asked.request.filter, QStringLiteral("Параметры конфигурации|*.ini|Все файлы|*.*"));
    EXPECT_EQ(asked.request.defaultSuffix, QStringLiteral("ini"));
    EXPECT_TRUE(answers.boxes.empty());
    EXPECT_DOUBLE_EQ(iniFromFile(path).ReadFloat(Parameters, QStringLiteral("Pause"), 0), 4.5);
    EXPECT_EQ(window.lastSetupPath(), path);

    // Cancelled: nothing written, nothing shown.
    answers.everyOtherFile.clear();
    window.Settings.Pause = 6.0;
    window.ButtonSaveClick();
    EXPECT_TRUE(answers.boxes.empty());
    EXPECT_DOUBLE_EQ(iniFromFile(path).ReadFloat(Parameters, QStringLiteral("Pause"), 0), 4.5);
}

// A setup that could not be saved opens the save-failure box naming the
// file and why (a full disk as such), and leaves the module's last file and
// the old file as they were.
TEST_F(SlowRelaySetupFileTest, AFailedSaveShowsTheBoxAndKeepsTheOldFile)
{
    expectFailedSaveKeepsTheOldFile<TFormSlowRelays>(SimpleRelayFixture, QStringLiteral("delayed.ini"));
}

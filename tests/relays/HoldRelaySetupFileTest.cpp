// The hold-relay module's setup file: what it writes and in which order,
// what it reads back through the window in either locale, the load
// defaults, the limits a damaged file is held to, and the save-failure path.

#include "RelaySetupFileFixture.h"
#include "relays/HoldRelaySetupFile.h"

#include "relays/TFormHoldRelay.h"
#include "common/IniFile.h"
#include "device/DeviceState.h"

#include "support/DeviceStateReset.h"
#include "support/LocaleGuard.h"
#include "support/TestFiles.h"
#include "support/WidgetApp.h"

#include <QComboBox>
#include <QLineEdit>
#include <QLocale>
#include <QTemporaryDir>

#include "RelaySaveFailure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace {

// Tests the hold-relay setup file on two levels: plain functions that move a setup to and from an
// IniFile in memory, and the window, which does the same with files in a temporary directory. Save
// tests fill a setup with distinct values, write it and read single keys back. Load tests parse a
// text holding just the keys they are about and look at the members that come out. The reader also
// receives the current settings and a watched input, and the input is what remains when the file
// names none. The round trip joins both directions and runs once per locale.
const QString SimpleRelayFixture = QStringLiteral(KELVARY_TEST_DATA "/app/setups/simple-relay.ini");
const QString Parameters = QStringLiteral("Parameters");
const QString Ustavki = QStringLiteral("Ustavki");

// Parses the text in memory, so a test states only the keys it is about and leaves the rest to the
// reader's defaults.
IniFile iniFromText(const char* text)
{
    IniFile ini;
    ini.loadFromBytes(QByteArray(text));
    return ini;
}

// The baseline handed to the reader as the current settings, and the base that distinctSettings
// fills. Tests then set only the members they examine.
RelayModuleSettings freshSettings()
{
    RelayModuleSettings s;
    s.resetHold({});
    return s;
}

// Every member the file holds gets a value of its own with a fraction, so a
// swapped quantity or slot, or a lost decimal separator, shows.
RelayModuleSettings distinctSettings()
{
    RelayModuleSettings s = freshSettings();
    // Both maxima are exact in binary, so they survive the way through text unchanged and can be
    // compared with EXPECT_EQ. They also lie below the 300 V and 40 A limits, so loading into a
    // window does not lower them.
    s.DcMax[0] = 220.5f;
    s.DcMax[1] = 20.25f;
    // x is the quantity, 0 voltage and 1 current. The settings become 3.5, 4.5, 8.5 and 9.5 and
    // the levels 1.25, 2.25, 6.25, 7.25, 11.25 and 12.25. All stay below the smaller maximum of
    // 20.25, otherwise the load would lower them and the round trip would fail.
    for (int x = 0; x < 2; ++x) {
        for (int k = 0; k < 2; ++k)
            s.DcSetting[k][x] = 3.5 + 5 * k + x;
        for (int k = 0; k < 3; ++k)
            s.DcLevel[k][x] = 1.25 + 5 * k + x;
        s.Nominal[0][x] = 11.5 + x;
        // j is the slot within a quantity: times run 0.125, 2.125 for voltage and 1.125, 3.125 for
        // current, dwells 0.75, 2.75 and 1.75, 3.75. The dwells lie inside 0.01 to 600 s, so the
        // reader's limits leave them alone.
        for (int j = 0; j < 2; ++j) {
            s.TimeSetting[0][x][j] = 0.125 + x + 2 * j;
            s.StepTime[0][x][j] = 0.75 + x + 2 * j;
        }
    }
    // Differs from the default pause of 1 s, so a key that was not written or not read cannot pass
    // unnoticed.
    s.Pause = 2.5;
    s.DropBackTime = 0.375;
    return s;
}

// Compares just the members that distinctSettings fills. A member added to the file has to be
// added in both places, or the round trip will not notice its loss. The streamed indices name the
// quantity and slot that differ.
void expectHoldMembersEqual(const RelayModuleSettings& a, const RelayModuleSettings& b)
{
    for (int x = 0; x < 2; ++x) {
        EXPECT_EQ(a.DcMax[x], b.DcMax[x]) << x;
        for (int k = 0; k < 2; ++k)
            EXPECT_DOUBLE_EQ(a.DcSetting[k][x], b.DcSetting[k][x]) << "DcSetting " << k << x;
        for (int k = 0; k < 3; ++k)
            EXPECT_DOUBLE_EQ(a.DcLevel[k][x], b.DcLevel[k][x]) << "DcLevel " << k << x;
        EXPECT_DOUBLE_EQ(a.Nominal[0][x], b.Nominal[0][x]) << x;
        for (int j = 0; j < 2; ++j) {
            EXPECT_DOUBLE_EQ(a.TimeSetting[0][x][j], b.TimeSetting[0][x][j]) << "T " << x << j;
            EXPECT_DOUBLE_EQ(a.StepTime[0][x][j], b.StepTime[0][x][j]) << "dT " << x << j;
        }
    }
    EXPECT_DOUBLE_EQ(a.Pause, b.Pause);
    EXPECT_DOUBLE_EQ(a.DropBackTime, b.DropBackTime);
}

class HoldRelaySetupFileTest : public RelaySetupFileFixture {};

// The parameter is the QLocale language under which both windows of a round trip run.
class HoldRelaySetupLocaleTest : public RelaySetupLocaleFixture {};

} // namespace

// A new window loading what another saved shows the same type, windings,
// marks, counts and values, in a point and in a comma locale.
TEST_P(HoldRelaySetupLocaleTest, EverySetupRoundTripsThroughTheWindow)
{
    // Declared before the windows, so it is destroyed after them and both the saving and the
    // loading happen under the same locale.
    const LocaleGuard locale{QLocale(GetParam())};
    struct Case {
        int type;
        int windings;
        int input;
        bool stages[3];
        int count;
    };
    // The winding counts 3, 1 and 4 and the repetitions 4, 10 and 1 include both ends of their
    // ranges. Inputs and stages count from zero here.
    const Case cases[] = {{1, 3, 2, {true, false, true}, 4}, {0, 1, 0, {false, true, false}, 10},
                          {1, 4, 3, {true, true, true}, 1}};
    QTemporaryDir dir;
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "type " << k.type << " windings " << k.windings);
        // Type and windings give hold-13, hold-01 and hold-14. The names must differ because
        // saving keeps what a file already holds, so a shared name would carry keys from one case
        // to the next.
        const QString path = dir.filePath(QStringLiteral("hold-%1%2.ini").arg(k.type).arg(k.windings));
        TFormHoldRelay saving;
        saving.Settings = distinctSettings();
        // Cyrillic letters and embedded double quotes check that the header text comes back
        // unchanged from the ini format.
        saving.field(QStringLiteral("LabeledEditOrganizacia"))->setText(QStringLiteral("ООО \"Энерго\""));
        saving.field(QStringLiteral("LabeledEditRelayType"))->setText(QStringLiteral("РП-232"));
        saving.setKinds(0, k.type);
        // The list index is one less than the winding count. The handler is called directly
        // afterwards, as it is what carries the selection over to DOutCount.
        saving.ComboBoxDOutCount->setCurrentIndex(k.windings - 1);
        saving.ComboBoxDOutCountSelect();
        saving.setWatchedInput(k.input);
        for (int s = 0; s < 3; ++s)
            saving.setStageTicked(s, k.stages[s]);
        saving.setRepetitions(k.count);
        ASSERT_TRUE(saving.SaveSetupFileTo(path));

        // A second window, so the values can reach its fields and Settings only through the file.
        TFormHoldRelay loading;
        loading.LoadSetupFileFrom(path);
        EXPECT_EQ(loading.lastSetupPath(), path);
        EXPECT_EQ(loading.setupHeader(), saving.setupHeader());
        // Compared with newly built values and not with saving.Settings, so a save that altered
        // its own window's settings would show too.
        expectHoldMembersEqual(loading.Settings, distinctSettings());
        // The relay kind doubles as the index of the work quantity: kind 0 works on voltage, kind
        // 1 on current.
        EXPECT_EQ(loading.relayKind(), k.type);
        EXPECT_EQ(loading.workQuantity(), k.type);
        EXPECT_EQ(loading.DOutCount, k.windings);
        EXPECT_EQ(loading.ComboBoxDOutCount->currentText(), QString::number(k.windings));
        EXPECT_EQ(loading.watchedInput(), k.input);
        // Loading also has to pass the input on to the device state, not just select it in the
        // list.
        EXPECT_EQ(deviceState().WatchedDIn, k.input);
        EXPECT_EQ(loading.repetitions(), k.count);
        for (int s = 0; s < 3; ++s)
            EXPECT_EQ(loading.stageTicked(s), k.stages[s]) << s;
    }
}

INSTANTIATE_TEST_SUITE_P(Locales, HoldRelaySetupLocaleTest, ::testing::Values(QLocale::C, QLocale::Russian),
                         setupLocaleName);

// Every key in the order the Windows program wrote it, each keeping its
// quantity under "I / U": [Parameters] DC0 is the start voltage.
TEST_F(HoldRelaySetupFileTest, SavingWritesEveryKeyInOrder)
{
    // The expected texts use a decimal point, so the locale is fixed for the test.
    const LocaleGuard locale{QLocale::c()};
    HoldRelaySetup setup;
    setup.settings = distinctSettings();
    setup.watchedInput = 2;
    setup.dOutCount = 3;
    // Stages count from zero in memory and from one in the file, so this one must turn up as
    // Stage2=0.
    setup.stages[1] = false;
    setup.relayKind = 1;
    setup.repetitions = 5;
    IniFile ini;
    writeHoldRelaySetup(ini, setup);

    // The lists are compared with their order, so moving a write in writeHoldRelaySetup fails here
    // even when each value is right.
    EXPECT_EQ(ini.ReadSections(), (QStringList{"Head", "Maximums", "Ustavki", "Parameters"}));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Head"), QStringLiteral("Unit"), {}), QStringLiteral("HoldingRelay"));
    EXPECT_EQ(ini.ReadSection(QStringLiteral("Maximums")), (QStringList{"DC_Umax", "DC_Imax"}));
    EXPECT_EQ(ini.ReadSection(Ustavki),
              (QStringList{"DC0", "DC1", "DC2", "DC3", "Nom0", "T00", "T01", "Nom1", "T10", "T11"}));
    EXPECT_EQ(ini.ReadSection(Parameters),
              (QStringList{"dT00", "dT01", "dT10", "dT11", "DC0", "DC1", "DC2", "DC3", "DC4", "DC5", "CurDIn",
                           "DOutCount", "Pause", "Tramp", "Stage1", "Stage2", "Stage3", "Type", "TestCount"}));

    // No stored value is negative, so the default of -1 makes a missing key fail. A DC key's
    // number is 2 * row + quantity: [Parameters] DC5 is DcLevel[2][1], 12.25 here, and [Ustavki]
    // DC1 is DcSetting[0][1], 4.5. In T10 and dT01 the first digit is the quantity and the second
    // the slot, giving 1.125 and 2.75.
    const RelayModuleSettings& s = setup.settings;
    EXPECT_DOUBLE_EQ(ini.ReadFloat(Parameters, QStringLiteral("DC0"), -1), s.DcLevel[0][0]);
    EXPECT_DOUBLE_EQ(ini.ReadFloat(Parameters, QStringLiteral("DC5"), -1), s.DcLevel[2][1]);
    EXPECT_DOUBLE_EQ(ini.ReadFloat(Ustavki, QStringLiteral("DC1"), -1), s.DcSetting[0][1]);
    EXPECT_DOUBLE_EQ(ini.ReadFloat(Ustavki, QStringLiteral("T10"), -1), s.TimeSetting[0][1][0]);
    EXPECT_DOUBLE_EQ(ini.ReadFloat(Parameters, QStringLiteral("dT01"), -1), s.StepTime[0][0][1]);
    EXPECT_EQ(ini.ReadString(Parameters, QStringLiteral("Stage2"), {}), QStringLiteral("0"));
    EXPECT_EQ(ini.ReadInteger(Parameters, QStringLiteral("Type"), -1), 1);
    EXPECT_EQ(ini.ReadInteger(Parameters, QStringLiteral("DOutCount"), -1), 3);
    EXPECT_EQ(ini.ReadInteger(Parameters, QStringLiteral("CurDIn"), -1), 2);
    EXPECT_EQ(ini.ReadInteger(Parameters, QStringLiteral("TestCount"), -1), 5);
}

// A maximum is a single: the file gets the double of that single, which
// reads back as the same single.
TEST_F(HoldRelaySetupFileTest, AMaximumIsWrittenAsTheDoubleOfItsSingle)
{
    const LocaleGuard locale{QLocale::c()};
    HoldRelaySetup setup;
    setup.settings = freshSettings();
    // 0.1 has no exact single, so the widened value differs from the double 0.1 and shows in the
    // fifteen digits written. Narrowing that text again must give the same single.
    setup.settings.DcMax[1] = 0.1f;
    IniFile ini;
    writeHoldRelaySetup(ini, setup);
    EXPECT_EQ(ini.ReadString(QStringLiteral("Maximums"), QStringLiteral("DC_Imax"), {}),
              QStringLiteral("0.100000001490116"));
    EXPECT_EQ(readHoldRelaySetup(ini, freshSettings(), 0).settings.DcMax[1], 0.1f);
}

// A file without the module's keys (another module's, or an empty one)
// loads each key's default.
TEST_F(HoldRelaySetupFileTest, MissingKeysLoadTheirDefaults)
{
    // Filled with values that differ from the defaults, so a member carried over from the current
    // settings instead of being reset would show.
    RelayModuleSettings current = distinctSettings();
    const HoldRelaySetup setup = readHoldRelaySetup(iniFromText("[Parameters]\nType=1\n"), current, 2);
    const RelayModuleSettings& s = setup.settings;
    for (int x = 0; x < 2; ++x) {
        for (int j = 0; j < 2; ++j) {
            EXPECT_DOUBLE_EQ(s.StepTime[0][x][j], 1.0) << x << j;
            EXPECT_DOUBLE_EQ(s.TimeSetting[0][x][j], 0.0) << x << j;
        }
        EXPECT_DOUBLE_EQ(s.DcSetting[0][x], 0.0);
        EXPECT_DOUBLE_EQ(s.DcLevel[2][x], 0.0);
        EXPECT_DOUBLE_EQ(s.Nominal[0][x], 0.0);
    }
    // The defaults replace the current 220.5 and 20.25.
    EXPECT_EQ(s.DcMax[0], 300.0f);
    EXPECT_EQ(s.DcMax[1], 40.0f);
    EXPECT_DOUBLE_EQ(s.Pause, 1.0);
    EXPECT_DOUBLE_EQ(s.DropBackTime, 0.0);
    EXPECT_EQ(setup.repetitions, 1);
    EXPECT_EQ(setup.dOutCount, 1);
    EXPECT_EQ(setup.relayKind, 1);
    // The one value not reset to a fixed default: without CurDIn the input passed as the third
    // argument, 2, stays.
    EXPECT_EQ(setup.watchedInput, 2);
    for (int stage = 0; stage < 3; ++stage)
        EXPECT_TRUE(setup.stages[stage]) << stage;
    EXPECT_EQ(setup.header, SetupHeader{});
}

// A file's maxima above the connected test set's are lowered to them, and
// the settings above the maxima with them.
TEST_F(HoldRelaySetupFileTest, MaximaAboveTheTestSetsAreLowered)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.ini"));
    // The same key name means different members by section: DC2 is DcSetting[1][0] under [Ustavki]
    // and DcLevel[1][0] under [Parameters]. The voltages 450, 400 and 480 must drop to 300, the
    // current 45 to 40, while 250 is below its maximum and stays.
    ASSERT_TRUE(writeFileBytes(path, "[Maximums]\nDC_Umax=500\nDC_Imax=50\n[Ustavki]\nDC0=450\nDC2=250\n"
                                     "Nom0=400\n[Parameters]\nDC2=480\nDC1=45\n"));
    TFormHoldRelay window;
    window.LoadSetupFileFrom(path);
    const RelayModuleSettings& s = window.Settings;
    EXPECT_EQ(s.DcMax[0], 300.0f);
    EXPECT_EQ(s.DcMax[1], 40.0f);
    EXPECT_DOUBLE_EQ(s.DcSetting[0][0], 300.0);
    EXPECT_DOUBLE_EQ(s.DcSetting[1][0], 250.0);
    EXPECT_DOUBLE_EQ(s.Nominal[0][0], 300.0);
    EXPECT_DOUBLE_EQ(s.DcLevel[1][0], 300.0);
    EXPECT_DOUBLE_EQ(s.DcLevel[0][1], 40.0);
}

// The field's lower limit of 1 s applies to typing only: the run times a
// pause of 0 itself.
TEST_F(HoldRelaySetupFileTest, APauseOfZeroLoadsAsZero)
{
    EXPECT_DOUBLE_EQ(readHoldRelaySetup(iniFromText("[Parameters]\nPause=0\n"), freshSettings(), 0).settings.Pause,
                     0.0);
}

TEST_F(HoldRelaySetupFileTest, ThreeHoldWindingsSelectThree)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("three.ini"));
    // A file with a single key is enough: the list and DOutCount must both follow it, since either
    // could be left at the default of 1.
    ASSERT_TRUE(writeFileBytes(path, "[Parameters]\nDOutCount=3\n"));
    TFormHoldRelay window;
    window.LoadSetupFileFrom(path);
    EXPECT_EQ(window.ComboBoxDOutCount->currentText(), QStringLiteral("3"));
    EXPECT_EQ(window.DOutCount, 3);
}

// Values that index lists and result arrays, or drive a ramp, are held to
// the limits the window, the run and the results support; NaN and
// infinities give the default; dwells are held to their field's range.
TEST_F(HoldRelaySetupFileTest, DamagedValuesAreHeldToTheirLimits)
{
    using S = const HoldRelaySetup&;
    struct Case {
        const char* text;
        // Returns double for each member, so integers, singles and doubles fit one table and one
        // comparison.
        std::function<double(S)> member;
        double expected;
    };
    // Zero and a value just above it are treated differently: a dwell of 0 stays 0, while 0.005
    // and -1 are raised to 0.01. A pause of -3 gives 1, although a pause of 0 would load as it is.
    // A NaN dwell gives its default of 1, not the lower limit.
    const Case cases[] = {
        {"[Parameters]\nDOutCount=0\n", [](S s) { return s.dOutCount; }, 1},
        {"[Parameters]\nDOutCount=9\n", [](S s) { return s.dOutCount; }, 4},
        {"[Parameters]\nType=2\n", [](S s) { return s.relayKind; }, 1},
        {"[Parameters]\nType=-1\n", [](S s) { return s.relayKind; }, 0},
        {"[Parameters]\nCurDIn=7\n", [](S s) { return s.watchedInput; }, 3},
        {"[Parameters]\nCurDIn=-2\n", [](S s) { return s.watchedInput; }, 0},
        {"[Parameters]\nTestCount=99\n", [](S s) { return s.repetitions; }, 10},
        {"[Parameters]\nTestCount=0\n", [](S s) { return s.repetitions; }, 1},
        {"[Parameters]\nDC4=-2\n", [](S s) { return s.settings.DcLevel[2][0]; }, 0.0},
        {"[Parameters]\nDC5=-0.5\n", [](S s) { return s.settings.DcLevel[2][1]; }, 0.0},
        {"[Parameters]\nDC5=nan\n", [](S s) { return s.settings.DcLevel[2][1]; }, 0.0},
        {"[Parameters]\nDC0=inf\n", [](S s) { return s.settings.DcLevel[0][0]; }, 0.0},
        {"[Parameters]\ndT00=-1\n", [](S s) { return s.settings.StepTime[0][0][0]; }, 0.01},
        {"[Parameters]\ndT11=nan\n", [](S s) { return s.settings.StepTime[0][1][1]; }, 1.0},
        {"[Parameters]\ndT10=0\n", [](S s) { return s.settings.StepTime[0][1][0]; }, 0.0},
        {"[Parameters]\ndT01=0.005\n", [](S s) { return s.settings.StepTime[0][0][1]; }, 0.01},
        {"[Parameters]\nPause=-3\n", [](S s) { return s.settings.Pause; }, 1.0},
        {"[Parameters]\nPause=1e9\n", [](S s) { return s.settings.Pause; }, 600.0},
        {"[Parameters]\nTramp=-1\n", [](S s) { return s.settings.DropBackTime; }, 0.0},
        {"[Ustavki]\nT11=-2\n", [](S s) { return s.settings.TimeSetting[0][1][1]; }, 0.0},
        {"[Ustavki]\nDC3=-7\n", [](S s) { return s.settings.DcSetting[1][1]; }, 0.0},
        {"[Maximums]\nDC_Umax=0\n", [](S s) { return s.settings.DcMax[0]; }, double(0.01f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The fallback input is 1, so the expected 3 and 0 of the CurDIn cases can come only from
        // limiting the file's 7 and -2.
        EXPECT_DOUBLE_EQ(c.member(readHoldRelaySetup(iniFromText(c.text), freshSettings(), 1)), c.expected);
    }
}

// Sections and keys of other writers in the file stay.
TEST_F(HoldRelaySetupFileTest, SavingKeepsOtherSections)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("shared.ini"));
    // Type1 differs from the module's own key Type by one character and must survive beside it.
    // Pause belongs to the module, so its 3 is replaced by the new window's 1.
    ASSERT_TRUE(writeFileBytes(path, "[Discrete]\nProgram=7\n[Parameters]\nType1=1\nPause=3\n"));
    TFormHoldRelay window;
    ASSERT_TRUE(window.SaveSetupFileTo(path));
    const IniFile saved = iniFromFile(path);
    EXPECT_EQ(saved.ReadInteger(QStringLiteral("Discrete"), QStringLiteral("Program"), 0), 7);
    EXPECT_EQ(saved.ReadInteger(Parameters, QStringLiteral("Type1"), 0), 1);
    EXPECT_DOUBLE_EQ(saved.ReadFloat(Parameters, QStringLiteral("Pause"), 0), 1.0);
}

TEST_F(HoldRelaySetupFileTest, AFailedSaveShowsTheBoxAndKeepsTheOldFile)
{
    // The shared check is given this window type, an existing setup file of another relay module
    // and the name to save under.
    expectFailedSaveKeepsTheOldFile<TFormHoldRelay>(SimpleRelayFixture, QStringLiteral("hold.ini"));
}

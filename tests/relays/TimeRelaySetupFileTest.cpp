// The time-relay module's setup file: what a fresh window writes, what an
// empty file loads, every kind and all eight outputs back in either locale,
// the limits a damaged file is held to, and the window's load, save and
// save-failure paths.

#include "RelaySetupFileFixture.h"
#include "relays/TimeRelaySetupFile.h"

#include "relays/TFormTimeRelay.h"
#include "common/IniFile.h"
#include "device/DeviceState.h"

#include "support/DeviceStateReset.h"
#include "support/FullDisk.h"
#include "support/LoadedFields.h"
#include "support/LocaleGuard.h"
#include "support/RecordingDialogs.h"
#include "support/TestFiles.h"
#include "support/WidgetApp.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QTemporaryDir>

#include "RelaySaveFailure.h"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <string>

namespace {

const QString Head = QStringLiteral("Head");
const QString Maximums = QStringLiteral("Maximums");
const QString Parameters = QStringLiteral("Parameters");
const QString Discrete = QStringLiteral("Discrete");

IniFile iniFromText(const char* text)
{
    IniFile ini;
    ini.loadFromBytes(QByteArray(text));
    return ini;
}

// Every saved member gets a value of its own with a fraction (within the
// limits a file is read with, at the decimals it is held to), so a swapped
// index, a lost output or a lost decimal separator shows. Outputs 5 to 8,
// which the window does not show, and edge flags that do not match their
// times are among them.
RelayModuleSettings distinctSettings()
{
    RelayModuleSettings s;
    s.resetTime({});
    s.AcMax[0] = 127.3f;
    s.AcMax[1] = 12.5f;
    s.DcMax[0] = 220.0f;
    s.DcMax[1] = 20.25f;
    s.Ratio[0] = 2.5;
    s.Ratio[1] = 1.5;
    for (int k = 0; k < 3; ++k)
        for (int q = 0; q < 2; ++q) {
            s.DcLevel[k][q] = 1.5 + k * 5 + q;
            s.AcLevel[k][q] = 2.25 + k * 5 + q;
        }
    for (int i = 0; i < 6; ++i)
        s.Freq[i] = 45.5 + i;
    s.PhaseTime[0] = 1.25;
    s.PhaseTime[1] = 4.75;
    s.Debounce = 0.037;
    for (int i = 0; i < 8; ++i) {
        s.OutputDelay[i] = 0.1234 + i;
        s.OutputLength[i] = 2.5678 + 10 * i;
        s.OutputEdge1[i] = i % 2 == 0;
        s.OutputEdge2[i] = i % 3 == 0;
    }
    s.OutputDelay[6] = 0.0; // first edge enabled with no delay: kept
    return s;
}

void expectTimeMembersEqual(const RelayModuleSettings& a, const RelayModuleSettings& b)
{
    for (int q = 0; q < 2; ++q) {
        EXPECT_EQ(a.AcMax[q], b.AcMax[q]) << q;
        EXPECT_EQ(a.DcMax[q], b.DcMax[q]) << q;
        EXPECT_DOUBLE_EQ(a.Ratio[q], b.Ratio[q]) << q;
        for (int k = 0; k < 3; ++k) {
            EXPECT_DOUBLE_EQ(a.DcLevel[k][q], b.DcLevel[k][q]) << "DC" << 2 * k + q;
            EXPECT_DOUBLE_EQ(a.AcLevel[k][q], b.AcLevel[k][q]) << "AC" << 2 * k + q;
        }
    }
    for (int i = 0; i < 6; ++i)
        EXPECT_DOUBLE_EQ(a.Freq[i], b.Freq[i]) << "f" << i;
    EXPECT_DOUBLE_EQ(a.PhaseTime[0], b.PhaseTime[0]);
    EXPECT_DOUBLE_EQ(a.PhaseTime[1], b.PhaseTime[1]);
    EXPECT_DOUBLE_EQ(a.Debounce, b.Debounce);
    for (int i = 0; i < 8; ++i) {
        EXPECT_DOUBLE_EQ(a.OutputDelay[i], b.OutputDelay[i]) << "output " << i + 1;
        EXPECT_DOUBLE_EQ(a.OutputLength[i], b.OutputLength[i]) << "output " << i + 1;
        EXPECT_EQ(a.OutputEdge1[i], b.OutputEdge1[i]) << "output " << i + 1;
        EXPECT_EQ(a.OutputEdge2[i], b.OutputEdge2[i]) << "output " << i + 1;
    }
}

class TimeRelaySetupFileTest : public RelaySetupFileFixture {};

class TimeRelaySetupLocaleTest : public RelaySetupLocaleFixture {};

} // namespace

// A new window saves its construction values (f4 and f5 0, both phases 0,
// Td 0.05 s, AC voltage relay, no output programmed, every box ticked, no
// names), and the test set's outputs as they are at that moment.
TEST_F(TimeRelaySetupFileTest, SavingAFreshWindowWritesItsStartingValues)
{
    deviceState().DOutState[2] = true;
    deviceState().DOutState[7] = true;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fresh.ini"));
    TFormTimeRelay window;
    ASSERT_TRUE(window.SaveSetupFileTo(path));
    EXPECT_EQ(window.lastSetupPath(), path);

    const IniFile saved = iniFromFile(path);
    EXPECT_EQ(saved.ReadString(Head, QStringLiteral("Unit"), QString()), QStringLiteral("TimeRelay"));
    EXPECT_DOUBLE_EQ(saved.ReadFloat(Maximums, QStringLiteral("AC_Umax"), -1), 300.0);
    EXPECT_DOUBLE_EQ(saved.ReadFloat(Maximums, QStringLiteral("DC_Imax"), -1), 40.0);
    const double frequencies[6] = {50, 50, 50, 50, 0, 0};
    for (int i = 0; i < 6; ++i)
        EXPECT_DOUBLE_EQ(saved.ReadFloat(Parameters, "f" + QString::number(i), -1), frequencies[i]) << "f" << i;
    EXPECT_DOUBLE_EQ(saved.ReadFloat(Parameters, QStringLiteral("T0"), -1), 0.0);
    EXPECT_DOUBLE_EQ(saved.ReadFloat(Parameters, QStringLiteral("T1"), -1), 0.0);
    for (int n = 0; n < 6; ++n) {
        EXPECT_DOUBLE_EQ(saved.ReadFloat(Parameters, "DC" + QString::number(n), -1), 0.0) << n;
        EXPECT_DOUBLE_EQ(saved.ReadFloat(Parameters, "AC" + QString::number(n), -1), 0.0) << n;
    }
    EXPECT_DOUBLE_EQ(saved.ReadFloat(Parameters, QStringLiteral("Td"), -1), 0.05);
    EXPECT_EQ(saved.ReadInteger(Parameters, QStringLiteral("Type1"), -1), 1);
    EXPECT_EQ(saved.ReadInteger(Parameters, QStringLiteral("Type2"), -1), 0);
    for (int i = 0; i < 8; ++i) {
        const QString n = QString::number(i);
        EXPECT_DOUBLE_EQ(saved.ReadFloat(Discrete, "FixTime2_" + n, -1), 0.0) << i;
        EXPECT_DOUBLE_EQ(saved.ReadFloat(Discrete, "FixTime3_" + n, -1), 0.0) << i;
        EXPECT_EQ(saved.ReadInteger(Discrete, "BoolTime1_" + n, -1), 0) << i;
        EXPECT_EQ(saved.ReadInteger(Discrete, "BoolTime2_" + n, -1), 0) << i;
        EXPECT_EQ(saved.ReadInteger(Discrete, "DOut" + n, -1), i == 2 || i == 7 ? 1 : 0) << i;
    }
    for (int n = 1; n <= 4; ++n) {
        const QString k = QString::number(n);
        EXPECT_EQ(saved.ReadInteger(Discrete, "CheckDIn" + k, -1), 1) << n;
        EXPECT_EQ(saved.ReadInteger(Discrete, "CheckDOut" + k, -1), 1) << n;
        EXPECT_TRUE(saved.ValueExists(Discrete, "NameDIn" + k)) << n;
        EXPECT_EQ(saved.ReadString(Discrete, "NameDIn" + k, QStringLiteral("?")), QString()) << n;
        EXPECT_EQ(saved.ReadString(Discrete, "NameDOut" + k, QStringLiteral("?")), QString()) << n;
    }
}

// The keys in the order the Windows program wrote them, in the file's code
// page, as the golden file holds them.
TEST_F(TimeRelaySetupFileTest, SavingWritesTheKeysInTheirOrder)
{
    const LocaleGuard locale{QLocale::c()};
    deviceState().DOutState[1] = true;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("golden.ini"));
    TFormTimeRelay window;
    window.Settings = distinctSettings();
    window.field(QStringLiteral("LabeledEditStancia"))->setText(QStringLiteral("ПС 110 кВ Северная"));
    window.field(QStringLiteral("LabeledEditRelayType"))->setText(QStringLiteral("РВ-01"));
    window.setKinds(0, 1);
    window.CheckBoxDIn[1]->setChecked(false);
    window.CheckBoxDOut[3]->setChecked(false);
    window.NameDIn[0]->setText(QStringLiteral("КТ1"));
    window.NameDOut[2]->setText(QStringLiteral("Пуск"));
    ASSERT_TRUE(window.SaveSetupFileTo(path));
    const QByteArray bytes = readFileBytes(path);
    const QString golden = QStringLiteral(KELVARY_TEST_DATA "/relays/time-relay-saved.golden.ini");
    if (qEnvironmentVariableIsSet("KELVARY_UPDATE_GOLDEN")) {
        ASSERT_TRUE(writeFileBytes(golden, bytes));
    }
    EXPECT_EQ(bytes, readFileBytes(golden));
}

// An empty file loads the load defaults, not the window's values before:
// f0..f5 50 Hz (f4 and f5 thus differ from a new window), no levels, Td
// 0.05 s, AC voltage relay, every box ticked, no names, and the maxima
// 300 V and 40 A lowered to the test set's. Tнач and Tкон come as the
// shortest phase their fields allow, 0.01 s, which is what the run gives a
// phase of 0 anyway.
TEST_F(TimeRelaySetupFileTest, AnEmptyFileLoadsTheDefaults)
{
    deviceState().FullScale[0] = 250;
    deviceState().FullScale[1] = 30;
    deviceState().DcRatio[0] = 0.8f;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("empty.ini"));
    ASSERT_TRUE(writeFileBytes(path, ""));
    TFormTimeRelay window;
    window.Settings = distinctSettings();
    window.setKinds(0, 1);
    window.field(QStringLiteral("LabeledEditStancia"))->setText(QStringLiteral("old"));
    for (size_t n = 0; n < 4; ++n) {
        window.CheckBoxDIn[n]->setChecked(false);
        window.CheckBoxDOut[n]->setChecked(false);
        window.NameDIn[n]->setText(QStringLiteral("in"));
        window.NameDOut[n]->setText(QStringLiteral("out"));
    }

    window.LoadSetupFileFrom(path);

    const RelayModuleSettings& s = window.Settings;
    EXPECT_EQ(window.lastSetupPath(), path);
    EXPECT_EQ(window.setupHeader(), SetupHeader{});
    for (int i = 0; i < 6; ++i)
        EXPECT_DOUBLE_EQ(s.Freq[i], 50.0) << "f" << i;
    for (int k = 0; k < 3; ++k)
        for (int q = 0; q < 2; ++q) {
            EXPECT_DOUBLE_EQ(s.DcLevel[k][q], 0.0) << k << q;
            EXPECT_DOUBLE_EQ(s.AcLevel[k][q], 0.0) << k << q;
        }
    EXPECT_DOUBLE_EQ(s.PhaseTime[0], 0.01);
    EXPECT_DOUBLE_EQ(s.PhaseTime[1], 0.01);
    EXPECT_DOUBLE_EQ(s.Debounce, 0.05);
    for (int i = 0; i < 8; ++i) {
        EXPECT_DOUBLE_EQ(s.OutputDelay[i], 0.0) << i;
        EXPECT_DOUBLE_EQ(s.OutputLength[i], 0.0) << i;
        EXPECT_FALSE(s.OutputEdge1[i] || s.OutputEdge2[i]) << i;
    }
    EXPECT_EQ(window.currentKind(), 1);
    EXPECT_EQ(window.relayKind(), 0);
    for (size_t n = 0; n < 4; ++n) {
        EXPECT_TRUE(window.CheckBoxDIn[n]->isChecked()) << n;
        EXPECT_TRUE(window.CheckBoxDOut[n]->isChecked()) << n;
        EXPECT_TRUE(window.NameDIn[n]->text().isEmpty()) << n;
        EXPECT_TRUE(window.NameDOut[n]->text().isEmpty()) << n;
    }
    EXPECT_EQ(s.AcMax[0], 250.0f);
    EXPECT_EQ(s.AcMax[1], 30.0f);
    EXPECT_EQ(s.DcMax[0], 200.0f);
    EXPECT_EQ(s.DcMax[1], 30.0f);
    EXPECT_DOUBLE_EQ(s.Ratio[0], 1.0);
    EXPECT_DOUBLE_EQ(s.Ratio[1], 1.0);
    EXPECT_EQ(shownWithPoint(window, "LabeledEditUmaxAC"), "250.00");
    EXPECT_EQ(shownWithPoint(window, "LabeledEditImaxDC"), "30.000");
    EXPECT_EQ(shownWithPoint(window, "LabeledEditT1"), "0.01");
    EXPECT_EQ(shownWithPoint(window, "LabeledEditTdrebezg"), "0.050");
    EXPECT_EQ(shownWithPoint(window, "EditT2DOut4"), "0.0000");
}

// The window saves every member whichever kind is selected, and a new
// window loading the file holds and shows the same, outputs 5 to 8 and
// edge flags that do not match their times included, in a point and in a
// comma locale.
TEST_P(TimeRelaySetupLocaleTest, EveryKindAndAllEightOutputsRoundTripThroughTheWindow)
{
    const LocaleGuard locale{QLocale(GetParam())};
    const std::pair<int, int> kinds[] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {1, 2}};
    QTemporaryDir dir;
    for (const auto& [c, r] : kinds) {
        SCOPED_TRACE(testing::Message() << "kind " << c << " relay " << r);
        const QString path = dir.filePath(QStringLiteral("time-%1%2.ini").arg(c).arg(r));
        TFormTimeRelay saving;
        saving.Settings = distinctSettings();
        saving.field(QStringLiteral("LabeledEditOrganizacia"))->setText(QStringLiteral("ООО \"Энерго\""));
        saving.field(QStringLiteral("LabeledEdit_Place"))->setText(QStringLiteral("Шкаф 3; ряд 2"));
        saving.field(QStringLiteral("LabeledEditNominal"))->setText(QStringLiteral("100 В"));
        saving.setKinds(c, r);
        for (size_t n = 0; n < 4; ++n) {
            saving.CheckBoxDIn[n]->setChecked(n % 2 == 0);
            saving.CheckBoxDOut[n]->setChecked(n == 1);
            saving.NameDIn[n]->setText(QStringLiteral("Вход %1").arg(n + 1));
            saving.NameDOut[n]->setText(QStringLiteral("Q%1=1,5").arg(n + 1));
        }
        ASSERT_TRUE(saving.SaveSetupFileTo(path));

        TFormTimeRelay loading;
        loading.LoadSetupFileFrom(path);
        EXPECT_EQ(loading.lastSetupPath(), path);
        EXPECT_EQ(loading.setupHeader(), saving.setupHeader());
        expectTimeMembersEqual(loading.Settings, distinctSettings());
        EXPECT_EQ(loading.currentKind(), c);
        EXPECT_EQ(loading.relayKind(), r);
        for (size_t n = 0; n < 4; ++n) {
            EXPECT_EQ(loading.CheckBoxDIn[n]->isChecked(), n % 2 == 0) << n;
            EXPECT_EQ(loading.CheckBoxDOut[n]->isChecked(), n == 1) << n;
            EXPECT_EQ(loading.NameDIn[n]->text(), saving.NameDIn[n]->text()) << n;
            EXPECT_EQ(loading.NameDOut[n]->text(), saving.NameDOut[n]->text()) << n;
        }
        EXPECT_EQ(shownWithPoint(loading, "EditT1DOut2"), "1.1234");
        EXPECT_EQ(shownWithPoint(loading, "EditT2DOut4"), "32.5678");
        EXPECT_EQ(shownWithPoint(loading, "LabeledEditT2"), "4.75");
        EXPECT_EQ(shownWithPoint(loading, "LabeledEditTdrebezg"), "0.037");
    }
}

INSTANTIATE_TEST_SUITE_P(Locales, TimeRelaySetupLocaleTest, ::testing::Values(QLocale::C, QLocale::Russian),
                         setupLocaleName);

// A maximum above the test set's full scale comes down to it, and with it
// the levels above the new limit; other channels' levels stay.
TEST_F(TimeRelaySetupFileTest, AMaximumAboveTheTestSetsIsLowered)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("500V.ini"));
    ASSERT_TRUE(writeFileBytes(path, "[Maximums]\nAC_Umax=500\nkU=1\n"
                                     "[Parameters]\nAC0=450\nAC2=250\nAC1=30\nDC0=280\nType1=1\nType2=0\n"));
    TFormTimeRelay window;
    window.LoadSetupFileFrom(path);
    const RelayModuleSettings& s = window.Settings;
    EXPECT_EQ(s.AcMax[0], 300.0f);
    EXPECT_EQ(shownWithPoint(window, "LabeledEditUmaxAC"), "300.00");
    EXPECT_DOUBLE_EQ(s.AcLevel[0][0], 300.0);
    EXPECT_DOUBLE_EQ(s.AcLevel[1][0], 250.0);
    EXPECT_DOUBLE_EQ(s.AcLevel[0][1], 30.0);
    EXPECT_DOUBLE_EQ(s.DcLevel[0][0], 280.0);
    EXPECT_EQ(shownWithPoint(window, "LabeledEditN1"), "300.00");
    EXPECT_EQ(shownWithPoint(window, "LabeledEditN2"), "250.00");
}

// The kinds the window shows after a load: a frequency relay on DC loads
// as a DC voltage relay (a frequency relay exists only on AC); a kind
// outside its item list gives the default kind.
TEST_F(TimeRelaySetupFileTest, TheLoadedKindsAreShownAsTheHandlersMakeThem)
{
    struct Case {
        const char* text;
        int c;
        int r;
        const char* curType;
    };
    const Case cases[] = {
        {"[Parameters]\nType1=0\nType2=2\n", 0, 0, "="},
        {"[Parameters]\nType1=1\nType2=2\n", 1, 2, "~"},
        {"[Parameters]\nType1=0\nType2=1\n", 0, 1, "="},
        {"[Parameters]\nType1=5\nType2=1\n", 1, 1, "~"},
        {"[Parameters]\nType1=-1\nType2=7\n", 1, 0, "~"},
        {"[Parameters]\nType1=0\nType2=-2\n", 0, 0, "="},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("kinds.ini"));
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        ASSERT_TRUE(writeFileBytes(path, k.text));
        const TimeRelaySetup setup = readTimeRelaySetup(iniFromText(k.text));
        EXPECT_EQ(setup.currentKind, k.c);
        EXPECT_EQ(setup.relayKind, k.r);
        TFormTimeRelay window;
        window.setKinds(1 - k.c, k.r == 1 ? 0 : 1);
        window.LoadSetupFileFrom(path);
        EXPECT_EQ(window.currentKind(), k.c);
        EXPECT_EQ(window.relayKind(), k.r);
        EXPECT_EQ(window.LabelCurType->text(), QString::fromUtf8(k.curType));
    }
}

// What the nominal and level fields show after a load: every loaded value
// passes the rule of each field that shows it. f0 is a voltage relay's
// nominal frequency (1 Hz up) and a frequency relay's start, so one value
// passes both rules; a frequency relay's nominal field holds its voltage.
TEST_F(TimeRelaySetupFileTest, EveryLoadedValuePassesTheRuleOfTheFieldShowingIt)
{
    const LoadedFieldCase cases[] = {
        {"[Parameters]\nf0=0.01\n", "LabeledEditUFnom", "1.00"},
        {"[Parameters]\nf0=0\n", "LabeledEditUFnom", "1.00"},
        {"[Parameters]\nf0=-1e300\n", "LabeledEditUFnom", "1.00"},
        {"[Parameters]\nf0=1e300\n", "LabeledEditUFnom", "1000.00"},
        {"[Parameters]\nf0=nan\n", "LabeledEditUFnom", "50.00"},
        {"[Parameters]\nf0=abc\n", "LabeledEditUFnom", "50.00"},
        {"[Parameters]\nf0=0.5\n", "LabeledEditUFnom", "1.00"},
        {"[Parameters]\nf0=49.5\n", "LabeledEditUFnom", "49.50"},
        {"[Parameters]\nType2=1\nf1=0.01\n", "LabeledEditUFnom", "1.00"},
        {"[Parameters]\nType2=1\nf1=-1e300\n", "LabeledEditUFnom", "1.00"},
        {"[Parameters]\nType2=2\nf0=0.01\n", "LabeledEditN1", "1.00"},
        {"[Parameters]\nType2=2\nf2=0.01\n", "LabeledEditN2", "0.01"},
        {"[Parameters]\nType2=2\nf2=-1e300\n", "LabeledEditN2", "0.01"},
        {"[Parameters]\nType2=2\nAC0=-1e300\n", "LabeledEditUFnom", "0.00"},
        {"[Parameters]\nType2=2\nAC0=1e300\n", "LabeledEditUFnom", "300.00"},
        {"[Parameters]\nAC0=-1e300\n", "LabeledEditN1", "0.00"},
        {"[Parameters]\nT0=-1e300\n", "LabeledEditT1", "0.01"},
        {"[Parameters]\nTd=1e300\n", "LabeledEditTdrebezg", "0.500"},
    };
    expectLoadedFieldsShow<TFormTimeRelay>(cases);
}

// Values that feed timers, index arrays or reach the test set are held to
// the limits of the fields that edit them; NaN and infinities give the
// key's default (held the same way); edge flags stay as read.
TEST_F(TimeRelaySetupFileTest, DamagedValuesAreHeldToTheirFieldsLimits)
{
    using S = const TimeRelaySetup&;
    struct Case {
        const char* text;
        std::function<double(S)> member;
        double expected;
    };
    const auto T0 = [](S s) { return s.settings.PhaseTime[0]; };
    const auto T1 = [](S s) { return s.settings.PhaseTime[1]; };
    const auto Td = [](S s) { return s.settings.Debounce; };
    const Case cases[] = {
        // A phase below 1 ms would be a timer of 0 ms, which never fires.
        {"[Parameters]\nT0=0.0004\n", T0, 0.01},
        {"[Parameters]\nT0=0\n", T0, 0.01},
        {"[Parameters]\nT0=-5\n", T0, 0.01},
        {"[Parameters]\nT0=nan\n", T0, 0.01},
        {"[Parameters]\nT0=1,5\n", T0, 1.5},
        {"[Parameters]\nT0=2.345\n", T0, 2.345},
        {"[Parameters]\nT1=1e9\n", T1, 600.0},
        {"[Parameters]\nT1=1e999\n", T1, 0.01},
        // A debounce of 0 would never confirm a change.
        {"[Parameters]\nTd=0\n", Td, 0.001},
        {"[Parameters]\nTd=0.0001\n", Td, 0.001},
        {"[Parameters]\nTd=2\n", Td, 0.5},
        {"[Parameters]\nTd=inf\n", Td, 0.05},
        {"[Parameters]\nTd=0.0375\n", Td, 0.0375},
        {"[Discrete]\nFixTime2_6=1e6\n", [](S s) { return s.settings.OutputDelay[6]; }, 600.0},
        {"[Discrete]\nFixTime3_7=-1\n", [](S s) { return s.settings.OutputLength[7]; }, 0.0},
        {"[Discrete]\nFixTime2_0=1.23456\n", [](S s) { return s.settings.OutputDelay[0]; }, 1.2346},
        {"[Discrete]\nFixTime3_5=0.00004\n", [](S s) { return s.settings.OutputLength[5]; }, 0.0},
        {"[Discrete]\nFixTime2_4=nan\n", [](S s) { return s.settings.OutputDelay[4]; }, 0.0},
        {"[Discrete]\nBoolTime1_3=1\nFixTime2_3=0\n", [](S s) { return s.settings.OutputEdge1[3]; }, 1},
        {"[Discrete]\nBoolTime2_7=1\nFixTime3_7=0\n", [](S s) { return s.settings.OutputEdge2[7]; }, 1},
        {"[Parameters]\nDC0=-3\n", [](S s) { return s.settings.DcLevel[0][0]; }, 0.0},
        {"[Maximums]\nDC_Imax=20\n[Parameters]\nDC3=1e9\n", [](S s) { return s.settings.DcLevel[1][1]; }, 20.0},
        {"[Maximums]\nDC_Imax=20\n[Parameters]\nDC5=21\n", [](S s) { return s.settings.DcLevel[2][1]; }, 20.0},
        {"[Maximums]\nAC_Umax=200\nkU=2\n[Parameters]\nAC2=1000\n", [](S s) { return s.settings.AcLevel[1][0]; },
         400.0},
        {"[Parameters]\nAC4=-1\n", [](S s) { return s.settings.AcLevel[2][0]; }, 0.0},
        {"[Maximums]\nkI=0\n", [](S s) { return s.settings.Ratio[1]; }, double(0.05f)},
        {"[Maximums]\nAC_Imax=1000\n", [](S s) { return s.settings.AcMax[1]; }, 40.0},
        // f0 is also a voltage relay's nominal frequency: at least 1 Hz.
        {"[Parameters]\nf0=0\n", [](S s) { return s.settings.Freq[0]; }, 1.0},
        {"[Parameters]\nf1=0\n", [](S s) { return s.settings.Freq[1]; }, 1.0},
        {"[Parameters]\nf2=1e6\n", [](S s) { return s.settings.Freq[2]; }, 1000.0},
        {"[Parameters]\nf3=-7\n", [](S s) { return s.settings.Freq[3]; }, 0.0},
        {"[Parameters]\nf4=0\n", [](S s) { return s.settings.Freq[4]; }, 0.0},
        {"[Parameters]\nf5=inf\n", [](S s) { return s.settings.Freq[5]; }, 50.0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        EXPECT_DOUBLE_EQ(k.member(readTimeRelaySetup(iniFromText(k.text))), k.expected);
    }
}

// Loading a setup never switches an output, whatever the file's DOut keys
// say, and the states the run starts from stay.
TEST_F(TimeRelaySetupFileTest, LoadingNeverChangesTheOutputs)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("outputs.ini"));
    ASSERT_TRUE(writeFileBytes(path, "[Discrete]\nDOut0=1\nDOut1=1\nDOut5=1\nDOut3=0\n"));
    deviceState().DOutState[3] = true;
    TFormTimeRelay window;
    const std::array<bool, 4> started = window.DOutStartState;
    window.LoadSetupFileFrom(path);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(deviceState().DOutState[i].load(), i == 3) << i;
    EXPECT_EQ(window.DOutStartState, started);
}

// Sections and keys of other writers in the file stay; the module's own
// keys are written over.
TEST_F(TimeRelaySetupFileTest, SavingKeepsOtherSectionsAndKeys)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("shared.ini"));
    ASSERT_TRUE(writeFileBytes(path, "[Discrete]\nProgram=7\nFixTime2_0=9\n[Parameters]\nPause=3\nTd=0.2\n"
                                     "[Ustavki]\nDC0=5\n"));
    TFormTimeRelay window;
    ASSERT_TRUE(window.SaveSetupFileTo(path));
    const IniFile saved = iniFromFile(path);
    EXPECT_EQ(saved.ReadInteger(Discrete, QStringLiteral("Program"), 0), 7);
    EXPECT_DOUBLE_EQ(saved.ReadFloat(Parameters, QStringLiteral("Pause"), 0), 3.0);
    EXPECT_DOUBLE_EQ(saved.ReadFloat(QStringLiteral("Ustavki"), QStringLiteral("DC0"), 0), 5.0);
    EXPECT_DOUBLE_EQ(saved.ReadFloat(Discrete, QStringLiteral("FixTime2_0"), -1), 0.0);
    EXPECT_DOUBLE_EQ(saved.ReadFloat(Parameters, QStringLiteral("Td"), 0), 0.05);
}

// ButtonLoad loads the chosen file with the relay windows' open texts; a
// cancelled dialog changes nothing.
TEST_F(TimeRelaySetupFileTest, LoadAsksAndLoadsTheChosenFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("chosen.ini"));
    ASSERT_TRUE(writeFileBytes(path, "[Parameters]\nT1=3.5\n[Discrete]\nNameDOut2=Y\n"));
    RecordingDialogs answers;
    answers.files.push_back(path);
    TFormTimeRelay window;
    window.ButtonLoadClick();
    ASSERT_EQ(answers.fileDialogs.size(), 1u);
    EXPECT_FALSE(answers.fileDialogs[0].save);
    EXPECT_EQ(answers.fileDialogs[0].request.title, QStringLiteral("Открыть файл конфигурации"));
    EXPECT_DOUBLE_EQ(window.Settings.PhaseTime[1], 3.5);
    EXPECT_EQ(window.NameDOut[1]->text(), QStringLiteral("Y"));
    EXPECT_EQ(window.lastSetupPath(), path);

    window.Settings.PhaseTime[1] = 7.0;
    window.ButtonLoadClick();
    EXPECT_DOUBLE_EQ(window.Settings.PhaseTime[1], 7.0);
    EXPECT_EQ(window.lastSetupPath(), path);
}

// A setup that could not be saved opens the save-failure box naming the
// file and why (a full disk as such), and leaves the module's last file and
// the old file as they were.
TEST_F(TimeRelaySetupFileTest, AFailedSaveShowsTheBoxAndKeepsTheOldFile)
{
    QTemporaryDir dir;
    const QString loaded = dir.filePath(QStringLiteral("loaded.ini"));
    ASSERT_TRUE(writeFileBytes(loaded, "[Parameters]\nT0=1\n"));
    expectFailedSaveKeepsTheOldFile<TFormTimeRelay>(loaded, QStringLiteral("time.ini"));
}

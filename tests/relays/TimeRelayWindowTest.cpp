// The time-relay window: its fields and their limits, the kinds of relay
// and current, the test set's limits and the mains, its close and page
// rules, its own output program and icons, and its texts.

#include "app/InputEvents.h"
#include "app/SharedTexts.h"
#include "common/IniFile.h"
#include "device/DeviceState.h"
#include "device/DiscreteCommands.h"
#include "device/OutputUpdate.h"
#include "device/Protocol.h"
#include "app/TDFrameProgram.h"
#include "app/TFrameD.h"
#include "platform/VirtualClock.h"
#include "relays/TFormTimeRelay.h"
#include "relays/TimeRelayOutputs.h"

#include "RelayCloseRules.h"
#include "support/DeviceStateReset.h"
#include "support/RecordingDialogs.h"
#include "support/RecordingSender.h"
#include "support/WidgetApp.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Sets up and tears down the window under test for both fixtures below. It has no GoogleTest base
// of its own, so it can be combined with the plain Test and with TestWithParam. The setup stands
// in the constructor and destructor, which run for each test, so no test sees settings changed by
// another.
class TimeRelayWindowBase {
protected:
    TimeRelayWindowBase()
    {
        // The application object has to exist before any widget is created. The C locale is set
        // before the window is built, so numbers formatted with the default locale have a decimal
        // point, as the expected texts do, whatever the machine's language.
        widgetApplication();
        QLocale::setDefault(QLocale::c());
        resetDeviceState();
        discreteRunState().DOutShownState = {};
        window = std::make_unique<TFormTimeRelay>(clock);
        window->attachLink(link, update, timing);
    }
    ~TimeRelayWindowBase()
    {
        // The window goes first, while the device state and texts it works with are still as the
        // test left them. The rest undoes process-wide state: a language file loaded by one test
        // would otherwise change the captions the next one expects.
        window.reset();
        sharedTexts().resetToBuiltIn();
        discreteRunState().DOutShownState = {};
        resetDeviceState();
        QLocale::setDefault(QLocale::system());
    }

    // The user's choice of the kinds, as the boxes report it.
    void chooseCurrentKind(int c)
    {
        window->ComboBoxACDC->setCurrentIndex(c);
        // The handler is called directly, because Qt reports no index change when the chosen item
        // is already current. Choosing kind 1 on a new window, which opens with it, would
        // otherwise run nothing.
        window->ComboBoxACDCSelect();
    }
    void chooseRelayKind(int r)
    {
        window->ComboBoxRelayType->setCurrentIndex(r);
        window->ComboBoxRelayTypeSelect();
    }
    // Text typed into a field and accepted by Enter or by leaving it.
    QString type(const char* name, const QString& text, bool enter = true)
    {
        // The field is found by its object name, and that name is passed on to FieldAccepted,
        // which picks the setting from it. setText emits neither returnPressed nor
        // editingFinished, so the acceptance has to be called by hand; enter tells Enter from
        // leaving the field. The text is read back afterwards, so the caller gets what the window
        // made of it: "0.7" for the debounce time comes back as "0.500".
        QLineEdit* edit = window->field(QString::fromLatin1(name));
        edit->setText(text);
        window->FieldAccepted(edit->objectName(), enter);
        return edit->text();
    }
    QString shown(const char* name) const { return window->field(QString::fromLatin1(name))->text(); }
    QString caption(const char* name) const { return window->caption(QString::fromLatin1(name)); }
    // Both flags change together. Tests that do not call this run with the link closed, as
    // resetDeviceState leaves it.
    static void linkUp(bool on)
    {
        deviceState().LinkOpen = on;
        deviceState().DeviceReady = on;
    }
    // Reads the picture number kept as a property of the label, so no pixels are compared. In
    // these tests 1 is an input or output that is on and 0 one that is off. A label without the
    // property also reads as 0.
    static int image(const QLabel* icon) { return icon->property(TFrameD::IconProperty).toInt(); }

    // The window is built on the clock and attached to link, update and timing, so these must
    // outlive it. It is declared last and is also reset explicitly in the destructor.
    VirtualClock clock;
    RecordingSender link;
    OutputUpdate update;
    DInTiming timing;
    RecordingDialogs dialogs;
    std::unique_ptr<TFormTimeRelay> window;
};

class TimeRelayWindow : public ::testing::Test, protected TimeRelayWindowBase {};

// ---- fields: typed -> stored, shown.

struct FieldCase {
    // Becomes the last part of the GoogleTest name, so it must be unique in the table and hold
    // only letters, digits and underscores.
    const char* name;   // test name
    int c;              // kind of current
    int r;              // kind of relay
    const char* field;
    const char* typed;
    std::function<double(const RelayModuleSettings&)> stored;
    double expected;
    const char* shown;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// FieldCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const FieldCase& k, std::ostream* os)
{
    *os << k.field << " \"" << k.typed << '"';
}

class TimeRelayFields : public ::testing::TestWithParam<FieldCase>, protected TimeRelayWindowBase {};

TEST_P(TimeRelayFields, TypedIsLimitedStoredAndShown)
{
    const FieldCase& k = GetParam();
    // The current is chosen before the relay because each choice can change the other: a frequency
    // relay forces AC, and DC turns a frequency relay into a voltage relay. Cases for a frequency
    // relay therefore give c as 1.
    chooseCurrentKind(k.c);
    chooseRelayKind(k.r);
    EXPECT_EQ(type(k.field, QString::fromLatin1(k.typed)).toStdString(), k.shown);
    // Depends on the line above, where type() does the storing. The comparison allows only a few
    // units in the last place of a double, so values held in single precision are expected as
    // float literals or casts, such as 1.235f or double(0.1f).
    EXPECT_DOUBLE_EQ(k.stored(window->Settings), k.expected);
}

// The maxima fields take six characters: 1.2346 is the longest typed there.
const auto AcMaxU = [](const RelayModuleSettings& s) { return double(s.AcMax[0]); };
const auto AcMaxI = [](const RelayModuleSettings& s) { return double(s.AcMax[1]); };
const auto DcMaxI = [](const RelayModuleSettings& s) { return double(s.DcMax[1]); };

// In the levels the first index is start (0) or end (1) and the second is voltage (0) or current
// (1). One field serves several settings: LabeledEditUFnom writes Freq[0] for a voltage relay,
// Freq[1] for a current relay and AcLevel[0][0] for a frequency relay. Most out-of-range values
// are brought to the nearest limit, but a maximum below its floor is refused and the old 300
// stays. Rounding may affect the display only: a level typed as 1.23456 is stored whole and shown
// as 1.235, while an output delay is stored as 1.2346.
INSTANTIATE_TEST_SUITE_P(
    Cases, TimeRelayFields,
    ::testing::Values(
        FieldCase{"DebounceAboveItsMaximum", 1, 0, "LabeledEditTdrebezg", "0.7",
                  [](const RelayModuleSettings& s) { return s.Debounce; }, 0.5, "0.500"},
        FieldCase{"DebounceBelowItsMinimum", 1, 0, "LabeledEditTdrebezg", "0.0001",
                  [](const RelayModuleSettings& s) { return s.Debounce; }, 0.001, "0.001"},
        FieldCase{"StartTimeZero", 1, 0, "LabeledEditT1", "0",
                  [](const RelayModuleSettings& s) { return s.PhaseTime[0]; }, 0.01, "0.01"},
        FieldCase{"EndTimeAboveTenMinutes", 1, 0, "LabeledEditT2", "700",
                  [](const RelayModuleSettings& s) { return s.PhaseTime[1]; }, 600, "600.00"},
        FieldCase{"TimeNotANumberKeepsTheStored", 1, 0, "LabeledEditT1", "1..2",
                  [](const RelayModuleSettings& s) { return s.PhaseTime[0]; }, 0, "0.00"},
        FieldCase{"NominalFrequencyOfAVoltageRelay", 1, 0, "LabeledEditUFnom", "2000",
                  [](const RelayModuleSettings& s) { return s.Freq[0]; }, 1000, "1000.00"},
        FieldCase{"NominalFrequencyOfACurrentRelay", 1, 1, "LabeledEditUFnom", "0.5",
                  [](const RelayModuleSettings& s) { return s.Freq[1]; }, 1, "1.00"},
        FieldCase{"NominalVoltageOfAFrequencyRelay", 1, 2, "LabeledEditUFnom", "400",
                  [](const RelayModuleSettings& s) { return s.AcLevel[0][0]; }, 300, "300.00"},
        FieldCase{"DcStartVoltage", 0, 0, "LabeledEditN1", "500",
                  [](const RelayModuleSettings& s) { return s.DcLevel[0][0]; }, 300, "300.00"},
        FieldCase{"DcEndCurrentThreeDecimals", 0, 1, "LabeledEditN2", "1.23456",
                  [](const RelayModuleSettings& s) { return s.DcLevel[1][1]; }, 1.23456, "1.235"},
        FieldCase{"AcStartVoltageTwoDecimals", 1, 0, "LabeledEditN1", "150.456",
                  [](const RelayModuleSettings& s) { return s.AcLevel[0][0]; }, 150.456, "150.46"},
        FieldCase{"AcEndCurrentAboveItsMaximum", 1, 1, "LabeledEditN2", "50",
                  [](const RelayModuleSettings& s) { return s.AcLevel[1][1]; }, 40, "40.000"},
        FieldCase{"EndFrequencyZero", 1, 2, "LabeledEditN2", "0",
                  [](const RelayModuleSettings& s) { return s.Freq[2]; }, 0.01, "0.01"},
        FieldCase{"StartFrequencyAboveTheMaximum", 1, 2, "LabeledEditN1", "5000",
                  [](const RelayModuleSettings& s) { return s.Freq[0]; }, 1000, "1000.00"},
        FieldCase{"AcVoltageMaximumBelowItsFloorRefused", 1, 0, "LabeledEditUmaxAC", "0.005", AcMaxU, 300,
                  "300.00"},
        FieldCase{"AcVoltageMaximumAboveTheFullScale", 1, 0, "LabeledEditUmaxAC", "500", AcMaxU, 300, "300.00"},
        FieldCase{"DcVoltageMaximumBelowItsFloorRefused", 1, 0, "LabeledEditUmaxDC", "0.005",
                  [](const RelayModuleSettings& s) { return double(s.DcMax[0]); }, 300, "300.00"},
        FieldCase{"DcCurrentMaximumRounded", 1, 0, "LabeledEditImaxDC", "1.2346", DcMaxI, 1.235f, "1.235"},
        FieldCase{"AcCurrentMaximumStoredAsTyped", 1, 0, "LabeledEditImaxAC", "1.2346", AcMaxI, 1.2346f,
                  "1.235"},
        FieldCase{"VoltageRatioAboveTen", 1, 0, "LabeledEditUtrans", "12",
                  [](const RelayModuleSettings& s) { return s.Ratio[0]; }, 10, "10.000"},
        FieldCase{"VoltageRatioBelowItsMinimum", 1, 0, "LabeledEditUtrans", "0.05",
                  [](const RelayModuleSettings& s) { return s.Ratio[0]; }, double(0.1f), "0.100"},
        FieldCase{"CurrentRatioAtItsMinimum", 1, 0, "LabeledEditItrans", "0.05",
                  [](const RelayModuleSettings& s) { return s.Ratio[1]; }, double(0.05f), "0.050"},
        FieldCase{"OutputDelayRoundedToFourDecimals", 1, 0, "EditT1DOut1", "1.23456",
                  [](const RelayModuleSettings& s) { return s.OutputDelay[0]; }, 1.2346, "1.2346"},
        FieldCase{"OutputLengthAboveTenMinutes", 1, 0, "EditT2DOut3", "700",
                  [](const RelayModuleSettings& s) { return s.OutputLength[2]; }, 600, "600.0000"}),
    [](const ::testing::TestParamInfo<FieldCase>& info) { return std::string(info.param.name); });

// A maximum equal to the stored one changes nothing: the levels above it
// are not lowered. A lower maximum lowers the channel's levels above it and
// leaves the other channel's.
TEST_F(TimeRelayWindow, AMaximumLowersOnlyItsChannelsLevels)
{
    // A reference into the window, so the assignments below go past the fields and their limits.
    // That is how 310 can stand above a maximum of 300.
    RelayModuleSettings& s = window->Settings;
    type("LabeledEditN1", QStringLiteral("150"));
    s.AcLevel[0][1] = 30.0;
    s.AcLevel[1][0] = 290.0;
    s.AcLevel[2][0] = 290.0; // kept for the file only
    s.Freq[0] = 400.0;
    s.AcLevel[0][0] = 310.0; // above the maximum, as an older setup may hold
    // 300 is already the stored maximum, so this acceptance changes nothing and 310 survives.
    // Lowering the levels without first comparing the maxima would cut it to 300.
    type("LabeledEditUmaxAC", QStringLiteral("300"));
    EXPECT_DOUBLE_EQ(s.AcLevel[0][0], 310.0);

    type("LabeledEditUmaxAC", QStringLiteral("100"));
    EXPECT_FLOAT_EQ(s.AcMax[0], 100.0f);
    EXPECT_DOUBLE_EQ(s.AcLevel[0][0], 100.0);
    EXPECT_DOUBLE_EQ(s.AcLevel[1][0], 100.0);
    EXPECT_DOUBLE_EQ(s.AcLevel[2][0], 290.0);
    EXPECT_DOUBLE_EQ(s.AcLevel[0][1], 30.0);
    // 400 is above the new maximum of 100, so its survival shows that frequencies are not cut
    // along with the voltage levels.
    EXPECT_DOUBLE_EQ(s.Freq[0], 400.0);
    EXPECT_EQ(shown("LabeledEditN1"), "100.00");
}

// The test set's full scales: the maxima above them come down, and the
// levels with them; nothing is raised.
TEST_F(TimeRelayWindow, DeviceLimitsLowerMaximaAndLevels)
{
    RelayModuleSettings& s = window->Settings;
    // With DC chosen and the voltage relay the window opens with, LabeledEditN2 writes
    // DcLevel[1][0], the level that is expected to fall from 250 to 200 below.
    chooseCurrentKind(0);
    type("LabeledEditN2", QStringLiteral("250"));
    type("LabeledEditImaxAC", QStringLiteral("5"));
    // One full scale covers the voltage of both kinds of current: 200 brings AcMax[0] and DcMax[0]
    // down from 300. The current maximum of 5 is not above its own full scale and stays.
    deviceState().FullScale[0] = 200;
    window->ApplyDeviceLimits();
    EXPECT_FLOAT_EQ(s.AcMax[0], 200.0f);
    EXPECT_FLOAT_EQ(s.DcMax[0], 200.0f);
    EXPECT_FLOAT_EQ(s.AcMax[1], 5.0f);
    EXPECT_DOUBLE_EQ(s.DcLevel[1][0], 200.0);
    EXPECT_EQ(shown("LabeledEditN2"), "200.00");
    EXPECT_EQ(shown("LabeledEditUmaxAC"), "200.00");
    // The full scale rises again but the maximum stays at 200. ApplyDeviceLimits only lowers, so a
    // setup cut for a smaller test set does not get its old maximum back by itself.
    deviceState().FullScale[0] = 300;
    window->ApplyDeviceLimits();
    EXPECT_FLOAT_EQ(s.AcMax[0], 200.0f);
}

// ---- kinds.

TEST_F(TimeRelayWindow, OpensOnTheConfigurationPageWithTheGridHeader)
{
    EXPECT_EQ(window->PageControlMain->currentIndex(), 0);
    QStringList header;
    for (int col = 0; col < 8; ++col)
        header << window->StringGridTests->item(0, col)->text();
    EXPECT_EQ(header.join(u'|'), QStringLiteral("№1|T, с|№2|T, с|№3|T, с|№4|T, с"));
    // Other tests rely on this start, AC and a voltage relay: those that choose no kinds expect
    // LabeledEditN1 to write AcLevel[0][0].
    EXPECT_EQ(window->currentKind(), 1);
    EXPECT_EQ(window->relayKind(), 0);
    EXPECT_EQ(caption("LabeledEditUFnom"), QStringLiteral("fном"));
    EXPECT_EQ(window->Label_HzV->text(), QStringLiteral("Гц"));
    EXPECT_EQ(caption("LabeledEditTdrebezg"), QStringLiteral("Tдрб"));
    EXPECT_EQ(caption("LabeledEditT1"), QStringLiteral("Tнач"));
    EXPECT_EQ(caption("LabeledEditT2"), QStringLiteral("Tкон"));
    EXPECT_EQ(shown("LabeledEditTdrebezg"), "0.050");
    EXPECT_EQ(shown("EditT1DOut1"), "0.0000");
    EXPECT_EQ(shown("LabeledEditUFnom"), "50.00");
}

TEST_F(TimeRelayWindow, FrequencyRelayWhileDcTurnsTheCurrentAc)
{
    chooseCurrentKind(0);
    // The values differ from each other and from the default 50 in Freq[0], so each field shows
    // which setting it was filled from: 100 for the nominal voltage, 50 for the start frequency
    // and 55 for the end frequency.
    window->Settings.AcLevel[0][0] = 100.0;
    window->Settings.Freq[2] = 55.0;
    chooseRelayKind(2);
    EXPECT_EQ(window->currentKind(), 1);
    // The box is locked because a frequency relay works on AC only. The way back in the next test
    // goes through chooseCurrentKind, which can set the index of a disabled box.
    EXPECT_FALSE(window->ComboBoxACDC->isEnabled());
    EXPECT_FALSE(window->LabelType1->isEnabled());
    EXPECT_EQ(window->LabelCurType->text(), QStringLiteral("~"));
    EXPECT_EQ(caption("LabeledEditUFnom"), QStringLiteral("Uном"));
    EXPECT_EQ(window->Label_HzV->text(), QStringLiteral("В"));
    EXPECT_TRUE(window->field(QStringLiteral("LabeledEditUFnom"))->isEnabled());
    EXPECT_TRUE(window->Label_HzV->isEnabled());
    EXPECT_EQ(shown("LabeledEditUFnom"), "100.00");
    EXPECT_EQ(caption("LabeledEditN1"), QStringLiteral("fнач"));
    EXPECT_EQ(caption("LabeledEditN2"), QStringLiteral("fкон"));
    EXPECT_EQ(window->label(QStringLiteral("Label_VAHz1"))->text(), QStringLiteral("Гц"));
    EXPECT_EQ(shown("LabeledEditN1"), "50.00");
    EXPECT_EQ(shown("LabeledEditN2"), "55.00");
    EXPECT_EQ(window->field(QStringLiteral("LabeledEditUreal"))->parentWidget()->findChild<QLabel*>(
                  QStringLiteral("LabeledEditUrealLabel"))->text(),
              QStringLiteral("f, Гц"));
}

TEST_F(TimeRelayWindow, DcWhileFrequencyRelayTurnsItIntoAVoltageRelay)
{
    chooseRelayKind(2);
    window->Settings.DcLevel[0][0] = 12.0;
    window->Settings.DcLevel[1][0] = 24.5;
    chooseCurrentKind(0);
    EXPECT_EQ(window->relayKind(), 0);
    EXPECT_TRUE(window->ComboBoxACDC->isEnabled());
    EXPECT_EQ(window->LabelCurType->text(), QStringLiteral("="));
    EXPECT_EQ(caption("LabeledEditUFnom"), QStringLiteral("fном"));
    EXPECT_EQ(window->Label_HzV->text(), QStringLiteral("Гц"));
    EXPECT_EQ(shown("LabeledEditUFnom"), "50.00");
    // DC has no frequency, so the field is locked but still shows the stored 50.00. Going back to
    // AC at the end of this test unlocks it with no further step.
    EXPECT_FALSE(window->field(QStringLiteral("LabeledEditUFnom"))->isEnabled());
    EXPECT_FALSE(window->Label_HzV->isEnabled());
    EXPECT_EQ(caption("LabeledEditN1"), QStringLiteral("Uнач"));
    EXPECT_EQ(caption("LabeledEditN2"), QStringLiteral("Uкон"));
    EXPECT_EQ(shown("LabeledEditN1"), "12.00");
    EXPECT_EQ(shown("LabeledEditN2"), "24.50");

    chooseRelayKind(1);
    EXPECT_EQ(caption("LabeledEditN1"), QStringLiteral("Iнач"));
    EXPECT_EQ(window->label(QStringLiteral("Label_VAHz2"))->text(), QStringLiteral("А"));
    // The field now shows DcLevel[0][1], which was not set, and not the 12 V start level. Currents
    // are shown with three decimals and voltages with two, hence "0.000".
    EXPECT_EQ(shown("LabeledEditN1"), "0.000");
    chooseCurrentKind(1);
    EXPECT_TRUE(window->field(QStringLiteral("LabeledEditUFnom"))->isEnabled());
}

// ---- mains.

TEST_F(TimeRelayWindow, MainsFrequencyGoesIntoTheFirstFourFrequencies)
{
    RelayModuleSettings& s = window->Settings;
    s.Freq[4] = 7.0;
    s.Freq[5] = 8.0;
    // A reading of zero stands for no measured frequency and must leave the stored 50 alone;
    // storing it would put the settings below the limits the fields keep.
    window->OnMainsFrequency(0, false);
    EXPECT_DOUBLE_EQ(s.Freq[0], 50.0);

    // The reading is scaled by 10000 / 2^32: 21474836 x 10000 / 4294967296 = 49.9999988824. The
    // tolerance of 1e-9 also shows that the result is kept in double precision, as a float would
    // round it to 50.
    window->OnMainsFrequency(21474836, false);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(s.Freq[i], 49.9999988824, 1e-9) << i;
    EXPECT_DOUBLE_EQ(s.Freq[4], 7.0);
    EXPECT_DOUBLE_EQ(s.Freq[5], 8.0);
    EXPECT_EQ(shown("LabeledEditUFnom"), "50.00");

    // A frequency relay shows it as its start and end frequency.
    chooseRelayKind(2);
    // Both are moved away from the mains value first, so the 100.00 below can only come from the
    // call. Twice the reading gives 99.9999977648, which two decimals show as 100.00.
    s.Freq[0] = s.Freq[2] = 1.0;
    window->OnMainsFrequency(2 * 21474836, false);
    EXPECT_EQ(shown("LabeledEditN1"), "100.00");
    EXPECT_EQ(shown("LabeledEditN2"), "100.00");
}

TEST_F(TimeRelayWindow, SynchronisationLocksTheNominalFrequencyOfAnAcRelay)
{
    QLineEdit* nominal = window->field(QStringLiteral("LabeledEditUFnom"));
    deviceState().SyncActive = true;
    window->OnMainsFrequency(0, true);
    // Choosing the kind again sets the fields' states anew and must not undo the lock while
    // synchronisation is active. The release further down comes from OnMainsFrequency alone,
    // without another choice.
    chooseRelayKind(0);
    EXPECT_FALSE(nominal->isEnabled());
    EXPECT_FALSE(window->Label_HzV->isEnabled());
    deviceState().SyncActive = false;
    window->OnMainsFrequency(0, false);
    EXPECT_TRUE(nominal->isEnabled());
    EXPECT_TRUE(window->Label_HzV->isEnabled());

    // A frequency relay's fields stay editable throughout.
    deviceState().SyncActive = true;
    chooseRelayKind(2);
    window->OnMainsFrequency(21474836, true);
    // For a frequency relay this field holds the nominal voltage, which synchronisation with the
    // mains does not fix.
    EXPECT_TRUE(nominal->isEnabled());
    EXPECT_TRUE(window->field(QStringLiteral("LabeledEditN1"))->isEnabled());
    EXPECT_TRUE(window->field(QStringLiteral("LabeledEditN2"))->isEnabled());
}

// ---- the outputs' edges through their fields.

TEST_F(TimeRelayWindow, OutputTimesSetTheOutputsEdges)
{
    RelayModuleSettings& s = window->Settings;
    // T1 is the delay and T2 the length of output 2, index 1. The first edge is on when either
    // time is above zero, the second only when the length is. So 1.2346 and 0 give on and off,
    // 1.2346 and 2 give both, 0 and 2 still give both, and 0 and 0 give neither.
    type("EditT1DOut2", QStringLiteral("1.23456"));
    EXPECT_TRUE(s.OutputEdge1[1]);
    EXPECT_FALSE(s.OutputEdge2[1]);
    type("EditT2DOut2", QStringLiteral("2"));
    EXPECT_TRUE(s.OutputEdge2[1]);
    type("EditT1DOut2", QStringLiteral("0"));
    EXPECT_TRUE(s.OutputEdge1[1]);
    type("EditT2DOut2", QStringLiteral("0"));
    EXPECT_FALSE(s.OutputEdge1[1]);
    EXPECT_FALSE(s.OutputEdge2[1]);
    // A text that does not parse only brings the stored time back.
    s.OutputEdge1[1] = true;
    EXPECT_EQ(type("EditT2DOut2", QStringLiteral("x")), "0.0000");
    EXPECT_TRUE(s.OutputEdge1[1]);
}

// Leaving a field with its stored value keeps the edges as they are (a
// setup file's); Enter, or leaving with another value, applies the rule.
TEST_F(TimeRelayWindow, LeavingAnUnchangedTimeKeepsTheEdges)
{
    RelayModuleSettings& s = window->Settings;
    // A delay with its first edge off is a state the rule would not produce, but a setup file may
    // hold it. Both are written straight into the settings, so the page is shown before the
    // field's text is read.
    s.OutputDelay[3] = 1.0;
    s.OutputEdge1[3] = false;
    window->TabSheetTestShow();
    type("EditT1DOut4", shown("EditT1DOut4"), false);
    EXPECT_FALSE(s.OutputEdge1[3]);
    // 1.5 differs from the stored 1.0, so leaving the field counts as a change and switches the
    // edge on. The last step enters the same 1.5 again with the edge off: there Enter alone is
    // enough.
    type("EditT1DOut4", QStringLiteral("1.5"), false);
    EXPECT_TRUE(s.OutputEdge1[3]);
    s.OutputEdge1[3] = false;
    type("EditT1DOut4", QStringLiteral("1.5"), true);
    EXPECT_TRUE(s.OutputEdge1[3]);
}

// The field's own keys reach the rule: Enter in a Tвз field.
TEST_F(TimeRelayWindow, EnterInATimeFieldAppliesTheRule)
{
    QLineEdit* edit = window->EditT2DOut[0];
    // Cleared first, because the keys are added to the text already there. Unlike type(), this
    // goes through real key events and so also covers the connection from the field to the rule.
    edit->setText(QString());
    QTest::keyClicks(edit, QStringLiteral("0.5"));
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_DOUBLE_EQ(window->Settings.OutputLength[0], 0.5);
    EXPECT_TRUE(window->Settings.OutputEdge1[0]);
    EXPECT_TRUE(window->Settings.OutputEdge2[0]);
}

// ---- close and page rules.

TEST_F(TimeRelayWindow, NoCloseDuringItsRunAndNoPageChangeDuringAnyRun)
{
    // 5 is the test mode in which the window takes a running output as its own, and 6 is another
    // module's. StopStaysWhileItsOutputRuns uses the same pair.
    expectNoCloseDuringItsRunAndNoPageChangeDuringAnyRun(*window, dialogs, 5, 6);
}

// Closing gives the test set manual control's program back (the frame's
// shared configuration), not the module's own.
TEST_F(TimeRelayWindow, ClosingSendsTheSharedProgramAgain)
{
    DiscreteConfig config(&deviceState());
    DiscreteRunState run;
    // The frame gets its own recorder, separate from the window's link, so the test can tell which
    // of the two sent the program.
    RecordingSender frameLink;
    std::vector<DiscreteFrame*> registry;
    DFrameProgramContext context;
    context.config = &config;
    context.run = &run;
    context.sender = &frameLink;
    context.registry = &registry;
    TDFrameProgram frame(context);
    // Output 3 is given a delay of 0.3 here and output 1 a delay of 0.5 in the module's settings,
    // so the two programs differ in their bytes and sending the wrong one would be noticed.
    config.update([](TDiscreteConfig& c) {
        c.DOutDelay[2] = 0.3;
        c.DOutEdge1Enabled[2] = true;
    });
    window->Settings.OutputDelay[0] = 0.5;
    window->Settings.OutputEdge1[0] = true;
    window->SharedProgramFrame = &frame;
    linkUp(true);
    // Drops whatever the frame sent during the setup; the single command counted below then
    // belongs to showing and closing the window.
    frameLink.sent.clear();

    window->show();
    window->close();
    ASSERT_EQ(frameLink.sent.size(), 1u);
    EXPECT_EQ(frameLink.sent[0].size(), 67u);
    EXPECT_EQ(frameLink.sent[0], config.dOutProgramCommand(1.0));
    EXPECT_TRUE(link.sent.empty());
}

// ---- the module's program and icons.

TEST_F(TimeRelayWindow, TheProgramGoesOutInOneWriteWhenLinked)
{
    RelayModuleSettings& s = window->Settings;
    s.OutputDelay[0] = 0.5;
    s.OutputLength[0] = 1.0;
    s.OutputEdge1[0] = s.OutputEdge2[0] = true;
    // Without a link the call does nothing and says nothing: no write is recorded here, and the
    // check for boxes further down covers this call too.
    window->SendDOutProgram();
    EXPECT_TRUE(link.sent.empty());

    linkUp(true);
    deviceState().TimeFactor = 1.05;
    window->SendDOutProgram();
    ASSERT_EQ(link.sent.size(), 1u);
    const auto expected = TimeRelayOutputs::program(s, 1.05).bytes();
    EXPECT_EQ(link.sent[0], Bytes(expected.begin(), expected.end()));
    EXPECT_EQ(link.sent[0][3] | link.sent[0][4] << 8, 4761); // trunc(0.5 / 1.05 x 10000)
    // This word is the moment the output goes off, the sum of delay and length, and not the length
    // alone: (0.5 + 1.0) / 1.05 x 10000 = 14285.7, cut to 14285. The low byte comes first, so the
    // two bytes are 0xCD and 0x37.
    EXPECT_EQ(link.sent[0][35] | link.sent[0][36] << 8, 14285);
    EXPECT_TRUE(dialogs.boxes.empty());

    // Makes just the next write fail. The user gets one box that names the command, with an empty
    // caption.
    link.failNext = 1;
    window->SendDOutProgram();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, QStringLiteral("Writing (0x22) - failed!"));
    EXPECT_EQ(dialogs.boxes[0].caption, QString());
}

TEST_F(TimeRelayWindow, LinkedClickAsksTheTestSetAndWaitsForItsReport)
{
    DeviceState& st = deviceState();
    linkUp(true);
    // Outputs 1 and 3 are on, which is the mask 0x05. The click on output 2 adds bit 1, so the
    // command carries 0x07: the whole set of outputs goes out in each write, and the others must
    // keep their bits.
    st.DOutState[0] = true;
    st.DOutState[2] = true;
    window->TabSheetTestShow();
    window->ImageDOut1Click(window->ImageDOut[1]);
    ASSERT_EQ(link.sent.size(), 1u);
    EXPECT_EQ(link.sent[0], (Bytes{0x03, 0x07}));
    // The icon is locked until the report comes, and the stored state stays off because the test
    // set has not confirmed the change yet.
    EXPECT_FALSE(window->ImageDOut[1]->isEnabled());
    EXPECT_FALSE(st.DOutState[1]);
    EXPECT_TRUE(discreteRunState().DOutShownState[0]);

    // The report with output 2 on.
    st.DOutState[1] = true;
    window->RefreshDOutIcons();
    EXPECT_TRUE(window->ImageDOut[1]->isEnabled());
    EXPECT_EQ(image(window->ImageDOut[1]), 1);
}

// A report that leaves the output as it was, or a write that failed, gives
// the clicked icon back: no later report is owed to it.
TEST_F(TimeRelayWindow, TheClickedIconNeverStaysDisabled)
{
    linkUp(true);
    window->ImageDOut1Click(window->ImageDOut[3]);
    ASSERT_FALSE(window->ImageDOut[3]->isEnabled());
    // The report brings no change for output 4. If only changed outputs were refreshed, its icon
    // would stay locked for good.
    window->RefreshDOutIcons();
    EXPECT_TRUE(window->ImageDOut[3]->isEnabled());
    EXPECT_EQ(image(window->ImageDOut[3]), 0);

    link.failNext = 1;
    window->ImageDOut1Click(window->ImageDOut[3]);
    // No refresh is called here: the failed write itself has to release the icon, since no report
    // will follow it. The recorder still holds only the first click's command.
    EXPECT_TRUE(window->ImageDOut[3]->isEnabled());
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, QStringLiteral("Writing (0x03) - failed!"));
    EXPECT_TRUE(link.sent.size() == 1u);
}

TEST_F(TimeRelayWindow, OfflineClickTogglesTheOutputAtOnce)
{
    QTest::mouseClick(window->ImageDOut[3], Qt::LeftButton);
    EXPECT_TRUE(deviceState().DOutState[3]);
    EXPECT_EQ(image(window->ImageDOut[3]), 1);
    // With no link there is no report to wait for, so the icon must stay enabled. A locked label
    // would not receive the second click below.
    EXPECT_TRUE(window->ImageDOut[3]->isEnabled());
    EXPECT_TRUE(link.sent.empty());
    QTest::mouseClick(window->ImageDOut[3], Qt::LeftButton);
    EXPECT_FALSE(deviceState().DOutState[3]);
    EXPECT_EQ(image(window->ImageDOut[3]), 0);
}

TEST_F(TimeRelayWindow, InputIconsShowTheFirstFourInputs)
{
    DeviceState& st = deviceState();
    st.DInState[1] = true;
    st.DInState[6] = true;
    // Input 7 has no icon here and must be ignored. Input 2 is already on, but its icon stays at 0
    // because this call refreshes one input only.
    window->RefreshDInIcon(6);
    for (QLabel* icon : window->ImageDIn)
        EXPECT_EQ(image(icon), 0);
    window->RefreshDInIcon(1);
    EXPECT_EQ(image(window->ImageDIn[1]), 1);
    st.DInState[0] = true;
    window->RefreshDInIcons();
    EXPECT_EQ(image(window->ImageDIn[0]), 1);
    EXPECT_EQ(image(window->ImageDIn[2]), 0);
}

// ---- texts.

class TimeRelayTexts : public TimeRelayWindow {
protected:
    void apply(const QByteArray& file)
    {
        // Both loads read the same file, and the shared texts go first, so whatever the window
        // takes from them is already in the new language.
        IniFile language;
        language.loadFromBytes(file);
        sharedTexts().loadLanguage(language);
        window->LoadLanguage(language);
    }
    QString group(const char* name) const { return window->findChild<QGroupBox*>(QString::fromLatin1(name))->title(); }
};

TEST_F(TimeRelayTexts, EveryKeyOfTheWindow)
{
    // DIn stands in two sections with different words, so the checks can tell which one each text
    // comes from. The captions of the times are joined from parts: T and ini give "Tini", T and
    // fin give "Tfin".
    apply("[TimeRelay]\nTimeRelayWin=Time relays\nTvibro=Tdb\nDInNo=Input #\nDOutNo=Output #\nDIn=Inputs\n"
          "[ByHandsMode]\nDOut=Discrete outputs\nDIn=Discrete inputs\nNamesD=Name\nConfiguration=Configuration\n"
          "[SimpleRelays]\nTest=Test\nTestParameters=Test parameters\n"
          "[Protocol]\nTsr_s=Top, s\nTvz_s=Trel, s\nT=T\nini=ini\nfin=fin\nsec=s\n");
    EXPECT_EQ(window->windowTitle(), "Time relays");
    EXPECT_EQ(caption("LabeledEditTdrebezg"), "Tdb");
    EXPECT_EQ(window->DInNo, "Input #");
    EXPECT_EQ(window->DOutNo, "Output #");
    EXPECT_EQ(group("GroupBoxDOut"), "Discrete outputs");
    EXPECT_EQ(group("GroupBoxDIn"), "Inputs");
    // Manual control's words for its inputs title the protocol's input table.
    EXPECT_EQ(window->DInTableTitle, "Discrete inputs");
    EXPECT_EQ(group("GroupBoxParam"), "Test parameters");
    EXPECT_EQ(window->LabelNameDOut->text(), "Name");
    EXPECT_EQ(window->LabelTsr->text(), "Top, s");
    EXPECT_EQ(window->LabelTvz->text(), "Trel, s");
    EXPECT_EQ(window->PageControlMain->tabText(0), "Configuration");
    EXPECT_EQ(window->PageControlMain->tabText(1), "Test");
    EXPECT_EQ(caption("LabeledEditT1"), "Tini");
    EXPECT_EQ(caption("LabeledEditT2"), "Tfin");
    EXPECT_EQ(window->label(QStringLiteral("Label_s3"))->text(), "s");
}

TEST_F(TimeRelayTexts, AFileWithoutItsSectionKeepsItsOwnTexts)
{
    apply("[SimpleRelays]\nTest=Test\n[ByHandsMode]\nDOut=Discrete outputs\nDIn=Discrete inputs\n");
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Реле времени"));
    EXPECT_EQ(caption("LabeledEditTdrebezg"), QStringLiteral("Tдрб"));
    EXPECT_EQ(window->DInNo, QStringLiteral("Вход №"));
    EXPECT_EQ(window->DOutNo, QStringLiteral("Выход №"));
    EXPECT_EQ(window->PageControlMain->tabText(1), "Test");
    // Each text falls back by itself: the outputs' group takes the word of manual control, while
    // the inputs' group keeps its built-in one although the file has a DIn in that section.
    EXPECT_EQ(group("GroupBoxDOut"), "Discrete outputs");
    // Manual control's "Дискретные входы" is not the group's word.
    EXPECT_EQ(group("GroupBoxDIn"), QStringLiteral("Входы"));
}

TEST_F(TimeRelayTexts, StopStaysWhileItsOutputRuns)
{
    deviceState().GenerationState = 1;
    deviceState().ActiveTestMode = 5;
    apply("[Strings]\nStart=Start\nStop=Stop\n");
    EXPECT_EQ(window->BitBtnStart->text(), "Stop");
    deviceState().ActiveTestMode = 6;
    // The button's text is chosen while the language loads, so the file is applied again after the
    // mode changes. With mode 6 an output is still running, but not this window's.
    apply("[Strings]\nStart=Start\nStop=Stop\n");
    EXPECT_EQ(window->BitBtnStart->text(), "Start");
}

TEST_F(TimeRelayTexts, KindItemsRenamedKeepTheSelection)
{
    // A kind other than the first is chosen beforehand, so a selection lost while the items are
    // renamed would show. The file leaves out CurrentKind1, and that item keeps its built-in text.
    chooseRelayKind(2);
    apply("[SimpleRelays]\nCurrentKind0=DC\nRelayKind0=Voltage\nRelayKind1=Current\nRelayKind2=Frequency\n"
          "[Protocol]\nU=V\nnom=n\n");
    EXPECT_EQ(window->ComboBoxACDC->itemText(0), "DC");
    EXPECT_EQ(window->ComboBoxACDC->itemText(1), QStringLiteral("Переменный"));
    EXPECT_EQ(window->ComboBoxRelayType->itemText(2), "Frequency");
    EXPECT_EQ(window->ComboBoxACDC->currentIndex(), 1);
    EXPECT_EQ(window->ComboBoxRelayType->currentIndex(), 2);
    // The nominal field of a frequency relay is its voltage.
    EXPECT_EQ(caption("LabeledEditUFnom"), "Vn");
    // The caption is joined from the file's U and nom, but the file brings no new word for the
    // unit, which stays as built in.
    EXPECT_EQ(window->Label_HzV->text(), QStringLiteral("В"));
}

} // namespace

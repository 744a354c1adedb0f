// The hold-relay window: its fields and their limits by work and hold
// quantity, the page it builds for each relay kind, the test set's limits,
// its close and page rules, and its texts.

#include "app/SharedTexts.h"
#include "common/IniFile.h"
#include "device/DeviceState.h"
#include "platform/Sound.h"
#include "platform/VirtualClock.h"
#include "relays/TFormHoldRelay.h"

#include "RelayCloseRules.h"
#include "support/DeviceStateReset.h"
#include "support/HangGuard.h"
#include "support/RecordingDialogs.h"
#include "support/WidgetApp.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

// Builds a fresh hold-relay window for each test on a virtual clock, and puts the shared state
// back afterwards. The tests act as a user would: they choose a relay kind, put text into a field
// and accept it, then compare the stored setting with the text shown. Settings are stored by
// quantity while fields are bound to the work or hold winding, so the chosen kind decides which
// member a field reaches. The window also takes limits and run state from the global device state
// and captions from the shared texts, which is why both are reset around each test. Being free of
// gtest, the class serves plain and parameterised fixtures alike.
class HoldRelayWindowBase {
protected:
    HoldRelayWindowBase()
    {
        // The order matters: Qt needs its application object before any widget exists, and the
        // locale and device state must be settled before the window is built, because it shows
        // formatted numbers and limits from the start.
        widgetApplication();
        QLocale::setDefault(QLocale::c());
        resetDeviceState();
        window = std::make_unique<TFormHoldRelay>(clock);
    }
    ~HoldRelayWindowBase()
    {
        // The window goes first, so it is no longer there when the texts, device state and locale
        // it was using are put back. The language tests replace the shared texts, which would
        // otherwise reach the next test.
        window.reset();
        sharedTexts().resetToBuiltIn();
        resetDeviceState();
        QLocale::setDefault(QLocale::system());
    }

    // The user's choice of "U / I" (0) or "I / U" (1).
    void chooseKind(int q)
    {
        // The handler is called explicitly after the index is set, as it is the step that rebuilds
        // the page for the new kind.
        window->ComboBoxRelayType->setCurrentIndex(q);
        window->ComboBoxRelayTypeSelect();
    }
    // Text typed into a field and accepted by leaving it.
    QString type(const char* name, const QString& text)
    {
        // Returns the field's text after acceptance, so the caller sees the limited and formatted
        // value: "500" in a voltage field comes back as "300.00".
        QLineEdit* edit = window->field(QString::fromLatin1(name));
        edit->setText(text);
        window->FieldAccepted(edit->objectName(), false);
        return edit->text();
    }
    // Reads the field without accepting it, for checking what some other action did to it.
    QString shown(const char* name) const { return window->field(QString::fromLatin1(name))->text(); }
    QString caption(const char* name) const { return window->caption(QString::fromLatin1(name)); }
    QString unit(const char* name) const { return window->label(QString::fromLatin1(name))->text(); }
    // Titles are ordinary cells in row 0 of the grid, not header items, so results begin at row 1.
    QString title(int column) const { return window->StringGridTests->item(0, column)->text(); }
    // Both ends are included: titles(0, 4) joins the five fixed columns with semicolons.
    QString titles(int from, int to) const
    {
        QStringList list;
        for (int col = from; col <= to; ++col)
            list << title(col);
        return list.join(u';');
    }
    // Hold-winding columns as a run adds them after column 4, titled.
    void addHoldColumns(int pairs)
    {
        QTableWidget* grid = window->StringGridTests;
        for (int i = 0; i < pairs; ++i) {
            // The old count is the index of the first new column. Starting from 5 columns, the
            // first pair takes 5 and 6, the second 7 and 8, with the value before the time.
            const int col = grid->columnCount();
            grid->setColumnCount(col + 2);
            // A table widget has no item in a new cell until one is set, and item() would return
            // null for the titles below.
            for (int c = col; c < col + 2; ++c)
                for (int row = 0; row < grid->rowCount(); ++row)
                    grid->setItem(row, c, new QTableWidgetItem);
            grid->item(0, col)->setText(window->HoldValueTitle);
            grid->item(0, col + 1)->setText(window->HoldTimeTitle);
        }
    }

    // Declared before the window, which is built on it, so the clock is constructed earlier and
    // destroyed later.
    VirtualClock clock;
    RecordingDialogs dialogs;
    std::unique_ptr<TFormHoldRelay> window;
};

// Fixture for the tests without a parameter. The protected base keeps its helpers reachable from
// the test bodies.
class HoldRelayWindow : public ::testing::Test, protected HoldRelayWindowBase {};

// ---- fields: typed -> stored, shown.

struct FieldCase {
    const char* name; // test name
    int q;            // relay kind: the work quantity
    const char* field;
    const char* typed;
    // Picks the member the field should reach, so each case also states which quantity and slot
    // its kind leads to.
    std::function<double(const RelayModuleSettings&)> stored;
    double expected;
    // The text afterwards, compared separately because it may be rounded while the stored value is
    // not.
    const char* shown;
};

// GoogleTest finds this by its name and argument type and uses it to print the parameter. Without
// it a struct like this is printed as raw bytes.
void PrintTo(const FieldCase& k, std::ostream* os)
{
    *os << k.field << " \"" << k.typed << '"';
}

class HoldRelayFields : public ::testing::TestWithParam<FieldCase>, protected HoldRelayWindowBase {};

TEST_P(HoldRelayFields, TypedIsLimitedStoredAndShown)
{
    const FieldCase& k = GetParam();
    // Must come before the typing: the kind decides which quantity the field stores, and with it
    // the limit and the number of decimals.
    chooseKind(k.q);
    EXPECT_EQ(type(k.field, QString::fromLatin1(k.typed)).toStdString(), k.shown);
    EXPECT_DOUBLE_EQ(k.stored(window->Settings), k.expected);
}

// Widens the single to double so that maxima share the table's comparison. The rounded current
// maximum is therefore expected as double(1.235f), not 1.235.
const auto DcMaxU = [](const RelayModuleSettings& s) { return double(s.DcMax[0]); };
const auto DcMaxI = [](const RelayModuleSettings& s) { return double(s.DcMax[1]); };
const auto PauseOf = [](const RelayModuleSettings& s) { return s.Pause; };
const auto ResetOf = [](const RelayModuleSettings& s) { return s.DropBackTime; };

INSTANTIATE_TEST_SUITE_P(
    Cases, HoldRelayFields,
    ::testing::Values(
        FieldCase{"VoltageMaximumBelowItsFloorRefused", 0, "LabeledEditUmaxDC", "0.005", DcMaxU, 300, "300.00"},
        FieldCase{"CurrentMaximumBelowItsFloorRefused", 0, "LabeledEditImaxDC", "0.0005", DcMaxI, 40, "40.000"},
        FieldCase{"VoltageMaximumAboveTheTestSet", 0, "LabeledEditUmaxDC", "999", DcMaxU, 300, "300.00"},
        FieldCase{"CurrentMaximumRounded", 0, "LabeledEditImaxDC", "1.2346", DcMaxI, double(1.235f), "1.235"},
        FieldCase{"PickUpDwellZero", 0, "LabeledEditTshag1", "0",
                  [](const RelayModuleSettings& s) { return s.StepTime[0][0][0]; }, 0.01, "0.01"},
        FieldCase{"ReleaseDwellOfACurrentRelay", 1, "LabeledEditTshag2", "1000",
                  [](const RelayModuleSettings& s) { return s.StepTime[0][1][1]; }, 600, "600.00"},
        FieldCase{"HoldDwellUnderVoltageWork", 0, "LabeledEditTshag3", "0",
                  [](const RelayModuleSettings& s) { return s.StepTime[0][1][0]; }, 0.01, "0.01"},
        FieldCase{"OperateTimeAboveTenMinutes", 0, "LabeledEditTsr", "1000",
                  [](const RelayModuleSettings& s) { return s.TimeSetting[0][0][0]; }, 600, "600.0000"},
        FieldCase{"ReleaseTimeOfACurrentRelay", 1, "LabeledEditTvz", "1000",
                  [](const RelayModuleSettings& s) { return s.TimeSetting[0][1][1]; }, 600, "600.0000"},
        FieldCase{"HoldTimeKeepsFourDecimals", 0, "LabeledEditTud", "1.234567",
                  [](const RelayModuleSettings& s) { return s.TimeSetting[0][1][0]; }, 1.234567, "1.2346"},
        FieldCase{"TimeNotANumberKeepsTheStored", 0, "LabeledEditTsr", "1..2",
                  [](const RelayModuleSettings& s) { return s.TimeSetting[0][0][0]; }, 0, "0.0000"},
        FieldCase{"ResetPulseAboveTenMinutes", 0, "LabeledEditTramp", "1000", ResetOf, 600, "600.00"},
        FieldCase{"ResetPulseRounded", 0, "LabeledEditTramp", "2.346", ResetOf, 2.35, "2.35"},
        FieldCase{"PauseBelowOneSecond", 0, "LabeledEditPauza", "0.5", PauseOf, 1, "1.00"},
        FieldCase{"PauseRounded", 0, "LabeledEditPauza", "2.344", PauseOf, 2.34, "2.34"},
        FieldCase{"PauseAboveTenMinutes", 0, "LabeledEditPauza", "1000", PauseOf, 600, "600.00"},
        FieldCase{"PickUpVoltageAboveItsMaximum", 0, "LabeledEditNsr", "500",
                  [](const RelayModuleSettings& s) { return s.DcSetting[0][0]; }, 300, "300.00"},
        FieldCase{"PickUpCurrentAboveItsMaximum", 1, "LabeledEditNsr", "50",
                  [](const RelayModuleSettings& s) { return s.DcSetting[0][1]; }, 40, "40.000"},
        FieldCase{"ReleaseCurrentAsTyped", 1, "LabeledEditNvz", "1.23456",
                  [](const RelayModuleSettings& s) { return s.DcSetting[1][1]; }, 1.23456, "1.235"},
        FieldCase{"HoldStepAboveTheCurrentMaximum", 0, "LabeledEditNshag2", "50",
                  [](const RelayModuleSettings& s) { return s.DcLevel[2][1]; }, 40, "40.000"},
        FieldCase{"WorkStepOfACurrentRelay", 1, "LabeledEditNshag1", "1.23456",
                  [](const RelayModuleSettings& s) { return s.DcLevel[2][1]; }, 1.23456, "1.235"},
        FieldCase{"HoldStartVoltageUnderCurrentWork", 1, "LabeledEditNstart2", "123.456",
                  [](const RelayModuleSettings& s) { return s.DcLevel[0][0]; }, 123.456, "123.46"},
        FieldCase{"WorkEndVoltageAboveItsMaximum", 0, "LabeledEditNstop1", "301",
                  [](const RelayModuleSettings& s) { return s.DcLevel[1][0]; }, 300, "300.00"},
        FieldCase{"HoldNominalIsTheCurrent", 0, "LabeledEditNom2", "50",
                  [](const RelayModuleSettings& s) { return s.Nominal[0][1]; }, 40, "40.000"},
        FieldCase{"WorkNominalOfACurrentRelay", 1, "LabeledEditNom1", "0.5",
                  [](const RelayModuleSettings& s) { return s.Nominal[0][1]; }, 0.5, "0.500"}),
    [](const ::testing::TestParamInfo<FieldCase>& info) { return std::string(info.param.name); });

// The hold winding has one value, one time and one dwell: each fills both
// slots of its quantity, and a switch of the relay kind shows them as the
// work winding's pick-up and release.
TEST_F(HoldRelayWindow, HoldSettingsFillBothSlotsAndMoveWithTheirQuantity)
{
    // A reference, so the checks below see each change as soon as a field is accepted.
    RelayModuleSettings& s = window->Settings;
    EXPECT_EQ(caption("LabeledEditNud"), QStringLiteral("Iуд"));
    EXPECT_EQ(type("LabeledEditNud", QStringLiteral("0.2")), "0.200");
    EXPECT_DOUBLE_EQ(s.DcSetting[0][1], 0.2);
    EXPECT_DOUBLE_EQ(s.DcSetting[1][1], 0.2);
    // The limit is applied before the value is copied to the two slots: both hold 600, not 1000.
    EXPECT_EQ(type("LabeledEditTud", QStringLiteral("1000")), "600.0000");
    EXPECT_DOUBLE_EQ(s.TimeSetting[0][1][0], 600.0);
    EXPECT_DOUBLE_EQ(s.TimeSetting[0][1][1], 600.0);
    EXPECT_EQ(type("LabeledEditTshag3", QStringLiteral("2.5")), "2.50");
    EXPECT_DOUBLE_EQ(s.StepTime[0][1][0], 2.5);
    EXPECT_DOUBLE_EQ(s.StepTime[0][1][1], 2.5);
    // Entered on the voltage side so that after the switch the hold fields have something of their
    // own to show.
    type("LabeledEditNsr", QStringLiteral("150"));
    type("LabeledEditNstart1", QStringLiteral("12.5"));

    // Only the view of the stored values changes. The current's 0.2 now appears as both pick-up
    // and release, and the voltage's pick-up of 150 appears as the hold value.
    chooseKind(1);
    EXPECT_EQ(shown("LabeledEditNsr"), "0.200");
    EXPECT_EQ(shown("LabeledEditNvz"), "0.200");
    EXPECT_EQ(shown("LabeledEditTsr"), "600.0000");
    EXPECT_EQ(shown("LabeledEditTvz"), "600.0000");
    EXPECT_EQ(shown("LabeledEditTshag1"), "2.50");
    EXPECT_EQ(shown("LabeledEditTshag2"), "2.50");
    // The hold field shows slot 0 of its quantity, the 150 typed as the pick-up voltage, now in
    // the two decimals of a voltage.
    EXPECT_EQ(shown("LabeledEditNud"), "150.00");
    // Start levels follow their quantity as well: 12.5 was typed as the work start and is now the
    // hold start.
    EXPECT_EQ(shown("LabeledEditNstart2"), "12.50");
    EXPECT_EQ(caption("LabeledEditNud"), QStringLiteral("Uуд"));
}

// ---- the page by relay kind.

struct PageCase {
    const char* name;
    int q;
    const char* captions; // Nom1 .. Tshag3 in the order of the window's table
    // Columns 0 to 4 joined by semicolons, as titles() gives them.
    const char* gridTitles;
    // Titles a run would give to an added hold pair, value first. The window keeps them ready
    // although a fresh grid has no such columns.
    const char* holdTitles;
    // Unit beside the value fields of the work winding; holdUnit is its counterpart for the hold
    // winding. The two swap with the kind.
    const char* workUnit;
    const char* holdUnit;
    const char* nsr; // 1.5 typed into both sides
    const char* nud;
};

void PrintTo(const PageCase& k, std::ostream* os)
{
    *os << k.name;
}

class HoldRelayPage : public ::testing::TestWithParam<PageCase>, protected HoldRelayWindowBase {};

TEST_P(HoldRelayPage, LabelsUnitsAndTitlesFollowTheKind)
{
    const PageCase& k = GetParam();
    chooseKind(k.q);
    // One number in both fields shows the precision of each quantity: the voltage comes out as
    // 1.50, the current as 1.500.
    type("LabeledEditNsr", QStringLiteral("1.5"));
    type("LabeledEditNud", QStringLiteral("1.5"));
    QStringList captions;
    // Must stay in the order of the expected string, since all captions are compared as one line.
    for (const char* name : {"LabeledEditNom1", "LabeledEditNom2", "LabeledEditNsr", "LabeledEditNvz",
                             "LabeledEditNud", "LabeledEditTsr", "LabeledEditTvz", "LabeledEditTud",
                             "LabeledEditNstart1", "LabeledEditNstart2", "LabeledEditNstop1", "LabeledEditNstop2",
                             "LabeledEditNshag1", "LabeledEditNshag2", "LabeledEditTshag1", "LabeledEditTshag2",
                             "LabeledEditTshag3"})
        captions << caption(name);
    EXPECT_EQ(captions.join(u' ').toStdString(), k.captions);
    EXPECT_EQ(titles(0, 4).toStdString(), k.gridTitles);
    EXPECT_EQ((window->HoldValueTitle + ';' + window->HoldTimeTitle).toStdString(), k.holdTitles);
    // The work winding has six value fields and the hold winding five, because holding has one
    // value where work has a pick-up and a release.
    for (const char* name : {"Label_VA1_1", "Label_VA1_2", "Label_VA1_3", "Label_VA1_4", "Label_VA1_5", "Label_VA1_6"})
        EXPECT_EQ(unit(name).toStdString(), k.workUnit) << name;
    for (const char* name : {"Label_VA2_1", "Label_VA2_2", "Label_VA2_3", "Label_VA2_4", "Label_VA2_5"})
        EXPECT_EQ(unit(name).toStdString(), k.holdUnit) << name;
    // Times are in seconds whichever winding they belong to, so these units must not change with
    // the kind.
    for (const char* name : {"Label_s_Tsr", "Label_s_Tvz", "Label_s_Tud", "Label_s_dTsr", "Label_s_dTvz",
                             "Label_s_dTud", "Label_s_Tramp"})
        EXPECT_EQ(unit(name), QStringLiteral("с")) << name;
    EXPECT_EQ(shown("LabeledEditNsr").toStdString(), k.nsr);
    EXPECT_EQ(shown("LabeledEditNud").toStdString(), k.nud);
    // These captions name a fixed quantity or none at all, and stay the same for both kinds.
    EXPECT_EQ(caption("LabeledEditUreal"), QStringLiteral("U, В"));
    EXPECT_EQ(caption("LabeledEditIreal"), QStringLiteral("I, А"));
    EXPECT_EQ(caption("LabeledEditPauza"), QStringLiteral("Пауза, с"));
    EXPECT_EQ(caption("LabeledEditTramp"), QStringLiteral("Tсбр"));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, HoldRelayPage,
    ::testing::Values(
        PageCase{"VoltageWork", 0,
                 "Uном Iном Uср Uот Iуд Tср Tот Tуд Uнач Iнач Uкон Iкон ∆U ∆I ∆Tср ∆Tот ∆Tуд",
                 "№;Uср, В (%);Tср, с (%);Uот, В (%);Tот, с (%)", "Iуд, А (%);Tуд, с (%)", "В", "А", "1.50",
                 "1.500"},
        PageCase{"CurrentWork", 1,
                 "Iном Uном Iср Iот Uуд Tср Tот Tуд Iнач Uнач Iкон Uкон ∆I ∆U ∆Tср ∆Tот ∆Tуд",
                 "№;Iср, А (%);Tср, с (%);Iот, А (%);Tот, с (%)", "Uуд, В (%);Tуд, с (%)", "А", "В", "1.500",
                 "1.50"}),
    [](const ::testing::TestParamInfo<PageCase>& info) { return std::string(info.param.name); });

TEST_F(HoldRelayWindow, FreshWindowShowsItsDefaults)
{
    // The number that marks a run as this window's own when it is found in ActiveTestMode.
    EXPECT_EQ(window->Tag, 7);
    EXPECT_EQ(window->PageControlMain->currentIndex(), 0);
    // The row number and two value and time pairs for the work winding. Hold pairs are added
    // later, by a run.
    EXPECT_EQ(window->StringGridTests->columnCount(), 5);
    EXPECT_EQ(shown("LabeledEditUmaxDC"), "300.00");
    EXPECT_EQ(shown("LabeledEditImaxDC"), "40.000");
    EXPECT_EQ(shown("LabeledEditTshag1"), "1.00");
    EXPECT_EQ(shown("LabeledEditTshag3"), "1.00");
    EXPECT_EQ(shown("LabeledEditPauza"), "1.00");
    EXPECT_EQ(shown("LabeledEditTramp"), "0.00");
    EXPECT_EQ(shown("LabeledEditTsr"), "0.0000");
    // The hold start is a current under the initial U / I, hence three decimals where a voltage
    // would have two.
    EXPECT_EQ(shown("LabeledEditNstart2"), "0.000");
    EXPECT_EQ(window->DOutCount, 1);
}

// Switching the kind keeps the results under the titles of the quantities
// they were measured with, until the next start clears them.
TEST_F(HoldRelayWindow, AnotherKindKeepsTheResults)
{
    window->ClearResults(); // as a start does
    // The cell needs a result before the switch, or there would be nothing to keep.
    window->SetTestGridCell(1, 1, QStringLiteral("1.00"));
    chooseKind(1);
    EXPECT_EQ(window->StringGridTests->item(1, 1)->text(), "1.00");
    EXPECT_EQ(window->StringGridTests->item(0, 1)->text(), "Uср, В (%)");
    // Clearing is also the moment the titles catch up with the kind: the voltage title above gives
    // way to the current one.
    window->ClearResults();
    EXPECT_EQ(window->StringGridTests->item(1, 1)->text(), "");
    EXPECT_EQ(window->StringGridTests->item(0, 1)->text(), "Iср, А (%)");
}

// ---- the test set's limits.

TEST_F(HoldRelayWindow, ASmallerTestSetLowersMaximaAndSettingsButNotSteps)
{
    // Each value typed below lies within the initial 300 V and 40 A, so none is limited on entry.
    // The later changes come from the smaller test set alone.
    RelayModuleSettings& s = window->Settings;
    type("LabeledEditNstart1", QStringLiteral("250"));
    type("LabeledEditNstop1", QStringLiteral("280"));
    type("LabeledEditNshag1", QStringLiteral("260"));
    type("LabeledEditNsr", QStringLiteral("270"));
    type("LabeledEditNvz", QStringLiteral("150"));
    type("LabeledEditNom1", QStringLiteral("220"));
    type("LabeledEditNud", QStringLiteral("30"));
    // Index 0 is the voltage range and 1 the current range. Setting them changes nothing in the
    // window until ApplyDeviceLimits is called.
    deviceState().FullScale[0] = 200;
    deviceState().FullScale[1] = 20;
    window->ApplyDeviceLimits();
    EXPECT_FLOAT_EQ(s.DcMax[0], 200.0f);
    EXPECT_FLOAT_EQ(s.DcMax[1], 20.0f);
    EXPECT_DOUBLE_EQ(s.DcLevel[0][0], 200.0);
    EXPECT_DOUBLE_EQ(s.DcLevel[1][0], 200.0);
    // The step keeps its 260 although the voltage maximum is now 200. It is a difference between
    // levels, not an output level itself.
    EXPECT_DOUBLE_EQ(s.DcLevel[2][0], 260.0);
    EXPECT_DOUBLE_EQ(s.DcSetting[0][0], 200.0);
    // Already below 200, so it is left as typed.
    EXPECT_DOUBLE_EQ(s.DcSetting[1][0], 150.0);
    EXPECT_DOUBLE_EQ(s.Nominal[0][0], 200.0);
    // The hold value of 30 was stored in both slots of the current, so both have to come down to
    // 20.
    EXPECT_DOUBLE_EQ(s.DcSetting[0][1], 20.0);
    EXPECT_DOUBLE_EQ(s.DcSetting[1][1], 20.0);
    // The fields must be rewritten too, otherwise the page would still show the old values over
    // changed settings.
    EXPECT_EQ(shown("LabeledEditUmaxDC"), "200.00");
    EXPECT_EQ(shown("LabeledEditImaxDC"), "20.000");
    EXPECT_EQ(shown("LabeledEditNstop1"), "200.00");
    EXPECT_EQ(shown("LabeledEditNud"), "20.000");
    EXPECT_EQ(shown("LabeledEditNshag1"), "260.00");

    // A larger one raises nothing.
    deviceState().FullScale[0] = 300;
    deviceState().FullScale[1] = 40;
    // The settings are capped, not scaled, so going back to the first ranges cannot restore what
    // was lowered.
    window->ApplyDeviceLimits();
    EXPECT_FLOAT_EQ(s.DcMax[0], 200.0f);
    EXPECT_FLOAT_EQ(s.DcMax[1], 20.0f);
}

// A typed maximum lowers its quantity's levels, settings and nominal, never
// the step; the same maximum typed again changes nothing.
TEST_F(HoldRelayWindow, ATypedMaximumLowersOnlyItsQuantity)
{
    // Voltage gets a start, a step and a nominal, and current a hold value, so one change of the
    // voltage maximum shows what follows it and what does not.
    RelayModuleSettings& s = window->Settings;
    type("LabeledEditNstart1", QStringLiteral("250"));
    type("LabeledEditNshag1", QStringLiteral("260"));
    type("LabeledEditNom1", QStringLiteral("220"));
    type("LabeledEditNud", QStringLiteral("30"));
    // Written straight into the settings, because the field would limit it to 300 on entry.
    s.DcSetting[1][0] = 310.0; // above the maximum, as an older setup may hold
    // Equals the maximum in force, so nothing is lowered and the 310 stays even though it is above
    // it.
    type("LabeledEditUmaxDC", QStringLiteral("300"));
    EXPECT_DOUBLE_EQ(s.DcSetting[1][0], 310.0);

    // A real change: 250, 220 and the 310 left over from before all become 100, the step keeps 260
    // and the current side its 30.
    EXPECT_EQ(type("LabeledEditUmaxDC", QStringLiteral("100")), "100.00");
    EXPECT_DOUBLE_EQ(s.DcLevel[0][0], 100.0);
    EXPECT_DOUBLE_EQ(s.DcSetting[1][0], 100.0);
    EXPECT_DOUBLE_EQ(s.Nominal[0][0], 100.0);
    EXPECT_DOUBLE_EQ(s.DcLevel[2][0], 260.0);
    EXPECT_DOUBLE_EQ(s.DcSetting[0][1], 30.0);
    EXPECT_EQ(shown("LabeledEditNstart1"), "100.00");
    EXPECT_EQ(shown("LabeledEditNom1"), "100.00");

    // A typed maximum can be raised again. The bound is the test set's 300 V, not the 100 typed
    // before.
    EXPECT_EQ(type("LabeledEditUmaxDC", QStringLiteral("999")), "300.00");
    EXPECT_FLOAT_EQ(s.DcMax[0], 300.0f);
}

// ---- the count.

TEST_F(HoldRelayWindow, CountTakesWholeNumbersFromOneToTen)
{
    // The field is used directly because the first part sends a key press, which type() does not
    // do.
    QLineEdit* count = window->field(QStringLiteral("LabeledEditCount"));
    count->setText(QStringLiteral("3"));
    count->setCursorPosition(1);
    {
        // Records beeps within this block only, so the later entries are not part of the count.
        SoundRecorder sound;
        // A real key event, so it passes through the filter for typed characters, which setText
        // would bypass. The period is refused with one beep and the text stays 3.
        QTest::keyClick(count, Qt::Key_Period, Qt::NoModifier);
        ASSERT_EQ(sound.beeps().size(), 1u);
        EXPECT_EQ(sound.beeps().front(), (BeepRecord{600, 100}));
    }
    EXPECT_EQ(count->text(), "3");
    // A number out of range goes to the nearer end: 0 gives 1 and 25 gives 10.
    EXPECT_EQ(type("LabeledEditCount", QStringLiteral("0")), "1");
    EXPECT_EQ(window->repetitions(), 1);
    EXPECT_EQ(type("LabeledEditCount", QStringLiteral("25")), "10");
    EXPECT_EQ(window->repetitions(), 10);
    // Empty text is no number, so the last accepted count, the 10 from the line before, comes back
    // instead of the minimum.
    EXPECT_EQ(type("LabeledEditCount", QString()), "10");
    EXPECT_EQ(window->repetitions(), 10);
}

// ---- selectors, grid, close and page.

TEST_F(HoldRelayWindow, ShowingTakesTheInputAndTheWindingCount)
{
    // Both indices are set before the window is shown, so it is FormShow that has to carry them
    // over.
    window->ComboBoxDIn->setCurrentIndex(2);
    window->ComboBoxDOutCount->setCurrentIndex(3);
    window->FormShow();
    EXPECT_EQ(deviceState().WatchedDIn.load(), 2);
    // Index 3 stands for four windings, as the list starts at one. The input is stored as its
    // plain index.
    EXPECT_EQ(window->DOutCount, 4);
    window->ComboBoxDOutCount->setCurrentIndex(1);
    // While the window is open each list has its own handler, and a new choice must arrive without
    // another FormShow.
    window->ComboBoxDOutCountSelect();
    EXPECT_EQ(window->DOutCount, 2);
    window->ComboBoxDIn->setCurrentIndex(1);
    window->ComboBoxDInSelect();
    EXPECT_EQ(deviceState().WatchedDIn.load(), 1);
}

// The window keeps one size: it must be large enough that both columns of
// fields and the three stages show at their natural height, not squeezed.
TEST_F(HoldRelayWindow, EveryTestPageFieldShowsAtItsNaturalHeight)
{
    // Heights are meaningful only after a real layout, so the window has to be shown and its test
    // page brought to the front first.
    window->show();
    window->PageControlMain->setCurrentIndex(1);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), HangGuardMs));
    // Lets pending layout events run before heights are read.
    QApplication::processEvents();
    // Line edits that Qt creates inside other widgets, such as spin boxes, are found as well. The
    // name prefix keeps the check to the window's own fields.
    for (QLineEdit* edit : window->TabSheetTest->findChildren<QLineEdit*>())
        if (edit->objectName().startsWith(QLatin1String("LabeledEdit"))) {
            EXPECT_GE(edit->height(), edit->sizeHint().height()) << edit->objectName().toStdString();
        }
    const QListWidget* stages = window->CheckListBoxEtap;
    // The viewport leaves out the frame, so three rows must fit in the space really available for
    // items.
    EXPECT_GE(stages->viewport()->height(), 3 * stages->sizeHintForRow(0));
}

TEST_F(HoldRelayWindow, LeavingTheGridRemovesItsSelection)
{
    QTableWidget* grid = window->StringGridTests;
    grid->setCurrentCell(1, 2);
    // Without a selection at this point the final checks would pass without testing anything.
    ASSERT_FALSE(grid->selectedItems().isEmpty());
    // Delivered straight to the grid, so the test does not depend on the desktop granting or
    // moving the focus.
    QFocusEvent out(QEvent::FocusOut);
    QCoreApplication::sendEvent(grid, &out);
    EXPECT_TRUE(grid->selectedItems().isEmpty());
    EXPECT_EQ(grid->currentItem(), nullptr);
}

TEST_F(HoldRelayWindow, NoCloseDuringItsRunAndNoPageChangeDuringAnyRun)
{
    // The shared rule check gets this window, the recorder that stands in for message boxes, and
    // 7, the window's own Tag.
    expectNoCloseDuringItsRunAndNoPageChangeDuringAnyRun(*window, dialogs, 7, 5);
}

// ---- texts.

class HoldRelayTexts : public HoldRelayWindow {
protected:
    // The shared texts are loaded before the window reads the same file, so a caption built from a
    // shared text and one of the window's own finds both already replaced.
    void apply(const QByteArray& file)
    {
        IniFile language;
        language.loadFromBytes(file);
        sharedTexts().loadLanguage(language);
        window->LoadLanguage(language);
    }
    QString stage(int i) const { return window->CheckListBoxEtap->item(i)->text(); }
};

TEST_F(HoldRelayTexts, EveryKeyOfTheWindow)
{
    // The window draws on several sections: its own for kinds, stages and windings, and those of
    // other modules for the pause, reset time, stage and count captions. Each key gets a text
    // unlike the built-in one, so a key that is not read shows up.
    apply("[HoldingRelay]\nHoldingRelayWin=Holding relays\nRelayKind=Work/hold windings\nRelayKind0=U/I\n"
          "RelayKind1=I/U\nWindingsNumber=Hold windings\nCharacteristics0=Operate\nCharacteristics1=Release\n"
          "Characteristics2=Hold\not=rl\nud=hd\nHoldWinding=Hold winding\nWorkWinding=Work winding\n"
          "[PowerRelay]\nPause_s=Pause, s\n[SlowRelays]\nTramp=Tret\n[SimpleRelays]\nEtap=Stage\n"
          "TestsNumber=Tests\n[Protocol]\nU_V=U, V\nI_A=I, A\nSharp=1\n");
    EXPECT_EQ(window->windowTitle(), "Holding relays");
    EXPECT_EQ(window->findChild<QLabel*>(QStringLiteral("LabelType"))->text(), "Work/hold windings");
    EXPECT_EQ(window->ComboBoxRelayType->itemText(0), "U/I");
    EXPECT_EQ(window->ComboBoxRelayType->itemText(1), "I/U");
    EXPECT_EQ(window->LabelDOutCount->text(), "Hold windings");
    EXPECT_EQ(stage(0), "Operate");
    EXPECT_EQ(stage(1), "Release");
    EXPECT_EQ(stage(2), "Hold");
    EXPECT_EQ(caption("LabeledEditPauza"), "Pause, s");
    EXPECT_EQ(caption("LabeledEditTramp"), "Tret");
    EXPECT_EQ(caption("LabeledEditEtap"), "Stage");
    EXPECT_EQ(caption("LabeledEditCount"), "Tests");
    EXPECT_EQ(caption("LabeledEditUreal"), "U, V");
    EXPECT_EQ(caption("LabeledEditIreal"), "I, A");
    // This suffix and the next are parts of captions: "rl" joined to U and T gives the Url and Trl
    // checked below.
    EXPECT_EQ(window->ot, "rl");
    EXPECT_EQ(window->ud, "hd");
    EXPECT_EQ(window->HoldWinding, "Hold winding");
    EXPECT_EQ(window->WorkWinding, "Work winding");
    EXPECT_EQ(caption("LabeledEditNvz"), "Url");
    EXPECT_EQ(caption("LabeledEditTvz"), "Trl");
    EXPECT_EQ(title(0), "#");
    // The title mixes new and old: the suffix comes from the file, while the units stay Cyrillic
    // because the file has no text for them.
    EXPECT_EQ(title(3), "Url, В (%)");
    EXPECT_EQ(title(4), "Trl, с (%)");
}

TEST_F(HoldRelayTexts, AFileWithoutItsSectionKeepsItsOwnTexts)
{
    // Characteristics0 and RelayKind0 also exist in the window's own section, so the same names
    // under [SimpleRelays] must not be taken. The page title Test and the pause caption do come
    // from other sections and must change.
    apply("[SimpleRelays]\nTest=Test\nCharacteristics0=Operate\nRelayKind0=Voltage\n[PowerRelay]\nPause_s=Pause, s\n");
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Реле с удержанием"));
    EXPECT_EQ(window->ComboBoxRelayType->itemText(0), QStringLiteral("U / I"));
    EXPECT_EQ(window->ComboBoxRelayType->itemText(1), QStringLiteral("I / U"));
    EXPECT_EQ(stage(0), QStringLiteral("Срабатывание"));
    EXPECT_EQ(stage(1), QStringLiteral("Отпускание"));
    EXPECT_EQ(stage(2), QStringLiteral("Удерживание"));
    EXPECT_EQ(window->LabelDOutCount->text(), QStringLiteral("Обмоток удержания"));
    EXPECT_EQ(window->ot, QStringLiteral("от"));
    EXPECT_EQ(window->ud, QStringLiteral("уд"));
    EXPECT_EQ(window->HoldWinding, QStringLiteral("Обмотка удержания"));
    EXPECT_EQ(window->WorkWinding, QStringLiteral("Рабочая обмотка"));
    EXPECT_EQ(caption("LabeledEditNud"), QStringLiteral("Iуд"));
    EXPECT_EQ(window->PageControlMain->tabText(1), "Test");
    EXPECT_EQ(caption("LabeledEditPauza"), "Pause, s");
}

TEST_F(HoldRelayTexts, StopStaysWhileItsOutputRuns)
{
    // Running output counts as the window's own only together with its Tag, 7, in ActiveTestMode.
    // A reload in that state must pick the Stop text and not reset the button to Start.
    deviceState().GenerationState = 1;
    deviceState().ActiveTestMode = 7;
    apply("[Strings]\nStart=Start\nStop=Stop\n");
    EXPECT_EQ(window->BitBtnStart->text(), "Stop");
    // ActiveTestMode still holds 7, so this shows that the output state alone is enough to bring
    // Start back.
    deviceState().GenerationState = 0;
    apply("[Strings]\nStart=Start\nStop=Stop\n");
    EXPECT_EQ(window->BitBtnStart->text(), "Start");
}

// Hold-winding columns a run added keep their titles until a language
// retitles every pair.
TEST_F(HoldRelayTexts, AddedHoldColumnsAreRetitled)
{
    // Two passes on one window: one pair tests the added columns at all, two pairs test that the
    // retitling goes on past the first.
    for (int pairs : {1, 2}) {
        SCOPED_TRACE(pairs);
        // Drops the pairs of the pass before, so the column count is exactly 5 plus two per pair.
        window->StringGridTests->setColumnCount(5);
        addHoldColumns(pairs);
        ASSERT_EQ(window->StringGridTests->columnCount(), 5 + 2 * pairs);
        // The suffix carries the number of pairs, hd1 and then hd2, so the second pass cannot
        // succeed on titles left by the first.
        apply("[HoldingRelay]\nud=hd" + QByteArray::number(pairs) + "\n[Protocol]\nA=A\nsec=s\n");
        const QString hold = QStringLiteral("Ihd%1, A (%)").arg(pairs);
        const QString time = QStringLiteral("Thd%1, s (%)").arg(pairs);
        EXPECT_EQ(window->HoldValueTitle, hold);
        EXPECT_EQ(window->HoldTimeTitle, time);
        // Steps by two because value and time alternate: with two pairs it checks columns 5 and 6,
        // then 7 and 8.
        for (int col = 5; col < 5 + 2 * pairs; col += 2) {
            EXPECT_EQ(title(col), hold) << col;
            EXPECT_EQ(title(col + 1), time) << col + 1;
        }
    }
}

TEST_F(HoldRelayTexts, AnotherHoldSuffixChangesEveryHoldLabel)
{
    // One suffix feeds the value, time and dwell captions and both titles for added columns. The
    // units remain built-in, as the file has none.
    apply("[HoldingRelay]\nud=hold\n");
    EXPECT_EQ(caption("LabeledEditNud"), "Ihold");
    EXPECT_EQ(caption("LabeledEditTud"), "Thold");
    EXPECT_EQ(caption("LabeledEditTshag3"), QStringLiteral("∆Thold"));
    EXPECT_EQ(window->HoldValueTitle, QStringLiteral("Ihold, А (%)"));
    EXPECT_EQ(window->HoldTimeTitle, QStringLiteral("Thold, с (%)"));
}

TEST_F(HoldRelayTexts, SelectionsSurviveAReload)
{
    // Each choice differs from a fresh window's: the second kind, one stage cleared and three
    // windings. A return to the defaults would therefore show.
    chooseKind(1);
    window->setStageTicked(1, false);
    window->ComboBoxDOutCount->setCurrentIndex(2);
    // Replaces list texts while a choice is in place. Clearing and refilling a combo box loses its
    // current index, and a rebuilt stage item would lose its tick.
    apply("[HoldingRelay]\nRelayKind0=U/I\nRelayKind1=I/U\nCharacteristics1=Release\n");
    EXPECT_EQ(window->ComboBoxRelayType->currentIndex(), 1);
    EXPECT_FALSE(window->stageTicked(1));
    EXPECT_TRUE(window->stageTicked(2));
    EXPECT_EQ(window->ComboBoxDOutCount->currentIndex(), 2);
    // The page must still be the one for I / U, not just the list: the pick-up caption names the
    // current.
    EXPECT_EQ(caption("LabeledEditNsr"), QStringLiteral("Iср"));
}

} // namespace

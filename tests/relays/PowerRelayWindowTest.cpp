// The power-direction window: its pages, stages and grid, every field's
// limits (angles, pause, rates, Sср), the test set's limits after its
// configuration reply, the mains frequency, the close and page rules, and
// its texts.

#include "app/SharedTexts.h"
#include "common/IniFile.h"
#include "common/OutputCodes.h"
#include "device/DeviceState.h"
#include "platform/Sound.h"
#include "platform/VirtualClock.h"
#include "relays/PowerRelayTexts.h"
#include "relays/TFormPowerRelay.h"

#include "RelayCloseRules.h"
#include "support/DeviceStateReset.h"
#include "support/LinkRig.h"
#include "support/RecordingDialogs.h"
#include "support/RecordingHosts.h"
#include "support/WidgetApp.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

namespace {

// Set-up shared by the plain and the table-driven window tests. It does not derive from a gtest
// class, so each fixture can pair it with Test or TestWithParam. The texts and the device state
// belong to the whole process, so both ends of its life reset state that would otherwise pass from
// one test to the next.
class PowerRelayWindowBase {
protected:
    PowerRelayWindowBase()
    {
        // Qt needs its application object before the first widget is constructed, so this precedes
        // the window.
        widgetApplication();
        // The expected texts have a decimal point, so the default locale is pinned here rather
        // than taken from the machine. The destructor puts the system locale back.
        QLocale::setDefault(QLocale::c());
        // The window is built on a freshly reset device state. A full scale or run mode left by an
        // earlier test would otherwise be in place while its defaults are set up.
        resetDeviceState();
        window = std::make_unique<TFormPowerRelay>(clock);
    }
    ~PowerRelayWindowBase()
    {
        // Destroyed by hand because members are released after the destructor body, and the window
        // would then still exist while the texts and device state are being reset.
        window.reset();
        sharedTexts().resetToBuiltIn();
        // Assigns a default-built object over the shared one, which brings back the built-in step
        // names after a test that loaded a language.
        powerRelayTexts() = PowerRelayTexts();
        resetDeviceState();
        QLocale::setDefault(QLocale::system());
    }

    // Text typed into a field and accepted by leaving it.
    QString type(const char* name, const QString& text)
    {
        // Setting the text from code skips the key filter, so a test can enter text the keyboard
        // would refuse. FieldAccepted then applies the field's rule, and the returned text is what
        // the field shows afterwards: 370 typed as an angle comes back as 10.00.
        QLineEdit* edit = window->field(QString::fromLatin1(name));
        edit->setText(text);
        window->FieldAccepted(edit->objectName(), false);
        return edit->text();
    }
    QString shown(const char* name) const { return window->field(QString::fromLatin1(name))->text(); }
    QString cell(int col, int row) const
    {
        // The arguments are column first, as in SetTestGridCell, while Qt's item() takes the row
        // first, hence the swap. A cell without an item reads as an empty string.
        QTableWidgetItem* item = window->StringGridTests->item(row, col);
        return item ? item->text() : QString();
    }
    QStringList stageTexts() const
    {
        QStringList texts;
        for (int i = 0; i < window->CheckListBoxEtap->count(); ++i)
            texts << window->CheckListBoxEtap->item(i)->text();
        return texts;
    }

    // Declared ahead of the window that receives it. Members are destroyed in reverse order, so
    // the clock outlives the window even without the explicit reset.
    VirtualClock clock;
    RecordingDialogs dialogs;
    std::unique_ptr<TFormPowerRelay> window;
};

// The gtest base is listed first and the window is built after it. Protected inheritance still
// lets the test bodies, which derive from this class, use the helpers.
class PowerRelayWindow : public ::testing::Test, protected PowerRelayWindowBase {};

} // namespace

// ---- a new window.

TEST_F(PowerRelayWindow, ANewWindowShowsItsPagesStagesAndDefaults)
{
    QTabWidget* pages = window->PageControlMain;
    ASSERT_EQ(pages->count(), 3);
    EXPECT_EQ(pages->tabText(0), "Конфигурация");
    EXPECT_EQ(pages->tabText(1), "Уставки");
    EXPECT_EQ(pages->tabText(2), "Проверка");
    EXPECT_EQ(pages->currentIndex(), 0);
    EXPECT_EQ(window->windowTitle(), "Реле мощности");
    EXPECT_EQ(window->Tag, 4);

    // The comparison is exact: the double space in the second text and the trailing space in the
    // seventh are part of the expected captions.
    EXPECT_EQ(stageTexts(), (QStringList{"Отсутствие самохода по U", "Отсутствие самохода по  I",
                                         "Ширина зоны срабатывания и угол м.ч.", "Чувствительность по U при Iном",
                                         "Чувствительность по I при Uном", "Мощности: Sср, Sвз; Kвз",
                                         "Время срабатывания и время возврата ", "Время переориентации",
                                         "Несрабатывание при сбросе Sобр"}));
    for (int i = 0; i < 9; ++i)
        EXPECT_TRUE(window->stageTicked(i)) << i;

    // The full scale known before a test set reports its own.
    EXPECT_EQ(shown("LabeledEditUmaxAC"), "300.00");
    // The number of decimals is checked along with the value: two for voltages, frequencies and
    // angles, three for currents, ratios and the pause, four for the operate time.
    EXPECT_EQ(shown("LabeledEditImaxAC"), "40.000");
    EXPECT_EQ(shown("LabeledEditUtrans"), "1.000");
    EXPECT_EQ(shown("LabeledEditItrans"), "1.000");
    EXPECT_EQ(shown("LabeledEditFnom"), "50.00");
    EXPECT_EQ(shown("LabeledEditkS"), "5.00");
    EXPECT_EQ(shown("LabeledEditPauza"), "2.000");
    // The timer runs for half the displayed pause: 2.000 s in the field is an interval of 1000 ms.
    EXPECT_EQ(window->TimerSteps->interval(), 1000u);
    EXPECT_EQ(shown("LabeledEditPhi_mch"), "0.00");
    EXPECT_EQ(shown("LabeledEditTsr"), "0.0000");

    // An AC module without relay kinds: no kind selectors, no DC maxima.
    EXPECT_TRUE(window->ComboBoxACDC->isHidden());
    EXPECT_TRUE(window->ComboBoxRelayType->isHidden());
    EXPECT_TRUE(window->findChild<QGroupBox*>(QStringLiteral("GroupBoxPostojannijTok"))->isHidden());
    EXPECT_EQ(window->CheckBoxDef->text(), "Использовать по умолчанию");
    EXPECT_EQ(window->ComboBoxDIn->count(), 4);
    EXPECT_EQ(window->ComboBoxDIn->currentIndex(), 0);

    QTableWidget* grid = window->StringGridTests;
    EXPECT_EQ(grid->columnCount(), 2);
    EXPECT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(cell(0, 0), "Проверка");
    EXPECT_EQ(cell(1, 0), "Результат");
    // A new grid has no current cell, so no cell appears selected before the first result.
    EXPECT_EQ(grid->currentItem(), nullptr);
    EXPECT_EQ(shown("LabeledEditUreal"), "0.00");
    EXPECT_EQ(shown("LabeledEditIreal"), "0.000");
    EXPECT_EQ(shown("LabeledEditFreal"), "0.00");
    EXPECT_EQ(window->ProgressBarTest->maximum(), 600000);

    for (const char* timer : {"TimerSteps", "TimerTest", "TimerAfterChannelOff", "TimerRelayWork"})
        EXPECT_FALSE(window->TimerEnabled(QString::fromLatin1(timer))) << timer;
    EXPECT_EQ(window->TimerTest->interval(), 100u);
    EXPECT_EQ(window->TimerAfterChannelOff->interval(), 1000u);
}

// ---- fields.

namespace {

// One row of the table: the test's name, the field's object name, the text entered and the text
// expected after acceptance. The name becomes part of the gtest name, so it must be unique in the
// table and hold only letters, digits and underscores.
struct FieldCase {
    const char* name;
    const char* field;
    const char* typed;
    const char* shown;
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of FieldCase.
// Without it a failing case would be printed as raw bytes instead of its name.
void PrintTo(const FieldCase& c, std::ostream* os)
{
    *os << c.name;
}

// Gives each table row its own freshly built window, so a limit or ratio changed by one row cannot
// affect another.
class PowerRelayFieldTable : public ::testing::TestWithParam<FieldCase>, protected PowerRelayWindowBase {};

} // namespace

// Against the full scale of 300 V and 40 A with ratios of 1.
TEST_P(PowerRelayFieldTable, HoldsTheTypedValueToItsRule)
{
    // The table holds plain char pointers, converted from UTF-8 on both sides before they are
    // compared.
    const FieldCase& c = GetParam();
    EXPECT_EQ(type(c.field, QString::fromUtf8(c.typed)), QString::fromUtf8(c.shown));
}

// Limits follow from 300 V and 40 A: power stops at 300 x 40 = 12000, rates at 300 / 5 = 60 and 40
// / 5 = 8. Angles lose whole turns, so 370 gives 10 and -400 gives -40. A pause is halved to whole
// milliseconds and cut down, not rounded: 2.003 s gives 1001.5, kept as 1001 and shown as 2.002.
// Most fields clamp, but a maximum that is zero or too small is refused and keeps its previous
// value.
INSTANTIATE_TEST_SUITE_P(
    Fields, PowerRelayFieldTable,
    ::testing::Values(
        // Angles are normalised strictly inside one turn, keeping their sign.
        FieldCase{"AngleOverATurn", "LabeledEditPhi_mch", "370", "10.00"},
        FieldCase{"NegativeAngleOverATurn", "LabeledEditPhi_mch", "-400", "-40.00"},
        FieldCase{"TwoTurns", "LabeledEditPhi_mch", "720", "0.00"},
        FieldCase{"OneTurnBack", "LabeledEditPhi_mch_delta", "-360", "0.00"},
        FieldCase{"ZoneLimit", "LabeledEditPhi_max", "359.99", "359.99"},
        FieldCase{"SecondAngleField", "LabeledEditPhi_mch2", "-30", "-30.00"},
        // dф/dt is limited, not normalised.
        FieldCase{"RotationUp", "LabeledEdit_dFaz", "50", "36.00"},
        FieldCase{"RotationDown", "LabeledEdit_dFaz", "-50", "-36.00"},
        // The pause moves in steps of 0.002 s, within 1..5 s.
        FieldCase{"PauseBetweenSteps", "LabeledEditPauza", "1.0015", "1.000"},
        FieldCase{"PauseOddMilliseconds", "LabeledEditPauza", "2.003", "2.002"},
        FieldCase{"PauseTypedAsShown", "LabeledEditPauza", "2.002", "2.002"},
        FieldCase{"PauseTooShort", "LabeledEditPauza", "0.3", "1.000"},
        FieldCase{"PauseTooLong", "LabeledEditPauza", "7", "5.000"},
        FieldCase{"VoltageRatioFloor", "LabeledEditUtrans", "0.05", "0.100"},
        FieldCase{"VoltageRatioCeiling", "LabeledEditUtrans", "25", "10.000"},
        FieldCase{"CurrentRatioFloor", "LabeledEditItrans", "0.05", "0.050"},
        FieldCase{"MaximumOfZeroRefused", "LabeledEditUmaxAC", "0", "300.00"},
        FieldCase{"MaximumOverFullScale", "LabeledEditUmaxAC", "400", "300.00"},
        FieldCase{"CurrentMaximumRefused", "LabeledEditImaxAC", "0.0005", "40.000"},
        FieldCase{"NominalVoltage", "LabeledEditUnom", "500", "300.00"},
        FieldCase{"NominalCurrentTestPage", "LabeledEditInom2", "50", "40.000"},
        FieldCase{"FrequencyFloor", "LabeledEditFnom", "0.5", "1.00"},
        FieldCase{"FrequencyCeiling", "LabeledEditFnom", "2000", "1000.00"},
        FieldCase{"PickUpNotNegative", "LabeledEditUsr", "-5", "0.00"},
        FieldCase{"PickUpCurrent", "LabeledEditIsr", "41", "40.000"},
        FieldCase{"PowerUpToBothMaxima", "LabeledEditSsr", "1e9", "12000.00"},
        FieldCase{"ReturnRatio", "LabeledEditKvz", "3", "2.000"},
        FieldCase{"OperateTime", "LabeledEditTsr", "7", "5.0000"},
        FieldCase{"ReorientationTime", "LabeledEditTper", "4.5", "4.5000"},
        FieldCase{"PowerMultiple", "LabeledEditkS", "150", "100.00"},
        FieldCase{"StartVoltage", "LabeledEditU1", "301", "300.00"},
        FieldCase{"EndCurrent", "LabeledEditI2", "45", "40.000"},
        // Rates go up to a fifth of the full scale per second.
        FieldCase{"VoltageRate", "LabeledEdit_dU", "100", "60.00"},
        FieldCase{"CurrentRate", "LabeledEdit_dI", "10", "8.000"},
        FieldCase{"TextNotANumber", "LabeledEditUsr", "abc", "0.00"}),
    [](const ::testing::TestParamInfo<FieldCase>& info) { return std::string(info.param.name); });

TEST_F(PowerRelayWindow, ThePauseIsTheStepTimersInterval)
{
    // Half of 1.0015 s is 500.75 ms. The fraction is dropped, so both the timer and the stored
    // setting hold 500.
    type("LabeledEditPauza", QStringLiteral("1.0015"));
    EXPECT_EQ(window->TimerSteps->interval(), 500u);
    EXPECT_EQ(window->Power.PauseInterval, 500);
    type("LabeledEditPauza", QStringLiteral("2.003"));
    EXPECT_EQ(window->TimerSteps->interval(), 1001u);
    // Every pause the field can show reads back as the same interval.
    for (int interval = 500; interval <= 2500; ++interval) {
        // The range 500 to 2500 ms covers the permitted 1 to 5 s. Halving a shown value such as
        // 2.002 can land just under 1001 in floating point, and bare truncation would then lose a
        // millisecond each time the field is left. The round trip has to return the interval
        // unchanged.
        window->setPauseInterval(interval);
        type("LabeledEditPauza", shown("LabeledEditPauza"));
        // An ASSERT, so the first interval that drifts ends the test instead of reporting up to
        // two thousand failures.
        ASSERT_EQ(window->Power.PauseInterval, interval);
    }
}

TEST_F(PowerRelayWindow, AnglesAreHeldInRadians)
{
    type("LabeledEditPhi_mch", QStringLiteral("370"));
    // The turn is removed before conversion: 370 degrees becomes 10, stored as 10 / 180 of pi.
    EXPECT_NEAR(window->Power.Phi, 10.0 / 180.0 * std::numbers::pi, 1e-12);
    type("LabeledEditPhi_min", QStringLiteral("-400"));
    EXPECT_NEAR(window->Power.Phi_min, -40.0 / 180.0 * std::numbers::pi, 1e-12);
    type("LabeledEdit_dFaz", QStringLiteral("-50"));
    // The rate is clamped to -36 degrees a second first, and 36 / 180 gives the factor 0.2.
    EXPECT_NEAR(window->Power.dPhi, -0.2 * std::numbers::pi, 1e-12);
    // The test page's field is the same setting as the settings page's.
    type("LabeledEditPhi_mch2", QStringLiteral("45"));
    // Called directly because the settings page takes its texts from Power when it is shown. The
    // 45 entered on the test page reaches this field that way.
    window->TabSheetUstavShow();
    EXPECT_EQ(shown("LabeledEditPhi_mch"), "45.00");
}

// A minus goes only at the start of an angle field, once; a misplaced one
// is dropped without a sound, any other key refused with a beep.
TEST_F(PowerRelayWindow, OnlyAngleFieldsTakeALeadingMinus)
{
    // Keys are sent through QTest here instead of the type() helper, because setText would bypass
    // the key filter being tested.
    QLineEdit* angle = window->field(QStringLiteral("LabeledEditPhi_mch"));
    QLineEdit* level = window->field(QStringLiteral("LabeledEditU1"));
    angle->setText(QStringLiteral("12"));
    {
        // The recorder lives only for this block, so the silent drops are counted apart from the
        // beeps expected in the next one.
        SoundRecorder sound;
        angle->setCursorPosition(2);
        QTest::keyClick(angle, Qt::Key_Minus);
        EXPECT_EQ(angle->text(), "12");
        angle->setCursorPosition(0);
        QTest::keyClick(angle, Qt::Key_Minus);
        EXPECT_EQ(angle->text(), "-12");
        // The cursor is at the start, where a minus is normally allowed, but the text already has
        // one, so the second is dropped.
        angle->setCursorPosition(0);
        QTest::keyClick(angle, Qt::Key_Minus);
        EXPECT_EQ(angle->text(), "-12");
        EXPECT_TRUE(sound.beeps().empty());
    }
    {
        SoundRecorder sound;
        // This letter gives the first of the two beeps expected below. The minus in the level
        // field, which takes no sign, gives the second.
        QTest::keyClick(angle, Qt::Key_A);
        level->setText(QStringLiteral("5"));
        level->setCursorPosition(0);
        QTest::keyClick(level, Qt::Key_Minus);
        EXPECT_EQ(level->text(), "5");
        EXPECT_EQ(sound.beeps(), (std::vector<BeepRecord>{{600, 100}, {600, 100}}));
    }
}

// ---- limits.

TEST_F(PowerRelayWindow, ARatioMovesTheLevelLimitsAndLowersWhatIsAbove)
{
    // A ratio of 2 doubles the relay-side maximum to 600 V. So 550 V is accepted, the rate stops
    // at 600 / 5 = 120 and the power at 600 x 40 = 24000.
    EXPECT_EQ(type("LabeledEditUtrans", QStringLiteral("2")), "2.000");
    EXPECT_EQ(type("LabeledEditUsr", QStringLiteral("550")), "550.00");
    EXPECT_EQ(type("LabeledEdit_dU", QStringLiteral("150")), "120.00");
    EXPECT_EQ(type("LabeledEditSsr", QStringLiteral("30000")), "24000.00");
    // Going back to 1 has to pull down values already stored, not just limit later entries: 550
    // becomes 300, 120 becomes 60 and 24000 becomes 12000.
    EXPECT_EQ(type("LabeledEditUtrans", QStringLiteral("1")), "1.000");
    const PowerRelaySettings& p = window->Power;
    EXPECT_DOUBLE_EQ(p.Usr, 300.0);
    EXPECT_DOUBLE_EQ(p.Levels[4], 60.0);
    EXPECT_DOUBLE_EQ(p.Ssr, 12000.0);
    // Refills the settings page from Power, so the texts below show the lowered values.
    window->TabSheetUstavShow();
    EXPECT_EQ(shown("LabeledEditUsr"), "300.00");
    EXPECT_EQ(shown("LabeledEditSsr"), "12000.00");
}

TEST_F(PowerRelayWindow, ALowerMaximumLowersEveryLevelNominalPickUpAndPower)
{
    for (const char* f : {"LabeledEditU1", "LabeledEditU2", "LabeledEditUnom", "LabeledEditUsr"})
        type(f, QStringLiteral("250"));
    // Chosen below the present limit of 12000 but above the 100 x 40 = 4000 that the lower maximum
    // allows, so the change must reduce it.
    type("LabeledEditSsr", QStringLiteral("10000"));
    type("LabeledEdit_dU", QStringLiteral("50"));
    type("LabeledEditI1", QStringLiteral("30"));

    EXPECT_EQ(type("LabeledEditUmaxAC", QStringLiteral("100")), "100.00");
    const PowerRelaySettings& p = window->Power;
    EXPECT_DOUBLE_EQ(p.Levels[0], 100.0);
    EXPECT_DOUBLE_EQ(p.Levels[2], 100.0);
    EXPECT_DOUBLE_EQ(p.Unom, 100.0);
    EXPECT_DOUBLE_EQ(p.Usr, 100.0);
    EXPECT_DOUBLE_EQ(p.Ssr, 4000.0);
    // Rates follow the test set's full scale, not the window's maximum.
    EXPECT_DOUBLE_EQ(p.Levels[4], 50.0);
    // Lowering the voltage maximum leaves the current levels alone.
    EXPECT_DOUBLE_EQ(p.Levels[1], 30.0);
    // The affected fields on both pages already show the new values, with no page shown again in
    // between.
    EXPECT_EQ(shown("LabeledEditU1"), "100.00");
    EXPECT_EQ(shown("LabeledEditUnom2"), "100.00");
    EXPECT_EQ(shown("LabeledEditUsr"), "100.00");
    EXPECT_EQ(shown("LabeledEditSsr"), "4000.00");
}

namespace {

// The window registered as the program registers it, then a link opened to
// a test set of the given full scale: its configuration reply reaches the
// window's ApplyDeviceLimits.
class PowerRelayDeviceLimits : public ::testing::Test, public LinkRig {
protected:
    PowerRelayDeviceLimits() : LinkRig(deviceState(), discreteSetup_)
    {
        widgetApplication();
        QLocale::setDefault(QLocale::c());
        window = std::make_unique<TFormPowerRelay>(clock);
        // Registered before any link is opened, since the configuration reply reaches the window
        // through the registry.
        registry.add(window.get());
    }
    ~PowerRelayDeviceLimits() override
    {
        window.reset();
        resetDeviceState();
        QLocale::setDefault(QLocale::system());
    }
    // An ASSERT inside a helper leaves only the helper, so callers repeat the HasFatalFailure
    // check before they look at the window.
    void connectTo(int voltageFullScale)
    {
        SimulatorConfig config;
        config.voltageFullScale = voltageFullScale;
        connectLink(config, hosts, programFrames, [](const QString&) {});
        // Stops a link that failed to set up from being opened. The failure may have been recorded
        // inside connectLink, which returns here normally even so.
        ASSERT_FALSE(HasFatalFailure());
        openLink();
    }
    QString shown(const char* name) const { return window->field(QString::fromLatin1(name))->text(); }

    DiscreteConfig discreteSetup_;
    RecordingHosts hosts;
    std::vector<DiscreteFrame*> programFrames;
    std::unique_ptr<TFormPowerRelay> window;
};

} // namespace

TEST_F(PowerRelayDeviceLimits, A125VoltTestSetLowersTheVoltageMaximumSsrAndTheRate)
{
    PowerRelaySettings& p = window->Power;
    // Written straight into the settings, past the field rules, so that the limits applied on
    // connection are what lowers them.
    p.Usr = 200.0;
    p.Ssr = 10000.0;
    p.Levels[4] = 50.0; // dU/dt
    p.Levels[5] = 7.0;  // dI/dt
    connectTo(125);
    ASSERT_FALSE(HasFatalFailure());
    // Shows that the configuration reply has been taken in, without which the limits checked below
    // would mean nothing.
    EXPECT_EQ(deviceState().FullScale[0], 125);
    EXPECT_EQ(shown("LabeledEditUmaxAC"), "125.00");
    EXPECT_EQ(shown("LabeledEditImaxAC"), "40.000");
    EXPECT_DOUBLE_EQ(p.Usr, 125.0);
    EXPECT_DOUBLE_EQ(p.Ssr, 125.0 * 40.0);
    // A fifth of 125 V is 25 V a second, so 50 is cut. The current rate of 7 is under 40 / 5 = 8
    // and stays.
    EXPECT_DOUBLE_EQ(p.Levels[4], 25.0);
    EXPECT_DOUBLE_EQ(p.Levels[5], 7.0);
    EXPECT_EQ(shown("LabeledEditSsr"), "5000.00");
    EXPECT_EQ(shown("LabeledEdit_dU"), "25.00");
}

TEST_F(PowerRelayDeviceLimits, A300VoltTestSetRaisesNothing)
{
    // The window's maximum is set below the coming 300 V full scale. Connecting may lower settings
    // but must not raise them, so 125 V and the matching power of 125 x 40 = 5000 have to stand.
    window->Settings.AcMax[0] = 125.0f;
    window->Power.Ssr = 5000.0;
    // Above a fifth of 125 V, which is 25, but under a fifth of 300 V, which is 60. It survives
    // only if the limit comes from the test set.
    window->Power.Levels[4] = 50.0;
    connectTo(300);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(shown("LabeledEditUmaxAC"), "125.00");
    EXPECT_DOUBLE_EQ(window->Power.Ssr, 5000.0);
    // The rate follows the test set's 300 V, not the window's maximum.
    EXPECT_DOUBLE_EQ(window->Power.Levels[4], 50.0);
}

// ---- mains frequency, close and page.

TEST_F(PowerRelayWindow, TheMainsFrequencyBecomesFnomWithoutALimit)
{
    // A code of zero carries no measured frequency: the field is locked but fnom keeps its 50 Hz.
    window->OnMainsFrequency(0, true);
    EXPECT_FALSE(window->field(QStringLiteral("LabeledEditFnom"))->isEnabled());
    EXPECT_DOUBLE_EQ(window->Power.fnom, 50.0);

    // The code depends on the time factor, so the test encodes with the device state's own value
    // to get the same frequency back.
    const double timeFactor = deviceState().TimeFactor;
    window->OnMainsFrequency(frequencyCode(49.9, timeFactor), true);
    EXPECT_NEAR(window->Power.fnom, 49.9, 1e-6);
    EXPECT_EQ(shown("LabeledEditFnom"), "49.90");
    EXPECT_FALSE(window->field(QStringLiteral("LabeledEditFnom"))->isEnabled());
    // No field limit: a code above the highest output frequency stands.
    window->OnMainsFrequency(frequencyCode(1500.0, timeFactor), true);
    EXPECT_NEAR(window->Power.fnom, 1500.0, 1e-3);

    // Turning the mode off unlocks the field and ignores the code passed with it. The last
    // measured frequency stays as fnom instead of returning to 50.
    window->OnMainsFrequency(0, false);
    EXPECT_TRUE(window->field(QStringLiteral("LabeledEditFnom"))->isEnabled());
    EXPECT_NEAR(window->Power.fnom, 1500.0, 1e-3);
}

TEST_F(PowerRelayWindow, NoCloseDuringItsRunAndNoPageChangeDuringAnyRun)
{
    // The 4 is this window's Tag, the same number the language test below stores in ActiveTestMode
    // to mark the run as the window's own.
    expectNoCloseDuringItsRunAndNoPageChangeDuringAnyRun(*window, dialogs, 4, 7);
}

// The run disables the parameter group and switches its own timers.
TEST_F(PowerRelayWindow, TheRunReachesItsGroupAndTimersByName)
{
    window->SetPanelEnabled(QStringLiteral("GroupBoxParam"), false);
    EXPECT_FALSE(window->GroupBoxParam->isEnabled());
    window->SetPanelEnabled(QStringLiteral("GroupBoxParam"), true);
    EXPECT_TRUE(window->GroupBoxParam->isEnabled());
    for (const char* timer : {"TimerSteps", "TimerTest", "TimerAfterChannelOff"}) {
        // Each timer is switched on and off again within one pass, so none is left running while
        // the next is checked.
        window->SetTimerEnabled(QString::fromLatin1(timer), true);
        EXPECT_TRUE(window->TimerEnabled(QString::fromLatin1(timer))) << timer;
        window->SetTimerEnabled(QString::fromLatin1(timer), false);
        EXPECT_FALSE(window->TimerEnabled(QString::fromLatin1(timer))) << timer;
    }
}

TEST_F(PowerRelayWindow, ShowingAPageFillsItFromTheSettings)
{
    // Power is changed behind the fields, so the new texts can only come from the page change
    // filling the page.
    window->Power.Usr = 12.5;
    window->Power.Levels[0] = 7.25;
    window->PageControlMain->setCurrentIndex(1);
    EXPECT_EQ(shown("LabeledEditUsr"), "12.50");
    window->PageControlMain->setCurrentIndex(2);
    EXPECT_EQ(shown("LabeledEditU1"), "7.25");
}

// ---- texts.

TEST_F(PowerRelayWindow, ALanguageRenamesStagesAndHeadersAndKeepsTicksAndRowsWritten)
{
    // An unticked stage, a chosen input and a written row are set up first, because loading a
    // language rewrites the texts around them and must leave all three as they are.
    window->setStageTicked(3, false);
    window->ComboBoxDIn->setCurrentIndex(2);
    // Row 0 holds the headers, so the first result goes to row 1. It is written in the built-in
    // language before the file is loaded.
    window->SetTestGridCell(0, 1, powerRelayTexts().stepName(0));
    window->SetTestGridCell(1, 1, powerRelayTexts().None);

    IniFile language;
    // The file is partial on purpose: keys it lacks must keep their built-in text, as stage 1 and
    // step 13 show below.
    language.loadFromText(QStringLiteral("[Protocol]\nSharp=1\nPhi1=p1\n"
                                         "[PowerRelay]\nPowerRelayWin=Power relays\nCharacteristics0=No self U\n"
                                         "Characteristics3=Sens U\nEtap=Test\nResult=Outcome\nSamochodU=Self U\n"
                                         "None=none\nBox_Times=Times\nPhi_mcz=phi ms\n"
                                         "[SimpleRelays]\nUstavki=Settings\nTest=Testing\n"
                                         "[ByHandsMode]\nDefault=Use by default\n"));
    // The one file is read twice, into the shared texts and by the window, as both supply texts
    // the window displays.
    sharedTexts().loadLanguage(language);
    window->LoadLanguage(language);

    EXPECT_EQ(window->windowTitle(), "Power relays");
    const QStringList stages = stageTexts();
    EXPECT_EQ(stages[0], "No self U");
    EXPECT_EQ(stages[3], "Sens U");
    EXPECT_EQ(stages[1], "Отсутствие самохода по  I");
    EXPECT_FALSE(window->stageTicked(3));
    EXPECT_TRUE(window->stageTicked(0));
    // Sharp=1 replaces the numero sign with # in the input names. The items are renamed without
    // losing the selected index 2.
    EXPECT_EQ(window->ComboBoxDIn->itemText(0), "#1");
    EXPECT_EQ(window->ComboBoxDIn->currentIndex(), 2);
    EXPECT_EQ(window->PageControlMain->tabText(1), "Settings");
    EXPECT_EQ(window->PageControlMain->tabText(2), "Testing");
    EXPECT_EQ(window->GroupBoxTime->title(), "Times");
    EXPECT_EQ(window->caption(QStringLiteral("LabeledEditPhi_mch")), "phi ms");
    EXPECT_EQ(window->caption(QStringLiteral("LabeledEditPhi_mch2")), "phi ms");
    EXPECT_EQ(window->CheckBoxDef->text(), "Use by default");

    // Headers at once; the row already written keeps its names, new rows
    // take the new ones.
    EXPECT_EQ(cell(0, 0), "Test");
    EXPECT_EQ(cell(1, 0), "Outcome");
    // The cell holds the text as it was written, so the row stays in the old language although
    // stepName(0) now returns the new name.
    EXPECT_EQ(cell(0, 1), "Самоход по U");
    EXPECT_EQ(cell(1, 1), "отсутствует");
    EXPECT_EQ(powerRelayTexts().stepName(0), "Self U");
    EXPECT_EQ(powerRelayTexts().stepName(2), "p1");
    EXPECT_EQ(powerRelayTexts().stepName(13), "Сброс Sобр");
}

TEST_F(PowerRelayWindow, AnEmptyLanguageFileOnlyRenamesTheInputs)
{
    // Nothing is loaded into this file, so every key lookup falls back to a default. The input
    // names change to the numero sign form, while the title, captions, stages and headers keep
    // their built-in texts.
    IniFile language;
    window->LoadLanguage(language);
    EXPECT_EQ(window->ComboBoxDIn->itemText(0), "№1");
    EXPECT_EQ(window->ComboBoxDIn->itemText(3), "№4");
    EXPECT_EQ(window->windowTitle(), "Реле мощности");
    EXPECT_EQ(window->caption(QStringLiteral("LabeledEditUmaxAC")), "Umax:");
    EXPECT_EQ(window->caption(QStringLiteral("LabeledEditImaxAC")), "Imax.:");
    EXPECT_EQ(window->caption(QStringLiteral("LabeledEditFreal")), "ф, °");
    EXPECT_EQ(stageTexts()[6], "Время срабатывания и время возврата ");
    EXPECT_EQ(cell(0, 0), "Проверка");
}

TEST_F(PowerRelayWindow, ALanguageDuringItsRunKeepsStopOnTheButton)
{
    // Both values together mark the run as this window's own: generation is on and the active mode
    // equals its Tag of 4. The fixture's destructor clears them.
    deviceState().GenerationState = 1;
    deviceState().ActiveTestMode = 4;
    IniFile language;
    language.loadFromText(QStringLiteral("[Strings]\nStop=Halt\nStart=Go\n"));
    sharedTexts().loadLanguage(language);
    window->LoadLanguage(language);
    EXPECT_EQ(window->BitBtnStart->text(), "Halt");
    // Ending generation is enough to bring the start text back, even though ActiveTestMode still
    // holds 4. The button is updated when the language is loaded again.
    deviceState().GenerationState = 0;
    window->LoadLanguage(language);
    EXPECT_EQ(window->BitBtnStart->text(), "Go");
}

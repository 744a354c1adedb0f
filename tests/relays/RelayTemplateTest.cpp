/*
 * Drives the simple and delayed relay windows through their widgets and Settings and checks how
 * values are limited, stored and shown again. Most tests choose a kind of current and relay, put a
 * text into a field, call the window's exit handler and compare the field and the stored number
 * with the limits in force. Device state is shared by both windows, so the fixture resets it
 * around each test. Later tests open a link to a virtual test set, whose configuration reply has
 * to reach windows that are already registered. The rest covers closing and page changes during an
 * output, key filtering, and grid cells and widths.
 */
#include "widgets/NumericField.h"
#include "relays/RelayFieldTables.h"
#include "app/SharedTexts.h"
#include "relays/TFormSimpleRelays.h"
#include "relays/TFormSlowRelays.h"
#include "common/Numbers.h"
#include "device/DeviceState.h"
#include "platform/Sound.h"

#include "support/WidgetApp.h"

#include "support/DeviceStateReset.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QSpinBox>
#include <QTableWidget>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>

namespace {

// A number as the user's locale writes it.
QString dec(const char* text)
{
    // Expected texts are written with a point, so the same table holds under a comma locale:
    // "2.000" becomes "2,000" there. A text without a point, such as "abc", comes back unchanged.
    return QString::fromLatin1(text).replace(QLatin1Char('.'), NumericRules::separator());
}


// Windows are built in the test bodies, not here, so they are destroyed before TearDown resets the
// state they read.
class RelayTemplateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Qt needs its application object before the first widget is constructed, so this precedes
        // any window a test makes.
        widgetApplication();
        // Tests here write FullScale, GenerationState and WatchedDIn in the shared state; without
        // the reset a full scale of 150 or a running output would leak into the next test.
        resetDeviceState();
    }
    void TearDown() override { resetDeviceState(); }

    // Types a text into a field and leaves it; the field's text afterwards.
    static QString type(RelayModuleTemplate& window, const char* name, const QString& text)
    {
        // Setting the text does not stand for leaving the field, so FieldExit is called directly
        // with the field's object name. Limiting, storing and writing back are therefore tested
        // without depending on keyboard focus.
        QLineEdit* edit = window.field(QString::fromLatin1(name));
        EXPECT_NE(edit, nullptr) << name;
        // An ASSERT macro cannot be used in a function that returns a value, so the null case is
        // recorded by EXPECT and left by hand before the pointer is used.
        if (!edit)
            return {};
        edit->setText(text);
        window.FieldExit(edit->objectName());
        return edit->text();
    }
    static QString shown(RelayModuleTemplate& window, const char* name)
    {
        // There is no null check here, so the name must be one of the window's fields.
        return window.field(QString::fromLatin1(name))->text();
    }
    // Sets each selector and then calls its handler, the current before the relay. The order
    // matters when leaving the frequency relay for DC: the current's handler puts the relay back
    // to index 0, and the wanted relay is chosen after that.
    static void choose(RelayModuleTemplate& window, int c, int r)
    {
        window.ComboBoxACDC->setCurrentIndex(c);
        window.ComboBoxACDCSelect();
        window.ComboBoxRelayType->setCurrentIndex(r);
        window.ComboBoxRelayTypeSelect();
    }
};

// One row of the typing test: the window and kinds to choose, a preparation, the text typed and
// the text expected back, with an optional second field that the entry should or should not
// change.
struct FieldCase {
    const char* what;
    bool delayed;
    int c, r;
    // Called for each row without a check, so it must hold a callable; rows needing no preparation
    // pass an empty lambda, since calling an empty std::function throws.
    std::function<void(RelayModuleTemplate&)> prepare;
    const char* field;
    const char* typed;
    const char* shows;  // with '.' for the locale's separator
    const char* other = nullptr;       // a second field to look at
    // Read only when `other` is set, and must then be set too, because dec() turns it into a
    // string.
    const char* otherShows = nullptr;
};

} // namespace

// Both windows keep one size, but never less than their pages need with the
// fonts at hand: a squeezed configuration page made its selectors unreadable.
TEST_F(RelayTemplateTest, WindowsAreNeverSmallerThanTheirPagesNeed)
{
    TFormSimpleRelays simple;
    TFormSlowRelays slow;
    // The casts give both list elements the type QWidget*, without which the braced list could not
    // be deduced.
    for (QWidget* window : {static_cast<QWidget*>(&simple), static_cast<QWidget*>(&slow)}) {
        SCOPED_TRACE(window->metaObject()->className());
        // Equal minimum and maximum sizes mean that the user cannot resize the window, so a page
        // that did not fit could not be enlarged by hand.
        EXPECT_EQ(window->minimumSize(), window->maximumSize());
        EXPECT_GE(window->width(), 794);
        EXPECT_GE(window->height(), 427);
        // The size hint grows with the fonts in use, so this check can demand more than the fixed
        // 794 by 427 above.
        EXPECT_GE(window->width(), window->minimumSizeHint().width());
        EXPECT_GE(window->height(), window->minimumSizeHint().height());
    }
}

TEST_F(RelayTemplateTest, TypedValuesAreLimitedStoredAndWrittenBack)
{
    auto none = [](RelayModuleTemplate&) {};
    // kU typed into its field, as the user sets it.
    auto typedRatio2 = [](RelayModuleTemplate& w) {
        // Checks the preparation itself, so that a ratio that was not accepted is reported here
        // and not only as a wrong limit in the row's own field.
        EXPECT_EQ(type(w, "LabeledEditUtrans", dec("2")), dec("2.000"));
        EXPECT_DOUBLE_EQ(w.Settings.Ratio[0], 2.0);
    };
    auto typedRatio10 = [](RelayModuleTemplate& w) {
        EXPECT_EQ(type(w, "LabeledEditUtrans", dec("10")), dec("10.000"));
    };
    // The limits come from a 300 V full scale and the ratio: with kU 2 an AC entry of 700 stops at
    // 2 * 300 = 600.00, while the DC entry stops at 300.00. Linked fields follow an entry: a
    // pick-up of 100 with ratio 0.9 gives a drop-out of 90.00, and a drop-out of 45 against a
    // pick-up of 100 gives a ratio of 0.450. With kU 10, 1234.56 is within reach and becomes
    // 1234.6 at five digits, shown as 1234.60.
    const FieldCase cases[] = {
        {"AC maximum above full scale", false, 1, 0, none, "LabeledEditUmaxAC", "500", "300.00"},
        {"AC maximum below its step is refused", false, 1, 0, none, "LabeledEditUmaxAC", "0.005", "300.00"},
        {"DC current maximum rounded", false, 1, 0, none, "LabeledEditImaxDC", "7.0006", "7.001"},
        {"ratio below minimum", false, 1, 0, none, "LabeledEditUtrans", "0.01", "0.100"},
        {"ratio above 10", false, 1, 0, none, "LabeledEditItrans", "12", "10.000"},
        {"kU 2 allows 600 V on AC", false, 1, 0, typedRatio2, "LabeledEditNsr", "700", "600.00"},
        {"DC setting by the DC maximum alone", false, 0, 0, typedRatio2, "LabeledEditNsr", "700", "300.00"},
        {"delayed: kU 2 allows 600 V on AC", true, 1, 0, typedRatio2, "LabeledEditNstop", "700", "600.00"},
        {"current relay: 3 decimals", false, 1, 1, none, "LabeledEditNstart", "55", "40.000"},
        {"frequency start from 1 Hz", false, 1, 2, none, "LabeledEditNstart", "0.05", "1.00"},
        {"ramp time at least 5", false, 1, 0, none, "LabeledEditTime", "3", "5.00"},
        {"ramp time at most 60", false, 1, 0, none, "LabeledEditTime", "61", "60.00"},
        {"simple pause at least 1", false, 1, 0, none, "LabeledEditPauza", "0", "1.00"},
        {"unparsable text keeps the value", false, 1, 0, none, "LabeledEditTime", "abc", "5.00"},
        {"Kвз at most 2", false, 1, 0, none, "LabeledEditKvz", "3", "2.000"},
        {"return ratio from pick-up", false, 1, 0,
         [](RelayModuleTemplate& w) { w.Settings.ReturnRatio[1][0] = 0.9; }, "LabeledEditNsr", "100", "100.00",
         "LabeledEditNvz", "90.00"},
        {"return ratio from drop-out", false, 1, 0,
         [](RelayModuleTemplate& w) { w.Settings.AcSetting[0][0] = 100; }, "LabeledEditNvz", "45", "45.00",
         "LabeledEditKvz", "0.450"},
        {"repetitions at most 10", false, 1, 0, none, "LabeledEditCount", "55", "10"},
        {"repetitions at least 1", false, 1, 0, none, "LabeledEditCount", "0", "1"},
        {"delayed: frequency start from 0.01 Hz", true, 1, 2, none, "LabeledEditNstart", "0.05", "0.05"},
        {"delayed: frequency pick-up from 1 Hz", true, 1, 2, none, "LabeledEditNsr", "0.05", "1.00"},
        {"delayed: Tсбр at most 600", true, 1, 0, none, "LabeledEditTramp", "1234", "600.00"},
        {"delayed: Tсбр 0 stays 0", true, 1, 0, none, "LabeledEditTramp", "0", "0.00"},
        {"delayed: Tв/п at least 0.01", true, 1, 0, none, "LabeledEditPike", "0", "0.0100"},
        {"delayed: ∆Tср raises the ticked pause", true, 1, 0, none, "LabeledEditTshag1", "3", "3.00",
         "LabeledEditPauza", "3.00"},
        {"delayed: ∆Tвз unticked leaves the pause", true, 1, 0,
         [](RelayModuleTemplate& w) { w.setStageTicked(1, false); }, "LabeledEditTshag2", "3", "3.00",
         "LabeledEditPauza", "1.00"},
        {"delayed: pause raised to a ticked dwell", true, 1, 0,
         [](RelayModuleTemplate& w) { w.Settings.StepTime[1][0][0] = 2.0; }, "LabeledEditPauza", "0.5", "2.00"},
        {"delayed: pause at least 0.01", true, 1, 0,
         [](RelayModuleTemplate& w) {
             // With both stages unticked neither dwell holds the pause up, so the typed 0 meets
             // the bare minimum of 0.01.
             w.setStageTicked(0, false);
             w.setStageTicked(1, false);
         },
         "LabeledEditPauza", "0", "0.01"},
        {"delayed: frequency relay test voltage", true, 1, 2, none, "LabeledEditUF", "400", "300.00",
         "LabeledEditUF", "300.00"},
        // The test voltage is a level: 5 significant digits.
        {"frequency relay test voltage: 5 digits", false, 1, 2, typedRatio10, "LabeledEditUF", "1234.56", "1234.60"},
        {"delayed: frequency relay test voltage: 5 digits", true, 1, 2, typedRatio10, "LabeledEditUF", "1234.56",
         "1234.60"},
    };
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A new window for each row keeps values typed or prepared by one row out of the next.
        std::unique_ptr<RelayModuleTemplate> window;
        if (c.delayed)
            window = std::make_unique<TFormSlowRelays>();
        else
            window = std::make_unique<TFormSimpleRelays>();
        // The kinds come first because the fields show the values of the chosen kind; the
        // preparation then changes that kind's settings before the text is typed.
        choose(*window, c.c, c.r);
        c.prepare(*window);
        EXPECT_EQ(type(*window, c.field, dec(c.typed)), dec(c.shows));
        if (c.other) {
            // A row may name the same field twice, as the delayed test voltage row does; it then
            // confirms that a second reading gives the same text.
            EXPECT_EQ(shown(*window, c.other), dec(c.otherShows));
        }
    }
}

TEST_F(RelayTemplateTest, LoweringTheAcMaximumLowersTheAcSettingsOnly)
{
    TFormSimpleRelays window;
    // The values are put straight into Settings, past the field limits. AcSetting and AcLevel take
    // the role first and the relay kind second, while Nominal takes the kind of current first, so
    // Nominal[1][0] is the AC voltage value.
    window.Settings.AcSetting[0][0] = 280;
    window.Settings.AcLevel[1][0] = 290;
    window.Settings.DcSetting[0][0] = 280;
    window.Settings.Nominal[1][0] = 250;
    EXPECT_EQ(type(window, "LabeledEditUmaxAC", QStringLiteral("100")), dec("100.00"));
    EXPECT_DOUBLE_EQ(window.Settings.AcSetting[0][0], 100.0);
    EXPECT_DOUBLE_EQ(window.Settings.AcLevel[1][0], 100.0);
    EXPECT_DOUBLE_EQ(window.Settings.Nominal[1][0], 100.0);
    // The DC setting of 280 lies above the new AC maximum too and must survive, since DC has a
    // maximum of its own.
    EXPECT_DOUBLE_EQ(window.Settings.DcSetting[0][0], 280.0);
    // Nobody typed into this field, so its text shows that lowering the maximum also refreshes the
    // fields that depend on it.
    EXPECT_EQ(shown(window, "LabeledEditNsr"), dec("100.00"));
    // Typing 500 is limited to the full scale; nothing is raised again.
    EXPECT_EQ(type(window, "LabeledEditUmaxAC", QStringLiteral("500")), dec("300.00"));
    // Limiting works downwards only: once cut from 280 to 100, a setting does not recover when the
    // maximum goes back to 300.
    EXPECT_DOUBLE_EQ(window.Settings.AcSetting[0][0], 100.0);
}

TEST_F(RelayTemplateTest, EachKindOfCurrentAndRelayKeepsItsOwnValues)
{
    TFormSimpleRelays window;
    choose(window, 1, 0);
    type(window, "LabeledEditNsr", QStringLiteral("100"));
    type(window, "LabeledEditTsr", QStringLiteral("2"));
    choose(window, 1, 1);
    // One field serves all the kinds, so the 100 typed for the AC voltage relay must give way to
    // the current relay's own value, still 0 and written with three decimals.
    EXPECT_EQ(shown(window, "LabeledEditNsr"), dec("0.000"));
    type(window, "LabeledEditNsr", QStringLiteral("5"));
    // Only the current changes here, from AC to DC with the same relay, which shows that the two
    // currents do not share a value either.
    choose(window, 0, 1);
    EXPECT_EQ(shown(window, "LabeledEditNsr"), dec("0.000"));
    EXPECT_EQ(shown(window, "LabeledEditTsr"), dec("0.0000"));
    choose(window, 1, 1);
    EXPECT_EQ(shown(window, "LabeledEditNsr"), dec("5.000"));
    choose(window, 1, 0);
    // Back at the first kind, its 100 and 2 are unharmed by the 5 typed for the current relay in
    // between.
    EXPECT_EQ(shown(window, "LabeledEditNsr"), dec("100.00"));
    EXPECT_EQ(shown(window, "LabeledEditTsr"), dec("2.0000"));
}

TEST_F(RelayTemplateTest, TheFrequencyRelayIsAlwaysAc)
{
    TFormSimpleRelays window;
    choose(window, 1, 2);
    EXPECT_EQ(window.ComboBoxACDC->currentIndex(), 1);
    // The selector is locked rather than merely set, so the user cannot pair a frequency relay
    // with DC.
    EXPECT_FALSE(window.ComboBoxACDC->isEnabled());
    EXPECT_EQ(window.caption(QStringLiteral("LabeledEditUF")), QStringLiteral("U"));
    // Its test voltage is the AC voltage relay's ramp start.
    type(window, "LabeledEditUF", QStringLiteral("123"));
    // A disabled selector can still be changed from code. The handler then resolves the forbidden
    // pair by keeping DC and falling back to the voltage relay, index 0.
    window.ComboBoxACDC->setCurrentIndex(0);
    window.ComboBoxACDCSelect();
    EXPECT_EQ(window.ComboBoxRelayType->currentIndex(), 0);
    EXPECT_EQ(window.LabelCurType->text(), QStringLiteral("="));
    EXPECT_FALSE(window.field(QStringLiteral("LabeledEditUF"))->isEnabled());
    choose(window, 1, 0);
    // The 123 typed as the frequency relay's test voltage reappears here because both fields are
    // backed by the same stored level; changing one changes the other.
    EXPECT_EQ(shown(window, "LabeledEditNstart"), dec("123.00"));
    EXPECT_EQ(window.LabelCurType->text(), QStringLiteral("~"));
}

TEST_F(RelayTemplateTest, GridHeadersAndCaptionsFollowTheKindOfRelay)
{
    struct Case {
        bool delayed;
        int r;
        QStringList header;
    };
    // The number column's title comes from the shared texts, so the expectation follows them
    // instead of repeating a literal.
    const QString no = sharedTexts().Sharp;
    const Case cases[] = {
        {false, 0, {no, "Uср, В (%)", "Uвз, В (%)", "Kвз (%)", "Tср, с (%)", "Tвз, с (%)"}},
        {false, 1, {no, "Iср, А (%)", "Iвз, А (%)", "Kвз (%)", "Tср, с (%)", "Tвз, с (%)"}},
        {true, 0, {no, "Uср, В (%)", "Tср, с (%)", "Uвз, В (%)", "Tвз, с (%)", "Tв/п"}},
        {true, 2, {no, "fср, Гц (%)", "Tср, с (%)", "fвз, Гц (%)", "Tвз, с (%)", "Tв/п"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.delayed) + " r " + std::to_string(c.r));
        std::unique_ptr<RelayModuleTemplate> window;
        if (c.delayed)
            window = std::make_unique<TFormSlowRelays>();
        else
            window = std::make_unique<TFormSimpleRelays>();
        // AC is used throughout because the last row's frequency relay exists only there.
        choose(*window, 1, c.r);
        QStringList header;
        for (int col = 0; col < 6; ++col)
            header << window->StringGridTests->item(0, col)->text();
        EXPECT_EQ(header, c.header);
    }
    TFormSlowRelays delayed;
    choose(delayed, 1, 1);
    EXPECT_EQ(delayed.caption(QStringLiteral("LabeledEditNshag")), QStringLiteral("∆I"));
    EXPECT_EQ(delayed.caption(QStringLiteral("LabeledEditTshag1")), QStringLiteral("∆Tср"));
    // The same field has two meanings: for a voltage or current relay it is the frequency, while
    // for the frequency relay it is the voltage U.
    EXPECT_EQ(delayed.caption(QStringLiteral("LabeledEditUF")), QStringLiteral("fном"));
    EXPECT_EQ(delayed.label(QStringLiteral("Label_VAHz6"))->text(), QStringLiteral("А"));
    EXPECT_EQ(delayed.caption(QStringLiteral("LabeledEditUreal")), QStringLiteral("I, А"));
}

TEST_F(RelayTemplateTest, ApplyDeviceLimitsAfterASmallerFullScale)
{
    TFormSlowRelays window;
    window.Settings.AcSetting[0][0] = 280;
    window.Settings.AcLevel[0][0] = 200;
    window.Settings.DcLevel[1][0] = 250;
    window.Settings.DcLevel[2][0] = 250; // a step is never limited
    window.Settings.Nominal[0][0] = 220;
    window.Settings.AcSetting[0][1] = 30; // current untouched by a voltage limit
    deviceState().FullScale[0] = 150;
    // Changing FullScale alone does not touch the window; this call takes over the new limit and
    // cuts the stored values.
    window.ApplyDeviceLimits();
    EXPECT_FLOAT_EQ(window.Settings.AcMax[0], 150.0f);
    EXPECT_FLOAT_EQ(window.Settings.DcMax[0], 150.0f);
    EXPECT_DOUBLE_EQ(window.Settings.AcSetting[0][0], 150.0);
    EXPECT_DOUBLE_EQ(window.Settings.AcLevel[0][0], 150.0);
    EXPECT_DOUBLE_EQ(window.Settings.DcLevel[1][0], 150.0);
    // Index 2 is the step between levels, not a level, so 250 stays although the maximum is now
    // 150.
    EXPECT_DOUBLE_EQ(window.Settings.DcLevel[2][0], 250.0);
    EXPECT_DOUBLE_EQ(window.Settings.Nominal[0][0], 150.0);
    EXPECT_DOUBLE_EQ(window.Settings.AcSetting[0][1], 30.0);
    EXPECT_EQ(shown(window, "LabeledEditUmaxAC"), dec("150.00"));
    EXPECT_EQ(shown(window, "LabeledEditUmaxDC"), dec("150.00"));
    EXPECT_EQ(shown(window, "LabeledEditNsr"), dec("150.00"));
    // A larger full scale raises nothing again.
    deviceState().FullScale[0] = 300;
    window.ApplyDeviceLimits();
    // The window's maximum takes the lower of its own value and the device's, so 150 stays when
    // the device allows 300 again.
    EXPECT_FLOAT_EQ(window.Settings.AcMax[0], 150.0f);
}

TEST_F(RelayTemplateTest, ValuesFromOutsideAreBroughtIntoRangeBeforeUse)
{
    TFormSlowRelays window;
    struct KindCase {
        int c, r, wantC, wantR;
    };
    // Each index is limited by itself: 5 and -3 become 1 and 0, and -1 and 7 become 0 and 2. The
    // second pair is DC with the frequency relay, which the selector handlers called below then
    // have to cope with.
    for (const KindCase& k : {KindCase{5, -3, 1, 0}, KindCase{-1, 7, 0, 2}, KindCase{0, 1, 0, 1}}) {
        window.setKinds(k.c, k.r);
        EXPECT_EQ(window.currentKind(), k.wantC);
        EXPECT_EQ(window.relayKind(), k.wantR);
        // No result is checked for these calls; they show that the handlers and the test page run
        // with kinds that began out of range.
        window.ComboBoxACDCSelect();
        window.ComboBoxRelayTypeSelect();
        window.TabSheetTestShow();
    }
    struct InputCase {
        int input, want;
    };
    // Inputs are counted from 0 to 3, so 9 becomes 3 and -1 becomes 0; the selector and the shared
    // WatchedDIn must agree afterwards.
    for (const InputCase& i : {InputCase{9, 3}, InputCase{-1, 0}, InputCase{2, 2}}) {
        window.setWatchedInput(i.input);
        EXPECT_EQ(window.ComboBoxDIn->currentIndex(), i.want);
        EXPECT_EQ(deviceState().WatchedDIn.load(), i.want);
    }
    window.setRepetitions(99);
    EXPECT_EQ(window.repetitions(), 10);
    window.setRepetitions(-4);
    EXPECT_EQ(window.repetitions(), 1);

    // Settings addressed with damaged indices stay inside their arrays.
    RelayModuleSettings settings;
    // Relay 9 is limited to 2, the frequency relay, and setting 5 to 1, so the number lands in
    // FreqSetting[1].
    settings.setting(7, 9, 5) = 1.0;
    EXPECT_DOUBLE_EQ(settings.FreqSetting[1], 1.0);
    // There is nothing to compare here; the call only has to return without reaching outside the
    // ratio array.
    settings.updateReturnRatio(-2, 11, 0);

    // Comparisons with NaN are false, so a plain lower and upper test would let it through;
    // clampTime returns its last argument, here 1.0, instead.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_DOUBLE_EQ(RelayFields::clampTime(nan, 0.01, 600, 1.0), 1.0);
    EXPECT_DOUBLE_EQ(RelayFields::clampTime(1e9, 0.01, 600, 1.0), 600.0);
    EXPECT_DOUBLE_EQ(RelayFields::clampTime(-3, 0.01, 600, 1.0), 0.01);

    // Numbers already read (a setup file) go through the same rows.
    struct StoreCase {
        bool delayed;
        const char* field;
        double value;
        bool stored;
        double shows;
    };
    // Finite numbers are limited and stored, so a pause of 1e9 becomes 5.0 in the simple window.
    // NaN and infinity are refused: `stored` is false and the value already there, 1.0, is
    // reported.
    const StoreCase stores[] = {
        {false, "LabeledEditPauza", nan, false, 1.0},
        {false, "LabeledEditPauza", 1e9, true, 5.0},
        {false, "LabeledEditTime", -3, true, 5.0},
        {false, "LabeledEditCount", 1e12, true, 10},
        {false, "LabeledEditCount", -1e12, true, 1},
        {false, "LabeledEditNsr", 1e300, true, 300.0},
        {true, "LabeledEditPauza", -5, true, 1.0}, // raised to the ticked dwells of 1 s
        {true, "LabeledEditTshag1", std::numeric_limits<double>::infinity(), false, 1.0},
        {true, "LabeledEditPike", 1e-9, true, 0.01},
    };
    for (const StoreCase& c : stores) {
        SCOPED_TRACE(c.field);
        RelayModuleSettings values;
        RelayFieldContext context;
        // The rows are tried as for an AC voltage relay, which is why 1e300 in the pick-up field
        // ends at 300.
        context.c = 1;
        context.r = 0;
        const auto& table = c.delayed ? RelayFields::delayedRelayTable() : RelayFields::simpleRelayTable();
        // The two modules start from different defaults, and these must be in place before
        // storing, because a refused number reports the value that the reset left.
        if (c.delayed)
            values.resetDelayed(context.device);
        else
            values.resetSimple(context.device);
        const RelayFieldRow* row = RelayFields::find(table, QString::fromLatin1(c.field));
        ASSERT_NE(row, nullptr);
        const RelayFieldResult result = RelayFields::store(values, *row, c.value, context);
        EXPECT_EQ(result.stored, c.stored);
        EXPECT_DOUBLE_EQ(result.value, c.shows);
    }

    // A device reporting nonsense never makes a maximum 0 or negative.
    RelayDeviceLimits broken;
    // A zero full scale and a NaN ratio would carry over into the maxima they are used for, and a
    // maximum of 0 or NaN fails the comparisons below.
    broken.fullScale[0] = 0;
    broken.dcRatio[1] = std::numeric_limits<float>::quiet_NaN();
    settings.resetDelayed(broken);
    EXPECT_GT(settings.AcMax[0], 0.0f);
    EXPECT_GT(settings.DcMax[1], 0.0f);
}

TEST_F(RelayTemplateTest, TheStageMarksRaiseThePause)
{
    TFormSlowRelays window;
    window.setStageTicked(0, false);
    type(window, "LabeledEditTshag1", QStringLiteral("4"));
    // With its stage unticked the dwell of 4 s does not bind the pause, which stays at 1; ticking
    // the stage afterwards applies the rule at once.
    EXPECT_EQ(shown(window, "LabeledEditPauza"), dec("1.00"));
    window.setStageTicked(0, true);
    EXPECT_EQ(shown(window, "LabeledEditPauza"), dec("4.00"));
    // Switching the kind of relay raises nothing.
    window.Settings.StepTime[1][1][1] = 9.0;
    choose(window, 1, 1);
    EXPECT_EQ(shown(window, "LabeledEditPauza"), dec("4.00"));
}

TEST_F(RelayTemplateTest, WindowRulesWhileARunGoesOn)
{
    struct Case {
        bool delayed;
        uint8_t generationState;
        int activeTestMode;
        bool refused;
    };
    // Closing is refused only when an output runs and the active mode is the window's own number,
    // 3 for simple and 6 for delayed. An idle set, or a run belonging to the other window, lets it
    // close.
    const Case cases[] = {
        {false, genAc, 3, true}, {false, genIdle, 3, false}, {false, genAc, 6, false},
        {true, genAcRamp, 6, true}, {true, genAc, 3, false},
    };
    for (const Case& c : cases) {
        std::unique_ptr<RelayModuleTemplate> window;
        if (c.delayed)
            window = std::make_unique<TFormSlowRelays>();
        else
            window = std::make_unique<TFormSimpleRelays>();
        SCOPED_TRACE(window->className().toStdString() + " mode " + std::to_string(c.activeTestMode));
        EXPECT_EQ(window->moduleNumber(), c.delayed ? 6 : 3);
        // The window is shown while idle and the case's state is set only afterwards, so the state
        // affects the close and the page change and not the opening.
        deviceState().GenerationState = genIdle;
        window->show();
        deviceState().GenerationState = c.generationState;
        deviceState().ActiveTestMode = c.activeTestMode;
        EXPECT_EQ(window->close(), !c.refused);
        // The box is looked up as a child of the window after close() has returned, so refusing
        // must not wait for the user's answer.
        auto* box = window->findChild<QMessageBox*>(QStringLiteral("CantCloseBox"));
        EXPECT_EQ(box != nullptr, c.refused);
        if (box) {
            EXPECT_EQ(box->text(), sharedTexts().CantClose);
        }
        // The page never changes while any output runs.
        window->PageControlMain->setCurrentIndex(1);
        // Unlike closing, this rule ignores whose run it is: the simple window under genAc and
        // mode 6 may close, yet its page stays at 0.
        EXPECT_EQ(window->PageControlMain->currentIndex(), c.generationState == genIdle ? 1 : 0);
    }
}

TEST_F(RelayTemplateTest, GlobalsAndShowingTheWindowWatchItsInput)
{
    {
        TFormSimpleRelays simple;
        TFormSlowRelays delayed;
        // The global pointers are set by construction and must be null again once the block ends,
        // otherwise they would point at destroyed windows.
        EXPECT_EQ(FormSimpleRelays, &simple);
        EXPECT_EQ(FormSlowRelays, &delayed);
        EXPECT_EQ(simple.windowTitle(), QStringLiteral("Простые реле"));
        EXPECT_EQ(delayed.windowTitle(), QStringLiteral("Замедленные реле"));
        EXPECT_EQ(simple.ComboBoxDIn->itemText(0), QStringLiteral("№ 1"));
        // The selector is changed from code before the window is visible, so the WatchedDIn
        // checked below shows that opening the window publishes its choice.
        simple.ComboBoxDIn->setCurrentIndex(2);
        simple.show();
        EXPECT_EQ(deviceState().WatchedDIn.load(), 2);
        EXPECT_EQ(simple.PageControlMain->currentIndex(), 0);
    }
    EXPECT_EQ(FormSimpleRelays, nullptr);
    EXPECT_EQ(FormSlowRelays, nullptr);
}

TEST_F(RelayTemplateTest, GridColumnsHalfWidthNumberColumn)
{
    const std::vector<int> widths = RelayModuleTemplate::gridColumnWidths(440, 6, 1);
    ASSERT_EQ(widths.size(), 6u);
    EXPECT_EQ(widths[0], 39);  // round(440 / 11 - 1)
    // The number column counts as one share and the five others as two, 11 in all: 2 * 440 / 11 is
    // 80, less 1 gives 79.
    for (int col = 1; col < 6; ++col)
        EXPECT_EQ(widths[size_t(col)], 79);
}

// Columns added to the grid after its rows (the hold relay's windings) get
// their cells when written, in the existing rows and in new ones.
TEST_F(RelayTemplateTest, CellsOfColumnsAddedLaterCanBeWritten)
{
    TFormSimpleRelays window;
    QTableWidget* grid = window.StringGridTests;
    const int columns = grid->columnCount();
    window.SetTestGridCell(0, 2, QStringLiteral("2"));
    // Qt adds columns without creating items in them, so item() is null for the new cells until
    // something is written there.
    grid->setColumnCount(columns + 2);
    window.SetTestGridCell(columns, 0, QStringLiteral("head"));
    window.SetTestGridCell(columns + 1, 2, QStringLiteral("0.5"));
    // Row 3 lies beyond the last row written so far, so this write has to add the row as well as
    // the cell.
    window.SetTestGridCell(columns + 1, 3, QStringLiteral("0.6"));
    // The argument order differs: SetTestGridCell takes column then row, while QTableWidget::item
    // takes row then column.
    ASSERT_NE(grid->item(0, columns), nullptr);
    EXPECT_EQ(grid->item(0, columns)->text(), QStringLiteral("head"));
    ASSERT_NE(grid->item(2, columns + 1), nullptr);
    EXPECT_EQ(grid->item(2, columns + 1)->text(), QStringLiteral("0.5"));
    ASSERT_NE(grid->item(3, columns + 1), nullptr);
    EXPECT_EQ(grid->item(3, columns + 1)->text(), QStringLiteral("0.6"));
}

TEST_F(RelayTemplateTest, KeyFiltersOfBothWindows)
{
    struct Case {
        bool delayed;
        const char* field;
        Qt::Key key;
        // Used only in the trace message; the key press itself is made from `key`.
        char text;
        bool beeps;
        const char* after; // the field's text after the key, typed into "1"
    };
    const Case cases[] = {
        {false, "LabeledEditTime", Qt::Key_X, 'x', true, "1"},
        {true, "LabeledEditTramp", Qt::Key_X, 'x', true, "1"},
        {false, "LabeledEditNsr", Qt::Key_Minus, '-', true, "1"},
        // Escape and Delete are editing keys in every field, not typed ones.
        {false, "LabeledEditNsr", Qt::Key_Escape, '\x1b', false, "1"},
        {true, "LabeledEditNsr", Qt::Key_Escape, '\x1b', false, "1"},
        {false, "LabeledEditNsr", Qt::Key_Backspace, '\b', false, ""},
        {false, "LabeledEditNsr", Qt::Key_Delete, '\x7f', false, "1"},
        {true, "LabeledEditNsr", Qt::Key_Delete, '\x7f', false, "1"},
        {false, "LabeledEditCount", Qt::Key_Period, '.', true, "1"},
        {true, "LabeledEditCount", Qt::Key_Comma, ',', true, "1"},
        {true, "LabeledEditCount", Qt::Key_5, '5', false, "15"},
        {true, "LabeledEditNsr", Qt::Key_Period, '.', false, "1."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.delayed ? "delayed " : "simple ") + c.field + " " + c.text);
        std::unique_ptr<RelayModuleTemplate> window;
        if (c.delayed)
            window = std::make_unique<TFormSlowRelays>();
        else
            window = std::make_unique<TFormSimpleRelays>();
        QLineEdit* edit = window->field(QString::fromLatin1(c.field));
        ASSERT_NE(edit, nullptr);
        edit->setText(QStringLiteral("1"));
        // The cursor stands behind the "1", so Backspace empties the field, Delete finds nothing
        // to remove and a typed 5 gives "15".
        edit->setCursorPosition(1);
        // The recorder is created just before the key press, so it holds only the sounds of this
        // one key.
        SoundRecorder sound;
        QTest::keyClick(edit, c.key, Qt::NoModifier);
        EXPECT_EQ(!sound.beeps().empty(), c.beeps);
        // The second condition keeps front() from being called on an empty list when the expected
        // beep did not come.
        if (c.beeps && !sound.beeps().empty()) {
            EXPECT_EQ(sound.beeps().front(), (BeepRecord{600, 100}));
        }
        // The conversion matters for the accepted point: "1." is expected as "1," where the locale
        // writes a comma.
        EXPECT_EQ(edit->text(), dec(c.after));
    }
}

TEST_F(RelayTemplateTest, APageChangeDuringAnOutputBeeps)
{
    TFormSimpleRelays window;
    deviceState().GenerationState = genDc;
    SoundRecorder sound;
    window.PageControlMain->setCurrentIndex(1);
    EXPECT_EQ(window.PageControlMain->currentIndex(), 0);
    // Exactly one beep is allowed, so putting the page back to 0 must not count as another refused
    // change. Being an ASSERT, it also guards the front() below.
    ASSERT_EQ(sound.beeps().size(), 1u);
    EXPECT_EQ(sound.beeps().front(), (BeepRecord{600, 100}));
}

// ---- the limits of the test set that is connected.

#include "RelayScenario.h"

namespace {

using RelayLimitsScenario = RelayScenario;

QString fieldText(RelayModuleTemplate& window, const char* name)
{
    return window.field(QString::fromLatin1(name))->text();
}

// Types into a field and leaves it; the field's text afterwards.
QString typeInto(RelayModuleTemplate& window, const char* name, const QString& text)
{
    // The name must belong to an existing field, since the pointer is used unchecked; setting the
    // text and then calling FieldExit repeats what a user does on leaving it.
    window.field(QString::fromLatin1(name))->setText(text);
    window.FieldExit(QString::fromLatin1(name));
    return fieldText(window, name);
}

// A 150 V test set reports its configuration while the link opens: both
// relay windows lower their voltage maxima and every voltage level,
// setting and nominal value above them; currents, steps and ratios stay.
TEST_F(RelayLimitsScenario, ConfigurationReplyOf150VLowersBothWindows)
{
    // Both windows must exist and be registered before the link opens, because the configuration
    // reply is handed to registered windows while connecting.
    makeWindows();
    for (RelayModuleTemplate* w : {static_cast<RelayModuleTemplate*>(window.get()),
                                   static_cast<RelayModuleTemplate*>(delayed.get())}) {
        RelayModuleSettings& s = w->Settings;
        s.AcSetting[0][0] = 280;
        s.AcLevel[1][0] = 250;
        s.DcSetting[1][0] = 200;
        s.DcLevel[2][0] = 250; // a step is never limited
        s.Nominal[1][0] = 220;
        s.AcSetting[0][1] = 30;
    }
    SimulatorConfig config;
    config.voltageFullScale = 150;
    connect(config);
    // A failed ASSERT inside connect() ends only that function, so the test has to ask for itself
    // before it goes on.
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(state.FullScale[0], 150);

    // The DC maximum is the full scale times a ratio held in the device state, so the expected
    // text is computed from it and not assumed to be 150.
    const QString dcMax = FormatFixed(150.0 * state.DcRatio[0], 5, 2);
    for (RelayModuleTemplate* w : {static_cast<RelayModuleTemplate*>(window.get()),
                                   static_cast<RelayModuleTemplate*>(delayed.get())}) {
        SCOPED_TRACE(w->className().toStdString());
        const RelayModuleSettings& s = w->Settings;
        EXPECT_FLOAT_EQ(s.AcMax[0], 150.0f);
        EXPECT_EQ(fieldText(*w, "LabeledEditUmaxAC"), dec("150.00"));
        EXPECT_EQ(fieldText(*w, "LabeledEditUmaxDC"), dcMax);
        EXPECT_EQ(fieldText(*w, "LabeledEditImaxAC"), dec("40.000"));
        EXPECT_DOUBLE_EQ(s.AcSetting[0][0], 150.0);
        EXPECT_DOUBLE_EQ(s.AcLevel[1][0], 150.0);
        // The start value 200 is cut only if the DC maximum is lower, hence the smaller of the two
        // is expected.
        EXPECT_DOUBLE_EQ(s.DcSetting[1][0], std::min(200.0, double(s.DcMax[0])));
        EXPECT_DOUBLE_EQ(s.DcLevel[2][0], 250.0);
        EXPECT_DOUBLE_EQ(s.Nominal[1][0], 150.0);
        EXPECT_DOUBLE_EQ(s.AcSetting[0][1], 30.0);
        // The test page of the AC voltage relay shows the lowered values.
        EXPECT_EQ(fieldText(*w, "LabeledEditNsr"), dec("150.00"));
        EXPECT_EQ(fieldText(*w, "LabeledEditNstop"), dec("150.00"));

        // kU 2 doubles what an AC setting may reach on this test set.
        EXPECT_EQ(typeInto(*w, "LabeledEditUtrans", dec("2")), dec("2.000"));
        // The limit is now 150 * 2 = 300, so 700 stops there, where the 300 V set of the earlier
        // test allowed 600.
        EXPECT_EQ(typeInto(*w, "LabeledEditNsr", dec("700")), dec("300.00"));
    }
}

} // namespace

// The grid shows its whole texts: the average row's caption in the narrow
// number column and every header, in both relay windows; the protocol's
// table keeps the grid's laid-out proportions.
TEST(RelayGridRoom, EveryCellTextFitsItsColumn)
{
    // This test has no fixture, so it has to provide the application object itself before the
    // first window.
    widgetApplication();
    TFormSimpleRelays simple;
    // Declared before the window that is given it, so the clock is destroyed after that window.
    VirtualClock clock;
    TFormSlowRelays slow(clock);
    for (RelayModuleTemplate* window : {static_cast<RelayModuleTemplate*>(&simple),
                                        static_cast<RelayModuleTemplate*>(&slow)}) {
        SCOPED_TRACE(window->metaObject()->className());
        QTableWidget* grid = window->StringGridTests;
        // Taken before the average row is written, so the last check can show that filling the
        // grid does not change the proportions given to the protocol.
        const std::vector<int> laidOut = window->protocolColumnWidths();
        ASSERT_EQ(int(laidOut.size()), grid->columnCount());
        window->SetTestGridCell(0, 3, sharedTexts().AverageValue);
        const QFontMetrics metrics = grid->fontMetrics();
        for (int row = 0; row < grid->rowCount(); ++row)
            for (int col = 0; col < grid->columnCount(); ++col) {
                const QTableWidgetItem* item = grid->item(row, col);
                // Cells never written have no item, and an empty text needs no room.
                if (!item || item->text().isEmpty())
                    continue;
                SCOPED_TRACE(item->text().toStdString());
                // The extra 8 pixels leave room for the margins beside the text, so a column
                // exactly as wide as its text fails.
                EXPECT_GE(grid->columnWidth(col), metrics.horizontalAdvance(item->text()) + 8);
            }
        EXPECT_EQ(window->protocolColumnWidths(), laidOut);
    }
}

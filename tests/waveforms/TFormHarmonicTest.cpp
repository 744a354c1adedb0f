// The harmonics window without a link: its fields and limits, the component
// grids as the user edits them, the mains frequency, the close and page
// rules and the texts.

#include "FieldGeometry.h"

#include "app/SharedTexts.h"
#include "common/IniFile.h"
#include "common/Numbers.h"
#include "device/DeviceState.h"
#include "app/TFrameD.h"
#include "platform/Sound.h"
#include "waveforms/TFormHarmonic.h"
#include "waveforms/WaveformChart.h"

#include "support/DeviceStateReset.h"
#include "support/HangGuard.h"
#include "support/RecordingDialogs.h"
#include "support/WidgetApp.h"

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

namespace {

// Gives each test a fresh TFormHarmonic over a reset device state. Tests drive it by calling the
// window's own handlers or by sending real key and mouse events, then compare the stored values,
// the shown texts, the curves and the recorded beeps and boxes.
class HarmonicWindow : public ::testing::Test {
protected:
    HarmonicWindow()
    {
        // The application has to exist before any widget is made. The C locale and the reset
        // device state come before the window, because the expected start texts, such as "300.00",
        // need the point as separator and the default device limits.
        widgetApplication();
        QLocale::setDefault(QLocale::c());
        resetDeviceState();
        window = std::make_unique<TFormHarmonic>();
    }
    ~HarmonicWindow() override
    {
        // The window goes first, while the texts and device state it was built on are still as the
        // test left them. The shared texts, the device state and the locale are global to the
        // process, so they are put back for the next test.
        window.reset();
        sharedTexts().resetToBuiltIn();
        resetDeviceState();
        QLocale::setDefault(QLocale::system());
    }

    QLineEdit* edit(const char* name) const { return window->field(QString::fromLatin1(name)); }
    // Types a text and confirms it with Enter (enter) or by leaving the field.
    QString type(const char* name, const QString& text, bool enter = true)
    {
        // Setting the text alone commits nothing. FieldAccepted parses it, limits it, stores it
        // and writes the field again, so the returned text is the normalised one: "99.999" in
        // LabeledEditUmaxAC comes back as "100.00".
        edit(name)->setText(text);
        window->FieldAccepted(QString::fromLatin1(name), enter);
        return edit(name)->text();
    }
    QTableWidget* gridU() const { return window->StringGridHarmU; }
    QString cell(int column, int row) const
    {
        // Rows count from 1 here, as in the window's own grid methods, while QTableWidget counts
        // from 0. A cell without an item gives a null string, which compares equal to "".
        const QTableWidgetItem* item = gridU()->item(row - 1, column);
        return item ? item->text() : QString();
    }
    // Opens the editor of a cell of the voltage grid, types keys into it
    // and closes it with Enter, as the user does.
    void typeIntoCell(int column, int row, const QString& keys)
    {
        // F2 edits the current cell, so that is set first. The editor is then found as the focused
        // widget, which needs a shown and active window: call showTestPage() before this helper.
        gridU()->setCurrentCell(row - 1, column);
        gridU()->setFocus();
        QTest::keyClick(gridU(), Qt::Key_F2);
        QWidget* editor = QApplication::focusWidget();
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(qobject_cast<QLineEdit*>(editor));
        // With the old text selected, the first key replaces it instead of adding to it.
        static_cast<QLineEdit*>(editor)->selectAll();
        QTest::keyClicks(editor, keys);
        QTest::keyClick(editor, Qt::Key_Return);
    }
    void showTestPage()
    {
        window->PageControlMain->setCurrentWidget(window->TabSheetTest);
        window->show();
        window->activateWindow();
        // Activation is asynchronous on most platforms, and keyboard focus follows the active
        // window. The wait ends as soon as the window is active, at the latest after HangGuardMs.
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == window.get(); }, HangGuardMs));
    }
    // Points at channel 0's set curve without owning it. Tests compare the address before and
    // after an action: the same address means that the channel was not rebuilt.
    const CurveValues* setCurveU() const { return window->series(0).setCurve.get(); }

    // Both recorders are declared before the window, so they outlive it when the members are
    // destroyed.
    SoundRecorder sounds;
    RecordingDialogs dialogs;
    std::unique_ptr<TFormHarmonic> window;
};

// ---- construction.

TEST_F(HarmonicWindow, StartsIdleWithTheDeviceMaximaAndEmptyChannels)
{
    EXPECT_EQ(window->Tag, 10);
    EXPECT_FALSE(window->BitBtnStart->isEnabled());
    EXPECT_EQ(window->BitBtnLoad->text(), sharedTexts().UpLoad);
    EXPECT_EQ(window->PageControlMain->currentWidget(), window->TabSheetConfig);
    for (const char* name : {"StringGridHarmU", "ChartI", "ImageFormula", "DFrameProgram", "FrameD", "PanelMaxs",
                             "N1", "N2", "LabeledEditUtransLabel"})
        EXPECT_TRUE(window->findChild<QObject*>(QString::fromLatin1(name))) << name;
    EXPECT_FALSE(edit("LabeledEditFazU")->isVisibleTo(window.get()));
    EXPECT_EQ(edit("LabeledEditUmaxAC")->text(), "300.00");
    EXPECT_EQ(edit("LabeledEditImaxAC")->text(), "40.000");
    EXPECT_EQ(edit("LabeledEditItrans")->text(), "1.000");
    EXPECT_EQ(edit("LabeledEditI")->text(), "0.000");
    EXPECT_EQ(edit("LabeledEditUf")->text(), "50.00");
    EXPECT_EQ(edit("LabeledEditT")->text(), "1.00");
    // A channel without components still shows one row, left blank. The first component added
    // fills this row instead of appending another.
    EXPECT_EQ(gridU()->rowCount(), 1);
    EXPECT_EQ(gridU()->columnCount(), 5);
    const QStringList headers{"", "A, %", "N", "Phi, °", "k, 1/с"};
    for (int column = 0; column < 5; ++column)
        EXPECT_EQ(gridU()->horizontalHeaderItem(column)->text(), headers[column]);
    // W / 9 and 2 W / 9 less the grid line: column 0 half as wide as the others.
    EXPECT_NEAR(2 * (gridU()->columnWidth(0) + 1), gridU()->columnWidth(1) + 1, 1);
    // A channel without components plays zeros over the whole test time.
    ASSERT_EQ(window->series(0).setPoints(), 10000u);
    // The 10000 points are the test time of 1.00 s divided by the tick of 0.0001 s.
    EXPECT_EQ(*std::max_element(setCurveU()->begin(), setCurveU()->end()), 0.0);
    // Curve 0 of a chart is the set curve and curve 1 the result. Component curves follow from
    // index 2, so the count is 2 plus the number of components.
    EXPECT_EQ(window->ChartU->curveCount(), 2);
    EXPECT_TRUE(window->ChartU->curve(0)->visible());
    EXPECT_FALSE(window->ChartU->curve(1)->visible());
    EXPECT_TRUE(window->N1->isChecked());
}

// ---- fields.

struct FieldCase {
    // Object name of the edit, which FieldAccepted also uses to tell which field was confirmed.
    const char* name;
    const char* typed;
    // Text expected in the field after limiting and formatting.
    const char* shown;
    // The stored value afterwards.
    std::function<double(const TFormHarmonic&)> value;
    double expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in FieldCase's namespace.
// Without it a failing case would be printed as raw bytes.
void PrintTo(const FieldCase& c, std::ostream* os)
{
    *os << c.name << " <- " << c.typed;
}

class HarmonicFields : public HarmonicWindow, public ::testing::WithParamInterface<FieldCase> {};

TEST_P(HarmonicFields, LimitStoreAndShow)
{
    const FieldCase& c = GetParam();
    // Enter and leaving the field must give the same result for each row of the table.
    for (bool enter : {true, false}) {
        // A new window brings the defaults back for the second pass. Otherwise a row that expects
        // the old value to be kept, such as "0.005" giving 300.00, would start from what the first
        // pass stored.
        window = std::make_unique<TFormHarmonic>();
        EXPECT_EQ(type(c.name, QString::fromLatin1(c.typed), enter), QString::fromLatin1(c.shown)) << enter;
        // The stored value is checked apart from the text, since formatting could hide a
        // difference: for "99.999" the value itself must be 100.0, not 99.999 shown rounded.
        EXPECT_NEAR(c.value(*window), c.expected, 1e-9) << enter;
    }
}

// Index 0 is the voltage channel and index 1 the current channel in these arrays, as in series()
// and Harmonics.
double maxU(const TFormHarmonic& w) { return w.Maxima[0]; }
double maxI(const TFormHarmonic& w) { return w.Maxima[1]; }
double ratioU(const TFormHarmonic& w) { return w.Ratios[0]; }
double ratioI(const TFormHarmonic& w) { return w.Ratios[1]; }
double amplitudeU(const TFormHarmonic& w) { return w.Amplitudes[0]; }
double amplitudeI(const TFormHarmonic& w) { return w.Amplitudes[1]; }
double frequencyU(const TFormHarmonic& w) { return w.Frequencies[0]; }
double testTime(const TFormHarmonic& w) { return w.TestTime; }

// The rows fix the limits at their edges. 0.005 is too small for the voltage maximum but valid for
// the current one. Ratios end at 0.1 or 0.05 below and at 10 above, frequencies run from 1 to 1000
// and the test time from 0 to 1000. An amplitude is capped by the channel's maximum, here 400 to
// 300. Except for the maxima, a value that is too low is raised to the limit instead of being
// dropped.
INSTANTIATE_TEST_SUITE_P(
    Table, HarmonicFields,
    ::testing::Values(
        // A maximum below its minimum keeps the old one; above the device's becomes it.
        FieldCase{"LabeledEditUmaxAC", "0.005", "300.00", maxU, 300.0},
        FieldCase{"LabeledEditImaxAC", "0.005", "0.005", maxI, 0.005},
        FieldCase{"LabeledEditImaxAC", "0.0004", "40.000", maxI, 40.0},
        FieldCase{"LabeledEditUmaxAC", "500", "300.00", maxU, 300.0},
        FieldCase{"LabeledEditUmaxAC", "99.999", "100.00", maxU, 100.0},
        FieldCase{"LabeledEditUtrans", "0.1", "0.100", ratioU, 0.1},
        FieldCase{"LabeledEditUtrans", "0.05", "0.100", ratioU, 0.1},
        FieldCase{"LabeledEditItrans", "0.05", "0.050", ratioI, 0.05},
        FieldCase{"LabeledEditItrans", "0.01", "0.050", ratioI, 0.05},
        FieldCase{"LabeledEditItrans", "25", "10.000", ratioI, 10.0},
        FieldCase{"LabeledEditU", "400", "300.00", amplitudeU, 300.0},
        FieldCase{"LabeledEditI", "12.5", "12.500", amplitudeI, 12.5},
        FieldCase{"LabeledEditUf", "5000", "1000.00", frequencyU, 1000.0},
        FieldCase{"LabeledEditUf", "0.5", "1.00", frequencyU, 1.0},
        FieldCase{"LabeledEditT", "2000", "1000.00", testTime, 1000.0},
        FieldCase{"LabeledEditT", "0", "0.00", testTime, 0.0},
        // A text that does not parse keeps the value.
        FieldCase{"LabeledEditU", "", "0.00", amplitudeU, 0.0}));

// The test time field has room for its longest value.
TEST_F(HarmonicWindow, TheTestTimeFieldShowsItsLongestValueWhole)
{
    // The page is laid out before the room in the field is measured; a hidden page need not have
    // its final sizes yet.
    showTestPage();
    EXPECT_EQ(type("LabeledEditT", QStringLiteral("2000")), "1000.00");
    EXPECT_TRUE(showsWhole(edit("LabeledEditT"), QStringLiteral("1000.00"))) << textRoom(edit("LabeledEditT"));
}

// With a ratio of 10 the amplitudes reach seven characters.
TEST_F(HarmonicWindow, TheAmplitudeFieldsShowTheirLongestValuesWhole)
{
    // The ratios come first because an amplitude may reach the maximum times the ratio: 300 * 10 =
    // 3000 and 40 * 10 = 400. Typed before them, 3000 would be cut to 300.
    type("LabeledEditUtrans", QStringLiteral("10"));
    type("LabeledEditItrans", QStringLiteral("10"));
    showTestPage();
    EXPECT_EQ(type("LabeledEditU", QStringLiteral("3000")), "3000.00");
    EXPECT_EQ(type("LabeledEditI", QStringLiteral("400")), "400.000");
    EXPECT_TRUE(showsWhole(edit("LabeledEditU"), QStringLiteral("3000.00"))) << textRoom(edit("LabeledEditU"));
    EXPECT_TRUE(showsWhole(edit("LabeledEditI"), QStringLiteral("400.000"))) << textRoom(edit("LabeledEditI"));
}

// Each component grid shows four components whole at the window's size.
TEST_F(HarmonicWindow, TheComponentGridsShowFourComponentsWhole)
{
    // ButtonAddHarmUClick serves both grids; its argument picks the channel. Four calls must give
    // four rows, not five, since the first one uses the blank row.
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < 4; ++i)
            window->ButtonAddHarmUClick(channel);
    showTestPage();
    for (QTableWidget* grid : {window->StringGridHarmU, window->StringGridHarmI}) {
        ASSERT_EQ(grid->rowCount(), 4);
        EXPECT_EQ(wholeRowsShown(grid), 4) << grid->viewport()->height();
    }
}

TEST_F(HarmonicWindow, EnterRebuildsAnUnchangedAmplitudeLeavingDoesNot)
{
    const CurveValues* before = setCurveU();
    // The text equals the one shown, so leaving the field has nothing to apply and the curve
    // object stays. Enter on the same text still asks for a rebuild, which replaces the object.
    type("LabeledEditU", QStringLiteral("0.00"), false);
    EXPECT_EQ(setCurveU(), before);
    type("LabeledEditU", QStringLiteral("0.00"), true);
    EXPECT_NE(setCurveU(), before);
}

TEST_F(HarmonicWindow, ATestSetOfLowerFullScaleLowersTheMaximumAndTheAmplitudeAndRebuilds)
{
    window->ButtonAddHarmUClick(0);
    // Written straight into the model, so the curve does not follow until something rebuilds it;
    // confirming the amplitude below does. After the visibility flag come A, N, Phi and k.
    window->Harmonics[0][0] = THarmonic{false, 100, 1, 90, 0}; // the peak at t = 0
    type("LabeledEditU", QStringLiteral("200"));
    // The amplitude is an effective value, so the peak is 200 * sqrt(2) = 282.84. That is still
    // below the maximum of 300 and therefore not cut.
    EXPECT_NEAR(window->series(0).setCurve->front(), 200 * std::sqrt(2.0), 1e-9);

    // The new limit is 125 * 1.4 = 175. 1.4f is not exactly 1.4, hence the tolerance of 1e-4.
    // Nothing changes in the window until ApplyDeviceLimits reads these values.
    deviceState().FullScale[0] = 125;
    deviceState().DcRatio[0] = 1.4f;
    window->ApplyDeviceLimits();
    EXPECT_NEAR(window->Maxima[0], 175.0, 1e-4);
    EXPECT_NEAR(window->Amplitudes[0], 175.0, 1e-4);
    EXPECT_EQ(edit("LabeledEditUmaxAC")->text(), "175.00");
    EXPECT_EQ(edit("LabeledEditU")->text(), "175.00");
    // The set curve is held within the new maximum.
    EXPECT_NEAR(window->series(0).setCurve->front(), 175.0, 1e-4);
}

TEST_F(HarmonicWindow, TheTestTimeIsFrozenWhileTheRunLocksTheChannels)
{
    // The disabled panel is what marks the channels as locked. The time field has to hold against
    // three ways in: a key, a text set from outside and a direct FieldAccepted.
    window->PanelLeft->setEnabled(false);
    edit("LabeledEditT")->setFocus();
    QTest::keyClick(edit("LabeledEditT"), Qt::Key_5);
    EXPECT_EQ(edit("LabeledEditT")->text(), "1.00");
    edit("LabeledEditT")->setText(QStringLiteral("7")); // a paste
    EXPECT_EQ(edit("LabeledEditT")->text(), "1.00");
    window->FieldAccepted(QStringLiteral("LabeledEditT"), true);
    EXPECT_EQ(window->TestTime, 1.0);
    window->PanelLeft->setEnabled(true);
    EXPECT_EQ(type("LabeledEditT", QStringLiteral("2")), "2.00");
    // Both channels share the test time, so channel 1 is rebuilt too: 2 s at 0.0001 s make 20000
    // points.
    EXPECT_EQ(window->series(1).setPoints(), 20000u);
}

// ---- grids.

TEST_F(HarmonicWindow, TypedCellsAreTakenByTheRepeatedTextAndRebuildTheChannel)
{
    showTestPage();
    window->ButtonAddHarmUClick(0);
    EXPECT_EQ(cell(1, 1), "0.00");
    // Goes through a real editor: the text reaches the model by way of StringGridHarmUSetEditText,
    // and the cell is then rewritten with two decimals.
    typeIntoCell(1, 1, QStringLiteral("50"));
    EXPECT_EQ(window->Harmonics[0][0].A, 50.0);
    EXPECT_EQ(cell(1, 1), "50.00");
    typeIntoCell(2, 1, QStringLiteral("1,5")); // ',' becomes the separator
    EXPECT_EQ(window->Harmonics[0][0].N, 1.5);
    EXPECT_EQ(cell(2, 1), "1.50");
    typeIntoCell(4, 1, QStringLiteral("-2"));
    EXPECT_EQ(window->Harmonics[0][0].k, -2.0);
    // Text that does not parse restores the component's value.
    typeIntoCell(3, 1, QStringLiteral("-"));
    // A lone "-" passes the key filter, since it may start a number, but is no number itself. The
    // model keeps 0 and the cell is written again from it.
    EXPECT_EQ(window->Harmonics[0][0].Phi, 0.0);
    EXPECT_EQ(cell(3, 1), "0.00");
}

TEST_F(HarmonicWindow, AKeystrokeThatRepeatsTheLastReportedTextIsTakenAtOnce)
{
    window->ButtonAddHarmUClick(0);
    window->ButtonAddHarmUClick(1);
    // The first "7" is only remembered. The second equals the remembered text and is therefore
    // applied to channel 1.
    window->StringGridHarmUSetEditText(1, 1, 1, QStringLiteral("7"));
    window->StringGridHarmUSetEditText(1, 1, 1, QStringLiteral("7"));
    EXPECT_EQ(window->Harmonics[1][0].A, 7.0);
    // The other grid shares the text: its first "7" is applied.
    const CurveValues* before = setCurveU();
    window->StringGridHarmUSetEditText(0, 2, 1, QStringLiteral("7"));
    EXPECT_EQ(window->Harmonics[0][0].N, 7.0);
    EXPECT_NE(setCurveU(), before);
    // "4" differs from the remembered "7", so it is only remembered in turn and Phi stays 0.
    window->StringGridHarmUSetEditText(0, 3, 1, QStringLiteral("4"));
    EXPECT_EQ(window->Harmonics[0][0].Phi, 0.0);
}

TEST_F(HarmonicWindow, OnlyTheNumberCellsOfAChannelWithComponentsOpenAnEditor)
{
    // The blank row of an empty channel has no component behind it that an edit could go to.
    EXPECT_FALSE(window->StringGridHarmUSelectCell(0, 1, 1));
    window->ButtonAddHarmUClick(0);
    // Column 0 holds the component's number and its visibility mark, which are not typed.
    EXPECT_FALSE(window->StringGridHarmUSelectCell(0, 0, 1));
    for (int column = 1; column <= 4; ++column)
        EXPECT_TRUE(window->StringGridHarmUSelectCell(0, column, 1));
    // Channel 0 has a component by now, but the rule looks at the grid's own channel, and channel
    // 1 is still empty.
    EXPECT_FALSE(window->StringGridHarmUSelectCell(1, 1, 1));
}

struct KeyCase {
    QChar key;
    // The character handed on to the editor, possibly replaced; nullopt means the key is
    // swallowed.
    std::optional<QChar> passed;
    bool beeps;
};

TEST_F(HarmonicWindow, KeyRule)
{
    // Both ',' and '.' become the locale's separator. Backspace, QChar(8), passes. Space is
    // swallowed without a beep, while 'e' and '+' are refused with one, although they can occur in
    // a number's text.
    const KeyCase cases[] = {
        {u',', QChar(u'.'), false}, {u'.', QChar(u'.'), false}, {u'-', QChar(u'-'), false},
        {u'7', QChar(u'7'), false}, {QChar(8), QChar(8), false}, {u' ', std::nullopt, false},
        {u'e', std::nullopt, true}, {u'+', std::nullopt, true},
    };
    for (const KeyCase& c : cases) {
        sounds.clear();
        EXPECT_EQ(window->StringGridHarmUKeyPress(0, c.key), c.passed) << int(c.key.unicode());
        EXPECT_EQ(sounds.beeps().size(), c.beeps ? 1u : 0u) << int(c.key.unicode());
    }
    // The window was built under the C locale, so this shows that the separator is looked up at
    // each key and not kept from construction.
    QLocale::setDefault(QLocale(QLocale::Russian));
    EXPECT_EQ(window->StringGridHarmUKeyPress(0, u'.'), QChar(u','));
}

// A rebuild hands the new curves to the chart's component curves there are:
// only a change in their number adds or removes one.
TEST_F(HarmonicWindow, ARebuildKeepsTheComponentCurves)
{
    for (int i = 0; i < 3; ++i)
        window->ButtonAddHarmUClick(0);
    // Set directly in the model; the chart curve takes it over in BuildChannelSeries.
    window->Harmonics[0][1].Visible = true;
    // Index 3 is the second component, after the set curve, the result and the first component.
    const EnvelopeCurve* second = window->ChartU->curve(3);
    const CurveSource* before = second->source().get();
    window->BuildChannelSeries(0);
    ASSERT_EQ(window->ChartU->curveCount(), 5);
    EXPECT_EQ(window->ChartU->curve(3), second);
    EXPECT_NE(second->source().get(), before);
    // The chart and the channel's series share one source object, so the curve draws what the
    // rebuild has just produced.
    EXPECT_EQ(second->source(), window->series(0).components[1]);
    EXPECT_TRUE(second->visible());
    EXPECT_FALSE(window->ChartU->curve(2)->visible());
}

TEST_F(HarmonicWindow, AddAndDeleteKeepOneRowAndRenumber)
{
    for (int i = 0; i < 3; ++i)
        window->ButtonAddHarmUClick(0);
    EXPECT_EQ(gridU()->rowCount(), 3);
    EXPECT_EQ(window->Harmonics[0].size(), 3u);
    EXPECT_EQ(window->ChartU->curveCount(), 5);
    EXPECT_EQ(cell(4, 3), "0.00");
    window->Harmonics[0][2].A = 30;
    // Qt's row 1 is the second component. Deleting it moves the one with A = 30 from index 2 to
    // index 1, and column 0 is numbered again from 1.
    gridU()->setCurrentCell(1, 1);
    window->ButtonDeleteHarmUClick(0);
    EXPECT_EQ(gridU()->rowCount(), 2);
    ASSERT_EQ(window->Harmonics[0].size(), 2u);
    EXPECT_EQ(window->Harmonics[0][1].A, 30.0);
    EXPECT_EQ(cell(0, 1), "1");
    EXPECT_EQ(cell(0, 2), "2");
    EXPECT_EQ(window->ChartU->curveCount(), 4);
    window->ButtonDeleteHarmUClick(0);
    window->ButtonDeleteHarmUClick(0);
    EXPECT_EQ(gridU()->rowCount(), 1);
    EXPECT_TRUE(window->Harmonics[0].empty());
    // Deleting the last component blanks the row instead of removing it.
    EXPECT_EQ(cell(1, 1), "");
    EXPECT_EQ(window->ChartU->curveCount(), 2);
    window->ButtonDeleteHarmUClick(0); // nothing left: the row stays
    EXPECT_EQ(gridU()->rowCount(), 1);
}

TEST_F(HarmonicWindow, SpaceEnterAndDoubleClickToggleACurveWithoutTouchingTheSetCurve)
{
    showTestPage();
    window->ButtonAddHarmUClick(0);
    window->ButtonAddHarmUClick(0);
    const CurveValues* before = setCurveU();
    gridU()->setFocus();
    // Row 1 in column 0 stands for the second component, which is curve 3 of the chart.
    gridU()->setCurrentCell(1, 0);
    QTest::keyClick(gridU(), Qt::Key_Space);
    EXPECT_TRUE(window->Harmonics[0][1].Visible);
    EXPECT_TRUE(window->ChartU->curve(3)->visible());
    EXPECT_FALSE(window->ChartU->curve(2)->visible());
    QTest::keyClick(gridU(), Qt::Key_Return);
    EXPECT_FALSE(window->Harmonics[0][1].Visible);
    const QRect rect = gridU()->visualItemRect(gridU()->item(1, 0));
    // The click puts the press on this cell first; Qt's item views expect a double click on the
    // item pressed last.
    QTest::mouseClick(gridU()->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(gridU()->viewport(), Qt::LeftButton, {}, rect.center());
    EXPECT_TRUE(window->Harmonics[0][1].Visible);
    // The visibility mark is the item's decoration in column 0.
    EXPECT_FALSE(gridU()->item(1, 0)->data(Qt::DecorationRole).isNull());
    // Space in a number column toggles nothing.
    gridU()->setCurrentCell(1, 2);
    QTest::keyClick(gridU(), Qt::Key_Space);
    EXPECT_TRUE(window->Harmonics[0][1].Visible);
    // The address is unchanged after all the toggles: visibility decides what is drawn, not what
    // is summed, so no rebuild is needed.
    EXPECT_EQ(setCurveU(), before);
    EXPECT_TRUE(sounds.beeps().empty());
}

TEST_F(HarmonicWindow, AHiddenComponentCountsInTheSumAndIsLimitedOnlyThere)
{
    // Values written past the fields take effect only with the BuildChannelSeries call below.
    window->Amplitudes[0] = 100;
    window->Maxima[0] = 120;
    for (int i = 0; i < 2; ++i) {
        window->ButtonAddHarmUClick(0);
        window->Harmonics[0][size_t(i)] = THarmonic{i == 0, 100, 1, 0, 0};
    }
    window->BuildChannelSeries(0);
    const CurveValues& set = *setCurveU();
    // Each component peaks at 100 * sqrt(2) = 141.42, so the two together would reach 282.84 and
    // the set curve is cut to +-120. Exact comparison works because a cut sample is the bound
    // itself. The component's own curve keeps its 141.42, above the maximum.
    EXPECT_EQ(*std::max_element(set.begin(), set.end()), 120.0);
    EXPECT_EQ(*std::min_element(set.begin(), set.end()), -120.0);
    const EnvelopeCurve* component = window->ChartU->curve(2);
    double lo = 0, hi = 0;
    component->source()->valueRange(0, component->pointCount(), lo, hi);
    EXPECT_NEAR(hi, 100 * std::sqrt(2.0), 1e-3);
    EXPECT_TRUE(component->visible());
    EXPECT_FALSE(window->ChartU->curve(3)->visible());
}

// ---- hooks.

TEST_F(HarmonicWindow, MainsSynchronisationHoldsTheFrequencyFields)
{
    // The code is the frequency as a fraction of 10000 Hz scaled to 2^32: 49.5 Hz gives 21260088.
    // One step is about 2.3e-6 Hz, so rounding to the nearest costs less than the 1e-6 wanted
    // below and near 1.2e-6 at worst for other frequencies.
    const uint32_t code = uint32_t(std::lround(49.5 * 4294967296.0 / 10000.0));
    // A code of 0 carries no measured frequency: the fields are locked, but the 50 Hz already set
    // stays.
    window->OnMainsFrequency(0, true);
    EXPECT_FALSE(edit("LabeledEditUf")->isEnabled());
    EXPECT_FALSE(edit("LabeledEditIf")->isEnabled());
    EXPECT_EQ(window->Frequencies[0], 50.0);
    window->OnMainsFrequency(code, true);
    EXPECT_NEAR(window->Frequencies[0], 49.5, 1e-6);
    EXPECT_NEAR(window->Frequencies[1], 49.5, 1e-6);
    EXPECT_EQ(edit("LabeledEditIf")->text(), "49.50");
    window->OnMainsFrequency(0, false);
    EXPECT_TRUE(edit("LabeledEditUf")->isEnabled());
    // Switching the synchronisation off unlocks the fields and leaves the last mains frequency in
    // them; it does not return to 50.
    EXPECT_NEAR(window->Frequencies[0], 49.5, 1e-6);
}

TEST_F(HarmonicWindow, ANewTimeFactorChangesTheTick)
{
    deviceState().TimeFactor = 2.0;
    window->OnTimeFactorChanged();
    // Runs pending events before the check, so that work posted to the event loop is done by then.
    QCoreApplication::processEvents();
    // The basic tick of 0.0001 s times 2. The test time stays 1 s, so the number of points halves
    // to 5000.
    EXPECT_EQ(window->Tick, 0.0002);
    EXPECT_EQ(window->series(0).setPoints(), 5000u);
}

TEST_F(HarmonicWindow, ViewSwitchShowsSetOrResultCurves)
{
    window->N2->trigger();
    EXPECT_EQ(window->viewTag(), 1);
    // The switch shows one of the two main curves and hides the other; index 0 is the set curve,
    // index 1 the result.
    EXPECT_FALSE(window->ChartI->curve(0)->visible());
    EXPECT_TRUE(window->ChartI->curve(1)->visible());
    window->N1->trigger();
    EXPECT_EQ(window->viewTag(), 0);
    EXPECT_TRUE(window->ChartI->curve(0)->visible());
}

TEST_F(HarmonicWindow, ChartColoursFollowTheSettings)
{
    window->ButtonAddHarmUClick(1);
    ChartColors colors{Qt::green, Qt::cyan, Qt::black, Qt::magenta, Qt::red, Qt::gray};
    window->ApplyChartColors(colors);
    EXPECT_EQ(window->ChartU->curve(1)->pen().color(), QColor(Qt::green));
    EXPECT_EQ(window->ChartI->curve(0)->pen().color(), QColor(Qt::cyan));
    EXPECT_EQ(window->ChartI->curve(2)->pen().color(), QColor(Qt::magenta));
    // A component added after the colours were applied must get them as well, so the window has to
    // remember them and not just repaint the curves it has.
    window->ButtonAddHarmUClick(1);
    EXPECT_EQ(window->ChartI->curve(3)->pen().color(), QColor(Qt::magenta));
}

// ---- close and page rules.

TEST_F(HarmonicWindow, ClosingAndPageChangesAreRefusedWhileLoadedOrPlaying)
{
    window->show();
    deviceState().GenerationState = genWaveformHarmonic;
    deviceState().ActiveTestMode = 10;
    sounds.clear();
    // In mode 10 each refusal gives a beep and no message box. The close makes the first beep and
    // the page change below the second.
    EXPECT_FALSE(window->close());
    window->PageControlMain->setCurrentWidget(window->TabSheetTest);
    // The tab widget is back on the old page, so a refused change leaves no trace.
    EXPECT_EQ(window->PageControlMain->currentWidget(), window->TabSheetConfig);
    EXPECT_EQ(sounds.beeps(), (std::vector<BeepRecord>{{600, 100}, {600, 100}}));
    EXPECT_TRUE(dialogs.boxes.empty());

    // Mode 11 refuses the close as well, but tells the user with a message box.
    deviceState().ActiveTestMode = 11;
    EXPECT_FALSE(window->close());
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, sharedTexts().CantClose);

    deviceState().ActiveTestMode = 3; // another module's run
    EXPECT_TRUE(window->close());
}

TEST_F(HarmonicWindow, AnUploadRefusesTheCloseAndALockedPanelThePage)
{
    window->show();
    // The disabled FrameD is what the window takes as a running upload.
    window->FrameD->setEnabled(false);
    EXPECT_FALSE(window->close());
    window->FrameD->setEnabled(true);
    window->PanelLeft->setEnabled(false);
    window->PageControlMain->setCurrentWidget(window->TabSheetTest);
    EXPECT_EQ(window->PageControlMain->currentWidget(), window->TabSheetConfig);
    EXPECT_EQ(sounds.beeps().size(), 2u);
    // The locked panel, which has just refused the page change, does not hold back the close. The
    // two beeps come from the refused close and the refused page change.
    EXPECT_TRUE(window->close());
}

TEST_F(HarmonicWindow, EscPressesCancelWhileLoadedAndStopWhilePlaying)
{
    // The spies count clicks on the buttons, so the test sees which button Esc presses, whatever
    // the click then leads to.
    QSignalSpy loads(window->BitBtnLoad, &QPushButton::clicked);
    QSignalSpy starts(window->BitBtnStart, &QPushButton::clicked);
    showTestPage();
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_EQ(loads.count() + starts.count(), 0);
    // The load button now acts as Cancel. The start button is enabled too, yet Esc must press only
    // the first.
    window->SetLoadButton(true);
    window->SetStartEnabled(true);
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_EQ(loads.count(), 1);
    // With the start button turned into Stop, it takes precedence: the load button still acts as
    // Cancel but gets no further click.
    window->SetStartButton(QStringLiteral("BitBtnStart"), true);
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_EQ(loads.count(), 1);
    EXPECT_EQ(starts.count(), 1);
}

// ---- texts.

TEST_F(HarmonicWindow, ALanguageRenamesTheWindowAndKeepsWhatItLacks)
{
    IniFile language;
    ASSERT_TRUE(language.loadFromFile(QStringLiteral(KELVARY_SOURCE_DIR "/Languages/English.ini")));
    // The shared texts are loaded first because the window composes some of its own from them,
    // such as "k, 1/" followed by the unit of seconds.
    sharedTexts().loadLanguage(language);
    window->LoadLanguage(language);
    EXPECT_EQ(window->windowTitle(), "Harmonics");
    EXPECT_EQ(window->GroupBoxU->title(), "Voltage");
    EXPECT_EQ(window->GroupBoxI->title(), "Current");
    EXPECT_EQ(window->ButtonDeleteHarmI->text(), "Delete");
    EXPECT_EQ(window->N2->text(), "Test result");
    EXPECT_EQ(window->BitBtnLoad->text(), sharedTexts().UpLoad);
    EXPECT_EQ(window->StringGridHarmI->horizontalHeaderItem(4)->text(), "k, 1/" + sharedTexts().sec);
    EXPECT_EQ(window->fieldLabel(QStringLiteral("LabeledEditT"))->text(), sharedTexts().T + ", " + sharedTexts().sec);
    EXPECT_EQ(window->fieldLabel(QStringLiteral("LabeledEditIf"))->text(), sharedTexts().f_Hz);

    // Only one key is present. The other texts must stay as the English file left them and not
    // fall back to the built-in ones.
    IniFile partial;
    partial.loadFromText(QStringLiteral("[Harmonics]\nU_text=Spannung\n"));
    window->LoadLanguage(partial);
    EXPECT_EQ(window->GroupBoxU->title(), "Spannung");
    EXPECT_EQ(window->GroupBoxI->title(), "Current");
    EXPECT_EQ(window->windowTitle(), "Harmonics");
}

} // namespace

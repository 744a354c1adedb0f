// The current-protection window: its fields and limits, the characteristics
// grid with its dialogs, the test points and the chart, the page and close
// rules, the mains frequency and the texts.

#include "app/SharedTexts.h"
#include "common/IniFile.h"
#include "common/OutputCodes.h"
#include "curpro/CurProChart.h"
#include "curpro/TCurProPointsDlg.h"
#include "curpro/TFormCurPro.h"
#include "curpro/TFormCurProDlg.h"
#include "device/DeviceState.h"
#include "platform/Sound.h"

#include "support/DeviceStateReset.h"
#include "support/HangGuard.h"
#include "support/LocaleGuard.h"
#include "support/RecordingDialogs.h"
#include "support/WidgetApp.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

namespace {

// Drives one live window through its handlers and, where focus or keys matter, through real Qt
// events, then reads results from the widgets and from Params, CharList and TestPoints. Typed
// values go through FieldAccepted(), characteristics through the type list and the Add button, and
// test points appear only after Accept. The formula and point dialogs must exist beside the window
// because its buttons open these instances. Modal answers are queued before the click that needs
// them. Device state, shared texts and the default locale are process-wide, so they are set on
// entry and put back on exit.
class CurProWindow : public ::testing::Test {
protected:
    CurProWindow()
    {
        // The application object must exist before the first widget, and the device state is reset
        // before the window is built so that limits left by another test cannot change its
        // defaults.
        widgetApplication();
        QLocale::setDefault(QLocale::c());
        resetDeviceState();
        window = std::make_unique<TFormCurPro>();
        formulaDialog = std::make_unique<TFormCurProDlg>();
        pointsDialog = std::make_unique<TCurProPointsDlg>();
    }
    ~CurProWindow() override
    {
        // Released here, in reverse order of creation, because members would otherwise outlive the
        // resets that follow.
        pointsDialog.reset();
        formulaDialog.reset();
        window.reset();
        sharedTexts().resetToBuiltIn();
        resetDeviceState();
        QLocale::setDefault(QLocale::system());
    }

    QLineEdit* edit(const char* name) const { return window->field(QString::fromLatin1(name)); }
    // Types a text and confirms it with Enter (enter) or by leaving the field.
    QString type(const char* name, const QString& text, bool enter = true)
    {
        // setText() alone does not count as an edit, so the handler is called next. The field is
        // read back afterwards to return what the limits made of the text: "20" for the voltage
        // ratio comes back as "10.000".
        edit(name)->setText(text);
        window->FieldAccepted(QString::fromLatin1(name), enter);
        return edit(name)->text();
    }
    QString shown(const char* name) const { return edit(name)->text(); }

    // Adds a characteristic of a type; a dialog it opens is answered by
    // answer (default: Cancel).
    void add(int type, std::function<void()> answer = {})
    {
        // The list row is the type number, and it must be selected before the click that reads it.
        window->ListBoxCharType->setCurrentRow(type);
        // Types from 9 up may open a modal dialog that blocks the click below, so its answer is
        // queued first and runs inside the dialog's event loop. That also keeps a test's
        // by-reference captures valid, since its locals are still alive then.
        if (type >= 9)
            QTimer::singleShot(0, [answer] {
                if (answer)
                    answer();
                else if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                    dialog->reject();
            });
        window->ButtonAddCharClick();
    }
    // An edit of the characteristics grid as its editor reports it on closing.
    void editCell(int column, int row, const QString& text)
    {
        // Two equal calls on purpose: the grid takes the first as a keystroke and the second as
        // the closing of the editor, and only then stores the value.
        window->StringGridCharTypeSetEditText(column, row, text);
        window->StringGridCharTypeSetEditText(column, row, text);
    }
    QString charCell(int column, int row) const { return window->charCell(column, row); }

    // The recorders are declared before the window, so they are destroyed after it and can still
    // receive what it does while closing down.
    RecordingDialogs dialogs;
    SoundRecorder sounds;
    std::unique_ptr<TFormCurPro> window;
    std::unique_ptr<TFormCurProDlg> formulaDialog;
    std::unique_ptr<TCurProPointsDlg> pointsDialog;
};

// ---- fields.

TEST_F(CurProWindow, StartsWithItsDefaultsShownInTheirFormats)
{
    // Besides the values this fixes the decimals: two for voltages, angles, times and frequency,
    // three for currents and ratios.
    const std::pair<const char*, const char*> fields[] = {
        {"LabeledEditUmaxAC", "300.00"}, {"LabeledEditImaxAC", "40.000"}, {"LabeledEditUtrans", "1.000"},
        {"LabeledEditItrans", "1.000"},  {"LabeledEditU", "0.00"},         {"LabeledEditPhi", "0.00"},
        {"LabeledEditIstart", "0.000"},  {"LabeledEditTstart", "0.00"},    {"LabeledEditF", "50.00"},
        {"LabeledEditPauza", "1.00"},    {"LabeledEditChybaI", "5.00"},    {"LabeledEditChybaT", "5.00"},
        {"LabeledEditChybaIabs", "0.000"}, {"LabeledEditChybaTabs", "0.00"}, {"LabeledEditImin", "1.040"},
        {"LabeledEditImax", "10.000"},   {"LabeledEditIdelta", "0.100"},   {"LabeledEditTmax", "200.00"},
        {"LabeledEditUreal", "0.00"},    {"LabeledEditIreal", "0.000"}};
    for (const auto& [name, text] : fields)
        EXPECT_EQ(shown(name), QString::fromLatin1(text)) << name;
    EXPECT_EQ(window->PageControlMain->currentWidget(), window->TabSheetConfig);
    EXPECT_EQ(window->PageControlLeft->currentWidget(), window->TabSheetParam);
    EXPECT_EQ(window->ListBoxCharType->currentRow(), 0);
    // Rows 0 to 12, the last being the table type; a type inserted in between would shift the
    // numbers the tests pass to add().
    EXPECT_EQ(window->ListBoxCharType->count(), 13);
    // No characteristic exists yet, but the grid keeps one blank row.
    EXPECT_EQ(window->StringGridCharType->rowCount(), 1);
    EXPECT_TRUE(window->CheckBoxChyba->isChecked());
}

TEST_F(CurProWindow, FieldsHoldTheirLimits)
{
    struct Case {
        const char* field;
        const char* typed;
        bool enter;
        const char* shown;
    };
    // The rows run in order on one window, so each starts from what the earlier ones left. The
    // current ratio returns to 1 before Imax is capped at 40 x 1, and the voltage ratio before U
    // is capped at 300 x 1; with the ratio still at 0.1, U would stop at 30. Angles lose full
    // turns and keep their sign, so 370 gives 10 and -370 gives -10. The pause of 0.5 stays with
    // Enter and becomes 1.00 without it.
    const Case cases[] = {
        {"LabeledEditUmaxAC", "0.005", true, "300.00"}, // refused
        {"LabeledEditImaxAC", "0.0005", true, "40.000"},
        {"LabeledEditUmaxAC", "500", true, "300.00"},
        {"LabeledEditUtrans", "20", true, "10.000"},
        {"LabeledEditUtrans", "0.01", true, "0.100"},
        {"LabeledEditItrans", "0.01", true, "0.050"},
        {"LabeledEditItrans", "1", true, "1.000"},
        {"LabeledEditPhi", "370", true, "10.00"},
        {"LabeledEditPhi", "-370", true, "-10.00"},
        {"LabeledEditPhi", "360", true, "0.00"},
        {"LabeledEditPhi", "-360", false, "0.00"},
        {"LabeledEditPhi", "-30", false, "-30.00"},
        {"LabeledEditPauza", "0.5", true, "0.50"},
        {"LabeledEditPauza", "0.5", false, "1.00"},
        {"LabeledEditF", "0", true, "0.01"},
        {"LabeledEditF", "5000", true, "1000.00"},
        {"LabeledEditTstart", "700", true, "600.00"},
        {"LabeledEditTmax", "-3", true, "0.00"},
        {"LabeledEditChybaI", "150", false, "100.00"},
        {"LabeledEditUtrans", "1", true, "1.000"},
        {"LabeledEditU", "1000", true, "300.00"},
        {"LabeledEditImax", "100", true, "40.000"},
        {"LabeledEditIdelta", "abc", true, "0.100"}, // not a number: the stored value again
    };
    // The message names both field and text because several cases share a field.
    for (const Case& c : cases)
        EXPECT_EQ(type(c.field, QString::fromLatin1(c.typed), c.enter), QString::fromLatin1(c.shown))
            << c.field << " " << c.typed;
}

TEST_F(CurProWindow, PauseBelowOneSecondConfirmedByEnterBecomesOneSecondWhenTheFieldIsLeft)
{
    window->show();
    window->activateWindow();
    // The window system activates a window in its own time, and focus changes are only delivered
    // to an active one. The wait is bounded so that a failure cannot hang the run.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == window.get(); }, HangGuardMs));
    // A field on a hidden page cannot take the keyboard focus, so the page is switched first.
    window->PageControlMain->setCurrentWidget(window->TabSheetTest);
    QLineEdit* pause = edit("LabeledEditPauza");
    pause->setFocus();
    // Selecting the old text makes the keys replace "1.00" instead of adding to it.
    pause->selectAll();
    QTest::keyClicks(pause, QStringLiteral("0.5"));
    // Return confirms while the field keeps the focus, so the short pause is accepted for now.
    QTest::keyClick(pause, Qt::Key_Return);
    EXPECT_EQ(pause->text(), "0.50");
    EXPECT_DOUBLE_EQ(window->Params.Pause, 0.5);
    // Moving the focus elsewhere is the second way of confirming, and this one raises 0.5 to 1 in
    // both the text and the stored value.
    edit("LabeledEditF")->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(pause->text(), "1.00");
    EXPECT_DOUBLE_EQ(window->Params.Pause, 1.0);
}

TEST_F(CurProWindow, RatiosAndTheTestSetsFullScaleCapTheVoltageAndTheCurrentsAtOnce)
{
    // All three start inside the default limits of 300 V and 40 A, so each later drop comes from a
    // changed limit.
    type("LabeledEditU", "250");
    type("LabeledEditImax", "30");
    type("LabeledEditIstart", "20");
    deviceState().FullScale[0] = 125;
    // Writing the device state does not tell the window anything; this call makes it apply the new
    // full scale.
    window->ApplyDeviceLimits();
    EXPECT_EQ(shown("LabeledEditUmaxAC"), "125.00");
    EXPECT_EQ(shown("LabeledEditU"), "125.00");

    // The current limit is the maximum times the ratio, 40 x 0.5 = 20: Imax falls from 30, while
    // Istart already sits on the limit and stays.
    type("LabeledEditItrans", "0.5");
    EXPECT_EQ(shown("LabeledEditImax"), "20.000");
    EXPECT_EQ(shown("LabeledEditIstart"), "20.000");
    // Now 10 x 0.5 = 5, so both currents follow again without being retyped; the step of 0.1 is
    // below the limit and is left alone.
    type("LabeledEditImaxAC", "10");
    EXPECT_EQ(shown("LabeledEditImax"), "5.000");
    EXPECT_EQ(shown("LabeledEditIstart"), "5.000");
    EXPECT_EQ(shown("LabeledEditIdelta"), "0.100");
}

TEST_F(CurProWindow, TheMainsFrequencyBecomesTheOutputFrequencyAndLocksTheFieldWhileSynchronised)
{
    const uint32_t code = frequencyCode(49.5, 1.0);
    window->OnMainsFrequency(code, true);
    // The frequency arrives as an integer code, so it comes back rounded and needs a tolerance.
    EXPECT_NEAR(window->Params.f, 49.5, 1e-6);
    EXPECT_EQ(shown("LabeledEditF"), "49.50");
    EXPECT_FALSE(edit("LabeledEditF")->isEnabled());
    // Losing synchronisation must not be read as 0 Hz: the last frequency stays and the field can
    // be edited again.
    window->OnMainsFrequency(0, false);
    EXPECT_EQ(shown("LabeledEditF"), "49.50");
    EXPECT_TRUE(edit("LabeledEditF")->isEnabled());
}

// ---- characteristics.

TEST_F(CurProWindow, AddingGivesOneAmpereAndOneSecondThenStepsTheCurrent)
{
    add(5);
    add(0);
    ASSERT_EQ(window->CharList.size(), 2u);
    EXPECT_EQ(window->StringGridCharType->rowCount(), 2);
    // Columns are number, type name, pick-up current and time. Rows count from 1 here, while
    // CharList counts from 0.
    EXPECT_EQ(charCell(0, 1), "1");
    EXPECT_EQ(charCell(1, 1), "Независимая");
    EXPECT_EQ(charCell(2, 1), "1.000");
    EXPECT_EQ(charCell(3, 1), "1.0000");
    EXPECT_EQ(charCell(1, 2), "Нормально инверсная");
    EXPECT_EQ(charCell(2, 2), "2.000");
    EXPECT_EQ(charCell(3, 2), "1.0000");
}

TEST_F(CurProWindow, ACoefficientCharacteristicOpensItsDialogAndKeepsWhatTheDialogLeaves)
{
    bool opened = false;
    add(10, [&] {
        // Compares with the fixture's own instance, so a different dialog opening would fail the
        // test.
        opened = QApplication::activeModalWidget() == formulaDialog.get();
        formulaDialog->reject();
    });
    EXPECT_TRUE(opened);
    // Cancelling the dialog does not cancel the adding: the characteristic stays, with its
    // coefficients at 1.
    ASSERT_EQ(window->CharList.size(), 1u);
    for (double k : window->CharList[0].k)
        EXPECT_EQ(k, 1.0);

    // "Изменить" on a table opens the point dialog; on a type 0 it only beeps.
    add(12, [&] { pointsDialog->accept(); });
    ASSERT_EQ(window->CharList.size(), 2u);
    // Qt counts this row from 0, so row 1 is the second characteristic, the table.
    window->StringGridCharType->setCurrentCell(1, 1);
    // Still true from the first dialog; without this the check below would pass even if no dialog
    // opened.
    opened = false;
    QTimer::singleShot(0, [&] {
        opened = QApplication::activeModalWidget() == pointsDialog.get();
        pointsDialog->reject();
    });
    window->ButtonChangeClick();
    EXPECT_TRUE(opened);
    add(0);
    window->StringGridCharType->setCurrentCell(2, 1);
    // Drops earlier beeps so that the list below holds only those of this click.
    sounds.clear();
    window->ButtonChangeClick();
    EXPECT_EQ(sounds.beeps(), (std::vector<BeepRecord>{{100, 100}}));
}

TEST_F(CurProWindow, GridEditsAreTakenWhenTheEditorClosesAndKeepThePickUpsAscending)
{
    add(5);
    add(5);
    add(5); // pick-ups 1, 2, 3
    window->StringGridCharTypeSetEditText(2, 1, QStringLiteral("7")); // a keystroke: nothing taken
    EXPECT_DOUBLE_EQ(window->CharList[0].I, 1.0);
    window->StringGridCharTypeSetEditText(2, 1, QStringLiteral("7")); // the editor closed
    // 7 is cut to the pick-up of the next row, 2, so that the rows stay in order. Equal neighbours
    // are allowed.
    EXPECT_DOUBLE_EQ(window->CharList[0].I, 2.0);
    EXPECT_EQ(charCell(2, 1), "2.000");

    // The last row has no following pick-up to hold it, so only the window's current limit
    // applies.
    editCell(2, 3, QStringLiteral("55"));
    EXPECT_DOUBLE_EQ(window->CharList[2].I, 40.0); // AC_Imax x kI
    EXPECT_EQ(charCell(2, 3), "40.000");
    editCell(2, 2, QStringLiteral("0.5"));
    EXPECT_DOUBLE_EQ(window->CharList[1].I, 2.0); // not below the row before
    editCell(3, 2, QStringLiteral("900"));
    // The time is capped by Tmax, which is 200 by default.
    EXPECT_DOUBLE_EQ(window->CharList[1].T, 200.0);
    EXPECT_EQ(charCell(3, 2), "200.0000");
    editCell(3, 2, QStringLiteral("abc"));
    // Text that is not a number stores nothing, and the cell shows the old value again.
    EXPECT_EQ(charCell(3, 2), "200.0000");
}

TEST_F(CurProWindow, DeletingTheOnlyCharacteristicLeavesOneEmptyRowAndTheMiddleOneRenumbers)
{
    add(5);
    window->ButtonDeleteClick();
    EXPECT_TRUE(window->CharList.empty());
    // The same state as in a new window: the list is empty, but a blank row remains.
    EXPECT_EQ(window->StringGridCharType->rowCount(), 1);
    EXPECT_EQ(charCell(1, 1), "");

    add(5);
    add(0);
    add(1);
    // Zero-based row 1 selects the second of the three, the one of type 0.
    window->StringGridCharType->setCurrentCell(1, 1);
    window->ButtonDeleteClick();
    ASSERT_EQ(window->CharList.size(), 2u);
    // The third entry, of type 1, moves up into the gap, and its number cell must change from 3 to
    // 2.
    EXPECT_EQ(window->CharList[1].Type, 1);
    EXPECT_EQ(charCell(0, 1), "1");
    EXPECT_EQ(charCell(0, 2), "2");
    EXPECT_EQ(charCell(1, 2), "Сильно инверсная");
}

// ---- test points and chart.

TEST_F(CurProWindow, AcceptFillsThePointsGridAndTheChart)
{
    add(5);
    editCell(3, 1, QStringLiteral("2"));
    window->ButtonAcceptClick();
    // From 1.04 in steps of 0.1 up to 10: the 90th point is 1.04 + 89 x 0.1 = 9.94, and the next,
    // 10.04, would pass Imax.
    ASSERT_EQ(window->TestPoints.size(), 90u);
    EXPECT_EQ(window->StringGridPoints->rowCount(), 90);
    EXPECT_EQ(window->pointCell(0, 1), "1");
    EXPECT_EQ(window->pointCell(1, 1), "1.040");
    EXPECT_EQ(window->pointCell(2, 1), "2.0000");
    EXPECT_EQ(window->pointCell(3, 1), "");
    // The set time of 2 s less its 5 % tolerance; the last row shows the upper side, 2.1.
    EXPECT_EQ(window->pointCell(4, 1), "1.9000");
    EXPECT_EQ(window->pointCell(5, 1), "200.0000"); // the lowered current is below Is
    EXPECT_EQ(window->pointCell(1, 90), "9.940");
    EXPECT_EQ(window->pointCell(5, 90), "2.1000");
    EXPECT_EQ(window->ChartChar->series(QStringLiteral("SeriesPointsChar"))->dataCount(), 90);
    EXPECT_GT(window->ChartChar->series(QStringLiteral("SeriesLine"))->dataCount(), 8000);

    // Idelta 0 changes nothing.
    type("LabeledEditIdelta", "0");
    // A zero step would never reach Imax, so Accept leaves the former points and their rows
    // standing.
    window->ButtonAcceptClick();
    EXPECT_EQ(window->TestPoints.size(), 90u);
    EXPECT_EQ(window->StringGridPoints->rowCount(), 90);
}

TEST_F(CurProWindow, APointListCutByItsCapSaysSo)
{
    add(5);
    type("LabeledEditImax", "40");
    type("LabeledEditIdelta", "0.001");
    window->ButtonAcceptClick();
    // From 1.04 to 40 in steps of 0.001 would be about 38,960 points. The list is filled up to the
    // cap rather than rejected, and one message box tells the user.
    EXPECT_EQ(window->TestPoints.size(), EnvelopeLimits::TestPoints);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].objectName, "PointsCappedBox");
}

TEST_F(CurProWindow, TheLogarithmicScaleStartsBelowTheLowestPickUpLessItsTolerance)
{
    add(5);
    editCell(2, 1, QStringLiteral("0.5"));
    // Item 1 is the linear scale and item 0 the logarithmic one. The linear axis may start at 0,
    // which a logarithmic axis cannot show.
    window->setAxisItem(1);
    EXPECT_FALSE(window->ChartChar->logarithmic());
    EXPECT_DOUBLE_EQ(window->ChartChar->xAxis->range().lower, 0.0);
    window->setAxisItem(0);
    EXPECT_TRUE(window->ChartChar->logarithmic());
    // 0.5 less the 5 % current tolerance is 0.475, so the left edge of the band still fits on the
    // axis.
    EXPECT_NEAR(window->ChartChar->xAxis->range().lower, 0.475, 1e-12);
    EXPECT_DOUBLE_EQ(window->ChartChar->xAxis->range().upper, 10.0);
    EXPECT_DOUBLE_EQ(window->ChartChar->yAxis->range().upper, 200.0);

    // A Tmax below 1 s has no logarithmic range from 1: refused with a beep.
    type("LabeledEditTmax", "0.5");
    // Back to linear first, so that the next call really asks for the logarithmic scale; the
    // sounds are cleared after it so that only the refusal is counted.
    window->setAxisItem(1);
    sounds.clear();
    window->setAxisItem(0);
    EXPECT_EQ(sounds.beeps(), (std::vector<BeepRecord>{{100, 100}}));
}

TEST_F(CurProWindow, TheChartPictureShowsTheCurveInItsColourOnBothScales)
{
    add(1);
    type("LabeledEditChybaT", "40"); // the band lines well apart from the curve
    window->ButtonAcceptClick();
    ChartColors colors;
    // The two counted colours differ by far more than the 60 per channel that near() allows, so no
    // pixel can count for both. The green set below misses the band colour by 200 in blue.
    colors.CurveSet = QColor(255, 0, 255);
    colors.CurveResult = QColor(0, 200, 200);
    colors.DInOff = Qt::green;
    window->ApplyChartColors(colors);
    // Lines are drawn smoothed, so their pixels are near their colour.
    auto near = [](const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) < 60 && std::abs(a.green() - b.green()) < 60
               && std::abs(a.blue() - b.blue()) < 60;
    };
    for (int item : {0, 1}) {
        window->setAxisItem(item);
        // The chart is rendered into an image of fixed size, so the window need not be shown.
        const QImage picture = window->ChartChar->picture(QSize(600, 400));
        int curve = 0, band = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) {
                const QColor c = picture.pixelColor(x, y);
                // The bool adds 0 or 1, which makes this a pixel count.
                curve += near(c, colors.CurveSet);
                band += near(c, colors.CurveResult);
            }
        // More than 100 pixels asks for a real line rather than a few stray dots, on each scale in
        // turn.
        EXPECT_GT(curve, 100) << item;
        EXPECT_GT(band, 100) << item;
    }
}

// ---- page and close rules.

TEST_F(CurProWindow, PagesStayWhileAnOutputRunsAndTheWindowStaysOpenDuringItsOwnRun)
{
    window->show();
    // The page is chosen before the output is set running, because afterwards a change of page
    // would be refused.
    window->PageControlMain->setCurrentWidget(window->TabSheetTest);
    deviceState().GenerationState = genAc;
    // Mode 8 makes the running output this window's own, as the refusal to close below shows.
    deviceState().ActiveTestMode = 8;
    sounds.clear();
    window->PageControlLeft->setCurrentWidget(window->TabSheetPoints);
    window->PageControlMain->setCurrentWidget(window->TabSheetConfig);
    EXPECT_EQ(window->PageControlLeft->currentWidget(), window->TabSheetParam);
    EXPECT_EQ(window->PageControlMain->currentWidget(), window->TabSheetTest);
    // One beep for each refused change, the left pages first and then the main ones.
    EXPECT_EQ(sounds.beeps(), (std::vector<BeepRecord>{{600, 100}, {600, 100}}));

    EXPECT_FALSE(window->close());
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, sharedTexts().CantClose);

    // The output still runs but belongs to another mode, so it no longer keeps this window open.
    deviceState().ActiveTestMode = 3;
    EXPECT_TRUE(window->close());
}

TEST_F(CurProWindow, EscClicksARunningStartButtonOnly)
{
    // Counts over the whole test, so the final 1 also proves that the first Esc added nothing.
    QSignalSpy clicks(window->BitBtnStart, &QPushButton::clicked);
    window->PageControlMain->setCurrentWidget(window->TabSheetTest);
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == window.get(); }, HangGuardMs));
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_EQ(clicks.count(), 0);
    // Puts the button into its running state without starting a test, the condition under which
    // Esc is passed on as a click.
    window->SetStartButton(QStringLiteral("BitBtnStart"), true);
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_EQ(clicks.count(), 1);
}

// ---- texts.

TEST_F(CurProWindow, ALanguageRenamesTheWindowTheTypesInTheGridAndTheHeaders)
{
    // Added before the language is loaded, so its row already holds the built-in name and has to
    // be rewritten.
    add(5);
    IniFile language;
    // The path is joined at compile time, so the macro must be a string literal. Stopping here on
    // a missing file avoids a row of misleading text failures.
    ASSERT_TRUE(language.loadFromFile(QStringLiteral(KELVARY_SOURCE_DIR "/Languages/English.ini")));
    // Changes texts shared by the whole process; the fixture's destructor restores them for the
    // next test.
    sharedTexts().loadLanguage(language);
    window->LoadLanguage(language);
    EXPECT_EQ(window->windowTitle(), "Current protection");
    EXPECT_EQ(charCell(1, 1), "Definite time");
    EXPECT_EQ(window->ListBoxCharType->item(12)->text(), "Table");
    EXPECT_EQ(window->StringGridCharType->horizontalHeaderItem(2)->text(), "Is, A");
    EXPECT_EQ(window->StringGridPoints->horizontalHeaderItem(5)->text(), "Tmax, s");
    EXPECT_EQ(window->fieldLabel(QStringLiteral("LabeledEditIdelta"))->text(), "Step, A");
    EXPECT_EQ(window->ButtonChange->text(), "Edit");
    // The dialogs get no language call of their own here, so their titles must change through the
    // two calls above.
    EXPECT_EQ(formulaDialog->windowTitle(), "Formula");
    EXPECT_EQ(pointsDialog->windowTitle(), "Points");
}

} // namespace

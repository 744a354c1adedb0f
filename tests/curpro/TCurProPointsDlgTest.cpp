// The point-table dialog: the working points it shows, adds and deletes,
// the edits of its grid held to the window's limits and the
// characteristic's setting, accept and cancel, its keys and texts.

#include "curpro/TCurProPointsDlg.h"

#include "app/SharedTexts.h"
#include "common/IniFile.h"
#include "platform/Sound.h"
#include "support/LocaleGuard.h"
#include "support/WidgetApp.h"

#include <QApplication>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// This operator and PrintTo() stand in the global namespace beside TCharPoint. Comparing vectors
// of points finds them by argument-dependent lookup, which would not reach into the unnamed
// namespace.
bool operator==(const TCharPoint& a, const TCharPoint& b)
{
    return a.X == b.X && a.Y == b.Y;
}

// GoogleTest calls this by name, so a failed comparison shows points as (1.5, 2) instead of raw
// bytes.
void PrintTo(const TCharPoint& p, std::ostream* os)
{
    *os << '(' << p.X << ", " << p.Y << ')';
}

namespace {

using Points = std::vector<TCharPoint>;

// Gives each test a fresh dialog and one table characteristic without points. The window limits of
// 20 and 100 bound edits from above and the setting of 1.5 and 2 bounds them from below. The
// expected numbers in the tests follow from these four.
class PointsDialog : public ::testing::Test {
protected:
    PointsDialog()
    {
        // Qt needs the application object before the first widget is built.
        widgetApplication();
        dialog = std::make_unique<TCurProPointsDlg>();
        dialog->WindowImax = 20;
        dialog->WindowTmax = 100;
        row.Type = CharType::Table;
        row.I = 1.5;
        row.T = 2;
    }
    // The shared texts outlive a test, so a language loaded in one would otherwise show up in the
    // next.
    ~PointsDialog() override { sharedTexts().resetToBuiltIn(); }

    void open()
    {
        // Row must be set before the dialog is shown, because showing copies its points into
        // WorkPoints. Accepting writes back through the same pointer.
        dialog->Row = &row;
        dialog->show();
        // Key events and focusWidget() depend on an active window.
        QApplication::setActiveWindow(dialog.get());
    }
    int rows() const { return dialog->StringGridPoints->rowCount(); }
    // The dialog numbers its points from 1: point r is the table's row r - 1.
    QString cell(int col, int r) const { return dialog->StringGridPoints->item(r - 1, col)->text(); }
    // An edit as the grid reports it when its editor closes.
    void commit(int col, int r, const QString& text)
    {
        // The dialog takes a text only when it is reported a second time, so a single call would
        // leave the point unchanged.
        dialog->StringGridPointsSetEditText(col, r, text);
        dialog->StringGridPointsSetEditText(col, r, text);
    }
    // Gives null when the focus is not in a line edit, so a test should assert on it before
    // typing.
    QLineEdit* editor() const { return qobject_cast<QLineEdit*>(QApplication::focusWidget()); }

    // Members are destroyed in reverse order, so the dialog goes first, while the row it points to
    // and the locale still exist.
    LocaleGuard locale{QLocale::c()};
    SoundRecorder sound;
    TCharRow row;
    std::unique_ptr<TCurProPointsDlg> dialog;
};

TEST_F(PointsDialog, IsTheProgramsDialogWhileItLives)
{
    // The constructor sets the global pointer and the destructor clears it again.
    EXPECT_EQ(CurProPointsDlg, dialog.get());
    dialog.reset();
    EXPECT_EQ(CurProPointsDlg, nullptr);
}

TEST_F(PointsDialog, ATableWithoutPointsShowsOneRowOfItsSettingAndAcceptStoresIt)
{
    open();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Точки"));
    // The one row shown is made from the setting and is not yet part of the characteristic. It
    // gets into row.Points only by accepting, which also empties WorkPoints.
    ASSERT_EQ(rows(), 1);
    EXPECT_EQ(cell(0, 1), QStringLiteral("1.500"));
    EXPECT_EQ(cell(1, 1), QStringLiteral("2.0000"));

    dialog->OKBtn->click();
    EXPECT_EQ(row.Points, (Points{{1.5, 2}}));
    EXPECT_TRUE(dialog->WorkPoints.empty());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
}

TEST_F(PointsDialog, TheCharacteristicsPointsAreShownInTheirOrder)
{
    // The points are out of order and the last time lies above the window limit of 100. Loading
    // neither sorts nor clamps, since limits apply only to edits.
    row.Points = {{4, 7}, {2, 3}, {12.34567, 150.123456}};
    open();
    ASSERT_EQ(rows(), 3);
    EXPECT_EQ(dialog->WorkPoints, row.Points);
    EXPECT_EQ(cell(0, 1), QStringLiteral("4.000"));
    EXPECT_EQ(cell(1, 2), QStringLiteral("3.0000"));
    EXPECT_EQ(cell(0, 3), QStringLiteral("12.346"));
    // A shown value is rounded to six significant digits and then padded to four decimals:
    // 150.123456 becomes 150.123 and then "150.1230". WorkPoints keeps the full number.
    EXPECT_EQ(cell(1, 3), QStringLiteral("150.1230"));
}

// The edit goes into column col of the first point. The stored value is the whole point
// afterwards, so a change to the other coordinate would show too.
struct EditCase {
    const char* what;
    int col;
    const char* text;
    TCharPoint stored;
    const char* shown;
};

class PointEdits : public PointsDialog, public ::testing::WithParamInterface<EditCase> {};

TEST_P(PointEdits, AreHeldToTheWindowsLimitsAndTheSetting)
{
    open();
    commit(GetParam().col, 1, QString::fromUtf8(GetParam().text));
    EXPECT_EQ(dialog->WorkPoints, (Points{GetParam().stored}));
    EXPECT_EQ(cell(GetParam().col, 1), QString::fromUtf8(GetParam().shown));
    // Clamping is silent. A beep is kept for refused keys and for edits that cannot be taken.
    EXPECT_TRUE(sound.beeps().empty());
}

// Starting from the point (1.5, 2), a current of 25 is cut to 20 and a current of 1 is raised to
// the setting, 1.5. The first field becomes part of the test name, so it must be unique and free
// of spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, PointEdits,
    ::testing::Values(EditCase{"CurrentInRange", 0, "7.25", {7.25, 2}, "7.250"},
                      EditCase{"CurrentAboveImax", 0, "25", {20, 2}, "20.000"},
                      EditCase{"CurrentBelowTheSetting", 0, "1", {1.5, 2}, "1.500"},
                      EditCase{"TimeInRange", 1, "3.5", {1.5, 3.5}, "3.5000"},
                      EditCase{"TimeBelowTheSetting", 1, "0.5", {1.5, 2}, "2.0000"},
                      EditCase{"TimeAboveTmax", 1, "250", {1.5, 100}, "100.0000"}),
    [](const ::testing::TestParamInfo<EditCase>& info) { return info.param.what; });

TEST_F(PointsDialog, AnEditIsTakenOnlyWhenReportedTwice)
{
    open();
    dialog->StringGridPointsSetEditText(0, 1, QStringLiteral("5"));
    EXPECT_EQ(dialog->WorkPoints, (Points{{1.5, 2}}));
    dialog->StringGridPointsSetEditText(0, 1, QStringLiteral("5"));
    EXPECT_EQ(dialog->WorkPoints, (Points{{5, 2}}));
}

TEST_F(PointsDialog, TypingIntoTheGridEditsThePointInTheLocale)
{
    // This guard overrides the one of the fixture and must stand before open(), so that the cells
    // are filled with decimal commas.
    const LocaleGuard comma(QLocale(QLocale::German, QLocale::Germany));
    open();
    dialog->StringGridPoints->setFocus();
    // Qt counts from 0 and takes the row first, so this is the time of point 1. The helpers cell()
    // and commit() take the column first and count rows from 1.
    dialog->StringGridPoints->setCurrentCell(0, 1);
    // The first key goes to the grid itself, which opens the cell editor with that character
    // already in it.
    QTest::keyClick(dialog->StringGridPoints, Qt::Key_3);
    ASSERT_NE(editor(), nullptr);
    // The minus is refused and the point is taken as the decimal separator of the locale, so the 3
    // already typed grows to 3.25 and is shown as "3,2500".
    QTest::keyClicks(editor(), QStringLiteral("-.25"));
    QTest::keyClick(editor(), Qt::Key_Return);

    EXPECT_EQ(dialog->WorkPoints, (Points{{1.5, 3.25}}));
    EXPECT_EQ(cell(1, 1), QStringLiteral("3,2500"));
    EXPECT_EQ(sound.beeps(), (std::vector<BeepRecord>{{600, 100}})) << "the minus is refused";
    EXPECT_TRUE(dialog->isVisible());
}

TEST_F(PointsDialog, ATextThatIsNoNumberBeepsAndChangesNothing)
{
    row.Points = {{4, 7}};
    open();
    // commit() reports the text twice but only one beep may follow. It is the 100 tone, while a
    // refused key gives the 600 one.
    commit(0, 1, QStringLiteral("1.2.3"));
    EXPECT_EQ(dialog->WorkPoints, (Points{{4, 7}}));
    EXPECT_EQ(cell(0, 1), QStringLiteral("4.000"));
    EXPECT_EQ(sound.beeps(), (std::vector<BeepRecord>{{100, 100}}));
}

TEST_F(PointsDialog, AnEditOfARowWithoutAPointBeeps)
{
    open();
    // Only point 1 exists, so the edit for row 2 has nothing to change.
    commit(0, 2, QStringLiteral("5"));
    EXPECT_EQ(dialog->WorkPoints, (Points{{1.5, 2}}));
    EXPECT_EQ(sound.beeps(), (std::vector<BeepRecord>{{100, 100}}));
}

TEST_F(PointsDialog, AddAppendsTheSettingUnsorted)
{
    row.Points = {{4, 7}};
    open();
    // The new point takes the setting 1.5 and 2 and goes to the end, although its current is below
    // the 4 already there.
    dialog->ButtonAdd->click();
    ASSERT_EQ(rows(), 2);
    EXPECT_EQ(dialog->WorkPoints, (Points{{4, 7}, {1.5, 2}}));
    EXPECT_EQ(cell(0, 2), QStringLiteral("1.500"));
    EXPECT_EQ(cell(1, 2), QStringLiteral("2.0000"));
}

TEST_F(PointsDialog, DeletingTheOnlyRowResetsItToTheSetting)
{
    row.Points = {{4, 7}};
    open();
    // A table keeps at least one row: the point (4, 7) gives way to the setting instead of leaving
    // the grid empty.
    dialog->ButtonDelete->click();
    ASSERT_EQ(rows(), 1);
    EXPECT_EQ(dialog->WorkPoints, (Points{{1.5, 2}}));
    EXPECT_EQ(cell(0, 1), QStringLiteral("1.500"));
    EXPECT_EQ(cell(1, 1), QStringLiteral("2.0000"));
}

TEST_F(PointsDialog, DeleteRemovesThePointOfTheCurrentRow)
{
    row.Points = {{2, 9}, {4, 7}, {6, 5}};
    open();
    // Row 1 counted from 0 is the second point, (4, 7).
    dialog->StringGridPoints->setCurrentCell(1, 1);
    dialog->ButtonDelete->click();
    ASSERT_EQ(rows(), 2);
    EXPECT_EQ(dialog->WorkPoints, (Points{{2, 9}, {6, 5}}));
    EXPECT_EQ(cell(0, 2), QStringLiteral("6.000"));
}

TEST_F(PointsDialog, CancelAfterAdditionsAndEditsLeavesThePointsAsTheyWere)
{
    row.Points = {{2, 9}, {4, 7}};
    open();
    // Additions and edits go to WorkPoints alone, so cancelling needs only to drop that copy.
    dialog->ButtonAdd->click();
    dialog->ButtonAdd->click();
    commit(0, 1, QStringLiteral("3"));
    dialog->CancelBtn->click();
    EXPECT_EQ(row.Points, (Points{{2, 9}, {4, 7}}));
    EXPECT_TRUE(dialog->WorkPoints.empty());
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
}

TEST_F(PointsDialog, EscapePressesCancel)
{
    open();
    dialog->ButtonAdd->click();
    // The key is sent to the grid, which has no editor open, and must still reach the dialog.
    QTest::keyClick(dialog->StringGridPoints, Qt::Key_Escape);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(dialog->WorkPoints.empty());
    EXPECT_TRUE(row.Points.empty());
}

TEST_F(PointsDialog, EachShowingStartsFromTheCharacteristic)
{
    open();
    dialog->ButtonAdd->click();
    dialog->close();
    // The points change while the dialog is closed. The next showing must load them afresh and
    // keep nothing of the row added before.
    row.Points = {{4, 7}};
    open();
    EXPECT_EQ(dialog->WorkPoints, (Points{{4, 7}}));
    EXPECT_EQ(rows(), 1);
}

TEST_F(PointsDialog, ModalShowingWithAccept)
{
    dialog->Row = &row;
    // exec() blocks until the dialog closes, so the clicks are queued to run inside its event
    // loop. Without the click on OK the test would not return.
    QTimer::singleShot(0, dialog.get(), [this] {
        dialog->ButtonAdd->click();
        commit(1, 2, QStringLiteral("9"));
        dialog->OKBtn->click();
    });
    EXPECT_EQ(dialog->exec(), QDialog::Accepted);
    EXPECT_EQ(row.Points, (Points{{1.5, 2}, {1.5, 9}}));
}

TEST_F(PointsDialog, LanguageTextsAndTheSharedColumnTitles)
{
    EXPECT_EQ(dialog->StringGridPoints->horizontalHeaderItem(0)->text(), QStringLiteral("I, А"));
    EXPECT_EQ(dialog->StringGridPoints->horizontalHeaderItem(1)->text(), QStringLiteral("T, с"));

    IniFile language;
    language.loadFromText(QStringLiteral("[CurPro]\nPoints=Points\nAccept=Apply\nAdd=Add\nDelete=Delete\n"
                                         "[Protocol]\nI_A=I, A\nsec=s\n"));
    // The column titles are put together from the shared texts, so these must be loaded before the
    // dialog loads its own language.
    sharedTexts().loadLanguage(language);
    dialog->LoadLanguage(language);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Points"));
    EXPECT_EQ(dialog->OKBtn->text(), QStringLiteral("Apply"));
    // The file has no text for this button, so the built-in one stays.
    EXPECT_EQ(dialog->CancelBtn->text(), QStringLiteral("Отмена"));
    EXPECT_EQ(dialog->ButtonAdd->text(), QStringLiteral("Add"));
    EXPECT_EQ(dialog->ButtonDelete->text(), QStringLiteral("Delete"));
    EXPECT_EQ(dialog->StringGridPoints->horizontalHeaderItem(0)->text(), QStringLiteral("I, A"));
    EXPECT_EQ(dialog->StringGridPoints->horizontalHeaderItem(1)->text(), QStringLiteral("T, s"));
}

TEST_F(PointsDialog, TheShippedEnglishFileTranslatesItsOwnTexts)
{
    const IniFile english(QStringLiteral(KELVARY_SOURCE_DIR "/Languages/English.ini"));
    sharedTexts().loadLanguage(english);
    dialog->LoadLanguage(english);
    const QStringList texts{dialog->windowTitle(), dialog->OKBtn->text(), dialog->CancelBtn->text(),
                            dialog->ButtonAdd->text(), dialog->ButtonDelete->text(),
                            dialog->StringGridPoints->horizontalHeaderItem(0)->text(),
                            dialog->StringGridPoints->horizontalHeaderItem(1)->text()};
    // The column titles are compared with the shared texts and not with literals, so only the
    // dialog's own five texts are pinned here.
    EXPECT_EQ(texts, (QStringList{"Points", "Apply", "Cancel", "Add", "Delete", sharedTexts().I_A,
                                  sharedTexts().T + ", " + sharedTexts().sec}));
}

} // namespace

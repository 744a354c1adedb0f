// The editable string grid: what it reports while a cell is typed into,
// when the editor closes, and what a window's key handler does to the keys.

#include "widgets/EditableGrid.h"

#include "support/WidgetApp.h"

#include <QApplication>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

// Column comes before row, as in the grid's callbacks, while QTableWidget calls take the row
// first. The defaulted comparison lets whole vectors of reports be checked in order.
struct Reported {
    int column;
    int row;
    QString text;
    bool operator==(const Reported&) const = default;
};

void PrintTo(const Reported& r, std::ostream* os)
{
    *os << '(' << r.column << ", " << r.row << ", \"" << r.text.toStdString() << "\")";
}

class EditableGridTest : public ::testing::Test {
protected:
    EditableGridTest()
    {
        widgetApplication();
        grid = std::make_unique<QTableWidget>(3, 2);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 2; ++c)
                grid->setItem(r, c, new QTableWidgetItem(QStringLiteral("old")));
        EditableGridHandlers handlers;
        handlers.setEditText = [this](int c, int r, const QString& text) {
            reports.push_back({c, r, text});
            // Plays a window that changes the cell while it handles the report; item() takes the
            // row first, so the indexes swap.
            if (rewrite)
                grid->item(r, c)->setText(QStringLiteral("rewritten"));
        };
        // Digits pass, ',' and '.' become '.', 'x' is refused.
        handlers.keyPress = [this](QChar c) -> std::optional<QChar> {
            // Recorded before the decision, so a refused 'x' and the raw ',' show up in keys too.
            keys += c;
            if (c == u'x')
                return std::nullopt;
            if (c == u',')
                return QChar(u'.');
            return c;
        };
        handlers.editable = [](int c, int) { return c == 1; };
        attachEditableGrid(grid.get(), handlers);
        grid->show();
        QApplication::setActiveWindow(grid.get());
        grid->setFocus();
        grid->setCurrentCell(1, 1);
    }

    // Null when the focus is on something other than a line edit, such as the grid itself, which
    // is how the tests see that no editor is open.
    QLineEdit* editor() const { return qobject_cast<QLineEdit*>(QApplication::focusWidget()); }
    QString cell(int r, int c) const { return grid->item(r, c)->text(); }

    std::unique_ptr<QTableWidget> grid;
    std::vector<Reported> reports;
    QString keys;
    bool rewrite = false;
};

TEST_F(EditableGridTest, TypingStartsTheEditorReportsEachKeystrokeAndEnterCommits)
{
    QTest::keyClick(grid.get(), Qt::Key_4, Qt::NoModifier);
    ASSERT_NE(editor(), nullptr);
    QTest::keyClicks(editor(), QStringLiteral("2,5"));
    QTest::keyClick(editor(), Qt::Key_Return);

    // Four keys give five reports: the first is "4" and not "old4", ',' arrives already turned
    // into '.', and Enter repeats "42.5" as the commit.
    const std::vector<Reported> expected{
        {1, 1, "4"}, {1, 1, "42"}, {1, 1, "42."}, {1, 1, "42.5"}, {1, 1, "42.5"}};
    EXPECT_EQ(reports, expected);
    EXPECT_EQ(keys, QStringLiteral("42,5"));
    EXPECT_EQ(cell(1, 1), QStringLiteral("42.5"));
    EXPECT_EQ(editor(), nullptr) << "the editor closes on Enter";
}

TEST_F(EditableGridTest, F2EditsTheCellTextAndARefusedKeyChangesNothing)
{
    QTest::keyClick(grid.get(), Qt::Key_F2);
    ASSERT_NE(editor(), nullptr);
    // F2 keeps the cell's text in the editor. Putting the caret at the end without a selection
    // makes 7 append to "old" instead of replacing it.
    editor()->end(false);
    QTest::keyClick(editor(), Qt::Key_X);
    QTest::keyClick(editor(), Qt::Key_7);
    QTest::keyClick(editor(), Qt::Key_Enter);

    // The refused x leaves no report: one entry comes from 7, the other from Enter.
    const std::vector<Reported> expected{{1, 1, "old7"}, {1, 1, "old7"}};
    EXPECT_EQ(reports, expected);
    EXPECT_EQ(cell(1, 1), QStringLiteral("old7"));
}

TEST_F(EditableGridTest, EscapeClosesTheEditorWithoutAFinalReport)
{
    QTest::keyClick(grid.get(), Qt::Key_9);
    ASSERT_NE(editor(), nullptr);
    QTest::keyClick(editor(), Qt::Key_Escape);

    // The single entry comes from typing 9; a commit would have added a second one and left "9" in
    // the cell.
    const std::vector<Reported> expected{{1, 1, "9"}};
    EXPECT_EQ(reports, expected);
    EXPECT_EQ(cell(1, 1), QStringLiteral("old"));
    EXPECT_EQ(editor(), nullptr);
}

TEST_F(EditableGridTest, ControlKeysNeverReachTheKeyHandler)
{
    QTest::keyClick(grid.get(), Qt::Key_1);
    QTest::keyClick(editor(), Qt::Key_Backspace);
    QTest::keyClick(editor(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(editor(), Qt::Key_Left);
    EXPECT_EQ(keys, QStringLiteral("1"));
}

TEST_F(EditableGridTest, TheWindowsRewriteOfTheCellWinsOverTheEditorText)
{
    rewrite = true;
    QTest::keyClick(grid.get(), Qt::Key_3);
    // Rewritten on the keystroke already: the editor keeps what was typed.
    EXPECT_EQ(editor()->text(), QStringLiteral("3"));
    // Enter reports the editor's "3" and the handler then puts "rewritten" in the cell. Writing
    // the editor's text after that report would bring back "3".
    QTest::keyClick(editor(), Qt::Key_Return);
    EXPECT_EQ(cell(1, 1), QStringLiteral("rewritten"));
    EXPECT_EQ(reports.back(), (Reported{1, 1, "3"}));
}

TEST_F(EditableGridTest, LeavingTheCellCommits)
{
    QTest::keyClick(grid.get(), Qt::Key_8);
    ASSERT_NE(editor(), nullptr);
    // Taking the focus back to the grid ends editing as Enter does: one report for the keystroke,
    // one for the commit.
    grid->setFocus();
    EXPECT_EQ(reports.back(), (Reported{1, 1, "8"}));
    EXPECT_EQ(reports.size(), 2u);
    EXPECT_EQ(cell(1, 1), QStringLiteral("8"));
}

TEST_F(EditableGridTest, CellsThatAreNotEditableOpenNoEditor)
{
    // Row 1, column 0: a cell the editable callback refuses, tried with both a typed key and F2.
    grid->setCurrentCell(1, 0);
    QTest::keyClick(grid.get(), Qt::Key_5);
    QTest::keyClick(grid.get(), Qt::Key_F2);
    EXPECT_EQ(editor(), nullptr);
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(cell(1, 0), QStringLiteral("old"));
}

} // namespace

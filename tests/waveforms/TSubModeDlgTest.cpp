// The generation sub-mode dialog: its look, its answers and its texts.

#include "waveforms/TSubModeDlg.h"

#include "common/IniFile.h"
#include "support/WidgetApp.h"

#include <QApplication>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Gives each test its own TSubModeDlg. The look is checked on the widgets directly, the answers by
// running the dialog through choose() and acting on it from inside its event loop.
class SubModeDialog : public ::testing::Test {
protected:
    SubModeDialog()
    {
        widgetApplication();
        dialog = std::make_unique<TSubModeDlg>();
    }

    // Finds a radio button by its object name, counted from 0; the result is null when there is no
    // such item.
    QRadioButton* item(int index) const
    {
        return dialog->findChild<QRadioButton*>(QStringLiteral("RadioGroupSubModesItem%1").arg(index));
    }

    // Shows the dialog proposing `proposed`, does `answer` once it is up and
    // returns what the dialog answered.
    std::optional<int> choose(int proposed, std::function<void()> answer)
    {
        // chooseSubMode blocks until the dialog closes, so the answer is queued beforehand and
        // runs once the dialog's event loop does. With the dialog as context, the call is dropped
        // if the dialog is destroyed first.
        QTimer::singleShot(0, dialog.get(), [this, answer] {
            ASSERT_TRUE(dialog->isVisible());
            answer();
        });
        return dialog->chooseSubMode(proposed);
    }

    std::unique_ptr<TSubModeDlg> dialog;
};

TEST_F(SubModeDialog, IsTheProgramsDialogWhileItLives)
{
    // The global pointer is set while the dialog exists and is null again after its destruction.
    EXPECT_EQ(SubModeDlg, dialog.get());
    EXPECT_EQ(dialog->className(), "TSubModeDlg");
    EXPECT_EQ(dialog->widget(), dialog.get());
    dialog.reset();
    EXPECT_EQ(SubModeDlg, nullptr);
}

TEST_F(SubModeDialog, LooksAsDesigned)
{
    EXPECT_EQ(dialog->windowTitle(), "Kelvary");
    EXPECT_EQ(dialog->size(), QSize(172, 138));
    EXPECT_EQ(dialog->RadioGroupSubModes->title(), "Режимы генерации");
    EXPECT_EQ(dialog->RadioGroupSubModes->objectName(), "RadioGroupSubModes");
    const char* texts[] = {"AC", "DC", "AC+DC", "∆AC", "∆DC"};
    // Shown before the positions are read, so that the layout has placed the items.
    dialog->show();
    for (int i = 0; i < TSubModeDlg::ItemCount; ++i) {
        ASSERT_NE(item(i), nullptr);
        EXPECT_EQ(item(i)->text(), QString::fromUtf8(texts[i]));
        EXPECT_EQ(item(i)->isChecked(), i == 0);
    }
    // Two columns, filled top to bottom.
    EXPECT_EQ(item(1)->x(), item(0)->x());
    EXPECT_EQ(item(2)->x(), item(0)->x());
    // Five items in two columns put three in the first, so item 3 starts the second column beside
    // item 0 and item 4 stands beside item 1.
    EXPECT_GT(item(3)->x(), item(0)->x());
    EXPECT_EQ(item(3)->y(), item(0)->y());
    EXPECT_EQ(item(4)->y(), item(1)->y());
    EXPECT_EQ(dialog->ItemIndex(), 0);
    EXPECT_EQ(dialog->OKBtn->text(), "OK");
    EXPECT_TRUE(dialog->OKBtn->isDefault());
    EXPECT_EQ(dialog->CancelBtn->text(), "Cancel");
}

TEST_F(SubModeDialog, SetSubModeSelectsAnItemOrNone)
{
    // Each invalid index follows a valid one, so the old selection must really be cleared. 5 is
    // one past the last item and gives -1, as a negative index does.
    const std::pair<int, int> cases[] = {{3, 3}, {4, 4}, {0, 0}, {5, -1}, {2, 2}, {-1, -1}, {1, 1}};
    for (const auto& [index, selected] : cases) {
        dialog->SetSubMode(index);
        EXPECT_EQ(dialog->ItemIndex(), selected) << index;
        for (int i = 0; i < TSubModeDlg::ItemCount; ++i)
            EXPECT_EQ(item(i)->isChecked(), i == selected) << index << " " << i;
    }
}

TEST_F(SubModeDialog, AnswersWithTheItemOnOkAndNothingOtherwise)
{
    struct Case {
        const char* name;
        int proposed;
        std::function<void()> answer;
        // The chosen item, -1 for OK with no item selected, or nullopt when the dialog was left
        // without OK.
        std::optional<int> expected;
    };
    const Case cases[] = {
        {"OK as proposed", 2, [this] { dialog->OKBtn->click(); }, 2},
        {"another item, then OK", 1,
         [this] {
             item(4)->click();
             dialog->OKBtn->click();
         },
         4},
        {"Enter takes the default button", 3, [this] { QTest::keyClick(dialog.get(), Qt::Key_Return); },
         3},
        {"OK with nothing proposed", 5, [this] { dialog->OKBtn->click(); }, -1},
        {"Cancel", 3, [this] { dialog->CancelBtn->click(); }, std::nullopt},
        {"Escape", 0, [this] { QTest::keyClick(dialog.get(), Qt::Key_Escape); }, std::nullopt},
        {"the close box", 1, [this] { dialog->close(); }, std::nullopt},
    };
    // One dialog serves all the cases, so each proposal also has to replace the selection left by
    // the case before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(choose(c.proposed, c.answer), c.expected);
        EXPECT_FALSE(dialog->isVisible());
    }
}

TEST_F(SubModeDialog, TakesItsTextsFromTheLanguageFile)
{
    IniFile language;
    language.loadFromText(QStringLiteral("[ByHandsMode]\nGenerationMode=Generation modes\n[CurPro]\nCancel=Abbrechen\n"
                                         "Accept=Apply\n"));
    dialog->LoadLanguage(language);
    EXPECT_EQ(dialog->RadioGroupSubModes->title(), "Generation modes");
    EXPECT_EQ(dialog->CancelBtn->text(), "Abbrechen");
    // The file does have an Accept text, but the OK button does not take it.
    EXPECT_EQ(dialog->OKBtn->text(), "OK");
    EXPECT_EQ(dialog->windowTitle(), "Kelvary");

    // A file without the keys keeps the texts in force.
    language.loadFromText(QStringLiteral("[CurPro]\nFormulaWin=Formula\n"));
    dialog->LoadLanguage(language);
    EXPECT_EQ(dialog->RadioGroupSubModes->title(), "Generation modes");
    EXPECT_EQ(dialog->CancelBtn->text(), "Abbrechen");
}

} // namespace

// The coefficient dialog: what it shows for a characteristic, the keys and
// edits of its value list, accept and cancel, its texts and its pictures.

#include "curpro/FormulaPictures.h"
#include "curpro/TFormCurProDlg.h"

#include "common/IniFile.h"
#include "platform/Sound.h"
#include "support/LocaleGuard.h"
#include "support/WidgetApp.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <array>
#include <memory>

namespace {

// All six coefficients are 1, so one that changes stands out and the untouched ones are easy to
// check.
TCharRow inverseRow()
{
    TCharRow row;
    row.Type = CharType::Inverse;
    row.I = 1;
    row.T = 1;
    row.k = {1, 1, 1, 1, 1, 1};
    return row;
}

// Gives each test a fresh dialog in the C locale and records its beeps. The tests supply the
// characteristic themselves and pass it to open().
class CoefficientDialog : public ::testing::Test {
protected:
    CoefficientDialog()
    {
        widgetApplication();
        dialog = std::make_unique<TFormCurProDlg>();
    }

    void open(TCharRow& row)
    {
        // The dialog keeps a pointer, not a copy: it shows this row's coefficients and accepting
        // writes them back. The row must therefore live as long as the dialog is in use.
        dialog->Row = &row;
        dialog->show();
        QApplication::setActiveWindow(dialog.get());
    }
    // Value rows count from 1, while Values, row.k and the items of the table count from 0, so row
    // 1 goes with Values[0].
    QString value(int row) const { return dialog->valueEdit(row)->text(); }
    // Types into a value cell from scratch.
    void type(int row, const QString& keys)
    {
        QLineEdit* edit = dialog->valueEdit(row);
        edit->setFocus();
        // With the old text selected, the first key replaces it instead of adding to it. A "\r" in
        // the keys acts as Enter.
        edit->selectAll();
        QTest::keyClicks(edit, keys);
    }

    LocaleGuard locale{QLocale::c()};
    SoundRecorder sound;
    std::unique_ptr<TFormCurProDlg> dialog;
};

TEST_F(CoefficientDialog, IsTheProgramsDialogWhileItLives)
{
    EXPECT_EQ(FormCurProDlg, dialog.get());
    // Destroying the dialog must also clear the global pointer, so that no one is left with a
    // dangling one.
    dialog.reset();
    EXPECT_EQ(FormCurProDlg, nullptr);
}

TEST_F(CoefficientDialog, AnInverseCharacteristicShowsItsCoefficientsAndTheGeneralFormula)
{
    TCharRow row = inverseRow();
    open(row);

    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Формула"));
    const char* keys[] = {"A", "B", "P", "Q", "K1", "K2"};
    for (int r = 1; r <= 6; ++r) {
        EXPECT_EQ(dialog->ValueListEditorK->item(r - 1, 0)->text(), QString::fromLatin1(keys[r - 1]));
        // The names in the first column are fixed. Only the value cells take input.
        EXPECT_FALSE(dialog->ValueListEditorK->item(r - 1, 0)->flags() & Qt::ItemIsEditable);
        EXPECT_EQ(value(r), QStringLiteral("1.00000")) << "row " << r;
        EXPECT_FALSE(dialog->valueEdit(r)->isReadOnly());
    }
    EXPECT_TRUE(dialog->ImageF_Main->isVisible());
    EXPECT_FALSE(dialog->ImageF_MRZS_III->isVisible());
    EXPECT_FALSE(dialog->ImageF_I2T->isVisible());

    // Enter takes the 7 into the dialog's working values, yet the characteristic must still hold
    // its ones after Cancel.
    type(1, QStringLiteral("7\r"));
    dialog->CancelBtn->click();
    EXPECT_EQ(row.k, (std::array<double, 6>{1, 1, 1, 1, 1, 1}));
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
}

TEST_F(CoefficientDialog, EachTypeShowsItsOwnPictureOnly)
{
    struct Case {
        int type;
        QLabel* shown;
    } cases[] = {{CharType::MrzsIII, dialog->ImageF_MRZS_III},
                 {CharType::Inverse, dialog->ImageF_Main},
                 {CharType::I2T, dialog->ImageF_I2T}};
    for (const Case& c : cases) {
        TCharRow row;
        row.Type = c.type;
        // The last number has seven significant digits. Display keeps six and then adds five
        // decimals, so 123456.7 is shown as "123457.00000".
        row.k = {0.5, -1, 2, 3, 4, 123456.7};
        open(row);
        // Each label is checked and not just the expected one, because the three share one place
        // and a second visible picture would cover the first.
        for (QLabel* label : {dialog->ImageF_MRZS_III, dialog->ImageF_Main, dialog->ImageF_I2T})
            EXPECT_EQ(label->isVisible(), label == c.shown) << c.type << ' ' << label->objectName().toStdString();
        EXPECT_EQ(value(1), QStringLiteral("0.50000"));
        EXPECT_EQ(value(2), QStringLiteral("-1.00000"));
        EXPECT_EQ(value(6), QStringLiteral("123457.00000"));
        // Hiding makes the next open() a real showing that loads the new row. It also ends the use
        // of this row, which goes out of scope with the loop pass.
        dialog->hide();
    }
}

// Pairs a locale with the decimal key pressed in it. The shown text follows the locale, whichever
// of the two keys was used.
struct LocaleKey {
    const char* what;
    QLocale locale;
    char decimalKey;
    const char* shown;
};

class CoefficientTyping : public CoefficientDialog, public ::testing::WithParamInterface<LocaleKey> {};

TEST_P(CoefficientTyping, MinusTwoAndAHalfWithEnterIsShownInTheLocaleAndAccepted)
{
    // Stands before open() so that the dialog both fills its cells and reads the typed text in
    // this locale.
    const LocaleGuard user(GetParam().locale);
    TCharRow row = inverseRow();
    open(row);

    type(1, QStringLiteral("-2") + QChar::fromLatin1(GetParam().decimalKey) + QStringLiteral("5"));
    QTest::keyClick(dialog->valueEdit(1), Qt::Key_Return);
    EXPECT_EQ(value(1), QString::fromUtf8(GetParam().shown));
    EXPECT_EQ(dialog->Values[0], -2.5);
    // In a dialog Enter usually presses the default button, which here would accept and close
    // before the user had seen the value taken.
    EXPECT_TRUE(dialog->isVisible()) << "Enter takes the cell, it does not press the default button";
    EXPECT_TRUE(sound.beeps().empty());

    dialog->OKBtn->click();
    EXPECT_EQ(row.k, (std::array<double, 6>{-2.5, 1, 1, 1, 1, 1}));
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
}

// Both locales meet both keys, so the point and the comma are each tried once as the native
// separator and once as the foreign one.
INSTANTIATE_TEST_SUITE_P(
    Locales, CoefficientTyping,
    ::testing::Values(LocaleKey{"PointLocalePointKey", QLocale::c(), '.', "-2.50000"},
                      LocaleKey{"PointLocaleCommaKey", QLocale::c(), ',', "-2.50000"},
                      LocaleKey{"CommaLocalePointKey", QLocale(QLocale::German, QLocale::Germany), '.', "-2,50000"},
                      LocaleKey{"CommaLocaleCommaKey", QLocale(QLocale::German, QLocale::Germany), ',', "-2,50000"}),
    [](const ::testing::TestParamInfo<LocaleKey>& info) { return info.param.what; });

TEST_F(CoefficientDialog, ASpaceIsSwallowedAndTakesTheCellLikeEnter)
{
    TCharRow row = inverseRow();
    open(row);
    // The space does not get into the text. It takes the 4 as Enter would, and the cell shows it
    // formatted.
    type(3, QStringLiteral("4 "));
    EXPECT_EQ(value(3), QStringLiteral("4.00000"));
    EXPECT_EQ(dialog->Values[2], 4);
}

TEST_F(CoefficientDialog, OtherKeysBeepAndTypeNothing)
{
    TCharRow row = inverseRow();
    open(row);
    // The e and the plus are refused with one beep each, so a number with an exponent cannot be
    // typed and only the 3 remains.
    type(2, QStringLiteral("3e+"));
    EXPECT_EQ(value(2), QStringLiteral("3"));
    EXPECT_EQ(sound.beeps(), (std::vector<BeepRecord>{{600, 100}, {600, 100}}));
}

TEST_F(CoefficientDialog, EnterOnATextThatIsNoNumberChangesNothing)
{
    TCharRow row = inverseRow();
    open(row);
    // A lone minus is admitted as a key but is no number. Enter leaves the text standing for
    // correction and keeps the stored 1.
    type(1, QStringLiteral("-\r"));
    EXPECT_EQ(value(1), QStringLiteral("-"));
    EXPECT_EQ(dialog->Values[0], 1);
}

TEST_F(CoefficientDialog, LeavingAnEditedCellValidatesIt)
{
    TCharRow row = inverseRow();
    open(row);
    type(4, QStringLiteral("0.25"));
    // Moving the focus away is enough to take the edit, without Enter.
    dialog->valueEdit(5)->setFocus();
    EXPECT_EQ(value(4), QStringLiteral("0.25000"));
    EXPECT_EQ(dialog->Values[3], 0.25);

    // A text that is no number shows the stored value again.
    type(5, QStringLiteral("1-"));
    dialog->valueEdit(6)->setFocus();
    EXPECT_EQ(value(5), QStringLiteral("1.00000"));
    EXPECT_EQ(dialog->Values[4], 1);
}

TEST_F(CoefficientDialog, ValidationStoresAnyNumberWithoutARange)
{
    TCharRow row = inverseRow();
    open(row);
    // Calling the handler directly skips the key filter. The full -54321.25 is stored, while the
    // display rounds to six digits and pads to "-54321.30000".
    dialog->ValueListEditorKValidate(6, QStringLiteral("-54321.25"));
    EXPECT_EQ(dialog->Values[5], -54321.25);
    EXPECT_EQ(value(6), QStringLiteral("-54321.30000"));
}

TEST_F(CoefficientDialog, EscapeCancelsAndLosesAnEditNotYetTaken)
{
    TCharRow row = inverseRow();
    open(row);
    // The 9 is typed but not confirmed. Escape closes the dialog without writing it to the
    // characteristic.
    type(1, QStringLiteral("9"));
    QTest::keyClick(dialog->valueEdit(1), Qt::Key_Escape);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(row.k[0], 1);
}

TEST_F(CoefficientDialog, ModalShowingWithAccept)
{
    TCharRow row = inverseRow();
    dialog->Row = &row;
    // exec() does not return before the dialog closes, so the edit and the click on OK are queued
    // to run in its event loop.
    QTimer::singleShot(0, dialog.get(), [this] {
        dialog->ValueListEditorKValidate(2, QStringLiteral("3"));
        dialog->OKBtn->click();
    });
    EXPECT_EQ(dialog->exec(), QDialog::Accepted);
    EXPECT_EQ(row.k[1], 3);
}

TEST_F(CoefficientDialog, LanguageTextsKeepTheCurrentOnesWhereAKeyIsMissing)
{
    IniFile language;
    // Only the title, the accept button and the second column heading have texts here. The cancel
    // button and the first heading must keep their Russian ones.
    language.loadFromText(QStringLiteral("[CurPro]\nFormulaWin=Formula\nAccept=Apply\nTitleCol_K_1=Value\n"));
    dialog->LoadLanguage(language);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Formula"));
    EXPECT_EQ(dialog->OKBtn->text(), QStringLiteral("Apply"));
    EXPECT_EQ(dialog->CancelBtn->text(), QStringLiteral("Отмена"));
    EXPECT_EQ(dialog->ValueListEditorK->horizontalHeaderItem(0)->text(), QStringLiteral("Коэффициент"));
    EXPECT_EQ(dialog->ValueListEditorK->horizontalHeaderItem(1)->text(), QStringLiteral("Value"));
}

TEST_F(CoefficientDialog, TheShippedEnglishFileTranslatesEveryText)
{
    // Reads the language file from the source tree, so renaming a key there or in the dialog makes
    // this test fail.
    dialog->LoadLanguage(IniFile(QStringLiteral(KELVARY_SOURCE_DIR "/Languages/English.ini")));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Formula"));
    EXPECT_EQ(dialog->OKBtn->text(), QStringLiteral("Apply"));
    EXPECT_EQ(dialog->CancelBtn->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(dialog->ValueListEditorK->horizontalHeaderItem(0)->text(), QStringLiteral("Coefficient"));
    EXPECT_EQ(dialog->ValueListEditorK->horizontalHeaderItem(1)->text(), QStringLiteral("Value"));
}

// The share of the picture that is not white.
double inkShare(const QImage& image)
{
    // A pixel that is not pure white counts as ink, including the grey edges of smoothed lines. A
    // null image gives 0 / 0, which is not a number and fails both bounds of the test below.
    int ink = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ink += image.pixelColor(x, y) != QColor(Qt::white);
    return double(ink) / (image.width() * image.height());
}

TEST(FormulaPictures, EachTypeWithCoefficientsHasItsBitmapWithAFormulaOnIt)
{
    widgetApplication();
    const struct {
        int type;
        QSize size;
    } cases[] = {{CharType::MrzsIII, {164, 57}}, {CharType::Inverse, {219, 80}}, {CharType::I2T, {187, 106}}};
    for (const auto& c : cases) {
        const QImage image = formulaPicture(c.type);
        EXPECT_EQ(image.size(), c.size) << c.type;
        EXPECT_EQ(image.depth(), 24) << c.type;
        // The lower bound catches a blank picture and the upper one a picture that is mostly
        // filled. The exact drawing is left open.
        EXPECT_GT(inkShare(image), 0.03) << c.type;
        EXPECT_LT(inkShare(image), 0.5) << c.type;
        EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::white)) << "a margin all round";
    }
    // Types without a formula give a null image, both for 0 and for a table.
    EXPECT_TRUE(formulaPicture(0).isNull());
    EXPECT_TRUE(formulaPicture(CharType::Table).isNull());
}

TEST_F(CoefficientDialog, PicturesAreScaledToFitTheirPlaceKeepingTheirShape)
{
    for (QLabel* label : {dialog->ImageF_MRZS_III, dialog->ImageF_Main, dialog->ImageF_I2T}) {
        const QSize shown = label->pixmap().size();
        // Scaling keeps the proportions, so one side fills the place of 226 by 100 and the other
        // stays within it. A picture of 219 by 80 is limited by its width and becomes about 226 by
        // 83, and one of 187 by 106 is limited by its height and becomes about 176 by 100.
        EXPECT_TRUE(shown.width() == 226 || shown.height() == 100) << label->objectName().toStdString();
        EXPECT_LE(shown.width(), 226);
        EXPECT_LE(shown.height(), 100);
        EXPECT_EQ(label->size(), QSize(226, 100));
        // The three labels lie on top of each other, which works only because the dialog shows one
        // of them at a time.
        EXPECT_EQ(label->pos(), dialog->ImageF_Main->pos());
    }
}

} // namespace

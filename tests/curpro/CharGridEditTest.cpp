/*
 * Types text into cells of the characteristics grid through takeCharCellEdit and checks what
 * reaches the list and what the cell shows afterwards. A pick-up current is held between the
 * neighbouring rows' texts, the last one below kI times AC_Imax, and a time between 0 and Tmax.
 * Texts are written with a point and converted to the locale under test, so each test runs with a
 * point and a comma.
 */
#include "curpro/CharGridEdit.h"

#include "curpro/CurProParams.h"
#include "support/LocaleGuard.h"
#include "support/ParamNames.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// Column 2 is the pick-up current and column 3 the time. Grid rows count from 1, so grid row 2 is
// list index 1. With stored false the list keeps its value and the cell shows the old one.
struct EditCase {
    int column;
    int gridRow;
    const char* typed;     // '.' is the locale's separator
    bool stored;
    const char* shown;     // likewise
};

// Three characteristics of 1, 2 and 3 A, 1 s each; AC_Imax 40 A, kI 1, Tmax 200 s.
const EditCase kEditCases[] = {
    // Pick-up currents stay between the neighbours'.
    {2, 1, "2.5", true, "2.000"},
    {2, 2, "1.5", true, "1.500"},
    {2, 2, "0.5", true, "1.000"},
    {2, 2, "3.5", true, "3.000"},
    {2, 3, "50", true, "40.000"},
    {2, 3, "2.5", true, "2.500"},
    {2, 3, "1", true, "2.000"},
    {2, 1, "-3", true, "0.000"},
    {2, 1, "0.12345", true, "0.123"},
    // Time settings within 0 and Tmax.
    {3, 1, "300", true, "200.0000"},
    {3, 2, "-1", true, "0.0000"},
    {3, 3, "2.5", true, "2.5000"},
    // Not numbers: the stored value comes back.
    {2, 2, "abc", false, "2.000"},
    {3, 3, "x1", false, "1.0000"},
    {2, 1, "", false, "1.000"},
};

TCharList threeCharacteristics()
{
    TCharList list;
    for (double pickUp : {1.0, 2.0, 3.0}) {
        TCharRow row;
        row.Type = 5;
        row.I = pickUp;
        row.T = 1;
        list.push_back(row);
    }
    return list;
}

// The neighbours' limits are taken from these texts and not from the list, which is why a test can
// spoil one of them by itself.
QStringList pickUpTexts(const TCharList& list)
{
    QStringList texts;
    for (const TCharRow& row : list)
        texts << pickUpText(row.I);
    return texts;
}

class CharGridEditTest : public ::testing::TestWithParam<const char*> {
protected:
    CharGridEditTest() : locale_(QLocale(QString::fromLatin1(GetParam()))) {}

    QString local(const char* text) const
    {
        return QString::fromUtf8(text).replace(u'.', QLocale().decimalPoint());
    }

    CurProParams params;

private:
    LocaleGuard locale_;
};

TEST_P(CharGridEditTest, TakesTheEditByTheNeighboursTheMaximumAndTmax)
{
    for (const EditCase& c : kEditCases) {
        SCOPED_TRACE(std::string(c.typed) + " into column " + std::to_string(c.column) + " of row "
                     + std::to_string(c.gridRow));
        // A fresh list for each case, since a stored edit would move the limits of the rows beside
        // it.
        TCharList list = threeCharacteristics();
        const TCharList before = list;
        const CharCellEdit edit = takeCharCellEdit(c.column, c.gridRow, local(c.typed), pickUpTexts(list), list, params);
        EXPECT_EQ(edit.stored, c.stored);
        EXPECT_EQ(edit.text, local(c.shown));
        for (size_t k = 0; k < list.size(); ++k) {
            const bool edited = c.stored && static_cast<int>(k) == c.gridRow - 1;
            // The tolerances are half of the last digit shown, three decimals for the current and
            // four for the time: 0.12345 is stored, 0.123 is shown, and they differ by 0.00045.
            const double shown = QLocale().toDouble(edit.text);
            EXPECT_NEAR(list[k].I, edited && c.column == 2 ? shown : before[k].I, 5e-4) << k;
            EXPECT_NEAR(list[k].T, edited && c.column == 3 ? shown : before[k].T, 5e-5) << k;
        }
    }
}

TEST_P(CharGridEditTest, StoresTheValueNotItsRoundedText)
{
    TCharList list = threeCharacteristics();
    const CharCellEdit edit = takeCharCellEdit(2, 2, local("1.23456"), pickUpTexts(list), list, params);
    EXPECT_TRUE(edit.stored);
    EXPECT_EQ(list[1].I, 1.23456);
    EXPECT_EQ(edit.text, local("1.235"));
}

TEST_P(CharGridEditTest, TheLastRowIsCappedByTheRatioTimesTheMaximum)
{
    TCharList list = threeCharacteristics();
    // The cap is now 0.5 * 40 = 20 A, so the 30 typed below is stored as 20.
    params.kI = 0.5;
    const CharCellEdit edit = takeCharCellEdit(2, 3, local("30"), pickUpTexts(list), list, params);
    EXPECT_TRUE(edit.stored);
    EXPECT_EQ(list[2].I, 20);
    EXPECT_EQ(edit.text, local("20.000"));
}

TEST_P(CharGridEditTest, ANeighbourThatIsNotANumberStoresNothing)
{
    // Indexes 0 and 2 lie on either side of the edited row. The typed 1.5 would fit between 1 and
    // 3, so the unreadable neighbour is what stops it.
    for (int neighbour : {0, 2}) {
        TCharList list = threeCharacteristics();
        QStringList texts = pickUpTexts(list);
        texts[neighbour] = QStringLiteral("x");
        const CharCellEdit edit = takeCharCellEdit(2, 2, local("1.5"), texts, list, params);
        EXPECT_FALSE(edit.stored) << neighbour;
        EXPECT_EQ(list[1].I, 2) << neighbour;
        EXPECT_EQ(edit.text, local("2.000")) << neighbour;
    }
}

TEST_P(CharGridEditTest, TheOtherSeparatorIsNotANumber)
{
    TCharList list = threeCharacteristics();
    const QString typed = QLocale().decimalPoint() == QStringLiteral(".") ? QStringLiteral("1,5") : QStringLiteral("1.5");
    const CharCellEdit edit = takeCharCellEdit(2, 2, typed, pickUpTexts(list), list, params);
    EXPECT_FALSE(edit.stored);
    EXPECT_EQ(list[1].I, 2);
}

TEST_P(CharGridEditTest, TheEmptyRowStoresNothing)
{
    struct Case {
        int column;
        const char* typed;
        const char* shown;
    };
    // The typed value is still limited and formatted for display, with 50 capped at 40, but there
    // is no row to put it in. Unreadable text shows as zero because no old value exists.
    for (const Case& c : {Case{2, "5", "5.000"}, Case{3, "2.5", "2.5000"}, Case{2, "50", "40.000"},
                          Case{3, "abc", "0.0000"}}) {
        TCharList list;
        const CharCellEdit edit = takeCharCellEdit(c.column, 1, local(c.typed), {QString()}, list, params);
        EXPECT_FALSE(edit.stored) << c.typed;
        EXPECT_EQ(edit.text, local(c.shown)) << c.typed;
        EXPECT_TRUE(list.empty());
    }
}

TEST_P(CharGridEditTest, ARowOutsideTheListStoresNothing)
{
    // Less one, these give list indexes -2, -1 and 3, just outside the three rows.
    for (int gridRow : {-1, 0, 4}) {
        TCharList list = threeCharacteristics();
        const CharCellEdit edit = takeCharCellEdit(2, gridRow, local("2.5"), pickUpTexts(list), list, params);
        EXPECT_FALSE(edit.stored) << gridRow;
        EXPECT_EQ(list[0].I, 1);
        EXPECT_EQ(list[1].I, 2);
        EXPECT_EQ(list[2].I, 3);
    }
}

INSTANTIATE_TEST_SUITE_P(Locales, CharGridEditTest, ::testing::Values("en_US", "ru_RU"),
                         [](const auto& info) { return paramName(info.param); });

} // namespace

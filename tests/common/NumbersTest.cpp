/*
 * Pins down how numbers turn into text and back: fixed and shortest formatting of doubles, and the
 * reading of doubles and integers. The double tests run under a point and a comma locale through a
 * shared fixture that sets the default QLocale and restores it. Formatting follows that locale,
 * while reading accepts either separator in both. The readers return success as a bool and must
 * leave the output alone on failure, so the tests fill it beforehand with a value that would show
 * a change.
 */
#include "common/Numbers.h"

#include "support/ParamNames.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <cmath>
#include <limits>

#include <ostream>

// Readable QString values in failure messages.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// NaN compares unequal to everything, itself included, so an output that starts as NaN and is
// never written fails its EXPECT_EQ.
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Each test runs under a point locale and a comma locale; expected texts are
// written with '.' and take the locale's separator.
class LocaleTest : public ::testing::TestWithParam<QLocale::Language> {
protected:
    void SetUp() override
    {
        // A default-constructed QLocale is the current default, which TearDown puts back because
        // the setting is shared by the whole process.
        saved_ = QLocale();
        QLocale::setDefault(GetParam() == QLocale::C ? QLocale::c() : QLocale(GetParam()));
    }
    void TearDown() override { QLocale::setDefault(saved_); }

    // Replaces each '.', so an expected text may use it only as the decimal separator. Under the
    // comma locale "1.50" becomes "1,50".
    static QString local(const char* text)
    {
        return QString::fromLatin1(text).replace(u'.', QLocale().decimalPoint());
    }

private:
    QLocale saved_;
};

std::string localeName(const ::testing::TestParamInfo<QLocale::Language>& info)
{
    return info.param == QLocale::C ? "Point" : "Comma";
}

// The other locale tests rest on this: if the two locales shared a separator, they would test the
// same thing twice.
TEST_P(LocaleTest, SeparatorIsTheLocales)
{
    EXPECT_EQ(QLocale().decimalPoint(), GetParam() == QLocale::C ? "." : ",");
}

struct FixedCase {
    double value;
    // The number of significant digits kept, counted from the first nonzero digit, whereas digits
    // counts the places after the separator.
    int precision;
    int digits;
    const char* expected;
};

class FormatFixedTest : public LocaleTest {};

TEST_P(FormatFixedTest, FormatsLikeTheWindowsProgram)
{
    const FixedCase cases[] = {
        {1.5, 15, 2, "1.50"},
        {-1.5, 15, 1, "-1.5"},
        {0, 15, 0, "0"},
        {12.0, 15, 3, "12.000"},
        // Half away from zero on exact ties...
        {0.125, 15, 2, "0.13"},
        {-0.125, 15, 2, "-0.13"},
        {2.5, 15, 0, "3"},
        {-2.5, 15, 0, "-3"},
        {0.5, 15, 0, "1"},
        {9.995, 15, 2, "9.99"},   // stored as 9.99499999999999921840...
        // ...but 2.675 is stored as 2.67499999999999982236..., below the tie.
        {2.675, 15, 2, "2.67"},
        {1.005, 15, 2, "1.00"},   // 1.00499999999999989341...
        {0.0005, 15, 3, "0.001"}, // 0.00050000000000000001...
        {999.996, 15, 2, "1000.00"},
        // Zero and values rounding to zero carry no sign.
        {-0.0, 15, 2, "0.00"},
        {-0.001, 15, 2, "0.00"},
        {1e-300, 15, 2, "0.00"},
        // The precision limits the significant digits; the rest are zeros.
        {123.456, 4, 2, "123.50"},
        {1234.5, 4, 0, "1235"},
        // More integer digits than the precision: scientific.
        {123456.789, 2, 2, "1.2E+5"},
        {-123456.789, 2, 2, "-1.2E+5"},
        {12345, 4, 0, "1.235E+4"},
        {99.999, 2, 2, "1E+2"},
        {1e20, 15, 2, "1E+20"},
        {1e15, 15, 2, "1E+15"},
        {999999999999999.0, 15, 1, "999999999999999.0"},
        // Out-of-range arguments are taken at their limits (precision 1..18, digits 0..18).
        {1.0, 15, 25, "1.000000000000000000"},
        {5.0, 0, 0, "5"},
        {0.25, 15, -1, "0"},
        // 18 digits show the double's own value, not the typed one.
        {0.1, 18, 18, "0.100000000000000006"},
    };
    for (const FixedCase& c : cases)
        EXPECT_EQ(FormatFixed(c.value, c.precision, c.digits), local(c.expected))
            << c.value << " (" << c.precision << ", " << c.digits << ")";
}

// The words are the same in both locales, so they are compared without local(), and the precision
// and digits have no effect on them.
TEST_P(FormatFixedTest, SpecialValuesAsWords)
{
    EXPECT_EQ(FormatFixed(kNan, 15, 2), "NAN");
    EXPECT_EQ(FormatFixed(kInf, 15, 2), "INF");
    EXPECT_EQ(FormatFixed(-kInf, 15, 2), "-INF");
    EXPECT_EQ(FormatGeneral(kNan), "NAN");
    EXPECT_EQ(FormatGeneral(-kInf), "-INF");
}

class FormatGeneralTest : public LocaleTest {};

TEST_P(FormatGeneralTest, ShortestFormWithFifteenDigits)
{
    // 15 significant digits hide the noise of binary sums: 0.1 + 0.2 prints as "0.3". The form
    // changes to E notation at 1e15 and at 1e-6, judged after rounding, so 999999999999999.9
    // becomes "1E15". The exponent has no plus sign and no padding, unlike the "1E+15" of
    // FormatFixed.
    const std::pair<double, const char*> cases[] = {
        {0, "0"},
        {-0.0, "0"},
        {1, "1"},
        {100, "100"},
        {-1.5, "-1.5"},
        {0.1, "0.1"},
        {0.1 + 0.2, "0.3"},
        {1.0 / 3, "0.333333333333333"},
        {2.0 / 3, "0.666666666666667"},
        {123456789012345.0, "123456789012345"},
        {1e15, "1E15"},
        {1234567890123456.0, "1.23456789012346E15"},
        {999999999999999.9, "1E15"},
        {0.00001, "0.00001"},
        {0.0000123, "0.0000123"},
        {0.000001, "1E-6"},
        {-1.5e-7, "-1.5E-7"},
        {std::numeric_limits<double>::max(), "1.79769313486232E308"},
        {std::numeric_limits<double>::denorm_min(), "4.94065645841247E-324"},
    };
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(FormatGeneral(value), local(expected)) << value;
}

// What the program writes, it reads back in either locale.
TEST_P(FormatGeneralTest, ReadsBackWhatItWrites)
{
    // Each value has at most 15 significant digits, the last one exactly 15, so the text
    // determines the same double again. A value such as 1.0 / 3 would not come back equal.
    for (double value : {0.0, 1.0, -1.5, 0.1, 50.0, 1e-6, 123.456, 1e20, -2.5e-300, 987654321.123456}) {
        double read = kNan;
        ASSERT_TRUE(ReadNumber(FormatGeneral(value), &read)) << FormatGeneral(value).toStdString();
        EXPECT_EQ(read, value);
    }
}

class ReadNumberTest : public LocaleTest {};

TEST_P(ReadNumberTest, AcceptsPointOrComma)
{
    // Blanks around the number, a plus sign, leading zeros and a missing digit group on one side
    // of the separator are accepted. The last row is the smallest denormal, which must be read and
    // not be refused as an underflow.
    const std::pair<const char*, double> cases[] = {
        {"1.5", 1.5},     {"1,5", 1.5},      {" -2.25 ", -2.25}, {"\t7\t", 7},       {"+3", 3},
        {"5.", 5},        {".5", 0.5},       {",5", 0.5},        {"-,5", -0.5},      {"0", 0},
        {"007", 7},       {"1e3", 1000},     {"1.5E-2", 0.015},  {"-1,5e+2", -150},  {"2E0", 2},
        {"4.94065645841247e-324", std::numeric_limits<double>::denorm_min()},
    };
    for (const auto& [text, expected] : cases) {
        double value = kNan;
        EXPECT_TRUE(ReadNumber(QString::fromLatin1(text), &value)) << text;
        EXPECT_EQ(value, expected) << text;
    }
}

TEST_P(ReadNumberTest, RefusesAnythingElseAndKeepsTheOutput)
{
    // At least one digit is needed, and digits must follow an 'e'. Grouping is refused in each
    // form, since the comma is a decimal separator here. Numbers out of range fail in both
    // directions: 1e400 does not become infinity, nor 1e-400 zero.
    const char* const cases[] = {
        "", " ", ".", ",", "-", "+-1", "--1", "nan", "NaN", "inf", "-inf", "Infinity", "0x10", "1,000.5",
        "1.000,5", "1 000", "1.5.2", "1,5,0", "1e", "1e+", "e5", "1.5abc", "abc", "1e400", "-1e400",
        "1e-400", "1_000", "1.5 x",
    };
    for (const char* text : cases) {
        // Set anew for each text, so the check after the call shows that a refusal has not written
        // to it.
        double value = 42;
        EXPECT_FALSE(ReadNumber(QString::fromLatin1(text), &value)) << text;
        EXPECT_EQ(value, 42) << text;
    }
    double value = 42;
    EXPECT_FALSE(ReadNumber(QString::fromUtf8("\xEF\xBC\x91"), &value)); // full-width digit
    // The literal is split because a hex escape takes in all the hex digits that follow, and the
    // zeros would become part of "\xA0".
    EXPECT_FALSE(ReadNumber(QString::fromUtf8("1\xC2\xA0" "000"), &value)); // no-break space grouping
}

// Each fixture derived from LocaleTest is a suite of its own to gtest and needs its own
// instantiation; it does not inherit the parameters given here.
INSTANTIATE_TEST_SUITE_P(Locales, LocaleTest, ::testing::Values(QLocale::C, QLocale::Russian), localeName);
INSTANTIATE_TEST_SUITE_P(Locales, FormatFixedTest, ::testing::Values(QLocale::C, QLocale::Russian), localeName);
INSTANTIATE_TEST_SUITE_P(Locales, FormatGeneralTest, ::testing::Values(QLocale::C, QLocale::Russian), localeName);
INSTANTIATE_TEST_SUITE_P(Locales, ReadNumberTest, ::testing::Values(QLocale::C, QLocale::Russian), localeName);

struct IntegerCase {
    const char* text;
    bool ok;
    // Compared only when ok is true; the rows that are refused carry a 0 that is not looked at.
    int value;
};

class ReadIntegerTest : public ::testing::TestWithParam<IntegerCase> {};

// The output starts as 12345, a value in none of the rows, and must still hold it after a refusal.
TEST_P(ReadIntegerTest, DecimalOnly)
{
    int value = 12345;
    EXPECT_EQ(ReadInteger(QString::fromLatin1(GetParam().text), &value), GetParam().ok);
    EXPECT_EQ(value, GetParam().ok ? GetParam().value : 12345);
}

// The limits of a 32-bit int are read and the next number beyond each is refused, not wrapped. The
// index goes into the name because texts such as "-42" or "" cannot serve as test names by
// themselves.
INSTANTIATE_TEST_SUITE_P(
    Texts, ReadIntegerTest,
    ::testing::Values(IntegerCase{"0", true, 0}, IntegerCase{"42", true, 42}, IntegerCase{"-42", true, -42},
                      IntegerCase{"+7", true, 7}, IntegerCase{" 12 ", true, 12}, IntegerCase{"0012", true, 12},
                      IntegerCase{"2147483647", true, 2147483647},
                      IntegerCase{"-2147483648", true, std::numeric_limits<int>::min()},
                      IntegerCase{"2147483648", false, 0}, IntegerCase{"-2147483649", false, 0},
                      IntegerCase{"99999999999999999999999", false, 0}, IntegerCase{"", false, 0},
                      IntegerCase{"-", false, 0}, IntegerCase{"1.0", false, 0}, IntegerCase{"1e3", false, 0},
                      IntegerCase{"0x10", false, 0}, IntegerCase{"12a", false, 0}, IntegerCase{"- 1", false, 0},
                      IntegerCase{"--1", false, 0}),
                         [](const auto& info) { return paramIndexed(info.index, info.param.text); });

class ReadIntegerOrHexTest : public ::testing::TestWithParam<IntegerCase> {};

// Hex digits are read as a 32-bit pattern, so 0x80000000 gives the smallest int and 0xFFFFFFFF
// gives -1, while the decimal 2147483648 is still refused.
TEST_P(ReadIntegerOrHexTest, DecimalOrHex)
{
    int value = 12345;
    EXPECT_EQ(ReadIntegerOrHex(QString::fromLatin1(GetParam().text), &value), GetParam().ok);
    EXPECT_EQ(value, GetParam().ok ? GetParam().value : 12345);
}

// The size of the value counts, not the number of digits: 0x000000010 and 0x100000000 both have
// nine, but only the second needs more than 32 bits. A minus sign may stand before the prefix, and
// a prefix without digits is refused.
INSTANTIATE_TEST_SUITE_P(
    Texts, ReadIntegerOrHexTest,
    ::testing::Values(IntegerCase{"42", true, 42}, IntegerCase{"-42", true, -42}, IntegerCase{"0x10", true, 16},
                      IntegerCase{"0XfF", true, 255}, IntegerCase{" 0x1f ", true, 31},
                      IntegerCase{"-0x10", true, -16}, IntegerCase{"0x7FFFFFFF", true, 2147483647},
                      IntegerCase{"0x80000000", true, std::numeric_limits<int>::min()},
                      IntegerCase{"0xFFFFFFFF", true, -1}, IntegerCase{"0x000000010", true, 16},
                      IntegerCase{"0x100000000", false, 0}, IntegerCase{"0x", false, 0},
                      IntegerCase{"0xG", false, 0}, IntegerCase{"$10", false, 0}, IntegerCase{"x10", false, 0},
                      IntegerCase{"2147483648", false, 0}),
                         [](const auto& info) { return paramIndexed(info.index, info.param.text); });

} // namespace

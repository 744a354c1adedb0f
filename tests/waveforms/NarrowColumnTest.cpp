// The column an ASCII channel's values are held in: the narrowest form that
// gives every value back exactly, widened as values need it, missing
// values in the channel's own form, and the envelope of what it plays.

#include "waveforms/NarrowColumn.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

using Form = NarrowColumn::Form;

constexpr double Missing = std::numeric_limits<double>::quiet_NaN();

// The bits of a double: equal values of other signs (0 and -0) differ.
uint64_t bitsOf(double v)
{
    uint64_t b = 0;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

struct FormCase {
    const char* name;
    std::vector<double> values; // NaN: missing
    Form form;
    int decimals = 0; // of a column of integers
};

class NarrowColumnForm : public testing::TestWithParam<FormCase> {};

TEST_P(NarrowColumnForm, IsTheNarrowestThatGivesEveryValueBack)
{
    const FormCase& c = GetParam();
    // Every value after a run of zeros, so that a widening converts many.
    std::vector<double> values(300, 0.0);
    values.insert(values.end(), c.values.begin(), c.values.end());
    NarrowColumn column;
    size_t k = 0;
    for (const double v : values) {
        if (k == column.capacity())
            column.reserve(k == 0 ? 7 : 2 * k, k); // grown part way, as a read does
        std::isnan(v) ? column.putMissing(k) : column.put(k, v);
        ++k;
    }
    EXPECT_EQ(column.form(), c.form);
    EXPECT_EQ(column.decimals(), c.decimals);
    // a 1 and b -0: each value itself, a zero's sign too; a missing one
    // is the last before it.
    const RecordWords w = column.words(1.0, -0.0);
    double last = 0.0;
    for (size_t i = 0; i < values.size(); ++i) {
        last = std::isnan(values[i]) ? last : values[i];
        EXPECT_EQ(bitsOf(w.at(i)), bitsOf(last)) << i << ": " << w.at(i) << " for " << last;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NarrowColumnForm,
    testing::Values(FormCase{"Bits", {1, 0, 1, 1, Missing}, Form::Bits},
                    FormCase{"Int16", {1, -32768, 32767, Missing, 2}, Form::Int16},
                    FormCase{"Int32", {32768, -2147483648.0, 2147483647.0}, Form::Int32},
                    FormCase{"Float32", {0.5, -2.25, 16777216, 0x1p127}, Form::Float32},
                    // Fractions, then an integer no float holds; and the other way round:
                    // decimals of a 32-bit integer.
                    FormCase{"FractionThenPast2To24", {0.5, 16777217}, Form::Int32, 1},
                    FormCase{"Past2To24ThenFraction", {16777217, 0.5}, Form::Int32, 1},
                    // Decimals, rescaled as more places come, 32-bit past 16.
                    FormCase{"Decimals", {123.45, -0.07, 300, -327.68}, Form::Int16, 2},
                    FormCase{"MorePlacesLater", {1.5, Missing, 1.25, 1.125}, Form::Int16, 3},
                    FormCase{"DecimalsPast16Bits", {1.5, 1234.56}, Form::Int32, 2},
                    FormCase{"DecimalsThenNegativeZero", {0.1, -0.0}, Form::Float64},
                    FormCase{"TooManyPlaces", {0.5, 1e-10}, Form::Float64},
                    FormCase{"DecimalsPastInt32", {0.25, 123456789.5}, Form::Float64},
                    // Past 2^24 but every one a float: no double is needed.
                    FormCase{"Int32ThenFloat", {16777216 * 4.0, 0.25}, Form::Float32},
                    FormCase{"NotAFloatButADecimal", {0.1}, Form::Int16, 1},
                    FormCase{"NeitherFloatNorDecimal", {1.0 / 3}, Form::Float64},
                    FormCase{"BeyondInt32", {4294967296.0 * 3}, Form::Float32},
                    FormCase{"BeyondInt32AndFloat", {3000000001.0}, Form::Float64},
                    FormCase{"Huge", {1e300}, Form::Float64},
                    // A zero with its sign is no integer.
                    FormCase{"NegativeZero", {-0.0}, Form::Float32},
                    // Missing values take the last one's form, never wider.
                    FormCase{"MissingOnly", {Missing, Missing}, Form::Bits}),
    [](const auto& info) { return std::string(info.param.name); });

// A column begun for its first value takes the form that holds it at
// once, and plays every value after it as a column grown from bits does.
TEST(NarrowColumn, BegunForItsFirstValueTakesItsForm)
{
    const struct {
        AsciiValue first;
        Form form;
        int decimals;
    } cases[] = {{{1.0, 1, 0}, Form::Bits, 0},
                 {{Missing, 0, -1}, Form::Bits, 0},
                 {{-7.0, -7, 0}, Form::Int16, 0},
                 {{123.45, 12345, 2}, Form::Int16, 2},
                 {{1234.56, 123456, 2}, Form::Int32, 2},
                 {{1e300, 0, -1}, Form::Float64, 0}};
    for (const auto& c : cases) {
        NarrowColumn column;
        column.begin(3, c.first);
        std::isnan(c.first.value) ? column.putMissing(0) : column.put(0, c.first);
        column.put(1, 0.5);
        column.putMissing(2);
        const RecordWords w = column.words(1.0, -0.0);
        const double first = std::isnan(c.first.value) ? 0.0 : c.first.value;
        EXPECT_EQ(bitsOf(w.at(0)), bitsOf(first)) << first;
        EXPECT_EQ(w.at(1), 0.5);
        EXPECT_EQ(w.at(2), 0.5);
        NarrowColumn fresh;
        fresh.begin(1, c.first);
        EXPECT_EQ(fresh.form(), c.form) << first;
        EXPECT_EQ(fresh.decimals(), c.decimals) << first;
    }
}

TEST(NarrowColumn, MissingValuesBeforeTheFirstPlayZero)
{
    NarrowColumn column;
    column.reserve(4, 0);
    column.putMissing(0);
    column.putMissing(1);
    column.put(2, 700);
    column.putMissing(3);
    const RecordWords w = column.words(0.5, 1.0);
    EXPECT_EQ(column.form(), Form::Int16);
    EXPECT_EQ(w.at(0), 0.0);
    EXPECT_EQ(w.at(1), 0.0);
    EXPECT_EQ(w.at(2), 351.0);
    EXPECT_EQ(w.at(3), 351.0);
    // The envelope holds the zeros before the first value, not a x 0 + b.
    double lo = 0, hi = 0;
    column.envelope(4, 2, 0.5, 1.0).range(0, 4, [](size_t, size_t, MinMax&) {}).report(lo, hi);
    EXPECT_EQ(lo, 0.0);
    EXPECT_EQ(hi, 351.0);
}

TEST(NarrowColumn, EnvelopeBlocksHoldTheirScaledValues)
{
    // A negative a turns the order of the raw values round.
    // A column of decimals (Int16 of 2 places) too.
    const std::pair<Form, int> forms[] = {{Form::Bits, 0},    {Form::Int16, 0},   {Form::Int16, 2},
                                          {Form::Int32, 0},   {Form::Float32, 0}, {Form::Float64, 0}};
    for (const auto& [form, decimals] : forms) {
        NarrowColumn column;
        column.reserve(1000, 0);
        std::vector<double> raw;
        for (size_t k = 0; k < 1000; ++k) {
            const double base = form == Form::Bits ? double((k / 7) % 2) : double(int(k % 61) - 30);
            const double v = form == Form::Int32     ? base * 100000
                             : form == Form::Float32 ? base + 1.0 / 1024 // more places than a column of integers holds
                             : form == Form::Float64 ? base + 1.0 / 3
                             : decimals == 2         ? base + 0.01 * double(k % 7)
                                                     : base;
            raw.push_back(v);
            column.put(k, v);
        }
        ASSERT_EQ(column.form(), form);
        ASSERT_EQ(column.decimals(), decimals);
        const CurveEnvelope e = column.envelope(1000, 64, -0.75, 3.0);
        for (size_t b = 0; b < e.blockCount(); ++b) {
            MinMax expected;
            for (size_t k = b * 64; k < std::min<size_t>(1000, (b + 1) * 64); ++k)
                expected.add(-0.75 * raw[k] + 3.0);
            EXPECT_EQ(e.block(b).lo, expected.lo) << int(form) << " block " << b;
            EXPECT_EQ(e.block(b).hi, expected.hi) << int(form) << " block " << b;
        }
    }
}

TEST(StampColumn, KeepsWordsWhileEveryStampIsOne)
{
    StampColumn words;
    words.reserve(3, 0);
    words.put(0, 0);
    words.put(1, Missing);
    words.put(2, 4294967294.0);
    EXPECT_TRUE(words.words());
    EXPECT_EQ(words.at(0), 0.0);
    EXPECT_TRUE(std::isnan(words.at(1)));
    EXPECT_EQ(words.at(2), 4294967294.0);
    // A fraction, a word's missing mark as a stamp, a negative one, -0:
    // the stamps become doubles, those before kept.
    for (const double odd : {1000.5, 4294967295.0, -1.0, -0.0}) {
        StampColumn reals;
        reals.reserve(2, 0);
        reals.put(0, 7);
        reals.reserve(3, 1);
        reals.put(1, Missing);
        reals.put(2, odd);
        ASSERT_FALSE(reals.words()) << odd;
        const std::vector<double> got = reals.takeReals(3);
        EXPECT_EQ(got[0], 7.0);
        EXPECT_TRUE(std::isnan(got[1]));
        EXPECT_EQ(bitsOf(got[2]), bitsOf(odd));
    }
}

} // namespace

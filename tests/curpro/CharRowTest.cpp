/*
 * Checks the trip time of a characteristic at a given current, the values a new characteristic
 * starts with, and the list of captions. Most cases go through one table: each names a row, a
 * current and the expected time, and the parameterized test feeds them to tripTime. Where a
 * formula gives no usable time, such as at a pole, below pick-up, on overflow or when negative,
 * the result has to be exactly the Tmax passed in; types outside the known range give 0 above
 * pick-up.
 */
#include "curpro/CharRow.h"

#include "support/ParamNames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// Large enough that the ordinary formula cases stay apart from it, because the trip test takes an
// expected value equal to it as a demand for exact equality.
constexpr double kTmax = 200;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TCharRow row(int type, double pickUp, double time, std::array<double, 6> k = {}, std::vector<TCharPoint> points = {})
{
    TCharRow r;
    r.Type = type;
    r.I = pickUp;
    r.T = time;
    r.k = k;
    r.Points = std::move(points);
    return r;
}

// A, B, P, Q, K1, K2 as the add button sets them for types 9, 10 and 11.
constexpr std::array<double, 6> kMrzs{1, 0, 0, 0, 0, 0};
// The type 10 cases work out as (A * T + K1) / (m^P - Q) + B * T + K2. With these ones and T = 1
// at m = 2 that is 2 / 1 + 1 + 1 = 4 s; at m = 1 the denominator is zero and Tmax is expected.
constexpr std::array<double, 6> kInverse{1, 1, 1, 1, 1, 1};
// The type 11 cases work out as A * T * ln(m^P / (m^P - Q)), here ln 2 at m = 2. With Q = 2 and P
// = 1 the logarithm has no finite value up to m = 2, so those cases expect Tmax although the
// current is above pick-up.
constexpr std::array<double, 6> kI2t{1, 0, 1, 1, 0, 0};

// Points are current and time, joined by straight lines: 1.5 A lies halfway, giving 4 s. Currents
// are in amperes and not multiples of pick-up: with a pick-up of 0.5 A, 0.7 A is still before the
// first point and gives 0, where a multiple of 1.4 would fall inside. If several rising segments
// hold the current, the last one counts.
const std::vector<TCharPoint> kTable{{1, 5}, {2, 3}};

struct TripCase {
    const char* name;
    TCharRow row;
    double current;
    double expected;
};

// The expected values are the formulas written out for the current asked:
// m = I / Is, c = m - 1.
const TripCase kTripCases[] = {
    // Each type at twice its pick-up current (m = 2, c = 1) and at four times it.
    {"NormalInverseAt2", row(0, 1, 1), 2, 0.14 / (std::pow(2.0, 0.02) - 1)},
    {"NormalInverseAt4", row(0, 1, 0.5), 4, 0.5 * 0.14 / (std::pow(4.0, 0.02) - 1)},
    {"VeryInverseAt2", row(1, 1, 1), 2, 13.5},
    {"VeryInverseAt4", row(1, 1, 2), 4, 2 * 13.5 / 3},
    {"ExtremelyInverseAt2", row(2, 1, 1), 2, 80.0 / 3},
    {"ExtremelyInverseAt4", row(2, 1, 1), 4, 80.0 / 15},
    {"SteepAt2", row(3, 1, 1), 2, 1 + 1.0 / 30},
    {"SteepAt4", row(3, 1, 1), 4, 1 + 1.0 / (30 * 27)},
    {"FlatAt2", row(4, 1, 1), 2, 1 + 1 / (20 * std::pow(1.0 / 6, 1.8))},
    {"FlatAt4", row(4, 1, 1), 4, 1 + 1 / (20 * std::pow(0.5, 1.8))},
    {"DefiniteAtPickUp", row(5, 1, 3), 1, 3},
    {"DefiniteFarAbove", row(5, 1, 3), 100, 3},
    {"DefiniteBelowPickUp", row(5, 1, 3), 0.99, kTmax},
    {"DefiniteWithZeroPickUp", row(5, 0, 3), 0, 3},
    {"Rt80AtPickUp", row(6, 1, 1), 1, 1 + 3 * 1.5 / 0.5},
    {"Rt80At2", row(6, 1, 1), 2, 1 + 3 * 1.5 / 3.5},
    {"MrzsIAt2", row(7, 1, 1), 2, 0.14 * 50},
    {"MrzsIAt4", row(7, 1, 1), 4, 0.14 / 3 * 50},
    {"MrzsIIAt2", row(8, 1, 1), 2, 13.5},
    {"MrzsIIAt4", row(8, 1, 1), 4, 4.5},
    {"MrzsIIIAt1_5", row(9, 1, 2, kMrzs), 1.5, 1.5},
    {"MrzsIIIAt3", row(9, 1, 2, kMrzs), 3, 0},
    {"MrzsIIINegativeAt3_5", row(9, 1, 2, kMrzs), 3.5, kTmax},
    {"InverseAt2", row(10, 1, 1, kInverse), 2, 2.0 / 1 + 1 + 1},
    {"InverseAt3", row(10, 1, 2, {2, 0.5, 2, 1, 1, 0.25}), 3, (2 * 2 + 1) / (9.0 - 1) + 0.5 * 2 + 0.25},
    {"InverseZeroDenominatorAtPickUp", row(10, 1, 1, kInverse), 1, kTmax},
    {"InverseNegative", row(10, 1, 1, {1, 1, 1, 1, 1, -100}), 2, kTmax},
    {"I2tAt2", row(11, 1, 1, kI2t), 2, std::log(2.0)},
    {"I2tAt4", row(11, 1, 3, {2, 0, 2, 1, 0, 0}), 4, 2 * 3 * std::log(16.0 / 15)},
    {"I2tAtPickUp", row(11, 1, 1, kI2t), 1, kTmax},
    {"I2tQ2BetweenIsAnd2Is", row(11, 1, 1, {1, 0, 1, 2, 0, 0}), 1.5, kTmax},
    {"I2tQ2JustBelow2Is", row(11, 1, 1, {1, 0, 1, 2, 0, 0}), 1.999, kTmax},
    {"I2tQ2At2Is", row(11, 1, 1, {1, 0, 1, 2, 0, 0}), 2, kTmax},
    {"I2tQ2At3Is", row(11, 1, 1, {1, 0, 1, 2, 0, 0}), 3, std::log(3.0)},
    // Table characteristics.
    {"TableInside", row(12, 1, 9, {}, kTable), 1.5, 4},
    {"TableOnLastPoint", row(12, 1, 9, {}, kTable), 2, 3},
    {"TableOnFirstPoint", row(12, 1, 9, {}, kTable), 1, 5},
    {"TableBeyondLastPoint", row(12, 1, 9, {}, kTable), 2.5, 0},
    {"TableBelowPickUp", row(12, 1, 9, {}, kTable), 0.5, kTmax},
    {"TableBelowFirstPoint", row(12, 0.5, 9, {}, kTable), 0.7, 0},
    {"TableOutOfOrder", row(12, 1, 9, {}, {{2, 3}, {1, 5}}), 1.5, 0},
    {"TableLastQualifyingSegment", row(12, 1, 9, {}, {{1, 9}, {3, 1}, {1, 9}, {3, 3}}), 2, 6},
    {"TableSinglePoint", row(12, 1, 9, {}, {{4, 7}}), 1, 7},
    {"TableSinglePointFarAway", row(12, 1, 9, {}, {{4, 7}}), 50, 7},
    {"TableWithoutPoints", row(12, 1, 2.5), 3, 2.5},
    {"TableZeroWidthSegment", row(12, 1, 9, {}, {{1, 5}, {1, 7}}), 1, kTmax},
    {"TableZeroWidthAfterAGoodOne", row(12, 1, 9, {}, {{1, 5}, {2, 3}, {2, 8}}), 2, kTmax},
    {"TableNegativeTime", row(12, 1, 9, {}, {{1, -5}, {2, -3}}), 1.5, kTmax},
    {"TableWithZeroPickUp", row(12, 0, 9, {}, kTable), 1.5, 4},
    // Steps 1, 3 and 4: exactly Tmax.
    {"NormalInverseAtPickUp", row(0, 1, 1), 1, kTmax},
    {"NormalInverseBelowPickUp", row(0, 1, 1), 0.5, kTmax},
    {"VeryInverseAtPickUp", row(1, 1, 1), 1, kTmax},
    {"ExtremelyInverseAtPickUp", row(2, 1, 1), 1, kTmax},
    {"SteepAtPickUp", row(3, 1, 1), 1, kTmax},
    {"FlatAtPickUp", row(4, 1, 1), 1, kTmax},
    {"MrzsIAtPickUp", row(7, 1, 1), 1, kTmax},
    {"MrzsIIAtPickUp", row(8, 1, 1), 1, kTmax},
    {"ZeroTimeAtPickUpIsStillNoTime", row(1, 1, 0), 1, kTmax},
    // c^3 overflows: 1 / (30 c^3) would read as 0 and give T.
    {"SteepOverflow", row(3, 1, 1), 1e110, kTmax},
    {"ExtremelyInverseOverflow", row(2, 1, 1), 1e200, kTmax},
    {"FlatOverflow", row(4, 1, 1), 1e300, kTmax},
    {"InversePowerOverflow", row(10, 1, 1, {1, 1, 1000, 1, 1, 1}), 10, kTmax},
    {"NotANumberTime", row(1, 1, kNaN), 2, kTmax},
    {"NormalInverseZeroPickUp", row(0, 0, 1), 2, kTmax},
    {"VeryInverseZeroPickUp", row(1, 0, 1), 2, kTmax},
    {"SteepZeroPickUp", row(3, 0, 1), 2, kTmax},
    {"Rt80ZeroPickUp", row(6, 0, 1), 2, kTmax},
    {"MrzsIIIZeroPickUp", row(9, 0, 1, kMrzs), 2, kTmax},
    {"InverseZeroPickUp", row(10, 0, 1, kInverse), 2, kTmax},
    {"I2tZeroPickUp", row(11, 0, 1, kI2t), 2, kTmax},
    {"ZeroPickUpAtZeroCurrent", row(1, 0, 1), 0, kTmax},
    // A formula value above Tmax is the formula's.
    {"AboveTmaxPassesUnchanged", row(1, 1, 1), 1.04, 13.5 / (1.04 - 1)},
    // Types the program does not know.
    {"UnknownType", row(13, 1, 1), 2, 0},
    {"NegativeType", row(-1, 1, 1), 2, 0},
    {"UnknownTypeWithZeroPickUp", row(42, 0, 1), 2, 0},
    {"UnknownTypeBelowPickUp", row(13, 1, 1), 0.5, kTmax},
};

class TripTimeTest : public ::testing::TestWithParam<TripCase> {};

TEST_P(TripTimeTest, GivesTheFormulaOrExactlyTmax)
{
    const TripCase& c = GetParam();
    const double t = tripTime(c.row, c.current, kTmax);
    // Tmax and 0 are set results and must match to the bit. Formula values get a relative
    // tolerance, since the expected expression may round differently from the code.
    if (c.expected == kTmax || c.expected == 0)
        EXPECT_EQ(t, c.expected);
    else
        EXPECT_NEAR(t, c.expected, 1e-9 * std::abs(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Types, TripTimeTest, ::testing::ValuesIn(kTripCases),
                         [](const auto& info) { return paramName(info.param.name); });

TEST(TripTime, NormalInverseExampleIsAboutTenSeconds)
{
    EXPECT_NEAR(tripTime(row(0, 1, 1), 2, kTmax), 10.029, 0.001);
}

TEST(TripTime, I2tExampleIsLn2)
{
    EXPECT_NEAR(tripTime(row(11, 1, 1, kI2t), 2, kTmax), 0.693, 0.001);
}

TEST(TripTime, EveryTypeStaysFiniteWhateverTheCurrent)
{
    const double currents[] = {0, 1e-300, 0.5, 1, 1 + 1e-15, 2, 1e10, 1e300, std::numeric_limits<double>::max(),
                               std::numeric_limits<double>::infinity(), kNaN};
    // Starts one below the first type and ends one past the last, so unknown types are tried on
    // both sides.
    for (int type = -1; type <= CharType::Count; ++type)
        for (double current : currents) {
            // The negative B and K2 and the Q of 2 push the formulas below zero and across a pole.
            // For type 10 at m = 2 the value is 2 / 6 - 1 - 1, which is negative and must not come
            // out as a time.
            const TCharRow r = row(type, 1, 1, {1, -1, 3, 2, 1, -1}, kTable);
            const double t = tripTime(r, current, kTmax);
            EXPECT_TRUE(std::isfinite(t) && t >= 0) << "type " << type << " at " << current << ": " << t;
        }
}

TEST(NewCharacteristic, FirstIsOneAmpereOneSecondTheNextOneAmpereAbove)
{
    TCharList list;
    list.push_back(newCharacteristic(5, list));
    EXPECT_EQ(list[0].Type, 5);
    EXPECT_EQ(list[0].I, 1);
    EXPECT_EQ(list[0].T, 1);
    // Changed from the starting value to show that the next row copies the last row's time, while
    // its current is the last one plus 1 A, 3.5 after 2.5 further down.
    list[0].T = 0.7;
    list.push_back(newCharacteristic(0, list));
    EXPECT_EQ(list[1].I, 2);
    EXPECT_EQ(list[1].T, 0.7);
    list[1].I = 2.5;
    list.push_back(newCharacteristic(12, list));
    EXPECT_EQ(list[2].I, 3.5);
    EXPECT_EQ(list[2].T, 0.7);
    // A new table starts without points; until some are entered its trip time is the row's T, as
    // the TableWithoutPoints case shows.
    EXPECT_TRUE(list[2].Points.empty());
}

TEST(NewCharacteristic, CoefficientsStartAsTheTypeNeeds)
{
    for (int type = 0; type < CharType::Count; ++type) {
        std::array<double, 6> expected{};
        if (type == 9)
            expected = kMrzs;
        else if (type == 10)
            expected = kInverse;
        else if (type == 11)
            expected = kI2t;
        EXPECT_EQ(newCharacteristic(type, {}).k, expected) << "type " << type;
    }
}

TEST(CharacteristicCaptions, ThirteenInListOrder)
{
    const QStringList& captions = characteristicCaptions();
    // Asserted first because the indexing below relies on the length. A caption's index is the
    // type number, so reordering the list would mislabel characteristics.
    ASSERT_EQ(captions.size(), CharType::Count);
    EXPECT_EQ(captions[0], QStringLiteral("Нормально инверсная"));
    EXPECT_EQ(captions[5], QStringLiteral("Независимая"));
    EXPECT_EQ(captions[11], QStringLiteral("I2T"));
    EXPECT_EQ(captions[12], QStringLiteral("Табличная"));
}

} // namespace

/*
 * Pins down how a number typed into one of the window's fields ends up in CurProParams and how the
 * device's full scale limits what is stored. acceptCurProField limits or refuses the value, writes
 * it to the parameters and says whether the device limits have to follow; in that case the caller
 * runs applyCurProDeviceLimits as a second step. Fields are found by name in a table whose order
 * and decimals are checked as well. reduceAngle, which takes degrees and returns radians, is
 * tested on its own.
 */
#include "curpro/CurProParams.h"

#include "support/ParamNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <numbers>
#include <string>

namespace {

const CurProDeviceLimits kDevice{300, 40, 1000};

// The user has lowered the maxima to 100 V and 10 A (ratios 1), so a raise
// and the full-scale clamp show.
CurProParams lowered()
{
    CurProParams p;
    p.AC_Umax = 100;
    p.AC_Imax = 10;
    return p;
}

struct FieldCase {
    const char* field;
    double typed;
    // Matters for LabeledEditPauza: 0.5 stays 0.5 when this is true and becomes 1 when it is
    // false.
    bool enter;
    bool stored;    // false: refused or unchanged, the old value is shown
    bool applies;   // the device limits follow
    double shown;
};

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Maxima and ratios differ at the low end: a maximum that is too small is refused (0.005 leaves
// 100), while a ratio is raised to its least value (0.01 becomes 0.1). Typing a maximum that is
// already stored counts as unchanged. The remaining fields clamp a finite value to their range,
// except that the angle loses whole turns instead: 725.5 - 720 = 5.5.
const FieldCase kFieldCases[] = {
    {"LabeledEditUmaxAC", 0.005, true, false, false, 100},
    {"LabeledEditUmaxAC", 0.01, true, true, true, 0.01},
    {"LabeledEditUmaxAC", 500, true, true, true, 300},
    {"LabeledEditUmaxAC", 250, false, true, true, 250},
    {"LabeledEditUmaxAC", 100, true, false, false, 100},
    {"LabeledEditImaxAC", 0.0005, true, false, false, 10},
    {"LabeledEditImaxAC", 0.001, true, true, true, 0.001},
    {"LabeledEditImaxAC", 50, false, true, true, 40},
    {"LabeledEditImaxAC", 10, true, false, false, 10},
    {"LabeledEditUtrans", 20, true, true, true, 10},
    {"LabeledEditUtrans", 0.01, true, true, true, 0.1},
    {"LabeledEditUtrans", 0.1, true, true, true, 0.1},
    {"LabeledEditUtrans", 2.5, false, true, true, 2.5},
    {"LabeledEditItrans", 0.01, true, true, true, 0.05},
    {"LabeledEditItrans", 0.05, true, true, true, 0.05},
    {"LabeledEditItrans", 12, false, true, true, 10},
    {"LabeledEditU", 150, true, true, false, 100},
    {"LabeledEditU", -5, true, true, false, 0},
    {"LabeledEditIstart", 12, false, true, false, 10},
    {"LabeledEditPhi", 370, true, true, false, 10},
    {"LabeledEditPhi", -370, true, true, false, -10},
    {"LabeledEditPhi", 360, true, true, false, 0},
    {"LabeledEditPhi", -360, false, true, false, 0},
    {"LabeledEditPhi", -30, true, true, false, -30},
    {"LabeledEditPhi", 725.5, true, true, false, 5.5},
    {"LabeledEditTstart", 700, true, true, false, 600},
    {"LabeledEditTstart", -1, false, true, false, 0},
    {"LabeledEditF", 0, true, true, false, 0.01},
    {"LabeledEditF", 5000, false, true, false, 1000},
    {"LabeledEditPauza", 0.5, true, true, false, 0.5},
    {"LabeledEditPauza", 0.5, false, true, false, 1},
    {"LabeledEditPauza", 0.001, true, true, false, 0.01},
    {"LabeledEditPauza", 700, true, true, false, 600},
    {"LabeledEditChybaI", 150, true, true, false, 100},
    {"LabeledEditChybaT", -1, false, true, false, 0},
    {"LabeledEditChybaIabs", 20, true, true, false, 10},
    {"LabeledEditChybaTabs", 700, true, true, false, 600},
    {"LabeledEditImin", 20, true, true, false, 10},
    {"LabeledEditImax", 20, false, true, false, 10},
    {"LabeledEditIdelta", 20, true, true, false, 10},
    {"LabeledEditIdelta", -0.1, true, true, false, 0},
    {"LabeledEditTmax", 700, true, true, false, 600},
    {"LabeledEditTmax", -5, false, true, false, 0},
    // Values no field may hold.
    {"LabeledEditTmax", kNaN, true, false, false, 200},
    {"LabeledEditUmaxAC", kNaN, true, false, false, 100},
    {"LabeledEditItrans", kNaN, false, false, false, 1},
    {"LabeledEditPhi", kInf, true, false, false, 0},
    {"LabeledEditIdelta", -kInf, true, false, false, 0.1},
};

class FieldLimits : public ::testing::TestWithParam<FieldCase> {};

TEST_P(FieldLimits, StoreTheLimitedValueOrKeepTheOldOne)
{
    const FieldCase& c = GetParam();
    const CurProField* field = curProField(QLatin1String(c.field));
    ASSERT_NE(field, nullptr);
    CurProParams params = lowered();
    const CurProFieldResult result = acceptCurProField(*field, c.typed, c.enter, params, kDevice);
    EXPECT_EQ(result.store, c.stored);
    // This is a request to the caller, who has to run applyCurProDeviceLimits afterwards to bring
    // the dependent values within the new maximum or ratio.
    EXPECT_EQ(result.applyLimits, c.applies);
    // The maxima are single precision.
    EXPECT_NEAR(curProFieldValue(*field, params), c.shown, 1e-6 * std::max(1.0, std::abs(c.shown)));
}

INSTANTIATE_TEST_SUITE_P(Fields, FieldLimits, ::testing::ValuesIn(kFieldCases), [](const auto& info) {
    // A field occurs in several cases and test names within a suite must be unique, so the index
    // is added.
    return paramName(std::string(info.param.field) + " " + std::to_string(info.index));
});

TEST(CurProFields, EighteenInTheWindowsOrderWithTheirDecimals)
{
    const std::pair<const char*, int> expected[] = {
        {"LabeledEditUmaxAC", 2},   {"LabeledEditImaxAC", 3},    {"LabeledEditUtrans", 3},
        {"LabeledEditItrans", 3},   {"LabeledEditU", 2},         {"LabeledEditIstart", 3},
        {"LabeledEditPhi", 2},      {"LabeledEditTstart", 2},    {"LabeledEditF", 2},
        {"LabeledEditPauza", 2},    {"LabeledEditChybaI", 2},    {"LabeledEditChybaT", 2},
        {"LabeledEditChybaIabs", 3}, {"LabeledEditChybaTabs", 2}, {"LabeledEditImin", 3},
        {"LabeledEditImax", 3},     {"LabeledEditIdelta", 3},    {"LabeledEditTmax", 2},
    };
    const auto& fields = curProFields();
    // Fatal, because the loop below reads expected[i] for every field.
    ASSERT_EQ(fields.size(), std::size(expected));
    for (size_t i = 0; i < fields.size(); ++i) {
        EXPECT_STREQ(fields[i].name, expected[i].first);
        EXPECT_EQ(fields[i].decimals, expected[i].second) << expected[i].first;
    }
    EXPECT_EQ(curProField(QStringLiteral("LabeledEditNothing")), nullptr);
}

TEST(CurProParams, Defaults)
{
    const CurProParams p;
    EXPECT_EQ(p.kU, 1);
    EXPECT_EQ(p.kI, 1);
    EXPECT_EQ(p.Pause, 1);
    EXPECT_EQ(p.phi, 0);
    EXPECT_EQ(p.f, 50);
    EXPECT_EQ(p.Idelta, 0.1);
    EXPECT_EQ(p.ErPct0, 5);
    EXPECT_EQ(p.ErPct1, 5);
    EXPECT_EQ(p.ErAbs0, 0);
    EXPECT_EQ(p.ErAbs1, 0);
    EXPECT_EQ(p.Tmax, 200);
    EXPECT_EQ(p.Imax, 10);
    EXPECT_EQ(p.Imin, 1.04);
}

TEST(ReduceAngle, WholeTurnsComeOffAndTheSignStays)
{
    const double degree = std::numbers::pi / 180;
    // The remainder keeps the sign of the angle, so -370 becomes -10 and not 350.
    EXPECT_NEAR(reduceAngle(370), 10 * degree, 1e-12);
    EXPECT_NEAR(reduceAngle(-370), -10 * degree, 1e-12);
    EXPECT_NEAR(reduceAngle(-30), -30 * degree, 1e-15);
    for (double full : {360.0, -360.0, 720.0, -1080.0}) {
        EXPECT_EQ(reduceAngle(full), 0) << full;
        // EXPECT_EQ takes -0.0 as equal to 0, hence the separate sign test: a remainder such as
        // fmod(-360, 360) is -0.0 and would be printed with a minus.
        EXPECT_FALSE(std::signbit(reduceAngle(full))) << full;
    }
}

TEST(ReduceAngle, AHugeAngleEndsWithinOneTurn)
{
    // Taking off 360 in a loop would never end here: neighbouring doubles at 1e300 lie far more
    // than 360 apart, so the subtraction changes nothing.
    for (double huge : {1e300, -1e300, std::numeric_limits<double>::max()}) {
        const double r = reduceAngle(huge);
        EXPECT_TRUE(std::isfinite(r)) << huge;
        EXPECT_LT(std::abs(r), 2 * std::numbers::pi) << huge;
    }
}

TEST(DeviceLimits, AFullScaleOf125VLowersTheMaximumAndTheVoltage)
{
    CurProParams p;
    p.kU = 2;
    p.kI = 0.5;
    p.U = 400;
    p.Istart = 30;
    p.Imax = 30;
    p.Imin = 25;
    p.Idelta = 0.1;
    // The caps are the device limit times the ratio: 125 * 2 = 250 for U and 40 * 0.5 = 20 for the
    // currents. Imin and Imax both end at 20, a range in which makeTestPoints puts out nothing.
    applyCurProDeviceLimits(p, {125, 40, 1000});
    EXPECT_EQ(p.AC_Umax, 125);
    EXPECT_EQ(p.AC_Imax, 40);
    EXPECT_EQ(p.U, 250);
    EXPECT_EQ(p.Istart, 20);
    EXPECT_EQ(p.Imax, 20);
    EXPECT_EQ(p.Imin, 20);
    EXPECT_EQ(p.Idelta, 0.1);
}

TEST(DeviceLimits, NeverRaiseAMaximum)
{
    CurProParams p = lowered();
    p.U = 50;
    // The device allows 300 V and 40 A, but the lower maxima of 100 and 10 stand, and U and Imax
    // already fit within them.
    applyCurProDeviceLimits(p, {300, 40, 1000});
    EXPECT_EQ(p.AC_Umax, 100);
    EXPECT_EQ(p.AC_Imax, 10);
    EXPECT_EQ(p.U, 50);
    EXPECT_EQ(p.Imax, 10);
}

TEST(DeviceLimits, ARatioChangeRecapsTheCurrents)
{
    CurProParams p;
    const CurProField* ratio = curProField(QStringLiteral("LabeledEditItrans"));
    ASSERT_NE(ratio, nullptr);
    const CurProFieldResult result = acceptCurProField(*ratio, 0.01, true, p, kDevice);
    ASSERT_TRUE(result.applyLimits);
    applyCurProDeviceLimits(p, kDevice);
    EXPECT_EQ(p.kI, 0.05);
    // The typed 0.01 was raised to 0.05, so the cap is 0.05 * 40 = 2 A: Imax drops from 10 to 2,
    // while Imin and Idelta lie below it and stay.
    EXPECT_EQ(p.Imax, 0.05 * 40);
    EXPECT_EQ(p.Imin, 1.04);
    EXPECT_EQ(p.Idelta, 0.1);
}

} // namespace

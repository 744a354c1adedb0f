/*
 * Checks that curves laid end to end read as one: each part's keys move by its offset while its
 * values stay as they were. Single reads, block reads, searches and ranges are held against one
 * another, since they must agree on where a part begins.
 */
#include "waveforms/FunctionCurve.h"
#include "waveforms/ProgramCurve.h"

#include "CurveChecks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

TEST(ProgramCurveTest, PartsFollowOneAnotherShiftedByTheirOffsets)
{
    const SampleTimes times(0.0001, 3000, TimeSteps::TickGrid);
    const auto a = std::make_shared<FunctionCurve>(times, 1, 2000, [](double t) { return t; });
    const auto b = std::make_shared<FunctionCurve>(times, 1, 2000, [](double t) { return -t; });
    // b counts 500 of its points; an empty part and a missing one add nothing.
    const ProgramCurve program({{a, 1000, 0.0}, {b, 0, 5.0}, {nullptr, 10, 7.0}, {b, 500, 0.1001}, {a, 5000, 10.0}});
    // The last part asks for 5000 points of a curve that has 2000 and gets 2000, so the total is
    // 3500.
    ASSERT_EQ(program.size(), 1000u + 500u + 2000u);
    EXPECT_EQ(program.key(999), 0.1);
    EXPECT_EQ(program.key(1000), 0.0001 + 0.1001);
    EXPECT_EQ(program.value(1000), -0.0001);
    EXPECT_DOUBLE_EQ(program.key(1500), 10.0001);
    std::vector<double> keys(program.size()), values(program.size());
    program.points(0, program.size(), keys.data(), values.data());
    for (size_t i = 0; i < keys.size(); ++i) {
        ASSERT_EQ(keys[i], program.key(i));
        ASSERT_EQ(values[i], program.value(i));
        ASSERT_EQ(program.lowerBound(keys[i]), i);
        if (i > 0) {
            ASSERT_LT(keys[i - 1], keys[i]);
        }
    }
    // 5.0 lies in the gap between b's last key, 0.05 + 0.1001 = 0.1501, and 10.0001, so the search
    // gives the next part's first point.
    EXPECT_EQ(program.lowerBound(5.0), 1500u);
    EXPECT_EQ(program.lowerBound(100.0), program.size());
    expectRangesLikeAPlainPass(program);
    // A part of nothing but NaN adds nothing to a range across it.
    const auto nan = std::make_shared<FunctionCurve>(times, 1, 100, [](double) { return NaN; });
    const ProgramCurve withGap({{a, 10, 0.0}, {nan, 100, 1.0}, {b, 10, 2.0}});
    double lo = 0.0, hi = 0.0;
    // Points 5 to 9 come from a and reach 0.0010, 10 to 109 are NaN, and 110 to 114 come from b,
    // down to -0.0005.
    withGap.valueRange(5, 115, lo, hi);
    EXPECT_EQ(hi, 0.0010);
    EXPECT_EQ(lo, -0.0005);
    withGap.valueRange(20, 30, lo, hi);
    EXPECT_TRUE(std::isnan(lo) && std::isnan(hi));
}

TEST(ProgramCurveTest, NoPartsNoPoints)
{
    const ProgramCurve program({});
    EXPECT_EQ(program.size(), 0u);
    EXPECT_EQ(program.lowerBound(1.0), 0u);
}

} // namespace

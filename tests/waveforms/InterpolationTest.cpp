/*
 * Checks cInterpltn, a polynomial interpolator, from the outside: SetPoints takes or refuses the
 * arrays, Build prepares the fit, and Evaluate computes y, building first if that has not been
 * done. The tests also read its fields, because return values alone do not tell who owns the
 * arrays or which error is held. An error is sticky: Evaluate gives 0.0 until a later SetPoints
 * succeeds. The sample points mostly lie on simple polynomials, so the expected values can be
 * worked out by hand.
 */
#include "waveforms/Interpolation.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Owns the sample arrays on the test's side. It is declared before the interpolator, so it is
// destroyed after it; with the copy flag off the interpolator may go on using these very arrays.
struct Points {
    std::vector<double> x;
    std::vector<double> y;
    // Gives raw pointers into the vectors without a length, so the count goes to SetPoints
    // separately. Resizing x or y afterwards would leave the pointers dangling.
    InterpolationPoints arrays() { return {x.data(), y.data()}; }
};

// The cubic y = x^3 at x = 0, 1, 2, 3.
Points cube() { return {{0, 1, 2, 3}, {0, 1, 8, 27}}; }

TEST(InterpolationTest, StartsWithoutErrorAndWithABlankText)
{
    cInterpltn interpolator;
    EXPECT_EQ(interpolator.Status, cInterpltn::StatusOk);
    // The text is 200 blanks up to its terminator, not an empty string, so code looking for an
    // error has to test Status rather than the length.
    EXPECT_EQ(std::string(interpolator.ErrorText), std::string(200, ' '));
    EXPECT_EQ(interpolator.Limit, 1e7);
    EXPECT_EQ(interpolator.Step, 1.0);
    EXPECT_EQ(interpolator.InvStep, 1.0);
    EXPECT_TRUE(interpolator.OwnsPoints);
}

TEST(InterpolationTest, TheCubicThroughFourPointsGivesItsValuesOnBothSidesOfTheMiddle)
{
    struct Case {
        double x;
        double y;
    };
    // 0.5 lies below the middle 1.5 (forward form); 1.5 and 2.5 use the
    // backward form.
    for (const Case& c : {Case{0.5, 0.125}, Case{1.5, 3.375}, Case{2.5, 15.625}, Case{3.0, 27.0}}) {
        SCOPED_TRACE(c.x);
        Points p = cube();
        cInterpltn interpolator;
        ASSERT_TRUE(interpolator.SetPoints(p.arrays(), 4, false, 0.0));
        ASSERT_TRUE(interpolator.Build());
        // For 0.5 the differences of 0, 1, 8, 27 are 1, then 6, then 6, and the forward form gives
        // 0.5 - 0.75 + 0.375 = 0.125.
        EXPECT_DOUBLE_EQ(interpolator.Evaluate(c.x), c.y);
        EXPECT_EQ(interpolator.Status, cInterpltn::StatusOk);
        EXPECT_EQ(interpolator.Middle, 1.5);
        EXPECT_EQ(interpolator.Degree, 3u);
        EXPECT_EQ(interpolator.SegmentCount, 1u);
    }
}

TEST(InterpolationTest, EvaluateBuildsWhenNotBuilt)
{
    Points p = cube();
    cInterpltn interpolator;
    ASSERT_TRUE(interpolator.SetPoints(p.arrays(), 4, false, 0.0));
    EXPECT_DOUBLE_EQ(interpolator.Evaluate(0.5), 0.125);
    EXPECT_TRUE(interpolator.Ready);
}

TEST(InterpolationTest, PointCountsOutsideTwoToTenMillionAreRefusedWithTheirTexts)
{
    // Every value zero: no page of these arrays is ever written, so ten
    // million points cost no memory.
    const size_t accepted = cInterpltn::MaxPoints;
    // One zeroed block serves as both x and y. It comes from calloc, so the deleter must be free
    // and not delete.
    const std::unique_ptr<double, decltype(&std::free)> zeros(
        static_cast<double*>(std::calloc(accepted, sizeof(double))), &std::free);
    ASSERT_TRUE(zeros);
    struct Case {
        size_t n;
        bool taken;
        const char* text;
    };
    // The last case claims one point more than the block holds, so it relies on the refusal coming
    // from the count alone, before a point is read. Equal x values are no reason for SetPoints to
    // refuse; that is left to Build.
    for (const Case& c : {Case{0, false, cInterpltn::TooFewPointsText}, Case{1, false, cInterpltn::TooFewPointsText},
                          Case{2, true, nullptr}, Case{accepted, true, nullptr},
                          Case{accepted + 1, false, cInterpltn::TooManyPointsText}}) {
        SCOPED_TRACE(c.n);
        cInterpltn interpolator;
        EXPECT_EQ(interpolator.SetPoints({zeros.get(), zeros.get()}, c.n, false, 0.0), c.taken);
        if (c.taken) {
            EXPECT_EQ(interpolator.Status, cInterpltn::StatusOk);
            EXPECT_EQ(interpolator.Count, c.n);
            // All-zero x values count as already in order, so no sorted copy is made and the
            // caller's block stays in use.
            EXPECT_FALSE(interpolator.OwnsPoints);
        } else {
            EXPECT_EQ(interpolator.Status, cInterpltn::StatusError);
            EXPECT_STREQ(interpolator.ErrorText, c.text);
            EXPECT_EQ(interpolator.Count, 0u);
        }
    }
}

TEST(InterpolationTest, TheTextsAreExactlyTheKnownOnes)
{
    // The literals are spelled out because the other tests compare with the constants themselves
    // and would not notice a changed wording.
    EXPECT_STREQ(cInterpltn::TooFewPointsText, "Error! Counts of points is less than 2!");
    EXPECT_STREQ(cInterpltn::TooManyPointsText, "Counts of points is more than 10000000!");
    EXPECT_STREQ(cInterpltn::NoPointsText, "Error! Points are not got!");
    EXPECT_STREQ(cInterpltn::UnableText, "Error! Newton polynom interpolation is unable!");
    EXPECT_STREQ(cInterpltn::NoConvergenceText, "Error! No convergence!");
    EXPECT_STREQ(cInterpltn::NotConvergenceText, "Error! Not convergence!");
    EXPECT_STREQ(cInterpltn::TooFarText, "Error! x is too far from x0!");
}

TEST(InterpolationTest, PointsOutOfOrderAreSortedInAnOwnCopy)
{
    // Points of y = x^2 in mixed order. Each y has to move with its x, or the fit at 2.5 would not
    // give 6.25.
    Points p{{2, 0, 1, 3}, {4, 0, 1, 9}};
    cInterpltn interpolator;
    ASSERT_TRUE(interpolator.SetPoints(p.arrays(), 4, false, 0.0));
    // The copy flag was false; sorting forces a copy all the same, since the caller's arrays must
    // not be reordered.
    EXPECT_TRUE(interpolator.OwnsPoints);
    EXPECT_EQ(std::vector<double>(interpolator.Points.x, interpolator.Points.x + 4), (std::vector<double>{0, 1, 2, 3}));
    EXPECT_EQ(std::vector<double>(interpolator.Points.y, interpolator.Points.y + 4), (std::vector<double>{0, 1, 4, 9}));
    EXPECT_EQ(p.x, (std::vector<double>{2, 0, 1, 3})); // the caller's points stay as given
    EXPECT_DOUBLE_EQ(interpolator.Evaluate(2.5), 6.25);
}

TEST(InterpolationTest, AStepRewritesTheXValuesOfTheArraysInUse)
{
    struct Case {
        bool copy;
        std::vector<double> callerAfter;
    };
    // With step 0.5 the x values become 1 + 0.5 * i, counted from the first one. Without a copy
    // this overwrites the caller's own array; with one, only the copy changes.
    for (const Case& c : {Case{false, {1, 1.5, 2, 2.5}}, Case{true, {1, 2, 3, 4}}}) {
        SCOPED_TRACE(c.copy);
        Points p{{1, 2, 3, 4}, {0, 1, 8, 27}};
        cInterpltn interpolator;
        ASSERT_TRUE(interpolator.SetPoints(p.arrays(), 4, c.copy, 0.5));
        EXPECT_EQ(p.x, c.callerAfter);
        EXPECT_EQ(interpolator.OwnsPoints, c.copy);
        EXPECT_EQ(std::vector<double>(interpolator.Points.x, interpolator.Points.x + 4),
                  (std::vector<double>{1, 1.5, 2, 2.5}));
        // On the new grid 1.25 is half a step past the first point, (1.25 - 1) / 0.5 = 0.5, and
        // the cube of 0.5 is 0.125.
        EXPECT_DOUBLE_EQ(interpolator.Evaluate(1.25), 0.125);
    }
}

TEST(InterpolationTest, OnlyAGridWithNoStepLongerThanTheFirstBuilds)
{
    struct Case {
        std::vector<double> x;
        bool builds;
    };
    // In the first grid the step 2 exceeds the first step 1; in the second the later steps of 1
    // stay below the first step 2. The next two bracket the tolerance: an excess of 5e-9 passes,
    // 2e-8 does not. Equal x values leave a step of zero and fail.
    for (const Case& c : {Case{{0, 1, 3, 4}, false}, Case{{0, 2, 3, 4}, true}, Case{{0, 1, 2, 3 + 2e-8}, false},
                          Case{{0, 1, 2, 3 + 5e-9}, true}, Case{{1, 1, 1, 1}, false}}) {
        SCOPED_TRACE(testing::PrintToString(c.x));
        Points p{c.x, {0, 1, 2, 3}};
        cInterpltn interpolator;
        ASSERT_TRUE(interpolator.SetPoints(p.arrays(), 4, false, 0.0));
        EXPECT_EQ(interpolator.Build(), c.builds);
        if (!c.builds) {
            EXPECT_EQ(interpolator.Status, cInterpltn::StatusError);
            EXPECT_STREQ(interpolator.ErrorText, cInterpltn::UnableText);
            EXPECT_EQ(interpolator.Evaluate(1.0), 0.0);
        }
    }
}

TEST(InterpolationTest, ACoefficientBeyondTheLimitFailsTheBuild)
{
    // The first difference is 2e7, twice the default Limit of 1e7.
    Points p{{0, 1, 2, 3}, {0, 2e7, 0, 0}};
    cInterpltn interpolator;
    ASSERT_TRUE(interpolator.SetPoints(p.arrays(), 4, false, 0.0));
    EXPECT_FALSE(interpolator.Build());
    EXPECT_STREQ(interpolator.ErrorText, cInterpltn::UnableText);
}

// The check pass compares the signed midpoint values: a curve far below
// zero builds as its mirror image above does.
TEST(InterpolationTest, CurvesFarBelowZeroBuildAsTheirMirrorDoes)
{
    // The levels stay inside the default Limit of 1e7, 9.9e6 only just. The points rise by 1 per
    // step, so the value at 1.5 is level + 1.5.
    for (const double level : {6e6, -6e6, 9.9e6, -9.9e6}) {
        SCOPED_TRACE(level);
        Points p{{0, 1, 2, 3}, {level, level + 1, level + 2, level + 3}};
        cInterpltn interpolator;
        ASSERT_TRUE(interpolator.SetPoints(p.arrays(), 4, false, 0.0));
        ASSERT_TRUE(interpolator.Build());
        EXPECT_DOUBLE_EQ(interpolator.Evaluate(1.5), level + 1.5);
        EXPECT_EQ(interpolator.Status, cInterpltn::StatusOk);
    }
}

TEST(InterpolationTest, AnErrorStaysUntilNewPointsAreSet)
{
    Points p = cube();
    cInterpltn interpolator;
    ASSERT_TRUE(interpolator.SetPoints(p.arrays(), 4, false, 0.0));
    ASSERT_TRUE(interpolator.Build());
    EXPECT_EQ(interpolator.Evaluate(-25.0), 0.0); // more than 20 from the first point
    EXPECT_EQ(interpolator.Status, cInterpltn::StatusError);
    EXPECT_STREQ(interpolator.ErrorText, cInterpltn::TooFarText);
    // Both x values are well within range and would give 0.125 and 15.625; the 0.0 comes from the
    // error still held.
    EXPECT_EQ(interpolator.Evaluate(0.5), 0.0);
    EXPECT_EQ(interpolator.Evaluate(2.5), 0.0);

    // A refused call leaves the error too.
    EXPECT_FALSE(interpolator.SetPoints(p.arrays(), 1, false, 0.0));
    EXPECT_EQ(interpolator.Evaluate(0.5), 0.0);

    ASSERT_TRUE(interpolator.SetPoints(p.arrays(), 4, false, 0.0));
    EXPECT_EQ(interpolator.Status, cInterpltn::StatusOk);
    EXPECT_DOUBLE_EQ(interpolator.Evaluate(0.5), 0.125);
}

TEST(InterpolationTest, NewPointsAfterARefusedFirstCallBuild)
{
    Points p = cube();
    cInterpltn interpolator;
    EXPECT_FALSE(interpolator.SetPoints(p.arrays(), 1, false, 0.0));
    ASSERT_TRUE(interpolator.SetPoints(p.arrays(), 4, false, 0.0));
    EXPECT_DOUBLE_EQ(interpolator.Evaluate(2.5), 15.625);
}

TEST(InterpolationTest, BuildWithoutPointsFails)
{
    cInterpltn interpolator;
    EXPECT_FALSE(interpolator.Build());
    EXPECT_STREQ(interpolator.ErrorText, cInterpltn::NoPointsText);
    EXPECT_EQ(interpolator.Evaluate(1.0), 0.0);
}

TEST(InterpolationTest, TwoAndThreePointsFitALineAndAParabola)
{
    struct Case {
        Points p;
        double x;
        double y;
    };
    // Taken by value because arrays() is not const. The line through (0, 1) and (2, 5) has slope
    // 2, so 0.5 gives 1 + 2 * 0.5 = 2; the parabola gives 1.5 squared, 2.25.
    for (Case c : {Case{{{0, 2}, {1, 5}}, 0.5, 2.0}, Case{{{0, 1, 2}, {0, 1, 4}}, 1.5, 2.25}}) {
        SCOPED_TRACE(c.x);
        cInterpltn interpolator;
        ASSERT_TRUE(interpolator.SetPoints(c.p.arrays(), c.p.x.size(), false, 0.0));
        EXPECT_DOUBLE_EQ(interpolator.Evaluate(c.x), c.y);
    }
}

} // namespace

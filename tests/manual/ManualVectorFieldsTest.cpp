/*
 * Checks the arithmetic that turns a typed or stored number into one the manual-control fields can
 * use, calling ManualVectorFields directly with no window. Values are pulled to the nearest limit.
 * A typed step above its maximum is refused with an empty result, while a step read from a file is
 * limited instead. The tests share no changing state, so their order does not matter.
 */
#include "manual/ManualVectorFields.h"

#include "manual/VectorDiagram.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr double Pi = 3.14159265358979323846;

TEST(ManualVectorFields, ValuesAreHeldWithinTheirFields)
{
    EXPECT_DOUBLE_EQ(ManualVectorFields::amplitude(350.0, 300.0, 1.0), 300.0);
    // The upper limit is the maximum times the ratio, 100 x 2 = 200, so a typed value counts as
    // the primary side.
    EXPECT_DOUBLE_EQ(ManualVectorFields::amplitude(500.0, 100.0, 2.0), 200.0);
    EXPECT_DOUBLE_EQ(ManualVectorFields::amplitude(-5.0, 300.0, 1.0), 0.0);
    EXPECT_DOUBLE_EQ(ManualVectorFields::frequency(0.0, 1000.0), 1.0);
    EXPECT_DOUBLE_EQ(ManualVectorFields::frequency(1e20, 1000.0), 1000.0);
    EXPECT_DOUBLE_EQ(ManualVectorFields::dcValue(500.0, 420.0), 420.0);
    EXPECT_DOUBLE_EQ(ManualVectorFields::dcValue(-1e300, 56.0), -56.0);
    // Slider positions run against the sign of the value, with 100 positions per unit on channel 0
    // and 1000 on channel 1. 12.345 gives 1234.5, rounded to 1235 and negated; the way back
    // therefore yields 12.35, not the typed number.
    EXPECT_EQ(ManualVectorFields::dcPosition(12.345, 0), -1235);
    EXPECT_EQ(ManualVectorFields::dcPosition(-7.5, 1), 7500);
    EXPECT_DOUBLE_EQ(ManualVectorFields::dcValueAt(-1235, 0), 12.35);
    EXPECT_DOUBLE_EQ(ManualVectorFields::dcValueAt(7500, 1), -7.5);
}

TEST(ManualVectorFields, PhaseIsTheSameAngleWithinOneTurn)
{
    struct Case {
        double degrees;
        double expected;
    };
    // The remainder keeps the sign of the input: -400 becomes -40, not 320.
    const Case cases[] = {{400.0, 40.0}, {-400.0, -40.0}, {360.0, 0.0}, {-720.0, 0.0}, {90.0, 90.0}};
    for (const Case& c : cases)
        EXPECT_NEAR(ManualVectorFields::phaseRadians(c.degrees) * 180.0 / Pi, c.expected, 1e-9) << c.degrees;
    // For huge inputs only the open range of one turn is checked, not a particular angle.
    for (double huge : {1e20, -1e20, 1e300, std::numeric_limits<double>::max()}) {
        const double r = ManualVectorFields::phaseRadians(huge);
        EXPECT_GT(r, -2 * Pi) << huge;
        EXPECT_LT(r, 2 * Pi) << huge;
    }
}

TEST(ManualVectorFields, TypedStepsAreRoundedRaisedToTheLeastOrRefused)
{
    const int S = VectorDiagramMath::SliderMax;
    struct Case {
        const char* what;
        int quantity;
        int ch;
        double typed;
        double ratio;
        bool taken;
        float value;
        int index;
    };
    // The index picks the step's slot: amplitude has one per channel (0 and 1), while both
    // channels share slot 2 for the phase. A typed amplitude step is divided by the ratio, so 5.0
    // at ratio 10 is kept as 0.5.
    const Case cases[] = {
        {"phase below the least", ManualVectorFields::Phase, 0, 0.004, 1.0, true, 0.01f, 2},
        {"phase rounded", ManualVectorFields::Phase, 1, 12.345, 1.0, true, 12.35f, 2},
        {"phase above a turn", ManualVectorFields::Phase, 0, 400.0, 1.0, false, 0.0f, 2},
        {"frequency rounded", ManualVectorFields::Frequency, 0, 12.345, 1.0, true, 12.35f, 3},
        {"frequency above the highest", ManualVectorFields::Frequency, 0, 1500.0, 1.0, false, 0.0f, 3},
        {"voltage below the least", ManualVectorFields::Amplitude, 0, 0.005, 1.0, true, 0.01f, 0},
        {"current, primary side", ManualVectorFields::Amplitude, 1, 5.0, 10.0, true, 0.5f, 1},
        {"voltage above the maximum", ManualVectorFields::Amplitude, 0, 301.0, 1.0, false, 0.0f, 0},
        {"negative phase step", ManualVectorFields::Phase, 0, -3.0, 1.0, true, 0.01f, 2},
    };
    for (const Case& c : cases) {
        const auto step = ManualVectorFields::vectorStep(c.quantity, c.ch, c.typed, c.ch == 0 ? 300.0 : 40.0, c.ratio,
                                                         1000.0);
        EXPECT_EQ(ManualVectorFields::stepIndex(c.quantity, c.ch), c.index) << c.what;
        ASSERT_EQ(step.has_value(), c.taken) << c.what;
        if (!step)
            continue;
        EXPECT_EQ(step->index, c.index) << c.what;
        EXPECT_EQ(step->value, c.value) << c.what;
        const double span = c.quantity == ManualVectorFields::Phase       ? 720.0
                            : c.quantity == ManualVectorFields::Frequency ? 1000.0
                                                                          : (c.ch == 0 ? 300.0 : 40.0);
        // The page size is the step as a share of the slider's whole travel. Phase spans 720
        // degrees because the slider runs from -360 to 360. The rounded float value is used here,
        // not the typed one.
        EXPECT_EQ(step->pageSize, static_cast<int32_t>(std::llround(double(step->value) * S / span))) << c.what;
    }
    // NaN compares false with any limit, so it needs a case of its own to show that it is refused.
    EXPECT_FALSE(ManualVectorFields::vectorStep(ManualVectorFields::Phase, 0, std::nan(""), 300.0, 1.0, 1000.0));
}

TEST(ManualVectorFields, FileStepsFollowTheStepFieldsRule)
{
    struct Case {
        int index;
        double value;
        double maximum;
        float expected;
    };
    // A step above its maximum becomes the maximum here, where a typed one would be refused. The
    // current step keeps three decimals, so 0.12345 becomes 0.123, and an infinite frequency step
    // becomes 1.
    const Case cases[] = {
        {0, 0.0, 300.0, 0.01f},   {0, -3.0, 300.0, 0.01f},  {1, 0.12345, 40.0, 0.123f},
        {1, 1e9, 40.0, 40.0f},    {2, 0.0, 360.0, 0.01f},   {2, 12.345, 360.0, 12.35f},
        {3, 5000.0, 1000.0, 1000.0f}, {3, std::numeric_limits<double>::infinity(), 1000.0, 1.0f},
        {0, 0.5, 0.0, 0.01f}, // a maximum below the least step: the least
    };
    for (const Case& c : cases)
        EXPECT_EQ(ManualVectorFields::fileStep(c.index, c.value, c.maximum), c.expected)
            << c.index << " " << c.value;
}

TEST(ManualVectorFields, DcStepsAboveHalfTheMaximumOrNegativeAreRefused)
{
    // The result is in slider positions: 2.5 x 100 = 250 and 0.25 x 1000 = 250. Zero is accepted,
    // so callers must tell it from an empty result. The limit for 420 is 210, which refuses 300.
    EXPECT_EQ(ManualVectorFields::dcStep(2.5, 420.0, 0), 250);
    EXPECT_EQ(ManualVectorFields::dcStep(0.25, 56.0, 1), 250);
    EXPECT_EQ(ManualVectorFields::dcStep(0.0, 420.0, 0), 0);
    EXPECT_FALSE(ManualVectorFields::dcStep(300.0, 420.0, 0));
    EXPECT_FALSE(ManualVectorFields::dcStep(-1.0, 420.0, 0));
    EXPECT_FALSE(ManualVectorFields::dcStep(std::nan(""), 420.0, 0));
}

} // namespace

#include "manual/VectorDiagram.h"

#include "common/Numbers.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double Pi = 3.14159265358979323846;
using M = VectorDiagramMath;

TEST(VectorDiagramMath, MouseClicks)
{
    const M math(300); // centre (150, 150), R 135
    ASSERT_EQ(math.centre(), QPoint(150, 150));
    ASSERT_EQ(math.radius(), 135);
    struct Case {
        QPoint pos;
        double fraction;
        bool phaseSet;
        uint32_t phaseCode;
        uint32_t amplitude;
        QPoint end;
    };
    const Case cases[] = {
        // At the centre: phase kept, amplitude 0.
        {{150, 150}, 1.0, false, 0, 0u, {150, 150}},
        // Outside the circle: AC maximum, end on the circle at the click's angle.
        {{400, 150}, 1.0, true, 0, 4294967295u, {285, 150}},
        {{150, 0}, 1.0, true, 0x40000000u, 4294967295u, {150, 15}},
        {{150, 299}, 0.5, true, 0xC0000000u, 2147483648u, {150, 285}},
        {{0, 150}, 1.0, true, 0x80000000u, 4294967295u, {15, 150}},
        // Inside: the exact distance over R.
        {{150 + 54, 150}, 1.0, true, 0, static_cast<uint32_t>(std::llround(54.0 / 135 * 4294967295.0)), {204, 150}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.pos.x()) + "," + std::to_string(c.pos.y()));
        const M::MouseResult r = math.fromMouse(c.pos, c.fraction);
        EXPECT_EQ(r.phaseSet, c.phaseSet);
        if (c.phaseSet) {
            EXPECT_EQ(r.phaseCode, c.phaseCode);
        }
        EXPECT_EQ(r.amplitudeCode, c.amplitude);
        EXPECT_EQ(r.end, c.end);
    }
}

TEST(VectorDiagramMath, SliderMappings)
{
    // Phase: top 360, bottom -360, middle about 0.
    struct PhaseCase {
        int position;
        double degrees;
        uint32_t code;
    };
    const PhaseCase phases[] = {
        {M::SliderMax, 360.0, 0u},
        {0, -360.0, 0u},
        {M::SliderMiddle + 1, 8.0 / 2147483648.0 * 180.0, 8u},
        {M::SliderMiddle + 0x08000000, 90.0, 0x40000000u},
        {0x18000000, -90.0, 0xC0000000u},
    };
    for (const PhaseCase& c : phases) {
        SCOPED_TRACE(c.position);
        const M::Phase p = M::phaseFromSlider(c.position);
        EXPECT_EQ(p.code, c.code);
        EXPECT_NEAR(p.phi * 180.0 / Pi, c.degrees, 1e-9);
        EXPECT_EQ(M::phaseToSlider(p.code, p.phi), c.position);
    }
    EXPECT_EQ(FormatFixed(M::phaseFromSlider(M::SliderMiddle).phi * 180 / Pi, 5, 2), QStringLiteral("0.00"));

    // Frequency: top 1000 Hz, bottom 0.
    EXPECT_EQ(M::frequencyFromSlider(M::SliderMax), 429496729u);
    EXPECT_EQ(FormatFixed(429496729u * 10000.0 / 4294967296.0, 6, 2), QStringLiteral("1000.00"));
    EXPECT_EQ(M::frequencyFromSlider(0), 0u);
    EXPECT_EQ(M::frequencyToSlider(21474836), 53687090);

    // Amplitude: a quarter of the code.
    EXPECT_EQ(M::amplitudeSliderMax(1.0), 1073741823);
    EXPECT_EQ(M::amplitudeSliderMax(0.5), 536870911);
    EXPECT_EQ(M::amplitudeFromSlider(M::amplitudeToSlider(4000000003u)), 4000000000u);

    // Steps of 0 (or a damaged span) give no page: clicks do not move.
    EXPECT_EQ(M::pageSize(0.0, 300.0), 0);
    EXPECT_EQ(M::pageSize(1.0, 0.0), 0);
    EXPECT_EQ(M::pageSize(1.0, 720.0), 1491308);
    EXPECT_EQ(M::pageSize(300.0, 300.0), M::SliderMax);
}

TEST(VectorDiagramMath, EndPointFromCodes)
{
    const M math(300);
    EXPECT_EQ(math.endFromCodes(0xFFFFFFFFu, 0.0, 1.0), QPoint(285, 150));
    EXPECT_EQ(math.endFromCodes(0x80000000u, Pi / 2, 1.0), QPoint(150, 150 - 68));
    EXPECT_EQ(math.endFromCodes(0x80000000u, Pi / 2, 0.5), QPoint(150, 15));
    EXPECT_EQ(math.endFromCodes(12345u, 1.0, 0.0), math.centre());
}

} // namespace

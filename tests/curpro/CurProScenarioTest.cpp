// Whole current-protection tests against an inverse-time overcurrent relay
// on the virtual test set: ten points of an IEC standard-inverse
// characteristic, each trip timed by the test set's clock and judged
// against the band.

#include "CurProRunRig.h"

#include "app/SharedTexts.h"
#include "curpro/CharRow.h"
#include "simulator/OvercurrentRelayModel.h"

#include <QColor>

namespace {

struct ScenarioCase {
    const char* name;
    double slowPercent;
    bool inside;        // every point inside the band
    double tstart = 0;  // a pre-fault state of 0.5 A for this long
};

void PrintTo(const ScenarioCase& c, std::ostream* os)
{
    *os << c.name;
}

} // namespace

class CurProScenario : public CurProRunRig, public ::testing::WithParamInterface<ScenarioCase> {};

TEST_P(CurProScenario, TenPointsOfAStandardInverseRelay)
{
    const ScenarioCase& c = GetParam();
    OvercurrentRelaySettings relay;
    relay.curve = OvercurrentCurve::StandardInverse;
    relay.input = 1;
    relay.pickUp = 1;
    relay.tms = 0.1;
    relay.resetMs = 30;
    relay.slowPercent = c.slowPercent;
    SimulatorConfig config;
    config.overcurrentRelays = {relay};
    boot(config);
    ASSERT_FALSE(HasFatalFailure());
    ChartColors colors;
    colors.DInOn = Qt::red;
    colors.DInOff = Qt::darkGreen;
    window->ApplyChartColors(colors);
    window->Params.Istart = 0.5;
    window->Params.Tstart = c.tstart;
    characteristic(0, 1, 0.1, 2, 11.05, 1);
    ASSERT_EQ(window->TestPoints.size(), 10u);

    window->BitBtnStartClick();
    ASSERT_TRUE(runUntil([&] { return !idle(); }, 200));
    ASSERT_TRUE(runUntil([&] { return idle(); }, 30000));

    EXPECT_TRUE(hosts.boxes.empty());
    ASSERT_EQ(window->ChartChar->measuredPointCount(), 10);
    for (int n = 0; n < 10; ++n) {
        const CurProTestPoint& point = window->TestPoints[size_t(n)];
        const double formula = tripTime(window->CharList[0], point.I, window->Params.Tmax) * (1 + c.slowPercent / 100);
        bool ok = false;
        const double shown = measured(n + 1).toDouble(&ok);
        ASSERT_TRUE(ok) << n;
        // Four decimals shown: within the 0.1 ms tick and the rounding.
        EXPECT_NEAR(shown, formula, 0.00015) << "point " << n << " at " << point.I << " A";
        EXPECT_EQ(window->ChartChar->measuredPointColor(n), c.inside ? QColor(Qt::darkGreen) : QColor(Qt::red)) << n;
    }
    EXPECT_EQ(window->BitBtnStart->text(), sharedTexts().Start);
}

INSTANTIATE_TEST_SUITE_P(Relays, CurProScenario,
                         ::testing::Values(ScenarioCase{"AsSet", 0, true}, ScenarioCase{"TwentyPercentSlow", 20, false},
                                           ScenarioCase{"WithPreFaultState", 0, true, 0.5}),
                         [](const auto& info) { return std::string(info.param.name); });

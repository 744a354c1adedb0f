// A real recording played on the virtual test set: a feeder fault recorded
// by a power-quality meter, opened as a .cfg handed to the program, its
// voltage and current chosen and scaled down to the outputs, uploaded and
// played to the end, with an overcurrent relay on input 2 operating on the
// recorded fault current.

#include "ComtradeRunRig.h"

#include "simulator/RelayModel.h"
#include "simulator/SimulatorConfig.h"

#include <QLineEdit>

#include <algorithm>
#include <cmath>

class ComtradeEndToEnd : public ComtradeRunRig {
protected:
    // The time at which a relay that sees the rms of the played current
    // over window samples operates, its pick-up held for delay seconds,
    // worked out from the set series alone; 0 when it never does.
    double operateTime(double pickUp, size_t window, double delay) const
    {
        const CurveValues& current = *window_->series(1).setCurve;
        const double tick = window_->Tick;
        double sum = 0.0;
        size_t pickedUp = 0; // the sample since which the pick-up holds; 0 none
        // Point 0 is the start and not played: sample k is point k.
        for (size_t k = 1; k < current.size(); ++k) {
            sum += current[k] * current[k];
            if (k > window)
                sum -= current[k - window] * current[k - window];
            if (std::sqrt(sum / double(window)) < pickUp)
                pickedUp = 0;
            else if (pickedUp == 0)
                pickedUp = k;
            if (pickedUp != 0 && double(k - pickedUp) * tick >= delay)
                return double(k) * tick;
        }
        return 0.0;
    }
    const TFormComtrade* window_ = nullptr;
};

TEST_F(ComtradeEndToEnd, TheRecordedFaultCurrentOperatesTheRelayAndTheResultIsWhatWasPlayed)
{
    SimulatorConfig config;
    // A calibrated test set: the uploaded codes must undo exactly what it does.
    config.calibration.AmplitudeCoef[0] = 0.95;
    config.calibration.AmplitudeCoef[1] = 0.97;
    config.calibration.TimeFactor = 1.02;
    RelaySettings relay;
    relay.kind = RelayKind::OverCurrent;
    relay.input = 2;
    relay.pickUp = 4.5; // 180 A on the primary side: above the load, below the fault
    relay.dropOut = 4.3;
    relay.operateMs = 20;
    config.relays = {relay};
    boot(config);
    window_ = window.get();
    ASSERT_NEAR(window->Tick, 1.02e-4, 1e-12);

    openFeeder();
    chooseFeederFault();
    upload();
    play();
    ASSERT_TRUE(runUntil([&] { return state.ActiveTestMode == 12; }, 1000)) << device->trace().dump();

    // The relay on input 2 operated on the fault, 0.14 s into the run, when
    // 20 ms of the played current had held its pick-up for 20 ms.
    const double expected = operateTime(4.5, size_t(std::lround(0.020 / window->Tick)), 0.020);
    const double operated = discreteRunState().Timing.DInTime[1];
    EXPECT_GT(expected, 0.08);
    EXPECT_LT(expected, 0.2);
    EXPECT_NEAR(operated, expected, 2 * window->Tick);
    const auto* time = window->FrameD->findChild<QLineEdit*>(QStringLiteral("LabeledEditDIn2"));
    ASSERT_TRUE(time);
    EXPECT_EQ(time->text(), FrameDRules::dInTimeText(operated));

    // The whole waveform played; the result is the set series up to the
    // test set's own time, which is the set series less its last point.
    const double played = run->GenerationTime;
    EXPECT_NEAR(played, window->TestTime, 2 * window->Tick);
    for (int output = 0; output < 2; ++output) {
        const ChannelSeries& set = window->series(output);
        const EnvelopeCurve* result = window->chart(output)->curve(1);
        ASSERT_EQ(result->pointCount(), set.pointsBefore(played));
        EXPECT_GE(result->pointCount() + 2, set.setPoints());
        for (size_t k = 0; k < result->pointCount(); k += 97) {
            EXPECT_EQ(result->source()->key(k), set.times.at(k));
            EXPECT_EQ(result->source()->value(k), (*set.setCurve)[k]);
        }
    }
    EXPECT_EQ(window->viewItem(), 1);
    // Vb at 1/80 stays within the voltage output.
    const auto [low, high] = std::minmax_element(window->series(0).setCurve->begin(), window->series(0).setCurve->end());
    EXPECT_GT(*low, -window->Maximum[0]);
    EXPECT_LT(*high, window->Maximum[0]);
}

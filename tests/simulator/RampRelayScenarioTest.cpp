#include "SimulatorFixture.h"

#include "common/OutputCodes.h"

#include "support/ParamNames.h"

#include <cmath>

// A voltage relay (pick-up 100 V, operate delay 40 ms) on input 1 and an AC
// ramp of the voltage from 50 V to 150 V at 20 V/s, run the way the host
// runs it: read the test set's calibration, correct the codes with it, send
// cmdRampAc and wait for the input event.
namespace {

struct TrueCalibration {
    double coefU;
    double timeFactor;
};

void PrintTo(const TrueCalibration& c, std::ostream* os)
{
    *os << "coef U " << c.coefU << ", time factor " << c.timeFactor;
}

constexpr double FullScaleU = 300.0;

} // namespace

class RampAgainstVoltageRelay : public SimulatorTest, public ::testing::WithParamInterface<TrueCalibration> {
protected:
    void SetUp() override
    {
        SimulatorConfig c;
        c.calibration.AmplitudeCoef[0] = GetParam().coefU;
        c.calibration.TimeFactor = GetParam().timeFactor;
        RelaySettings relay;
        relay.kind = RelayKind::OverVoltage;
        relay.input = 1;
        relay.pickUp = 100.0;
        relay.dropOut = 95.0;
        relay.operateMs = 40.0;
        relay.resetMs = 20.0;
        c.relays = {relay};
        boot(c);

        // The host learns the calibration from the test set itself.
        const Bytes reply = ask({cmdCalibration, 0x01});
        ASSERT_EQ(reply.size(), 514u);
        const TCalibrationRecord record = TCalibrationRecord::decode(reply.data() + 2);
        coef = record.AmplitudeCoef[0];
        timeFactor = record.TimeFactor;
        rate = uint32_t(roundHalfAway(timeFactor * 4 * coef * 20.0 * FullScaleCode / FullScaleU));
    }

    // The ramp table as the host computes it (amplitude, frequency and rate words).
    Bytes rampCommand() const
    {
        const uint32_t f50 = frequencyCode(50.0, timeFactor);
        return cat({{cmdRampAc, 0x01},
                    acBlock(startWord(), 0, f50, f50),
                    acBlock(amplitudeCode(150.0, FullScaleU, 1.0, coef), 0, f50, f50),
                    u32le(rate), u32le(0), u32le(0), u32le(0), u32le(0), u32le(0)});
    }

    uint32_t startWord() const { return amplitudeCode(50.0, FullScaleU, 1.0, coef); }
    uint32_t rateWord() const { return rate; }

    // The test set moves the word by rate / 40000 per tick, keeping the fraction.
    uint32_t wordAfter(uint64_t ticks) const { return startWord() + uint32_t(uint64_t(rateWord()) * ticks / 40000); }
    double voltsAfter(uint64_t ticks) const { return amplitudeValue(wordAfter(ticks), FullScaleU, 1.0, coef); }

    double coef = 1.0;
    double timeFactor = 1.0;
    uint32_t rate = 0; // 20 V/s as the host scales it
};

TEST_P(RampAgainstVoltageRelay, InputEventComesOnTheCrossingTickPlusTheOperateDelay)
{
    // The ramp starts the output: the test set counts from it.
    advanceMs(10);
    EXPECT_EQ(ask(rampCommand()), (Bytes{msgGenerationState, 0xF9}));
    EXPECT_EQ(device->deviceTick(), 0u);

    // The first tick at which the voltage is at least the pick-up value: about
    // 2.5 s of real time into the ramp, however long the test set's ticks are.
    uint64_t crossing = 0;
    while (voltsAfter(crossing) < 100.0)
        ++crossing;
    EXPECT_NEAR(double(crossing), 25000.0 / timeFactor, 1.0);
    const uint64_t delayTicks = uint64_t(std::lround(400.0 / timeFactor));

    const ByteTrace::Message event = waitForMessage(msgDInEvent, 5000);
    ASSERT_EQ(event.bytes.size(), 35u) << device->trace().dump();
    const TDInEvent e = TDInEvent::decode(event.bytes.data());
    EXPECT_EQ(e.After, 0x01);
    EXPECT_EQ(e.Before, 0x00);
    EXPECT_EQ(e.Tick, crossing + delayTicks);
    // It reached the host at that very moment, not at some later poll.
    EXPECT_EQ(clock.nowUs(), device->hostUsOfTick(uint32_t(crossing + delayTicks)));

    // The snapshot holds the ramp's level at the event tick, 40 ms past 100 V.
    EXPECT_EQ(e.Snapshot.Ac.Amplitude[0], wordAfter(crossing + delayTicks));
    EXPECT_NEAR(amplitudeValue(e.Snapshot.Ac.Amplitude[0], FullScaleU, 1.0, coef), 100.0 + 20.0 * 0.040, 0.002);
    EXPECT_EQ(e.Snapshot.Ac.Frequency[0], frequencyCode(50.0, timeFactor));
    EXPECT_EQ(e.Snapshot.Dc.Word[0], 0x8000);
}

TEST_P(RampAgainstVoltageRelay, ReportsTheEndOfTheRampWhenTheWordReachesIt)
{
    advanceMs(10);
    send(rampCommand());
    const uint32_t distance = amplitudeCode(150.0, FullScaleU, 1.0, coef) - startWord();
    const uint64_t endTicks = (uint64_t(distance) * 40000 + rateWord() - 1) / rateWord();
    EXPECT_NEAR(double(endTicks), 50000.0 / timeFactor, 1.0);

    const ByteTrace::Message progress = waitForMessage(msgRampProgress, 6000);
    EXPECT_EQ(progress.bytes, (Bytes{msgRampProgress, 0x01, 0x00}));
    EXPECT_EQ(clock.nowUs(), device->hostUsOfTick(uint32_t(endTicks)));
    EXPECT_NEAR(device->measure(Quantity::VoltageAc), 150.0, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(TrueCalibrations, RampAgainstVoltageRelay,
                         ::testing::Values(TrueCalibration{1.0, 1.0}, TrueCalibration{0.95, 1.0},
                                           TrueCalibration{0.9, 1.05}, TrueCalibration{0.97, 0.93}),
                         [](const auto& info) {
                             return "CoefU" + paramNumber(info.param.coefU) + "_TimeFactor"
                                    + paramNumber(info.param.timeFactor);
                         });

// The AC ramp runs every channel by its own rate word; a phase word turns the
// way its signed rate says and stops on its end after passing through zero.
TEST_F(SimulatorTest, PhaseRampTurnsBackwardsThroughZeroAndStopsOnItsEnd)
{
    const uint32_t start = phaseCodeRounded(10.0 * M_PI / 180.0);
    const uint32_t end = phaseCodeRounded(350.0 * M_PI / 180.0);
    // -5 degrees per second, as the host scales it.
    const int32_t rate = int32_t(roundHalfAway(-5.0 * M_PI / 180.0 * 4 / M_PI * TwoPow31));
    TOutputBlock from, to;
    from.Amplitude[0] = to.Amplitude[0] = 1000000;
    from.Phase[0] = start;
    to.Phase[0] = end;
    send(cat({{cmdRampAc, 0x04}, toBytes(from.bytes()), toBytes(to.bytes()), u32le(0), u32le(0), u32le(uint32_t(rate)),
              u32le(0), u32le(0), u32le(0)}));

    liveMs(1000); // 5 degrees back
    EXPECT_NEAR(phaseDegrees(device->outputNow().Ac.Phase[0], 0), 5.0, 1e-3);
    liveMs(2000); // 15 degrees back: through zero
    EXPECT_NEAR(phaseDegrees(device->outputNow().Ac.Phase[0], 0), 355.0, 1e-3);
    const ByteTrace::Message done = waitForMessage(msgRampProgress, 2000);
    EXPECT_EQ(done.bytes, (Bytes{msgRampProgress, 0x04, 0x00}));
    EXPECT_NEAR(double(clock.nowUs()) / 1e6, 4.0, 1e-3); // 20 degrees at 5 degrees per second
    EXPECT_EQ(device->outputNow().Ac.Phase[0], end);
}

// Channels that end at different ticks are reported one report each, with
// the mask before and after.
TEST_F(SimulatorTest, EachChannelEndIsReportedWithTheMasksBeforeAndAfter)
{
    TOutputBlock from, to;
    to.Amplitude[0] = 10; // rate 40000 moves a word a tick: 10 ticks
    to.Amplitude[1] = 30; // 30 ticks
    from.Frequency[0] = to.Frequency[0] = 21474836;
    send(cat({{cmdRampAc, 0x03}, toBytes(from.bytes()), toBytes(to.bytes()), u32le(40000), u32le(40000), u32le(0),
              u32le(0), u32le(0), u32le(0)}));
    advanceMs(10);
    const auto reports = messages(msgRampProgress);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].bytes, (Bytes{msgRampProgress, 0x03, 0x02}));
    EXPECT_EQ(reports[0].tick, 10u);
    EXPECT_EQ(reports[1].bytes, (Bytes{msgRampProgress, 0x02, 0x00}));
    EXPECT_EQ(reports[1].tick, 30u);
}

// DC ramps move by rate / 80000 per tick (the host's DC rate words are
// eight times the word per second).
TEST_F(SimulatorTest, DcRampMovesAtTheRateTheHostAskedFor)
{
    const double peakU = std::sqrt(2.0) * 300.0;
    const uint16_t start = dcWord(0.0, peakU, 1.0);
    const uint16_t end = dcWord(-100.0, peakU, 1.0);
    const uint16_t rate = uint16_t(roundHalfAway(10.0 * 8 * 32768 / peakU)); // 10 V/s
    send(cat({{cmdRampDc, 0x40}, u16le(start), u16le(0x8000), u16le(end), u16le(0x8000), u16le(rate), u16le(0)}));
    EXPECT_EQ(messages(msgGenerationState).back().bytes, (Bytes{msgGenerationState, 0xF8}));
    liveMs(5000);
    EXPECT_NEAR(device->measure(Quantity::VoltageDc), -50.0, 0.02);
    const ByteTrace::Message done = waitForMessage(msgRampProgress, 6000);
    EXPECT_EQ(done.bytes, (Bytes{msgRampProgress, 0x40, 0x00}));
    EXPECT_NEAR(double(clock.nowUs()) / 1e6, 10.0, 0.002);
    EXPECT_NEAR(device->measure(Quantity::VoltageDc), -100.0, 0.01);
}

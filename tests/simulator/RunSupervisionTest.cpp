#include "SimulatorFixture.h"

#include "support/ParamNames.h"

// Keep-alive, the test set's own watchdog, the stop report and the echoes
// that carry the device time of each change.

TEST_F(SimulatorTest, SilentHostTripsTheWatchdogAfterKeepAlivesGoUnanswered)
{
    advanceMs(500);
    send(cat({{cmdStartAc}, acBlock(0x40000000)}));
    advanceMs(5000);

    const auto keepAlives = messages(msgKeepAlive);
    ASSERT_EQ(keepAlives.size(), 2u); // at 1.5 s and 2.5 s; the watchdog at 3.5 s ends the run
    EXPECT_EQ(keepAlives[0].timeUs, 1'500'000u);
    EXPECT_EQ(keepAlives[1].timeUs, 2'500'000u);
    const auto trips = messages(msgTimeProtection);
    ASSERT_EQ(trips.size(), 1u);
    EXPECT_EQ(trips[0].timeUs, 3'500'000u);
    EXPECT_EQ(device->generationState(), 0);
    EXPECT_EQ(device->measure(Quantity::VoltageAc), 0.0);
    EXPECT_TRUE(messages(msgStopped).empty()); // the host learns the stop from msgTimeProtection

    // The host answers with cmdStop, as the reader does, and gets the run's length.
    EXPECT_EQ(ask({cmdStop}), cat({{msgStopped}, u32le(30000)}));
}

TEST_F(SimulatorTest, AnsweredKeepAlivesKeepTheOutputRunning)
{
    send(cat({{cmdStartAc}, acBlock(0x40000000)}));
    liveMs(20000);
    EXPECT_TRUE(messages(msgTimeProtection).empty());
    EXPECT_EQ(messages(msgKeepAlive).size(), 20u);
    EXPECT_EQ(device->generationState(), 1);
    EXPECT_GT(device->measure(Quantity::VoltageAc), 0.0);
}

TEST_F(SimulatorTest, AnyCommandFeedsTheWatchdog)
{
    send(cat({{cmdStartAc}, acBlock(0x40000000)}));
    for (int i = 0; i < 10; ++i) {
        advanceMs(2900);
        send({cmdPoll});
    }
    EXPECT_TRUE(messages(msgTimeProtection).empty());
    advanceMs(3000);
    EXPECT_EQ(messages(msgTimeProtection).size(), 1u);
}

TEST(SimulatorIdle, KeepAliveWhileIdleOnlyWhenConfigured)
{
    for (uint32_t interval : {0u, 2000u}) {
        VirtualClock clock;
        SimulatorConfig c;
        c.idleKeepAliveMs = interval;
        VirtualTestSet device(clock, c);
        ASSERT_EQ(device.open(), FT_OK);
        clock.advanceMs(10000);
        EXPECT_EQ(device.trace().messagesOfType(msgKeepAlive).size(), interval ? 5u : 0u);
        EXPECT_TRUE(device.trace().messagesOfType(msgTimeProtection).empty());
    }
}

TEST_F(SimulatorTest, StopReportsTheRunLengthInTicks)
{
    advanceMs(7);
    send(cat({{cmdStartDc}, u16le(0x7000), u16le(0x8000)}));
    clock.advance(1'234'560); // 12345.6 ticks: the stop falls in tick 12345 of the run
    EXPECT_EQ(ask({cmdStop}), cat({{msgStopped}, u32le(12345)}));
    EXPECT_EQ(device->generationState(), 0);
    EXPECT_EQ(device->outputNow().Dc.Word[0], 0x8000);
    // A stop with nothing running reports an empty run.
    EXPECT_EQ(ask({cmdStop}), cat({{msgStopped}, u32le(0)}));
}

// Each change is confirmed by its own echo, which carries the device tick
// on which the change took effect.
struct EchoCase {
    const char* name;
    Bytes start;
    Bytes change;
    uint8_t state;
    uint8_t echo;
};

void PrintTo(const EchoCase& k, std::ostream* os)
{
    *os << k.name;
}

class Echoes : public SimulatorTest, public ::testing::WithParamInterface<EchoCase> {
protected:
    void SetUp() override
    {
        SimulatorConfig c;
        c.tickOffset = 0xFFFFF000; // the 32-bit counter wraps during the test
        boot(c);
    }
};

TEST_P(Echoes, CarryTheDeviceTickOfTheChange)
{
    const EchoCase& k = GetParam();
    advanceMs(100);
    EXPECT_EQ(ask(k.start), (Bytes{msgGenerationState, k.state}));
    clock.advance(543'210);
    // 543.21 ms after the start command, wrapped: the test set counts from
    // the start of the output, not from its power-on.
    const uint32_t tick = 0xFFFFF000u + 5432u;
    EXPECT_EQ(device->deviceTick(), tick);
    EXPECT_EQ(ask(k.change), cat({{k.echo}, u32le(tick)}));
}

INSTANTIATE_TEST_SUITE_P(
    Changes, Echoes,
    ::testing::Values(EchoCase{"cmdSetAc", cat({{cmdStartAc}, acBlock(1000)}), cat({{cmdSetAc}, acBlock(2000)}), 1, msgAcSet},
                      EchoCase{"cmdUpdateAc", cat({{cmdStartAc}, acBlock(1000)}), cat({{cmdUpdateAc}, acBlock(2000)}), 1,
                               msgAcUpdated},
                      EchoCase{"cmdUpdateDc", cat({{cmdStartDc}, u16le(0x7000), u16le(0x8000)}),
                               cat({{cmdUpdateDc}, u16le(0x6000), u16le(0x8000)}), 2, msgDcUpdated},
                      EchoCase{"cmdUpdateDc on AC+DC", cat({{cmdStartAcDc}, acBlock(1000), u16le(0x7000), u16le(0x8000)}),
                               cat({{cmdUpdateDc}, u16le(0x6000), u16le(0x8000)}), 10, msgDcUpdated}),
    [](const auto& info) { return paramName(info.param.name); });

// cmdUpdateAc turns the running phase by its phase word; cmdSetAc sets it.
TEST_F(SimulatorTest, UpdateAddsPhaseIncrementsAndSetReplacesThem)
{
    TOutputBlock b;
    b.Amplitude[0] = 5000;
    b.Phase[0] = 0xF0000000;
    b.Phase[1] = 0x10000000;
    send(cat({{cmdStartAc}, toBytes(b.bytes())}));
    TOutputBlock step = b;
    step.Amplitude[0] = 6000;
    step.Phase[0] = 0x20000000; // carries the word past 2^32
    step.Phase[1] = 0;
    send(cat({{cmdUpdateAc}, toBytes(step.bytes())}));
    EXPECT_EQ(device->outputNow().Ac.Amplitude[0], 6000u);
    EXPECT_EQ(device->outputNow().Ac.Phase[0], 0x10000000u);
    EXPECT_EQ(device->outputNow().Ac.Phase[1], 0x10000000u);
    send(cat({{cmdSetAc}, toBytes(step.bytes())}));
    EXPECT_EQ(device->outputNow().Ac.Phase[0], 0x20000000u);
    EXPECT_EQ(device->outputNow().Ac.Phase[1], 0u);
}

TEST_F(SimulatorTest, LevelChangeEndsARampAndTheStatusFollows)
{
    TOutputBlock to;
    to.Amplitude[0] = 4000000;
    send(cat({{cmdRampAc, 0x01}, acBlock(0, 0, 0, 0), toBytes(to.bytes()), u32le(40000), u32le(0), u32le(0), u32le(0),
              u32le(0), u32le(0)}));
    EXPECT_EQ(ask({cmdPoll}), (Bytes{msgStatus, 1}));
    advanceMs(10); // 100 ticks, 100 words
    send(cat({{cmdSetAc}, acBlock(777)}));
    advanceMs(1000);
    EXPECT_EQ(device->outputNow().Ac.Amplitude[0], 777u);
    EXPECT_TRUE(messages(msgRampProgress).empty());
    EXPECT_EQ(device->generationState(), 1);
}

TEST_F(SimulatorTest, ChannelSwitchAnswersWithTickAndStateAndSilencesTheVoltage)
{
    send(cat({{cmdStartAc}, acBlock(0x80000000)}));
    advanceMs(2);
    EXPECT_EQ(ask({cmdChannelSwitch, 0x10}), cat({{msgChannelSwitched}, u32le(20), {0x10}}));
    EXPECT_EQ(device->measure(Quantity::VoltageAc), 0.0);
    EXPECT_EQ(device->outputNow().Ac.Amplitude[0], 0x80000000u); // the block itself is kept
    EXPECT_EQ(ask({cmdChannelSwitch, 0x00}), cat({{msgChannelSwitched}, u32le(20), {0x00}}));
    EXPECT_NEAR(device->measure(Quantity::VoltageAc), 150.0, 1e-6);
}

TEST_F(SimulatorTest, SurgePulseHoldsTheLevelForItsTicksThenReturns)
{
    send(cat({{cmdStartAc}, acBlock(1000, 2000)}));
    // The test set reports the pulse's start (the host's window counts from it).
    EXPECT_EQ(ask(cat({{cmdSurgePulse, 0x02}, u32le(50), u32le(9000)})), (Bytes{msgGenerationState, stateTimingStart}));
    EXPECT_EQ(device->outputNow().Ac.Amplitude[1], 9000u);
    advanceToTick(49);
    EXPECT_EQ(device->outputNow().Ac.Amplitude[1], 9000u);
    advanceToTick(50);
    EXPECT_EQ(device->outputNow().Ac.Amplitude[1], 2000u);
    EXPECT_EQ(device->outputNow().Ac.Amplitude[0], 1000u);
}

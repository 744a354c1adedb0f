#include "SimulatorFixture.h"

#include "common/OutputCodes.h"

#include <cmath>
#include <ostream>
#include <string>

// The test set's clock as it reports it: counted from the start of the
// current output, 0 at every start command, whatever ran before and however
// long the test set has been on. Manual control shows the input times as
// they come, so a count from power-on read as hundreds of seconds there.

namespace {

const double PeakU = std::sqrt(2.0) * 300.0;

uint32_t volts(double v)
{
    return amplitudeCode(v, 300, 1, 1);
}
uint16_t dcVolts(double v)
{
    return dcWord(v, PeakU, 1);
}

Bytes acStart()
{
    return cat({{cmdStartAc}, acBlock(volts(150))});
}
Bytes acDcStart()
{
    return cat({{cmdStartAcDc}, acBlock(volts(150)), u16le(0x8000), u16le(0x8000)});
}
Bytes dcStart()
{
    return cat({{cmdStartDc}, u16le(dcVolts(150)), u16le(0x8000)});
}
// Ramps started with no output on: they start one. Both begin above the
// relay's pick-up and creep upwards.
Bytes acRampStart()
{
    return cat({{cmdRampAc, 0x01}, acBlock(volts(150)), acBlock(volts(160)), u32le(40000), u32le(0), u32le(0),
                u32le(0), u32le(0), u32le(0)});
}
Bytes dcRampStart()
{
    return cat({{cmdRampDc, 0x40}, u16le(dcVolts(150)), u16le(0x8000), u16le(dcVolts(160)), u16le(0x8000), u16le(1),
                u16le(0)});
}

struct StartCase {
    const char* name;
    RelayKind relay;
    Bytes (*start)();
};

void PrintTo(const StartCase& c, std::ostream* os)
{
    *os << c.name;
}

class OutputStarts : public SimulatorTest, public ::testing::WithParamInterface<StartCase> {
protected:
    void SetUp() override
    {
        RelaySettings relay;
        relay.kind = GetParam().relay;
        relay.input = 1;
        relay.pickUp = 100.0;
        relay.dropOut = 90.0;
        relay.operateMs = 30.0;
        relay.resetMs = 20.0;
        SimulatorConfig config;
        config.relays = {relay};
        boot(config);
    }
};

// Two outputs one after the other: the relay's operation reads its 30 ms
// after each start, not the time since the test set was switched on.
TEST_P(OutputStarts, TimesCountFromEachStart)
{
    liveMs(1234); // on for a while before the first output
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        const size_t seen = messages(msgDInEvent).size();
        send(GetParam().start());
        EXPECT_EQ(device->deviceTick(), 0u);
        liveMs(100);
        const auto events = messages(msgDInEvent);
        ASSERT_EQ(events.size(), seen + 1) << device->trace().dump();
        EXPECT_EQ(TDInEvent::decode(events[seen].bytes.data()).Tick, 300u);
        EXPECT_EQ(device->deviceTick(), 1000u);

        // The run's length at the stop is the same count.
        EXPECT_EQ(ask({cmdStop}), cat({{msgStopped}, u32le(1000)}));
        liveMs(2345);
    }
}

INSTANTIATE_TEST_SUITE_P(Starts, OutputStarts,
                         ::testing::Values(StartCase{"cmdStartAc", RelayKind::OverVoltage, acStart},
                                           StartCase{"cmdStartAcDc", RelayKind::OverVoltage, acDcStart},
                                           StartCase{"cmdStartDc", RelayKind::OverVoltageDc, dcStart},
                                           StartCase{"cmdRampAcFromIdle", RelayKind::OverVoltage, acRampStart},
                                           StartCase{"cmdRampDcFromIdle", RelayKind::OverVoltageDc, dcRampStart}),
                         [](const ::testing::TestParamInfo<StartCase>& info) { return std::string(info.param.name); });

// Within a run the count goes on: a level change or a ramp is no start.
TEST_F(SimulatorTest, ChangesAndRampsWithinARunKeepTheCount)
{
    advanceMs(500);
    send(acStart());
    advanceMs(10);
    EXPECT_EQ(ask(cat({{cmdSetAc}, acBlock(volts(120))})), cat({{msgAcSet}, u32le(100)}));
    advanceMs(10);
    send(acRampStart());
    advanceMs(10);
    EXPECT_EQ(device->deviceTick(), 300u);
    // A start command over the running output starts the count again.
    send(acStart());
    advanceMs(5);
    EXPECT_EQ(ask(cat({{cmdSetAc}, acBlock(volts(120))})), cat({{msgAcSet}, u32le(50)}));
}

} // namespace

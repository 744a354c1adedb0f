#include "SimulatorFixture.h"

#include "common/OutputCodes.h"

#include "support/ParamNames.h"

#include <cmath>

// Relays on the played samples of either channel: a fault in the middle of
// a waveform operates the relay of its channel within one mains period and
// the relay's delay, and the relay resets after the fault.

namespace {

struct SampledCase {
    const char* name;
    RelayKind kind;
    int channel;      // 0 U, 1 I
    double peakValue; // the channel's PeakValue
    double pickUp;
    double fault;     // rms during the fault
    double rest;      // rms before and after it
};

void PrintTo(const SampledCase& c, std::ostream* os)
{
    *os << c.name;
}

class RelayOnPlayedFault : public SimulatorTest, public ::testing::WithParamInterface<SampledCase> {};

TEST_P(RelayOnPlayedFault, OperatesWithinAPeriodOfTheFaultAndResetsAfterIt)
{
    const SampledCase& k = GetParam();
    SimulatorConfig c;
    RelaySettings r;
    r.kind = k.kind;
    r.input = 2;
    r.pickUp = k.pickUp;
    r.dropOut = k.pickUp * 0.95;
    r.operateMs = 30;
    c.relays = {r};
    boot(c);

    // 1 s at 50 Hz: the fault from 0.4 s to 0.7 s.
    const uint32_t n = 10000;
    Bytes upload = cat({{cmdLoadSamples}, u32le(n)});
    for (uint32_t i = 1; i <= n; ++i) {
        const double t = i * 1e-4;
        const double rms = t >= 0.4 && t < 0.7 ? k.fault : k.rest;
        const uint16_t code = sampleCode(rms * std::sqrt(2.0) * std::sin(2 * M_PI * 50.0 * t), k.peakValue, 1, 1);
        const Bytes pair = k.channel == 0 ? cat({u16le(code), u16le(32768)}) : cat({u16le(32768), u16le(code)});
        upload.insert(upload.end(), pair.begin(), pair.end());
    }
    send(upload);
    send({cmdStartSamples});
    liveMs(1500);

    const auto events = messages(msgDInEvent);
    ASSERT_EQ(events.size(), 2u);
    const TDInEvent on = TDInEvent::decode(events[0].bytes.data());
    const TDInEvent off = TDInEvent::decode(events[1].bytes.data());
    EXPECT_EQ(on.After, 0x02);
    EXPECT_EQ(off.After, 0x00);
    // The 20 ms window fills with the fault, then the 30 ms delay.
    EXPECT_GT(on.Tick, 4000u + 300u);
    EXPECT_LE(on.Tick, 4000u + 200u + 300u + 10u);
    EXPECT_GT(off.Tick, 7000u);
    EXPECT_LE(off.Tick, 7000u + 200u + 10u);
}

INSTANTIATE_TEST_SUITE_P(
    Channels, RelayOnPlayedFault,
    ::testing::Values(SampledCase{"OverVoltageOnU", RelayKind::OverVoltage, 0, std::sqrt(2.0) * 300.0, 100, 130, 60},
                      SampledCase{"OverCurrentOnI", RelayKind::OverCurrent, 1, std::sqrt(2.0) * 40.0, 5, 8, 2}),
    [](const ::testing::TestParamInfo<SampledCase>& info) { return paramName(info.param.name); });

} // namespace

#include "SimulatorFixture.h"

#include "common/OutputCodes.h"

#include "support/ParamNames.h"

#include <cmath>

// The relays wired to the test set's inputs, driven by static levels: which
// level picks each kind up, how long it takes, and what cancels it.

namespace {

const double PeakU = std::sqrt(2.0) * 300.0;
const double PeakI = std::sqrt(2.0) * 40.0;

RelaySettings relay(RelayKind kind, double pickUp, double dropOut, double operateMs, double resetMs, bool no = true)
{
    RelaySettings r;
    r.kind = kind;
    r.input = 1;
    r.pickUp = pickUp;
    r.dropOut = dropOut;
    r.operateMs = operateMs;
    r.resetMs = resetMs;
    r.normallyOpen = no;
    return r;
}

// The commands that start an output at a level and change it.
struct Drive {
    Bytes (*start)(double);
    Bytes (*change)(double);
};

Bytes acVolts(uint8_t code, double v)
{
    return cat({{code}, acBlock(amplitudeCode(v, 300, 1, 1))});
}
Bytes acAmps(uint8_t code, double a)
{
    return cat({{code}, acBlock(0, amplitudeCode(a, 40, 1, 1))});
}
Bytes acHertz(uint8_t code, double f)
{
    return cat({{code}, acBlock(amplitudeCode(100, 300, 1, 1), 0, frequencyCode(f, 1.0), frequencyCode(f, 1.0))});
}
Bytes dcVolts(uint8_t code, double v)
{
    return cat({{code}, u16le(dcWord(v, PeakU, 1)), u16le(0x8000)});
}
Bytes dcAmps(uint8_t code, double a)
{
    return cat({{code}, u16le(0x8000), u16le(dcWord(a, PeakI, 1))});
}

const Drive VoltsAc{[](double v) { return acVolts(cmdStartAc, v); }, [](double v) { return acVolts(cmdSetAc, v); }};
const Drive AmpsAc{[](double a) { return acAmps(cmdStartAc, a); }, [](double a) { return acAmps(cmdSetAc, a); }};
const Drive HertzAc{[](double f) { return acHertz(cmdStartAc, f); }, [](double f) { return acHertz(cmdSetAc, f); }};
const Drive VoltsDc{[](double v) { return dcVolts(cmdStartDc, v); }, [](double v) { return dcVolts(cmdUpdateDc, v); }};
const Drive AmpsDc{[](double a) { return dcAmps(cmdStartDc, a); }, [](double a) { return dcAmps(cmdUpdateDc, a); }};

struct KindCase {
    RelaySettings settings;
    Drive drive;
    double quiet;    // a level that leaves the relay reset
    double operate;  // a level that operates it
    double back;     // a level beyond drop-out that resets it
};

void PrintTo(const KindCase& k, std::ostream* os)
{
    *os << relayKindName(k.settings.kind) << (k.settings.normallyOpen ? " NO" : " NC");
}

} // namespace

class RelayKinds : public SimulatorTest, public ::testing::WithParamInterface<KindCase> {
protected:
    void SetUp() override
    {
        SimulatorConfig c;
        c.relays = {GetParam().settings};
        boot(c);
    }
    uint8_t contact(bool operated) const { return operated == GetParam().settings.normallyOpen ? 0x01 : 0x00; }

    // Starts the output at a level that leaves the relay reset and lets it
    // get there (an under relay starts operated, with the output off).
    void settleAt(double level)
    {
        send(GetParam().drive.start(level));
        liveMs(200);
        ASSERT_FALSE(device->relayOperated(0));
        ASSERT_EQ(device->inputs(), contact(false));
        device->clearTrace();
    }
};

// Operates after its operate delay, resets after its reset delay, each
// change an input event on the exact tick.
TEST_P(RelayKinds, OperatesAndResetsAfterTheirDelays)
{
    const KindCase& k = GetParam();
    settleAt(k.quiet);

    advanceMs(1);
    const uint64_t changeTick = device->deviceTick();
    send(k.drive.change(k.operate));
    liveMs(500);
    auto events = messages(msgDInEvent);
    ASSERT_EQ(events.size(), 1u) << device->trace().dump();
    TDInEvent e = TDInEvent::decode(events[0].bytes.data());
    EXPECT_EQ(e.Tick, changeTick + uint64_t(k.settings.operateMs * 10));
    EXPECT_EQ(e.Before, contact(false));
    EXPECT_EQ(e.After, contact(true));

    const uint64_t backTick = device->deviceTick();
    send(k.drive.change(k.back));
    liveMs(500);
    events = messages(msgDInEvent);
    ASSERT_EQ(events.size(), 2u);
    e = TDInEvent::decode(events[1].bytes.data());
    EXPECT_EQ(e.Tick, backTick + uint64_t(k.settings.resetMs * 10));
    EXPECT_EQ(e.After, contact(false));
}

// A level that falls back before the operate delay has run out cancels the
// operation; so does one that stays between drop-out and pick-up.
TEST_P(RelayKinds, ShortExcursionDoesNotOperate)
{
    const KindCase& k = GetParam();
    settleAt(k.quiet);
    send(k.drive.change(k.operate));
    clock.advance(uint64_t(k.settings.operateMs * 1000) - 100); // one tick short
    send(k.drive.change(k.quiet));
    liveMs(1000);
    EXPECT_TRUE(messages(msgDInEvent).empty());
    EXPECT_FALSE(device->relayOperated(0));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, RelayKinds,
    ::testing::Values(KindCase{relay(RelayKind::OverVoltage, 100, 95, 40, 20), VoltsAc, 90, 101, 94},
                      KindCase{relay(RelayKind::OverVoltage, 100, 95, 40, 20, false), VoltsAc, 90, 101, 94},
                      KindCase{relay(RelayKind::UnderVoltage, 60, 65, 100, 50), VoltsAc, 70, 59, 66},
                      KindCase{relay(RelayKind::OverCurrent, 5, 4.5, 150, 0), AmpsAc, 4, 5.2, 4.4},
                      KindCase{relay(RelayKind::UnderCurrent, 1, 1.2, 30, 30), AmpsAc, 2, 0.9, 1.3},
                      KindCase{relay(RelayKind::OverFrequency, 51, 50.8, 80, 80), HertzAc, 50, 51.5, 50.5},
                      KindCase{relay(RelayKind::UnderFrequency, 49, 49.2, 80, 80), HertzAc, 50, 48.5, 49.5},
                      KindCase{relay(RelayKind::OverVoltageDc, 110, 100, 25, 10), VoltsDc, 50, 120, 90},
                      KindCase{relay(RelayKind::UnderVoltageDc, 40, 45, 25, 10), VoltsDc, 50, 30, 46},
                      KindCase{relay(RelayKind::OverCurrentDc, 2, 1.8, 60, 5), AmpsDc, 1, 2.5, 1.5},
                      KindCase{relay(RelayKind::UnderCurrentDc, 0.5, 0.6, 60, 5), AmpsDc, 1, 0.4, 0.7}),
                         [](const auto& info) {
                             return std::string(relayKindName(info.param.settings.kind))
                                    + (info.param.settings.normallyOpen ? "" : "_NC");
                         });

TEST_F(SimulatorTest, LevelBetweenDropOutAndPickUpHoldsTheRelayWhereItIs)
{
    SimulatorConfig c;
    c.relays = {relay(RelayKind::OverVoltage, 100, 95, 0, 0)};
    boot(c);
    send(VoltsAc.start(101));
    liveMs(10);
    EXPECT_TRUE(device->relayOperated(0));
    send(VoltsAc.change(97));
    liveMs(100);
    EXPECT_TRUE(device->relayOperated(0));
    send(VoltsAc.change(94));
    liveMs(1);
    EXPECT_FALSE(device->relayOperated(0));
}

// An under-voltage relay sits operated while the output is off, from power-on.
TEST(RelayPowerOn, RelaysStartInTheStateTheIdleOutputHoldsThem)
{
    VirtualClock clock;
    SimulatorConfig c;
    c.relays = {relay(RelayKind::UnderVoltage, 60, 65, 100, 50), relay(RelayKind::OverVoltage, 100, 95, 0, 0, false)};
    c.relays[1].input = 3;
    VirtualTestSet device(clock, c);
    ASSERT_EQ(device.open(), FT_OK);
    const uint8_t query = cmdQueryDIn;
    device.write(&query, 1, nullptr);
    EXPECT_EQ(device.trace().deviceBytes(), (Bytes{msgDInState, 0x05}));
    EXPECT_TRUE(device.trace().messagesOfType(msgDInEvent).empty());
}

// An input in the stop mask ends the run at its change: the input event
// first, then the stop with the run's length.
TEST_F(SimulatorTest, StopMaskInputStopsTheOutputOnItsTick)
{
    SimulatorConfig c;
    c.relays = {relay(RelayKind::OverCurrent, 5, 4.5, 35, 0)};
    boot(c);
    send({cmdSetDInStopMask, 0x01});
    advanceMs(3);
    device->clearTrace();
    send(AmpsAc.start(6));
    liveMs(100);
    // Operated 35 ms into the run, as the test set counts from its start;
    // the stop takes the current away, so the relay drops out on the same
    // tick.
    EXPECT_EQ(device->trace().messageTypes(), (Bytes{msgGenerationState, msgDInEvent, msgStopped, msgDInEvent}));
    const auto events = messages(msgDInEvent);
    EXPECT_EQ(TDInEvent::decode(events[0].bytes.data()).Tick, 350u);
    EXPECT_EQ(messages(msgStopped)[0].bytes, cat({{msgStopped}, u32le(350)}));
    const TDInEvent drop = TDInEvent::decode(events[1].bytes.data());
    EXPECT_EQ(drop.Tick, 350u);
    EXPECT_EQ(drop.After, 0x00);
    EXPECT_EQ(drop.Snapshot.Ac.Amplitude[1], 0u);
    EXPECT_EQ(device->generationState(), 0);
}

TEST_F(SimulatorTest, StartMaskIsOnlyStored)
{
    send({cmdSetDInStartMask, 0x02});
    device->setDiscreteInput(2, true);
    EXPECT_EQ(device->dInStartMask(), 0x02);
    EXPECT_EQ(device->generationState(), 0);
    EXPECT_EQ(messages(msgDInEvent).size(), 1u);
}

// The discrete-output program switches each output on at its first edge and
// off at its second, counted from the start of the run.
TEST_F(SimulatorTest, ProgrammedOutputsSwitchAtTheirEdges)
{
    TDOutProgram program;
    program.Edge1Mask = 0x01;
    program.Edge2Mask = 0x01;
    program.Edge1Ticks[0] = 5000;
    program.Edge2Ticks[0] = 7500;
    send(toBytes(program.bytes()));
    EXPECT_EQ(device->dOutProgram(), program);
    advanceMs(2);
    send(VoltsAc.start(10));
    liveMs(1000);
    const auto states = messages(msgDOutState);
    ASSERT_EQ(states.size(), 2u);
    EXPECT_EQ(states[0].bytes, (Bytes{msgDOutState, 0x01}));
    EXPECT_EQ(states[0].tick, 5000u);
    EXPECT_EQ(states[1].bytes, (Bytes{msgDOutState, 0x00}));
    EXPECT_EQ(states[1].tick, 7500u);
}

// A relay sees a sampled waveform's rms over one mains period.
TEST_F(SimulatorTest, RelayOnSampledOutputSeesItsRms)
{
    SimulatorConfig c;
    c.relays = {relay(RelayKind::OverVoltage, 100, 95, 0, 0)};
    boot(c);
    const uint32_t n = 4000; // 0.4 s of 120 V rms at 50 Hz
    Bytes upload = cat({{cmdLoadSamples}, u32le(n)});
    for (uint32_t i = 1; i <= n; ++i) {
        const double v = 120.0 * std::sqrt(2.0) * std::sin(2 * M_PI * 50.0 * i * 1e-4);
        const Bytes pair = cat({u16le(sampleCode(v, PeakU, 1, 1)), u16le(32768)});
        upload.insert(upload.end(), pair.begin(), pair.end());
    }
    send(upload);
    send({cmdStartSamples});
    liveMs(1000);
    const auto events = messages(msgDInEvent);
    ASSERT_EQ(events.size(), 2u);
    const TDInEvent on = TDInEvent::decode(events[0].bytes.data());
    const TDInEvent off = TDInEvent::decode(events[1].bytes.data());
    EXPECT_EQ(on.After, 0x01);
    // A 20 ms window: up within the first period, down within a period of the end.
    EXPECT_GT(on.Tick, 100u);
    EXPECT_LE(on.Tick, 200u);
    EXPECT_GT(off.Tick, n);
    EXPECT_LE(off.Tick, n + 200);
}

// A drop-out on the operate side of the pick-up would both operate and
// reset the relay at a level between the two. The relay takes its drop-out
// as the pick-up instead: it operates once and stays operated.
struct WrongSideCase {
    RelaySettings settings;
    Drive drive;
    double level; // between pick-up and the wrong drop-out
};

void PrintTo(const WrongSideCase& k, std::ostream* os)
{
    *os << relayKindName(k.settings.kind);
}

class RelayWithDropOutOnTheWrongSide : public SimulatorTest, public ::testing::WithParamInterface<WrongSideCase> {};

TEST_P(RelayWithDropOutOnTheWrongSide, OperatesOnceAndHolds)
{
    SimulatorConfig c;
    c.relays = {GetParam().settings};
    boot(c);
    const bool operatedAtRest = device->relayOperated(0);
    send(GetParam().drive.start(GetParam().level));
    liveMs(200);
    EXPECT_TRUE(device->relayOperated(0));
    // An over relay operates once; an under relay sat operated with the
    // output off and stays so.
    EXPECT_EQ(messages(msgDInEvent).size(), operatedAtRest ? 0u : 1u) << device->trace().dump();
    const double pickUp = GetParam().settings.pickUp;
    EXPECT_EQ(device->relaySettings(0).dropOut, pickUp);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, RelayWithDropOutOnTheWrongSide,
    ::testing::Values(WrongSideCase{relay(RelayKind::OverVoltage, 100, 110, 0, 0), VoltsAc, 105},
                      WrongSideCase{relay(RelayKind::UnderVoltage, 100, 90, 0, 0), VoltsAc, 95},
                      WrongSideCase{relay(RelayKind::OverCurrentDc, 2, 3, 0, 0), AmpsDc, 2.5},
                      WrongSideCase{relay(RelayKind::UnderFrequency, 49, 48, 0, 0), HertzAc, 48.5}),
                         [](const auto& info) { return std::string(relayKindName(info.param.settings.kind)); });

// Delays beyond the relay's range (or not numbers) are limited, so a huge
// delay is only a change that never comes within the run.
TEST(RelaySettingsLimits, DelaysAndDropOutAreHeldToWhatARelayCanHave)
{
    struct Case {
        RelaySettings in;
        double dropOut, operateMs, resetMs;
    } const cases[] = {
        {relay(RelayKind::OverVoltage, 100, 95, 1e300, 20), 95, MaxRelayDelayMs, 20},
        {relay(RelayKind::OverVoltage, 100, std::nan(""), -5, std::nan("")), 100, 0, 0},
        {relay(RelayKind::UnderCurrent, 1, 0.5, 30, HUGE_VAL), 1, 30, MaxRelayDelayMs},
        {relay(RelayKind::UnderCurrent, 1, 1.2, 30, 30), 1.2, 30, 30},
    };
    for (const Case& c : cases) {
        const RelaySettings s = RelayModel(c.in).settings();
        EXPECT_EQ(s.dropOut, c.dropOut);
        EXPECT_EQ(s.operateMs, c.operateMs);
        EXPECT_EQ(s.resetMs, c.resetMs);
    }
}

TEST_F(SimulatorTest, HugeOperateDelayNeverFallsDue)
{
    SimulatorConfig c;
    c.relays = {relay(RelayKind::OverVoltage, 100, 95, 1e300, 1e300)};
    boot(c);
    send(VoltsAc.start(105));
    liveMs(2000);
    EXPECT_FALSE(device->relayOperated(0));
    EXPECT_TRUE(messages(msgDInEvent).empty());
    send({cmdStop});
    liveMs(10);
    EXPECT_FALSE(device->relayOperated(0));
}

// With no AC output there is no frequency to measure: a frequency relay
// keeps its state (it does not see 0 Hz), and its timing waits for a signal.
TEST_F(SimulatorTest, FrequencyRelayKeepsItsStateWhileTheOutputIsOff)
{
    SimulatorConfig c;
    c.relays = {relay(RelayKind::UnderFrequency, 49, 49.2, 80, 80), relay(RelayKind::OverFrequency, 51, 50.8, 80, 80)};
    c.relays[1].input = 2;
    boot(c);
    EXPECT_FALSE(device->relayOperated(0)); // not operated by "0 Hz" at power-on
    EXPECT_FALSE(device->relayOperated(1));

    send(HertzAc.start(52));
    liveMs(200);
    EXPECT_TRUE(device->relayOperated(1));
    send({cmdStop});
    liveMs(500);
    EXPECT_TRUE(device->relayOperated(1));
    EXPECT_FALSE(device->relayOperated(0));

    send(HertzAc.start(50));
    liveMs(200);
    EXPECT_FALSE(device->relayOperated(1));
    EXPECT_FALSE(device->relayOperated(0));
    EXPECT_EQ(messages(msgDInEvent).size(), 2u); // relay 2 up at 52 Hz, down at 50 Hz
}

// ---- delayed relays: continuous exposure, surge pulses, minimum voltage.

namespace {

Bytes acHertzAt(uint8_t code, double volts, double f)
{
    return cat({{code}, acBlock(amplitudeCode(volts, 300, 1, 1), 0, frequencyCode(f, 1.0), frequencyCode(f, 1.0))});
}

Bytes surgePulse(uint8_t mask, uint32_t ticks, uint32_t level)
{
    return cat({{cmdSurgePulse, mask}, u32le(ticks), u32le(level)});
}

} // namespace

// An operate or reset delay needs the level the whole time: a level that
// dips out for a moment starts the delay again.
TEST_F(SimulatorTest, DelaysNeedContinuousExposure)
{
    SimulatorConfig c;
    c.relays = {relay(RelayKind::OverVoltageDc, 110, 104, 300, 200)};
    boot(c);
    send(VoltsDc.start(100));
    liveMs(100);
    send(VoltsDc.change(112));
    clock.advance(200000);
    send(VoltsDc.change(100)); // 200 ms of 300
    clock.advance(10000);
    send(VoltsDc.change(112));
    clock.advance(200000); // again 200 ms: still short
    EXPECT_FALSE(device->relayOperated(0));
    liveMs(150);
    EXPECT_TRUE(device->relayOperated(0));
    send(VoltsDc.change(100));
    clock.advance(150000);
    send(VoltsDc.change(112)); // back before the reset delay ran out
    liveMs(500);
    EXPECT_TRUE(device->relayOperated(0));
    EXPECT_EQ(messages(msgDInEvent).size(), 1u);
}

// The test set reports a surge pulse's start with the generation state
// 0xFD; a pulse as long as the operate delay operates the relay, a shorter
// one does not.
TEST_F(SimulatorTest, SurgePulseReportsItsStartAndOperatesWhenLongEnough)
{
    struct Case {
        uint32_t ticks;
        bool operates;
    };
    for (const Case pc : {Case{1000, false}, Case{2999, false}, Case{3000, true}, Case{5000, true}}) {
        SCOPED_TRACE(pc.ticks);
        SimulatorConfig c;
        c.relays = {relay(RelayKind::OverVoltageDc, 110, 104, 300, 200)};
        boot(c);
        send(VoltsDc.start(100));
        liveMs(100);
        device->clearTrace();
        send(surgePulse(0x40, pc.ticks, dcWord(120, PeakU, 1)));
        liveMs(20);
        const auto states = messages(msgGenerationState);
        ASSERT_EQ(states.size(), 1u);
        EXPECT_EQ(states[0].bytes[1], stateTimingStart);
        liveMs(1000);
        EXPECT_EQ(messages(msgDInEvent).empty(), !pc.operates);
        send({cmdStop});
        liveMs(10);
    }
}

// Below its minimum voltage a frequency relay cannot measure: it does not
// operate, and an operated one drops out after its reset delay.
TEST_F(SimulatorTest, FrequencyRelayBelowItsMinimumVoltageIsHeldReset)
{
    SimulatorConfig c;
    c.relays = {relay(RelayKind::OverFrequency, 51, 50.8, 80, 60)};
    c.relays[0].minVoltage = 20;
    boot(c);
    send(acHertzAt(cmdStartAc, 10, 52));
    liveMs(300);
    EXPECT_FALSE(device->relayOperated(0));
    send(acHertzAt(cmdSetAc, 57, 52));
    liveMs(300);
    EXPECT_TRUE(device->relayOperated(0));
    device->clearTrace();
    const uint64_t dropTick = device->deviceTick();
    send(acHertzAt(cmdSetAc, 5, 52));
    liveMs(300);
    EXPECT_FALSE(device->relayOperated(0));
    const auto events = messages(msgDInEvent);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(TDInEvent::decode(events[0].bytes.data()).Tick, dropTick + 600);
}

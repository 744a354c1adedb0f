#include "SimulatorFixture.h"

#include "common/OutputCodes.h"

#include "support/ParamNames.h"

#include <cmath>
#include <string>

// A power-direction relay on the virtual test set, driven as the
// power-direction test drives it: a start at a working angle, hardware
// ramps of the amplitudes or of the voltage phase, the reorientation turn
// by cmdUpdateAc, drops by cmdSetAc and by the voltage channel switch.

namespace {

constexpr double Pi = 3.141592653589793;
constexpr double FullScaleU = 300.0;
constexpr double FullScaleI = 40.0;
constexpr double PickUpVA = 17.45;
constexpr uint8_t Input2 = 0x02;

PowerDirectionRelaySettings powerRelay()
{
    PowerDirectionRelaySettings s;
    s.input = 2;
    s.maxSensitivityDeg = 45;
    s.pickUpPower = PickUpVA;
    s.returnRatio = 0.9;
    s.operateMs = 20;
    s.releaseMs = 30;
    s.reorientMs = 50;
    return s;
}

uint32_t voltsWord(double v)
{
    return uint32_t(roundHalfAway(v * FullScaleCode / FullScaleU));
}

uint32_t ampsWord(double a)
{
    return uint32_t(roundHalfAway(a * FullScaleCode / FullScaleI));
}

int32_t phaseCode(double deg)
{
    return int32_t(roundHalfAway(deg / 180.0 * TwoPow31));
}

// A phase word as the host builds it: the angle plus the correction, modulo 2^32.
uint32_t phaseWord(double deg, int32_t correction = 0)
{
    return uint32_t(int64_t(roundHalfAway(deg / 180.0 * TwoPow31)) + correction);
}

Bytes block(double u, double i, uint32_t uPhase, uint32_t iPhase)
{
    TOutputBlock b;
    b.Amplitude[0] = voltsWord(u);
    b.Amplitude[1] = ampsWord(i);
    b.Phase[0] = uPhase;
    b.Phase[1] = iPhase;
    b.Frequency[0] = b.Frequency[1] = 21474836; // 50 Hz
    return toBytes(b.bytes());
}

Bytes rampAc(uint8_t mask, const Bytes& start, const Bytes& end, const std::array<uint32_t, 6>& rates)
{
    Bytes out = cat({{cmdRampAc, mask}, start, end});
    for (uint32_t r : rates)
        out = cat({out, u32le(r)});
    return out;
}

// Degrees the word has turned to from its start after n ticks of a ramp.
double degreesAfter(uint32_t start, int32_t rate, uint64_t ticks, int32_t correction)
{
    const int64_t moved = int64_t(rate) * int64_t(ticks) / 40000; // toward zero, as the test set moves
    const uint32_t word = uint32_t(int64_t(start) + moved) - uint32_t(correction);
    return double(word) * 180.0 / TwoPow31;
}

} // namespace

class PowerRelayOnTestSet : public SimulatorTest {
protected:
    void SetUp() override { bootWith(powerRelay()); }

    void bootWith(PowerDirectionRelaySettings settings, int32_t corrU = 0, int32_t corrI = 0)
    {
        SimulatorConfig c;
        c.calibration.PhaseCorrectionCode[0] = corrU;
        c.calibration.PhaseCorrectionCode[1] = corrI;
        c.powerRelays = {settings};
        boot(c);
    }

    // Starts the output; returns the device tick of the start.
    uint32_t start(double u, double i, double deg)
    {
        send(cat({{cmdStartAc}, block(u, i, phaseWord(deg), 0)}));
        return device->deviceTick();
    }

    uint32_t command(const Bytes& bytes)
    {
        const uint32_t tick = device->deviceTick();
        send(bytes);
        return tick;
    }
};

TEST_F(PowerRelayOnTestSet, OperatesAfterItsOperateDelayOnTheExactTick)
{
    const uint32_t t0 = start(100, 5, 45);
    liveMs(100);
    const auto events = inputEvents();
    ASSERT_EQ(events.size(), 1u) << device->trace().dump();
    EXPECT_EQ(events[0].Tick, t0 + 200u);
    EXPECT_EQ(events[0].Before, 0);
    EXPECT_EQ(events[0].After, Input2);
    EXPECT_EQ(events[0].Snapshot.Ac.Amplitude[0], voltsWord(100));
    EXPECT_TRUE(device->powerRelayOperated(0));
}

// 0 to 200 V at 30 V/s with 5 A at the maximum sensitivity angle: the
// relay operates where U x 5 A reaches its pick-up.
TEST_F(PowerRelayOnTestSet, AVoltageRampOperatesItWhereThePowerReachesThePickUp)
{
    start(0, 5, 45);
    liveMs(50);
    const uint32_t rate = uint32_t(roundHalfAway(4.0 * 30.0 * FullScaleCode / FullScaleU));
    const Bytes from = block(0, 5, phaseWord(45), 0);
    const Bytes to = block(200, 5, phaseWord(45), 0);
    const uint32_t t0 = command(rampAc(0x01, from, to, {rate, 0, 0, 0, 0, 0}));
    liveMs(1000);
    const auto events = inputEvents();
    ASSERT_EQ(events.size(), 1u) << device->trace().dump();
    const double expected = PickUpVA / (5.0 * std::cos(0.0)) / 30.0 * 10000.0; // ticks after the ramp's start
    EXPECT_NEAR(double(events[0].Tick) - 200.0 - t0, expected, 1.0);
}

// A half turn of the voltage phase from the reverse direction toward the
// maximum sensitivity angle at 9 degrees a second, either way; the zone at
// 100 V and 5 A reaches acos(S0 / 500 VA) = 88 degrees either side of 45.
// The host corrects the voltage words by the voltage correction and leaves
// the current word of the table 0, so the true angle is the one it asked
// for plus the current channel's correction.
struct RotationCase {
    std::string name;
    bool increasing;
    double corrUDeg;
    double corrIDeg;
};

void PrintTo(const RotationCase& c, std::ostream* os)
{
    *os << c.name;
}

class PowerRelayRotation : public PowerRelayOnTestSet, public ::testing::WithParamInterface<RotationCase> {};

TEST_P(PowerRelayRotation, EntersTheZoneWhereItsBoundaryLies)
{
    const RotationCase& c = GetParam();
    const int32_t corrU = phaseCode(c.corrUDeg);
    const int32_t corrI = phaseCode(c.corrIDeg);
    bootWith(powerRelay(), corrU, corrI);
    const double dPhi = Pi / 20.0; // rad/s: half a turn in 20 s
    const int32_t rate = int32_t(roundHalfAway((c.increasing ? 4.0 : -4.0) * dPhi / Pi * TwoPow31));
    const uint32_t from = phaseWord(45 + 180, corrU);
    const uint32_t to = phaseWord(45, corrU);
    send(cat({{cmdStartAc}, block(100, 5, from, uint32_t(corrI))}));
    liveMs(100);
    ASSERT_TRUE(inputEvents().empty());
    const uint32_t t0 = command(rampAc(0x04, block(100, 5, from, 0), block(100, 5, to, 0), {0, 0, uint32_t(rate), 0, 0, 0}));
    liveMs(21000);
    const auto events = inputEvents();
    ASSERT_GE(events.size(), 1u) << device->trace().dump();
    const uint64_t entered = events[0].Tick - 200u - t0;
    const double asked = degreesAfter(from, rate, entered, corrU);
    const double edge = std::acos(PickUpVA / 500.0) * 180.0 / Pi;
    const double boundary = (c.increasing ? 45 - edge + 360 : 45 + edge) - c.corrIDeg;
    EXPECT_NEAR(asked, boundary, 0.05);
    EXPECT_TRUE(device->powerRelayOperated(0)); // ends at the maximum sensitivity angle
    // Half a turn in 20 s, reported over with no channel left running; the
    // output holds the end of the table, the current phase where the table put it.
    const auto progress = messages(msgRampProgress);
    ASSERT_EQ(progress.size(), 1u);
    EXPECT_EQ(progress[0].bytes, (Bytes{msgRampProgress, 0x04, 0x00}));
    EXPECT_EQ(progress[0].tick, t0 + 200000u);
    EXPECT_EQ(device->outputNow().Ac.Phase[0], to);
    EXPECT_EQ(device->outputNow().Ac.Phase[1], 0u);
}

INSTANTIATE_TEST_SUITE_P(PowerRelay, PowerRelayRotation,
                         ::testing::Values(RotationCase{"increasing", true, 0, 0},
                                           RotationCase{"decreasing", false, 0, 0},
                                           RotationCase{"increasing with corrections", true, -1.5, 2},
                                           RotationCase{"decreasing with corrections", false, -1.5, 2}),
                         [](const auto& info) { return paramName(info.param.name); });

// The reorientation step: cmdUpdateAc turns the voltage phase by half a
// turn, the power is reverse at once, and the relay lets go after its
// reorientation delay.
TEST_F(PowerRelayOnTestSet, AHalfTurnOfTheVoltageReleasesAfterTheReorientationDelay)
{
    start(100, 5, 45);
    liveMs(100);
    ASSERT_TRUE(device->powerRelayOperated(0));
    const uint32_t turn = command(cat({{cmdUpdateAc}, block(100, 5, 0x80000000u, 0)}));
    liveMs(200);
    const auto events = inputEvents();
    ASSERT_EQ(events.size(), 2u) << device->trace().dump();
    EXPECT_EQ(events[1].Tick, turn + 500u);
    EXPECT_EQ(events[1].After, 0);
    EXPECT_EQ(events[1].Snapshot.Ac.Phase[0], phaseWord(225));
}

TEST_F(PowerRelayOnTestSet, DroppingTheVoltageReleasesAfterTheReleaseDelay)
{
    start(100, 5, 45);
    liveMs(100);
    const uint32_t drop = command(cat({{cmdSetAc}, block(0, 5, phaseWord(45), 0)}));
    liveMs(200);
    const auto events = inputEvents();
    ASSERT_EQ(events.size(), 2u) << device->trace().dump();
    EXPECT_EQ(events[1].Tick, drop + 300u);
    EXPECT_FALSE(device->powerRelayOperated(0));
}

// Self-operation: a faulty relay operates on one quantity alone, with the
// voltage channel switched off for the current; a healthy one does not.
struct SelfOperationCase {
    std::string name;
    double selfU;
    double selfI;
    double u;
    double i;
    bool voltageOff;
    bool operates;
};

void PrintTo(const SelfOperationCase& c, std::ostream* os)
{
    *os << c.name;
}

class PowerRelaySelfOperation : public PowerRelayOnTestSet, public ::testing::WithParamInterface<SelfOperationCase> {};

TEST_P(PowerRelaySelfOperation, OperatesOnOneQuantityOnlyWithTheFault)
{
    const SelfOperationCase& c = GetParam();
    PowerDirectionRelaySettings s = powerRelay();
    s.selfOperationVoltage = c.selfU;
    s.selfOperationCurrent = c.selfI;
    bootWith(s);
    start(0, 0, 0);
    liveMs(50);
    if (c.voltageOff) {
        send({cmdChannelSwitch, channelSwitchOff});
        liveMs(10);
    }
    const uint32_t set = command(cat({{cmdSetAc}, block(c.u, c.i, 0, 0)}));
    liveMs(200);
    const auto events = inputEvents();
    if (c.operates) {
        ASSERT_EQ(events.size(), 1u) << device->trace().dump();
        EXPECT_EQ(events[0].Tick, set + 200u);
    } else {
        EXPECT_TRUE(events.empty()) << device->trace().dump();
    }
}

INSTANTIATE_TEST_SUITE_P(
    PowerRelay, PowerRelaySelfOperation,
    ::testing::Values(SelfOperationCase{"on voltage alone", 50, 0, 60, 0, false, true},
                      SelfOperationCase{"healthy on voltage alone", 0, 0, 200, 0, false, false},
                      SelfOperationCase{"on current alone with the voltage off", 0, 2, 100, 2.5, true, true},
                      SelfOperationCase{"healthy on current alone with the voltage off", 0, 0, 100, 10, true, false},
                      SelfOperationCase{"on voltage with the voltage off", 50, 0, 100, 0, true, false}),
    [](const auto& info) { return paramName(info.param.name); });

// The reverse-power drop: 100 V and 5 A against the relay's direction, then
// the voltage channel switched off. A faulty relay closes its contact
// briefly; a healthy one stays reset.
class PowerRelayReverseDrop : public PowerRelayOnTestSet, public ::testing::WithParamInterface<double> {};

TEST_P(PowerRelayReverseDrop, ClosesBrieflyOnlyWithTheFault)
{
    PowerDirectionRelaySettings s = powerRelay();
    s.reverseDropPulseMs = GetParam();
    bootWith(s);
    start(100, 5, 225);
    liveMs(100);
    ASSERT_TRUE(inputEvents().empty());
    const uint32_t off = command({cmdChannelSwitch, channelSwitchOff});
    send(cat({{cmdSetAc}, block(0, 5, phaseWord(225), 0)}));
    liveMs(300);
    const auto events = inputEvents();
    if (GetParam() == 0) {
        EXPECT_TRUE(events.empty()) << device->trace().dump();
        return;
    }
    ASSERT_EQ(events.size(), 2u) << device->trace().dump();
    EXPECT_EQ(events[0].Tick, off + 200u);
    EXPECT_EQ(events[0].After, Input2);
    EXPECT_EQ(events[1].Tick, off + 200u + uint32_t(GetParam() * 10));
    EXPECT_EQ(events[1].After, 0);
    EXPECT_FALSE(device->powerRelayOperated(0));
}

INSTANTIATE_TEST_SUITE_P(PowerRelay, PowerRelayReverseDrop, ::testing::Values(0.0, 15.0),
                         [](const auto& info) { return info.param == 0 ? std::string("Healthy") : std::string("Faulty"); });

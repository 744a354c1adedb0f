#include "SimulatorFixture.h"

#include "common/OutputCodes.h"

#include "support/ParamNames.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>
#include <string>

// The hold relay of the virtual test set: the rules of its windings, and a
// whole relay on the test set driven as the hold-relay test drives it (DC
// on both channels, the hold windings connected by the discrete outputs,
// the voltage channel switched off, the protection masks).

namespace {

const double PeakU = std::sqrt(2.0) * 300.0;
const double PeakI = std::sqrt(2.0) * 40.0;

HoldRelaySettings holdRelay(bool contactCircuit = false)
{
    HoldRelaySettings s;
    s.input = 5;
    s.workChannel = 0;
    s.pickUp = 110;
    s.release = 60;
    s.operateMs = 30;
    s.releaseMs = 20;
    s.hold = {0.20, 0.25, 0.30, 0.35};
    s.holdMs = {11, 12, 13, 14};
    s.contactCircuit = contactCircuit;
    return s;
}

HoldRelayModel operatedModel(HoldRelaySettings s = holdRelay())
{
    HoldRelayModel m(s);
    m.settle(200);
    return m;
}

uint8_t output(int winding)
{
    return uint8_t(1u << winding);
}

} // namespace

// ---------------------------------------------------------------- the rules

TEST(HoldRelayModel, PicksUpAtItsThresholdOnTheWorkWindingOnly)
{
    HoldRelayModel m(holdRelay());
    EXPECT_FALSE(m.wantsChange(109.9, 0, 0));
    EXPECT_TRUE(m.wantsChange(110, 0, 0));
    EXPECT_TRUE(m.wantsChange(-110, 0, 0)); // not polarised
    // A hold winding alone never picks it up.
    EXPECT_FALSE(m.wantsChange(0, 10, 0x0F));
    EXPECT_DOUBLE_EQ(m.changeDelayMs(0x0F), 30);
}

TEST(HoldRelayModel, ReleasesBelowReleaseUnlessAConnectedWindingHolds)
{
    const HoldRelayModel m = operatedModel();
    EXPECT_FALSE(m.wantsChange(60, 0, 0));
    EXPECT_TRUE(m.wantsChange(59.9, 0, 0));
    EXPECT_FALSE(m.wantsChange(0, 0.5, output(0)));
    // The same current through a winding that is not connected holds nothing.
    EXPECT_TRUE(m.wantsChange(0, 0.5, 0));
    EXPECT_TRUE(m.wantsChange(0, 0.5, 0x10)); // output 5 connects no winding
    EXPECT_DOUBLE_EQ(m.changeDelayMs(0), 20);
}

struct WindingCase {
    int winding;
    double level;
    bool holds;
};

void PrintTo(const WindingCase& c, std::ostream* os)
{
    *os << "winding " << c.winding << " at " << c.level;
}

class HoldWindingThresholds : public ::testing::TestWithParam<WindingCase> {};

// Thresholds 0.20, 0.25, 0.30 and 0.35 A: a level between two of them
// tells each winding's own threshold from its neighbours'.
TEST_P(HoldWindingThresholds, EachWindingHoldsAtItsOwnThreshold)
{
    const WindingCase& c = GetParam();
    const HoldRelayModel m = operatedModel();
    EXPECT_EQ(m.holds(c.level, output(c.winding)), c.holds);
    EXPECT_EQ(m.wantsChange(0, c.level, output(c.winding)), !c.holds);
    EXPECT_DOUBLE_EQ(m.changeDelayMs(output(c.winding)), 11 + c.winding);
}

INSTANTIATE_TEST_SUITE_P(HoldRelay, HoldWindingThresholds,
                         ::testing::Values(WindingCase{0, 0.20, true}, WindingCase{0, 0.19, false},
                                           WindingCase{1, 0.25, true}, WindingCase{1, 0.22, false},
                                           WindingCase{2, 0.30, true}, WindingCase{2, 0.27, false},
                                           WindingCase{3, 0.35, true}, WindingCase{3, 0.32, false}),
                         [](const auto& info) {
                             return "Winding" + std::to_string(info.param.winding) + "At"
                                    + paramNumber(info.param.level);
                         });

TEST(HoldRelayModel, ImpossibleSettingsAreHeldToWhatARelayCanHave)
{
    HoldRelaySettings s = holdRelay();
    s.release = 150;
    s.hold[1] = std::nan("");
    s.hold[2] = -1;
    s.holdMs[0] = -5;
    s.holdMs[3] = 1e300;
    s.operateMs = std::nan("");
    s.workChannel = 7;
    const HoldRelayModel m(s);
    EXPECT_DOUBLE_EQ(m.settings().release, 110);
    EXPECT_EQ(m.workQuantity(), Quantity::VoltageDc);
    EXPECT_DOUBLE_EQ(m.settings().operateMs, 0);
    EXPECT_DOUBLE_EQ(m.settings().holdMs[0], 0);
    EXPECT_DOUBLE_EQ(m.settings().holdMs[3], MaxRelayDelayMs);
    const HoldRelayModel up = operatedModel(s);
    EXPECT_FALSE(up.holds(1000, output(1)));
    EXPECT_FALSE(up.holds(1000, output(2)));
}

TEST(HoldRelayModel, OnlyAHoldCircuitThroughTheContactOnTheCurrentChannelOpensOnDropOut)
{
    EXPECT_TRUE(HoldRelayModel(holdRelay(true)).dropOutOpensCurrentCircuit(output(2)));
    EXPECT_FALSE(HoldRelayModel(holdRelay(true)).dropOutOpensCurrentCircuit(0)); // nothing connected
    EXPECT_FALSE(HoldRelayModel(holdRelay(false)).dropOutOpensCurrentCircuit(output(2)));
    HoldRelaySettings voltageHold = holdRelay(true);
    voltageHold.workChannel = 1;
    EXPECT_FALSE(HoldRelayModel(voltageHold).dropOutOpensCurrentCircuit(output(2)));
}

// ---------------------------------------------------------------- on the test set

namespace {

Bytes dc(uint8_t code, double volts, double amps)
{
    return cat({{code}, u16le(dcWord(volts, PeakU, 1)), u16le(dcWord(amps, PeakI, 1))});
}

constexpr uint8_t Input5 = 0x10;

} // namespace

class HoldRelayOnTestSet : public SimulatorTest {
protected:
    void SetUp() override { bootWith(holdRelay()); }

    void bootWith(HoldRelaySettings settings)
    {
        SimulatorConfig c;
        c.holdRelays = {settings};
        boot(c);
    }

    // Starts the DC output and lets the relay pick up on 120 V.
    void operate()
    {
        send(dc(cmdStartDc, 0, 0));
        liveMs(10);
        send(dc(cmdUpdateDc, 120, 0));
        liveMs(100);
        ASSERT_TRUE(device->holdRelayOperated(0));
        device->clearTrace();
    }

    // Changes the level; returns the device tick of the change.
    uint32_t change(double volts, double amps)
    {
        const uint32_t tick = device->deviceTick();
        send(dc(cmdUpdateDc, volts, amps));
        return tick;
    }
};

TEST_F(HoldRelayOnTestSet, PicksUpAfterItsOperateDelayAndReleasesAfterItsReleaseDelay)
{
    send(dc(cmdStartDc, 0, 0));
    liveMs(10);
    change(109, 0);
    liveMs(200);
    EXPECT_TRUE(inputEvents().empty());
    const uint32_t up = change(110.5, 0);
    liveMs(200);
    auto events = inputEvents();
    ASSERT_EQ(events.size(), 1u) << device->trace().dump();
    EXPECT_EQ(events[0].Tick, up + 300u);
    EXPECT_EQ(events[0].Before, 0);
    EXPECT_EQ(events[0].After, Input5);

    change(61, 0); // between release and pick-up: stays
    liveMs(200);
    EXPECT_TRUE(device->holdRelayOperated(0));
    const uint32_t down = change(59, 0);
    liveMs(200);
    events = inputEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].Tick, down + 200u);
    EXPECT_EQ(events[1].After, 0);
}

// Hold winding 2 (output 2) at 0.3 A, above its 0.25 A: held; the same
// current with the output off, the winding not connected, does not hold.
TEST_F(HoldRelayOnTestSet, ALiveWindingHoldsAndADeadOneDoesNot)
{
    operate();
    send({cmdSetDOut, output(1)});
    change(0, 0.3);
    liveMs(500);
    EXPECT_TRUE(device->holdRelayOperated(0));
    EXPECT_TRUE(inputEvents().empty());

    const uint32_t off = device->deviceTick();
    send({cmdSetDOut, 0x00});
    liveMs(200);
    const auto events = inputEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Tick, off + 200u); // the release delay: no winding connected
    EXPECT_FALSE(device->holdRelayOperated(0));
}

// The hold ramp: the winding's current falls step by step; the relay drops
// out on the first step below that winding's threshold, after its delay.
class HoldRampOnTestSet : public HoldRelayOnTestSet, public ::testing::WithParamInterface<int> {};

TEST_P(HoldRampOnTestSet, DropsOutBelowTheConnectedWindingsThreshold)
{
    const int k = GetParam();
    const HoldRelaySettings s = holdRelay();
    operate();
    send({cmdSetDOut, output(k)});
    change(0, 0.5);
    liveMs(50);
    uint32_t dropTick = 0;
    double dropLevel = 0;
    // 0.485, 0.465 ... A: each threshold lies 5 mA from the nearest step.
    for (int n = 0; n < 16 && inputEvents().empty(); ++n) {
        const double a = 0.485 - 0.02 * n;
        dropTick = change(0, a);
        dropLevel = a;
        liveMs(100);
    }
    const auto events = inputEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_LT(dropLevel, s.hold[size_t(k)]);
    EXPECT_GT(dropLevel, s.hold[size_t(k)] - 0.025);
    EXPECT_EQ(events[0].Tick, dropTick + uint32_t(s.holdMs[size_t(k)] * 10));
    // The event carries the level that let the relay go.
    EXPECT_NEAR(dcValue(events[0].Snapshot.Dc.Word[1], PeakI, 1), dropLevel, 0.002);
}

INSTANTIATE_TEST_SUITE_P(HoldRelay, HoldRampOnTestSet, ::testing::Values(0, 1, 2, 3),
                         [](const auto& info) { return "Winding" + std::to_string(info.param); });

// With the voltage channel switched off the work winding sees 0 V whatever
// the word, and the relay lets go; switched on again, it picks up.
TEST_F(HoldRelayOnTestSet, TheChannelSwitchTakesTheVoltageAway)
{
    operate();
    const uint32_t off = device->deviceTick();
    send({cmdChannelSwitch, channelSwitchOff});
    liveMs(100);
    auto events = inputEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Tick, off + 200u);
    EXPECT_FALSE(device->holdRelayOperated(0));

    const uint32_t on = device->deviceTick();
    send({cmdChannelSwitch, 0x00});
    liveMs(100);
    events = inputEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].Tick, on + 300u);
    EXPECT_TRUE(device->holdRelayOperated(0));
}

// A hold winding keeps the relay while the voltage channel is off: the
// hold-relay test's nominal stage.
TEST_F(HoldRelayOnTestSet, AHoldWindingHoldsWhileTheVoltageIsSwitchedOff)
{
    operate();
    send({cmdSetDOut, output(0)});
    change(120, 0.5);
    send({cmdChannelSwitch, channelSwitchOff});
    liveMs(500);
    EXPECT_TRUE(device->holdRelayOperated(0));
    EXPECT_TRUE(inputEvents().empty());
}

struct TripCase {
    const char* name;
    bool contactCircuit;
    uint8_t channelMask; // byte 1 of the protection masks
    bool trips;
};

void PrintTo(const TripCase& c, std::ostream* os)
{
    *os << c.name;
}

class HoldCircuitTrip : public HoldRelayOnTestSet, public ::testing::WithParamInterface<TripCase> {
protected:
    void SetUp() override { bootWith(holdRelay(GetParam().contactCircuit)); }
};

// The hold winding's current runs through the relay's contact: when the
// relay lets go under 0.15 A the current circuit opens. With its protection
// on, the test set reports the open current circuit and ends the output by
// itself; switched off (byte 1 bit 5), or with no circuit through the
// contact, the output runs on.
TEST_P(HoldCircuitTrip, ADropOutUnderCurrentTripsOnlyWithTheProtectionOn)
{
    const TripCase& c = GetParam();
    operate();
    send({cmdSetProtections, c.channelMask, 0x00, 0x00});
    send({cmdSetDOut, output(0)});
    change(0, 0.5);
    liveMs(100);
    device->clearTrace();
    const uint32_t drop = change(0, 0.15);
    liveMs(100);
    const auto events = inputEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Tick, drop + 110u);
    const auto trips = messages(msgProtectionTrip);
    EXPECT_TRUE(messages(msgStopped).empty());
    if (!c.trips) {
        EXPECT_TRUE(trips.empty());
        EXPECT_TRUE(device->outputRunning());
        received();
        EXPECT_EQ(ask(dc(cmdUpdateDc, 0, 0.1)).at(0), msgDcUpdated);
        return;
    }
    ASSERT_EQ(trips.size(), 1u);
    // Bit 5 of byte b clear: the current circuit is open; bit 4 set: the
    // voltage circuit is sound.
    EXPECT_EQ(trips[0].bytes, (Bytes{msgProtectionTrip, 0x00, 0x10}));
    // The contact's change first, then the trip it caused, on the same tick.
    const auto types = device->trace().messageTypes();
    const auto event = std::find(types.begin(), types.end(), msgDInEvent);
    EXPECT_NE(std::find(event, types.end(), msgProtectionTrip), types.end());
    EXPECT_EQ(trips[0].tick, events[0].Tick);
    EXPECT_FALSE(device->outputRunning());
    EXPECT_EQ(device->measure(Quantity::CurrentDc), 0.0);
    // Nothing runs that a change could apply to: no echo.
    EXPECT_TRUE(ask(dc(cmdUpdateDc, 0, 0.1)).empty());
    // The host's stop is answered with the length of the run the trip ended.
    const Bytes stopped = ask({cmdStop});
    ASSERT_EQ(stopped.size(), 5u);
    EXPECT_EQ(stopped[0], msgStopped);
    EXPECT_GT(getU32(stopped.data() + 1), 0u);
}

INSTANTIATE_TEST_SUITE_P(HoldRelay, HoldCircuitTrip,
                         ::testing::Values(TripCase{"ProtectionOn", true, 0x00, true},
                                           TripCase{"ProtectionSwitchedOff", true, 0x20, false},
                                           TripCase{"OtherProtectionsSwitchedOff", true, 0xD0, true},
                                           TripCase{"NoCircuitThroughTheContact", false, 0x00, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// With no current flowing the opening circuit breaks nothing: the release
// ramp of the test, the current word at zero.
TEST_F(HoldRelayOnTestSet, ADropOutWithoutCurrentDoesNotTrip)
{
    bootWith(holdRelay(true));
    operate();
    send({cmdSetDOut, output(0)});
    change(50, 0);
    liveMs(100);
    EXPECT_FALSE(device->holdRelayOperated(0));
    EXPECT_TRUE(messages(msgProtectionTrip).empty());
    EXPECT_TRUE(device->outputRunning());
}

#include "SimulatorFixture.h"

#include "common/IniFile.h"
#include "common/OutputCodes.h"
#include "support/TimeRelayFixtures.h"

#include <ostream>
#include <string>

// The time relays of the virtual test set: the contact's plan of changes,
// its INI form, and whole relays driven by the output level or by a
// discrete output.

namespace {

Bytes acVolts(uint8_t code, double v)
{
    return cat({{code}, acBlock(amplitudeCode(v, 300, 1, 1))});
}

struct PlanCase {
    const char* name;
    TimeRelayContact contact;
    std::vector<ContactChange> changes;
};

void PrintTo(const PlanCase& c, std::ostream* os)
{
    *os << c.name;
}

} // namespace

class ContactPlan : public ::testing::TestWithParam<PlanCase> {};

TEST_P(ContactPlan, ChangesEndInTheTargetAtDelayPlusSpan)
{
    EXPECT_EQ(contactChanges(GetParam().contact), GetParam().changes);
}

INSTANTIATE_TEST_SUITE_P(
    TimeRelay, ContactPlan,
    ::testing::Values(
        PlanCase{"Plain", closingContact(2, 1500), {{1500, true}}},
        PlanCase{"ThreeBouncesInSixMs",
                 closingContact(2, 1500, 3, 6),
                 {{1500, true}, {1501, false}, {1502, true}, {1503, false}, {1504, true}, {1505, false}, {1506, true}}},
        PlanCase{"OpeningPulse",
                 [] {
                     TimeRelayContact c = closingContact(1, 10, 0, 0, 30);
                     c.closes = false;
                     return c;
                 }(),
                 {{10, false}, {40, true}}},
        PlanCase{"NegativeTimesHeldAtZero", closingContact(1, -5, 1, -2), {{0, true}, {0, false}, {0, true}}}),
    [](const ::testing::TestParamInfo<PlanCase>& info) { return std::string(info.param.name); });

TEST(TimeRelayContactText, ReadsTheFullAndTheShortForm)
{
    const auto full = contactFromText("4, 1500, Release, Open, 3, 6, 30");
    ASSERT_TRUE(full);
    EXPECT_EQ(full->input, 4);
    EXPECT_DOUBLE_EQ(full->delayMs, 1500);
    EXPECT_TRUE(full->afterRelease);
    EXPECT_FALSE(full->closes);
    EXPECT_EQ(full->bounces, 3);
    EXPECT_DOUBLE_EQ(full->bounceMs, 6);
    EXPECT_DOUBLE_EQ(full->pulseMs, 30);

    const auto shortForm = contactFromText("2,0");
    ASSERT_TRUE(shortForm);
    EXPECT_EQ(shortForm->input, 2);
    EXPECT_FALSE(shortForm->afterRelease);
    EXPECT_TRUE(shortForm->closes);
    EXPECT_EQ(shortForm->bounces, 0);

    for (const char* bad : {"", "2", "9, 10", "2, -1", "2, 10, Later", "2, 10, Energise, Shut", "2, 10, , , 1.5",
                            "2, 10, , , 101", "2, x", "2, 1e300", "1,2,3,4,5,6,7,8"})
        EXPECT_FALSE(contactFromText(bad)) << bad;
}

TEST(SimulatorConfig, TimeRelaySectionsReadTheirCoilAndContacts)
{
    IniFile ini;
    ini.loadFromText("[TimeRelay1]\nKind=OverVoltage\nPickUp=100\nDropOut=95\n"
                     "Contact1=3, 0\nContact2=4, 1500, Energise, Close, 3, 6\nContact3=nonsense\n"
                     "[TimeRelay2]\nControlOutput=2\nContact1=5, 200\n"
                     "[TimeRelay3]\nKind=Distance\nContact1=6, 0\n");
    const SimulatorConfig c = simulatorConfigFromIni(ini);
    ASSERT_EQ(c.timeRelays.size(), 2u);
    EXPECT_EQ(c.timeRelays[0].coil.kind, RelayKind::OverVoltage);
    EXPECT_DOUBLE_EQ(c.timeRelays[0].coil.pickUp, 100);
    EXPECT_EQ(c.timeRelays[0].controlOutput, 0);
    ASSERT_EQ(c.timeRelays[0].contacts.size(), 2u);
    EXPECT_EQ(c.timeRelays[0].contacts[1].bounces, 3);
    EXPECT_EQ(c.timeRelays[1].controlOutput, 2);
    ASSERT_EQ(c.timeRelays[1].contacts.size(), 1u);
    EXPECT_EQ(c.timeRelays[1].contacts[0].input, 5);
    // The bad contact and the relay of no known kind are named.
    ASSERT_EQ(c.warnings.size(), 2);
    EXPECT_TRUE(c.warnings[0].startsWith("[TimeRelay1] Contact3=nonsense")) << c.warnings[0].toStdString();
    EXPECT_TRUE(c.warnings[1].startsWith("[TimeRelay3] Kind=Distance")) << c.warnings[1].toStdString();
}

TEST(SimulatorConfig, SampleFileTimeRelayIsRead)
{
    SimulatorConfig c;
    ASSERT_TRUE(loadSimulatorConfig(QString(KELVARY_SOURCE_DIR) + "/packaging/virtual-test-set.ini", c));
    EXPECT_TRUE(c.warnings.isEmpty()) << c.warnings.join('\n').toStdString();
    ASSERT_EQ(c.timeRelays.size(), 1u);
    EXPECT_EQ(c.timeRelays[0].contacts.size(), 2u);
}

// A relay energised by 220 V at the start of a run: an instantaneous
// contact on input 1, a delayed one on input 2 that bounces three times in
// 6 ms, each change an input event on its exact device tick.
TEST_F(SimulatorTest, TimeRelayContactsFollowTheEnergisingLevel)
{
    SimulatorConfig c;
    c.timeRelays = {timeRelayAbove100V({closingContact(1, 0), closingContact(2, 1500, 3, 6)})};
    boot(c);
    advanceMs(7);
    send(acVolts(cmdStartAc, 0));
    liveMs(1000);
    EXPECT_TRUE(messages(msgDInEvent).empty());
    EXPECT_FALSE(device->timeRelayEnergised(0));

    const uint32_t at = device->deviceTick();
    send(acVolts(cmdUpdateAc, 220));
    liveMs(2000);
    EXPECT_TRUE(device->timeRelayEnergised(0));
    const auto events = messages(msgDInEvent);
    ASSERT_EQ(events.size(), 8u) << device->trace().dump();
    const TDInEvent first = TDInEvent::decode(events[0].bytes.data());
    EXPECT_EQ(first.Tick, at); // the coil has no delay of its own
    EXPECT_EQ(first.After, 0x01);
    const uint32_t energised = first.Tick;
    const uint8_t after[7] = {0x03, 0x01, 0x03, 0x01, 0x03, 0x01, 0x03};
    for (int k = 0; k < 7; ++k) {
        const TDInEvent e = TDInEvent::decode(events[size_t(k + 1)].bytes.data());
        EXPECT_EQ(e.Tick, energised + 15000 + 10 * k) << k;
        EXPECT_EQ(e.After, after[k]) << k;
    }

    // Released, both contacts are back at rest at once.
    device->clearTrace();
    send(acVolts(cmdUpdateAc, 0));
    liveMs(100);
    EXPECT_EQ(device->inputs(), 0x00);
}

// A pulse on a contact ends where it started; a release before the delay
// has run out cancels the contact's plan.
TEST_F(SimulatorTest, TimeRelayPulseAndEarlyRelease)
{
    SimulatorConfig c;
    c.timeRelays = {timeRelayAbove100V({closingContact(1, 10, 0, 0, 30), closingContact(2, 500)})};
    boot(c);
    send(acVolts(cmdStartAc, 220));
    liveMs(300);
    send(acVolts(cmdUpdateAc, 0));
    liveMs(1000);
    const auto events = messages(msgDInEvent);
    ASSERT_EQ(events.size(), 2u) << device->trace().dump();
    EXPECT_EQ(TDInEvent::decode(events[0].bytes.data()).After, 0x01);
    EXPECT_EQ(TDInEvent::decode(events[1].bytes.data()).After, 0x00);
    EXPECT_EQ(TDInEvent::decode(events[1].bytes.data()).Tick, TDInEvent::decode(events[0].bytes.data()).Tick + 300);
    EXPECT_EQ(device->inputs(), 0x00);
}

// A coil on a discrete output follows the output's programmed edges.
TEST_F(SimulatorTest, TimeRelayOnADiscreteOutput)
{
    SimulatorConfig c;
    TimeRelaySettings t;
    t.controlOutput = 1;
    t.contacts = {closingContact(3, 100)};
    c.timeRelays = {t};
    boot(c);
    TDOutProgram program;
    program.Edge1Mask = 0x01;
    program.Edge2Mask = 0x01;
    program.Edge1Ticks[0] = 2000;
    program.Edge2Ticks[0] = 6000;
    send(toBytes(program.bytes()));
    send(acVolts(cmdStartAc, 10));
    liveMs(1000);
    const auto events = messages(msgDInEvent);
    ASSERT_EQ(events.size(), 2u) << device->trace().dump();
    EXPECT_EQ(TDInEvent::decode(events[0].bytes.data()).Tick, 3000u);
    EXPECT_EQ(TDInEvent::decode(events[0].bytes.data()).After, 0x04);
    EXPECT_EQ(TDInEvent::decode(events[1].bytes.data()).Tick, 6000u);
    EXPECT_EQ(TDInEvent::decode(events[1].bytes.data()).After, 0x00);
}

// An output that is on at the start of the run goes off at its first edge
// and on again at its second: each edge toggles. The edges count from the
// start of each run, the device clock at 0 at every start command.
TEST_F(SimulatorTest, ProgrammedEdgesToggleFromTheStateAtTheStart)
{
    send({cmdSetDOut, 0x05});
    TDOutProgram program;
    program.Edge1Mask = 0x01;
    program.Edge2Mask = 0x01;
    program.Edge1Ticks[0] = 5000;
    program.Edge2Ticks[0] = 7500;
    send(toBytes(program.bytes()));
    for (int runNo = 0; runNo < 2; ++runNo) {
        SCOPED_TRACE(runNo);
        advanceMs(123);
        device->clearTrace();
        send(acVolts(cmdStartAc, 10));
        liveMs(1000);
        const auto states = messages(msgDOutState);
        ASSERT_EQ(states.size(), 2u);
        EXPECT_EQ(states[0].bytes, (Bytes{msgDOutState, 0x04}));
        EXPECT_EQ(states[0].tick, 5000u);
        EXPECT_EQ(states[1].bytes, (Bytes{msgDOutState, 0x05}));
        EXPECT_EQ(states[1].tick, 7500u);
        send({cmdStop});
    }
}

#include "SimulatorFixture.h"

#include "common/OutputCodes.h"

#include <QString>

#include <cmath>
#include <ostream>

// The overcurrent relay of the virtual test set: its curves tick by tick,
// its pick-up, drop-off and reset, its faults, and a whole relay on the test
// set driven through the bytes of a current-protection test.

namespace {

constexpr double TickS = 0.0001;
constexpr uint64_t Start = 1000; // any tick: the relay counts from the change

OvercurrentRelaySettings relay(OvercurrentCurve curve, double pickUp, double tmsOrTime)
{
    OvercurrentRelaySettings s;
    s.curve = curve;
    s.input = 5;
    s.pickUp = pickUp;
    s.tms = tmsOrTime;
    s.timeS = tmsOrTime;
    s.resetMs = 30;
    return s;
}

OvercurrentRelaySettings standardInverse()
{
    return relay(OvercurrentCurve::StandardInverse, 1.0, 0.1);
}

// Ticks the relay takes to trip at a constant current from Start; -1 when
// it does not trip. Checks that it is still open a tick before.
int64_t tripTicks(const OvercurrentRelaySettings& s, double amperes)
{
    OvercurrentRelayModel m(s, TickS);
    m.setCurrent(amperes, Start);
    const auto due = m.nextEventTick();
    if (!due)
        return -1;
    EXPECT_FALSE(m.runTo(*due - 1));
    EXPECT_FALSE(m.operated());
    EXPECT_TRUE(m.runTo(*due));
    EXPECT_TRUE(m.operated());
    return int64_t(*due - Start);
}

} // namespace

// ---------------------------------------------------------------- the curves

struct CurveCase {
    const char* name;
    OvercurrentCurve curve;
    double pickUp;
    double tmsOrTime;
    double amperes;
    double seconds; // the formula's time
};

void PrintTo(const CurveCase& c, std::ostream* os)
{
    *os << c.name;
}

class OvercurrentCurves : public ::testing::TestWithParam<CurveCase> {};

TEST_P(OvercurrentCurves, TripAtTheFormulasTimeToTheTick)
{
    const CurveCase& c = GetParam();
    const int64_t ticks = tripTicks(relay(c.curve, c.pickUp, c.tmsOrTime), c.amperes);
    EXPECT_NEAR(double(ticks), c.seconds / TickS, 0.5);
}

TEST_P(OvercurrentCurves, TwentyPercentSlowTakesOneAndAFifthTimesAsLong)
{
    const CurveCase& c = GetParam();
    OvercurrentRelaySettings s = relay(c.curve, c.pickUp, c.tmsOrTime);
    s.slowPercent = 20;
    EXPECT_NEAR(double(tripTicks(s, c.amperes)), 1.2 * c.seconds / TickS, 0.5);
}

TEST_P(OvercurrentCurves, NeverTripNeverCloses)
{
    const CurveCase& c = GetParam();
    OvercurrentRelaySettings s = relay(c.curve, c.pickUp, c.tmsOrTime);
    s.neverTrip = true;
    OvercurrentRelayModel m(s, TickS);
    m.setCurrent(c.amperes, Start);
    EXPECT_FALSE(m.nextEventTick());
    EXPECT_FALSE(m.runTo(Start + 100000000));
    EXPECT_FALSE(m.operated());
}

INSTANTIATE_TEST_SUITE_P(
    Overcurrent, OvercurrentCurves,
    ::testing::Values(
        CurveCase{"SI_TMS01_2A", OvercurrentCurve::StandardInverse, 1, 0.1, 2, 1.0029027020046872},
        CurveCase{"SI_TMS01_1A1", OvercurrentCurve::StandardInverse, 1, 0.1, 1.1, 7.337443304983633},
        CurveCase{"SI_TMS01_10A", OvercurrentCurve::StandardInverse, 1, 0.1, 10, 0.2970598624188416},
        CurveCase{"SI_TMS1_2A", OvercurrentCurve::StandardInverse, 1, 1, 2, 10.029027020046872},
        CurveCase{"SI_Is2_TMS05_5A", OvercurrentCurve::StandardInverse, 2, 0.5, 5, 3.784855237767576},
        CurveCase{"VI_TMS01_2A", OvercurrentCurve::VeryInverse, 1, 0.1, 2, 1.35},
        CurveCase{"VI_TMS03_7A5", OvercurrentCurve::VeryInverse, 1, 0.3, 7.5, 0.6230769230769231},
        CurveCase{"EI_TMS01_2A", OvercurrentCurve::ExtremelyInverse, 1, 0.1, 2, 2.6666666666666665},
        CurveCase{"EI_TMS1_20A", OvercurrentCurve::ExtremelyInverse, 1, 1, 20, 0.20050125313283207},
        CurveCase{"EI_Is2_TMS02_3A", OvercurrentCurve::ExtremelyInverse, 2, 0.2, 3, 12.8},
        CurveCase{"DT_AtIs", OvercurrentCurve::DefiniteTime, 2, 0.35, 2, 0.35},
        CurveCase{"DT_Above", OvercurrentCurve::DefiniteTime, 2, 0.35, 30, 0.35},
        CurveCase{"Inst_3ms", OvercurrentCurve::Instantaneous, 8, 0.003, 8.5, 0.003},
        CurveCase{"Inst_NoDelay", OvercurrentCurve::Instantaneous, 8, 0.0, 9, 0.0}),
    [](const auto& info) { return std::string(info.param.name); });

struct BelowCase {
    const char* name;
    OvercurrentCurve curve;
    double amperes; // Is is 1 A
};

class OvercurrentBelowPickUp : public ::testing::TestWithParam<BelowCase> {};

TEST_P(OvercurrentBelowPickUp, NeverTrips)
{
    OvercurrentRelayModel m(relay(GetParam().curve, 1.0, 0.1), TickS);
    m.setCurrent(GetParam().amperes, Start);
    EXPECT_FALSE(m.nextEventTick());
    EXPECT_FALSE(m.runTo(Start + 100000000)); // almost three hours
    EXPECT_FALSE(m.operated());
    EXPECT_EQ(m.progress(), 0.0);
}

INSTANTIATE_TEST_SUITE_P(
    Overcurrent, OvercurrentBelowPickUp,
    ::testing::Values(BelowCase{"SI_AtIs", OvercurrentCurve::StandardInverse, 1.0},
                      BelowCase{"VI_AtIs", OvercurrentCurve::VeryInverse, 1.0},
                      BelowCase{"EI_AtIs", OvercurrentCurve::ExtremelyInverse, 1.0},
                      BelowCase{"SI_Below", OvercurrentCurve::StandardInverse, 0.999},
                      BelowCase{"DT_Below", OvercurrentCurve::DefiniteTime, 0.999},
                      BelowCase{"Inst_Below", OvercurrentCurve::Instantaneous, 0.5},
                      BelowCase{"SI_NoCurrent", OvercurrentCurve::StandardInverse, 0.0}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- changes of the current

// 1.5 A for 40 % of its time, then 3 A: the rest is 60 % of the time at 3 A.
TEST(OvercurrentRelayModel, ACurrentThatRisesHalfWayIntegratesBothLevels)
{
    const OvercurrentRelaySettings s = standardInverse();
    const double t15 = 0.1 * 0.14 / (std::pow(1.5, 0.02) - 1.0) / TickS;
    const double t3 = 0.1 * 0.14 / (std::pow(3.0, 0.02) - 1.0) / TickS;
    OvercurrentRelayModel m(s, TickS);
    m.setCurrent(1.5, Start);
    const auto rise = Start + uint64_t(std::llround(0.4 * t15));
    EXPECT_FALSE(m.runTo(rise));
    m.setCurrent(3.0, rise);
    const auto due = m.nextEventTick();
    ASSERT_TRUE(due);
    EXPECT_NEAR(double(*due - Start), 0.4 * t15 + 0.6 * t3, 1.0);
    EXPECT_TRUE(m.runTo(*due));
}

// Between 0.95 Is and Is the relay neither runs nor resets; below 0.95 Is
// it keeps what it has for resetMs and then starts again from nothing.
TEST(OvercurrentRelayModel, DropOffBelowNinetyFivePercentResetsAfterTheResetDelay)
{
    const double full = 1.0029027020046872 / TickS; // 2 A
    const uint64_t half = uint64_t(std::llround(full / 2));
    const uint64_t resetTicks = 300;                 // 30 ms
    OvercurrentRelayModel m(standardInverse(), TickS);
    m.setCurrent(2.0, Start);
    uint64_t t = Start + half;
    m.runTo(t);
    m.setCurrent(0.96, t); // held
    t += 50000;
    m.runTo(t);
    EXPECT_NEAR(m.progress(), 0.5, 1e-3);
    m.setCurrent(0.94, t); // dropped off, but not for long enough
    m.runTo(t + resetTicks - 1);
    t += resetTicks - 1;
    EXPECT_NEAR(m.progress(), 0.5, 1e-3);
    m.setCurrent(2.0, t);
    EXPECT_NEAR(double(*m.nextEventTick() - t), full - double(half), 1.0);

    m.setCurrent(0.5, t); // this time for the whole reset delay
    EXPECT_EQ(m.nextEventTick(), t + resetTicks);
    EXPECT_FALSE(m.runTo(t + resetTicks)); // the contact was open: no input change
    EXPECT_EQ(m.progress(), 0.0);
    t += resetTicks;
    m.setCurrent(2.0, t);
    EXPECT_NEAR(double(*m.nextEventTick() - t), full, 0.5);
}

TEST(OvercurrentRelayModel, TrippedItStaysClosedUntilTheCurrentStaysBelowTheDropOff)
{
    OvercurrentRelayModel m(standardInverse(), TickS);
    m.setCurrent(5.0, Start);
    const uint64_t trip = *m.nextEventTick();
    ASSERT_TRUE(m.runTo(trip));
    m.setCurrent(0.96, trip + 10);
    EXPECT_FALSE(m.runTo(trip + 100000));
    EXPECT_TRUE(m.operated());
    const uint64_t off = trip + 100000;
    m.setCurrent(0.0, off);
    EXPECT_FALSE(m.runTo(off + 299));
    EXPECT_TRUE(m.runTo(off + 300));
    EXPECT_FALSE(m.operated());
    // Reset, it trips again after the whole time.
    m.setCurrent(5.0, off + 400);
    EXPECT_EQ(*m.nextEventTick() - (off + 400), trip - Start);
}

TEST(OvercurrentRelayModel, ATickLongerThanNominalTakesFewerTicks)
{
    OvercurrentRelayModel m(relay(OvercurrentCurve::DefiniteTime, 1.0, 1.02), 0.000102);
    m.setCurrent(1.0, 0);
    EXPECT_EQ(m.nextEventTick(), 10000u);
}

TEST(OvercurrentRelayModel, ImpossibleSettingsAreHeldToWhatARelayCanHave)
{
    OvercurrentRelaySettings s;
    s.input = 9;
    s.pickUp = std::nan("");
    s.tms = -1;
    s.timeS = 1e300;
    s.resetMs = -5;
    s.slowPercent = std::nan("");
    const OvercurrentRelaySettings h = sanitizedOvercurrentRelaySettings(s);
    EXPECT_EQ(h.input, 0);
    EXPECT_EQ(h.pickUp, 1.0);
    EXPECT_EQ(h.tms, 0.1);
    EXPECT_EQ(h.timeS, MaxOvercurrentTimeS);
    EXPECT_EQ(h.resetMs, 0.0);
    EXPECT_EQ(h.slowPercent, 0.0);
    // A current a hair above Is gives a time past any run: no trip is planned.
    OvercurrentRelayModel m(standardInverse(), TickS);
    m.setCurrent(1.0 + 1e-12, Start);
    EXPECT_FALSE(m.nextEventTick());
}

TEST(OvercurrentRelayModel, CurvesAreReadByNameOrNumber)
{
    EXPECT_EQ(overcurrentCurveFromName("standardinverse"), OvercurrentCurve::StandardInverse);
    EXPECT_EQ(overcurrentCurveFromName(" VeryInverse "), OvercurrentCurve::VeryInverse);
    EXPECT_EQ(overcurrentCurveFromName("2"), OvercurrentCurve::ExtremelyInverse);
    EXPECT_EQ(overcurrentCurveFromName("DefiniteTime"), OvercurrentCurve::DefiniteTime);
    EXPECT_EQ(overcurrentCurveFromName("4"), OvercurrentCurve::Instantaneous);
    EXPECT_FALSE(overcurrentCurveFromName("5"));
    EXPECT_FALSE(overcurrentCurveFromName("Inverse"));
    EXPECT_FALSE(overcurrentCurveFromName(""));
}

// ---------------------------------------------------------------- on the test set

namespace {

constexpr uint8_t Input5 = 0x10;

// A block as the current-protection test builds it: U and I on a 300 V /
// 40 A test set with calibration 1, 50 Hz.
Bytes block(double volts, double amperes, double coefU = 1.0, double coefI = 1.0, double timeFactor = 1.0)
{
    TOutputBlock b;
    b.Amplitude[0] = amplitudeCode(volts, 300.0, 1.0, coefU);
    b.Amplitude[1] = amplitudeCode(amperes, 40.0, 1.0, coefI);
    b.Frequency[0] = b.Frequency[1] = frequencyCode(50.0, timeFactor);
    return toBytes(b.bytes());
}

uint32_t tickOf(const ByteTrace::Message& m)
{
    return getU32(m.bytes.data() + 1);
}

} // namespace

class OvercurrentRelayOnTestSet : public SimulatorTest {
protected:
    void SetUp() override { bootWith(standardInverse()); }

    void bootWith(OvercurrentRelaySettings settings)
    {
        SimulatorConfig c;
        c.overcurrentRelays = {settings};
        boot(c);
    }

    // The types of the messages the test set sent, in order.
    std::vector<uint8_t> messageTypes() const
    {
        std::vector<uint8_t> out;
        const ByteTrace trace = device->trace();
        for (const auto& m : trace.messages())
            out.push_back(m.bytes.at(0));
        return out;
    }
};

// No pre-fault state: the fault starts with the output, at device time 0.
TEST_F(OvercurrentRelayOnTestSet, AFaultFromTheStartTripsAtTheCurvesTime)
{
    send(cat({{cmdStartAc}, block(57.7, 2.0)}));
    const auto states = messages(msgGenerationState);
    ASSERT_EQ(states.size(), 1u);
    EXPECT_EQ(states[0].bytes.at(1), 1);
    const auto trip = waitForMessage(msgDInEvent, 2000);
    ASSERT_FALSE(trip.bytes.empty());
    const TDInEvent e = TDInEvent::decode(trip.bytes.data());
    EXPECT_EQ(e.Tick, 10029u); // 1.0029 s
    EXPECT_EQ(e.Before, 0);
    EXPECT_EQ(e.After, Input5);
    EXPECT_TRUE(device->overcurrentRelayOperated(0));

    // The output set to zero: the contact opens the reset delay later.
    liveMs(100);
    const uint32_t zero = device->deviceTick();
    send(cat({{cmdSetAc}, block(0, 0)}));
    const auto reset = waitForMessage(msgDInEvent, 100);
    ASSERT_FALSE(reset.bytes.empty());
    EXPECT_EQ(TDInEvent::decode(reset.bytes.data()).Tick, zero + 300);
    EXPECT_EQ(TDInEvent::decode(reset.bytes.data()).After, 0);
}

// The pre-fault current below Is, then the fault by cmdUpdateAc: the echo
// with device time d comes first, and the trip follows the curve's time
// after d, whatever ran before.
TEST_F(OvercurrentRelayOnTestSet, AFaultByUpdateTripsTheCurvesTimeAfterItsEcho)
{
    send(cat({{cmdStartAc}, block(57.7, 0.5)}));
    liveMs(500);
    send(toBytes(amplitudeUpdateHeader()));
    send(cat({{cmdUpdateAc}, block(57.7, 3.0)}));
    ASSERT_EQ(messages(msgAcUpdated).size(), 1u);
    const uint32_t d = tickOf(messages(msgAcUpdated)[0]);
    EXPECT_EQ(d, 5000u);
    const auto trip = waitForMessage(msgDInEvent, 2000);
    ASSERT_FALSE(trip.bytes.empty());
    const double formula = 0.1 * 0.14 / (std::pow(3.0, 0.02) - 1.0);
    const uint32_t measured = TDInEvent::decode(trip.bytes.data()).Tick - d;
    EXPECT_NEAR(measured * 0.0001, formula, 0.0001);
}

// An instantaneous element without delay trips on the tick of the change,
// and the echo of that change still goes out before the input event.
TEST_F(OvercurrentRelayOnTestSet, AnInputChangeComesAfterTheEchoOfTheChangeThatCausedIt)
{
    bootWith(relay(OvercurrentCurve::Instantaneous, 4.0, 0.0));
    send(cat({{cmdStartAc}, block(0, 1.0)}));
    liveMs(20);
    device->clearTrace();
    send(cat({{cmdUpdateAc}, block(0, 5.0)}));
    liveMs(5);
    const auto types = messageTypes();
    ASSERT_EQ(types, (std::vector<uint8_t>{msgAcUpdated, msgDInEvent}));
    const auto events = inputEvents();
    EXPECT_EQ(events[0].Tick, tickOf(device->trace().messagesOfType(msgAcUpdated)[0]));
}

// The pre-fault current above Is already runs the relay: the trip comes
// sooner after the fault's echo than the fault's own time.
TEST_F(OvercurrentRelayOnTestSet, APreFaultAboveIsCountsTowardsTheTrip)
{
    send(cat({{cmdStartAc}, block(0, 1.5)}));
    liveMs(1000);
    send(cat({{cmdUpdateAc}, block(0, 3.0)}));
    ASSERT_EQ(messages(msgAcUpdated).size(), 1u);
    const uint32_t d = tickOf(messages(msgAcUpdated)[0]);
    const auto trip = waitForMessage(msgDInEvent, 2000);
    ASSERT_FALSE(trip.bytes.empty());
    const double t15 = 0.1 * 0.14 / (std::pow(1.5, 0.02) - 1.0);
    const double t3 = 0.1 * 0.14 / (std::pow(3.0, 0.02) - 1.0);
    EXPECT_NEAR((TDInEvent::decode(trip.bytes.data()).Tick - d) * 0.0001, (1.0 - 1.0 / t15) * t3, 0.0002);
}

// A hardware ramp of the current, 0 to 10 A in 2 s: a definite-time element
// at 5 A picks up half way and trips its 0.2 s later, as the moving current
// is read every millisecond.
TEST_F(OvercurrentRelayOnTestSet, ARampingCurrentIsFollowedToThePickUp)
{
    bootWith(relay(OvercurrentCurve::DefiniteTime, 5.0, 0.2));
    const uint32_t top = amplitudeCode(10.0, 40.0, 1.0, 1.0);
    send(cat({{cmdRampAc, 0x02}, block(0, 0), block(0, 10.0), u32le(0), u32le(top * 2), u32le(0), u32le(0), u32le(0),
              u32le(0)}));
    const auto trip = waitForMessage(msgDInEvent, 3000);
    ASSERT_FALSE(trip.bytes.empty());
    EXPECT_NEAR(double(TDInEvent::decode(trip.bytes.data()).Tick), 12000.0, 10.0);
    EXPECT_TRUE(device->overcurrentRelayOperated(0));
}

// The sample file's relay, driven with the codes a host computes from the
// file's calibration (its ticks last 1.02 x 100 us): the times the program
// measures, (tick - d) x 0.0001 x TimeFactor, are the curve's within 0.1 ms.
// No voltage, so the power-direction relay stays out of it.
TEST(OvercurrentRelaySampleFile, TripTimesAsTheProgramMeasuresThemAreTheCurves)
{
    SimulatorConfig c;
    ASSERT_TRUE(loadSimulatorConfig(QString(KELVARY_SOURCE_DIR) + "/packaging/virtual-test-set.ini", c));
    ASSERT_EQ(c.overcurrentRelays.size(), 1u);
    const OvercurrentRelaySettings& s = c.overcurrentRelays[0];
    EXPECT_EQ(s.input, 1);
    EXPECT_EQ(s.curve, OvercurrentCurve::StandardInverse);
    EXPECT_EQ(s.pickUp, 1.0);
    EXPECT_EQ(s.tms, 0.1);
    const TCalibrationRecord& k = c.calibration;
    VirtualClock clock;
    VirtualTestSet device(clock, c);
    ASSERT_EQ(device.open(), FT_OK);
    const auto write = [&](const Bytes& bytes) { device.write(bytes.data(), bytes.size(), nullptr); };
    // A host that keeps the link alive, so the watchdog leaves the output on.
    const auto live = [&](uint64_t ms) {
        for (uint64_t done = 0; done < ms; done += 500) {
            clock.advanceMs(500);
            write({cmdKeepAlive});
        }
    };
    const auto at = [&](double amperes) {
        return block(0, amperes, k.AmplitudeCoef[0], k.AmplitudeCoef[1], k.TimeFactor);
    };
    write(cat({{cmdStartAc}, at(0.5)}));
    for (const double amperes : {1.2, 1.5, 2.0, 3.0, 5.0, 8.0, 12.0, 20.0}) {
        live(500);
        const size_t seen = device.trace().messagesOfType(msgDInEvent).size();
        write(toBytes(amplitudeUpdateHeader()));
        write(cat({{cmdUpdateAc}, at(amperes)}));
        const uint32_t d = tickOf(device.trace().messagesOfType(msgAcUpdated).back());
        live(8000);
        const auto events = device.trace().messagesOfType(msgDInEvent);
        ASSERT_EQ(events.size(), seen + 1) << amperes << " A";
        const TDInEvent trip = TDInEvent::decode(events[seen].bytes.data());
        // Input 1, shared with the over-voltage relay, which no voltage moves.
        EXPECT_EQ(trip.After & 0x01, 0x01);
        const double measured = (trip.Tick - d) * 0.0001 * k.TimeFactor;
        EXPECT_NEAR(measured, 0.1 * 0.14 / (std::pow(amperes, 0.02) - 1.0), 0.0001) << amperes << " A";
        write(cat({{cmdSetAc}, at(0)}));
    }
}

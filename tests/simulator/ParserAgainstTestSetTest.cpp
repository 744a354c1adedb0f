/*
 * Plays the host's receive side against a simulated test set on one virtual clock. Commands go
 * straight into the device, its bytes come back through the parser, and the handlers the parser
 * hands over are applied to the same DeviceState the tests read. A test connects first, because
 * the output words are then scaled with the limits and calibration that arrived in that state.
 * Simulated time passes while the host reads, or when a test advances the clock itself.
 */
#include "common/OutputCodes.h"
#include "device/LinkStateUpdates.h"
#include "device/DeviceState.h"
#include "device/MessageParser.h"
#include "device/Protocol.h"
#include "platform/VirtualClock.h"
#include "simulator/VirtualTestSet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

// The host's receive side (the parser and the main-thread steps this
// foundation has) against the virtual test set: what the parser makes of the
// test set's real byte stream, and what the test set then really puts out.
namespace {

using Bytes = std::vector<uint8_t>;

// Stands in for the host around the parser and records handler ids and box texts for the tests. It
// keeps references to the clock, device and state, so those must outlive it.
class HostSide : public ParserSink {
public:
    HostSide(VirtualClock& clock, VirtualTestSet& device, DeviceState& state)
        : clock_(clock), device_(device), state_(state), parser(state) {}

    // Applies the state update inside the parser's own call, so the state is current once feed
    // returns. The id is stored first, which keeps handed in call order.
    void handOver(HandlerId id) override
    {
        handed.push_back(id);
        applyLinkStateUpdate(id, parser, state_);
    }
    // What the parser sends goes back to the test set here, for example the keep-alive answers.
    // Only the status is passed on; the written count is dropped.
    FtStatus write(const uint8_t* data, size_t size) override
    {
        size_t written = 0;
        return device_.write(data, size, &written);
    }
    void showBox(const QString& text, uint32_t) override { boxes.push_back(text); }
    void wakeWriter() override {}
    void stopGenerationTimer() override {}
    void clearUpdateInFlight() override {}
    void sleep(uint32_t ms) override { clock_.sleep(ms); }
    void echoStep(uint8_t) override {}

    void send(const Bytes& command)
    {
        size_t written = 0;
        // A failed ASSERT leaves only this function, so the calling test runs on after the failure
        // is recorded.
        ASSERT_EQ(device_.write(command.data(), command.size(), &written), FT_OK);
    }

    // One pass of the reader: wait up to 1000 ms for data, parse all of it.
    void readOnce()
    {
        if (!device_.waitReceive(1000)) {
            parser.timeout();
            return;
        }
        size_t count = 0;
        device_.queueStatus(&count);
        Bytes buffer(count);
        size_t got = 0;
        device_.read(buffer.data(), buffer.size(), &got);
        parser.feed(buffer.data(), got, clock_.tickCount(), *this);
    }

    // The deadline is checked between passes, so on a silent line readFor(100) can overrun by up
    // to one 1000 ms wait.
    void readFor(uint64_t ms)
    {
        const uint64_t until = clock_.nowUs() + ms * 1000;
        while (clock_.nowUs() < until)
            readOnce();
    }

    VirtualClock& clock_;
    VirtualTestSet& device_;
    DeviceState& state_;
    MessageParser parser;
    std::vector<HandlerId> handed;
    std::vector<QString> boxes;
};

// The calibration factors differ from 1 and from each other, so a dropped or swapped one shows up
// in the expected values.
SimulatorConfig smallTestSet()
{
    SimulatorConfig config;
    config.voltageFullScale = 125;
    config.currentFullScale = 15;
    config.currentDcRatio = 0.5;
    config.calibration.AmplitudeCoef[0] = 0.93;
    config.calibration.AmplitudeCoef[1] = 0.97;
    config.calibration.TimeFactor = 1.03;
    config.calibration.PhaseCorrectionCode[0] = -23860929; // -2 degrees
    return config;
}

// Declaration order matters: device is built on clock, and host on all three members above it.
struct ParserAgainstTestSet : ::testing::Test {
    VirtualClock clock;
    VirtualTestSet device{clock, smallTestSet()};
    DeviceState state;
    HostSide host{clock, device, state};

    void SetUp() override { ASSERT_EQ(device.open(), FT_OK); }

    // IdentificationPending is raised by hand before cmdIdentify goes out, so a test that finds it
    // false afterwards knows the reply was handled.
    void connect()
    {
        host.send({cmdPoll});
        host.readFor(100);
        state.IdentificationPending = true;
        host.send({cmdIdentify});
        host.send({cmdQueryConfiguration});
        host.send({cmdCalibration, calibRead});
        host.readFor(100);
    }
};

TEST_F(ParserAgainstTestSet, ConnectLearnsTheTestSetsLimitsAndCalibration)
{
    connect();
    EXPECT_TRUE(state.DeviceReady);
    EXPECT_FALSE(state.IdentificationPending);
    EXPECT_EQ(state.FullScale[0], 125);
    EXPECT_EQ(state.FullScale[1], 15);
    EXPECT_FLOAT_EQ(state.DcRatio[0], 1.4f);
    EXPECT_FLOAT_EQ(state.DcRatio[1], 0.5f);
    // The peak is the full scale times the square root of 2: 125 x 1.41421 = 176.7767.
    EXPECT_NEAR(state.PeakValue[0], 176.7767, 1e-4);
    EXPECT_DOUBLE_EQ(state.AmplitudeCoef[0], 0.93);
    EXPECT_DOUBLE_EQ(state.AmplitudeCoef[1], 0.97);
    EXPECT_DOUBLE_EQ(state.TimeFactor, 1.03);
    EXPECT_NEAR(state.PhaseCorrection[0], -2.0, 1e-6);
    EXPECT_TRUE(host.boxes.empty());
}

TEST_F(ParserAgainstTestSet, CodesCorrectedWithTheReadCalibrationGiveTheWantedOutput)
{
    connect();
    TOutputBlock block;
    // A round trip: the code is built with the coefficient read from the device, and the measured
    // output must come back to 100 V within 1e-6. A coefficient applied wrongly on one side would
    // leave an error of several percent.
    block.Amplitude[ChU] = amplitudeCode(100.0, state.FullScale[0], 1.0, state.AmplitudeCoef[0]);
    block.Amplitude[ChI] = amplitudeCode(5.0, state.FullScale[1], 1.0, state.AmplitudeCoef[1]);
    block.Frequency[ChU] = block.Frequency[ChI] = frequencyCode(50.0, state.TimeFactor);
    Bytes start{cmdStartAc};
    block.append(start);
    host.send(start);
    host.readFor(100);

    EXPECT_EQ(state.GenerationState, genAc);
    EXPECT_NEAR(device.measure(Quantity::VoltageAc), 100.0, 1e-6);
    EXPECT_NEAR(device.measure(Quantity::CurrentAc), 5.0, 1e-6);
    EXPECT_NEAR(device.measure(Quantity::FrequencyU), 50.0, 1e-6);
}

TEST_F(ParserAgainstTestSet, KeepAliveAnswersHoldTheRunAndSilenceTripsTheTestSet)
{
    connect();
    Bytes start{cmdStartDc};
    TDcBlock dc;
    dc.Word[ChU] = dcWord(10.0, state.PeakValue[0], state.AmplitudeCoef[0]);
    dc.append(start);
    host.send(start);

    // Fifteen answers in 20 s means one every 1.3 s or so on average. The test sends none itself;
    // they come from the parser through write.
    host.readFor(20'000);
    EXPECT_TRUE(device.outputRunning());
    EXPECT_EQ(state.GenerationState, genDc);
    EXPECT_GE(device.trace().commandsWithCode(cmdKeepAlive).size(), 15u);

    // The host stops listening: the test set's own watchdog ends the output.
    clock.advanceMs(5000);
    EXPECT_FALSE(device.outputRunning());
    // When the host reads again it learns why, and stops on its side too.
    host.readFor(100);
    EXPECT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes.front(), "Генерация остановлена: защита по времени.");
    // The test never sends cmdStop, so finding it in the trace shows the host side reacted to the
    // trip.
    EXPECT_FALSE(device.trace().commandsWithCode(cmdStop).empty());
}

TEST_F(ParserAgainstTestSet, MessagesSplitOnTheLineArriveWhole)
{
    connect();
    // Drops the handlers that ran during connect, so the comparison below covers this one reply,
    // including order and repeats.
    host.handed.clear();
    // The configuration reply cut after its second byte, the rest 300 ms later.
    device.splitNextMessage(2, 300, msgConfiguration);
    host.send({cmdQueryConfiguration});
    host.readFor(1000);
    const std::vector<HandlerId> expected{HandlerId::BroadcastSyncState, HandlerId::ShowSoundState,
                                          HandlerId::ApplyDeviceConfiguration, HandlerId::UpdateDeviceMenus};
    EXPECT_EQ(host.handed, expected);
}

// A hold relay whose hold circuit runs through its own contact lets go
// under current with the protection on: the host learns of the open current
// circuit from the trip itself, which runs its stop handler, and the test
// set has ended the output.
TEST(ParserAgainstHoldRelay, TripOfTheOpenCurrentCircuitReachesTheHostAsSuch)
{
    // The fixture's device has no hold relay, so this test builds its own objects and repeats the
    // connect sequence.
    SimulatorConfig config = smallTestSet();
    HoldRelaySettings relay;
    relay.input = 1;
    relay.pickUp = 110;
    relay.release = 60;
    relay.hold = {0.2, 0.25, 0.3, 0.35};
    relay.contactCircuit = true;
    config.holdRelays = {relay};
    VirtualClock clock;
    VirtualTestSet device{clock, config};
    ASSERT_EQ(device.open(), FT_OK);
    DeviceState state;
    HostSide host{clock, device, state};
    host.send({cmdPoll});
    host.readFor(100);
    state.IdentificationPending = true;
    host.send({cmdIdentify});
    host.send({cmdQueryConfiguration});
    host.send({cmdCalibration, calibRead});
    host.readFor(100);

    // Reads PeakValue and AmplitudeCoef from state at each call, so it is usable only after the
    // configuration and calibration replies have been read.
    const auto dc = [&state](uint8_t code, double volts, double amps) {
        Bytes bytes{code};
        TDcBlock block;
        block.Word[ChU] = dcWord(volts, state.PeakValue[0], state.AmplitudeCoef[0]);
        block.Word[ChI] = dcWord(amps, state.PeakValue[1], state.AmplitudeCoef[1]);
        block.append(bytes);
        return bytes;
    };
    // 120 V lies above the 110 V pick-up, so the relay operates. The next step takes the voltage
    // to 0, below the 60 V release, and 0.5 A, above each hold value, keeps it operated.
    host.send(dc(cmdStartDc, 120, 0.5));
    host.send({cmdSetDOut, 0x01});
    host.readFor(100);
    ASSERT_TRUE(device.holdRelayOperated(0));
    host.send(dc(cmdUpdateDc, 0, 0.5)); // held by hold winding 1
    host.readFor(100);
    ASSERT_TRUE(device.holdRelayOperated(0));
    ASSERT_EQ(state.GenerationState, genDc);

    host.handed.clear();
    // 0.1 A is below the smallest hold value, 0.2 A, so the relay lets go and its own contact
    // breaks the current circuit.
    host.send(dc(cmdUpdateDc, 0, 0.1));
    host.readFor(100);
    EXPECT_FALSE(device.outputRunning());
    EXPECT_EQ(std::count(host.handed.begin(), host.handed.end(), HandlerId::OnGenerationStopped), 1);
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes.front(), "Разрыв цепи канала тока.");
}

} // namespace

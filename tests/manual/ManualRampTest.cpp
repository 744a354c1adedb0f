#include "app/DeviceReplies.h"
#include "manual/ManualRamp.h"
#include "app/ModuleRegistry.h"
#include "app/RunSupervision.h"
#include "app/SharedTexts.h"
#include "manual/TByHandsMod.h"
#include "common/OutputCodes.h"
#include "device/DeviceState.h"
#include "device/DiscreteCommands.h"
#include "device/LinkSender.h"
#include "device/Protocol.h"
#include "platform/Sound.h"
#include "simulator/VirtualTestSet.h"
#include "support/WidgetApp.h"

#include "ManualWindowRig.h"

#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr double Pi = 3.14159265358979323846;
constexpr double Deg = Pi / 180.0;

int idx(ManualRamp::Group g, int tag) { return ManualRamp::index(g, tag); }

// ---- the plain ramp page

TEST(ManualRampValues, PhaseTurningBackwardsGoesThroughZeroAndStopsOnItsEnd)
{
    double ac[24] = {};
    ac[idx(ManualRamp::Phase, 0)] = 10 * Deg;
    ac[idx(ManualRamp::Phase, 2)] = 350 * Deg;
    ac[idx(ManualRamp::Phase, 4)] = -5 * Deg;
    ManualRamp::currentFromStart(ac, 3);
    double& current = ac[idx(ManualRamp::Phase, 6)];
    const struct {
        double t;
        double degrees;
    } steps[] = {{1.0, 5.0}, {2.0, 0.0}, {3.9, -9.5}, {4.1, 350.0}, {10.0, 350.0}};
    for (const auto& step : steps) {
        ManualRamp::stepAc(ac, step.t);
        EXPECT_NEAR(current / Deg, step.degrees, 1e-9) << "t " << step.t;
    }
}

TEST(ManualRampValues, DcLevelFallsAndStopsOnItsEnd)
{
    double dc[8] = {0.0, 0.0, -100.0, 0.0, 10.0, 0.0, 0.0, 0.0};
    ManualRamp::currentFromStart(dc, 1);
    ManualRamp::stepDc(dc, 3.0);
    EXPECT_DOUBLE_EQ(dc[6], -30.0);
    ManualRamp::stepDc(dc, 10.5);
    EXPECT_DOUBLE_EQ(dc[6], -100.0);
    EXPECT_DOUBLE_EQ(dc[7], 0.0);
}

// Any angle comes back as the same angle within one turn, sign kept, at
// once whatever its size.
TEST(ManualRampValues, PhaseReductionKeepsTheAngleWithinOneTurn)
{
    const double TwoPi = ManualRamp::TwoPi;
    EXPECT_DOUBLE_EQ(ManualRamp::reducePhase(TwoPi + 1.0), std::fmod(TwoPi + 1.0, TwoPi));
    EXPECT_DOUBLE_EQ(ManualRamp::reducePhase(-TwoPi - 1.0), std::fmod(-TwoPi - 1.0, TwoPi));
    EXPECT_DOUBLE_EQ(ManualRamp::reducePhase(1.0), 1.0);
    EXPECT_FALSE(std::signbit(ManualRamp::reducePhase(-TwoPi)));
    for (double huge : {1e20, -1e20, 1e300, -1.7e308}) {
        const double r = ManualRamp::reducePhase(huge);
        EXPECT_GT(r, -TwoPi) << huge;
        EXPECT_LT(r, TwoPi) << huge;
    }
    EXPECT_EQ(ManualRamp::reducePhase(std::numeric_limits<double>::infinity()), 0.0);
    EXPECT_EQ(ManualRamp::reducePhase(std::nan("")), 0.0);
}

TEST(ManualRampValues, TypedValuesAreHeldWithinTheirLimits)
{
    EXPECT_DOUBLE_EQ(ManualRamp::limitPhaseDegrees(4, 50.0) / Deg, 36.0);
    EXPECT_DOUBLE_EQ(ManualRamp::limitPhaseDegrees(5, -50.0) / Deg, -36.0);
    EXPECT_NEAR(ManualRamp::limitPhaseDegrees(0, 370.0) / Deg, 10.0, 1e-9);
    EXPECT_NEAR(ManualRamp::limitPhaseDegrees(2, -360.0) / Deg, 0.0, 1e-9);
    EXPECT_DOUBLE_EQ(ManualRamp::limitFrequency(4, 300.0, 1000), 200.0);
    EXPECT_DOUBLE_EQ(ManualRamp::limitFrequency(0, 0.2, 1000), 1.0);
    EXPECT_DOUBLE_EQ(ManualRamp::limitFrequency(3, 5000.0, 1000), 1000.0);
    EXPECT_DOUBLE_EQ(ManualRamp::limitAmplitude(4, 100.0, 300.0, 300.0), 60.0); // 0.2 x full scale x k
    EXPECT_DOUBLE_EQ(ManualRamp::limitAmplitude(0, 400.0, 250.0, 300.0), 250.0);
    EXPECT_DOUBLE_EQ(ManualRamp::limitAmplitude(1, -1.0, 40.0, 40.0), 0.0);
}

TEST(ManualRampValues, ValuesAreHeldToTheLimitsInForce)
{
    double ac[24] = {};
    double dc[8] = {};
    ac[idx(ManualRamp::Amplitude, 0)] = 500.0; // start U above 200 x 1.5
    ac[idx(ManualRamp::Amplitude, 5)] = 50.0;  // rate I above 0.2 x 40 x 1.5
    dc[2] = -999.0;                            // end U below -250
    dc[4] = 1e9;                               // rate U above 0.35 x 300
    const float acMax[2] = {200.0f, 40.0f};
    const float dcMax[2] = {250.0f, 50.0f};
    RampScales s;
    s.ratio[0] = s.ratio[1] = 1.5;
    ManualRamp::holdToLimits(ac, dc, acMax, dcMax, s);
    EXPECT_DOUBLE_EQ(ac[idx(ManualRamp::Amplitude, 0)], 300.0);
    EXPECT_DOUBLE_EQ(ac[idx(ManualRamp::Amplitude, 5)], 12.0);
    EXPECT_DOUBLE_EQ(dc[2], -250.0);
    EXPECT_DOUBLE_EQ(dc[4], 0.35 * 300.0);
}

// A start makes every current value its start value, keeps the table it
// built and gives its whole command.
TEST(ManualRampValues, StartBuildsTheChosenKindsCommand)
{
    const float dcMax[2] = {420.0f, 56.0f};
    const RampScales s;
    {
        double ac[24] = {};
        double dc[8] = {};
        ac[idx(ManualRamp::Amplitude, 0)] = 10.0;
        ac[idx(ManualRamp::Amplitude, 2)] = 20.0;
        ac[idx(ManualRamp::Amplitude, 4)] = 1.0;
        ac[idx(ManualRamp::Amplitude, 6)] = 15.0;
        TAcRampTable lastAc;
        TDcRampTable lastDc;
        const std::vector<uint8_t> command = ManualRamp::startCommand(false, ac, dc, dcMax, s, lastAc, lastDc);
        EXPECT_EQ(command, lastAc.command());
        EXPECT_TRUE(ManualRamp::moves(command));
        EXPECT_DOUBLE_EQ(ac[idx(ManualRamp::Amplitude, 6)], 10.0);
        EXPECT_EQ(lastDc, TDcRampTable());
    }
    {
        double ac[24] = {};
        double dc[8] = {};
        dc[0] = 5.0;
        dc[2] = 50.0;
        dc[4] = 1e9; // held to the fastest rate before the table is built
        TAcRampTable lastAc;
        TDcRampTable lastDc;
        const std::vector<uint8_t> command = ManualRamp::startCommand(true, ac, dc, dcMax, s, lastAc, lastDc);
        EXPECT_EQ(command, lastDc.command());
        EXPECT_TRUE(ManualRamp::moves(command));
        EXPECT_LE(dc[4], maxDcRampRate(0, s));
        EXPECT_DOUBLE_EQ(dc[6], 5.0);
    }
    {
        double ac[24] = {};
        double dc[8] = {};
        TAcRampTable lastAc;
        TDcRampTable lastDc;
        EXPECT_FALSE(ManualRamp::moves(ManualRamp::startCommand(true, ac, dc, dcMax, s, lastAc, lastDc)));
    }
    EXPECT_FALSE(ManualRamp::moves({}));
}

TEST(ManualRampValues, ChannelsThatLeftTheMaskAreAtTheirEnds)
{
    double ac[24] = {};
    double dc[8] = {};
    ac[idx(ManualRamp::Amplitude, 3)] = 7.5; // end I
    ac[idx(ManualRamp::Amplitude, 7)] = 3.0; // current I
    ac[idx(ManualRamp::Amplitude, 2)] = 100.0;
    ac[idx(ManualRamp::Amplitude, 6)] = 42.0;
    dc[3] = -2.0;
    EXPECT_EQ(ManualRamp::channelsDone(ac, dc, 0x01, 0x03), 0x02);
    EXPECT_DOUBLE_EQ(ac[idx(ManualRamp::Amplitude, 7)], 7.5);
    EXPECT_DOUBLE_EQ(ac[idx(ManualRamp::Amplitude, 6)], 42.0); // U still moving
    EXPECT_EQ(ManualRamp::channelsDone(ac, dc, 0x00, 0x80), 0x80);
    EXPECT_DOUBLE_EQ(dc[7], -2.0);
}

// ---- the window against the virtual test set on the virtual clock

class ManualRampWindow : public ManualWindowRig {
protected:
    // An AC ramp of U from 50 V to 150 V at 20 V/s.
    void typeVoltageRamp()
    {
        type("LabeledEditU1", "50");
        type("LabeledEditU2", "150");
        type("LabeledEdit_dU", "20");
    }
};

TEST_F(ManualRampWindow, StartSendsTheWholeRampInOneWriteAndTheDisplayFollowsIt)
{
    boot({});
    typeVoltageRamp();
    window->BitBtnStartCoordClick();
    const std::vector<ByteTrace::Chunk> chunks = hostWrites();
    ASSERT_EQ(chunks.size(), 1u);
    // Code, mask (U amplitude only), then start block, end block and rates:
    // 50 V and 150 V of 300 V (halves rounded away from zero), 50 Hz,
    // 20 V/s as 4 x 20 / 300 x (2^32 - 1).
    std::vector<uint8_t> expected{cmdRampAc, 0x01};
    auto put = [&expected](uint32_t word) {
        for (int i = 0; i < 4; ++i)
            expected.push_back(uint8_t(word >> (8 * i)));
    };
    for (uint32_t word : {715827883u, 0u, 0u, 0u, 21474836u, 21474836u})
        put(word);
    for (uint32_t word : {2147483648u, 0u, 0u, 0u, 21474836u, 21474836u})
        put(word);
    for (uint32_t word : {1145324612u, 0u, 0u, 0u, 0u, 0u})
        put(word);
    ASSERT_EQ(expected.size(), 74u);
    EXPECT_EQ(chunks[0].bytes, expected);
    EXPECT_TRUE(window->field("LabeledEditU1")->isReadOnly());
    EXPECT_FALSE(window->BitBtnStartCoord->isEnabled());

    runFor(20);
    EXPECT_EQ(int(state.GenerationState), genAcRamp);
    EXPECT_EQ(window->BitBtnStartCoord->text(), sharedTexts().Stop);
    EXPECT_TRUE(window->BitBtnStartCoord->isEnabled());
    EXPECT_TRUE(window->TimerEnabled("TimerCoord"));

    // One second in: about 70 V, computed back from the elapsed time.
    runFor(1000);
    bool ok = false;
    const double shown = text("LabeledEditUcur").toDouble(&ok);
    ASSERT_TRUE(ok);
    EXPECT_NEAR(shown, 70.0, 1.2);

    // The last channel reaches its end: the program stops, the page is idle
    // again and shows the end value.
    runFor(4200);
    EXPECT_EQ(int(state.GenerationState), genIdle);
    EXPECT_EQ(text("LabeledEditUcur"), "150.00");
    EXPECT_EQ(window->BitBtnStartCoord->text(), sharedTexts().Start);
    EXPECT_TRUE(window->BitBtnStartCoord->isEnabled());
    EXPECT_FALSE(window->field("LabeledEditU1")->isReadOnly());
    EXPECT_FALSE(window->TimerEnabled("TimerCoord"));
    EXPECT_EQ(device->trace().commandsWithCode(cmdStop).size(), 1u);
}

// A relay on input 1, in mode "stop generation" through the discrete
// configuration, ends the ramp at 100 V plus its operate delay; the page
// shows the snapshot of that moment.
TEST_F(ManualRampWindow, StopInputEndsTheRampAndItsSnapshotIsShown)
{
    SimulatorConfig config;
    RelaySettings relay;
    relay.kind = RelayKind::OverVoltage;
    relay.input = 1;
    relay.pickUp = 100.0;
    relay.dropOut = 95.0;
    relay.operateMs = 40.0;
    config.relays = {relay};
    boot(config);
    discreteConfig().update([](TDiscreteConfig& c) {
        c.DInEnabled[0] = true;
        c.DInMode[0] = 1;
    });
    const auto mask = discreteConfig().dInStopMaskCommand();
    ASSERT_EQ(mask, (std::vector<uint8_t>{cmdSetDInStopMask, 0x01}));
    ASSERT_EQ(sender->send(mask.data(), mask.size()), FT_OK);
    runFor(20);
    ASSERT_EQ(device->dInStopMask(), 0x01);

    typeVoltageRamp();
    window->BitBtnStartCoordClick();
    runFor(6000);

    EXPECT_EQ(int(state.GenerationState), genIdle);
    const auto events = device->trace().messagesOfType(msgDInEvent);
    // The relay operates, then drops out once the output is off.
    ASSERT_EQ(events.size(), 2u) << device->trace().dump();
    const TDInEvent e = TDInEvent::decode(events[0].bytes.data());
    const double atStop = amplitudeValue(e.Snapshot.Ac.Amplitude[0], 300.0, 1.0, 1.0);
    EXPECT_NEAR(atStop, 100.8, 0.01);
    EXPECT_EQ(text("LabeledEditUcur"), ManualLimits::formatValue(atStop, 2));
    EXPECT_EQ(text("LabeledEditUFcur"), "50.00");
    EXPECT_EQ(text("LabeledEditFazUcur"), "0.00");
    EXPECT_EQ(window->BitBtnStartCoord->text(), sharedTexts().Start);
    EXPECT_TRUE(window->BitBtnStartCoord->isEnabled());
    EXPECT_FALSE(window->field("LabeledEdit_dU")->isReadOnly());
}

TEST_F(ManualRampWindow, ProgressReportSetsTheFinishedChannelToItsEnd)
{
    window = std::make_unique<TByHandsMod>();
    type("LabeledEditI1", "1");
    type("LabeledEditI2", "7.5");
    type("LabeledEditU2", "150");
    window->OnRampChannelsDone(0x01, 0x03);
    EXPECT_EQ(text("LabeledEditIcur"), "7.500");
    EXPECT_EQ(text("LabeledEditUcur"), "0.00"); // still moving, not touched
}

TEST_F(ManualRampWindow, NothingToMoveSendsNothingAndBeeps)
{
    boot({});
    SoundRecorder sound;
    type("LabeledEditU1", "50");
    type("LabeledEditU2", "50");
    type("LabeledEdit_dU", "20");
    window->BitBtnStartCoordClick();
    EXPECT_TRUE(hostWrites().empty());
    EXPECT_EQ(sound.beeps(), (std::vector<BeepRecord>{{100, 100}}));
    EXPECT_TRUE(window->BitBtnStartCoord->isEnabled());
    EXPECT_FALSE(window->field("LabeledEditU1")->isReadOnly());
    EXPECT_EQ(state.ActiveTestMode.load(), 0);
}

// The test set never answers: the button comes back, on disconnect at once,
// otherwise after the answer time, and a late start is stopped.
class ManualRampNoAnswer : public ManualRampWindow, public ::testing::WithParamInterface<bool> {};

TEST_P(ManualRampNoAnswer, ButtonComesBackWhenTheTestSetNeverAnswersTheStart)
{
    const bool disconnect = GetParam();
    boot({});
    typeVoltageRamp();
    device->setSilent(true);
    window->BitBtnStartCoordClick();
    ASSERT_FALSE(window->BitBtnStartCoord->isEnabled());
    if (disconnect)
        state.LinkOpen = false;
    runFor(disconnect ? 150 : 1900);
    EXPECT_EQ(window->BitBtnStartCoord->isEnabled(), disconnect);
    runFor(200);
    EXPECT_TRUE(window->BitBtnStartCoord->isEnabled());
    EXPECT_EQ(window->BitBtnStartCoord->text(), sharedTexts().Start);
    EXPECT_FALSE(window->field("LabeledEditU1")->isReadOnly());
    EXPECT_EQ(state.ActiveTestMode.load(), 0);
    EXPECT_EQ(device->trace().commandsWithCode(cmdStop).size(), disconnect ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P(Ways, ManualRampNoAnswer, ::testing::Values(true, false),
                         [](const auto& info) { return std::string(info.param ? "Disconnect" : "Silence"); });

TEST_F(ManualRampWindow, ButtonComesBackWhenTheTestSetNeverAnswersTheStop)
{
    boot({});
    typeVoltageRamp();
    window->BitBtnStartCoordClick();
    runFor(100);
    ASSERT_EQ(int(state.GenerationState), genAcRamp);
    device->setSilent(true);
    window->BitBtnStartCoordClick();
    EXPECT_FALSE(window->BitBtnStartCoord->isEnabled());
    runFor(2200);
    // Still running as far as the program knows: "Стоп" may be pressed again.
    EXPECT_TRUE(window->BitBtnStartCoord->isEnabled());
    EXPECT_EQ(window->BitBtnStartCoord->text(), sharedTexts().Stop);

    // A disconnect while the stop waits returns the page to idle.
    window->BitBtnStartCoordClick();
    state.LinkOpen = false;
    runFor(150);
    EXPECT_TRUE(window->BitBtnStartCoord->isEnabled());
    EXPECT_EQ(window->BitBtnStartCoord->text(), sharedTexts().Start);
    EXPECT_FALSE(window->field("LabeledEditU1")->isReadOnly());
}

// The test set locks onto 60 Hz mains at a time factor of 1.1: the ramp
// page's start and end frequencies follow what it reports, exactly enough
// that a ramp started then starts and ends on the test set's own mains
// code; all eight frequency fields stay locked until synchronisation ends.
TEST_F(ManualRampWindow, MainsSynchronisationSetsAndLocksTheRampFrequencies)
{
    SimulatorConfig config;
    config.syncCapable = true;
    config.mainsFrequency = 60.0;
    config.calibration.TimeFactor = 1.1;
    config.factoryCalibration = config.calibration;
    boot(config);
    ASSERT_DOUBLE_EQ(state.TimeFactor, 1.1);
    type("LabeledEdit_dfU", "2");
    const char* const fields[8] = {"LabeledEditUF1",  "LabeledEditIF1",  "LabeledEditUF2",   "LabeledEditIF2",
                                   "LabeledEdit_dfU", "LabeledEdit_dfI", "LabeledEditUFcur", "LabeledEditIFcur"};
    for (const char* name : fields)
        EXPECT_TRUE(window->field(name)->isEnabled()) << name;

    send({cmdSyncOn});
    runFor(50);
    ASSERT_TRUE(state.SyncActive);
    const auto reports = device->trace().messagesOfType(msgMainsFrequency);
    ASSERT_EQ(reports.size(), 1u);
    const uint32_t mains = uint32_t(reports[0].bytes[1]) | uint32_t(reports[0].bytes[2]) << 8 |
                           uint32_t(reports[0].bytes[3]) << 16 | uint32_t(reports[0].bytes[4]) << 24;
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(text(fields[k]), "60.00") << fields[k];
    EXPECT_EQ(text("LabeledEdit_dfU"), "2.00"); // the rates stay as typed
    EXPECT_EQ(text("LabeledEditUf"), "60.00");
    for (const char* name : fields)
        EXPECT_FALSE(window->field(name)->isEnabled()) << name;

    type("LabeledEditU2", "10");
    type("LabeledEdit_dU", "5");
    device->clearTrace();
    window->BitBtnStartCoordClick();
    const std::vector<ByteTrace::Chunk> chunks = hostWrites();
    ASSERT_EQ(chunks.size(), 1u);
    ASSERT_EQ(chunks[0].bytes.size(), 74u);
    const TAcRampTable table = TAcRampTable::decode(chunks[0].bytes.data() + 2);
    for (int ch = 0; ch < 2; ++ch) {
        EXPECT_EQ(table.Start.Frequency[ch], mains) << ch;
        EXPECT_EQ(table.End.Frequency[ch], mains) << ch;
    }
    EXPECT_EQ(chunks[0].bytes[1], 0x01); // only the U amplitude moves
    runFor(2100);
    ASSERT_EQ(int(state.GenerationState), genIdle);

    send({cmdSyncOff});
    runFor(50);
    ASSERT_FALSE(state.SyncActive);
    for (const char* name : fields)
        EXPECT_TRUE(window->field(name)->isEnabled()) << name;
}

// With a time factor of 1.1 the field's own limit (0.35 x full scale,
// 105 V/s) would need a 16-bit word of 71365: the field holds the rate to
// the fastest that fits, and the ramp sent runs at what the field shows.
TEST_F(ManualRampWindow, DcRateIsHeldToWhatTheSixteenBitWordCanCarry)
{
    boot({});
    state.TimeFactor = 1.1;
    window->setRampDcChosen(true);
    type("LabeledEditUp2", "100");
    type("LabeledEdit_dUp", "105");
    bool ok = false;
    const double held = text("LabeledEdit_dUp").toDouble(&ok);
    ASSERT_TRUE(ok);
    EXPECT_LT(held, 105.0);
    EXPECT_NEAR(held, 65535.0 * 300.0 * std::sqrt(2.0) / (1.1 * 8 * 32768), 0.01);

    window->BitBtnStartCoordClick();
    const std::vector<ByteTrace::Chunk> chunks = hostWrites();
    ASSERT_EQ(chunks.size(), 1u);
    const auto& bytes = chunks[0].bytes;
    ASSERT_EQ(bytes.size(), 14u);
    EXPECT_EQ(bytes[1], 0x40);
    const uint16_t rate = uint16_t(bytes[10] | bytes[11] << 8);
    EXPECT_GT(rate, 65000);
    EXPECT_LE(rate, 65535);
}

} // namespace

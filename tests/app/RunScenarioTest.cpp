#include "app/DeviceReplies.h"
#include "app/InputEvents.h"
#include "app/ModuleRegistry.h"
#include "app/RunSupervision.h"
#include "app/SharedTexts.h"
#include "common/OutputRecords.h"
#include "device/CalibrationDecode.h"
#include "device/DeviceLimits.h"
#include "device/DeviceState.h"
#include "device/DiscreteCommands.h"
#include "device/LinkSender.h"
#include "device/OutputUpdate.h"
#include "device/Protocol.h"
#include "device/ProtocolTexts.h"
#include "simulator/VirtualTestSet.h"
#include "support/WidgetApp.h"

#include "support/LinkRig.h"
#include "support/RecordingHosts.h"
#include "support/ParamNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

// Whole runs against the virtual test set on the virtual clock: the real
// writer and reader steps, the reader's hand-overs going straight through
// the message router to the run supervision, input events and replies, and
// recording module windows in a local registry. What is checked is what a
// user would see: which window heard what, the status texts, and which
// commands the program sent.
namespace {

using Bytes = std::vector<uint8_t>;
using Log = std::vector<QString>;

Bytes u32le(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }

Bytes acCommand(uint8_t code, uint32_t amplitudeU)
{
    TOutputBlock block;
    block.Amplitude[0] = amplitudeU;
    block.Frequency[0] = block.Frequency[1] = 21474836; // 50 Hz
    Bytes out{code};
    block.append(out);
    return out;
}

uint32_t u32At(const Bytes& b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// Every window the broadcasts reach, with its module number.
struct WindowEntry {
    const char* className;
    int number;
};
const WindowEntry Windows[] = {
    {"TByHandsMod", 1},     {"TFormCalibr", 2},   {"TFormSimpleRelays", 3}, {"TFormPowerRelay", 4},
    {"TFormTimeRelay", 5},  {"TFormSlowRelays", 6}, {"TFormHoldRelay", 7},  {"TFormCurPro", 8},
    {"TFormBiRelay", 9},    {"TFormHarmonic", 10}, {"TFormComtrade", 12},   {"TFormComplexMode", 14},
};

// Run calls go to `log` as "<number>:<call>"; broadcasts to `broadcasts` as
// "<class>:<call>", kept over the connect so its broadcasts can be checked.
class RecordingWindow : public ModuleWindow {
public:
    RecordingWindow(const WindowEntry& entry, Log& log, Log& broadcasts)
        : entry_(entry), log_(log), broadcasts_(broadcasts)
    {
    }
    QString className() const override { return QString::fromLatin1(entry_.className); }
    int moduleNumber() const override { return entry_.number; }
    QWidget* widget() override { return nullptr; }

    void ShowOutputState(uint8_t running) override { add(QStringLiteral("ShowOutputState %1").arg(running)); }
    void OnOutputStarted(uint32_t time) override { add(QStringLiteral("OnOutputStarted %1").arg(time)); }
    void OnDInChanged(const TOutputSnapshot& snapshot) override
    {
        add("OnDInChanged");
        snapshots.push_back(snapshot);
    }
    void ShowTestResult() override { add("ShowTestResult"); }
    void SetStartButton(const QString& button, bool running) override
    {
        add(QStringLiteral("SetStartButton %1 %2").arg(button).arg(running));
    }
    void SetLoadButton(bool loaded) override { add(QStringLiteral("SetLoadButton %1").arg(loaded)); }
    void ApplyDeviceLimits() override { broadcasts_.push_back(className() + ":ApplyDeviceLimits"); }
    void OnMainsFrequency(uint32_t code, bool synchronised) override
    {
        broadcasts_.push_back(className() + QStringLiteral(":OnMainsFrequency %1 %2").arg(code).arg(synchronised));
    }

    std::vector<TOutputSnapshot> snapshots;

private:
    void add(const QString& call) { log_.push_back(QStringLiteral("%1:%2").arg(entry_.number).arg(call)); }
    WindowEntry entry_;
    Log& log_;
    Log& broadcasts_;
};

class RunScenario : public ::testing::Test, public LinkRig {
protected:
    void SetUp() override { widgetApplication(); }

    // Connects as the program does, with every window registered first.
    void boot(SimulatorConfig config)
    {
        for (const WindowEntry& entry : Windows) {
            windows[entry.number] = std::make_unique<RecordingWindow>(entry, log, broadcasts);
            registry.add(windows[entry.number].get());
        }
        connectLink(std::move(config), hosts, programFrames,
                    [this](const QString& text) { hosts.panels[2] = text; });
        if (HasFatalFailure())
            return;
        hosts.inputs = inputs.get();
        openLink();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(calibrationsDecoded, 1);
        log.clear();
        device->clearTrace();
    }

    void send(const Bytes& bytes) { ASSERT_EQ(sender->send(bytes.data(), bytes.size()), FT_OK); }

    // A module's start: it names itself active, then sends.
    void start(int module, const Bytes& command)
    {
        state.ActiveTestMode = module;
        send(command);
        runFor(20);
    }

    Bytes commandCodes() const { return device->trace().commandCodes(); }
    bool logged(const QString& entry) const { return std::find(log.begin(), log.end(), entry) != log.end(); }

    std::vector<DiscreteFrame*> programFrames;
    Log log;
    Log broadcasts;
    std::map<int, std::unique_ptr<RecordingWindow>> windows;
    RecordingHosts hosts;
};

// 150 V, half the full scale; the relay on input 1 picks up at 100 V.
constexpr uint32_t Amplitude150V = 0x80000000u;
constexpr uint32_t Amplitude50V = 0x2AAAAAABu;

RelaySettings overVoltageOnInput1()
{
    RelaySettings relay;
    relay.kind = RelayKind::OverVoltage;
    relay.input = 1;
    relay.pickUp = 100.0;
    relay.dropOut = 95.0;
    relay.operateMs = 30.0;
    return relay;
}

TEST_F(RunScenario, StartEchoInputEventAndStopReachTheActiveModule)
{
    SimulatorConfig config;
    config.relays = {overVoltageOnInput1()};
    boot(config);
    state.WatchedDIn = 0;

    // Start below the pick-up: the state report starts the simple relays' run.
    start(ModuleSimple, acCommand(cmdStartAc, Amplitude50V));
    EXPECT_EQ(int(state.GenerationState), genAc);
    EXPECT_TRUE(logged("3:SetStartButton BitBtnStart 1"));
    EXPECT_TRUE(logged("3:ShowOutputState 1"));
    EXPECT_FALSE(hosts.linkActionEnabled);

    // The level step, sent as the modules send theirs (through the shared
    // update, which counts what is to be confirmed): its echo carries the
    // device time of the change.
    TOutputBlock step;
    step.Amplitude[0] = Amplitude150V;
    step.Frequency[0] = step.Frequency[1] = 21474836; // 50 Hz
    ASSERT_EQ(update.sendAc(cmdSetAc, step, *sender), OutputUpdate::Result::Sent);
    runFor(100);
    const auto echoes = device->trace().messagesOfType(msgAcSet);
    ASSERT_EQ(echoes.size(), 1u);
    EXPECT_TRUE(logged(QStringLiteral("3:OnOutputStarted %1").arg(u32At(echoes[0].bytes, 1))));

    // The relay operates 30 ms later; the module gets the output then.
    const auto& snapshots = windows[ModuleSimple]->snapshots;
    ASSERT_EQ(snapshots.size(), 1u);
    EXPECT_EQ(snapshots[0].Ac.Amplitude[0], Amplitude150V);
    EXPECT_TRUE(state.DInState[0]);

    log.clear();
    send({cmdStop});
    runFor(50);
    EXPECT_EQ(int(state.GenerationState), genIdle);
    EXPECT_EQ(state.ActiveTestMode.load(), ModuleIdle);
    EXPECT_FALSE(update.inFlight());
    EXPECT_FALSE(update.pending());
    EXPECT_TRUE(hosts.linkActionEnabled);
    EXPECT_EQ(hosts.panels[2], protocolTexts()->Standby);
    EXPECT_TRUE(logged("3:SetStartButton BitBtnStart 0"));
    EXPECT_TRUE(logged("3:ShowOutputState 0"));
    EXPECT_TRUE(hosts.panels[3].startsWith(QStringLiteral("Время: "))) << hosts.panels[3].toStdString();
}

TEST_F(RunScenario, SilentTestSetEndsTheRunAfterSevenSecondsWithoutACommand)
{
    boot({});
    start(ModuleSimple, acCommand(cmdStartAc, Amplitude50V));
    ASSERT_EQ(int(state.GenerationState), genAc);
    device->setSilent(true);
    device->clearTrace();

    runFor(6950);
    EXPECT_EQ(int(state.GenerationState), genAc);
    runFor(150);
    EXPECT_EQ(int(state.GenerationState), genIdle);
    EXPECT_EQ(hosts.panels[2], QStringLiteral("Генерация остановлена: защита по времени."));
    EXPECT_TRUE(logged("3:SetStartButton BitBtnStart 0"));
    EXPECT_TRUE(commandCodes().empty()) << device->trace().dump();
}

// The port's writes fail for 10 s during a run while the initialisation is
// repeated every 2 s (the calibration retry): one box for all the failed
// writes. The test set ends the output on its own (its time protection);
// the stop the program answers with cannot be written, so no confirmation
// comes, and the run ends on the program's side 7 s later.
TEST_F(RunScenario, FailingWritesRaiseOneBoxAndAnUnconfirmedStopEndsTheRun)
{
    boot({});
    start(ModuleSimple, acCommand(cmdStartAc, Amplitude50V));
    ASSERT_EQ(int(state.GenerationState), genAc);
    log.clear();
    hosts.boxes.clear();

    device->setWritesFail(true);
    for (int retry = 0; retry < 5; ++retry) {
        writer->wake();
        ASSERT_TRUE(writer->step()); // woken
        ASSERT_TRUE(writer->step()); // the sequence
        runFor(2000);
    }
    ASSERT_EQ(device->trace().messagesOfType(msgTimeProtection).size(), 1u);
    EXPECT_EQ(hosts.boxes, (std::vector<QString>{QStringLiteral("Error: FT_Write 0xE2"),
                                                 protocolTexts()->StopByTime}));

    runFor(1000);
    EXPECT_EQ(int(state.GenerationState), genIdle);
    EXPECT_EQ(state.ActiveTestMode.load(), ModuleIdle);
    EXPECT_TRUE(logged("3:SetStartButton BitBtnStart 0"));
    EXPECT_EQ(hosts.panels[2], protocolTexts()->StopByTime);
    EXPECT_TRUE(hosts.linkActionEnabled);

    // The port works again: the run stays ended and no box follows.
    device->setWritesFail(false);
    writer->wake();
    ASSERT_TRUE(writer->step());
    ASSERT_TRUE(writer->step());
    runFor(15000);
    EXPECT_EQ(int(state.GenerationState), genIdle);
    EXPECT_EQ(hosts.boxes.size(), 2u);
}

// A stop the test set confirms ends the run at once, and the wait for the
// confirmation does not end a later run.
TEST_F(RunScenario, ConfirmedStopAfterTimeProtectionLeavesTheNextRunAlone)
{
    SimulatorConfig config;
    config.keepAliveIntervalMs = 0; // the host has nothing to answer and falls silent
    boot(config);
    start(ModuleSimple, acCommand(cmdStartAc, Amplitude50V));
    runFor(3500);
    ASSERT_EQ(device->trace().messagesOfType(msgTimeProtection).size(), 1u);
    EXPECT_EQ(int(state.GenerationState), genIdle);
    EXPECT_TRUE(logged("3:SetStartButton BitBtnStart 0"));

    // The next run: its level changes keep both sides talking (each echo a
    // life sign) past the 7 s that the confirmation was waited for.
    start(ModuleSimple, acCommand(cmdStartAc, Amplitude50V));
    ASSERT_EQ(int(state.GenerationState), genAc);
    for (uint32_t second = 0; second < 8; ++second) {
        send(acCommand(cmdSetAc, Amplitude50V + second + 1));
        runFor(1000);
    }
    EXPECT_EQ(int(state.GenerationState), genAc);
}

// A U amplitude ramp of 1000 words at one word per tick: over in 0.1 s,
// far below any relay's pick-up.
Bytes shortVoltageRamp()
{
    TOutputBlock from, to;
    to.Amplitude[0] = 1000;
    from.Frequency[0] = from.Frequency[1] = to.Frequency[0] = to.Frequency[1] = 21474836;
    Bytes ramp{cmdRampAc, 0x01};
    from.append(ramp);
    to.append(ramp);
    for (uint32_t rate : {40000u, 0u, 0u, 0u, 0u, 0u}) {
        const Bytes word = u32le(rate);
        ramp.insert(ramp.end(), word.begin(), word.end());
    }
    return ramp;
}

TEST_F(RunScenario, HardwareRampEndWithoutOperationStopsTheRun)
{
    boot({});
    start(ModuleSimple, shortVoltageRamp());
    runFor(400);

    const Bytes codes = commandCodes();
    ASSERT_EQ(codes.size(), 2u) << device->trace().dump();
    EXPECT_EQ(codes[1], cmdStop);
    EXPECT_EQ(int(state.GenerationState), genIdle);
    // The stop told the user the relay did not operate, and the mark is gone.
    ASSERT_EQ(hosts.boxes.size(), 1u);
    EXPECT_EQ(hosts.boxes[0], sharedTexts().RelayDontWork);
    EXPECT_FALSE(state.RelayNotOperated);
}

// Manual control does not tell the user about a ramp that ran to its end,
// so its mark is still set when the next run starts; that run must not end
// as "not operated" because of it.
TEST_F(RunScenario, ARampThatRanToItsEndInManualControlLeavesNoMarkOnTheNextRelayRun)
{
    SimulatorConfig config;
    config.relays = {overVoltageOnInput1()};
    boot(config);
    state.WatchedDIn = 0;

    start(ModuleManual, shortVoltageRamp());
    runFor(400);
    ASSERT_EQ(int(state.GenerationState), genIdle) << device->trace().dump();
    ASSERT_EQ(commandCodes().back(), cmdStop);
    EXPECT_TRUE(hosts.boxes.empty());

    // A simple-relay run above the pick-up: the relay operates, the module
    // stops the output.
    start(ModuleSimple, acCommand(cmdStartAc, Amplitude150V));
    runFor(100);
    ASSERT_EQ(windows[ModuleSimple]->snapshots.size(), 1u);
    send({cmdStop});
    runFor(50);
    EXPECT_EQ(int(state.GenerationState), genIdle);
    EXPECT_TRUE(hosts.boxes.empty()) << hosts.boxes.front().toStdString();
    EXPECT_FALSE(state.RelayNotOperated);
}

// Waveforms: the upload names the loaded module, its Start the running one;
// the run end returns to the loaded one, the waveform staying loaded.
struct WaveformCase {
    const char* name;
    uint8_t sampleState;
    int loaded;
    int running;
    bool startButtonOn; // only digigrams are started by the samples report
};

class WaveformRun : public RunScenario, public ::testing::WithParamInterface<WaveformCase> {};

TEST_P(WaveformRun, UploadStartAndRunEndMoveTheActiveModule)
{
    const WaveformCase& c = GetParam();
    SimulatorConfig config;
    config.sampleState = c.sampleState;
    boot(config);

    const uint32_t samples = 2000; // 0.2 s
    Bytes upload{cmdLoadSamples};
    const Bytes count = u32le(samples);
    upload.insert(upload.end(), count.begin(), count.end());
    for (uint32_t i = 0; i < samples; ++i)
        upload.insert(upload.end(), {0x00, 0x80, 0x00, 0x80});
    start(c.loaded, upload);
    runFor(50);
    EXPECT_EQ(int(state.GenerationState), c.sampleState);
    EXPECT_TRUE(logged(QStringLiteral("%1:SetLoadButton 1").arg(c.loaded)));
    EXPECT_EQ(state.ActiveTestMode.load(), c.loaded);

    start(c.running, {cmdStartSamples});
    EXPECT_EQ(state.ActiveTestMode.load(), c.running);
    EXPECT_EQ(logged(QStringLiteral("%1:SetStartButton BitBtnStart 1").arg(c.loaded)), c.startButtonOn);

    runFor(400);
    ASSERT_EQ(device->trace().messagesOfType(msgRunEnded).size(), 1u);
    EXPECT_EQ(state.ActiveTestMode.load(), c.loaded);
    EXPECT_TRUE(logged(QStringLiteral("%1:ShowTestResult").arg(c.loaded)));
    EXPECT_TRUE(hosts.panels[3].startsWith(QStringLiteral("Время: ")));
}

INSTANTIATE_TEST_SUITE_P(Modules, WaveformRun,
                         ::testing::Values(WaveformCase{"Digigrams", genWaveformDigigram, ModuleDigigramsLoaded,
                                                        ModuleDigigramsRunning, true},
                                           WaveformCase{"Harmonics", genWaveformHarmonic, ModuleHarmonicsLoaded,
                                                        ModuleHarmonicsRunning, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The configuration reply at connect: the voltage range sets the DC ratio
// and every module window clamps its fields, in the fixed order.
struct RangeCase {
    int voltageFullScale;
    float dcRatioU;
};

class VoltageRange : public RunScenario, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(VoltageRange, ConfigurationSetsTheDcRatioAndReachesTheWindowsInOrder)
{
    SimulatorConfig config;
    config.voltageFullScale = GetParam().voltageFullScale;
    boot(config);
    EXPECT_FLOAT_EQ(state.DcRatio[ChU].load(), GetParam().dcRatioU);

    Log limits;
    for (const QString& entry : broadcasts)
        if (entry.endsWith(":ApplyDeviceLimits"))
            limits.push_back(entry.section(u':', 0, 0));
    Log expected(ModuleRegistry::applyDeviceLimitsOrder().begin(), ModuleRegistry::applyDeviceLimitsOrder().end());
    EXPECT_EQ(limits, expected);
}

INSTANTIATE_TEST_SUITE_P(Ranges, VoltageRange, ::testing::Values(RangeCase{300, 1.0f}, RangeCase{125, 1.4f}),
                         [](const auto& info) {
                             return std::to_string(info.param.voltageFullScale) + "V_DcRatio"
                                    + paramNumber(info.param.dcRatioU);
                         });

TEST_F(RunScenario, SynchronisationBroadcastsThenAsksForTheMainsFrequency)
{
    SimulatorConfig config;
    config.syncCapable = true;
    boot(config);
    broadcasts.clear();

    send({cmdSyncOn});
    runFor(100);
    EXPECT_TRUE(hosts.syncIndicator);
    EXPECT_EQ(commandCodes(), (Bytes{cmdSyncOn, cmdQueryMainsFrequency}));
    const auto answers = device->trace().messagesOfType(msgMainsFrequency);
    ASSERT_EQ(answers.size(), 1u);
    const uint32_t code = u32At(answers[0].bytes, 1);

    Log expected;
    for (uint32_t sent : {0u, code})
        for (const QString& name : ModuleRegistry::mainsFrequencyOrder())
            expected.push_back(name + QStringLiteral(":OnMainsFrequency %1 1").arg(sent));
    EXPECT_EQ(broadcasts, expected);
}

// The calibration retry stopping when the record arrives is a matter of the
// link and its TimerCalibr; tests/device/LinkTest.cpp covers it there.

} // namespace

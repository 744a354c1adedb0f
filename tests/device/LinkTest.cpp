#include "device/DiscreteCommands.h"
#include "device/DeviceState.h"
#include "device/Link.h"
#include "device/LinkSender.h"
#include "device/OutputUpdate.h"
#include "device/Protocol.h"
#include "device/ThreadLoader.h"
#include "platform/Clock.h"
#include "simulator/VirtualTestSet.h"
#include "support/HangGuard.h"
#include "support/QtApp.h"
#include "support/TestPorts.h"
#include "support/ThreadTimes.h"

#include <gtest/gtest.h>

#include <QThread>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

// The whole link with its real threads on the real clock against the
// virtual test set: connect, initialisation, runs, device off, unplug,
// disconnect in the middle of traffic.
namespace {

class RecordingWindow : public LinkHost {
public:
    void onMessage(HandlerId id, const MessageParser&) override
    {
        EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
        handled.push_back(id);
    }
    void onLinkError(FtStatus status) override { linkErrors.push_back(status); }
    void showDeviceMessage(const QString& text, uint32_t) override { boxes.push_back(text); }
    void stopGenerationTimer() override { ++generationTimerStops; }
    void showErrorBox(const QString& text) override { boxes.push_back(text); }
    void onConnected(const QString& serialText) override { serialTexts.push_back(serialText); }
    void onDisconnected() override { ++disconnects; }
    void showLinkStatus(const QString& text, bool) override { statusTexts.push_back(text); }
    void beep(int frequency, int durationMs) override { beeps.push_back({frequency, durationMs}); }
    void onDOutStatesSent() override
    {
        EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
        ++dOutStatesSent;
    }

    int count(HandlerId id) const { return int(std::count(handled.begin(), handled.end(), id)); }

    std::vector<HandlerId> handled;
    std::vector<FtStatus> linkErrors;
    std::vector<QString> boxes;
    std::vector<QString> serialTexts;
    std::vector<QString> statusTexts;
    std::vector<std::pair<int, int>> beeps;
    int generationTimerStops = 0;
    int disconnects = 0;
    int dOutStatesSent = 0;
};

SimulatorConfig testSet()
{
    SimulatorConfig config;
    config.serialNumber = "2024007";
    config.calibration.AmplitudeCoef[0] = 0.95;
    config.calibration.TimeFactor = 1.01;
    return config;
}

struct LinkOnRealThreads : ::testing::Test {
    void SetUp() override { testApplication(); }

    bool waitFor(const std::function<bool()>& condition, int ms = HangGuardMs)
    {
        return processEventsUntil(condition, ms);
    }

    bool connectAndWaitReady()
    {
        return link.connectLink() && waitFor([&] { return state.DeviceReady && link.calibrationArrived(); });
    }

    std::unique_ptr<VirtualTestSet> device = VirtualTestSet::onSystemClock(testSet(), true);
    DeviceState state;
    OutputUpdate update;
    DiscreteConfig discrete;
    RecordingWindow window;
    Link link{*device, state, update, discrete, systemClock(), window};
};

TEST_F(LinkOnRealThreads, ConnectInitialisesAndLearnsTheCalibration)
{
    ASSERT_TRUE(connectAndWaitReady());
    EXPECT_EQ(window.serialTexts, std::vector<QString>{"S/N: 2024007"});
    EXPECT_DOUBLE_EQ(state.AmplitudeCoef[0], 0.95);
    EXPECT_DOUBLE_EQ(state.TimeFactor, 1.01);
    EXPECT_EQ(window.count(HandlerId::DecodeCalibrationBlock), 1);
    EXPECT_FALSE(link.calibrationTimer().enabled());

    // The calibration reply can overtake the end of the sequence.
    ASSERT_TRUE(waitFor([&] { return !device->trace().commandsWithCode(cmdSetDInStartMask).empty(); }));
    const auto codes = device->trace().commandCodes();
    const std::vector<uint8_t> init{cmdQueryConfiguration, cmdPoll, cmdIdentify, cmdQueryProtections, cmdCalibration,
                                    cmdQueryDIn, cmdSetDOut, cmdSetDOutLinks, cmdSetDOutProgram, cmdSetDInStopMask,
                                    cmdSetDInStartMask};
    EXPECT_NE(std::search(codes.begin(), codes.end(), init.begin(), init.end()), codes.end());
    EXPECT_TRUE(window.boxes.empty());
    // The window hears, on its own thread, that the output states went out.
    EXPECT_TRUE(waitFor([&] { return window.dOutStatesSent == 1; }));
}

TEST_F(LinkOnRealThreads, DisconnectInTheMiddleOfTrafficJoinsPromptly)
{
    SKIP_WITHOUT_THREAD_TIMES();
    ASSERT_TRUE(connectAndWaitReady());
    TOutputBlock block;
    block.Amplitude[ChU] = 0x40000000;
    std::vector<uint8_t> start{cmdStartAc};
    block.append(start);
    ASSERT_EQ(link.sender().send(start), FT_OK);
    ASSERT_TRUE(waitFor([&] { return state.GenerationState == genAc; }));

    // Main-thread updates race the reader's keep-alive answers and echoes.
    for (int i = 0; i < 200; ++i) {
        block.Amplitude[ChU] += 1000;
        update.sendAc(cmdSetAc, block, link.sender());
        QCoreApplication::processEvents();
    }
    // The link threads' pauses and waits are cut short, not waited out: the
    // main thread is held only while they get a core and end.
    const ThreadTimes times;
    link.disconnectLink();
    EXPECT_LT(times.blockedMs().count(), 1000);
    EXPECT_FALSE(link.isOpen());
    EXPECT_FALSE(device->isOpen());
    EXPECT_EQ(window.disconnects, 1);
    // Nothing queued by the closed connection reaches the window afterwards.
    const size_t handled = window.handled.size();
    waitFor([] { return false; }, 200);
    EXPECT_EQ(window.handled.size(), handled);
}

TEST_F(LinkOnRealThreads, DeviceSwitchedOffMidRunEndsTheRunAndComesBack)
{
    ASSERT_TRUE(connectAndWaitReady());
    std::vector<uint8_t> start{cmdStartDc, 0x00, 0x70, 0x00, 0x80};
    ASSERT_EQ(link.sender().send(start), FT_OK);
    ASSERT_TRUE(waitFor([&] { return state.GenerationState == genDc; }));

    device->switchOff();
    ASSERT_TRUE(waitFor([&] { return window.count(HandlerId::OnGenerationStopped) > 0; }));
    EXPECT_FALSE(state.DeviceReady);
    EXPECT_TRUE(link.isOpen());

    // The writer has gone back to polling; switched on, the test set is
    // initialised again.
    const int decodes = window.count(HandlerId::DecodeCalibrationBlock);
    device->switchOn();
    ASSERT_TRUE(waitFor([&] { return state.DeviceReady && window.count(HandlerId::DecodeCalibrationBlock) > decodes; }));
    link.disconnectLink();
}

TEST_F(LinkOnRealThreads, UnplugMidRunDisconnectsAndPlugInConnectsAgain)
{
    ASSERT_TRUE(connectAndWaitReady());
    std::vector<uint8_t> start{cmdStartDc, 0x00, 0x70, 0x00, 0x80};
    ASSERT_EQ(link.sender().send(start), FT_OK);
    ASSERT_TRUE(waitFor([&] { return state.GenerationState == genDc; }));

    device->unplug();
    link.onDeviceRemoved();
    EXPECT_FALSE(link.isOpen());
    EXPECT_FALSE(state.DeviceReady);
    EXPECT_EQ(window.beeps, (std::vector<std::pair<int, int>>{{300, 100}}));

    device->plugIn();
    link.onDeviceArrived();
    EXPECT_TRUE(link.isOpen());
    EXPECT_EQ(window.beeps.size(), 2u);
    ASSERT_TRUE(waitFor([&] { return state.DeviceReady && link.calibrationArrived(); }));
    link.disconnectLink();
}

TEST_F(LinkOnRealThreads, RemovalOfAnotherDeviceLeavesTheLinkAlone)
{
    ASSERT_TRUE(connectAndWaitReady());
    link.onDeviceRemoved();
    EXPECT_TRUE(link.isOpen());
    EXPECT_TRUE(window.beeps.empty());
    link.disconnectLink();
}

TEST_F(LinkOnRealThreads, FailedConnectIsSilent)
{
    device->unplug();
    EXPECT_FALSE(link.connectLink());
    EXPECT_FALSE(link.isOpen());
    EXPECT_TRUE(window.boxes.empty());
    EXPECT_EQ(window.disconnects, 1);
    link.onDeviceArrived();
    EXPECT_TRUE(window.beeps.empty());
}

// The test set behind a port whose line settings can be made to fail.
class LineSettingsPort : public ForwardingPort {
public:
    using ForwardingPort::ForwardingPort;
    FtStatus setBaudRate() override { return baudFails ? FT_INVALID_BAUD_RATE : FT_OK; }
    FtStatus setDataCharacteristics() override { return formatFails ? FT_IO_ERROR : FT_OK; }
    bool baudFails = false;
    bool formatFails = false;
};

// A failed line setting is reported by name, and the connect goes on.
TEST_F(LinkOnRealThreads, FailedLineSettingsAreReportedAndTheLinkStillComesUp)
{
    struct Case {
        bool baud, format;
        std::vector<QString> boxes;
    } const cases[] = {
        {true, false, {"Error: SetBaudRate!"}},
        {false, true, {"Error: SetDataCharacteristics!"}},
        {true, true, {"Error: SetBaudRate!", "Error: SetDataCharacteristics!"}},
        {false, false, {}},
    };
    for (const Case& c : cases) {
        LineSettingsPort port(*device);
        port.baudFails = c.baud;
        port.formatFails = c.format;
        DeviceState fresh;
        RecordingWindow own;
        Link other(port, fresh, update, discrete, systemClock(), own);
        ASSERT_TRUE(other.connectLink());
        EXPECT_EQ(own.boxes, c.boxes);
        EXPECT_EQ(own.serialTexts.size(), 1u);
        EXPECT_TRUE(waitFor([&] { return fresh.DeviceReady.load(); }));
        other.disconnectLink();
    }
}

// The test set behind a port whose next receive query fails with an I/O
// error and whose reset does not work, so the recovery cycles it.
class FlakyPort : public ForwardingPort {
public:
    using ForwardingPort::ForwardingPort;
    FtStatus queueStatus(size_t* rxBytes) override
    {
        if (failQuery.exchange(false)) {
            *rxBytes = 0;
            return FT_IO_ERROR;
        }
        return ForwardingPort::queueStatus(rxBytes);
    }
    FtStatus resetPort() override { return FT_IO_ERROR; }
    FtStatus cyclePort() override
    {
        ++cycles;
        return ForwardingPort::cyclePort();
    }
    std::atomic<bool> failQuery{false};
    std::atomic<int> cycles{0};
};

// A cycle reopens the device, which then knows nothing of the session: the
// link polls it and sends the whole initialisation again.
TEST_F(LinkOnRealThreads, CycledPortIsInitialisedAgain)
{
    FlakyPort port(*device);
    DeviceState fresh;
    RecordingWindow own;
    Link other(port, fresh, update, discrete, systemClock(), own);
    ASSERT_TRUE(other.connectLink());
    ASSERT_TRUE(waitFor([&] { return fresh.DeviceReady && other.calibrationArrived(); }));
    ASSERT_TRUE(waitFor([&] { return !device->trace().commandsWithCode(cmdSetDInStartMask).empty(); }));
    const size_t sequences = device->trace().commandsWithCode(cmdQueryConfiguration).size();

    port.failQuery = true;
    ASSERT_TRUE(waitFor([&] { return port.cycles.load() == 1; }));
    EXPECT_TRUE(waitFor([&] { return device->trace().commandsWithCode(cmdQueryConfiguration).size() > sequences; }));
    EXPECT_TRUE(waitFor([&] { return fresh.DeviceReady.load(); }));
    EXPECT_EQ(own.statusTexts.front(), QStringLiteral("IO ERROR"));
    other.disconnectLink();
}

// The test set behind a port that notes the order of the calls that clear
// it and of the polls.
class ClearingOrderPort : public ForwardingPort {
public:
    using ForwardingPort::ForwardingPort;
    FtStatus purge() override
    {
        note("purge");
        return ForwardingPort::purge();
    }
    FtStatus resetPort() override
    {
        note("reset");
        return ForwardingPort::resetPort();
    }
    FtStatus write(const uint8_t* data, size_t size, size_t* written) override
    {
        if (size == 1 && data[0] == cmdPoll)
            note("poll");
        return ForwardingPort::write(data, size, written);
    }
    std::vector<std::string> calls()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return calls_;
    }

private:
    void note(const char* call)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        calls_.push_back(call);
    }
    std::mutex mutex_;
    std::vector<std::string> calls_;
};

// Unplugged in the middle of an upload, the test set keeps waiting for the
// rest of the sample array and would take every poll as more samples. The
// connect clears the port before the first poll, so the link comes up.
TEST_F(LinkOnRealThreads, ReplugAfterAnUnplugInsideAnUploadComesUp)
{
    ClearingOrderPort port(*device);
    DeviceState fresh;
    RecordingWindow own;
    Link other(port, fresh, update, discrete, systemClock(), own);
    ASSERT_TRUE(other.connectLink());
    ASSERT_TRUE(waitFor([&] { return fresh.DeviceReady && other.calibrationArrived(); }));
    // 99 sample pairs announced, two sent.
    ASSERT_EQ(other.sender().send(std::vector<uint8_t>{cmdLoadSamples, 0x63, 0x00, 0x00, 0x00, 0x00, 0x40, 0x00,
                                                       0x80, 0x00, 0x40, 0x00, 0x80}),
              FT_OK);

    device->unplug();
    other.onDeviceRemoved();
    ASSERT_FALSE(other.isOpen());
    device->plugIn();
    const size_t before = port.calls().size();
    other.onDeviceArrived();
    ASSERT_TRUE(other.isOpen());
    EXPECT_TRUE(waitFor([&] { return fresh.DeviceReady && other.calibrationArrived(); }));
    const std::vector<std::string> calls = port.calls();
    ASSERT_GE(calls.size(), before + 3);
    EXPECT_EQ(std::vector<std::string>(calls.begin() + std::ptrdiff_t(before), calls.begin() + std::ptrdiff_t(before) + 3),
              (std::vector<std::string>{"purge", "reset", "poll"}));
    other.disconnectLink();
}

// The test set behind a port that counts its resets.
class ResetCountingPort : public ForwardingPort {
public:
    using ForwardingPort::ForwardingPort;
    FtStatus resetPort() override
    {
        ++resets;
        return ForwardingPort::resetPort();
    }
    std::atomic<int> resets{0};
};

// A write of the main thread (a module's level change, a menu command)
// that fails during a run starts the same recovery as a failed read: the
// status is named, the port reset and the output stopped. The test set
// here keeps no watch of its own, so nothing else would stop it.
TEST_F(LinkOnRealThreads, FailedWriteOfAnotherSenderStartsTheRecovery)
{
    SimulatorConfig config = testSet();
    config.keepAliveIntervalMs = 0;
    config.watchdogMs = 0;
    auto quiet = VirtualTestSet::onSystemClock(config, true);
    ResetCountingPort port(*quiet);
    DeviceState fresh;
    RecordingWindow own;
    Link other(port, fresh, update, discrete, systemClock(), own);
    ASSERT_TRUE(other.connectLink());
    ASSERT_TRUE(waitFor([&] { return fresh.DeviceReady && other.calibrationArrived(); }));
    // The writer's start-up sequence goes on after the calibration answer;
    // its last command must be out before a write is made to fail, or on a
    // loaded machine the writer's write would be the one that fails.
    ASSERT_TRUE(waitFor([&] { return !quiet->trace().commandsWithCode(cmdSetDInStartMask).empty(); }));
    ASSERT_EQ(other.sender().send(std::vector<uint8_t>{cmdStartDc, 0x00, 0x70, 0x00, 0x80}), FT_OK);
    ASSERT_TRUE(waitFor([&] { return fresh.GenerationState == genDc; }));
    const int resets = port.resets;

    quiet->failNextWriteOf(cmdQueryDIn);
    EXPECT_EQ(other.sender().send(std::vector<uint8_t>{cmdQueryDIn}), FT_IO_ERROR);
    ASSERT_TRUE(waitFor([&] { return !own.statusTexts.empty(); }));
    EXPECT_EQ(own.statusTexts.front(), QStringLiteral("IO ERROR"));
    EXPECT_EQ(port.resets, resets + 1);
    // The reset port carries the stop, and the test set confirms it.
    EXPECT_TRUE(waitFor([&] { return own.count(HandlerId::OnGenerationStopped) > 0; }));
    EXPECT_EQ(quiet->generationState(), genIdle);
    other.disconnectLink();
}

class WindowSteps : public LoaderHost {
public:
    void BeginUpload(uint32_t n) override { steps.push_back("begin " + std::to_string(n)); }
    void EndUpload() override { steps.push_back("end"); }
    void EnableStartControls() override { steps.push_back("start"); }
    void ShowWriteError() override { steps.push_back("error"); }
    std::vector<std::string> steps;
};

class HalfSecondOfSine : public LoaderSource {
public:
    double runTime() const override { return 0.5; }
    double tick() const override { return 0.0001; }
    std::array<double, 2> ratios() const override { return {1.0, 1.0}; }
    std::shared_ptr<const CurveValues> setCurve(int) const override
    {
        return std::make_shared<const CurveValues>(5000, 10.0);
    }
    std::vector<RegimeRecord> regimes() const override { return {}; }
};

// The upload waits for its first window step, which the main thread has not
// run yet, when the disconnect comes: the upload gives up, is joined before
// the port closes, and its closing steps run afterwards, so the main window
// it disabled is enabled again.
TEST_F(LinkOnRealThreads, DisconnectDuringAnUploadWaitsForItAndRunsItsClosingSteps)
{
    ASSERT_TRUE(connectAndWaitReady());
    WindowSteps steps;
    HalfSecondOfSine source;
    ASSERT_TRUE(link.startUpload(TThreadLoader::KindHarmonics, source, steps));
    link.disconnectLink();
    EXPECT_FALSE(link.uploadRunning());
    EXPECT_FALSE(device->isOpen());
    EXPECT_EQ(steps.steps, (std::vector<std::string>{"end", "start"}));
    EXPECT_EQ(device->loadedSampleCount(), 0u);
}

// A finished upload's closing steps are its own: a later disconnect adds none.
TEST_F(LinkOnRealThreads, DisconnectAfterAFinishedUploadRunsNoWindowStep)
{
    ASSERT_TRUE(connectAndWaitReady());
    WindowSteps steps;
    HalfSecondOfSine source;
    ASSERT_TRUE(link.startUpload(TThreadLoader::KindHarmonics, source, steps));
    ASSERT_TRUE(waitFor([&] { return !link.uploadRunning(); }));
    link.disconnectLink();
    EXPECT_EQ(steps.steps, (std::vector<std::string>{"begin 4998", "end"}));
}

// A second upload while one runs would replace the running thread: it is
// refused with a beep, and the first goes on to its end.
TEST_F(LinkOnRealThreads, SecondUploadWhileOneRunsIsRefused)
{
    ASSERT_TRUE(connectAndWaitReady());
    WindowSteps first, second;
    HalfSecondOfSine source;
    ASSERT_TRUE(link.startUpload(TThreadLoader::KindHarmonics, source, first));
    // The first waits for its BeginUpload on this thread: it is still running.
    EXPECT_FALSE(link.startUpload(TThreadLoader::KindHarmonics, source, second));
    EXPECT_EQ(window.beeps, (std::vector<std::pair<int, int>>{{100, 100}}));
    ASSERT_TRUE(waitFor([&] { return !link.uploadRunning() && state.GenerationState == genWaveformDigigram; }));
    EXPECT_EQ(first.steps, (std::vector<std::string>{"begin 4998", "end"}));
    EXPECT_TRUE(second.steps.empty());
    EXPECT_EQ(device->trace().commandsWithCode(cmdLoadSamples).size(), 1u);
    link.disconnectLink();
}

// An upload started with the link closed winds up on its own thread; a link
// destroyed meanwhile joins it instead of destroying a running thread, and
// touches no window on the way out.
TEST_F(LinkOnRealThreads, LinkDestroyedWhileAnUploadWindsUpJoinsIt)
{
    WindowSteps steps;
    HalfSecondOfSine source;
    auto closed = std::make_unique<Link>(*device, state, update, discrete, systemClock(), window);
    ASSERT_TRUE(closed->startUpload(TThreadLoader::KindHarmonics, source, steps));
    EXPECT_TRUE(closed->uploadRunning());
    closed.reset();
    EXPECT_TRUE(steps.steps.empty());
}

TEST_F(LinkOnRealThreads, UploadRunsItsWindowStepsOnTheMainThread)
{
    ASSERT_TRUE(connectAndWaitReady());
    WindowSteps steps;
    HalfSecondOfSine source;
    link.startUpload(TThreadLoader::KindHarmonics, source, steps);
    ASSERT_TRUE(waitFor([&] { return !link.uploadRunning() && state.GenerationState == genWaveformDigigram; }));
    EXPECT_EQ(steps.steps, (std::vector<std::string>{"begin 4998", "end"}));
    EXPECT_EQ(device->loadedSampleCount(), 4998u);
    link.disconnectLink();
}

} // namespace

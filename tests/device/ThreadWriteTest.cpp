#include "device/DeviceState.h"
#include "device/DiscreteCommands.h"
#include "device/LinkSender.h"
#include "device/MessageParser.h"
#include "device/Protocol.h"
#include "device/ThreadWrite.h"
#include "platform/ModuleTimer.h"
#include "platform/VirtualClock.h"
#include "simulator/VirtualTestSet.h"
#include "support/HangGuard.h"
#include "support/TestPorts.h"
#include "support/WakeOnlyClock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

// The writer's steps against the virtual test set on the virtual clock, with
// the reader's parser fed every millisecond and the main window's
// calibration retry timer, so that the whole exchange runs as in the program.
namespace {

using Bytes = std::vector<uint8_t>;
constexpr uint64_t Ms = 1000; // microseconds

Bytes u32le(uint32_t v)
{
    return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}

// The test set's port with two knobs the test set itself lacks: it can make
// the test set swallow its answer to the calibration read, and it lets a
// test act in the middle of the writer's pass.
class TapPort : public ForwardingPort {
public:
    explicit TapPort(VirtualTestSet& device) : ForwardingPort(device), device_(device) {}
    FtStatus write(const uint8_t* data, size_t size, size_t* written) override
    {
        ++writes;
        const bool withhold = withholdCalibration && size == 2 && data[0] == cmdCalibration && data[1] == calibRead;
        if (withhold)
            device_.setSilent(true);
        const FtStatus status = ForwardingPort::write(data, size, written);
        if (withhold)
            device_.setSilent(false);
        if (afterWrite)
            afterWrite(data, size);
        return status;
    }

    bool withholdCalibration = false;
    std::function<void(const uint8_t*, size_t)> afterWrite;
    int writes = 0;

private:
    // The silencing knob is the test set's own, not the port's.
    VirtualTestSet& device_;
};

Bytes programBytes(const TDOutProgram& p)
{
    Bytes b{cmdSetDOutProgram, p.Edge1Mask, p.Edge2Mask};
    for (uint32_t t : p.Edge1Ticks) {
        const Bytes w = u32le(t);
        b.insert(b.end(), w.begin(), w.end());
    }
    for (uint32_t t : p.Edge2Ticks) {
        const Bytes w = u32le(t);
        b.insert(b.end(), w.begin(), w.end());
    }
    return b;
}

const Bytes ZeroProgram = [] {
    Bytes b(67, 0);
    b[0] = cmdSetDOutProgram;
    return b;
}();

// The sequence a test set with everything at its defaults receives.
const std::vector<Bytes> DefaultSequence{
    {cmdQueryConfiguration}, {cmdPoll}, {cmdIdentify}, {cmdQueryProtections}, {cmdCalibration, calibRead},
    {cmdQueryDIn}, {cmdSetDOut, 0x00}, {cmdSetDOutLinks, 0, 0, 0, 0}, ZeroProgram, {cmdSetDInStopMask, 0x00},
    {cmdSetDInStartMask, 0x00},
};

class Writer : public ::testing::Test, public ParserSink, public WriterHost {
protected:
    void SetUp() override { boot({}); }

    void boot(SimulatorConfig config)
    {
        device = std::make_unique<VirtualTestSet>(clock, std::move(config));
        port = std::make_unique<TapPort>(*device);
        ASSERT_EQ(port->open(), FT_OK);
        sender = std::make_unique<LinkSender>(*port);
        parser = std::make_unique<MessageParser>(state);
        writer = std::make_unique<ThreadWrite>(*sender, state, discrete, clock, *this);
        timerCalibr = std::make_unique<ModuleTimer>(clock, ThreadWrite::CalibrationRetryMs);
        timerCalibr->onTimer = [this] {
            ++timerTicks;
            if (!writer->onCalibrationTimer(calibrationArrived))
                timerCalibr->setEnabled(false);
        };
        state.LinkOpen = true;
        pumpId = clock.scheduleAfter(Ms, [this] { pump(); });
    }

    void TearDown() override { clock.cancel(pumpId); }

    // The reader: every millisecond, parse what has arrived.
    void pump()
    {
        size_t count = 0;
        if (port->queueStatus(&count) == FT_OK && count > 0) {
            Bytes buffer(count);
            size_t got = 0;
            port->read(buffer.data(), count, &got);
            parser->feed(buffer.data(), got, clock.tickCount(), *this);
        }
        pumpId = clock.scheduleAfter(Ms, [this] { pump(); });
    }

    // --- ParserSink
    void handOver(HandlerId id) override
    {
        if (id == HandlerId::DecodeCalibrationBlock)
            calibrationArrived = true; // TimerCalibr's Tag := 1
    }
    FtStatus write(const uint8_t* data, size_t size) override { return sender->send(data, size); }
    void showBox(const QString& text, uint32_t) override { readerBoxes.push_back(text); }
    void wakeWriter() override { writer->wake(); }
    void stopGenerationTimer() override {}
    void clearUpdateInFlight() override {}
    void sleep(uint32_t ms) override { clock.sleep(ms); }
    void echoStep(uint8_t) override {}

    // --- WriterHost
    void enableCalibrationTimer() override
    {
        ++timerEnables;
        timerCalibr->setEnabled(true);
    }
    void showErrorBox(const QString& text) override { boxes.push_back(text); }
    // The commands written so far each time the output states count as shown.
    void dOutStatesSent() override { dOutShownAfter.push_back(commands().size()); }

    void runUntilMs(uint64_t ms)
    {
        while (clock.nowUs() < ms * Ms)
            ASSERT_TRUE(writer->step());
    }

    std::vector<Bytes> commands(uint64_t fromMs = 0, uint64_t toMs = UINT64_MAX / Ms) const
    {
        std::vector<Bytes> out;
        const ByteTrace trace = device->trace();
        for (const auto& c : trace.commands())
            if (c.timeUs >= fromMs * Ms && c.timeUs < toMs * Ms)
                out.push_back(c.bytes());
        return out;
    }
    // Host times (ms) at which commands of a code arrived.
    std::vector<uint64_t> timesOf(uint8_t code) const
    {
        std::vector<uint64_t> out;
        for (const auto& c : device->trace().commandsWithCode(code))
            out.push_back(c.timeUs / Ms);
        return out;
    }
    // Host times (us) of the writes of a one-byte command as the USB side
    // took them, whether or not the test set was on to act on them.
    std::vector<uint64_t> writesOf(uint8_t code) const
    {
        std::vector<uint64_t> out;
        const ByteTrace trace = device->trace();
        for (const auto& chunk : trace.chunks())
            if (chunk.direction == ByteTrace::Direction::HostToDevice && chunk.bytes == Bytes{code})
                out.push_back(chunk.timeUs);
        return out;
    }
    std::vector<uint64_t> timesUsOf(uint8_t code) const
    {
        std::vector<uint64_t> out;
        for (const auto& c : device->trace().commandsWithCode(code))
            out.push_back(c.timeUs);
        return out;
    }

    VirtualClock clock; // first: it outlives everything scheduled on it
    DeviceState state;
    DiscreteConfig discrete;
    std::unique_ptr<VirtualTestSet> device;
    std::unique_ptr<TapPort> port;
    std::unique_ptr<LinkSender> sender;
    std::unique_ptr<MessageParser> parser;
    std::unique_ptr<ThreadWrite> writer;
    std::unique_ptr<ModuleTimer> timerCalibr;
    VirtualClock::EventId pumpId = 0;
    bool calibrationArrived = false;
    int timerEnables = 0;
    int timerTicks = 0;
    std::vector<QString> boxes;
    std::vector<size_t> dOutShownAfter;
    std::vector<QString> readerBoxes;
};

std::vector<Bytes> withPoll(const std::vector<Bytes>& sequence)
{
    std::vector<Bytes> out{{cmdPoll}};
    out.insert(out.end(), sequence.begin(), sequence.end());
    return out;
}

TEST_F(Writer, SilentTestSetGetsOnePollASecondAndNothingElse)
{
    device->setSilent(true);
    runUntilMs(6000);
    EXPECT_EQ(commands(), std::vector<Bytes>(6, Bytes{cmdPoll}));
    EXPECT_EQ(timesUsOf(cmdPoll), (std::vector<uint64_t>{0, 1000 * Ms, 2000 * Ms, 3000 * Ms, 4000 * Ms, 5000 * Ms}));
    EXPECT_EQ(writer->phase(), ThreadWrite::Phase::Polling);
    EXPECT_FALSE(state.DeviceReady.load());
    EXPECT_EQ(timerEnables, 0);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(writer->sequencesSent(), 0u);
}

TEST_F(Writer, ClosedLinkSendsNothingAndWaits)
{
    state.LinkOpen = false;
    runUntilMs(3000);
    EXPECT_TRUE(commands().empty());
    EXPECT_EQ(port->writes, 0);
    EXPECT_EQ(writer->phase(), ThreadWrite::Phase::Waiting);
}

struct SequenceCase {
    const char* name;
    TProtectionCommand protection;
    uint8_t dOut;
    std::array<uint8_t, 4> links;
    TDOutProgram program;
    uint8_t stopMask, startMask;
    std::vector<Bytes> expected;
};

TDOutProgram someProgram()
{
    TDOutProgram p;
    p.Edge1Mask = 0x05;
    p.Edge2Mask = 0x81;
    for (int i = 0; i < 8; ++i) {
        p.Edge1Ticks[i] = 0x01020304u * uint32_t(i + 1);
        p.Edge2Ticks[i] = 0xA0000000u + uint32_t(i);
    }
    return p;
}

std::vector<SequenceCase> sequenceCases()
{
    std::vector<SequenceCase> cases;
    cases.push_back({"defaults", {}, 0, {0, 0, 0, 0}, {}, 0, 0, DefaultSequence});

    SequenceCase third{"third protection mask only", {}, 0, {0, 0, 0, 0}, {}, 0, 0, DefaultSequence};
    third.protection.Mask[2] = 0x40;
    third.expected[3] = {cmdSetProtections, 0x00, 0x00, 0x40};
    cases.push_back(third);

    SequenceCase all{"everything set", {}, 0xA5, {0x01, 0x02, 0x0C, 0xF0}, someProgram(), 0x11, 0x82, {}};
    all.protection.Mask[0] = 0x07;
    all.protection.Mask[1] = 0x80;
    all.expected = {{cmdQueryConfiguration}, {cmdPoll}, {cmdIdentify}, {cmdSetProtections, 0x07, 0x80, 0x00},
                    {cmdCalibration, calibRead}, {cmdQueryDIn}, {cmdSetDOut, 0xA5},
                    {cmdSetDOutLinks, 0x01, 0x02, 0x0C, 0xF0}, programBytes(someProgram()),
                    {cmdSetDInStopMask, 0x11}, {cmdSetDInStartMask, 0x82}};
    cases.push_back(all);
    return cases;
}

class WriterSequence : public Writer, public ::testing::WithParamInterface<SequenceCase> {};

// The test set answers the first poll; one pause later the sequence goes out
// whole, in its order, and, since the calibration record comes, only once.
TEST_P(WriterSequence, InitialisationBytesInOrder)
{
    const SequenceCase& c = GetParam();
    state.setProtectionCommand(c.protection);
    discrete.setDOut(c.dOut);
    discrete.setDOutLinks(c.links);
    discrete.setDOutProgram(c.program);
    discrete.setDInStopMask(c.stopMask);
    discrete.setDInStartMask(c.startMask);

    runUntilMs(10000);
    EXPECT_EQ(commands(), withPoll(c.expected)) << device->trace().dump();
    EXPECT_EQ(commands(1000, 1001), c.expected); // all at once, one poll pause after the answer
    EXPECT_EQ(writer->sequencesSent(), 1u);
    EXPECT_TRUE(state.DeviceReady.load());
    EXPECT_FALSE(state.IdentificationPending.load()); // the identification was taken
    EXPECT_TRUE(calibrationArrived);
    EXPECT_EQ(timerEnables, 1);
    EXPECT_EQ(timerTicks, 1); // its first tick finds the record there and stops it
    EXPECT_FALSE(timerCalibr->enabled());
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(device->protections(), c.protection);
    EXPECT_EQ(device->dOutProgram(), c.program);
    EXPECT_EQ(device->dOutLinks(), c.links);
    EXPECT_EQ(device->dInStopMask(), c.stopMask);
    EXPECT_EQ(device->dInStartMask(), c.startMask);
    // The output states count as shown right after they went out (poll, then
    // the first seven commands of the sequence).
    EXPECT_EQ(dOutShownAfter, (std::vector<size_t>{1 + 7}));
}

INSTANTIATE_TEST_SUITE_P(Writer, WriterSequence, ::testing::ValuesIn(sequenceCases()),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (!isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

TEST_F(Writer, CalibrationRetryEveryTwoSecondsUntilTheRecordComes)
{
    port->withholdCalibration = true;
    runUntilMs(8500);
    EXPECT_EQ(timesOf(cmdQueryConfiguration), (std::vector<uint64_t>{1000, 3000, 5000, 7000}));
    // Every retry is the whole sequence again, and no poll comes in between.
    std::vector<Bytes> expected{{cmdPoll}};
    for (int i = 0; i < 4; ++i)
        expected.insert(expected.end(), DefaultSequence.begin(), DefaultSequence.end());
    EXPECT_EQ(commands(), expected);
    EXPECT_FALSE(calibrationArrived);
    EXPECT_TRUE(timerCalibr->enabled());

    port->withholdCalibration = false;
    runUntilMs(20000);
    EXPECT_EQ(timesOf(cmdQueryConfiguration), (std::vector<uint64_t>{1000, 3000, 5000, 7000, 9000}));
    EXPECT_TRUE(calibrationArrived);
    EXPECT_FALSE(timerCalibr->enabled());
    EXPECT_EQ(writer->sequencesSent(), 5u);
    EXPECT_EQ(writer->phase(), ThreadWrite::Phase::Waiting);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(Writer, DeviceOffGoesBackToPollingAndSwitchingOnInitialisesAgain)
{
    bool readyWhileOff = true;
    clock.scheduleAt(2500 * Ms, [this] { device->switchOff(); });
    clock.scheduleAt(4000 * Ms, [&] { readyWhileOff = state.DeviceReady; });
    clock.scheduleAt(5200 * Ms, [this] { device->switchOn(); });
    runUntilMs(12000);
    EXPECT_FALSE(readyWhileOff);
    EXPECT_TRUE(state.DeviceReady.load());

    // The first poll, the poll of the sequence at 1000 ms, then polling from
    // the moment the reader saw msgDeviceOff, once a second, until a poll
    // finds the test set on again.
    const auto polls = writesOf(cmdPoll);
    ASSERT_EQ(polls.size(), 7u) << device->trace().dump();
    EXPECT_EQ(polls[1], 1000 * Ms);
    EXPECT_GE(polls[2], 2500 * Ms);
    EXPECT_LE(polls[2], 2502 * Ms);
    for (size_t i = 3; i < 6; ++i)
        EXPECT_EQ(polls[i], polls[i - 1] + 1000 * Ms);
    const uint64_t answered = polls[5]; // the first after 5200 ms
    EXPECT_EQ(polls[6], answered + 1000 * Ms); // the sequence's own

    // While it was off the test set acted on nothing; then one sequence,
    // one poll pause after the answered poll.
    EXPECT_TRUE(commands(1001, answered / Ms).empty());
    EXPECT_EQ(commands(answered / Ms), withPoll(DefaultSequence));
    EXPECT_EQ(timesUsOf(cmdQueryConfiguration), (std::vector<uint64_t>{1000 * Ms, answered + 1000 * Ms}));
    EXPECT_EQ(writer->sequencesSent(), 2u);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(Writer, ModelNotSupportedGoesBackToPolling)
{
    SimulatorConfig config;
    config.modelSupported = false;
    clock.cancel(pumpId);
    boot(config);
    runUntilMs(1500);
    // The sequence went out at 1000 ms; the refusal cleared DeviceReady and
    // woke the writer, which asks again at once, now with the identification.
    EXPECT_EQ(commands(0, 1001), withPoll(DefaultSequence));
    const auto identifications = timesUsOf(cmdIdentify);
    ASSERT_EQ(identifications.size(), 2u);
    EXPECT_GT(identifications[1], 1000 * Ms);
    EXPECT_LE(identifications[1], 1002 * Ms);
    EXPECT_FALSE(state.DeviceReady.load());
}

// An unsupported model answers every poll: it is told once, stays not
// ready and gets no initialisation, until a supported model identifies
// itself behind the same port.
TEST_F(Writer, UnsupportedModelIsToldOnceAndStaysNotReadyUntilTheModelChanges)
{
    SimulatorConfig config;
    config.modelSupported = false;
    clock.cancel(pumpId);
    boot(config);
    runUntilMs(12000);
    EXPECT_EQ(readerBoxes, std::vector<QString>{QStringLiteral("Эта модель не поддерживается программой.")});
    EXPECT_FALSE(state.DeviceReady.load());
    EXPECT_EQ(writer->sequencesSent(), 1u);
    EXPECT_EQ(timesOf(cmdQueryConfiguration).size(), 1u);
    // Asked once a second.
    const auto identifications = timesUsOf(cmdIdentify);
    ASSERT_GE(identifications.size(), 10u);
    EXPECT_EQ(identifications.back() - identifications[identifications.size() - 2], 1000 * Ms);

    device->setModelSupported(true);
    runUntilMs(15000);
    EXPECT_TRUE(state.DeviceReady.load());
    EXPECT_FALSE(state.ModelNotSupported.load());
    EXPECT_EQ(writer->sequencesSent(), 2u);
    EXPECT_EQ(readerBoxes.size(), 1u);
}

// Two wake-ups while the writer is busy sending: one more pass, not zero, not two.
TEST_F(Writer, WakeDuringAPassGivesExactlyOneMorePass)
{
    bool woken = false;
    port->afterWrite = [&](const uint8_t* data, size_t size) {
        if (!woken && size == 1 && data[0] == cmdQueryDIn) {
            woken = true;
            writer->wake();
            writer->wake();
        }
    };
    runUntilMs(12000);
    EXPECT_TRUE(woken);
    EXPECT_EQ(timesOf(cmdQueryConfiguration), (std::vector<uint64_t>{1000, 1000}));
    std::vector<Bytes> expected = withPoll(DefaultSequence);
    expected.insert(expected.end(), DefaultSequence.begin(), DefaultSequence.end());
    EXPECT_EQ(commands(), expected);
    EXPECT_EQ(writer->sequencesSent(), 2u);
}

TEST_F(Writer, WakeWhileWaitingRunsTheSequenceOnce)
{
    runUntilMs(4000);
    ASSERT_EQ(writer->sequencesSent(), 1u);
    clock.scheduleAt(4200 * Ms, [this] { writer->wake(); });
    runUntilMs(9000);
    EXPECT_EQ(timesOf(cmdQueryConfiguration), (std::vector<uint64_t>{1000, 4200}));
}

struct FailureCase {
    const char* name;
    bool protections;
    bool failAll;
    std::vector<QString> boxes;
    size_t commandsReceived; // of the sequence
};

// A failed write raises its box and the sequence goes on. While the port
// keeps failing, one box stands for every command that fails after it.
TEST_F(Writer, FailedWritesOfTheSequenceRaiseTheirBoxesAndItGoesOn)
{
    const FailureCase cases[] = {
        {"every write fails, masks set", true, true, {"Error: FT_Write 0xE2"}, 0},
        {"every write fails, no masks", false, true, {"Error: FT_Write 0xE2"}, 0},
        {"first write fails", false, false, {"Error: FT_Write 0xE2"}, 10},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        clock.cancel(pumpId);
        boot({});
        state.DeviceReady = false;
        boxes.clear();
        TProtectionCommand protection;
        if (c.protections)
            protection.Mask[0] = 0x01;
        state.setProtectionCommand(protection);

        ASSERT_TRUE(writer->step()); // the poll and its pause: the test set answered
        ASSERT_TRUE(state.DeviceReady.load());
        if (c.failAll)
            device->setWritesFail(true);
        else
            device->failNextWrite();
        const uint64_t from = clock.nowUs() / Ms;
        ASSERT_TRUE(writer->step());
        device->setWritesFail(false);
        EXPECT_EQ(boxes, c.boxes);
        EXPECT_EQ(commands(from).size(), c.commandsReceived);
        if (!c.failAll) {
            EXPECT_EQ(commands(from), std::vector<Bytes>(DefaultSequence.begin() + 1, DefaultSequence.end()));
        }
        EXPECT_EQ(timerEnables > 0, true); // the sequence ends as usual
        timerEnables = 0;
    }
}

// Each command of the sequence, failing alone, names itself in its box.
TEST_F(Writer, EachFailedCommandOfTheSequenceNamesItself)
{
    const std::vector<QString> texts{
        "Error: FT_Write 0xE2", QStringLiteral("Error: FT_Write 0x0D №2"), "Error: FT_Write 0x0F test",
        "Error: FT_Write 0x2D", "Error: FT_Write 0x0B", "Error: FT_Write 0xF2 test", "Writing (0x03) - failed!",
        "Writing (0x21) - failed!", "Writing (0x22) - failed!", "Writing (0x23) - failed!",
        "Writing (0x24) - failed!",
    };
    for (bool masks : {false, true})
        for (size_t failing = 0; failing < texts.size(); ++failing) {
            SCOPED_TRACE(QStringLiteral("write %1%2").arg(failing).arg(masks ? ", masks set" : "").toStdString());
            clock.cancel(pumpId);
            boot({});
            state.DeviceReady = false;
            boxes.clear();
            TProtectionCommand protection;
            if (masks)
                protection.Mask[0] = 0x01;
            state.setProtectionCommand(protection);
            ASSERT_TRUE(writer->step()); // the poll and its pause: the test set answered
            ASSERT_TRUE(state.DeviceReady.load());

            int written = 0;
            if (failing == 0)
                device->failNextWrite();
            port->afterWrite = [&](const uint8_t*, size_t) {
                if (++written == int(failing))
                    device->failNextWrite();
            };
            ASSERT_TRUE(writer->step());
            port->afterWrite = nullptr;
            QString expected = texts[failing];
            if (failing == 3 && masks)
                expected = QStringLiteral("Error: FT_Write 0x2C");
            EXPECT_EQ(boxes, std::vector<QString>{expected});
        }
}

TEST_F(Writer, FailedPollIsNotShownAndPollingGoesOn)
{
    device->setWritesFail(true);
    runUntilMs(3000);
    EXPECT_EQ(port->writes, 3);
    EXPECT_EQ(sender->FtStatus.load(), FT_IO_ERROR);
    EXPECT_TRUE(boxes.empty());
    device->setWritesFail(false);
    runUntilMs(5000);
    EXPECT_EQ(commands(), withPoll(DefaultSequence));
    EXPECT_EQ(timesOf(cmdQueryConfiguration), std::vector<uint64_t>{4000});
}

// The device goes away in the middle of the sequence: the rest is not sent
// and raises no box (a sender writes only while the test set is ready).
TEST_F(Writer, SequenceStopsSendingWhenTheTestSetIsNoLongerReady)
{
    port->afterWrite = [&](const uint8_t* data, size_t size) {
        if (size == 2 && data[0] == cmdCalibration)
            state.DeviceReady = false;
    };
    ASSERT_TRUE(writer->step());
    ASSERT_TRUE(writer->step());
    EXPECT_EQ(commands(1000), std::vector<Bytes>(DefaultSequence.begin(), DefaultSequence.begin() + 5));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(Writer, TerminateEndsTheLoop)
{
    runUntilMs(1500);
    writer->terminate();
    EXPECT_FALSE(writer->step());
    EXPECT_TRUE(writer->terminated());
    const size_t sent = commands().size();
    writer->run(); // returns at once
    EXPECT_EQ(commands().size(), sent);
}

TEST_F(Writer, CalibrationTimerStopsItselfWhenTheLinkIsDown)
{
    struct Case {
        bool arrived, linkOpen, ready, keep;
    };
    const Case cases[] = {
        {false, true, true, true}, {true, true, true, false}, {false, false, true, false}, {false, true, false, false},
    };
    for (const Case& c : cases) {
        state.LinkOpen = c.linkOpen;
        state.DeviceReady = c.ready;
        EXPECT_EQ(writer->onCalibrationTimer(c.arrived), c.keep);
    }
}

// The program's way: run() in a thread of its own on the real clock; a
// disconnect (terminate and wake) ends it at once, cutting short the poll
// pause or the wait it is in. The clock's waits last longer than the test
// waits, so the thread can only have ended by being woken.
struct NullHost : WriterHost {
    void enableCalibrationTimer() override { ++enables; }
    void showErrorBox(const QString&) override {}
    std::atomic<int> enables{0};
};

TEST(WriterThread, TerminateEndsARealThreadPromptly)
{
    for (bool ready : {false, true}) {
        SCOPED_TRACE(ready ? "waiting" : "polling");
        LinePort port;
        LinkSender sender(port);
        DeviceState state;
        DiscreteConfig discrete;
        NullHost host;
        WakeOnlyClock clock;
        state.LinkOpen = true;
        state.DeviceReady = ready;
        ThreadWrite writer(sender, state, discrete, clock, host);
        std::atomic<bool> ended{false};
        std::thread thread([&] {
            writer.run();
            ended = true;
        });
        // In its poll pause, or waiting after the sequence.
        EXPECT_TRUE(waitUntil([&] { return clock.begun() == 1; }));
        writer.terminate();
        EXPECT_TRUE(waitUntil([&] { return ended.load(); }));
        thread.join();
        EXPECT_EQ(clock.begun(), 1);
        EXPECT_EQ(clock.ranOut(), 0);
        EXPECT_EQ(port.writes.load(), ready ? 11 : 1); // one poll, or one sequence
        EXPECT_EQ(host.enables.load(), ready ? 1 : 0);
    }
}

TEST(WriterThread, NamesCountUp)
{
    LinePort port;
    LinkSender sender(port);
    DeviceState state;
    DiscreteConfig discrete;
    NullHost host;
    ThreadWrite first(sender, state, discrete, systemClock(), host);
    ThreadWrite second(sender, state, discrete, systemClock(), host);
    EXPECT_TRUE(first.threadName().startsWith("ThreadWrite"));
    EXPECT_EQ(second.threadName().mid(11).toInt(), first.threadName().mid(11).toInt() + 1);
}

} // namespace

#include "common/OutputRecords.h"
#include "device/DeviceState.h"
#include "device/LinkSender.h"
#include "device/OutputUpdate.h"
#include "device/Protocol.h"
#include "device/ProtocolTexts.h"
#include "device/ThreadRead.h"
#include "platform/VirtualClock.h"
#include "simulator/VirtualTestSet.h"
#include "support/TestPorts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// The reader's steps against the virtual test set on the virtual clock, with
// a host that runs the handlers inline and records them, and the real send
// path and update flags: what the reader hands over, and which bytes the
// test set receives from it and when.
namespace {

using Bytes = std::vector<uint8_t>;
constexpr uint64_t Ms = 1000; // microseconds

// The test set as the reader's port, with reads that can be made to fail
// while the queue query still works (the test set itself fails both).
class FaultPort : public ForwardingPort {
public:
    using ForwardingPort::ForwardingPort;
    FtStatus read(uint8_t* data, size_t size, size_t* got) override
    {
        if (failReads) {
            *got = 0;
            return FT_IO_ERROR;
        }
        return ForwardingPort::read(data, size, got);
    }

    bool failReads = false;
};

// An input event with every field distinct, so a byte landing in the wrong
// field shows. Byte 10 is 0x99, an unknown type: the rest of a message cut
// there and abandoned cannot be mistaken for a new message.
Bytes dInEvent()
{
    Bytes b{msgDInEvent, 0xA5, 0x5A, 0x11, 0x22, 0x33, 0x44};
    for (uint8_t i = 0; b.size() < size_t(TDInEvent::Size); ++i)
        b.push_back(uint8_t(0x60 + i));
    b[10] = 0x99;
    return b;
}

struct Box {
    QString text;
    uint32_t flags;
};

class ReaderTest : public ::testing::Test, public ReaderHost {
protected:
    void SetUp() override { boot({}); }

    void boot(SimulatorConfig config)
    {
        reader.reset();
        device = std::make_unique<VirtualTestSet>(clock, std::move(config));
        port = std::make_unique<FaultPort>(*device);
        ASSERT_EQ(port->open(), FT_OK);
        sender = std::make_unique<LinkSender>(*port);
        reader = std::make_unique<ThreadRead>(*port, *sender, state, update, clock, *this);
        state.LinkOpen = true;
    }

    // The reader's loop, as its thread runs it, for ms of virtual time.
    void runFor(uint64_t ms)
    {
        // A reader that stops letting time pass would spin here for ever.
        const uint64_t until = clock.nowUs() + ms * Ms;
        for (uint64_t steps = 0; clock.nowUs() < until; ++steps) {
            ASSERT_LT(steps, ms * 10 + 100);
            ASSERT_TRUE(reader->step());
        }
    }

    void send(const Bytes& bytes) { ASSERT_EQ(sender->send(bytes), FT_OK); }

    // The test set answers the poll with its status, which makes it ready.
    void connect()
    {
        send({cmdPoll});
        runFor(100);
        ASSERT_TRUE(state.DeviceReady);
        handed.clear();
    }

    void startDc()
    {
        Bytes start{cmdStartDc};
        TDcBlock block;
        block.Word[0] = 0x9000;
        block.append(start);
        send(start);
        runFor(20);
        ASSERT_EQ(state.GenerationState, genDc);
    }

    void startAc()
    {
        Bytes start{cmdStartAc};
        acBlock(1000).append(start);
        send(start);
        runFor(20);
        ASSERT_EQ(state.GenerationState, genAc);
    }

    static TOutputBlock acBlock(uint32_t amplitude)
    {
        TOutputBlock block;
        block.Amplitude[0] = amplitude;
        block.Frequency[0] = block.Frequency[1] = 21474836;
        return block;
    }

    // Host writes (whole chunks) and test-set deliveries from a time on.
    std::vector<ByteTrace::Chunk> chunks(ByteTrace::Direction direction, uint64_t fromUs = 0) const
    {
        std::vector<ByteTrace::Chunk> out;
        const ByteTrace trace = device->trace();
        for (const auto& c : trace.chunks())
            if (c.direction == direction && c.timeUs >= fromUs)
                out.push_back(c);
        return out;
    }
    std::vector<ByteTrace::Chunk> writes(uint64_t fromUs = 0) const
    {
        return chunks(ByteTrace::Direction::HostToDevice, fromUs);
    }
    std::vector<ByteTrace::Chunk> deliveries(uint64_t fromUs = 0) const
    {
        return chunks(ByteTrace::Direction::DeviceToHost, fromUs);
    }

    size_t handedCount(HandlerId id) const { return size_t(std::count(handed.begin(), handed.end(), id)); }

    // --- ReaderHost: the handlers run at once on the test's thread.
    void handOver(HandlerId id, const MessageParser& fields) override
    {
        handed.push_back(id);
        if (id == HandlerId::OnDInEvent) {
            Bytes seen{msgDInEvent, fields.StateBits, fields.PreviousBits, uint8_t(fields.EventTick),
                       uint8_t(fields.EventTick >> 8), uint8_t(fields.EventTick >> 16),
                       uint8_t(fields.EventTick >> 24)};
            uint8_t snapshot[TOutputSnapshot::Size];
            fields.Snapshot.encodeTo(snapshot);
            seen.insert(seen.end(), snapshot, snapshot + TOutputSnapshot::Size);
            events.push_back(seen);
        }
    }
    void onLinkError(FtStatus status) override { linkErrors.push_back(status); }
    void showBox(const QString& text, uint32_t flags) override { boxes.push_back({text, flags}); }
    void stopGenerationTimer() override { ++timerStops; }
    void wakeWriter() override { ++writerWakes; }

    VirtualClock clock;
    std::unique_ptr<VirtualTestSet> device;
    std::unique_ptr<FaultPort> port;
    std::unique_ptr<LinkSender> sender;
    DeviceState state;
    OutputUpdate update;
    std::unique_ptr<ThreadRead> reader;

    std::vector<HandlerId> handed;
    std::vector<Bytes> events; // msgDInEvent as the handler read its fields
    std::vector<FtStatus> linkErrors;
    std::vector<Box> boxes;
    int timerStops = 0;
    int writerWakes = 0;
};

// ---------------------------------------------------------------- keep-alive

TEST_F(ReaderTest, KeepAliveOutsideARunIsAnsweredWithStop)
{
    SimulatorConfig config;
    config.idleKeepAliveMs = 700;
    boot(config);
    connect();
    const uint64_t from = clock.nowUs();
    runFor(1500); // two idle keep-alives

    // Each stop is answered with msgStopped, which needs no answer.
    std::vector<ByteTrace::Chunk> keepAlives;
    for (const auto& c : deliveries(from))
        if (c.bytes != Bytes{msgStopped, 0, 0, 0, 0})
            keepAlives.push_back(c);
    ASSERT_EQ(keepAlives.size(), 2u);
    const auto answers = writes(from);
    ASSERT_EQ(answers.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(keepAlives[i].bytes, Bytes{msgKeepAlive});
        EXPECT_EQ(answers[i].bytes, Bytes{cmdStop});
        EXPECT_EQ(answers[i].timeUs, keepAlives[i].timeUs); // answered in the same read
    }
    EXPECT_EQ(state.LifeSignTick, uint32_t(keepAlives[1].timeUs / Ms));
}

TEST_F(ReaderTest, KeepAliveDuringARunIsAnsweredAndHoldsTheRun)
{
    connect();
    startDc();
    const uint64_t from = clock.nowUs();
    // Far past the test set's 3 s watchdog: only the answers keep it going.
    runFor(10'000);

    EXPECT_TRUE(device->outputRunning());
    const auto keepAlives = deliveries(from);
    ASSERT_GE(keepAlives.size(), 9u);
    const auto answers = writes(from);
    ASSERT_EQ(answers.size(), keepAlives.size());
    for (size_t i = 0; i < answers.size(); ++i) {
        EXPECT_EQ(keepAlives[i].bytes, Bytes{msgKeepAlive});
        EXPECT_EQ(answers[i].bytes, Bytes{cmdKeepAlive});
        EXPECT_EQ(answers[i].timeUs, keepAlives[i].timeUs);
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ReaderTest, KeepAliveWhileNotReadyIsNotAnsweredButIsALifeSign)
{
    clock.advanceMs(1234);
    ASSERT_FALSE(state.DeviceReady);
    device->injectMessage({msgKeepAlive});
    runFor(50);

    EXPECT_TRUE(writes().empty());
    EXPECT_EQ(state.LifeSignTick, 1234u);
}

// ---------------------------------------------------------------- time protection

TEST_F(ReaderTest, TimeProtectionStopsTheRunOnBothSides)
{
    connect();
    startDc();
    // The host hangs: nobody reads, the test set's watchdog ends the output.
    clock.advanceMs(4000);
    ASSERT_FALSE(device->outputRunning());
    const auto protection = device->trace().messagesOfType(msgTimeProtection);
    ASSERT_EQ(protection.size(), 1u);
    const uint64_t from = clock.nowUs();

    runFor(100);
    // The keep-alives queued before the trip are answered as the run still
    // looked; the protection message itself gets exactly one cmdStop.
    const ByteTrace trace = device->trace();
    const auto& commands = trace.commands();
    std::vector<Bytes> after;
    for (const auto& c : commands)
        if (c.timeUs >= from)
            after.push_back(c.bytes());
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(after.back(), Bytes{cmdStop});
    EXPECT_EQ(std::count(after.begin(), after.end(), Bytes{cmdStop}), 1);
    EXPECT_EQ(timerStops, 1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("Генерация остановлена: защита по времени."));
    EXPECT_EQ(boxes[0].flags, uint32_t(MB_ICONEXCLAMATION));
}

std::vector<QString> writeFailureBoxes(const std::vector<Box>& boxes)
{
    std::vector<QString> out;
    for (const Box& b : boxes)
        if (b.flags == MB_ICONERROR && b.text.contains(QStringLiteral("FT_Write")))
            out.push_back(b.text);
    return out;
}

TEST_F(ReaderTest, FailedStopAfterTimeProtectionIsReported)
{
    SimulatorConfig quiet;
    quiet.keepAliveIntervalMs = 0; // the stop is the first write that fails
    boot(quiet);
    connect();
    startDc();
    clock.advanceMs(4000);
    device->setWritesFail(true);
    runFor(100);
    EXPECT_EQ(writeFailureBoxes(boxes), std::vector<QString>{"Error: FT_Write 0x08"});
    EXPECT_EQ(timerStops, 1);
}

// The keep-alive answers fail, then the stop: while the writes keep failing
// one box stands for them all; once a write works, the next failure is
// reported again.
TEST_F(ReaderTest, FailingWritesRaiseOneBoxUntilAWriteWorks)
{
    connect();
    startDc();
    clock.advanceMs(4000);
    device->setWritesFail(true);
    runFor(100);
    EXPECT_EQ(writeFailureBoxes(boxes), std::vector<QString>{"Error: FT_Write 0x25"});
    EXPECT_EQ(timerStops, 1);

    device->setWritesFail(false);
    send({cmdPoll});
    runFor(100);
    startDc();
    device->setWritesFail(true);
    boxes.clear();
    clock.advanceMs(1500);
    runFor(100);
    EXPECT_EQ(writeFailureBoxes(boxes), std::vector<QString>{"Error: FT_Write 0x25"});
}

// ---------------------------------------------------------------- echoes

TEST_F(ReaderTest, EchoSendsTheNewestPendingBlockOnceWithTheEchoCode)
{
    connect();
    startAc();
    device->setEchoDelayMs(30);
    const uint64_t from = clock.nowUs();
    ASSERT_EQ(update.sendAc(cmdSetAc, acBlock(2000), *sender), OutputUpdate::Result::Sent);
    ASSERT_EQ(update.sendAc(cmdSetAc, acBlock(3000), *sender), OutputUpdate::Result::Queued);
    ASSERT_EQ(update.sendAc(cmdSetAc, acBlock(4000), *sender), OutputUpdate::Result::Queued);

    // Up to the deferred send; its own echo is still on its way.
    while (writes(from).size() < 2 && clock.nowUs() < from + 1000 * Ms)
        ASSERT_TRUE(reader->step());
    Bytes first{cmdSetAc}, newest{cmdSetAc};
    acBlock(2000).append(first);
    acBlock(4000).append(newest);
    auto sent = writes(from);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].bytes, first);
    EXPECT_EQ(sent[1].bytes, newest); // the 3000 block never goes out
    const auto echoes = device->trace().messagesOfType(msgAcSet);
    ASSERT_EQ(echoes.size(), 1u);
    EXPECT_EQ(sent[1].timeUs, echoes[0].timeUs);
    EXPECT_TRUE(update.inFlight());
    EXPECT_FALSE(update.pending());

    runFor(100); // the second echo finds nothing pending
    EXPECT_EQ(writes(from).size(), 2u);
    EXPECT_FALSE(update.inFlight());
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ReaderTest, DcEchoWaitsTenMillisecondsBeforeTheDeferredSend)
{
    connect();
    startDc();
    TDcBlock second;
    second.Word[0] = 0xA000;
    TDcBlock first;
    first.Word[0] = 0x9800;
    const uint64_t from = clock.nowUs();
    ASSERT_EQ(update.sendDc(first, *sender), OutputUpdate::Result::Sent);
    ASSERT_EQ(update.sendDc(second, *sender), OutputUpdate::Result::Queued);
    runFor(50);

    Bytes deferred{cmdUpdateDc};
    second.append(deferred);
    const auto sent = writes(from);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].bytes, deferred);
    const auto echoes = device->trace().messagesOfType(msgDcUpdated);
    ASSERT_GE(echoes.size(), 1u);
    EXPECT_EQ(sent[1].timeUs - echoes[0].timeUs, 10 * Ms);
}

TEST_F(ReaderTest, FailedDeferredSendRaisesItsBoxAndEndsTheFlight)
{
    connect();
    startAc();
    ASSERT_EQ(update.sendAc(cmdUpdateAc, acBlock(2000), *sender), OutputUpdate::Result::Sent);
    ASSERT_EQ(update.sendAc(cmdUpdateAc, acBlock(3000), *sender), OutputUpdate::Result::Queued);
    device->failNextWrite();
    runFor(20);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("Error: FT_Write 0xF7"));
    EXPECT_EQ(boxes[0].flags, uint32_t(MB_ICONERROR));
    EXPECT_FALSE(update.inFlight());
}

// AC and DC running together, both kinds waiting: the DC echo writes the
// waiting AC block, and its failure names the AC command that failed.
TEST_F(ReaderTest, FailedDeferredSendNamesTheCommandItWrote)
{
    connect();
    Bytes start{cmdStartAcDc};
    acBlock(1000).append(start);
    TDcBlock{}.append(start);
    send(start);
    runFor(20);
    ASSERT_EQ(state.GenerationState, genAcDc);
    ASSERT_EQ(update.sendDc(TDcBlock{}, *sender), OutputUpdate::Result::Sent);
    ASSERT_EQ(update.sendAc(cmdSetAc, acBlock(3000), *sender), OutputUpdate::Result::Queued);
    device->failNextWrite();
    runFor(50);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("Error: FT_Write 0xFC"));
    EXPECT_FALSE(update.inFlight());
}

// ---------------------------------------------------------------- split messages

TEST_F(ReaderTest, MessageSplitAtAnyByteArrivesWhole)
{
    const Bytes event = dInEvent();
    for (size_t k = 1; k < event.size(); ++k) {
        SCOPED_TRACE(k);
        handed.clear();
        events.clear();
        device->splitNextMessage(k, 300, msgDInEvent);
        device->injectMessage(event);
        runFor(400); // six empty waits lie between the two parts
        ASSERT_EQ(handed, std::vector<HandlerId>{HandlerId::OnDInEvent});
        EXPECT_EQ(events[0], event);
        EXPECT_FALSE(reader->parser().inMessage());
    }
    EXPECT_TRUE(state.DInState[0]);
    EXPECT_FALSE(state.DInState[1]);
    EXPECT_TRUE(state.DInState[2]);
}

TEST_F(ReaderTest, RestJustUnderASecondLaterStillCompletesTheMessage)
{
    device->splitNextMessage(10, 999, msgDInEvent);
    device->injectMessage(dInEvent());
    runFor(1100);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], dInEvent());
}

TEST_F(ReaderTest, RestOneAndAHalfSecondsLaterIsDropped)
{
    device->splitNextMessage(10, 1500, msgDInEvent);
    device->injectMessage(dInEvent());
    runFor(2000);
    EXPECT_TRUE(handed.empty());
    EXPECT_FALSE(reader->parser().inMessage());

    // The link is back in step: the next message is whole again.
    device->injectMessage(dInEvent());
    runFor(50);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], dInEvent());
}

TEST_F(ReaderTest, EmptyWaitsKeepAPartialMessageUntilASilentSecond)
{
    reader->setWaitSliceMs(7);
    device->splitNextMessage(10, 5000, msgDInEvent);
    const uint64_t start = clock.nowUs();
    device->injectMessage(dInEvent());
    ASSERT_TRUE(reader->step()); // the first part
    ASSERT_TRUE(reader->parser().inMessage());
    ASSERT_TRUE(reader->step()); // an empty wait
    EXPECT_EQ(clock.nowUs(), start + 7 * Ms);
    EXPECT_TRUE(reader->parser().inMessage());

    for (int steps = 0; clock.nowUs() < start + 990 * Ms; ++steps) {
        ASSERT_LT(steps, 200);
        ASSERT_TRUE(reader->step());
    }
    EXPECT_TRUE(reader->parser().inMessage());
    ASSERT_TRUE(reader->step()); // the wait ends with the silent second
    EXPECT_EQ(clock.nowUs(), start + 1000 * Ms);
    EXPECT_FALSE(reader->parser().inMessage());
    EXPECT_TRUE(handed.empty());
}

// ---------------------------------------------------------------- link failures

TEST_F(ReaderTest, FailedReadShowsItsBoxReportsTheErrorAndDiscardsTheRead)
{
    connect();
    port->failReads = true;
    device->injectMessage(dInEvent());
    ASSERT_TRUE(reader->step());

    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("FT_Read Failed"));
    EXPECT_EQ(boxes[0].flags, uint32_t(MB_ICONERROR));
    EXPECT_EQ(linkErrors, std::vector<FtStatus>{FT_IO_ERROR});
    // The main thread names the failure from the send path's status.
    EXPECT_EQ(sender->FtStatus, FT_IO_ERROR);
    EXPECT_TRUE(handed.empty());

    port->failReads = false;
    runFor(50);
    EXPECT_EQ(events.size(), 1u);
    EXPECT_EQ(linkErrors.size(), 1u);
}

TEST_F(ReaderTest, UnpluggedPortIsReportedOnceAndDoesNotSpin)
{
    connect();
    device->unplug();
    const uint64_t from = clock.nowUs();
    ASSERT_TRUE(reader->step());
    EXPECT_EQ(linkErrors, std::vector<FtStatus>{FT_IO_ERROR});
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(sender->FtStatus, FT_IO_ERROR);
    EXPECT_EQ(clock.nowUs(), from + 50 * Ms);

    int steps = 1;
    while (clock.nowUs() < from + 1000 * Ms) {
        ASSERT_TRUE(reader->step());
        ++steps;
    }
    EXPECT_EQ(steps, 20);
    EXPECT_EQ(linkErrors.size(), 1u);

    // Once the port works again, a new failure is news again.
    device->plugIn();
    ASSERT_EQ(device->close(), FT_OK);
    ASSERT_EQ(device->open(), FT_OK);
    runFor(100);
    EXPECT_EQ(linkErrors.size(), 1u);
    device->unplug();
    runFor(100);
    EXPECT_EQ(linkErrors.size(), 2u);
}

// ---------------------------------------------------------------- thread

TEST_F(ReaderTest, StartClearsTheChannelSwitchStateAndNamesTheThread)
{
    state.ChannelSwitchState = 3;
    ThreadRead second(*port, *sender, state, update, clock, *this);
    EXPECT_EQ(state.ChannelSwitchState, 3); // not before the thread starts
    ASSERT_TRUE(second.step());
    EXPECT_EQ(state.ChannelSwitchState, 0);

    const QString first = reader->threadName();
    ASSERT_TRUE(first.startsWith(QStringLiteral("ThreadRead")));
    const int n = first.mid(10).toInt();
    EXPECT_GE(n, 1);
    EXPECT_EQ(second.threadName(), QStringLiteral("ThreadRead") + QString::number(n + 1));
}

TEST_F(ReaderTest, TerminateEndsTheLoopWithinOneWait)
{
    reader->terminate();
    const uint64_t from = clock.nowUs();
    EXPECT_FALSE(reader->step());
    EXPECT_EQ(clock.nowUs(), from);
    EXPECT_TRUE(reader->terminated());
}

} // namespace

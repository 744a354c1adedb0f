/*
 * Drives a LinkSender against a virtual test set or a recording port and checks both what it
 * returns and what reaches the line. The fixture chains clock, test set, counting port and sender,
 * so a write can be followed from the call to the test set's trace, and recovery calls are counted
 * on the way. Its tests begin with the device open and the state marked ready, then break one
 * condition at a time. The thread tests replace the test set with a port that collects the written
 * bytes in one line, which is cut up afterwards to find commands that were mixed.
 */
#include "device/DeviceState.h"
#include "device/LinkSender.h"
#include "device/Protocol.h"
#include "platform/VirtualClock.h"
#include "simulator/VirtualTestSet.h"
#include "support/TestPorts.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

// The send path: whole commands, stored status, the ready rule, the texts of
// its boxes and the port recovery after an I/O error.
namespace {

using Bytes = std::vector<uint8_t>;

// Passes everything to the test set and counts the recovery calls.
class CountingPort : public ForwardingPort {
public:
    using ForwardingPort::ForwardingPort;
    // Counts the attempt even when it is made to fail. With failReset set, the test set never sees
    // the reset, so the device stays as it was and only the recovery's reaction to the error is
    // tested.
    FtStatus resetPort() override
    {
        ++resets;
        return failReset ? FT_IO_ERROR : ForwardingPort::resetPort();
    }
    FtStatus cyclePort() override
    {
        ++cycles;
        return ForwardingPort::cyclePort();
    }

    int resets = 0;
    int cycles = 0;
    bool failReset = false;
};


// Member order matters: the test set is built on the clock, the port on the test set and the
// sender on the port. Destruction runs the other way, so nothing outlives what it was built on.
struct LinkSenderOnTestSet : ::testing::Test {
    VirtualClock clock;
    VirtualTestSet device{clock};
    CountingPort port{device};
    LinkSender sender{port};
    DeviceState state;

    void SetUp() override
    {
        ASSERT_EQ(device.open(), FT_OK);
        state.LinkOpen = true;
        state.DeviceReady = true;
    }

    std::vector<Bytes> commands() const
    {
        // The commands recorded since the last clearTrace, as plain bytes that can be compared
        // with a literal list. The trace is held in a local so that it lives through the loop over
        // it.
        std::vector<Bytes> out;
        const ByteTrace trace = device.trace();
        for (const auto& c : trace.commands())
            out.push_back(c.bytes());
        return out;
    }
};

// Each command on the line as one write, whole.
TEST_F(LinkSenderOnTestSet, EachCommandIsOneWriteAndItsStatusIsKept)
{
    const Bytes protections{cmdSetProtections, 0x01, 0x02, 0x04};
    EXPECT_EQ(sender.send(protections), FT_OK);
    EXPECT_EQ(sender.FtStatus.load(), FT_OK);
    // The counter holds the size of the last write and is no running total: 4 here, then 1 after
    // the query, not 5.
    EXPECT_EQ(sender.FtBytesWritten.load(), 4u);
    EXPECT_EQ(sender.send(Bytes{cmdQueryDIn}), FT_OK);
    EXPECT_EQ(sender.FtBytesWritten.load(), 1u);

    const ByteTrace trace = device.trace(); // a copy: the test set keeps recording
    const auto& chunks = trace.chunks();
    ASSERT_EQ(chunks.size(), 2u + 1u); // two writes; only the query is answered
    std::vector<Bytes> written;
    for (const auto& chunk : chunks)
        if (chunk.direction == ByteTrace::Direction::HostToDevice)
            written.push_back(chunk.bytes);
    EXPECT_EQ(written, (std::vector<Bytes>{protections, {cmdQueryDIn}}));
    // The bytes after the command code fill the masks in order, so the third of them, 0x04, lands
    // at index 2.
    EXPECT_EQ(device.protections().Mask[2], 0x04);

    // Fails one write only. The send after it goes through, which shows that an error does not
    // stick to the sender.
    device.failNextWrite();
    EXPECT_EQ(sender.send(Bytes{cmdQueryDIn}), FT_IO_ERROR);
    EXPECT_EQ(sender.FtStatus.load(), FT_IO_ERROR);
    EXPECT_EQ(sender.FtBytesWritten.load(), 0u);
    EXPECT_EQ(sender.send(Bytes{cmdQueryDIn}), FT_OK);
    EXPECT_EQ(sender.FtStatus.load(), FT_OK); // last call wins
}

TEST_F(LinkSenderOnTestSet, SendIfReadyTellsNotSentFromFailure)
{
    // The last two fields separate what the caller is told from what the test set receives.
    struct Case {
        bool linkOpen, deviceReady, writeFails;
        SendResult::Kind expected;
        FtStatus status;
        bool reachesTestSet;
    };
    const Case cases[] = {
        {false, false, false, SendResult::NotSent, FT_OK, false},
        {true, false, false, SendResult::NotSent, FT_OK, false},
        {false, true, false, SendResult::NotSent, FT_OK, false},
        {false, true, true, SendResult::NotSent, FT_OK, false}, // no write, so no failure
        {true, true, false, SendResult::Sent, FT_OK, true},
        {true, true, true, SendResult::Failed, FT_IO_ERROR, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "open " << c.linkOpen << " ready " << c.deviceReady << " fails "
                                          << c.writeFails);
        device.clearTrace();
        state.LinkOpen = c.linkOpen;
        state.DeviceReady = c.deviceReady;
        // This switch stays on until it is cleared. A one-shot failure would stay armed in the row
        // where nothing is written and would then hit the next row.
        device.setWritesFail(c.writeFails);
        const SendResult result = sender.sendIfReady(Bytes{cmdSetDOut, 0x81}, state);
        device.setWritesFail(false);
        EXPECT_EQ(result.kind, c.expected);
        // NotSent carries FT_OK just as Sent does, so the status alone cannot tell whether the
        // command went out; callers have to look at the kind.
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.sent(), c.expected == SendResult::Sent);
        EXPECT_EQ(result.failed(), c.expected == SendResult::Failed);
        const std::vector<Bytes> expected = c.reachesTestSet ? std::vector<Bytes>{{cmdSetDOut, 0x81}} : std::vector<Bytes>{};
        EXPECT_EQ(commands(), expected);
    }
}

TEST(LinkSenderTexts, WriteFailureTextsNameTheCodeInUpperCaseHex)
{
    // The codes cover zero padding (0x08, 0x00), letters in either digit (0xE2, 0x0B) and both
    // ends of the byte range. The x of the prefix stays lower case while the digits are upper
    // case.
    const std::pair<uint8_t, const char*> errors[] = {
        {0x08, "Error: FT_Write 0x08"}, {0xE2, "Error: FT_Write 0xE2"}, {0x0B, "Error: FT_Write 0x0B"},
        {0x2C, "Error: FT_Write 0x2C"}, {0x00, "Error: FT_Write 0x00"}, {0xFF, "Error: FT_Write 0xFF"},
    };
    for (const auto& [code, text] : errors)
        EXPECT_EQ(writeErrorText(code), QString::fromLatin1(text));

    const std::pair<uint8_t, const char*> writing[] = {
        {0x03, "Writing (0x03) - failed!"}, {0x21, "Writing (0x21) - failed!"},
        {0x2F, "Writing (0x2F) - failed!"}, {0xE3, "Writing (0xE3) - failed!"},
        {0x0A, "Writing (0x0A) - failed!"},
    };
    for (const auto& [code, text] : writing)
        EXPECT_EQ(writingFailedText(code), QString::fromLatin1(text));
}

TEST(LinkSenderTexts, StatusNamesForTheStatusBar)
{
    // FT_OK gives an empty text, and a value outside the known ones, here 99, gets the same
    // "ERROR" as FT_OTHER_ERROR.
    const std::pair<FtStatus, const char*> names[] = {
        {FT_OK, ""},
        {FT_INVALID_HANDLE, "INVALID HANDLE"},
        {FT_DEVICE_NOT_FOUND, "DEVICE NOT FOUND"},
        {FT_DEVICE_NOT_OPENED, "DEVICE NOT OPENED"},
        {FT_IO_ERROR, "IO ERROR"},
        {FT_INSUFFICIENT_RESOURCES, "INSUFFICIENT RESOURCES"},
        {FT_INVALID_PARAMETER, "INVALID PARAMETER"},
        {FT_INVALID_BAUD_RATE, "INVALID BAUD RATE"},
        {FT_DEVICE_NOT_OPENED_FOR_ERASE, "DEVICE NOT OPENED FOR ERASE"},
        {FT_DEVICE_NOT_OPENED_FOR_WRITE, "DEVICE NOT OPENED FOR WRITE"},
        {FT_FAILED_TO_WRITE_DEVICE, "FAILED TO WRITE DEVICE"},
        {FT_EEPROM_READ_FAILED, "EEPROM READ FAILED"},
        {FT_EEPROM_WRITE_FAILED, "EEPROM WRITE FAILED"},
        {FT_EEPROM_ERASE_FAILED, "EEPROM ERASE FAILED"},
        {FT_EEPROM_NOT_PRESENT, "EEPROM NOT PRESENT"},
        {FT_EEPROM_NOT_PROGRAMMED, "EEPROM NOT PROGRAMMED"},
        {FT_INVALID_ARGS, "INVALID ARGS"},
        {FT_NOT_SUPPORTED, "NOT SUPPORTED"},
        {FT_OTHER_ERROR, "ERROR"},
        {static_cast<FtStatus>(99), "ERROR"},
    };
    for (const auto& [status, text] : names)
        EXPECT_EQ(linkStatusName(status), QString::fromLatin1(text)) << status;
}

// After a failed write the reader's error handler recovers the port: reset,
// or cycle when the reset fails, and a running output is stopped.
TEST_F(LinkSenderOnTestSet, RecoveryAfterAFailedWrite)
{
    struct Case {
        const char* name;
        bool linkOpen, deviceReady;
        uint8_t generationState;
        bool unplugged;
        bool acted, reset, cycle, stop, repaint;
    };
    // Each row goes one step further. A closed link is ignored, a device that is not ready only
    // gets its status named, an idle one is reset, and a running one is also stopped. Unplugged,
    // reset and cycle are both tried in vain, so no stop is sent although the output was running.
    const Case cases[] = {
        {"link closed", false, true, genAc, false, false, false, false, false, false},
        {"not ready", true, false, genAc, false, true, false, false, false, false},
        {"idle", true, true, genIdle, false, true, true, false, false, true},
        {"running", true, true, genAc, false, true, true, false, true, true},
        {"unplugged", true, true, genAc, true, true, true, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // unplug lasts until the device is plugged in again, so the recovery's own calls fail too.
        // failNextWrite is used up by the send below, which leaves the line working for the stop.
        if (c.unplugged)
            device.unplug();
        else
            device.failNextWrite();
        // send takes no DeviceState, so it writes whatever flags the previous row left behind.
        ASSERT_EQ(sender.send(Bytes{cmdQueryDIn}), FT_IO_ERROR);
        // Cleared after the provoking send, so that the trace and the counters show the recovery
        // alone.
        device.clearTrace();
        port.resets = port.cycles = 0;
        state.LinkOpen = c.linkOpen;
        state.DeviceReady = c.deviceReady;
        state.GenerationState = c.generationState;

        const LinkErrorOutcome outcome = sender.onLinkError(FT_IO_ERROR, state);
        EXPECT_EQ(outcome.acted, c.acted);
        EXPECT_EQ(outcome.statusText, c.acted ? QStringLiteral("IO ERROR") : QString());
        EXPECT_EQ(outcome.resetTried, c.reset);
        EXPECT_EQ(port.resets, c.reset ? 1 : 0);
        EXPECT_EQ(outcome.cycleTried, c.cycle);
        EXPECT_EQ(port.cycles, c.cycle ? 1 : 0);
        EXPECT_EQ(outcome.stopSent, c.stop);
        const std::vector<Bytes> expected = c.stop ? std::vector<Bytes>{{cmdStop}} : std::vector<Bytes>{};
        EXPECT_EQ(commands(), expected);
        // Empty in the unplugged row as well: the box belongs to a stop that was tried and failed,
        // and there none is tried.
        EXPECT_TRUE(outcome.boxText.isEmpty());
        EXPECT_EQ(outcome.repaint, c.repaint);
        if (c.unplugged) {
            // No later call has succeeded, so the stored status is still the error. The device is
            // then reopened, as a row placed after this one would need it.
            EXPECT_EQ(sender.FtStatus.load(), FT_IO_ERROR);
            device.close();
            device.plugIn();
            ASSERT_EQ(device.open(), FT_OK);
        }
    }
}

TEST_F(LinkSenderOnTestSet, RecoveryReportsAFailedStop)
{
    state.GenerationState = genDc;
    device.failNextWrite();
    ASSERT_EQ(sender.send(Bytes{cmdStop}), FT_IO_ERROR);
    // The one-shot failure is already spent on the send above, so the stop needs the lasting
    // switch.
    device.setWritesFail(true); // the port resets fine, but the stop fails too
    const LinkErrorOutcome outcome = sender.onLinkError(FT_IO_ERROR, state);
    EXPECT_TRUE(outcome.resetTried);
    EXPECT_FALSE(outcome.cycleTried);
    EXPECT_FALSE(outcome.stopSent);
    EXPECT_EQ(outcome.boxText, QStringLiteral("Error: FT_Write 0x08"));
    // A good reset is not enough for a repaint while the stop has failed; the "running" row above,
    // where the stop goes out, does expect one.
    EXPECT_FALSE(outcome.repaint);
}

// The recovery acts on the status of the reader's failed call, whatever
// another sender has stored in FtStatus since.
TEST_F(LinkSenderOnTestSet, RecoveryActsOnTheReadersStatus)
{
    // Idle, so no stop is written and FtStatus keeps the value the row puts there.
    state.GenerationState = genIdle;
    struct Case {
        const char* name;
        FtStatus reader, stored;
        bool reset;
        const char* text;
    } const cases[] = {
        {"I/O error, a later write went well", FT_IO_ERROR, FT_OK, true, "IO ERROR"},
        {"other error, a write failed since", FT_INSUFFICIENT_RESOURCES, FT_IO_ERROR, false, "INSUFFICIENT RESOURCES"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        port.resets = 0;
        // Stands in for another sender's later call. A recovery that read this field would skip
        // the reset in the first row and make a needless one in the second.
        sender.FtStatus = c.stored;
        const LinkErrorOutcome outcome = sender.onLinkError(c.reader, state);
        EXPECT_EQ(outcome.statusText, QString::fromLatin1(c.text));
        EXPECT_EQ(outcome.resetTried, c.reset);
        EXPECT_EQ(port.resets, c.reset ? 1 : 0);
    }
}

// A reset that fails gives way to a cycle; one that opens the device again
// says so, so the link can initialise it anew.
TEST_F(LinkSenderOnTestSet, CycleThatReopensTheDeviceIsReported)
{
    port.failReset = true;
    // No write has to fail first: the recovery works from the status it is handed.
    LinkErrorOutcome outcome = sender.onLinkError(FT_IO_ERROR, state);
    EXPECT_TRUE(outcome.cycleTried);
    EXPECT_TRUE(outcome.reopened);
    EXPECT_TRUE(outcome.repaint);

    device.unplug(); // the cycle fails too
    outcome = sender.onLinkError(FT_IO_ERROR, state);
    EXPECT_TRUE(outcome.cycleTried);
    EXPECT_FALSE(outcome.reopened);
    device.close();
    device.plugIn();
}

// Cuts the line into commands of the given length, each of which must be one
// of the patterns; returns how often each pattern was seen.
std::vector<int> wholeCommands(const Bytes& line, const std::vector<Bytes>& patterns)
{
    // Needs at least one pattern, and all patterns of the same nonzero length, since the first
    // one's length sets the cut.
    std::vector<int> seen(patterns.size(), 0);
    const size_t length = patterns.front().size();
    EXPECT_EQ(line.size() % length, 0u);
    // Only full pieces are compared. With length 25 and 60 bytes, pieces start at 0 and 25 and the
    // last 10 bytes are left to the remainder check above.
    for (size_t at = 0; at + length <= line.size(); at += length) {
        const Bytes chunk(line.begin() + std::ptrdiff_t(at), line.begin() + std::ptrdiff_t(at + length));
        bool found = false;
        for (size_t p = 0; p < patterns.size(); ++p)
            if (chunk == patterns[p]) {
                ++seen[p];
                found = true;
                break;
            }
        if (!found) {
            ADD_FAILURE() << "mixed command at byte " << at;
            // One stray byte shifts the cuts that follow, so going on would only repeat the same
            // failure.
            break;
        }
    }
    return seen;
}

// Sender threads become members of the port before any of them sends, so
// no early write finds the door empty for want of a thread not yet running.
class StartLine {
public:
    // The number must match the threads that call arriveAndWait; with fewer, those waiting never
    // wake.
    explicit StartLine(int threads) : threads_(threads) {}
    void arriveAndWait()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        ++arrived_;
        all_.notify_all();
        // The last thread to arrive finds the condition true and does not sleep, and the others
        // recheck it on waking, so a spurious wake-up lets nobody through. The count is never set
        // back, so a StartLine serves for one start.
        all_.wait(lock, [this] { return arrived_ == threads_; });
    }

private:
    const int threads_;
    int arrived_ = 0;
    std::mutex mutex_;
    std::condition_variable all_;
};

TEST(LinkSenderThreads, EightThreadsNeverMixTheirCommands)
{
    constexpr int Threads = 8;
    constexpr int Rounds = 1000;
    DoorPort port;
    LinkSender sender(port);
    std::vector<Bytes> patterns;
    for (int t = 0; t < Threads; ++t) {
        // First bytes run from 0xF0 to 0xF7 and the rest from 1 to 199 without repeats: thread 0
        // uses 1 to 24, thread 1 uses 26 to 49. A byte therefore belongs to one thread and one
        // position, and any mixing breaks a comparison.
        Bytes command(25);
        command[0] = uint8_t(0xF0 + t);
        for (size_t i = 1; i < command.size(); ++i)
            command[i] = uint8_t(t * 25 + i);
        patterns.push_back(command);
    }
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    StartLine start(Threads);
    for (int t = 0; t < Threads; ++t)
        threads.emplace_back([&, t] {
            // Membership comes before the start line; the other way round, a fast thread could
            // write while others had not yet joined.
            DoorPort::Member member(port);
            start.arriveAndWait();
            for (int r = 0; r < Rounds; ++r) {
                DoorPort::Knock knock(port);
                if (sender.send(patterns[size_t(t)]) != FT_OK)
                    ++failures;
            }
        });
    for (auto& thread : threads)
        thread.join();

    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(port.doorTimeouts.load(), 0);
    EXPECT_EQ(port.writes.load(), Threads * Rounds); // one write per command
    EXPECT_EQ(port.line.size(), size_t(Threads * Rounds * 25));
    EXPECT_EQ(wholeCommands(port.line, patterns), std::vector<int>(Threads, Rounds));
    // Which thread wrote last is open, but the commands are equally long, so the value is certain.
    EXPECT_EQ(sender.FtBytesWritten.load(), 25u);
}

// An upload in five portions under a transaction stays together while other
// threads send whole commands.
TEST(LinkSenderThreads, TransactionKeepsItsPortionsTogether)
{
    constexpr int Rounds = 300;
    constexpr int Senders = 4;
    DoorPort port;
    LinkSender sender(port);
    // The upload is 0xA0 to 0xB8, while the other commands repeat 1, 2 or 3. A foreign command
    // between two portions would leave a piece that matches no pattern.
    Bytes upload(25);
    for (size_t i = 0; i < upload.size(); ++i)
        upload[i] = uint8_t(0xA0 + i);
    std::vector<Bytes> patterns{upload};
    for (int t = 0; t < 3; ++t)
        patterns.push_back(Bytes(25, uint8_t(t + 1)));

    StartLine start(Senders);
    std::vector<std::thread> threads;
    threads.emplace_back([&] {
        DoorPort::Member member(port);
        start.arriveAndWait();
        for (int r = 0; r < Rounds; ++r) {
            DoorPort::Knock knock(port);
            // Taken once per upload and held over its five writes. Declared after the knock, it is
            // released before the knock ends.
            LinkSender::Transaction transaction(sender);
            for (size_t portion = 0; portion < 5; ++portion)
                EXPECT_EQ(transaction.write(upload.data() + portion * 5, 5), FT_OK);
        }
    });
    for (int t = 0; t < 3; ++t)
        threads.emplace_back([&, t] {
            DoorPort::Member member(port);
            start.arriveAndWait();
            for (int r = 0; r < Rounds; ++r) {
                DoorPort::Knock knock(port);
                // Index 0 is the upload, so the plain senders start at 1.
                sender.send(patterns[size_t(t) + 1]);
            }
        });
    for (auto& thread : threads)
        thread.join();

    EXPECT_EQ(port.doorTimeouts.load(), 0);
    // 300 uploads of five writes and 900 single commands make 2400 writes, yet only 1200 pieces of
    // 25 bytes on the line.
    EXPECT_EQ(port.writes.load(), Rounds * 5 + Rounds * 3);
    EXPECT_EQ(wholeCommands(port.line, patterns), std::vector<int>(4, Rounds));
}

// The holder of a transaction may still use the ordinary send.
TEST(LinkSenderThreads, SendInsideATransactionDoesNotDeadlock)
{
    LinePort port;
    LinkSender sender(port);
    {
        // The same thread holds the transaction and calls send, which must write at once instead
        // of waiting for its own thread to let go. The bytes then stand in call order.
        LinkSender::Transaction transaction(sender);
        EXPECT_EQ(transaction.write(Bytes{cmdLoadProgram}), FT_OK);
        EXPECT_EQ(sender.send(Bytes{cmdProgramEnd}), FT_OK);
    }
    EXPECT_EQ(port.line, (Bytes{cmdLoadProgram, cmdProgramEnd}));
}

} // namespace

/*
 * Runs a relay module's output updates through real sending and reading code in virtual time and
 * compares the writes that a virtual test set recorded. A test picks a module's configuration with
 * make(), starts AC or DC output and then sends, while runFor() steps the reader, which moves the
 * clock and lets echoes and re-send ticks happen. DeviceState and OutputUpdate are shared by the
 * sender, the reader and the tests: a send opens a flight there, the echo closes it, and some
 * tests alter them directly to end a run. Tests with a table of cases call fresh() for each case
 * so that no flight, timer or trace carries over.
 */
#include "app/ModuleRegistry.h"
#include "app/RelayUpdateSender.h"
#include "common/OutputRecords.h"
#include "device/DeviceState.h"
#include "device/LinkSender.h"
#include "device/OutputUpdate.h"
#include "device/Protocol.h"
#include "device/ThreadRead.h"
#include "platform/VirtualClock.h"
#include "simulator/VirtualTestSet.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// A relay module's updates against the virtual test set on the virtual
// clock: the sender writes over the real send path, the real reader step
// answers the echoes (and sends the deferred update), and the re-send timer
// runs on the same clock. What is checked is the byte stream the test set
// received, with its times.
namespace {

using Bytes = std::vector<uint8_t>;
using Kind = RelayUpdateSender::Kind;
using Outcome = RelayUpdateSender::Outcome;
// The virtual clock counts microseconds, so a delay of 150 ms is 150 * Ms = 150000.
constexpr uint64_t Ms = 1000;
// Expected as a write of its own ahead of the command, not as a prefix within the command's bytes.
const Bytes Header{0xFB, 0xD0, 0x07, 0x00, 0x00};

// Both frequency entries stay the same for all calls, so the amplitude is what tells one update
// from another in the trace.
TOutputBlock acBlock(uint32_t amplitudeU)
{
    TOutputBlock block;
    block.Amplitude[0] = amplitudeU;
    block.Frequency[0] = block.Frequency[1] = 21474836; // 50 Hz
    return block;
}

TDcBlock dcBlock(uint16_t u)
{
    TDcBlock block;
    block.Word[0] = u;
    return block;
}

// Builds one expected write: the code byte, then the block as its own append() lays it out. A
// mismatch therefore points to a wrong code, level or order of writes.
Bytes command(uint8_t code, const TOutputBlock& block)
{
    Bytes out{code};
    block.append(out);
    return out;
}

Bytes command(uint8_t code, const TDcBlock& block)
{
    Bytes out{code};
    block.append(out);
    return out;
}

// One recorded host write. timeUs is relative to startUs, so 0 means the moment the start sequence
// was over.
struct Write {
    uint64_t timeUs;
    Bytes bytes;
};

// The fixture is the reader's host as well, so callbacks from the reader end up in its own lists,
// where a test can look at them.
class RelayUpdates : public ::testing::Test, public ReaderHost {
protected:
    void SetUp() override { fresh(); }

    // A new test set and link for each case of a table; the run state starts idle.
    void fresh()
    {
        // The old objects go in the reverse of the order they were built in, each before the ones
        // passed to its constructor. The clock, state and update are plain members that stay, so
        // the flags and run state have to be reset by hand.
        relay.reset();
        reader.reset();
        sender.reset();
        device.reset();
        boxes.clear();
        update.clearFlags();
        state.GenerationState = genIdle;
        device = std::make_unique<VirtualTestSet>(clock);
        ASSERT_EQ(device->open(), FT_OK);
        sender = std::make_unique<LinkSender>(*device);
        reader = std::make_unique<ThreadRead>(*device, *sender, state, update, clock, *this);
        state.LinkOpen = true;
        state.DeviceReady = true;
    }

    // Needs the sender made by fresh(), so it comes after it. Write errors join the same list as
    // the reader's boxes, which lets one check of boxes cover both sources.
    void make(RelayUpdateSender::Config config)
    {
        relay = std::make_unique<RelayUpdateSender>(std::move(config), state, update, *sender, clock);
        relay->onWriteError = [this](const QString& text) { boxes.push_back(text); };
    }

    // A module's start as its Start handler does it; the test set's state
    // report sets GenerationState through the reader.
    void startAc()
    {
        // The start command goes straight through the LinkSender and not through the relay object,
        // so it opens no flight and starts no relay timer. The 20 ms give the reader time to take
        // in the state report before the run state is checked.
        update.clearFlags();
        update.setOutputBlock(acBlock(0x10000000));
        send(command(cmdStartAc, update.outputBlock()));
        runFor(20);
        ASSERT_EQ(int(state.GenerationState), genAc);
        // Clearing the trace after the start command and then noting the time makes the first
        // relay write the first entry of writes(), timed from zero.
        device->clearTrace();
        startUs = clock.nowUs();
    }

    void startDc()
    {
        update.clearFlags();
        update.setDcBlock(dcBlock(0x7000));
        send(command(cmdStartDc, update.dcBlock()));
        runFor(20);
        ASSERT_EQ(int(state.GenerationState), genDc);
        device->clearTrace();
        startUs = clock.nowUs();
    }

    void send(const Bytes& bytes) { ASSERT_EQ(sender->send(bytes.data(), bytes.size()), FT_OK); }

    void runFor(uint64_t ms)
    {
        const uint64_t until = clock.nowUs() + ms * Ms;
        for (uint64_t steps = 0; clock.nowUs() < until; ++steps) {
            // Guards against a step that does not move the clock, which would otherwise loop for
            // ever. For 20 ms the limit is 20 * 10 + 100 = 300 steps.
            ASSERT_LT(steps, ms * 10 + 100);
            ASSERT_TRUE(reader->step());
        }
    }

    // The host's writes since the start, each with its time after the start.
    std::vector<Write> writes() const
    {
        // Valid after startAc() or startDc(): they clear the trace before setting startUs, so no
        // chunk is older than startUs and the unsigned subtraction cannot wrap.
        std::vector<Write> out;
        const ByteTrace trace = device->trace();
        for (const auto& chunk : trace.chunks())
            if (chunk.direction == ByteTrace::Direction::HostToDevice)
                out.push_back({chunk.timeUs - startUs, chunk.bytes});
        return out;
    }
    // Drops the times, for tests in which just the order and content of the writes matter.
    std::vector<Bytes> writtenBytes() const
    {
        std::vector<Bytes> out;
        for (const Write& write : writes())
            out.push_back(write.bytes);
        return out;
    }
    std::string dump() const { return device->trace().dump(); }

    // ReaderHost: nothing of the main thread is needed here.
    void handOver(HandlerId, const MessageParser&) override {}
    void onLinkError(FtStatus status) override { linkErrors.push_back(status); }
    void showBox(const QString& text, uint32_t) override { boxes.push_back(text); }
    void stopGenerationTimer() override {}
    void wakeWriter() override {}

    // Members are destroyed in reverse order of declaration, so the relay and the reader go before
    // the update, state, sender, device and clock they were built with. Keep that order when
    // adding members.
    VirtualClock clock;
    std::unique_ptr<VirtualTestSet> device;
    std::unique_ptr<LinkSender> sender;
    DeviceState state;
    OutputUpdate update;
    std::unique_ptr<ThreadRead> reader;
    std::unique_ptr<RelayUpdateSender> relay;
    std::vector<QString> boxes;
    std::vector<FtStatus> linkErrors;
    uint64_t startUs = 0;
};

// --- One send per module: its code, its header, its timer.

struct SendCase {
    int module;
    // Which output is started before the send; the expected code depends on it as well as on the
    // kind.
    bool dcRun;
    Kind kind;
    uint8_t code;
    bool header;
    // Whether the timer must be running right after the send, before any echo has been read.
    bool timerOn;
    const char* timerName;
};

// With AC running, the kind selects cmdSetAc or cmdUpdateAc; with DC running, both kinds give
// cmdUpdateDc. The hold relay and power direction rows are the exceptions, as they keep to one
// output type.
const SendCase SendCases[] = {
    {ModuleSimple, false, Kind::Set, cmdSetAc, true, false, ""},
    {ModuleSimple, true, Kind::Set, cmdUpdateDc, true, false, ""},
    {ModuleDelayed, false, Kind::Update, cmdUpdateAc, true, true, "TimerRelayWork"},
    {ModuleDelayed, false, Kind::Set, cmdSetAc, true, true, "TimerRelayWork"},
    {ModuleDelayed, true, Kind::Update, cmdUpdateDc, true, true, "TimerRelayWork"},
    {ModuleBistable, true, Kind::Set, cmdUpdateDc, true, true, "TimerRelayWork"},
    // The hold relay sends DC whatever the output runs.
    {ModuleHold, false, Kind::Update, cmdUpdateDc, true, true, "TimerRelayWork"},
    {ModuleTime, false, Kind::Update, cmdUpdateAc, true, true, "TimerRepeat"},
    {ModuleCurrentProtection, true, Kind::Update, cmdUpdateDc, true, true, "TimerRepeat"},
    // Power direction: no header, AC whatever runs, its timer started by its steps.
    {ModulePower, true, Kind::Update, cmdUpdateAc, false, false, "TimerRelayWork"},
    {ModulePower, false, Kind::Set, cmdSetAc, false, false, "TimerRelayWork"},
};

TEST_F(RelayUpdates, EachModuleSendsItsCodeHeaderAndStartsItsTimer)
{
    for (const SendCase& c : SendCases) {
        SCOPED_TRACE(testing::Message() << "module " << c.module << " dc " << c.dcRun << " code " << int(c.code));
        fresh();
        make(RelayUpdateSender::forModule(c.module));
        c.dcRun ? startDc() : startAc();
        EXPECT_EQ(relay->timerName().toStdString(), c.timerName);

        // Both blocks get levels that differ from the start levels, so the payload shows which
        // block was taken. The hold relay with AC running must write cmdUpdateDc with 0x6000 and
        // ignore the new AC amplitude.
        update.setOutputBlock(acBlock(0x20000000));
        update.setDcBlock(dcBlock(0x6000));
        EXPECT_EQ(relay->send(c.kind), Outcome::Sent);

        std::vector<Bytes> expected;
        if (c.header)
            expected.push_back(Header);
        expected.push_back(c.code == cmdUpdateDc ? command(c.code, dcBlock(0x6000)) : command(c.code, acBlock(0x20000000)));
        EXPECT_EQ(writtenBytes(), expected) << dump();
        // The reader has not been stepped since the send, so the echo is still unread and the
        // flight must be open.
        EXPECT_TRUE(update.inFlight());
        EXPECT_EQ(relay->timerEnabled(), c.timerOn);
        EXPECT_TRUE(boxes.empty());
    }
}

// --- The one update in flight.

TEST_F(RelayUpdates, ChangesDuringTheEchoWaitGoOutOnceOnTheEchoWithoutHeader)
{
    make(RelayUpdateSender::forModule(ModuleDelayed));
    startAc();

    update.setOutputBlock(acBlock(0x20000000));
    EXPECT_EQ(relay->sendSet(), Outcome::Sent);
    // Two more changes before the echo: headers only, the last level wins.
    update.setOutputBlock(acBlock(0x30000000));
    // Queued means that the command is held back while its header is still written at once. The
    // level is not stored per call: the deferred command takes the block as it stands when the
    // echo arrives.
    EXPECT_EQ(relay->sendSet(), Outcome::Queued);
    update.setOutputBlock(acBlock(0x40000000));
    EXPECT_EQ(relay->sendSet(), Outcome::Queued);
    EXPECT_TRUE(update.pending());

    runFor(20);
    // Five writes: header and command of the first set, one header for each of the two queued
    // changes, then a single command with 0x40000000. The level 0x30000000 never reaches the test
    // set.
    const std::vector<Bytes> expected{
        Header, command(cmdSetAc, acBlock(0x20000000)), Header, Header, command(cmdSetAc, acBlock(0x40000000)),
    };
    EXPECT_EQ(writtenBytes(), expected) << dump();
    EXPECT_EQ(device->outputNow().Ac.Amplitude[0], 0x40000000u);
    EXPECT_FALSE(update.inFlight()) << "the deferred update's echo ends the flight";

    // The next tick finds nothing in flight and switches the timer off for good.
    runFor(RelayUpdateSender::ResendIntervalMs);
    EXPECT_FALSE(relay->timerEnabled());
    // The clock stands at 170 ms here, past the tick at 150. Another 500 ms would cover the ticks
    // at 300, 450 and 600 if the timer were still running.
    runFor(500);
    EXPECT_EQ(writtenBytes().size(), expected.size()) << dump();
}

// --- The re-send timer.

struct ResendCase {
    const char* name;
    int module;
    bool trampRule; // the delayed relay with a reset time: an update repeats as a set
    Kind first;
    uint8_t firstCode;
    // Differs from firstCode where an update is repeated as a set: the delayed relay with a reset
    // time, and power direction by its own configuration.
    uint8_t resendCode;
    bool header;
};

const ResendCase ResendCases[] = {
    {"delayed update", ModuleDelayed, false, Kind::Update, cmdUpdateAc, cmdUpdateAc, true},
    {"delayed set", ModuleDelayed, false, Kind::Set, cmdSetAc, cmdSetAc, true},
    {"delayed update with reset time", ModuleDelayed, true, Kind::Update, cmdUpdateAc, cmdSetAc, true},
    {"time relay", ModuleTime, false, Kind::Update, cmdUpdateAc, cmdUpdateAc, true},
    {"power direction update", ModulePower, false, Kind::Update, cmdUpdateAc, cmdSetAc, false},
};

// Timeline of each case: the first send at 0 ms, a queued change at 100, the re-send at 150 whose
// echo is let through, and at 300 a tick that ends the timer.
TEST_F(RelayUpdates, AnUnconfirmedUpdateIsSentAgainAfter150MsWithTheNewestLevel)
{
    for (const ResendCase& c : ResendCases) {
        SCOPED_TRACE(c.name);
        fresh();
        auto config = RelayUpdateSender::forModule(c.module);
        // Must be set before the configuration is moved into make(). It turns Update into Set and
        // passes any other kind through unchanged.
        if (c.trampRule)
            config.resendAs = [](Kind kind) { return kind == Kind::Update ? Kind::Set : kind; };
        make(std::move(config));
        startAc();
        // Called after the start, so the one echo held back is that of the first update. The
        // re-send's echo arrives and closes the flight.
        device->withholdEchoes(1);

        update.setOutputBlock(acBlock(0x20000000));
        EXPECT_EQ(relay->send(c.first), Outcome::Sent);
        if (c.module == ModulePower)
            relay->startTimer(); // its step handler does this after the send
        runFor(100);
        // A change made while the first waits: queued, and the re-send carries it.
        update.setOutputBlock(acBlock(0x30000000));
        EXPECT_EQ(relay->send(c.first), Outcome::Queued);
        runFor(200);

        std::vector<Write> expected;
        // Takes milliseconds and stores microseconds, to match writes(). With headers a case
        // expects five writes, at 0, 0, 100, 150 and 150 ms; power direction expects two, at 0 and
        // 150.
        auto add = [&](uint64_t ms, Bytes bytes) { expected.push_back({ms * Ms, std::move(bytes)}); };
        if (c.header)
            add(0, Header);
        add(0, command(c.firstCode, acBlock(0x20000000)));
        if (c.header)
            add(100, Header);
        if (c.header)
            add(150, Header);
        add(150, command(c.resendCode, acBlock(0x30000000)));
        const auto got = writes();
        // Fatal on purpose: the loop below indexes both lists with the same i.
        ASSERT_EQ(got.size(), expected.size()) << dump();
        for (size_t i = 0; i < got.size(); ++i) {
            // Exact equality works because the time is virtual; no tolerance for scheduling is
            // needed.
            EXPECT_EQ(got[i].timeUs, expected[i].timeUs) << "write " << i << "\n" << dump();
            EXPECT_EQ(hexBytes(got[i].bytes), hexBytes(expected[i].bytes)) << "write " << i;
        }
        EXPECT_EQ(device->outputNow().Ac.Amplitude[0], 0x30000000u);
        EXPECT_FALSE(update.inFlight());
        EXPECT_FALSE(relay->timerEnabled()) << "the tick at 300 ms found nothing in flight";
    }
}

TEST_F(RelayUpdates, AnUpdateNeverConfirmedIsRepeatedOnEveryTick)
{
    make(RelayUpdateSender::forModule(ModuleHold));
    startDc();
    // Far more echoes than this run can produce, so no repeat is ever confirmed.
    device->withholdEchoes(1000);
    update.setDcBlock(dcBlock(0x6000));
    relay->sendUpdate();
    runFor(460);
    // Picks out the commands by their first byte, which leaves the headers aside. Within 460 ms
    // the ticks fall at 150, 300 and 450; the next would come at 600.
    std::vector<uint64_t> codeTimes;
    for (const Write& write : writes())
        if (write.bytes.front() == cmdUpdateDc)
            codeTimes.push_back(write.timeUs / Ms);
    EXPECT_EQ(codeTimes, (std::vector<uint64_t>{0, 150, 300, 450})) << dump();
    EXPECT_TRUE(relay->timerEnabled());
}

// --- What stops the timer: nothing is sent after it.

struct StopCase {
    const char* name;
    // A plain function pointer, which a lambda without captures converts to; whatever a case
    // changes therefore has to be passed in as an argument.
    void (*apply)(RelayUpdates&, RelayUpdateSender&, OutputUpdate&, DeviceState&);
};

// The first case calls the relay itself. The others touch just the shared state, so the next tick
// has to notice the change and end the series.
const StopCase StopCases[] = {
    {"the module's stop", [](RelayUpdates&, RelayUpdateSender& relay, OutputUpdate&, DeviceState&) { relay.stop(); }},
    {"the stop handling clears the flags and the state",
     [](RelayUpdates&, RelayUpdateSender&, OutputUpdate& update, DeviceState& state) {
         update.clearFlags();
         state.GenerationState = genIdle;
     }},
    {"no output runs any more",
     [](RelayUpdates&, RelayUpdateSender&, OutputUpdate&, DeviceState& state) { state.GenerationState = genIdle; }},
    {"the link is closed",
     [](RelayUpdates&, RelayUpdateSender&, OutputUpdate&, DeviceState& state) { state.LinkOpen = false; }},
    {"the test set is not ready",
     [](RelayUpdates&, RelayUpdateSender&, OutputUpdate&, DeviceState& state) { state.DeviceReady = false; }},
};

TEST_F(RelayUpdates, StopAndDisconnectEndTheRepeats)
{
    for (const StopCase& c : StopCases) {
        SCOPED_TRACE(c.name);
        fresh();
        make(RelayUpdateSender::forModule(ModuleBistable));
        startAc();
        device->withholdEchoes(1000);
        update.setOutputBlock(acBlock(0x20000000));
        ASSERT_EQ(relay->sendUpdate(), Outcome::Sent);
        runFor(100);
        // Counted at 100 ms, before the first repeat is due. The later runs reach 160 ms and then
        // 760 ms, so a timer that kept going would add writes at 150, 300, 450, 600 and 750.
        const size_t before = writtenBytes().size();

        c.apply(*this, *relay, update, state);
        // The very next tick (at 150 ms) already ends the series.
        runFor(60);
        EXPECT_FALSE(relay->timerEnabled());
        runFor(600);
        EXPECT_EQ(writtenBytes().size(), before) << dump();
        EXPECT_FALSE(relay->timerEnabled());
        EXPECT_TRUE(boxes.empty());
    }
}

// --- The conditions and failures of a send.

TEST_F(RelayUpdates, WithoutLinkOrOutputNothingIsWrittenNotEvenTheHeader)
{
    make(RelayUpdateSender::forModule(ModuleDelayed));
    startAc();
    // Each round breaks exactly one condition and restores the others: 0 closes the link, 1 makes
    // the test set not ready, 2 leaves no output running.
    for (int blocked = 0; blocked < 3; ++blocked) {
        state.LinkOpen = blocked != 0;
        state.DeviceReady = blocked != 1;
        state.GenerationState = blocked == 2 ? genIdle : genAc;
        EXPECT_EQ(relay->sendSet(), Outcome::NotSent) << blocked;
    }
    runFor(300);
    EXPECT_TRUE(writtenBytes().empty()) << dump();
    EXPECT_FALSE(update.inFlight());
    EXPECT_FALSE(relay->timerEnabled());
    EXPECT_TRUE(boxes.empty());
}

TEST_F(RelayUpdates, AFailedWriteShowsOneBoxAndLeavesNothingToRepeat)
{
    struct FailCase {
        const char* name;
        void (*fault)(VirtualTestSet&);
        Outcome outcome;
    };
    // The cut comes after 8 bytes, more than the 5 of the header, so the header passes whole and
    // the command is the write that breaks. When every write fails there is still one box, because
    // only the command's failure is reported.
    const FailCase cases[] = {
        // The header is written and forgotten: a failure there goes unseen.
        {"header lost", [](VirtualTestSet& d) { d.failNextWrite(); }, Outcome::Sent},
        {"every write fails", [](VirtualTestSet& d) { d.setWritesFail(true); }, Outcome::WriteFailed},
        {"the block cut off", [](VirtualTestSet& d) { d.cutWriteAfter(Header.size() + 3); }, Outcome::WriteFailed},
    };
    for (const FailCase& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        make(RelayUpdateSender::forModule(ModuleDelayed));
        startAc();
        // The fault is set after the start sequence, so it hits the relay's own writes and not the
        // start command.
        c.fault(*device);
        update.setOutputBlock(acBlock(0x20000000));
        EXPECT_EQ(relay->sendUpdate(), c.outcome);
        // A failed command leaves neither a flight nor a timer, so no tick can repeat it. A lost
        // header counts as a normal send and keeps both.
        const bool failed = c.outcome == Outcome::WriteFailed;
        EXPECT_EQ(boxes, failed ? std::vector<QString>{QStringLiteral("Error: FT_Write 0xF7")} : std::vector<QString>{});
        EXPECT_EQ(update.inFlight(), !failed);
        EXPECT_EQ(relay->timerEnabled(), !failed);
    }
}

} // namespace

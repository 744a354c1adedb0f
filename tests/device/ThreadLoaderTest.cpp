#include "device/DeviceState.h"
#include "device/LinkSender.h"
#include "device/Protocol.h"
#include "device/ThreadLoader.h"
#include "platform/Sound.h"
#include "platform/VirtualClock.h"
#include "simulator/VirtualTestSet.h"
#include "support/TestPorts.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The waveform and program upload: what reaches the test set byte for byte,
// what the window is told in which order, the refusals, the upload as one
// command among other senders, and the recovery after a broken write.
namespace {

using Bytes = std::vector<uint8_t>;

Bytes le16(uint16_t v)
{
    return {uint8_t(v), uint8_t(v >> 8)};
}

void append(Bytes& to, const Bytes& more)
{
    to.insert(to.end(), more.begin(), more.end());
}

struct Source : LoaderSource {
    double T = 1.0;
    double tickSeconds = 0.0001;
    std::array<double, 2> ratio{1.0, 1.0};
    std::vector<double> curve[2];
    std::vector<RegimeRecord> program;

    double runTime() const override { return T; }
    double tick() const override { return tickSeconds; }
    std::array<double, 2> ratios() const override { return ratio; }
    std::shared_ptr<const CurveValues> setCurve(int channel) const override
    {
        return std::make_shared<const CurveValues>(curve[channel].begin(), curve[channel].end());
    }
    std::vector<RegimeRecord> regimes() const override { return program; }
};

// Runs the window steps directly and notes them; a probe may run in each.
struct Host : LoaderHost {
    std::vector<std::string> steps;
    std::function<void(const std::string&)> probe;

    void note(std::string step)
    {
        steps.push_back(step);
        if (probe)
            probe(step);
    }
    void BeginUpload(uint32_t n) override { note("BeginUpload " + std::to_string(n)); }
    void EndUpload() override { note("EndUpload"); }
    void EnableStartControls() override { note("EnableStartControls"); }
    void ShowWriteError() override { note("ShowWriteError"); }
};

// Passes everything to the test set and notes the calls the recovery makes.
class CallLogPort : public ForwardingPort {
public:
    using ForwardingPort::ForwardingPort;
    FtStatus write(const uint8_t* data, size_t size, size_t* written) override
    {
        const FtStatus status = ForwardingPort::write(data, size, written);
        calls.push_back("write " + std::to_string(size) + (status == FT_OK ? "" : " failed"));
        if (afterWrite)
            afterWrite();
        return status;
    }
    FtStatus purge() override
    {
        calls.push_back("purge");
        if (onPurge)
            onPurge();
        return ForwardingPort::purge();
    }
    FtStatus resetPort() override
    {
        calls.push_back("resetPort");
        return ForwardingPort::resetPort();
    }
    FtStatus cyclePort() override
    {
        calls.push_back("cyclePort");
        return ForwardingPort::cyclePort();
    }

    std::vector<std::string> calls;
    std::function<void()> onPurge;
    std::function<void()> afterWrite;
};

SimulatorConfig harmonicTestSet()
{
    SimulatorConfig config;
    config.sampleState = genWaveformHarmonic;
    return config;
}

struct LoaderOnTestSet : ::testing::Test {
    VirtualClock clock;
    VirtualTestSet device{clock, harmonicTestSet()};
    CallLogPort port{device};
    LinkSender sender{port};
    DeviceState state;
    Source source;
    Host host;
    SoundRecorder sound;

    void SetUp() override
    {
        ASSERT_EQ(device.open(), FT_OK);
        state.LinkOpen = true;
        state.DeviceReady = true;
    }

    TThreadLoader::Result upload(int kind)
    {
        TThreadLoader loader(kind, source, sender, state, host);
        loader.run();
        lastFailedStatus = loader.failedStatus();
        return loader.result();
    }

    std::vector<Bytes> writes() const
    {
        std::vector<Bytes> out;
        const ByteTrace trace = device.trace();
        for (const auto& chunk : trace.chunks())
            if (chunk.direction == ByteTrace::Direction::HostToDevice)
                out.push_back(chunk.bytes);
        return out;
    }

    // A value whose sample code is exactly code on channel ch.
    double valueOfCode(int ch, uint16_t code) const
    {
        return (32768.0 - code) * state.PeakValue[ch] * source.ratio[ch] / 32768.0;
    }

    // A two-regime program: AC for 0.5 s, then DC for 1 s ended early by input 1.
    void twoRegimeProgram()
    {
        RegimeRecord ac;
        ac.Type = regimeAc;
        ac.Duration = 5000;
        ac.StopMask = 0x00;
        for (uint8_t b = 0; b < 24; ++b)
            ac.Payload.push_back(uint8_t(0x10 + b));
        RegimeRecord dc;
        dc.Type = regimeDc;
        dc.Duration = 10000;
        dc.StopMask = 0x01;
        dc.Payload = {0x00, 0x90, 0x00, 0x70};
        source.program = {ac, dc};
    }

    uint32_t lastFailedStatus = 0;
};

// 1 s at a tick of 100 us: 9998 pairs for ticks 1..9998 (the quotient is
// formed in extended precision), point 0 unsent; the current curve ends
// early and is padded with zero (code 32768).
TEST_F(LoaderOnTestSet, HarmonicsOfOneSecondGoOutAsHeadAndOneArrayOf39992Bytes)
{
    source.ratio = {100.0, 2.0};
    source.curve[0].resize(10000);
    source.curve[1].resize(5000);
    Bytes expected{0x05, 0x0E, 0x27, 0x00, 0x00};
    const size_t headSize = expected.size();
    for (size_t i = 0; i < 10000; ++i) {
        const uint16_t u = uint16_t(1000 + (i * 7) % 30000);
        const uint16_t c = uint16_t(33000 + (i * 13) % 30000);
        source.curve[0][i] = valueOfCode(0, u);
        if (i < source.curve[1].size())
            source.curve[1][i] = valueOfCode(1, c);
        if (i == 0 || i == 9999)
            continue;
        append(expected, le16(u));
        append(expected, le16(i < 5000 ? c : 0x8000));
    }
    source.curve[0][0] = valueOfCode(0, 0x1234); // never sent

    EXPECT_EQ(upload(TThreadLoader::KindHarmonics), TThreadLoader::Result::Sent);

    const std::vector<Bytes> sent = writes();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0], Bytes(expected.begin(), expected.begin() + std::ptrdiff_t(headSize)));
    EXPECT_EQ(sent[1].size(), 39992u);
    EXPECT_EQ(device.trace().hostBytes(), expected);
    EXPECT_EQ(device.loadedSampleCount(), 9998u);
    EXPECT_EQ(device.generationState(), genWaveformHarmonic);
    EXPECT_EQ(device.trace().messagesOfType(msgGenerationState).size(), 1u);
    EXPECT_EQ(device.trace().deviceBytes(), (Bytes{msgGenerationState, genWaveformHarmonic}));
    EXPECT_EQ(state.ActiveTestMode.load(), 10);
    EXPECT_EQ(host.steps, (std::vector<std::string>{"BeginUpload 9998", "EndUpload"}));
    EXPECT_TRUE(sound.beeps().empty());
}

TEST_F(LoaderOnTestSet, DigigramsUploadMarksItsOwnTestMode)
{
    source.T = 0.01;
    source.curve[0] = std::vector<double>(100, valueOfCode(0, 0x4000));
    source.curve[1] = std::vector<double>(100, valueOfCode(1, 0xC000));
    EXPECT_EQ(upload(TThreadLoader::KindDigigrams), TThreadLoader::Result::Sent);
    Bytes expected{0x05, 0x62, 0x00, 0x00, 0x00};
    for (int i = 0; i < 98; ++i)
        append(expected, {0x00, 0x40, 0x00, 0xC0});
    EXPECT_EQ(device.trace().hostBytes(), expected);
    EXPECT_EQ(state.ActiveTestMode.load(), 12);
    EXPECT_EQ(host.steps, (std::vector<std::string>{"BeginUpload 98", "EndUpload"}));
}

TEST_F(LoaderOnTestSet, TwoRegimeProgramGoesOutWriteByWriteAndEndsWithA5)
{
    twoRegimeProgram();
    EXPECT_EQ(upload(TThreadLoader::KindComplex), TThreadLoader::Result::Sent);

    Bytes acPayload;
    for (uint8_t b = 0; b < 24; ++b)
        acPayload.push_back(uint8_t(0x10 + b));
    const std::vector<Bytes> expected{
        {0x07}, {0x55}, {0x88, 0x13, 0x00, 0x00}, {0x00}, acPayload,
        {0x5A}, {0x10, 0x27, 0x00, 0x00}, {0x01}, {0x00, 0x90, 0x00, 0x70}, {0xA5},
    };
    EXPECT_EQ(writes(), expected);
    EXPECT_EQ(device.loadedRegimeCount(), 2u);
    EXPECT_EQ(device.generationState(), genWaveformCompound);
    EXPECT_EQ(device.trace().deviceBytes(), (Bytes{msgGenerationState, genWaveformCompound}));
    EXPECT_EQ(state.ActiveTestMode.load(), 14);
    EXPECT_EQ(host.steps, (std::vector<std::string>{"BeginUpload 9998", "EndUpload"}));
    EXPECT_TRUE(sound.beeps().empty());
}

// Without a link or a ready test set nothing is sent: Start comes back at
// once with one beep, and the test mode is left as it was.
TEST_F(LoaderOnTestSet, LinkClosedOrTestSetNotReadySendsNothingAndBeepsOnce)
{
    source.curve[0] = std::vector<double>(10000, 1.0);
    twoRegimeProgram();
    struct Case {
        bool linkOpen, ready;
        int kind;
    };
    for (const Case c : {Case{false, false, 0}, Case{false, true, 1}, Case{true, false, 0}, Case{false, true, 2},
                         Case{true, false, 2}}) {
        SCOPED_TRACE(testing::Message() << "link " << c.linkOpen << " ready " << c.ready << " kind " << c.kind);
        state.LinkOpen = c.linkOpen;
        state.DeviceReady = c.ready;
        state.ActiveTestMode = 3;
        host.steps.clear();
        sound.clear();
        EXPECT_EQ(upload(c.kind), TThreadLoader::Result::Refused);
        EXPECT_TRUE(device.trace().hostBytes().empty());
        EXPECT_EQ(state.ActiveTestMode.load(), 3);
        EXPECT_EQ(host.steps, (std::vector<std::string>{"BeginUpload 9998", "EnableStartControls", "EndUpload"}));
        EXPECT_EQ(sound.beeps(), (std::vector<BeepRecord>{{100, 100}}));
    }
}

TEST_F(LoaderOnTestSet, EmptyWaveformSendsNothingAndBeepsOnce)
{
    for (const double T : {0.0, 0.0001, 0.00019}) {
        SCOPED_TRACE(T);
        source.T = T;
        host.steps.clear();
        sound.clear();
        EXPECT_EQ(upload(TThreadLoader::KindHarmonics), TThreadLoader::Result::Refused);
        EXPECT_TRUE(device.trace().hostBytes().empty());
        EXPECT_EQ(state.ActiveTestMode.load(), 0);
        EXPECT_EQ(host.steps, (std::vector<std::string>{"BeginUpload 0", "EnableStartControls", "EndUpload"}));
        EXPECT_EQ(sound.beeps(), (std::vector<BeepRecord>{{100, 100}}));
    }
}

// A transfer broken off inside the array leaves the test set counting
// sample bytes. The loader recovers before any other sender may write:
// purge, reset (the test set drops the half command), cmdStop. The test set
// is in standby and answers the next poll as usual.
TEST_F(LoaderOnTestSet, BrokenWriteInsideTheArrayIsRecoveredAndTheTestSetAnswersAgain)
{
    source.curve[0] = std::vector<double>(10000, valueOfCode(0, 0x4000));
    device.cutWriteAfter(5 + 1000);
    // Another sender that tries during the recovery waits until it is over.
    std::future<FtStatus> other;
    bool otherWaited = false;
    port.onPurge = [&] {
        other = std::async(std::launch::async, [&] { return sender.send(Bytes{cmdQueryDIn}); });
        otherWaited = other.wait_for(std::chrono::milliseconds(50)) == std::future_status::timeout;
    };

    EXPECT_EQ(upload(TThreadLoader::KindHarmonics), TThreadLoader::Result::Failed);
    ASSERT_TRUE(other.valid());
    EXPECT_EQ(other.get(), FT_OK);
    EXPECT_TRUE(otherWaited);
    EXPECT_EQ(lastFailedStatus, uint32_t(FT_IO_ERROR));
    EXPECT_EQ(port.calls, (std::vector<std::string>{"write 5", "write 39992 failed", "purge", "resetPort", "write 1",
                                                    "write 1"}));
    EXPECT_EQ(host.steps, (std::vector<std::string>{"BeginUpload 9998", "EndUpload", "ShowWriteError",
                                                    "EnableStartControls", "EndUpload"}));
    EXPECT_EQ(state.ActiveTestMode.load(), 10);
    EXPECT_TRUE(sound.beeps().empty());

    const std::vector<Bytes> sent = writes();
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[1].size(), 1000u);
    EXPECT_EQ(sent[2], Bytes{cmdStop});
    EXPECT_EQ(sent[3], Bytes{cmdQueryDIn});
    EXPECT_EQ(device.trace().commandCodes(), (Bytes{cmdStop, cmdQueryDIn}));
    EXPECT_EQ(device.loadedSampleCount(), 0u);
    EXPECT_EQ(device.generationState(), genIdle);

    device.clearTrace();
    ASSERT_EQ(sender.send(Bytes{cmdPoll}), FT_OK);
    EXPECT_EQ(device.trace().commandCodes(), Bytes{cmdPoll});
    EXPECT_EQ(device.trace().deviceBytes(), (Bytes{msgStatus, 0x00}));

    // And a new upload after the failure goes through whole.
    device.clearTrace();
    host.steps.clear();
    EXPECT_EQ(upload(TThreadLoader::KindHarmonics), TThreadLoader::Result::Sent);
    EXPECT_EQ(device.loadedSampleCount(), 9998u);
}

// The program stops at its first failed write: nothing of the later regimes
// and no end code; the recovery leaves the test set idle with no program.
TEST_F(LoaderOnTestSet, BrokenWriteInsideAProgramStopsThereAndRecovers)
{
    twoRegimeProgram();
    device.cutWriteAfter(1 + 1 + 4 + 1 + 10);

    EXPECT_EQ(upload(TThreadLoader::KindComplex), TThreadLoader::Result::Failed);
    const std::vector<Bytes> sent = writes();
    ASSERT_EQ(sent.size(), 6u);
    EXPECT_EQ(sent[4], (Bytes{0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19}));
    EXPECT_EQ(sent[5], Bytes{cmdStop});
    EXPECT_EQ(port.calls.back(), "write 1");
    EXPECT_EQ(device.trace().commandCodes(), Bytes{cmdStop});
    EXPECT_EQ(device.loadedRegimeCount(), 0u);
    EXPECT_EQ(device.generationState(), genIdle);
    EXPECT_EQ(host.steps, (std::vector<std::string>{"BeginUpload 9998", "EndUpload", "ShowWriteError",
                                                    "EnableStartControls", "EndUpload"}));

    device.clearTrace();
    ASSERT_EQ(sender.send(Bytes{cmdPoll}), FT_OK);
    EXPECT_EQ(device.trace().deviceBytes(), (Bytes{msgStatus, 0x00}));
}

// The error box is only for a link that is still up: a disconnect during
// the failed upload ends it without the box.
TEST_F(LoaderOnTestSet, NoErrorBoxWhenTheLinkWentDownMeanwhile)
{
    source.curve[0] = std::vector<double>(100, 0.0);
    device.cutWriteAfter(100);
    host.probe = [this](const std::string& step) {
        if (step == "EndUpload")
            state.LinkOpen = false;
    };
    EXPECT_EQ(upload(TThreadLoader::KindHarmonics), TThreadLoader::Result::Failed);
    EXPECT_EQ(host.steps, (std::vector<std::string>{"BeginUpload 9998", "EndUpload", "EnableStartControls",
                                                    "EndUpload"}));
}

// The window steps wait for the main thread; meanwhile other threads must be
// able to send, so no step may run under the send lock.
TEST_F(LoaderOnTestSet, WindowStepsRunWithoutTheSendLock)
{
    source.curve[0] = std::vector<double>(10000, 0.0);
    int probes = 0;
    host.probe = [&](const std::string&) {
        auto other = std::async(std::launch::async, [&] { return sender.send(Bytes{cmdQueryDIn}); });
        ASSERT_EQ(other.wait_for(std::chrono::seconds(5)), std::future_status::ready);
        EXPECT_EQ(other.get(), FT_OK);
        ++probes;
    };
    EXPECT_EQ(upload(TThreadLoader::KindHarmonics), TThreadLoader::Result::Sent);
    device.cutWriteAfter(3000);
    EXPECT_EQ(upload(TThreadLoader::KindHarmonics), TThreadLoader::Result::Failed);
    EXPECT_EQ(probes, 2 + 5);
}

// ---- File upload (the service window's)

struct FileSource : LoaderSource {
    UploadFileCommand command;
    UploadFileCommand fileUpload() const override { return command; }
};

struct FileUploadOnTestSet : LoaderOnTestSet {
    FileSource file;

    void SetUp() override
    {
        LoaderOnTestSet::SetUp();
        file.command = uploadFileCommand(QStringLiteral("FW.HEX"), QByteArray("\xFF\x01\x02", 3));
        state.ActiveTestMode = 3;
    }
    TThreadLoader::Result uploadFile()
    {
        TThreadLoader loader(TThreadLoader::KindFile, file, sender, state, host);
        loader.run();
        lastFailedStatus = loader.failedStatus();
        return loader.result();
    }
    // The test set forgot the half command: it answers a poll as ever.
    void expectPollAnswered()
    {
        device.clearTrace();
        ASSERT_EQ(sender.send(Bytes{cmdPoll}), FT_OK);
        EXPECT_EQ(device.trace().deviceBytes(), (Bytes{msgStatus, 0x00}));
    }
};

const Bytes fwHeader{0xE7, 'F', 'W', ' ', ' ', ' ', ' ', ' ', ' ', '.', 'H', 'E', 'X', 0x03, 0x00};

// Header, then content and sum, two writes; no test mode, no beep, the
// window busy from the first step to the last.
TEST_F(FileUploadOnTestSet, HeaderThenContentWithSumAsTwoWrites)
{
    EXPECT_EQ(uploadFile(), TThreadLoader::Result::Sent);
    EXPECT_EQ(writes(), (std::vector<Bytes>{fwHeader, {0xFF, 0x01, 0x02, 0x02}}));
    EXPECT_EQ(device.trace().deviceBytes(), (Bytes{msgUploadResult, 0x00}));
    ASSERT_EQ(device.uploadedFiles().size(), 1u);
    EXPECT_EQ(device.uploadedFiles()[0].name, "FW.HEX");
    EXPECT_EQ(host.steps, (std::vector<std::string>{"BeginUpload 0", "EndUpload"}));
    EXPECT_EQ(state.ActiveTestMode.load(), 3);
    EXPECT_TRUE(sound.beeps().empty());
}

// Another sender that comes between the two writes waits for the content.
TEST_F(FileUploadOnTestSet, NothingOfAnotherSenderBetweenHeaderAndContent)
{
    std::future<FtStatus> other;
    bool otherWaited = false;
    port.afterWrite = [&] {
        if (other.valid())
            return;
        other = std::async(std::launch::async, [&] { return sender.send(Bytes{cmdQueryDIn}); });
        otherWaited = other.wait_for(std::chrono::milliseconds(50)) == std::future_status::timeout;
    };
    EXPECT_EQ(uploadFile(), TThreadLoader::Result::Sent);
    ASSERT_TRUE(other.valid());
    EXPECT_EQ(other.get(), FT_OK);
    EXPECT_TRUE(otherWaited);
    EXPECT_EQ(port.calls, (std::vector<std::string>{"write 15", "write 4", "write 1"}));
    EXPECT_EQ(device.trace().commandCodes(), (Bytes{cmdUploadFile, cmdQueryDIn}));
}

// Not ready or a command the window refused: nothing sent and, unlike a
// waveform, nothing said (no beep, no box).
TEST_F(FileUploadOnTestSet, NotReadyOrRefusedSendsNothingAndSaysNothing)
{
    struct Case {
        bool linkOpen, ready;
        const char* fileName;
    };
    for (const Case c : {Case{false, false, "FW.HEX"}, Case{true, false, "FW.HEX"}, Case{false, true, "FW.HEX"},
                         Case{true, true, "TOOLONGNAME.HEX"}, Case{true, true, nullptr}}) {
        SCOPED_TRACE(testing::Message() << "link " << c.linkOpen << " ready " << c.ready << " file "
                                        << (c.fileName ? c.fileName : "none"));
        state.LinkOpen = c.linkOpen;
        state.DeviceReady = c.ready;
        file.command = c.fileName ? uploadFileCommand(QString::fromLatin1(c.fileName), QByteArray("x"))
                                  : UploadFileCommand(); // never built
        host.steps.clear();
        EXPECT_EQ(uploadFile(), TThreadLoader::Result::Refused);
        EXPECT_TRUE(device.trace().hostBytes().empty());
        EXPECT_EQ(host.steps, (std::vector<std::string>{"BeginUpload 0", "EndUpload"}));
        EXPECT_EQ(state.ActiveTestMode.load(), 3);
        EXPECT_TRUE(sound.beeps().empty());
    }
}

// A failed header sends no content; a content broken off half way leaves the
// test set counting file bytes. Either way the link is recovered under the
// transaction (purge, reset, stop), the window shows its error before its
// last step, and the test set answers again.
TEST_F(FileUploadOnTestSet, FailedWriteIsRecoveredAndShownAndTheLinkWorksAfter)
{
    struct Case {
        const char* name;
        std::function<void(VirtualTestSet&)> fault;
        std::vector<std::string> calls;
        std::vector<Bytes> writes;
    };
    const Case cases[] = {
        {"header", [](VirtualTestSet& d) { d.failNextWriteOf(cmdUploadFile); },
         {"write 15 failed", "purge", "resetPort", "write 1"}, {{cmdStop}}},
        {"content", [](VirtualTestSet& d) { d.cutWriteAfter(15 + 2); },
         {"write 15", "write 4 failed", "purge", "resetPort", "write 1"}, {fwHeader, {0xFF, 0x01}, {cmdStop}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        device.clearTrace();
        port.calls.clear();
        host.steps.clear();
        c.fault(device);
        EXPECT_EQ(uploadFile(), TThreadLoader::Result::Failed);
        EXPECT_EQ(lastFailedStatus, uint32_t(FT_IO_ERROR));
        EXPECT_EQ(port.calls, c.calls);
        EXPECT_EQ(writes(), c.writes);
        EXPECT_EQ(device.trace().messagesOfType(msgUploadResult).size(), 0u);
        EXPECT_TRUE(device.uploadedFiles().empty());
        EXPECT_EQ(host.steps, (std::vector<std::string>{"BeginUpload 0", "ShowWriteError", "EndUpload"}));
        EXPECT_EQ(state.ActiveTestMode.load(), 3);
        EXPECT_TRUE(sound.beeps().empty());
        expectPollAnswered();
    }
    // And the next upload goes through whole.
    device.clearTrace();
    EXPECT_EQ(uploadFile(), TThreadLoader::Result::Sent);
    EXPECT_EQ(device.uploadedFiles().size(), 1u);
}

struct NullHost : LoaderHost {
    void BeginUpload(uint32_t) override {}
    void EndUpload() override {}
    void EnableStartControls() override {}
    void ShowWriteError() override {}
};

// Real threads: the reader's keep-alive answers keep coming while uploads
// run, and not one of them lands between the bytes of an upload. The port
// holds every write of the upload open until a keep-alive is at the door,
// so without the send lock one would get in.
TEST(LoaderThreads, KeepAliveAnswersNeverLandInsideAnUpload)
{
    DoorPort port;
    LinkSender sender(port);
    DeviceState state;
    state.LinkOpen = true;
    state.DeviceReady = true;
    Source source;
    source.T = 0.01; // 99 pairs
    source.curve[0] = std::vector<double>(100, state.PeakValue[0] / 2); // code 0x4000
    NullHost host;

    // The reader answers while an upload runs and, between uploads, as many
    // keep-alives as are owed; otherwise it sleeps.
    std::mutex mutex;
    std::condition_variable changed;
    bool stop = false;
    bool uploading = false;
    int owed = 0;
    int keepAlives = 0;
    DoorPort::Member uploader(port);
    std::thread reader([&] {
        DoorPort::Member member(port);
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            changed.wait(lock, [&] { return stop || uploading || owed > 0; });
            if (stop)
                return;
            if (owed > 0)
                --owed;
            lock.unlock();
            {
                DoorPort::Knock knock(port);
                sender.send(Bytes{cmdKeepAlive});
            }
            lock.lock();
            ++keepAlives;
            changed.notify_all();
        }
    });
    auto answer = [&](int count) {
        std::unique_lock<std::mutex> lock(mutex);
        const int until = keepAlives + count;
        owed += count;
        changed.notify_all();
        changed.wait(lock, [&] { return keepAlives >= until; });
    };
    auto setUploading = [&](bool on) {
        std::lock_guard<std::mutex> lock(mutex);
        uploading = on;
        changed.notify_all();
    };

    answer(10);
    constexpr int Uploads = 300;
    for (int u = 0; u < Uploads; ++u) {
        TThreadLoader loader(TThreadLoader::KindHarmonics, source, sender, state, host);
        setUploading(true);
        {
            DoorPort::Knock knock(port);
            loader.run();
        }
        setUploading(false);
        ASSERT_EQ(loader.result(), TThreadLoader::Result::Sent);
        answer(3);
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        stop = true;
        changed.notify_all();
    }
    reader.join();
    EXPECT_EQ(port.doorTimeouts.load(), 0);

    Bytes upload{cmdLoadSamples, 0x62, 0x00, 0x00, 0x00};
    for (int i = 0; i < 98; ++i)
        append(upload, {0x00, 0x40, 0x00, 0x80});
    const Bytes& line = port.line;
    int found = 0;
    int keepAlivesBetween = 0;
    for (size_t at = 0; at < line.size();) {
        if (line[at] == cmdKeepAlive) {
            ++at;
            if (found > 0 && found < Uploads)
                ++keepAlivesBetween;
            continue;
        }
        ASSERT_EQ(line[at], cmdLoadSamples) << "at byte " << at;
        ASSERT_LE(at + upload.size(), line.size());
        ASSERT_TRUE(std::equal(upload.begin(), upload.end(), line.begin() + std::ptrdiff_t(at)))
            << "upload " << found << " at byte " << at << " is not contiguous";
        at += upload.size();
        ++found;
    }
    EXPECT_EQ(found, Uploads);
    EXPECT_GE(keepAlivesBetween, 3 * (Uploads - 1));
}

} // namespace

#include "device/DeviceState.h"
#include "device/LinkEvents.h"
#include "device/LinkSender.h"
#include "device/MainThreadCall.h"
#include "device/OutputUpdate.h"
#include "device/Protocol.h"
#include "device/ThreadRead.h"
#include "platform/Clock.h"

#include "BenchChecks.h"
#include "InstructionCount.h"
#include "ReferenceWork.h"
#include "RunQueueWait.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// How long an input event takes from the link to its handler on the main
// thread: the reader's own thread waiting on the port, parsing, and the
// blocking hand-over into a running Qt event loop, all on the real clock.
//
// The figure checked is that wall-clock latency less the time the reader,
// the main thread and the benchmark's test set were kept waiting for a core
// meanwhile (the kernel's scheduling statistics). On an idle machine the
// two are the same. On one loaded beyond its cores the raw latency grows by
// the scheduler's time slices (milliseconds whenever a thread wakes behind
// other work), which no code of the program can shorten; it is shown
// beside, with the count of events that reached their handler late.
//
// A busy machine stretches even that (1,075 us beside other builds where an
// idle machine takes far less: caches and cores shared with other work, a
// thread woken on a core still waking from its idle state), so the same
// events go first through the plainest reader of the same kind: a thread
// waiting on the same port, reading the bytes and handing them to the same
// handler through Qt's blocking queued call. The check is on the ratio of
// the two p99s less the waits for a core; the reference is printed beside.
namespace {

using SteadyClock = std::chrono::steady_clock;

// An input event must reach its handler well within a millisecond: the
// relay modules time contacts to the test set's 0.1 ms ticks, and their
// windows react to the event, not to the tick. Shown beside.
constexpr double IntendedUs = 1000.0;
// The program's reader's p99 may be this many times the plain reader's:
// 0.9-5.8 times it idle (90-125 us against 16-112 us on an 8-core machine:
// the p99 of a few microseconds' work moves with every stray wake-up),
// 1.3-2.3 times beside stress-ng --cpu 32 there.
constexpr double LimitRatio = 20.0;
// The limit that catches a slower hand-over is on instructions (callgrind),
// which the load cannot change: 200 events through the program's reader,
// every thread's instructions, the test set's and the main thread's
// included, may be this many times those of the same events through the
// plain reader (nothing timed in either): 1.38-1.39 times them (from run to
// run the threads' wake-ups move the counts by about 1%); with each read
// parsed and handed over twice, 2.4-2.5 times them.
constexpr double InstructionLimitRatio = 2.1;
constexpr uint32_t CountedEvents = 200;

// A port whose bytes are put there by the benchmark; the receive wait wakes
// the moment they are.
class MemoryPort : public FtdiPort {
public:
    void push(const std::vector<uint8_t>& bytes)
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            rx_.insert(rx_.end(), bytes.begin(), bytes.end());
        }
        arrived_.notify_one();
    }

    FtStatus open() override { return FT_OK; }
    FtStatus close() override { return FT_OK; }
    bool isOpen() const override { return true; }
    FtStatus write(const uint8_t*, size_t size, size_t* written) override
    {
        *written = size;
        return FT_OK;
    }
    FtStatus read(uint8_t* data, size_t size, size_t* got) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const size_t n = std::min(size, rx_.size());
        std::copy_n(rx_.begin(), n, data);
        rx_.erase(rx_.begin(), rx_.begin() + std::ptrdiff_t(n));
        *got = n;
        return FT_OK;
    }
    FtStatus queueStatus(size_t* rxBytes) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        *rxBytes = rx_.size();
        return FT_OK;
    }
    bool waitReceive(uint32_t timeoutMs) override
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return arrived_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return !rx_.empty(); });
    }
    FtStatus purge() override { return FT_OK; }
    FtStatus resetPort() override { return FT_OK; }
    FtStatus cyclePort() override { return FT_OK; }
    uint32_t libraryVersion() const override { return 0; }
    FtStatus deviceInfo(std::string* serialNumber, std::string* description) override
    {
        if (serialNumber)
            serialNumber->clear();
        if (description)
            *description = "ZEKT-124";
        return FT_OK;
    }

private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<uint8_t> rx_;
};

// The main window's side: notes when each input event's handler runs.
class TimedEvents : public LinkEvents {
public:
    void onMessage(HandlerId id, const MessageParser& fields) override
    {
        if (id == HandlerId::OnDInEvent)
            note(fields.EventTick);
    }

    // The handler of the event of tick.
    void note(uint32_t tick)
    {
        if (!timed) {
            handled.store(tick + 1);
            handled.notify_one();
            return;
        }
        const auto now = SteadyClock::now();
        // The reader waits in the hand-over meanwhile and the test set for
        // this handler, so their figures are settled.
        const long long waited = waitedForCores();
        const auto sent = SteadyClock::time_point(SteadyClock::duration(madeAvailable.load()));
        const double us = std::chrono::duration<double, std::micro>(now - sent).count();
        latenciesUs.push_back(us);
        const double waitedUs = waited >= 0 && waitedBefore >= 0 ? double(waited - waitedBefore) * 1e-3 : 0.0;
        ownLatenciesUs.push_back(std::max(0.0, us - waitedUs));
        handled.store(tick + 1);
        handled.notify_one();
    }

    // What the test set's, the reader's and the main thread have waited for
    // a core so far, ns; -1 where the kernel does not tell.
    long long waitedForCores() const
    {
        long long sum = 0;
        for (pid_t thread : {deviceThread.load(), readerThread.load(), mainThread}) {
            const long long waited = runQueueWaitNs(thread);
            if (waited < 0)
                return -1;
            sum += waited;
        }
        return sum;
    }
    void onLinkError(FtStatus) override {}
    void showDeviceMessage(const QString&, uint32_t) override {}
    void stopGenerationTimer() override {}

    // Whether the latencies are taken; not while instructions are counted,
    // where reading the kernel's figures would outweigh the hand-over.
    bool timed = true;
    std::atomic<SteadyClock::rep> madeAvailable{0};
    std::atomic<long long> waitedBefore{-1};
    std::atomic<uint32_t> handled{0};
    std::atomic<pid_t> readerThread{0};
    std::atomic<pid_t> deviceThread{0};
    pid_t mainThread = currentThreadId();
    std::vector<double> latenciesUs;    // main thread only
    std::vector<double> ownLatenciesUs; // the same, less the waits for a core
};

std::vector<uint8_t> dInEvent(uint32_t tick)
{
    std::vector<uint8_t> b{msgDInEvent, 0x01, 0x00, uint8_t(tick), uint8_t(tick >> 8), uint8_t(tick >> 16),
                           uint8_t(tick >> 24)};
    b.resize(35, 0x00);
    return b;
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5));
    return values[index];
}

// The latencies of the input events, less the waits for a core, and on
// the wall clock, through the program's reader or the plainest one.
struct Latencies {
    std::vector<double> own, wall;
};

// The test set: one event at a time, the next after the handler of the last
// has run, with a pause so the reader is back in its wait; then quits loop.
void sendEvents(MemoryPort& port, TimedEvents& handlers, uint32_t events, QEventLoop& loop)
{
    handlers.deviceThread = currentThreadId();
    while (handlers.readerThread.load() == 0)
        std::this_thread::yield();
    for (uint32_t i = 0; i < events; ++i) {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        const auto bytes = dInEvent(i);
        if (handlers.timed)
            handlers.waitedBefore.store(handlers.waitedForCores());
        handlers.madeAvailable.store(SteadyClock::now().time_since_epoch().count());
        port.push(bytes);
        // Asleep until the handler has run, so that this thread's own wait
        // for a core never counts in the figure.
        for (uint32_t seen = handlers.handled.load(); seen != i + 1; seen = handlers.handled.load())
            handlers.handled.wait(seen);
    }
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
}

Latencies throughTheProgramsReader(uint32_t events, bool timed = true)
{
    MemoryPort port;
    LinkSender sender(port);
    DeviceState device;
    OutputUpdate update;
    MainThreadCaller caller;
    TimedEvents handlers;
    handlers.timed = timed;
    handlers.latenciesUs.reserve(events);
    handlers.ownLatenciesUs.reserve(events);
    SynchronizedReaderHost host(caller, handlers, {});
    ThreadRead reader(port, sender, device, update, systemClock(), host);
    QEventLoop loop;

    std::thread readerThread([&] {
        handlers.readerThread = currentThreadId();
        reader.run();
    });
    std::thread deviceThread([&] { sendEvents(port, handlers, events, loop); });
    loop.exec();

    deviceThread.join();
    caller.close();
    reader.terminate();
    readerThread.join();
    return {handlers.ownLatenciesUs, handlers.latenciesUs};
}

// The plainest reader: waits on the port, reads what came and hands the
// event's tick to the handler on the main thread, waiting until it ran.
Latencies throughAPlainReader(uint32_t events, bool timed = true)
{
    MemoryPort port;
    TimedEvents handlers;
    handlers.timed = timed;
    handlers.latenciesUs.reserve(events);
    handlers.ownLatenciesUs.reserve(events);
    QEventLoop loop;
    std::atomic<bool> stop{false};

    std::thread readerThread([&] {
        handlers.readerThread = currentThreadId();
        std::vector<uint8_t> bytes(4096);
        while (!stop) {
            size_t got = 0;
            if (!port.waitReceive(50) || port.read(bytes.data(), bytes.size(), &got) != FT_OK || got < 7)
                continue;
            const uint32_t tick = uint32_t(bytes[3]) | uint32_t(bytes[4]) << 8 | uint32_t(bytes[5]) << 16
                                  | uint32_t(bytes[6]) << 24;
            QMetaObject::invokeMethod(&loop, [&handlers, tick] { handlers.note(tick); },
                                      Qt::BlockingQueuedConnection);
        }
    });
    std::thread deviceThread([&] { sendEvents(port, handlers, events, loop); });
    loop.exec();

    deviceThread.join();
    stop = true;
    readerThread.join();
    return {handlers.ownLatenciesUs, handlers.latenciesUs};
}

void coreApplication()
{
    static int argc = 1;
    static char name[] = "bench_reader_latency";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv); // lives for the process
}

void BM_ReaderHandOverLatency(benchmark::State& state)
{
    coreApplication();

    const uint32_t events = uint32_t(state.range(0));
    std::vector<double> all, own, plainAll, plainOwn;

    for (auto _ : state) {
        const Latencies plain = throughAPlainReader(events);
        plainAll.insert(plainAll.end(), plain.wall.begin(), plain.wall.end());
        plainOwn.insert(plainOwn.end(), plain.own.begin(), plain.own.end());
        const Latencies program = throughTheProgramsReader(events);
        all.insert(all.end(), program.wall.begin(), program.wall.end());
        own.insert(own.end(), program.own.begin(), program.own.end());
    }

    const double p99 = percentile(own, 0.99);
    const auto late = std::count_if(all.begin(), all.end(), [](double us) { return us >= IntendedUs; });
    state.counters["p50_us"] = percentile(own, 0.50);
    state.counters["max_us"] = percentile(own, 1.0);
    state.counters["wall_p99_us"] = percentile(all, 0.99);
    state.counters["wall_max_us"] = percentile(all, 1.0);
    state.counters["late_on_the_wall"] = double(late);
    state.counters["events"] = double(all.size());
    std::printf("reader hand-over on the wall clock: p50 %.0f us, p99 %.0f us, max %.0f us, %ld of %zu events at "
                "%.0f us or later; the plain reader's p50 %.0f us, p99 %.0f us\n",
                percentile(all, 0.5), percentile(all, 0.99), percentile(all, 1.0), long(late), all.size(),
                IntendedUs, percentile(plainAll, 0.5), percentile(plainAll, 0.99));
    if (all.size() != size_t(events) * size_t(state.iterations())
        || plainAll.size() != size_t(events) * size_t(state.iterations()))
        failBenchmarkCheck(state, "not every input event reached its handler");
    else
        checkAgainstReference(state, "p99_us", "the reader's hand-over, p99 less the waits for a core", p99,
                              "a plain reader's", percentile(plainOwn, 0.99), "us", LimitRatio);
    checkInstructionsAgainstReference(state, "handover", "handover", "200 events handed over by the reader",
                                      "the same through the plain reader", InstructionLimitRatio);
}

} // namespace

KELVARY_INSTRUCTION_CASE(handover)
{
    coreApplication();
    countedPart("reference", [] { throughAPlainReader(CountedEvents, false); });
    countedPart("program", [] { throughTheProgramsReader(CountedEvents, false); });
}

BENCHMARK(BM_ReaderHandOverLatency)->Arg(2000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

KELVARY_BENCHMARK_MAIN()

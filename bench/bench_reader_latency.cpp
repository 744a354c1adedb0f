#include "device/DeviceState.h"
#include "device/LinkEvents.h"
#include "device/LinkSender.h"
#include "device/MainThreadCall.h"
#include "device/OutputUpdate.h"
#include "device/Protocol.h"
#include "device/ThreadRead.h"
#include "platform/Clock.h"

#include "BenchChecks.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// How long an input event takes from the link to its handler on the main
// thread: the reader's own thread waiting on the port, parsing, and the
// blocking hand-over into a running Qt event loop, all on the real clock.
namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr double P99LimitUs = 1000.0;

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
        if (id != HandlerId::OnDInEvent)
            return;
        const auto now = SteadyClock::now();
        const auto sent = SteadyClock::time_point(SteadyClock::duration(madeAvailable.load()));
        latenciesUs.push_back(std::chrono::duration<double, std::micro>(now - sent).count());
        handled.store(fields.EventTick + 1);
    }
    void onLinkError(FtStatus) override {}
    void showDeviceMessage(const QString&, uint32_t) override {}
    void stopGenerationTimer() override {}

    std::atomic<SteadyClock::rep> madeAvailable{0};
    std::atomic<uint32_t> handled{0};
    std::vector<double> latenciesUs; // main thread only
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

void BM_ReaderHandOverLatency(benchmark::State& state)
{
    static int argc = 1;
    static char name[] = "bench_reader_latency";
    static char* argv[] = {name, nullptr};
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        app = new QCoreApplication(argc, argv); // lives for the process

    const uint32_t events = uint32_t(state.range(0));
    std::vector<double> all;

    for (auto _ : state) {
        MemoryPort port;
        LinkSender sender(port);
        DeviceState device;
        OutputUpdate update;
        MainThreadCaller caller;
        TimedEvents handlers;
        handlers.latenciesUs.reserve(events);
        SynchronizedReaderHost host(caller, handlers, {});
        ThreadRead reader(port, sender, device, update, systemClock(), host);
        QEventLoop loop;

        std::thread readerThread([&] { reader.run(); });
        // The test set: one event at a time, the next after the handler of
        // the last has run, with a pause so the reader is back in its wait.
        std::thread deviceThread([&] {
            for (uint32_t i = 0; i < events; ++i) {
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                const auto bytes = dInEvent(i);
                handlers.madeAvailable.store(SteadyClock::now().time_since_epoch().count());
                port.push(bytes);
                while (handlers.handled.load() != i + 1)
                    std::this_thread::yield();
            }
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
        loop.exec();

        deviceThread.join();
        caller.close();
        reader.terminate();
        readerThread.join();
        all.insert(all.end(), handlers.latenciesUs.begin(), handlers.latenciesUs.end());
    }

    const double p99 = percentile(all, 0.99);
    state.counters["p50_us"] = percentile(all, 0.50);
    state.counters["p99_us"] = p99;
    state.counters["max_us"] = percentile(all, 1.0);
    state.counters["events"] = double(all.size());
    // An input event must reach its handler well within a millisecond: the
    // relay modules time contacts to the test set's 0.1 ms ticks, and their
    // windows react to the event, not to the tick.
    if (all.size() != size_t(events) * size_t(state.iterations()))
        failBenchmarkCheck(state, "not every input event reached its handler");
    else if (p99 >= P99LimitUs)
        failBenchmarkCheck(state, "p99 hand-over latency " + std::to_string(p99) + " us is not below "
                                      + std::to_string(int(P99LimitUs)) + " us");
}

} // namespace

BENCHMARK(BM_ReaderHandOverLatency)->Arg(2000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

KELVARY_BENCHMARK_MAIN()

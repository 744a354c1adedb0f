// The window timers on the real clock: a phase the user set (a dwell, a
// pause, a phase time) must end when it should. A timer armed for 1 s and
// for 10 s, and a 100 ms timer ticking ten times, each end within 2 ms of
// their time.
#include "BenchChecks.h"

#include "platform/Clock.h"
#include "platform/ModuleTimer.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <chrono>
#include <cmath>
#include <string>

namespace {

QCoreApplication& application()
{
    static int argc = 1;
    static char name[] = "bench_timers";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// Milliseconds from arming a timer of the interval until its ticks-th tick.
double measuredMs(uint32_t intervalMs, int ticks)
{
    application();
    ModuleTimer timer(systemClock(), intervalMs);
    QEventLoop loop;
    int seen = 0;
    std::chrono::steady_clock::time_point end;
    timer.onTimer = [&] {
        if (++seen < ticks)
            return;
        end = std::chrono::steady_clock::now();
        timer.setEnabled(false);
        loop.quit();
    };
    const auto start = std::chrono::steady_clock::now();
    timer.setEnabled(true);
    loop.exec();
    return std::chrono::duration<double, std::milli>(end - start).count();
}

void BM_TimerEndsOnTime(benchmark::State& state)
{
    const auto intervalMs = static_cast<uint32_t>(state.range(0));
    const auto ticks = static_cast<int>(state.range(1));
    const double expectedMs = double(intervalMs) * ticks;
    // The first timer of a program also pays for setting up the event
    // loop's timer machinery: not what a phase of a run sees.
    measuredMs(10, 1);
    double worstMs = 0;
    for (auto _ : state) {
        const double error = measuredMs(intervalMs, ticks) - expectedMs;
        if (std::abs(error) > std::abs(worstMs))
            worstMs = error;
    }
    state.counters["error_ms"] = worstMs;
    if (std::abs(worstMs) > 2.0)
        failBenchmarkCheck(state, std::to_string(ticks) + " x " + std::to_string(intervalMs) + " ms ended "
                                      + std::to_string(worstMs) + " ms off (limit 2 ms)");
}

} // namespace

BENCHMARK(BM_TimerEndsOnTime)
    ->Args({1000, 1})
    ->Args({10000, 1})
    ->Args({100, 10})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

KELVARY_BENCHMARK_MAIN()

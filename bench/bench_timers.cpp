// The window timers on the real clock: a phase the user set (a dwell, a
// pause, a phase time) must end when it should. A timer armed for 1 s and
// for 10 s, and a 100 ms timer ticking ten times, each end within 2 ms of
// their time, never before it, on a thread of normal priority and on one
// niced to 15: Linux lets a poll time-out of a niced thread end half a per
// cent late (24 ms in 10 s), so a timer that is only the event loop's
// time-out fails the niced cases.
//
// On a busy machine a timer that falls due wakes its thread, which may
// then wait for a core: that wait is the machine's, and no timer of the
// program can shorten it. The check takes off the lateness only that wait
// at the timer's end: what the thread waited for a core from its last
// sleep (the event loop about to block, QAbstractEventDispatcher's
// aboutToBlock) to the last tick. Waits for a core earlier in the interval
// are not taken off: a tick made late by them makes the ticks after it
// late too, and that is what the user meets. The lateness on the wall
// clock is shown beside it.
// Absolute. With the timers as the loop's poll time-out: 0.3-1.0 ms off on
// an idle 8-core machine, 24.1-24.4 ms at nice 15 there. Fired by a timerfd
// at the deadline: 1.1-3.7 ms off with the 8 cores fully busy (load 45),
// growing with the wait (the virtual machine's timer device ran slow by
// 0.02-0.035 %, a bare timerfd wait in C too); ended early and the rest
// waited out, 0-0.5 ms at normal priority and at nice 15 there. Taking
// off only the wait at the end, beside other builds (load 25-30 on the 8
// cores): 0-0.4 ms off at normal priority (1 x 10 s 5.4 ms late on the
// wall clock, 5.7 ms of it waiting for a core at the end), 0-1.1 ms at nice
// 15 (10 x 100 ms 31 ms late, 30 ms of it at the end); one run of three
// there ended 80 ms late with no wait counted, and once two runs of 1 x
// 10 s ended 8.3 and 3.9 ms late with none counted (see below). Beside
// stress-ng --cpu 32 (load 34): 0-0.09 ms off in every case, 1 x 10 s 7.9
// ms late on the wall clock with 8.7 ms of it waiting for a core at the
// end.
//
// A virtual machine also keeps a thread from its core without the guest
// kernel counting any wait: its host runs the virtual processor late or
// not at all for a while. There a timerfd wake of a real-time thread came
// 2.7 ms late with no wait for a core counted, and a spinning thread lost
// stretches of up to 38 ms, uncounted, beside a load of 30; one or two
// waits in a hundred ended over 2 ms late less the counted waits, however
// the thread waited (a timerfd, an early wake and the rest spun out).
// So each case runs until two of its runs agree, at most three: it passes
// when two end within 2 ms less their wait for a core at the end, and fails when two
// do not. A timer that is late by its kind (a poll's slack, a slow device)
// is late every run and still fails; ending early is never the machine's,
// and any run that does fails the case.
#include "BenchChecks.h"
#include "RunQueueWait.h"

#include "platform/Clock.h"
#include "platform/ModuleTimer.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <sys/resource.h>

namespace {

QCoreApplication& application()
{
    static int argc = 1;
    static char name[] = "bench_timers";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

struct Timing {
    double ms = 0.0;              // from arming until the ticks-th tick
    double waitedForCoreMs = 0.0; // of its end, runnable but kept from a core
};

// A timer of the interval armed until its ticks-th tick.
Timing measuredHere(uint32_t intervalMs, int ticks)
{
    ModuleTimer timer(systemClock(), intervalMs);
    QEventLoop loop;
    int seen = 0;
    std::chrono::steady_clock::time_point end;
    // The thread's waits for a core, all told, when its loop last went to
    // sleep and at the last tick.
    long long waitedAtSleep = -1, waitedAtEnd = -1;
    const QMetaObject::Connection sleeps =
        QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                         [&] { waitedAtSleep = runQueueWaitNs(currentThreadId()); });
    timer.onTimer = [&] {
        if (++seen < ticks)
            return;
        end = std::chrono::steady_clock::now();
        waitedAtEnd = runQueueWaitNs(currentThreadId());
        timer.setEnabled(false);
        loop.quit();
    };
    const auto start = std::chrono::steady_clock::now();
    timer.setEnabled(true);
    loop.exec();
    QObject::disconnect(sleeps);
    Timing t;
    t.ms = std::chrono::duration<double, std::milli>(end - start).count();
    if (waitedAtSleep >= 0 && waitedAtEnd >= 0)
        t.waitedForCoreMs = double(waitedAtEnd - waitedAtSleep) * 1e-6;
    return t;
}

// Measured on this thread, or on a thread of its own niced to 15 (a nice
// value belongs to the thread on Linux, and the kernel's slack follows the
// thread that waits).
Timing measured(uint32_t intervalMs, int ticks, bool niced)
{
    application();
    if (!niced)
        return measuredHere(intervalMs, ticks);
    Timing t;
    bool nicedOk = false;
    std::unique_ptr<QThread> thread(QThread::create([&] {
        // At least 15: a program started niced further stays so.
        const int nice = std::max(15, getpriority(PRIO_PROCESS, 0));
        nicedOk = setpriority(PRIO_PROCESS, 0, nice) == 0 && getpriority(PRIO_PROCESS, 0) == nice;
        // The first timer of a thread also pays for its event loop's set-up.
        measuredHere(10, 1);
        t = measuredHere(intervalMs, ticks);
    }));
    thread->start();
    thread->wait();
    if (!nicedOk)
        t.ms = -1.0; // told as a failure: the case did not run niced
    return t;
}

constexpr double LimitMs = 2.0;

// Off by this much, less the wait for a core at the end when late (early
// is the program's fault whatever the load).
double offLessWaits(const Timing& t, double expectedMs)
{
    const double wallError = t.ms - expectedMs;
    return wallError < 0.0 ? wallError : std::max(0.0, wallError - t.waitedForCoreMs);
}

void BM_TimerEndsOnTime(benchmark::State& state)
{
    const auto intervalMs = static_cast<uint32_t>(state.range(0));
    const auto ticks = static_cast<int>(state.range(1));
    const bool niced = state.range(2) != 0;
    const double expectedMs = double(intervalMs) * ticks;
    // The first timer of a program also pays for setting up the event
    // loop's timer machinery: not what a phase of a run sees.
    measured(10, 1, false);
    std::vector<Timing> runs;
    int within = 0, beyond = 0;
    bool early = false;
    for (auto _ : state) {
        while (within < 2 && beyond < 2 && !early) {
            runs.push_back(measured(intervalMs, ticks, niced));
            const double error = offLessWaits(runs.back(), expectedMs);
            early = error < -LimitMs;
            (std::abs(error) > LimitMs ? beyond : within) += 1;
        }
    }
    // The figure shown is the run that decided: an early one, else the
    // second best (the worse of two that agree).
    std::vector<const Timing*> byError;
    for (const Timing& t : runs)
        byError.push_back(&t);
    std::sort(byError.begin(), byError.end(), [&](const Timing* a, const Timing* b) {
        return std::abs(offLessWaits(*a, expectedMs)) < std::abs(offLessWaits(*b, expectedMs));
    });
    const Timing* worst = early ? &runs.back() : byError[std::min<size_t>(1, byError.size() - 1)];
    const double worstMs = offLessWaits(*worst, expectedMs);
    const double wallErrorMs = worst->ms - expectedMs;
    const double waitedMs = worst->waitedForCoreMs;
    const std::string name = std::to_string(ticks) + " x " + std::to_string(intervalMs) + " ms"
                             + (niced ? " at nice 15" : "");
    std::string offs;
    for (const Timing& t : runs)
        offs += (offs.empty() ? "" : ", ") + std::to_string(offLessWaits(t, expectedMs)).substr(0, 6);
    std::printf("%s: ended %.3f ms off less the wait for a core at its end (limit 2 ms either way, two runs of at most "
                "three: %s); %.3f ms on the wall clock, of which %.3f ms waiting for a core at the end\n",
                name.c_str(), worstMs, offs.c_str(), wallErrorMs, waitedMs);
    state.counters["error_ms"] = worstMs;
    state.counters["wall_error_ms"] = wallErrorMs;
    state.counters["waited_for_core_ms"] = waitedMs;
    state.counters["runs"] = double(runs.size());
    if (early || beyond >= 2)
        failBenchmarkCheck(state, name + (early ? " ended early: " : " ended over 2 ms late in two runs: ")
                                      + std::to_string(worstMs) + " ms off less the wait for a core at its end (runs: " + offs
                                      + "), " + std::to_string(wallErrorMs) + " ms on the wall clock, of which "
                                      + std::to_string(waitedMs) + " ms waiting for a core at the end");
}

} // namespace

BENCHMARK(BM_TimerEndsOnTime)
    ->ArgNames({"interval_ms", "ticks", "niced"})
    ->Args({1000, 1, 0})
    ->Args({10000, 1, 0})
    ->Args({100, 10, 0})
    ->Args({1000, 1, 1})
    ->Args({10000, 1, 1})
    ->Args({100, 10, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

KELVARY_BENCHMARK_MAIN()

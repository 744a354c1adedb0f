#pragma once

#include "waveforms/WaveformChart.h"

#include "BenchApplication.h"
#include "BenchChecks.h"
#include "HandOverWatch.h"

#include <QApplication>
#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

// No event on the window's thread may hold it longer than this of its CPU
// time during a build, a load, a retime, a show, a hide or a window's end:
// the user's next click and the link's next hand-over wait for it. Absolute:
// the longest event takes 5-20 ms on an idle 8-core machine, up to 13 ms
// beside stress-ng --cpu 32 there and up to 22 ms with other builds keeping
// the load at 40-50, so a stall of 50 ms of busy work in any step fails it,
// idle or loaded.
constexpr double WindowEventLimitMs = 40.0;
// Nor may an event keep the thread asleep (in a sleep, a join, a lock wait, a
// synchronous read) longer than this: its time on the wall clock less its
// CPU time and its waits for a core, read in one go, and less only its waits
// for the threads that compute or draw its own share: parallelFor's pool
// while its threads ran or waited for a core, Qt's drawing threads, which
// only draw (BenchApplication.h). Nothing else of the machine's schedule is
// taken off, so a stall counts whole on any load. Absolute: mostly under
// 0.3 ms beside other builds keeping the load at 11-55 on an 8-core
// machine, twice 13.5 ms (a lock whose holder waited for a core, most
// likely); before Qt's drawing threads were counted, up to 60 ms there, all
// in paints waiting for them. A 50 ms sleep in the hide step or in a part
// of the harmonics grid's fill fails it there (50.1 and 100.2 ms).
constexpr double WindowBlockedLimitMs = 30.0;

// What one step the user takes (a file opened, a component shown, a new
// TimeFactor) did on the window's thread, from the moment it was asked for
// until the window shows what it made.
struct StepFigures {
    double longestEventMs = 0.0; // the thread's CPU time
    std::string longestEvent;
    // The longest an event kept the thread asleep (a sleep, a join, a lock
    // or a file; see WindowBlockedLimitMs).
    double longestBlockedMs = 0.0;
    std::string longestBlocked;
    // The most pages of memory one event touched afresh, and which it was.
    long mostPageFaults = 0;
    std::string mostFaultsEvent;
    int events = 0;
    int nestedEvents = 0;
    double threadCpuMs = 0.0; // the window thread's whole CPU over the step
    double wallMs = 0.0;
    // A second thread handing over every 2 ms, as the link's reader does:
    // its longest wait on the wall clock, which a busy machine stretches by
    // however long it keeps the window's thread from a core. Shown, never
    // checked.
    double handOverWaitMs = 0.0;
    int handOvers = 0;

    // The worse of two runs of the same step.
    void worst(const StepFigures& other)
    {
        if (other.longestEventMs > longestEventMs) {
            longestEventMs = other.longestEventMs;
            longestEvent = other.longestEvent;
        }
        if (other.longestBlockedMs > longestBlockedMs) {
            longestBlockedMs = other.longestBlockedMs;
            longestBlocked = other.longestBlocked;
        }
        if (other.mostPageFaults > mostPageFaults) {
            mostPageFaults = other.mostPageFaults;
            mostFaultsEvent = other.mostFaultsEvent;
        }
        events = std::max(events, other.events);
        nestedEvents = std::max(nestedEvents, other.nestedEvents);
        threadCpuMs = std::max(threadCpuMs, other.threadCpuMs);
        wallMs = std::max(wallMs, other.wallMs);
        handOverWaitMs = std::max(handOverWaitMs, other.handOverWaitMs);
        handOvers = std::max(handOvers, other.handOvers);
    }
};

// Watches the window's thread from construction until stop().
class WindowThreadWatch {
public:
    WindowThreadWatch()
        : cpuStart_(threadCpuMs()), wallStart_(std::chrono::steady_clock::now()),
          handOvers_(std::make_unique<HandOverWatch>())
    {
        application().restartWatch();
    }

    StepFigures stop()
    {
        StepFigures f;
        f.handOverWaitMs = handOvers_->stop();
        f.handOvers = handOvers_->handOvers();
        const BenchApplication& app = application();
        f.longestEventMs = app.longestEventMs();
        f.longestEvent = app.longestEvent();
        f.longestBlockedMs = app.longestBlockedMs();
        f.longestBlocked = app.longestBlocked();
        f.mostPageFaults = app.mostPageFaults();
        f.mostFaultsEvent = app.mostFaultsEvent();
        f.events = app.events();
        f.nestedEvents = app.nestedEvents();
        f.threadCpuMs = threadCpuMs() - cpuStart_;
        f.wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wallStart_).count();
        return f;
    }

private:
    double cpuStart_;
    std::chrono::steady_clock::time_point wallStart_;
    std::unique_ptr<HandOverWatch> handOvers_;
};

// Waits for the window's thread's next event (at most 10 ms) and handles
// what came; the thread sleeps meanwhile, as the program's does.
inline void handleNextEvents()
{
    QTimer wake;
    wake.setSingleShot(true);
    wake.start(10);
    QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

// The user's step (action, run as one event) until the window shows what it
// made: every build it started handed over, shown() true and each of charts
// drawn since shown() became true (or ten seconds passed).
template <class Window, class Action, class Shown>
void stepUntilShown(Window& window, std::initializer_list<WaveformChart*> charts, Action action, Shown shown)
{
    std::vector<bool> drawn(charts.size(), false);
    QObject guard;
    size_t k = 0;
    for (WaveformChart* chart : charts) {
        QObject::connect(chart, &QCustomPlot::afterReplot, &guard, [&drawn, &shown, k] {
            if (shown())
                drawn[k] = true;
        });
        ++k;
    }
    asUserEvent(&window, std::move(action));
    // A rebuild the step put off to the event loop starts here.
    QApplication::processEvents();
    window.waitForBuilds();
    QApplication::processEvents();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::find(drawn.begin(), drawn.end(), false) != drawn.end() && std::chrono::steady_clock::now() < until)
        handleNextEvents();
    QApplication::processEvents();
}

template <class Window, class Action>
void stepUntilShown(Window& window, std::initializer_list<WaveformChart*> charts, Action action)
{
    stepUntilShown(window, charts, std::move(action), [] { return true; });
}

// The same with both charts of the window.
template <class Window, class Action>
void stepUntilShown(Window& window, Action action)
{
    stepUntilShown(window, {window.ChartU, window.ChartI}, std::move(action));
}

// Prints the step's figures, keeps them as counters named after key and
// fails the benchmark when an event held the window's thread too long, in
// its CPU time or asleep.
inline void checkWindowThread(benchmark::State& state, const std::string& key, const std::string& step,
                              const StepFigures& f)
{
    std::printf("%s: longest window-thread event %.1f ms of CPU (%s; limit %.0f ms); longest asleep %.1f ms (%s; "
                "limit %.0f ms); %d events (%d nested), window thread %.0f ms of CPU in %.0f ms; the link's "
                "hand-over waited up to %.1f ms of %d; at most %ld pages touched afresh in one event (%s)\n",
                step.c_str(), f.longestEventMs, f.longestEvent.c_str(), WindowEventLimitMs, f.longestBlockedMs,
                f.longestBlocked.c_str(), WindowBlockedLimitMs, f.events, f.nestedEvents, f.threadCpuMs, f.wallMs,
                f.handOverWaitMs, f.handOvers, f.mostPageFaults, f.mostFaultsEvent.c_str());
    state.counters[key + "_event_ms"] = f.longestEventMs;
    state.counters[key + "_blocked_ms"] = f.longestBlockedMs;
    state.counters[key + "_hand_over_ms"] = f.handOverWaitMs;
    state.counters[key + "_page_faults"] = double(f.mostPageFaults);
    if (f.longestEventMs >= WindowEventLimitMs)
        failBenchmarkCheck(state, step + ": an event held the window's thread " + std::to_string(f.longestEventMs)
                                      + " ms of its CPU (" + f.longestEvent + "), not under "
                                      + std::to_string(WindowEventLimitMs) + " ms");
    if (f.longestBlockedMs >= WindowBlockedLimitMs)
        failBenchmarkCheck(state, step + ": an event kept the window's thread asleep "
                                      + std::to_string(f.longestBlockedMs) + " ms (" + f.longestBlocked
                                      + "), not under " + std::to_string(WindowBlockedLimitMs) + " ms");
}

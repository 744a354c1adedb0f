#pragma once

#include "common/ParallelFor.h"
#include "platform/ThreadClock.h"

#include <QApplication>
#include <QByteArray>
#include <QSemaphore>
#include <QEvent>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QTabWidget>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <sys/resource.h>
#include <string>
#include <time.h>
#include <unistd.h>
#include <vector>

// The CPU time this thread has used, ms: what the thread itself did,
// whatever a busy machine kept it waiting for a core.
inline double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
}

// Qt's raster engine splits a large fill or blend among the threads of its
// own pool and waits on a QSemaphore until they have done their parts, as
// parallelFor's caller waits for its helpers: pure drawing, which on a busy
// machine waits for a core. The program itself takes no QSemaphore, so what
// the window's thread sleeps in one is that pool's and the machine's; the
// benchmark program's own definition stands in for Qt's (which QtGui calls
// across libraries) to count it, on the thread that waits.
inline thread_local int64_t waitedForQtPoolNs = 0;

// The page faults the calling thread has taken so far: each is the kernel
// giving the thread a page of memory it had not touched, a count that no
// load changes.
inline long threadPageFaults()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

void QSemaphore::acquire(int n) // one translation unit per benchmark program
{
    using Acquire = void (*)(QSemaphore*, int);
    static const auto qtAcquire = reinterpret_cast<Acquire>(dlsym(RTLD_NEXT, "_ZN10QSemaphore7acquireEi"));
    if (tryAcquire(n))
        return;
    const ThreadClock before = ThreadClock::now();
    qtAcquire(this, n);
    waitedForQtPoolNs += asleepNs(before, ThreadClock::now());
}

// The widget application of a benchmark of windows. It times every event
// the window's thread handles in that thread's CPU time: the longest one is
// how long the user and the link's hand-over wait for the window at the
// least, and a loaded machine only adds the wait for a core to it. An event
// handled inside another (processEvents or a nested loop in a handler)
// counts as part of the outer one, since the outer one holds the thread
// until all of them are done.
//
// Beside it, how long the longest event kept the thread asleep: its time on
// the wall clock less the thread's CPU time and its waits for a core
// meanwhile (read in one go), and less its waits for the pool of parallelFor
// while the pool's threads worked on its share (ran or waited for a core)
// and for Qt's drawing threads (above).
// Those are the machine's load; anything else it spent asleep (a sleep, a
// join, a lock, a file read, a pool thread asleep in its share) is the
// event's own, counted whole, idle or loaded.
class BenchApplication : public QApplication {
public:
    BenchApplication(int& argc, char** argv) : QApplication(argc, argv) {}

    bool notify(QObject* receiver, QEvent* event) override
    {
        if (depth_ > 0 || QThread::currentThread() != thread()) {
            if (depth_ > 0)
                ++nested_;
            ++depth_;
            const bool handled = QApplication::notify(receiver, event);
            --depth_;
            return handled;
        }
        // Taken before the event runs: the receiver may be gone after it.
        const char* className = receiver->metaObject()->className();
        const QString name = receiver->objectName();
        const int type = int(event->type());
        const int64_t poolBefore = parallel::waitedForPoolNs() + waitedForQtPoolNs;
        const long faultsBefore = threadPageFaults();
        const ThreadClock before = ThreadClock::now();
        depth_ = 1;
        const bool handled = QApplication::notify(receiver, event);
        depth_ = 0;
        const ThreadClock after = ThreadClock::now();
        const long faults = threadPageFaults() - faultsBefore;
        const double ms = double(after.runningNs - before.runningNs) * 1e-6;
        const double blockedMs =
            double(asleepNs(before, after) - (parallel::waitedForPoolNs() + waitedForQtPoolNs - poolBefore)) * 1e-6;
        ++events_;
        const auto what = [&] {
            return std::string(className) + (name.isEmpty() ? "" : " " + name.toStdString()) + ", event "
                   + std::to_string(type);
        };
        if (ms > longestMs_) {
            longestMs_ = ms;
            longestWhat_ = what();
        }
        if (faults > mostFaults_) {
            mostFaults_ = faults;
            mostFaultsWhat_ = what();
        }
        if (blockedMs > longestBlockedMs_) {
            longestBlockedMs_ = blockedMs;
            longestBlockedWhat_ = what();
        }
        return handled;
    }

    // Starts the figures below over.
    void restartWatch()
    {
        longestMs_ = 0.0;
        longestWhat_.clear();
        longestBlockedMs_ = 0.0;
        longestBlockedWhat_.clear();
        mostFaults_ = 0;
        mostFaultsWhat_.clear();
        events_ = 0;
        nested_ = 0;
    }
    // The longest event since the restart in the thread's CPU time, ms, and
    // which receiver and event type it was.
    double longestEventMs() const { return longestMs_; }
    const std::string& longestEvent() const { return longestWhat_; }
    // The longest an event kept the thread asleep (as above), ms, and which
    // it was.
    double longestBlockedMs() const { return longestBlockedMs_; }
    const std::string& longestBlocked() const { return longestBlockedWhat_; }
    // The most page faults an event took (the memory it touched afresh),
    // and which event it was.
    long mostPageFaults() const { return mostFaults_; }
    const std::string& mostFaultsEvent() const { return mostFaultsWhat_; }
    int events() const { return events_; }
    int nestedEvents() const { return nested_; }

private:
    // Only the window's thread touches these.
    int depth_ = 0;
    double longestMs_ = 0.0;
    std::string longestWhat_;
    double longestBlockedMs_ = 0.0;
    std::string longestBlockedWhat_;
    long mostFaults_ = 0;
    std::string mostFaultsWhat_;
    int events_ = 0;
    int nested_ = 0;
};

// The application a benchmark of windows needs, made on first use and kept
// for the whole program; off screen unless QT_QPA_PLATFORM says where.
inline BenchApplication& application()
{
    static int argc = 1;
    static char name[] = "kelvary_bench";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) {
        if (qgetenv("QT_QPA_PLATFORM").isEmpty())
            qputenv("QT_QPA_PLATFORM", "offscreen");
        new BenchApplication(argc, argv); // lives for the whole program
    }
    return *static_cast<BenchApplication*>(QApplication::instance());
}

// What the user's action does, run as the event loop runs a click: posted
// to the window's thread and handled there as one event, so the watch
// above counts it as the user meets it.
template <class Action>
void asUserEvent(QObject* window, Action action)
{
    QMetaObject::invokeMethod(window, std::move(action), Qt::QueuedConnection);
    QApplication::processEvents();
}

// A waveform window at the size of a large screen, its test page with both
// charts in front and painted.
template <class Window>
void showTestPage(Window& window)
{
    window.resize(1600, 900);
    window.show();
    window.PageControlMain->setCurrentWidget(window.TabSheetTest);
    QApplication::processEvents();
}

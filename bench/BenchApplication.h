#pragma once

#include <QApplication>
#include <QByteArray>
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
#include <dirent.h>
#include <fcntl.h>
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

// What the process's other threads waited for a core while the window's
// thread handled one event: the longest such wait of any one of them. An
// event that waits for another thread (a pool thread with its share of a
// chart's columns) waits that long more on a busy machine through no fault
// of the program. On an idle machine no thread waits for a core, so a
// stall of the event itself still shows whole.
class OtherThreadsWait {
public:
    OtherThreadsWait() : self_(gettid()) {}
    ~OtherThreadsWait()
    {
        for (const Thread& t : threads_)
            close(t.fd);
    }
    OtherThreadsWait(const OtherThreadsWait&) = delete;
    OtherThreadsWait& operator=(const OtherThreadsWait&) = delete;

    // Notes each thread's waits until now (threads made since the last
    // call included; those ended let go).
    void start()
    {
        std::vector<Thread> now;
        if (DIR* tasks = opendir("/proc/self/task")) {
            while (const dirent* entry = readdir(tasks)) {
                const pid_t tid = pid_t(std::atoi(entry->d_name));
                if (tid <= 0 || tid == self_)
                    continue;
                const auto known = std::find_if(threads_.begin(), threads_.end(),
                                                [tid](const Thread& t) { return t.tid == tid; });
                if (known != threads_.end()) {
                    now.push_back(*known);
                    known->fd = -1;
                } else {
                    const int fd = open(("/proc/self/task/" + std::to_string(tid) + "/schedstat").c_str(), O_RDONLY);
                    if (fd >= 0)
                        now.push_back({tid, fd, 0.0});
                }
            }
            closedir(tasks);
        }
        for (const Thread& t : threads_)
            if (t.fd >= 0)
                close(t.fd);
        threads_ = std::move(now);
        for (Thread& t : threads_)
            t.waitedMs = waitedMs(t.fd);
    }
    // The longest wait for a core of any one of them since start(), ms.
    double longestWaitMs() const
    {
        double longest = 0.0;
        for (const Thread& t : threads_) {
            const double now = waitedMs(t.fd);
            if (now >= 0.0 && t.waitedMs >= 0.0)
                longest = std::max(longest, now - t.waitedMs);
        }
        return longest;
    }

    // What the thread of the file has waited for a core since it started,
    // ms; negative when it cannot be read (the thread has ended).
    static double waitedMs(int fd)
    {
        char text[128];
        const ssize_t n = pread(fd, text, sizeof text - 1, 0);
        if (n <= 0)
            return -1.0;
        text[n] = '\0';
        char* rest = nullptr;
        std::strtoll(text, &rest, 10);
        return double(std::strtoll(rest, nullptr, 10)) * 1e-6;
    }

private:
    struct Thread {
        pid_t tid;
        int fd;
        double waitedMs;
    };
    const pid_t self_;
    std::vector<Thread> threads_;
};

// The widget application of a benchmark of windows. It times every event
// the window's thread handles in that thread's CPU time: the longest one is
// how long the user and the link's hand-over wait for the window at the
// least, and a loaded machine only adds the wait for a core to it. An event
// handled inside another (processEvents or a nested loop in a handler)
// counts as part of the outer one, since the outer one holds the thread
// until all of them are done.
//
// Beside it, how long the longest event held the thread without using it:
// its time on the wall clock less the thread's CPU time and its waits for a
// core meanwhile, and less the longest wait for a core of any other thread
// of the program meanwhile (the one it may have waited for). What an event spends asleep (joining a thread, waiting on
// a lock or a file) shows there, not in its CPU time.
class BenchApplication : public QApplication {
public:
    BenchApplication(int& argc, char** argv)
        : QApplication(argc, argv),
          schedstat_(open(("/proc/self/task/" + std::to_string(gettid()) + "/schedstat").c_str(), O_RDONLY))
    {
    }
    ~BenchApplication() override
    {
        if (schedstat_ >= 0)
            close(schedstat_);
    }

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
        others_.start();
        const double waitedBefore = waitedForCoreMs();
        const auto wallStart = std::chrono::steady_clock::now();
        const double start = threadCpuMs();
        depth_ = 1;
        const bool handled = QApplication::notify(receiver, event);
        depth_ = 0;
        const double ms = threadCpuMs() - start;
        const double wallMs =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wallStart).count();
        const double waitedMs = waitedForCoreMs() - waitedBefore;
        // Time the event may have spent waiting for another thread of the
        // program (a pool thread with its share of a chart's columns) that
        // itself waited for a core is the machine's load too.
        const double blockedMs = wallMs - waitedMs - ms - std::min(others_.longestWaitMs(), wallMs);
        ++events_;
        const auto what = [&] {
            return std::string(className) + (name.isEmpty() ? "" : " " + name.toStdString()) + ", event "
                   + std::to_string(type);
        };
        if (ms > longestMs_) {
            longestMs_ = ms;
            longestWhat_ = what();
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
        events_ = 0;
        nested_ = 0;
    }
    // The longest event since the restart in the thread's CPU time, ms, and
    // which receiver and event type it was.
    double longestEventMs() const { return longestMs_; }
    const std::string& longestEvent() const { return longestWhat_; }
    // The longest an event held the thread asleep (its wall-clock time less
    // its CPU time and its waits for a core), ms, and which it was.
    double longestBlockedMs() const { return longestBlockedMs_; }
    const std::string& longestBlocked() const { return longestBlockedWhat_; }
    int events() const { return events_; }
    int nestedEvents() const { return nested_; }

private:
    // What the window's thread has waited for a core since it started, ms
    // (the kernel's scheduling statistics); 0 where the kernel keeps none.
    double waitedForCoreMs() const
    {
        char text[128];
        const ssize_t n = schedstat_ >= 0 ? pread(schedstat_, text, sizeof text - 1, 0) : -1;
        if (n <= 0)
            return 0.0;
        text[n] = '\0';
        char* rest = nullptr;
        std::strtoll(text, &rest, 10);
        return double(std::strtoll(rest, nullptr, 10)) * 1e-6;
    }

    const int schedstat_;
    OtherThreadsWait others_;
    // Only the window's thread touches these.
    int depth_ = 0;
    double longestMs_ = 0.0;
    std::string longestWhat_;
    double longestBlockedMs_ = 0.0;
    std::string longestBlockedWhat_;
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

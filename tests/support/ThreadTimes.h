#pragma once

#include "platform/ThreadClock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include <dirent.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

// Where the calling thread's time went, as the kernel counts it: running,
// waiting for a core (runnable, but the machine is busy), and the rest,
// blocked (asleep, in a wait, a join, a lock, a read). A busy machine adds
// to the first two but not to the thread's own waits, so "did not wait for
// the sound card / the lock / the time-out" is checked on those, not on the
// wall clock.
//
// A thread that joins another is asleep while that one runs or waits for a
// core to end: that part of the join is the other's work and the machine's
// load, not a wait of the thread's own. So what the longest-working of the
// threads that ended meanwhile ran and waited for a core (from the first
// reading to its end) is taken off. Nothing of the threads still alive is:
// a thread asleep until a live one gets round to it counts the wait whole,
// and what a thread that ended spent asleep itself (a time-out it waited
// out) is the joiner's wait too. A thread's end cannot be read after it has
// gone, so a watcher reads every thread's figures each millisecond while
// the times are taken, and the last reading before its end stands for it
// (its very last moments lost, so the figure errs towards blocked).
//
// Where the kernel keeps no scheduling statistics (no
// /proc/thread-self/schedstat) there is no such figure: a test that bounds
// on it skips (SKIP_WITHOUT_THREAD_TIMES), rather than bound the wall clock.
class ThreadTimes {
public:
    using Ns = std::chrono::nanoseconds;

    static bool available() { return ThreadClock::available(); }

    ThreadTimes() : self_(gettid())
    {
        watcher_ = std::thread([this] {
            watcherTid_ = gettid();
            while (!stop_.load()) {
                readOthers(false);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        while (watcherTid_.load() == 0)
            std::this_thread::yield();
        readOthers(true);
        start_ = ThreadClock::now();
    }
    ~ThreadTimes()
    {
        stop_ = true;
        watcher_.join();
    }
    ThreadTimes(const ThreadTimes&) = delete;
    ThreadTimes& operator=(const ThreadTimes&) = delete;

    // The thread's own blocked time since construction.
    Ns blocked() const
    {
        const ThreadClock end = ThreadClock::now();
        readOthers(false);
        const std::lock_guard hold(lock_);
        Ns ended{0};
        for (const auto& [tid, t] : others_)
            if (!t.alive)
                ended = std::max(ended, t.last - t.first);
        const Ns own(asleepNs(start_, end));
        const Ns blocked = own - std::min(own, ended);
        return blocked > Ns(0) ? blocked : Ns(0);
    }
    std::chrono::milliseconds blockedMs() const { return std::chrono::duration_cast<std::chrono::milliseconds>(blocked()); }

private:
    struct Other {
        Ns first{0}, last{0}; // running and waiting for a core, all told
        bool alive = true;
    };

    // Running and waiting for a core, ns, of a thread of this process; false
    // once it has gone.
    static bool worked(pid_t tid, Ns& ns)
    {
        FILE* file = std::fopen(("/proc/self/task/" + std::to_string(tid) + "/schedstat").c_str(), "r");
        if (!file)
            return false;
        long long running = 0, queued = 0;
        const bool read = std::fscanf(file, "%lld %lld", &running, &queued) == 2;
        std::fclose(file);
        ns = Ns(running + queued);
        return read;
    }

    // Brings every other thread's figures up to date: those seen for the
    // first time start from here (from nothing if they began after the
    // first reading), those gone keep their last.
    void readOthers(bool first) const
    {
        const pid_t watcher = watcherTid_.load();
        std::map<pid_t, Ns> now;
        if (DIR* tasks = opendir("/proc/self/task")) {
            while (const dirent* entry = readdir(tasks)) {
                const pid_t tid = pid_t(std::atoi(entry->d_name));
                Ns ns{0};
                if (tid > 0 && tid != self_ && tid != watcher && worked(tid, ns))
                    now[tid] = ns;
            }
            closedir(tasks);
        }
        const std::lock_guard hold(lock_);
        for (auto& [tid, t] : others_)
            if (now.find(tid) == now.end())
                t.alive = false;
        for (const auto& [tid, ns] : now) {
            const auto [at, added] = others_.try_emplace(tid, Other{first ? ns : Ns(0), ns, true});
            if (!added && at->second.alive)
                at->second.last = ns;
        }
    }

    const pid_t self_;
    ThreadClock start_;
    mutable std::mutex lock_;
    mutable std::map<pid_t, Other> others_;
    mutable std::atomic<pid_t> watcherTid_{0};
    std::atomic<bool> stop_{false};
    std::thread watcher_;
};

// A test that bounds a thread's blocked time: without the kernel's figures
// there is nothing sound to bound, so it skips with the reason.
#define SKIP_WITHOUT_THREAD_TIMES()                                                                                 \
    do {                                                                                                              \
        if (!ThreadTimes::available())                                                                                \
            GTEST_SKIP() << "the kernel keeps no scheduling statistics (/proc/thread-self/schedstat): a thread's "   \
                            "blocked time cannot be told from its waits for a core";                                 \
    } while (false)

// CPU time of the whole process, every thread included (those that ended).
inline std::chrono::nanoseconds processCpuTime()
{
    timespec cpu{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
    return std::chrono::nanoseconds(cpu.tv_sec * 1'000'000'000LL + cpu.tv_nsec);
}

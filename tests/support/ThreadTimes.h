#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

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
// A thread that waits for another (a join, a lock, a hand-over) is blocked
// while that one waits for a core: that is the machine's time too, so what
// every other thread of the process that is alive at both readings waited
// for a core meanwhile is taken off. A thread that ends in between takes
// its figures with it; a test that waits for one keeps it alive until the
// second reading (see MainThreadCallTest).
//
// Where the kernel keeps no scheduling statistics (no
// /proc/thread-self/schedstat) there is no such figure: a test that bounds
// on it skips (SKIP_WITHOUT_THREAD_TIMES), rather than bound the wall clock.
class ThreadTimes {
public:
    using Ns = std::chrono::nanoseconds;

    static bool available()
    {
        Stat stat;
        return readStat("/proc/thread-self/schedstat", stat);
    }

    ThreadTimes() : start_(now()) {}

    // The thread's own blocked time since construction.
    Ns blocked() const
    {
        const Sample end = now();
        const Ns own = (end.wall - start_.wall) - (end.running - start_.running) - (end.queued - start_.queued);
        Ns others{0};
        for (const auto& [tid, queued] : end.othersQueued) {
            const auto at = start_.othersQueued.find(tid);
            if (at != start_.othersQueued.end() && queued > at->second)
                others += queued - at->second;
        }
        const Ns blocked = own - others;
        return blocked > Ns(0) ? blocked : Ns(0);
    }
    std::chrono::milliseconds blockedMs() const { return std::chrono::duration_cast<std::chrono::milliseconds>(blocked()); }

private:
    struct Stat {
        long long running = 0, queued = 0, arrivals = 0;
    };
    struct Sample {
        Ns wall{0}, running{0}, queued{0};
        std::map<pid_t, Ns> othersQueued;
    };

    static bool readStat(const std::string& path, Stat& stat)
    {
        FILE* file = std::fopen(path.c_str(), "r");
        if (!file)
            return false;
        const bool read = std::fscanf(file, "%lld %lld %lld", &stat.running, &stat.queued, &stat.arrivals) == 3;
        std::fclose(file);
        return read;
    }
    static Ns clockNs(clockid_t clock)
    {
        timespec t{};
        clock_gettime(clock, &t);
        return Ns(t.tv_sec * 1'000'000'000LL + t.tv_nsec);
    }

    static Sample now()
    {
        Sample sample;
        // One consistent reading: the kernel brings the run-queue wait up to
        // date when the thread gets a core, so a reading is whole only when
        // the thread kept its core from the first figure to the last (the
        // count of its arrivals on a core did not move); otherwise a wait
        // for a core in between would count as blocked.
        for (;;) {
            Stat before, after;
            if (!readStat("/proc/thread-self/schedstat", before))
                break;
            const Ns running = clockNs(CLOCK_THREAD_CPUTIME_ID);
            const Ns wall = clockNs(CLOCK_MONOTONIC);
            if (!readStat("/proc/thread-self/schedstat", after))
                break;
            if (after.arrivals == before.arrivals) {
                sample.wall = wall;
                sample.running = running;
                sample.queued = Ns(before.queued);
                break;
            }
        }
        const pid_t self = gettid();
        if (DIR* tasks = opendir("/proc/self/task")) {
            while (const dirent* entry = readdir(tasks)) {
                const pid_t tid = pid_t(std::atoi(entry->d_name));
                Stat stat;
                if (tid > 0 && tid != self
                    && readStat("/proc/self/task/" + std::to_string(tid) + "/schedstat", stat))
                    sample.othersQueued[tid] = Ns(stat.queued);
            }
            closedir(tasks);
        }
        return sample;
    }

    Sample start_;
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

#pragma once

#include "platform/ThreadClock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

// Where the calling thread's time went, as the kernel counts it: running,
// waiting for a core (runnable, but the machine is busy), and the rest,
// asleep (in a wait, a join, a lock, a read). A busy machine adds to the
// first two but not to the thread's own waits, so "did not wait for the
// sound card / the lock / the time-out" is checked on its blocked time, not
// on the wall clock.
//
// Asleep is not all blocked: a thread that joins another sleeps while that
// one runs or waits for a core, and that is the other's work and the
// machine's load. So a watcher reads every thread of the process each
// millisecond (its wall clock, CPU time and wait for a core, and what it is
// asleep in, /proc/self/task/N/syscall), and each span between two readings
// of a thread asleep counts as:
// - its own wait whole where it is in a sleep (nanosleep) at either end;
// - where it joins a thread (a futex wait on that thread's id, as
//   pthread_join, std::thread::join do), only what that thread was itself
//   blocked in the span, by the same rules (a worker that joins its own
//   worker passes on that one's), all of it excused in the span that thread
//   ends in;
// - in any other wait (a lock, a condition, a poll), or asleep between two
//   readings that found it running, its own wait less what the threads that
//   ended while it was measured ran and waited for a core in the span; all
//   of it excused where a thread ended in the span (a join of a thread
//   whose end was not read: a QThread's wait, a short worker's join).
// A thread waiting for one still alive that is slow in its own work counts
// the wait whole, and so does a thread's own sleep beside another that
// ends. What a span can miss is a wait shorter than the span between two
// readings of the thread running, in a span where no thread ended.
//
// Where the kernel keeps no scheduling statistics (no
// /proc/thread-self/schedstat) there is no such figure: a test that bounds
// on it skips (SKIP_WITHOUT_THREAD_TIMES), rather than bound the wall clock.
class ThreadTimes {
public:
    using Ns = std::chrono::nanoseconds;

    static bool available() { return ThreadClock::available(); }

    ThreadTimes() : self_(pid_t(syscall(SYS_gettid)))
    {
        watcher_ = std::thread([this] {
            watcherTid_ = pid_t(syscall(SYS_gettid));
            // Read on time beside a busy machine where it may (a user's
            // limits may not let it: the readings are then further apart,
            // and a figure errs by about one span more).
            setpriority(PRIO_PROCESS, id_t(watcherTid_.load()), -10);
            while (!begun_.load())
                std::this_thread::yield();
            while (!stop_.load()) {
                read(false);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        while (watcherTid_.load() == 0)
            std::this_thread::yield();
        read(true);
        begun_ = true;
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
        const size_t last = read(true);
        const std::lock_guard hold(lock_);
        int64_t blocked = 0;
        for (size_t k = 1; k <= last; ++k)
            blocked += blockedIn(k, self_, 0, samples_[last]);
        return Ns(std::max<int64_t>(0, blocked));
    }
    std::chrono::milliseconds blockedMs() const { return std::chrono::duration_cast<std::chrono::milliseconds>(blocked()); }

private:
    enum class State { Running, Sleeping, Joining, Waiting };

    // One thread at one reading.
    struct Thread {
        pid_t tid = 0;
        int64_t wallNs = 0, cpuNs = 0, queuedNs = 0;
        State state = State::Running;
        pid_t joins = 0; // the thread it joins, when Joining
    };
    // Every thread at one reading, by id, and the process's CPU time.
    struct Sample {
        int64_t processCpuNs = 0, watcherCpuNs = 0;
        std::vector<Thread> threads;
        const Thread* find(pid_t tid) const
        {
            const auto at = std::lower_bound(threads.begin(), threads.end(), tid,
                                             [](const Thread& t, pid_t id) { return t.tid < id; });
            return at != threads.end() && at->tid == tid ? &*at : nullptr;
        }
    };

    static int64_t clockNs(clockid_t clock)
    {
        timespec t{};
        if (clock_gettime(clock, &t) != 0)
            return -1;
        return int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
    }

    // A thread's CPU clock, as glibc's pthread_getcpuclockid makes it: the
    // kernel's exact figure, a running thread's included.
    static clockid_t threadCpuClock(pid_t tid) { return clockid_t((~unsigned(tid) << 3) | 6u); }

    static std::string readText(const std::string& path)
    {
        char text[256];
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return {};
        const ssize_t n = ::read(fd, text, sizeof text - 1);
        close(fd);
        return n > 0 ? std::string(text, size_t(n)) : std::string();
    }

    // What the thread is asleep in: a sleep, a join (a futex wait for the
    // value a thread id, which pthread_join waits on until the thread's end
    // clears it), or anything else.
    static State stateOf(const std::string& syscallLine, pid_t& joins)
    {
        if (syscallLine.empty() || syscallLine.rfind("running", 0) == 0)
            return State::Running;
        long number = -1;
        unsigned long long args[3] = {};
        if (std::sscanf(syscallLine.c_str(), "%ld %llx %llx %llx", &number, &args[0], &args[1], &args[2]) < 1)
            return State::Waiting;
        if (number == SYS_nanosleep || number == SYS_clock_nanosleep)
            return State::Sleeping;
        constexpr unsigned long long FutexWait = 0, FutexWaitBitset = 9, FutexCommand = 127;
        const unsigned long long command = args[1] & FutexCommand;
        if (number == SYS_futex && (command == FutexWait || command == FutexWaitBitset) && args[2] > 0
            && args[2] < 0x40000000ull) {
            joins = pid_t(args[2]);
            return State::Joining;
        }
        return State::Waiting;
    }

    // Reads every thread but the watcher; the calling thread, if it is the
    // measured one, as running. Returns the reading's place.
    size_t read(bool byMeasured) const
    {
        // One reading at a time, kept in the order they were made.
        const std::lock_guard reading(reading_);
        const pid_t watcher = watcherTid_.load();
        Sample sample;
        sample.processCpuNs = clockNs(CLOCK_PROCESS_CPUTIME_ID);
        sample.watcherCpuNs = clockNs(threadCpuClock(watcher));
        if (DIR* tasks = opendir("/proc/self/task")) {
            while (const dirent* entry = readdir(tasks)) {
                const pid_t tid = pid_t(std::atoi(entry->d_name));
                if (tid <= 0 || tid == watcher)
                    continue;
                const std::string task = "/proc/self/task/" + std::to_string(tid);
                Thread t;
                t.tid = tid;
                t.wallNs = clockNs(CLOCK_MONOTONIC);
                t.cpuNs = clockNs(threadCpuClock(tid));
                long long running = 0, queued = 0;
                if (t.cpuNs < 0 || std::sscanf(readText(task + "/schedstat").c_str(), "%lld %lld", &running, &queued) != 2)
                    continue; // gone meanwhile
                t.queuedNs = queued;
                if (!(byMeasured && tid == self_))
                    t.state = stateOf(readText(task + "/syscall"), t.joins);
                sample.threads.push_back(t);
            }
            closedir(tasks);
        }
        std::sort(sample.threads.begin(), sample.threads.end(),
                  [](const Thread& a, const Thread& b) { return a.tid < b.tid; });
        // A futex whose value only happens to be a number: a join is of a
        // thread of this process.
        for (Thread& t : sample.threads)
            if (t.state == State::Joining && (t.joins == t.tid || !sample.find(t.joins)))
                t.state = State::Waiting;
        const std::lock_guard hold(lock_);
        samples_.push_back(std::move(sample));
        return samples_.size() - 1;
    }

    // Whether a thread ended between readings k - 1 and k: one read before
    // and not after, or CPU time of the process that no thread read at both
    // ends ran (a thread that began and ended between them).
    bool threadEndedIn(size_t k) const
    {
        const Sample& before = samples_[k - 1];
        const Sample& after = samples_[k];
        int64_t readCpu = after.watcherCpuNs - before.watcherCpuNs;
        for (const Thread& t : before.threads) {
            const Thread* later = after.find(t.tid);
            if (!later)
                return true;
            readCpu += later->cpuNs - t.cpuNs;
        }
        for (const Thread& t : after.threads)
            if (!before.find(t.tid))
                readCpu += t.cpuNs;
        // The readings of the threads and of the process are not one
        // instant: a running thread's CPU time moves between them.
        constexpr int64_t ReadingSlackNs = 200'000;
        return after.processCpuNs - before.processCpuNs - readCpu > ReadingSlackNs;
    }

    // What thread tid spent blocked between readings k - 1 and k (see the
    // class comment); last is the reading the figure is taken at.
    int64_t blockedIn(size_t k, pid_t tid, int depth, const Sample& last) const
    {
        const Thread* before = samples_[k - 1].find(tid);
        const Thread* after = samples_[k].find(tid);
        if (!before || !after)
            return 0;
        // Runnable at both readings: waiting for a core (which the kernel
        // counts only once the thread has its core again) or running, or
        // asleep too briefly to be seen.
        if (before->state == State::Running && after->state == State::Running)
            return 0;
        // The kernel counts a wait for a core once the thread has its core
        // again. So a thread found runnable may be waiting already: of what
        // it waited by the next reading, what it cannot have waited after
        // this one (more than the next span's time off its core) is taken
        // off the span that ended here. And a span that began with it
        // runnable may count a wait of the spans before, which counted
        // nothing: it counts no less than nothing. Otherwise the spans of
        // one sleep add up to it whole.
        int64_t raw =
            (after->wallNs - before->wallNs) - (after->cpuNs - before->cpuNs) - (after->queuedNs - before->queuedNs);
        if (after->state == State::Running && before->state != State::Running && k + 1 < samples_.size()
            && &samples_[k] != &last)
            if (const Thread* next = samples_[k + 1].find(tid)) {
                const int64_t waitedAfter = (next->wallNs - after->wallNs) - (next->cpuNs - after->cpuNs);
                const int64_t waitedBefore = (next->queuedNs - after->queuedNs) - std::max<int64_t>(0, waitedAfter);
                raw -= std::clamp<int64_t>(waitedBefore, 0, std::max<int64_t>(0, raw));
            }
        if (before->state == State::Running)
            raw = std::max<int64_t>(0, raw);
        if (before->state == State::Sleeping || after->state == State::Sleeping)
            return raw;
        const int64_t asleep = std::max<int64_t>(0, raw);
        for (const Thread* end : {before, after})
            if (end->state == State::Joining && depth < 8)
                return std::min(asleep, blockedIn(k, end->joins, depth + 1, last));
        if (threadEndedIn(k))
            return 0;
        // Less the work of the threads that ended before the last reading.
        int64_t work = 0;
        for (const Thread& t : samples_[k - 1].threads)
            if (t.tid != tid && !last.find(t.tid))
                if (const Thread* later = samples_[k].find(t.tid))
                    work += (later->cpuNs - t.cpuNs) + (later->queuedNs - t.queuedNs);
        return asleep - std::clamp<int64_t>(work, 0, asleep);
    }

    const pid_t self_;
    mutable std::mutex reading_;
    mutable std::mutex lock_;
    mutable std::vector<Sample> samples_;
    std::atomic<pid_t> watcherTid_{0};
    std::atomic<bool> begun_{false};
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

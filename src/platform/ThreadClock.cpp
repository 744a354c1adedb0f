#include "platform/ThreadClock.h"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>

namespace {

int64_t clockNs(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// The thread's own scheduling statistics, kept open for its life: a reading
// is then one pread, cheap enough for every job a pool thread helps with.
class Schedstat {
public:
    Schedstat() : fd_(open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC)) {}
    ~Schedstat()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    Schedstat(const Schedstat&) = delete;
    Schedstat& operator=(const Schedstat&) = delete;

    // Running and queued ns and the count of arrivals on a core.
    bool read(long long& queued, long long& arrivals) const
    {
        char text[128];
        const ssize_t n = fd_ >= 0 ? pread(fd_, text, sizeof text - 1, 0) : -1;
        if (n <= 0)
            return false;
        text[n] = '\0';
        long long running = 0;
        return std::sscanf(text, "%lld %lld %lld", &running, &queued, &arrivals) == 3;
    }

private:
    const int fd_;
};

const Schedstat& schedstat()
{
    static thread_local const Schedstat own;
    return own;
}

} // namespace

ThreadClock ThreadClock::now()
{
    // The kernel brings the wait for a core up to date when the thread gets
    // a core, so a reading is whole only when the thread kept its core from
    // the first figure to the last (its arrivals on a core did not move);
    // otherwise a wait for a core in between would count as asleep.
    for (;;) {
        long long queuedBefore = 0, arrivalsBefore = 0, queuedAfter = 0, arrivalsAfter = 0;
        ThreadClock c;
        if (!schedstat().read(queuedBefore, arrivalsBefore)) {
            c.runningNs = clockNs(CLOCK_THREAD_CPUTIME_ID);
            c.wallNs = clockNs(CLOCK_MONOTONIC);
            return c;
        }
        c.runningNs = clockNs(CLOCK_THREAD_CPUTIME_ID);
        c.wallNs = clockNs(CLOCK_MONOTONIC);
        if (!schedstat().read(queuedAfter, arrivalsAfter))
            return ThreadClock{c.wallNs, c.runningNs, 0, false};
        if (arrivalsAfter == arrivalsBefore) {
            c.queuedNs = queuedBefore;
            c.known = true;
            return c;
        }
    }
}

bool ThreadClock::available()
{
    return now().known;
}

#pragma once

#include <chrono>
#include <cstdio>

#include <time.h>

// Where the calling thread's time went, as the kernel counts it: running,
// waiting for a core (runnable, but the machine is busy), and the rest,
// blocked (asleep, in a wait, a join, a lock, a read). A busy machine adds
// to the first two but not to the blocked time, so "did not wait for the
// sound card / the lock / the time-out" is checked on that, not on the
// wall clock.
class ThreadTimes {
public:
    using Ns = std::chrono::nanoseconds;

    ThreadTimes() : start_(now()) {}

    // Blocked time since construction.
    Ns blocked() const
    {
        const Sample end = now();
        const Ns blocked = (end.wall - start_.wall) - (end.running - start_.running) - (end.queued - start_.queued);
        return blocked > Ns(0) ? blocked : Ns(0);
    }
    std::chrono::milliseconds blockedMs() const { return std::chrono::duration_cast<std::chrono::milliseconds>(blocked()); }

private:
    struct Sample {
        Ns wall{0}, running{0}, queued{0};
    };
    static Sample now()
    {
        Sample sample;
        // The kernel's run-queue wait (the second figure) is brought up to
        // date whenever the thread gets a core, so it is current while it
        // runs here; its running time is taken from the CPU clock, which
        // counts the slice under way as well.
        unsigned long long running = 0, queued = 0;
        if (FILE* stat = std::fopen("/proc/thread-self/schedstat", "r")) {
            if (std::fscanf(stat, "%llu %llu", &running, &queued) != 2)
                queued = 0;
            std::fclose(stat);
        }
        timespec cpu{}, wall{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
        clock_gettime(CLOCK_MONOTONIC, &wall);
        sample.wall = Ns(wall.tv_sec * 1'000'000'000LL + wall.tv_nsec);
        sample.running = Ns(cpu.tv_sec * 1'000'000'000LL + cpu.tv_nsec);
        sample.queued = Ns(queued);
        return sample;
    }
    Sample start_;
};

// CPU time of the whole process, every thread included (those that ended).
inline std::chrono::nanoseconds processCpuTime()
{
    timespec cpu{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
    return std::chrono::nanoseconds(cpu.tv_sec * 1'000'000'000LL + cpu.tv_nsec);
}

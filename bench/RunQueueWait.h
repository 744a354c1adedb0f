#pragma once

#include <fstream>
#include <string>
#include <sys/types.h>
#include <unistd.h>

// How long a thread of this process has waited, runnable, for a core, in
// nanoseconds since it started (the kernel's scheduling statistics). What a
// thread waited for a core belongs to the machine's load, not to the
// program: a wall-clock figure less this wait is what the program itself
// took. -1 where the kernel keeps no such statistics.
inline long long runQueueWaitNs(pid_t thread)
{
    std::ifstream stat("/proc/self/task/" + std::to_string(thread) + "/schedstat");
    long long running = 0, waiting = -1;
    if (!(stat >> running >> waiting))
        return -1;
    return waiting;
}

inline pid_t currentThreadId()
{
    return gettid();
}

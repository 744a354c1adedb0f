#pragma once

#include <cstdint>

// Where the calling thread's time has gone so far, read in one go: on the
// wall, running, and waiting for a core (runnable while the machine was
// busy). The rest of a span on the wall is what the thread spent asleep: in
// a wait, a join, a lock, a read. A busy machine adds to the waits for a
// core, never to the time asleep, so "the thread was kept asleep" can be
// told on a loaded machine from the thread's own figures.
struct ThreadClock {
    int64_t wallNs = 0;
    int64_t runningNs = 0;
    int64_t queuedNs = 0;
    // False where the kernel keeps no scheduling statistics: the waits for
    // a core are then unknown and count as asleep.
    bool known = false;

    static ThreadClock now();
    // Whether the kernel keeps the waits for a core at all.
    static bool available();
};

// What the thread spent asleep between two of its readings, ns.
inline int64_t asleepNs(const ThreadClock& from, const ThreadClock& to)
{
    return (to.wallNs - from.wallNs) - (to.runningNs - from.runningNs) - (to.queuedNs - from.queuedNs);
}

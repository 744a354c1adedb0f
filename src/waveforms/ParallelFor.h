#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <mutex>
#include <sched.h>
#include <thread>
#include <vector>

// The cores this process may run on: a machine's share given to it (a
// container's, a CPU set's) rather than all the machine has, so that no
// more threads are started than can run at once.
inline size_t usableCores()
{
    static const size_t cores = [] {
        cpu_set_t set;
        CPU_ZERO(&set);
        if (sched_getaffinity(0, sizeof(set), &set) == 0 && CPU_COUNT(&set) > 0)
            return size_t(CPU_COUNT(&set));
        return size_t(std::max(1u, std::thread::hardware_concurrency()));
    }();
    return cores;
}

// Runs body(first, last) over [0, count) in pieces of grain indices (the
// last piece may be shorter), spread over the machine's cores; the calling
// thread takes pieces too. A count of one piece or less runs on the calling
// thread alone, since starting threads would cost more than the work.
// Pieces start at multiples of grain, so a body may rely on that alignment.
// The first exception a body throws is rethrown here once every thread has
// stopped.
template <class Body>
void parallelFor(size_t count, size_t grain, const Body& body)
{
    grain = std::max<size_t>(grain, 1);
    const size_t pieces = count / grain + (count % grain != 0);
    if (pieces <= 1) {
        if (count > 0)
            body(size_t(0), count);
        return;
    }
    const size_t workers = std::min<size_t>(usableCores(), pieces);

    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    std::exception_ptr error;
    std::mutex errorLock;
    const auto work = [&] {
        try {
            for (size_t p = next++; p < pieces && !failed; p = next++)
                body(p * grain, std::min(count, (p + 1) * grain));
        } catch (...) {
            const std::lock_guard lock(errorLock);
            if (!error)
                error = std::current_exception();
            failed = true;
        }
    };
    std::vector<std::thread> threads;
    threads.reserve(workers - 1);
    try {
        for (size_t w = 1; w < workers; ++w)
            threads.emplace_back(work);
    } catch (...) {
        // No thread to be had: the ones running and this one do the work.
    }
    work();
    for (std::thread& t : threads)
        t.join();
    if (error)
        std::rethrow_exception(error);
}

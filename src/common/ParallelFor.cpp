#include "common/ParallelFor.h"

#include "platform/ThreadClock.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <thread>
#include <vector>

namespace parallel {

namespace {

thread_local int64_t waitedForPool = 0;
std::atomic<bool> callingThreadOnly{false};

// Takes lock; a wait for it counts as the pool's.
void lockCounted(std::unique_lock<std::mutex>& lock)
{
    if (lock.try_lock())
        return;
    const ThreadClock before = ThreadClock::now();
    lock.lock();
    waitedForPool += std::max<int64_t>(0, asleepNs(before, ThreadClock::now()));
}

} // namespace

int64_t waitedForPoolNs()
{
    return waitedForPool;
}

void keepToCallingThread()
{
    callingThreadOnly = true;
}

bool keptToCallingThread()
{
    return callingThreadOnly.load(std::memory_order_relaxed);
}

size_t usableCores()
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

// One thread fewer than the cores (the caller is the last), started on first
// use and kept for the program's life. A job is helped by whichever threads
// are idle; one whose pieces are all taken is passed over, and its caller
// withdraws it once its own share is done, so a body that runs parallelFor
// itself never waits for a thread that is not already working for it.
class Pool {
public:
    static Pool& instance()
    {
        // Never destroyed: its threads wait on it until the process ends.
        static Pool* pool = new Pool;
        return *pool;
    }

    void share(Job& job)
    {
        if (threads_ == 0)
            return;
        {
            std::unique_lock lock(lock_, std::defer_lock);
            lockCounted(lock);
            jobs_.push_back(&job);
        }
        work_.notify_all();
    }

    void withdraw(Job& job)
    {
        if (threads_ == 0)
            return;
        std::unique_lock lock(lock_, std::defer_lock);
        lockCounted(lock);
        jobs_.erase(std::find(jobs_.begin(), jobs_.end(), &job));
        if (job.helpers_ == 0)
            return;
        // The helpers' waits for a core are the machine's, but their time
        // asleep in the job keeps this thread waiting as surely as its own
        // would: only the rest of the wait is the pool's. (The longest asleep
        // of any helper is at least what the last of them slept while this
        // thread waited.)
        const ThreadClock before = ThreadClock::now();
        left_.wait(lock, [&] { return job.helpers_ == 0; });
        const int64_t asleep = asleepNs(before, ThreadClock::now());
        waitedForPool += std::max<int64_t>(0, asleep - std::max<int64_t>(0, job.helperAsleepNs_));
    }

private:
    Pool()
    {
        const size_t wanted = usableCores() - 1;
        for (size_t i = 0; i < wanted; ++i) {
            try {
                std::thread([this] { help(); }).detach();
                ++threads_;
            } catch (...) {
                break; // no thread to be had: the callers do the work
            }
        }
    }

    Job* jobWithWork() const
    {
        for (Job* job : jobs_)
            if (job->hasWork())
                return job;
        return nullptr;
    }

    void help()
    {
        std::unique_lock lock(lock_);
        for (;;) {
            Job* job = nullptr;
            work_.wait(lock, [&] { return (job = jobWithWork()) != nullptr; });
            ++job->helpers_;
            lock.unlock();
            const ThreadClock before = ThreadClock::now();
            const int64_t waitedBefore = waitedForPool;
            job->run();
            const int64_t asleep =
                asleepNs(before, ThreadClock::now()) - (waitedForPool - waitedBefore);
            lockCounted(lock);
            job->helperAsleepNs_ = std::max(job->helperAsleepNs_, asleep);
            if (--job->helpers_ == 0)
                left_.notify_all();
        }
    }

    std::mutex lock_;
    std::condition_variable work_;
    std::condition_variable left_;
    std::vector<Job*> jobs_;
    size_t threads_ = 0;
};

void share(Job& job)
{
    Pool::instance().share(job);
}

void withdraw(Job& job)
{
    Pool::instance().withdraw(job);
}

} // namespace parallel

#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <mutex>

namespace parallel {

// Work that the pool's threads may help the calling thread with: run takes
// pieces until none are left, from whichever thread calls it.
class Job {
public:
    virtual void run() = 0;
    virtual bool hasWork() const = 0;

protected:
    ~Job() = default;

private:
    friend class Pool;
    // Under the pool's lock: pool threads inside run(), and the longest any
    // of them spent asleep in it (ns), which its caller's wait for them is
    // not excused.
    int helpers_ = 0;
    int64_t helperAsleepNs_ = 0;
};

// The cores this process may run on: a machine's share given to it (a
// container's, a CPU set's) rather than all the machine has, so that no
// more threads work at once than can run.
size_t usableCores();

// Offers job to the pool's idle threads.
void share(Job& job);
// No pool thread enters job any more; returns once those inside have left.
void withdraw(Job& job);

// How long the calling thread has slept, all told, waiting for the pool:
// for its lock (held only for a few lines, so the wait is for its holder to
// get a core) and for pool threads still working on the thread's share of a
// job, as long as they were running or waiting for a core, ns. That is the
// machine's time, not a stall of the thread: whatever else it spent asleep
// (a sleep, a join, a read, a helper asleep in the job) is its own.
int64_t waitedForPoolNs();

// From now on every parallelFor runs on its calling thread alone, its
// pieces in order: for a run that must take the same path every time (a
// fuzz target, whose coverage would otherwise follow which thread took
// which piece and whether the pool was asleep), never for the program.
void keepToCallingThread();
bool keptToCallingThread();

} // namespace parallel

// Runs body(first, last) over [0, count) in pieces of grain indices (the
// last piece may be shorter), spread over the process's cores; the calling
// thread takes pieces too, and the threads that help are kept from call to
// call, since starting threads costs a millisecond on some machines. A
// count of one piece or less runs on the calling thread alone. Pieces start
// at multiples of grain, so a body may rely on that alignment. A body may
// call parallelFor itself. The first exception a body throws is rethrown
// here once every thread has left the work.
template <class Body>
void parallelFor(size_t count, size_t grain, const Body& body)
{
    grain = grain > 0 ? grain : 1;
    const size_t pieces = count / grain + (count % grain != 0);
    if (pieces <= 1 || parallel::usableCores() <= 1 || parallel::keptToCallingThread()) {
        for (size_t first = 0; first < count; first += grain)
            body(first, first + grain < count ? first + grain : count);
        return;
    }

    class Pieces final : public parallel::Job {
    public:
        Pieces(size_t count, size_t grain, size_t pieces, const Body& body)
            : count_(count), grain_(grain), pieces_(pieces), body_(body)
        {
        }
        void run() override
        {
            try {
                for (size_t p = next_++; p < pieces_ && !failed_; p = next_++) {
                    const size_t first = p * grain_;
                    body_(first, first + grain_ < count_ ? first + grain_ : count_);
                }
            } catch (...) {
                const std::lock_guard lock(errorLock_);
                if (!error_)
                    error_ = std::current_exception();
                failed_ = true;
            }
        }
        bool hasWork() const override { return next_ < pieces_ && !failed_; }
        std::exception_ptr error() const { return error_; }

    private:
        const size_t count_, grain_, pieces_;
        const Body& body_;
        std::atomic<size_t> next_{0};
        std::atomic<bool> failed_{false};
        std::mutex errorLock_;
        std::exception_ptr error_;
    };

    Pieces job(count, grain, pieces, body);
    parallel::share(job);
    job.run();
    parallel::withdraw(job);
    if (job.error())
        std::rethrow_exception(job.error());
}

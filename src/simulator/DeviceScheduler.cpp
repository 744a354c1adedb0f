/*
 * Runs actions at given microsecond times, either on a virtual clock or in real time. The virtual
 * variant forwards its calls to the clock. The real-time one keeps a queue ordered by due time, on
 * which its own worker thread sleeps until the front entry is due. Callers change that queue under
 * a mutex, and the worker releases the mutex while an action runs, so an action may itself
 * schedule or cancel.
 */
#include "simulator/DeviceScheduler.h"

#include "platform/VirtualClock.h"
#include "platform/WaitEvent.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace {

class VirtualClockScheduler : public DeviceScheduler {
public:
    explicit VirtualClockScheduler(VirtualClock& clock) : clock_(clock) {}

    uint64_t nowUs() override { return clock_.nowUs(); }
    Id scheduleAt(uint64_t dueUs, std::function<void()> action) override
    {
        return clock_.scheduleAt(dueUs, std::move(action));
    }
    void cancel(Id id) override { clock_.cancel(id); }
    bool wait(WaitEvent& event, uint32_t timeoutMs) override { return clock_.wait(event, timeoutMs); }

private:
    VirtualClock& clock_;
};

class RealTimeScheduler : public DeviceScheduler {
public:
    RealTimeScheduler() : origin_(std::chrono::steady_clock::now()), worker_([this] { run(); }) {}

    ~RealTimeScheduler() override { stop(); }

    // Entries still queued are dropped without running. When an action calls this on the worker
    // itself, the join is skipped, since a thread cannot join itself; the loop then ends once that
    // action returns.
    void stop() override
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        cv_.notify_all();
        if (worker_.joinable() && worker_.get_id() != std::this_thread::get_id())
            worker_.join();
    }

    uint64_t nowUs() override
    {
        return uint64_t(std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::steady_clock::now() - origin_)
                            .count());
    }

    Id scheduleAt(uint64_t dueUs, std::function<void()> action) override
    {
        Id id;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            id = nextId_++;
            // The id in the key keeps entries with equal times apart and in order of scheduling:
            // ids 3 and 4, both due at 5000, run as 3, then 4.
            queue_.emplace(std::make_pair(dueUs, id), std::move(action));
            keys_.emplace(id, dueUs);
        }
        cv_.notify_all();
        return id;
    }

    // An action already taken off the queue is not stopped or waited for; its id, like an unknown
    // one, is ignored.
    void cancel(Id id) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = keys_.find(id);
        if (it == keys_.end())
            return;
        queue_.erase(std::make_pair(it->second, id));
        keys_.erase(it);
    }

    bool wait(WaitEvent& event, uint32_t timeoutMs) override { return event.waitFor(timeoutMs); }

private:
    void run()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // Each wake-up starts over from the front, because an earlier entry may have arrived or
        // the awaited one may have been cancelled.
        while (!stopping_) {
            if (queue_.empty()) {
                cv_.wait(lock);
                continue;
            }
            const uint64_t due = queue_.begin()->first.first;
            const uint64_t now = nowUs();
            if (due > now) {
                // In slices of at most a second: a far event (one that is
                // never due) must not overflow the wait's own arithmetic.
                const uint64_t slice = std::min<uint64_t>(due - now, 1000000);
                cv_.wait_for(lock, std::chrono::microseconds(int64_t(slice)));
                continue;
            }
            auto it = queue_.begin();
            std::function<void()> action = std::move(it->second);
            // The id is read through the queue entry, so this must come before the entry is
            // erased.
            keys_.erase(it->first.second);
            queue_.erase(it);
            // The action takes the device's lock; never hold ours across it,
            // or a device call that schedules would deadlock against it.
            lock.unlock();
            action();
            lock.lock();
        }
    }

    const std::chrono::steady_clock::time_point origin_;
    std::mutex mutex_;
    std::condition_variable cv_;
    bool stopping_ = false;
    // Starts at 1, so cancelling 0 finds nothing.
    Id nextId_ = 1;
    std::map<std::pair<uint64_t, Id>, std::function<void()>> queue_;
    // Gives the due time for an id, which cancel needs to build the queue key; both maps must
    // change together.
    std::map<Id, uint64_t> keys_;
    std::thread worker_; // last: it starts running in the constructor
};

} // namespace

// The scheduler keeps only a reference, so the clock must outlive it.
std::unique_ptr<DeviceScheduler> virtualClockScheduler(VirtualClock& clock)
{
    return std::make_unique<VirtualClockScheduler>(clock);
}

std::unique_ptr<DeviceScheduler> realTimeScheduler()
{
    return std::make_unique<RealTimeScheduler>();
}

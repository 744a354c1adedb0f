/*
 * Keeps a simulated time and a queue of actions; time moves only as callers run that queue.
 * advanceTo(), runNext() and wait() draw due actions through takeDue(), which removes one and sets
 * the time to its due time under the mutex. The action then runs on the calling thread with the
 * mutex released, so it may itself schedule, cancel or read the time. A timer is one queued action
 * that queues its successor.
 */
#include "platform/VirtualClock.h"
#include "platform/WaitEvent.h"

#include <algorithm>

uint64_t VirtualClock::nowUs() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return now_;
}

uint32_t VirtualClock::tickCount()
{
    return tickBase_ + static_cast<uint32_t>(nowUs() / 1000);
}

VirtualClock::EventId VirtualClock::scheduleAt(uint64_t dueUs, std::function<void()> action)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // A due time already past is raised to the present: at time 5000, an action asked for 3000 is
    // keyed 5000 and runs after those already queued for 5000.
    const auto key = std::make_pair(std::max(dueUs, now_), nextSeq_++);
    queue_.emplace(key, std::move(action));
    index_.emplace(key.second, key);
    return key.second;
}

VirtualClock::EventId VirtualClock::scheduleAfter(uint64_t delayUs, std::function<void()> action)
{
    return scheduleAt(nowUs() + delayUs, std::move(action));
}

void VirtualClock::cancel(EventId id)
{
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = index_.find(id);
    if (it == index_.end())
        return;
    queue_.erase(it->second);
    index_.erase(it);
}

bool VirtualClock::takeDue(uint64_t limitUs, std::function<void()>& action)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (queue_.empty() || queue_.begin()->first.first > limitUs)
        return false;
    auto it = queue_.begin();
    now_ = std::max(now_, it->first.first);
    action = std::move(it->second);
    index_.erase(it->first.second);
    queue_.erase(it);
    return true;
}

void VirtualClock::advanceTo(uint64_t dueUs)
{
    std::function<void()> action;
    // Actions queued meanwhile run in this pass too if due by dueUs: from 0, a 10 ms timer
    // advanced by 35 ms fires at 10, 20 and 30.
    while (takeDue(dueUs, action))
        action();
    std::lock_guard<std::mutex> lock(mutex_);
    now_ = std::max(now_, dueUs);
}

void VirtualClock::advance(uint64_t us)
{
    advanceTo(nowUs() + us);
}

bool VirtualClock::runNext()
{
    std::function<void()> action;
    if (!takeDue(UINT64_MAX, action))
        return false;
    action();
    return true;
}

size_t VirtualClock::pendingCount() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return queue_.size();
}

bool VirtualClock::wait(WaitEvent& event, uint32_t timeoutMs)
{
    const uint64_t deadline = nowUs() + uint64_t(timeoutMs) * 1000;
    std::function<void()> action;
    for (;;) {
        // Checked before each action, so time stays at the action that set the event instead of
        // running on to the deadline.
        if (event.tryTake())
            return true;
        if (!takeDue(deadline, action))
            break;
        action();
    }
    advanceTo(deadline);
    return event.tryTake();
}

namespace {

class VirtualTimer : public TimerBackend {
public:
    VirtualTimer(VirtualClock& clock, std::function<void()> onFire)
        : clock_(clock), onFire_(std::move(onFire)) {}
    ~VirtualTimer() override { stop(); }

    void start(uint32_t intervalMs) override
    {
        stop();
        interval_ = uint64_t(intervalMs) * 1000;
        arm();
    }
    void stop() override
    {
        if (armed_)
            clock_.cancel(id_);
        armed_ = false;
    }

private:
    void arm()
    {
        armed_ = true;
        id_ = clock_.scheduleAfter(interval_, [this] {
            armed_ = false;
            arm(); // the next tick counts from this one, as a periodic timer does
            // Runs after arm(), so a stop() or start() called from onFire_ finds the next tick
            // queued and cancels it.
            onFire_();
        });
    }

    VirtualClock& clock_;
    std::function<void()> onFire_;
    uint64_t interval_ = 0;
    VirtualClock::EventId id_ = 0;
    bool armed_ = false;
};

} // namespace

std::unique_ptr<TimerBackend> VirtualClock::createTimer(std::function<void()> onFire)
{
    return std::make_unique<VirtualTimer>(*this, std::move(onFire));
}

#pragma once

#include "platform/Clock.h"

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <utility>

// Time that moves only when the test moves it. Everything scheduled on it
// (window timers, sleeps and waits of the link steps, the virtual test set's
// device ticks) runs in order of its due time, and in order of scheduling
// when two are due at once, so a scenario gives the same result every run.
class VirtualClock : public Clock {
public:
    using EventId = uint64_t;

    // Microseconds since the clock was made.
    uint64_t nowUs() const;
    // Host tick count = tickBase + elapsed milliseconds (wraps like the real one).
    void setTickBase(uint32_t base) { tickBase_ = base; }

    EventId scheduleAt(uint64_t dueUs, std::function<void()> action);
    EventId scheduleAfter(uint64_t delayUs, std::function<void()> action);
    void cancel(EventId id);

    // Runs everything due up to now + us (or up to dueUs), then sets the time there.
    void advance(uint64_t us);
    void advanceTo(uint64_t dueUs);
    void advanceMs(uint64_t ms) { advance(ms * 1000); }
    // Runs the next scheduled event, moving time to it; false when none is left.
    bool runNext();
    size_t pendingCount() const;

    uint32_t tickCount() override;
    void sleep(uint32_t ms) override { advanceMs(ms); }
    bool wait(WaitEvent& event, uint32_t timeoutMs) override;
    std::unique_ptr<TimerBackend> createTimer(std::function<void()> onFire) override;

private:
    bool takeDue(uint64_t limitUs, std::function<void()>& action);

    mutable std::mutex mutex_;
    uint64_t now_ = 0;
    uint64_t nextSeq_ = 1;
    uint32_t tickBase_ = 0;
    // Keyed by (due time, sequence): the map's order is the firing order.
    std::map<std::pair<uint64_t, uint64_t>, std::function<void()>> queue_;
    std::map<EventId, std::pair<uint64_t, uint64_t>> index_;
};

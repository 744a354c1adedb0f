#pragma once

#include "platform/Clock.h"
#include "support/HangGuard.h"

#include <atomic>
#include <functional>
#include <memory>
#include <utility>

// The real clock, except that each wait lasts twice the test's hang guard
// unless its event comes. A thread that waits on it ends promptly only where
// something wakes it, never because a pause happened to run out first, on
// an idle machine or a busy one. Counts the waits begun and those that ran
// out.
class WakeOnlyClock : public Clock {
public:
    uint32_t tickCount() override { return systemClock().tickCount(); }
    void sleep(uint32_t ms) override { systemClock().sleep(ms); }
    bool wait(WaitEvent& event, uint32_t) override
    {
        ++begun_;
        const bool woken = systemClock().wait(event, uint32_t(2 * HangGuardMs));
        if (!woken)
            ++ranOut_;
        return woken;
    }
    std::unique_ptr<TimerBackend> createTimer(std::function<void()> onFire) override
    {
        return systemClock().createTimer(std::move(onFire));
    }

    int begun() const { return begun_; }
    int ranOut() const { return ranOut_; }

private:
    std::atomic<int> begun_{0};
    std::atomic<int> ranOut_{0};
};

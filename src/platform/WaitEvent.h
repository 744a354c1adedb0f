#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

// An auto-reset event: set() wakes one wait, and a set that comes while
// nobody waits is kept until the next wait, so a wake-up is never lost.
class WaitEvent {
public:
    void set()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            signalled_ = true;
        }
        cv_.notify_one();
    }

    // Takes the signal if it is there, without waiting.
    bool tryTake()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const bool was = signalled_;
        signalled_ = false;
        return was;
    }

    // Waits up to timeoutMs on the real clock; true when the event was set.
    bool waitFor(unsigned timeoutMs)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        const bool got = cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return signalled_; });
        signalled_ = false;
        return got;
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool signalled_ = false;
};

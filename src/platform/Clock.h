#pragma once

#include <cstdint>
#include <functional>
#include <memory>

class WaitEvent;

// A repeating timer as the clock provides it: start() (re)arms it with an
// interval, stop() disarms it. ModuleTimer builds the window timers on it.
class TimerBackend {
public:
    virtual ~TimerBackend() = default;
    virtual void start(uint32_t intervalMs) = 0;
    virtual void stop() = 0;
};

// Everything that waits or measures time goes through a Clock, so that tests
// can run minutes of device time on a virtual clock in a few milliseconds.
class Clock {
public:
    virtual ~Clock() = default;

    // Host milliseconds, wrapping at 2^32 like the system tick count.
    virtual uint32_t tickCount() = 0;
    virtual void sleep(uint32_t ms) = 0;
    // Waits for the event at most timeoutMs; true when it was set.
    virtual bool wait(WaitEvent& event, uint32_t timeoutMs) = 0;
    // A timer whose ticks call onFire on the thread that owns the timer.
    virtual std::unique_ptr<TimerBackend> createTimer(std::function<void()> onFire) = 0;
};

// The real clock of the running program (steady time; timers that end each
// interval on time).
Clock& systemClock();

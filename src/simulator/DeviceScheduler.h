#pragma once

#include <cstdint>
#include <functional>
#include <memory>

class VirtualClock;
class WaitEvent;

// Where the virtual test set's own time comes from. In tests it is the
// VirtualClock, so device events (contact changes, ramp ends, keep-alives)
// fire exactly when the test moves time past them; in the program it is a
// worker thread on the steady clock. The device only ever asks for "now",
// "call me at", "forget that call" and "wait for the receive event".
class DeviceScheduler {
public:
    using Id = uint64_t;

    virtual ~DeviceScheduler() = default;

    // Host time in microseconds.
    virtual uint64_t nowUs() = 0;
    // Runs the action once at dueUs (at once when that has passed), on the
    // clock's own thread: the test's thread for the VirtualClock.
    virtual Id scheduleAt(uint64_t dueUs, std::function<void()> action) = 0;
    virtual void cancel(Id id) = 0;
    // Waits for the event at most timeoutMs; on the VirtualClock this is
    // what moves time and so runs the device events that fall due meanwhile.
    virtual bool wait(WaitEvent& event, uint32_t timeoutMs) = 0;
    // Runs no action from now on; returns once none is running. The owner
    // calls it while everything an action touches is still alive.
    virtual void stop() {}
};

// Device time on a test's VirtualClock; the clock must outlive the scheduler.
std::unique_ptr<DeviceScheduler> virtualClockScheduler(VirtualClock& clock);

// Device time on the real steady clock, events run by a worker thread that
// the scheduler owns and joins when it is destroyed.
std::unique_ptr<DeviceScheduler> realTimeScheduler();

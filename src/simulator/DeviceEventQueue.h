#pragma once

#include "simulator/DeviceScheduler.h"

#include <cstdint>
#include <functional>
#include <map>

// The test set's own timed events, kept in its own order. The scheduler only
// wakes the device at each due time; the device then runs everything due.
// Because the device also runs what is due before it handles each host
// command, a command can never overtake a contact change or ramp end that
// fell due before it, even when the real-time worker runs a little late.
//
// Not thread-safe by itself: the device calls it under its own lock, and the
// wake-up it hands to the scheduler takes that lock before running anything.
class DeviceEventQueue {
public:
    using Id = uint64_t; // 0 means "no event"

    DeviceEventQueue(DeviceScheduler& scheduler, std::function<void()> wake);
    ~DeviceEventQueue();
    DeviceEventQueue(const DeviceEventQueue&) = delete;
    DeviceEventQueue& operator=(const DeviceEventQueue&) = delete;

    Id at(uint64_t dueUs, std::function<void()> action);
    // Cancels the event (if still pending) and clears the id.
    void cancel(Id& id);
    bool pending(Id id) const { return id != 0 && index_.count(id) != 0; }
    // Runs, in order, every event due at or before nowUs, including those
    // that the running ones schedule for that span.
    void runDue(uint64_t nowUs);
    // Drops every event and its wake-up.
    void clear();

private:
    struct Entry {
        std::function<void()> action;
        DeviceScheduler::Id wakeId;
    };
    using Key = std::pair<uint64_t, Id>;

    DeviceScheduler& scheduler_;
    std::function<void()> wake_;
    Id nextId_ = 1;
    std::map<Key, Entry> queue_;
    std::map<Id, uint64_t> index_;
};

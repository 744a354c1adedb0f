/*
 * Keeps timed actions ordered by due time and then by id, so events due together run in the order
 * they were added. queue_ holds the actions and index_ finds an event's due time from its id; both
 * must change together.
 */
#include "simulator/DeviceEventQueue.h"

DeviceEventQueue::DeviceEventQueue(DeviceScheduler& scheduler, std::function<void()> wake)
    : scheduler_(scheduler), wake_(std::move(wake))
{
}

DeviceEventQueue::~DeviceEventQueue()
{
    clear();
}

DeviceEventQueue::Id DeviceEventQueue::at(uint64_t dueUs, std::function<void()> action)
{
    const Id id = nextId_++;
    const DeviceScheduler::Id wakeId = scheduler_.scheduleAt(dueUs, wake_);
    queue_.emplace(Key(dueUs, id), Entry{std::move(action), wakeId});
    index_.emplace(id, dueUs);
    return id;
}

void DeviceEventQueue::cancel(Id& id)
{
    auto it = index_.find(id);
    id = 0;
    if (it == index_.end())
        return;
    auto entry = queue_.find(Key(it->second, it->first));
    scheduler_.cancel(entry->second.wakeId);
    queue_.erase(entry);
    index_.erase(it);
}

void DeviceEventQueue::runDue(uint64_t nowUs)
{
    while (!queue_.empty() && queue_.begin()->first.first <= nowUs) {
        auto it = queue_.begin();
        // The action is moved out and its entry erased before the call, so it may add or cancel
        // events; the loop then looks again for the earliest one.
        std::function<void()> action = std::move(it->second.action);
        // Its wake-up may still be queued when another one got here first.
        scheduler_.cancel(it->second.wakeId);
        index_.erase(it->first.second);
        queue_.erase(it);
        action();
    }
}

void DeviceEventQueue::clear()
{
    for (auto& [key, entry] : queue_)
        scheduler_.cancel(entry.wakeId);
    queue_.clear();
    index_.clear();
}

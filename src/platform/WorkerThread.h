#pragma once

#include <QThread>

#include <atomic>
#include <functional>
#include <memory>
#include <utility>

// A QThread that runs one function, joined with join(): once join() returns,
// everything the function did comes before what the joiner does next, so
// the joiner may free what the thread used.
//
// QThread::wait() gives that order too, but through Qt's own futex lock,
// which ThreadSanitizer does not see when the thread has already ended: it
// then reports every free after the join as a race with the thread's last
// steps. The function's end is therefore also published through an atomic
// that join() reads, an order the sanitizer sees and that costs nothing.
class WorkerThread {
public:
    explicit WorkerThread(std::function<void()> run)
        : run_(std::move(run)), thread_(QThread::create([this] {
              run_();
              ended_.store(true, std::memory_order_release);
          }))
    {
    }
    // Joins: the thread must have been told to end.
    ~WorkerThread() { join(); }

    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    QThread& thread() { return *thread_; }
    void start(QThread::Priority priority = QThread::InheritPriority) { thread_->start(priority); }

    // Returns once the function has returned (at once if never started).
    void join()
    {
        thread_->wait();
        ended_.load(std::memory_order_acquire);
    }

private:
    std::function<void()> run_;
    std::atomic<bool> ended_{false};
    std::unique_ptr<QThread> thread_;
};

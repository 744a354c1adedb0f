#pragma once

#include "device/ThreadRead.h"

#include <QObject>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

class LinkEvents;

// Runs functions of a link thread on the main thread. call() waits until the
// function has run, as the reader's hand-overs need (the handler reads the
// parser's fields, which must not change under it); post() does not wait.
//
// At disconnect the main thread closes the caller before it joins the link
// threads: a thread waiting in call() then returns at once, and nothing
// posted runs any more. Without that, a reader blocked in a hand-over and a
// main thread blocked in the join would wait for each other for ever.
//
// Made on the main thread. Calls are queued to a context object living
// there: one of its own, or one given (it must outlive the caller).
class MainThreadCaller {
public:
    MainThreadCaller();
    explicit MainThreadCaller(QObject* context);
    // Closes.
    virtual ~MainThreadCaller();

    MainThreadCaller(const MainThreadCaller&) = delete;
    MainThreadCaller& operator=(const MainThreadCaller&) = delete;

    // Runs fn on the main thread and returns when it has run: true. False,
    // without running fn, when the caller is or gets closed first. On the
    // main thread itself fn runs at once.
    bool call(std::function<void()> fn);
    // Queues fn to the main thread and returns at once; fn is dropped if the
    // caller is closed before it is due. False when already closed.
    bool post(std::function<void()> fn);

    // Main thread: every waiting and every later call returns false at once,
    // and nothing queued runs any more. A post under way on another thread
    // is let finish queueing first.
    void close();
    bool closed() const;

protected:
    // Called on the posting thread right after each post has been queued,
    // before the caller counts it ended: nothing of the caller's is locked
    // then, so the main thread may run what was posted meanwhile.
    virtual void posted() {}

private:
    // Outlives the caller in every queued function, so a function that comes
    // due after the caller is gone finds the closed mark, not freed memory.
    struct Shared {
        mutable std::mutex mutex;
        std::condition_variable done;
        bool closed = false;
        // Posts being queued, the lock not held: close() waits for them.
        int posting = 0;
    };

    bool onMainThread() const;
    // With the lock held: false when closed; else the post is counted open
    // and the lock let go for it. endPost takes the lock back and ends it.
    bool beginPost(std::unique_lock<std::mutex>& lock);
    void endPost(std::unique_lock<std::mutex>& lock);

    std::shared_ptr<Shared> shared_;
    std::unique_ptr<QObject> ownContext_;
    QObject* context_;
};

// The program's reader host: each hand-over and each link error runs on the
// main thread while the reader waits; boxes and the generation-timer stop are
// queued without waiting; the writer is woken directly (its event is
// thread-safe). Nothing reaches the events after the caller is closed.
// The events must outlive the caller's open life.
class SynchronizedReaderHost : public ReaderHost {
public:
    SynchronizedReaderHost(MainThreadCaller& caller, LinkEvents& events, std::function<void()> wakeWriter);

    void handOver(HandlerId id, const MessageParser& fields) override;
    void onLinkError(FtStatus status) override;
    void showBox(const QString& text, uint32_t flags) override;
    void stopGenerationTimer() override;
    void wakeWriter() override;

private:
    MainThreadCaller& caller_;
    LinkEvents& events_;
    std::function<void()> wakeWriter_;
};

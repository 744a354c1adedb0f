#include "device/MainThreadCall.h"

#include "device/LinkEvents.h"
#include "platform/QueuedCall.h"

#include <QMetaObject>
#include <QThread>

#include <utility>

MainThreadCaller::MainThreadCaller()
    : shared_(std::make_shared<Shared>()), ownContext_(std::make_unique<QObject>()), context_(ownContext_.get())
{
}

MainThreadCaller::MainThreadCaller(QObject* context) : shared_(std::make_shared<Shared>()), context_(context) {}

MainThreadCaller::~MainThreadCaller()
{
    // What is still queued finds the caller closed and does nothing (and is
    // discarded with its own context, if it has one).
    close();
}

bool MainThreadCaller::onMainThread() const
{
    return QThread::currentThread() == context_->thread();
}

bool MainThreadCaller::call(std::function<void()> fn)
{
    if (onMainThread()) {
        if (closed())
            return false;
        fn();
        return true;
    }

    // The job, not this frame, owns fn: if the wait gives up, the queued
    // function may still be destroyed later on the main thread.
    struct Job {
        std::function<void()> fn;
        bool ran = false;
    };
    auto job = std::make_shared<Job>();
    job->fn = std::move(fn);
    const std::shared_ptr<Shared> shared = shared_;

    std::unique_lock<std::mutex> lock(shared->mutex);
    if (!beginPost(lock))
        return false;
    // Posted without the lock: the main thread takes it as soon as the
    // function runs, and would wait for this thread if it were held here.
    // The post counted open keeps the context alive (close() waits for it).
    queueCall(
        context_,
        [shared, job] {
            // close() also runs on the main thread, so this check and the
            // run of fn cannot interleave with it: fn runs whole before the
            // close, or not at all.
            {
                std::lock_guard<std::mutex> guard(shared->mutex);
                if (shared->closed)
                    return;
            }
            job->fn();
            {
                std::lock_guard<std::mutex> guard(shared->mutex);
                job->ran = true;
            }
            shared->done.notify_all();
        });
    endPost(lock);
    // From here on only the shared state is touched: the caller itself may
    // be destroyed as soon as it is closed.
    shared->done.wait(lock, [&] { return job->ran || shared->closed; });
    return job->ran;
}

bool MainThreadCaller::beginPost(std::unique_lock<std::mutex>& lock)
{
    if (shared_->closed)
        return false;
    ++shared_->posting;
    lock.unlock();
    return true;
}

void MainThreadCaller::endPost(std::unique_lock<std::mutex>& lock)
{
    // Still counted open, so this object is alive for the hook.
    posted();
    // The shared state, not this object: it may go once the count is 0.
    const std::shared_ptr<Shared> shared = shared_;
    lock.lock();
    --shared->posting;
    if (shared->posting == 0)
        shared->done.notify_all();
}

bool MainThreadCaller::post(std::function<void()> fn)
{
    const std::shared_ptr<Shared> shared = shared_;
    std::unique_lock<std::mutex> lock(shared->mutex);
    if (!beginPost(lock))
        return false;
    queueCall(
        context_,
        [shared, fn = std::move(fn)] {
            {
                std::lock_guard<std::mutex> guard(shared->mutex);
                if (shared->closed)
                    return;
            }
            fn();
        });
    endPost(lock);
    return true;
}

void MainThreadCaller::close()
{
    {
        std::unique_lock<std::mutex> lock(shared_->mutex);
        shared_->closed = true;
        // A post under way reaches the context: it lives until that post
        // has been queued (which takes no lock of the main thread's).
        shared_->done.wait(lock, [this] { return shared_->posting == 0; });
    }
    shared_->done.notify_all();
}

bool MainThreadCaller::closed() const
{
    std::lock_guard<std::mutex> lock(shared_->mutex);
    return shared_->closed;
}

// ---------------------------------------------------------------- reader host

SynchronizedReaderHost::SynchronizedReaderHost(MainThreadCaller& caller, LinkEvents& events,
                                               std::function<void()> wakeWriter)
    : caller_(caller), events_(events), wakeWriter_(std::move(wakeWriter))
{
}

void SynchronizedReaderHost::handOver(HandlerId id, const MessageParser& fields)
{
    // The reader waits here, so the handler reads the fields of exactly its
    // own message; a closed connection skips the handler. Nothing of this
    // frame is captured by reference: should the connection close inside the
    // handler (a nested event loop), this frame is gone before it returns.
    LinkEvents* events = &events_;
    const MessageParser* parser = &fields;
    caller_.call([events, id, parser] { events->onMessage(id, *parser); });
}

void SynchronizedReaderHost::onLinkError(FtStatus status)
{
    LinkEvents* events = &events_;
    caller_.call([events, status] { events->onLinkError(status); });
}

void SynchronizedReaderHost::showBox(const QString& text, uint32_t flags)
{
    // Queued by value: the reader goes on at once and never waits for the
    // user; the text must survive the reader's next message.
    LinkEvents* events = &events_;
    caller_.post([events, text, flags] { events->showDeviceMessage(text, flags); });
}

void SynchronizedReaderHost::stopGenerationTimer()
{
    LinkEvents* events = &events_;
    caller_.post([events] { events->stopGenerationTimer(); });
}

void SynchronizedReaderHost::wakeWriter()
{
    if (wakeWriter_)
        wakeWriter_();
}

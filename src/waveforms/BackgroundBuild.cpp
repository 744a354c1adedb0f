#include "waveforms/BackgroundBuild.h"

#include "platform/QueuedCall.h"
#include "waveforms/LetGoAside.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>

#include <exception>
#include <new>

BackgroundBuild::BackgroundBuild(QObject* parent) : QObject(parent) {}

BackgroundBuild::~BackgroundBuild()
{
    if (running_)
        running_->cancel();
    // Old builds were cancelled when they were superseded; every one checks
    // often and lets go of what it made aside, so this waits milliseconds,
    // not the build's length nor the return of its memory. A thread whose
    // build has ended touches nothing of this object any more: it is let
    // finish on its own rather than waited for.
    for (Worker& worker : workers_) {
        if (worker.ended->load())
            worker.thread.detach();
        else
            worker.thread.join();
    }
}

void BackgroundBuild::launch(Where where, Job job)
{
    if (running_)
        running_->cancel();
    const uint64_t generation = ++generation_;
    auto progress = std::make_shared<BuildProgress>();
    reap();
    emit started();

    if (where == Where::Here) {
        running_.reset();
        std::function<void()> handOver;
        QString failure;
        try {
            handOver = job(*progress);
        } catch (const BuildCancelled&) {
        } catch (const std::bad_alloc&) {
            failure = QStringLiteral("out of memory");
        } catch (const std::exception& e) {
            failure = QString::fromLocal8Bit(e.what());
        }
        if (!failure.isEmpty())
            emit failed(failure);
        else if (handOver)
            runHandOver(handOver);
        endUnlessRestarted();
        return;
    }

    running_ = progress;
    setBusy(true);
    auto endedFlag = std::make_shared<std::atomic<bool>>(false);
    std::thread thread([this, job = std::move(job), progress, generation, endedFlag]() mutable {
        std::function<void()> handOver;
        QString failure;
        try {
            handOver = job(*progress);
        } catch (const BuildCancelled&) {
        } catch (const std::bad_alloc&) {
            failure = QStringLiteral("out of memory");
        } catch (const std::exception& e) {
            failure = QString::fromLocal8Bit(e.what());
        }
        // What the work held (its copies of the window's values) goes aside
        // too: this thread may still be joined (by the owner's end) until it
        // has returned, even just after its end was handed over, and a join
        // must not wait for memory to be handed back.
        letGoAside(std::make_shared<Job>(std::move(job)));
        // A cancelled build's end is not waited for: what it made is let go
        // aside, and nothing is posted (only the newest build is handed over).
        if (progress->cancelled()) {
            if (handOver)
                letGoAside(std::make_shared<std::function<void()>>(std::move(handOver)));
            endedFlag->store(true);
            return;
        }
        // Posted to this object: if it is gone by then, so is the call.
        auto made = std::make_shared<std::function<void()>>(std::move(handOver));
        queueCall(this, [this, generation, made, failure] { ended(generation, made, failure); });
        endedFlag->store(true);
    });
    workers_.push_back({std::move(thread), std::move(endedFlag)});
}

void BackgroundBuild::ended(uint64_t generation, const std::shared_ptr<std::function<void()>>& made,
                            const QString& failure)
{
    reap();
    if (generation != generation_) {
        // Superseded or cancelled after it ended: what it made goes aside
        // (taken out of the posted call, which is freed here).
        letGoAside(std::make_shared<std::function<void()>>(std::move(*made)));
        return;
    }
    const std::function<void()>& handOver = *made;
    running_.reset();
    // A failure is told while the build still counts as under way, so that
    // nothing waiting for the end (a put-off upload) takes the older curves
    // for this build's.
    if (!failure.isEmpty())
        emit failed(failure);
    else if (handOver)
        runHandOver(handOver);
    endUnlessRestarted();
}

void BackgroundBuild::runHandOver(const std::function<void()>& handOver)
{
    ++handingOver_;
    handOver();
    --handingOver_;
}

void BackgroundBuild::endUnlessRestarted()
{
    // The failure's box or the hand-over itself may have started the next
    // build: that one is under way now.
    if (!running_)
        setBusy(false);
}

void BackgroundBuild::cancel()
{
    if (!running_)
        return;
    running_->cancel();
    running_.reset();
    ++generation_;
    emit dropped();
    setBusy(false);
}

void BackgroundBuild::release(std::shared_ptr<void> replaced)
{
    letGoAside(std::move(replaced));
}

double BackgroundBuild::fraction() const
{
    return running_ ? running_->fraction() : 0.0;
}

void BackgroundBuild::waitForIdle()
{
    // The build's end is posted here, which wakes the wait.
    while (busy())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

void BackgroundBuild::setBusy(bool busy)
{
    if (busy == busySignalled_)
        return;
    busySignalled_ = busy;
    emit busyChanged(busy);
}

void BackgroundBuild::reap()
{
    // An ended build's thread only returns (its captures freed) after the
    // flag: on a busy machine it may wait a while for a core to do so, and a
    // join here would hold the window's thread that long.
    for (auto it = workers_.begin(); it != workers_.end();) {
        if (it->ended->load()) {
            it->thread.detach();
            it = workers_.erase(it);
        } else {
            ++it;
        }
    }
}

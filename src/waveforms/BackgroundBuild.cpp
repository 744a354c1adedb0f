#include "waveforms/BackgroundBuild.h"

#include "platform/QueuedCall.h"
#include "waveforms/LetGoAside.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>

#include <exception>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

// What a build's thread knows of the object that started it. The thread is
// never joined, so it may end after the object: it hands its end over under
// the lock, and the object's end clears the pointer under it, so the thread
// either posts to a living object (whose end then drops the posted call) or
// sees that there is none and posts nothing.
struct BackgroundBuild::Owner {
    std::mutex lock;
    BackgroundBuild* build = nullptr;
};

BackgroundBuild::BackgroundBuild(QObject* parent) : QObject(parent), owner_(std::make_shared<Owner>())
{
    owner_->build = this;
}

BackgroundBuild::~BackgroundBuild()
{
    if (running_)
        running_->cancel();
    // No thread of a build is waited for, not even one still running: a
    // build may sit between two looks at its cancel, and on a busy machine
    // its thread may wait a while for a core to get there. Each lets go of
    // what it held and made aside on its own.
    std::lock_guard<std::mutex> lock(owner_->lock);
    owner_->build = nullptr;
}

void BackgroundBuild::launch(Where where, Job job)
{
    if (running_)
        running_->cancel();
    const uint64_t generation = ++generation_;
    auto progress = std::make_shared<BuildProgress>();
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
    // The thread holds only what it was given and the owner's handle, never
    // this object: it may outlive it.
    std::thread([owner = owner_, job = std::move(job), progress, generation]() mutable {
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
        // too: this thread returns at once, whatever that memory takes.
        letGoAside(std::make_shared<Job>(std::move(job)));
        // A cancelled build's end is not waited for: what it made is let go
        // aside, and nothing is posted (only the newest build is handed over).
        auto made = std::make_shared<std::function<void()>>(std::move(handOver));
        if (!progress->cancelled()) {
            std::lock_guard<std::mutex> lock(owner->lock);
            if (BackgroundBuild* build = owner->build) {
                // Posted to the owner: if it is gone by then, so is the call.
                queueCall(build, [build, generation, made, failure] { build->ended(generation, made, failure); });
                return;
            }
        }
        letGoAside(std::move(made));
    }).detach();
}

void BackgroundBuild::ended(uint64_t generation, const std::shared_ptr<std::function<void()>>& made,
                            const QString& failure)
{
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

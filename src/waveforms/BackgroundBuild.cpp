#include "waveforms/BackgroundBuild.h"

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
    // often, so this waits milliseconds, not the build's length.
    for (Worker& worker : workers_)
        worker.thread.join();
}

void BackgroundBuild::launch(Where where, Job job)
{
    if (running_)
        running_->cancel();
    const uint64_t generation = ++generation_;
    auto progress = std::make_shared<BuildProgress>();
    reap();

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
            handOver();
        endUnlessRestarted();
        return;
    }

    running_ = progress;
    setBusy(true);
    auto endedFlag = std::make_shared<std::atomic<bool>>(false);
    std::thread thread([this, job = std::move(job), progress, generation, endedFlag] {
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
        // Posted to this object: if it is gone by then, so is the call.
        QMetaObject::invokeMethod(
            this, [this, generation, handOver = std::move(handOver), failure] { ended(generation, handOver, failure); },
            Qt::QueuedConnection);
        endedFlag->store(true);
    });
    workers_.push_back({std::move(thread), std::move(endedFlag)});
}

void BackgroundBuild::ended(uint64_t generation, const std::function<void()>& handOver, const QString& failure)
{
    reap();
    if (generation != generation_)
        return;
    running_.reset();
    // A failure is told while the build still counts as under way, so that
    // nothing waiting for the end (a put-off upload) takes the older curves
    // for this build's.
    if (!failure.isEmpty())
        emit failed(failure);
    else if (handOver)
        handOver();
    endUnlessRestarted();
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
    setBusy(false);
}

void BackgroundBuild::release(std::shared_ptr<void> replaced)
{
    reap();
    auto endedFlag = std::make_shared<std::atomic<bool>>(false);
    std::thread thread([replaced = std::move(replaced), endedFlag]() mutable {
        replaced.reset();
        endedFlag->store(true);
    });
    workers_.push_back({std::move(thread), std::move(endedFlag)});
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
    for (auto it = workers_.begin(); it != workers_.end();) {
        if (it->ended->load()) {
            it->thread.join();
            it = workers_.erase(it);
        } else {
            ++it;
        }
    }
}

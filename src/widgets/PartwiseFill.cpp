/*
 * Runs a counted job range by range: the first inside start, the later ones from events queued on
 * context. next_ marks how far the job has come, and generation_, raised by stop and at the end of
 * a fill, tells a queued or returning call that its fill is over.
 */
#include "widgets/PartwiseFill.h"

#include <QAbstractItemModel>
#include <QMetaObject>
#include <QSignalBlocker>

#include <algorithm>
#include <utility>

void PartwiseFill::start(size_t count, Part part, std::function<void()> done)
{
    stop();
    const uint64_t generation = generation_;
    busy_ = true;
    next_ = 0;
    count_ = count;
    part_ = std::move(part);
    done_ = std::move(done);
    runTo(firstPart_);
    // A short fill has already ended in runTo, and its done may have started another, which queues
    // its own parts.
    if (busy_ && generation == generation_)
        QMetaObject::invokeMethod(
            context_, [this, generation] { runQueuedPart(generation); }, Qt::QueuedConnection);
}

void PartwiseFill::runQueuedPart(uint64_t generation)
{
    // A part queued by a fill since stopped or started anew.
    if (generation != generation_ || !busy_)
        return;
    runTo(next_ + partSize_);
    if (busy_ && generation == generation_)
        QMetaObject::invokeMethod(
            context_, [this, generation] { runQueuedPart(generation); }, Qt::QueuedConnection);
}

void PartwiseFill::complete()
{
    if (busy_)
        runTo(count_);
}

void PartwiseFill::stop()
{
    ++generation_;
    busy_ = false;
    part_ = nullptr;
    done_ = nullptr;
}

void PartwiseFill::runTo(size_t to)
{
    const uint64_t generation = generation_;
    to = std::min(to, count_);
    if (next_ < to) {
        const size_t from = std::exchange(next_, to);
        part_(from, to);
        // The part may have stopped this fill or started another.
        if (generation != generation_)
            return;
    }
    if (next_ < count_)
        return;
    busy_ = false;
    ++generation_;
    part_ = nullptr;
    // done_ is emptied before the call, so done can start a new fill without losing that fill's
    // callback.
    if (std::function<void()> done = std::exchange(done_, nullptr))
        done();
}

void fillGridRows(QTableWidget* grid, int from, int to, const std::function<void(int row)>& makeRow)
{
    if (from >= to)
        return;
    {
        const QSignalBlocker quiet(grid->model());
        for (int row = from; row < to; ++row)
            makeRow(row);
    }
    // Has to follow the blocker's scope, or this signal would be blocked as well.
    emit grid->model()->dataChanged(grid->model()->index(from, 0),
                                    grid->model()->index(to - 1, grid->columnCount() - 1));
}

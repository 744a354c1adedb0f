#pragma once

#include <QObject>
#include <QTableWidget>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>

// Work on the window's thread that would hold it too long at once (a grid
// of a hundred thousand rows made, a chart's curves added) done a part at
// a time, each part an event of its own: the user's clicks and the link's
// hand-overs get the thread between the parts. The first part runs at
// once, so a short fill is done when start returns. A new start or a stop
// drops what is left of the fill under way; complete() does the rest now,
// for a step that needs the whole (an edit of the grid, a new code page).
// Queued on context: once that is gone, so are the parts left.
class PartwiseFill {
public:
    // Works on the indices [from, to).
    using Part = std::function<void(size_t from, size_t to)>;

    // The first part may be larger: what the user sees first, or a short
    // list whole.
    PartwiseFill(QObject* context, size_t partSize, size_t firstPart = 0)
        : context_(context), partSize_(partSize), firstPart_(std::max(firstPart, partSize))
    {
    }
    PartwiseFill(const PartwiseFill&) = delete;
    PartwiseFill& operator=(const PartwiseFill&) = delete;

    // part over [0, count), then done (also when count is 0).
    void start(size_t count, Part part, std::function<void()> done = {});
    void complete();
    void stop();
    bool busy() const { return busy_; }

private:
    void runTo(size_t to);
    void runQueuedPart(uint64_t generation);

    QObject* context_;
    size_t partSize_;
    size_t firstPart_;
    size_t next_ = 0;
    size_t count_ = 0;
    Part part_;
    std::function<void()> done_;
    uint64_t generation_ = 0;
    bool busy_ = false;
};

// Makes the cells of the grid's rows [from, to) by makeRow(row), each cell
// whole before the grid takes it: the view hears of the rows once, not of
// every cell. The rows are best there before the parts: a grid that grows
// with each part is laid out and drawn again after every part.
void fillGridRows(QTableWidget* grid, int from, int to, const std::function<void(int row)>& makeRow);

// A fill a part at a time: the first part at once, each later one an event
// of its own; a new start or a stop drops what is left of the fill before,
// parts already queued included, and complete() does the rest at once.

#include "widgets/PartwiseFill.h"

#include "support/WidgetApp.h"

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QObject>
#include <QScrollBar>
#include <QTableWidget>
#include <QTableWidgetItem>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

class PartwiseFillTest : public ::testing::Test {
protected:
    PartwiseFillTest() { widgetApplication(); }
    // Records each part as (from, to), tagged with which fill made it.
    PartwiseFill::Part recorder(int tag)
    {
        return [this, tag](size_t from, size_t to) { parts.push_back({tag, int(from), int(to)}); };
    }
    struct Made {
        int tag, from, to;
        bool operator==(const Made&) const = default;
    };
    std::vector<Made> parts;
    int done = 0;
    QObject context;
};

TEST_F(PartwiseFillTest, TheFirstPartAtOnceTheRestOneAnEvent)
{
    PartwiseFill fill(&context, 2, 3);
    fill.start(7, recorder(1), [this] { ++done; });
    EXPECT_EQ(parts, (std::vector<Made>{{1, 0, 3}}));
    EXPECT_TRUE(fill.busy());
    QCoreApplication::processEvents();
    EXPECT_EQ(parts.back(), (Made{1, 3, 5}));
    while (fill.busy())
        QCoreApplication::processEvents();
    EXPECT_EQ(parts, (std::vector<Made>{{1, 0, 3}, {1, 3, 5}, {1, 5, 7}}));
    EXPECT_EQ(done, 1);

    // A short list is whole when start returns.
    fill.start(2, recorder(2), [this] { ++done; });
    EXPECT_FALSE(fill.busy());
    EXPECT_EQ(done, 2);
}

TEST_F(PartwiseFillTest, ARestartStopOrCompleteLeavesNothingOfTheFillBefore)
{
    PartwiseFill fill(&context, 2);
    fill.start(10, recorder(1), [this] { ++done; });
    // Its next part is queued when the next fill starts.
    fill.start(4, recorder(2), [this] { ++done; });
    for (int k = 0; k < 10; ++k)
        QCoreApplication::processEvents();
    EXPECT_EQ(parts, (std::vector<Made>{{1, 0, 2}, {2, 0, 2}, {2, 2, 4}}));
    EXPECT_EQ(done, 1);

    parts.clear();
    fill.start(10, recorder(3), [this] { ++done; });
    fill.stop();
    for (int k = 0; k < 10; ++k)
        QCoreApplication::processEvents();
    EXPECT_EQ(parts, (std::vector<Made>{{3, 0, 2}}));
    EXPECT_FALSE(fill.busy());
    EXPECT_EQ(done, 1);

    parts.clear();
    fill.start(10, recorder(4), [this] { ++done; });
    fill.complete();
    EXPECT_EQ(parts, (std::vector<Made>{{4, 0, 2}, {4, 2, 10}}));
    EXPECT_EQ(done, 2);
    for (int k = 0; k < 10; ++k)
        QCoreApplication::processEvents();
    EXPECT_EQ(parts.size(), 2u);
}

// Gone with its context: no part runs after.
TEST_F(PartwiseFillTest, NothingRunsOnceTheContextIsGone)
{
    {
        QObject owner;
        PartwiseFill fill(&owner, 1);
        fill.start(5, recorder(1));
    }
    for (int k = 0; k < 10; ++k)
        QCoreApplication::processEvents();
    EXPECT_EQ(parts, (std::vector<Made>{{1, 0, 1}}));
}

// A grid's rows filled: the view hears of the rows in view that were made,
// each cell whole, and of nothing else; the rows out of view are in the
// grid all the same.
TEST(GridRowsFill, TheViewHearsOfTheRowsInViewOnly)
{
    widgetApplication();
    QTableWidget grid(1000, 2);
    grid.resize(300, 200);
    grid.show();
    grid.verticalScrollBar()->setValue(500);
    QCoreApplication::processEvents();
    const int top = grid.rowAt(0);
    const int bottom = grid.rowAt(grid.viewport()->height() - 1);
    ASSERT_GT(top, 400);
    ASSERT_GT(bottom, top);

    std::vector<std::pair<int, int>> told;
    QObject::connect(grid.model(), &QAbstractItemModel::dataChanged, &grid,
                     [&](const QModelIndex& from, const QModelIndex& to) {
                         EXPECT_EQ(from.column(), 0);
                         EXPECT_EQ(to.column(), 1);
                         told.push_back({from.row(), to.row()});
                     });
    const auto make = [&](int row) {
        for (int column = 0; column < 2; ++column)
            grid.setItem(row, column, new QTableWidgetItem(QString::number(row)));
    };
    struct Case {
        int from, to;
        std::vector<std::pair<int, int>> told;
    };
    const Case cases[] = {
        {0, 100, {}},                          // above the view
        {top - 10, top + 3, {{top, top + 2}}}, // into its top
        {0, 1000, {{top, bottom}}},            // across it
        {bottom, 1000, {{bottom, bottom}}},    // from its last row on
        {bottom + 1, 1000, {}},                // below it
    };
    for (const Case& c : cases) {
        told.clear();
        fillGridRows(&grid, c.from, c.to, make);
        EXPECT_EQ(told, c.told) << c.from << ".." << c.to;
        EXPECT_EQ(grid.item(c.to - 1, 1)->text(), QString::number(c.to - 1));
    }
}

} // namespace

// A fill a part at a time: the first part at once, each later one an event
// of its own; a new start or a stop drops what is left of the fill before,
// parts already queued included, and complete() does the rest at once.

#include "widgets/PartwiseFill.h"

#include "support/WidgetApp.h"

#include <QCoreApplication>
#include <QObject>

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

} // namespace

// The complex-mode program replayed against the input changes of its run:
// where each regime ended and what the result curves draw.

#include "waveforms/ResultReplay.h"

#include "waveforms/Regime.h"

#include "RegimeHostFake.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Three regimes of 1, 2 and 3 s; the second stops on DIn2.
const std::vector<ReplayRegime> Program = {{1.0, 0x00}, {2.0, 0x02}, {3.0, 0x00}};

struct Span {
    int regime;
    double start, end;
};

void expectSpans(const std::vector<RegimeSpan>& got, const std::vector<Span>& want)
{
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].Regime, want[i].regime);
        EXPECT_DOUBLE_EQ(got[i].Start, want[i].start);
        EXPECT_DOUBLE_EQ(got[i].End, want[i].end);
    }
}

} // namespace

TEST(ResultReplay, RegimesEndAtTheirTimeOrAtAWatchedChangeStrictlyInside)
{
    struct Case {
        const char* what;
        std::vector<DIn_Time> events;
        double generationTime;
        std::vector<Span> spans;
    };
    const Case cases[] = {
        {"no change: every regime in full up to the run's end", {}, 6.0, {{0, 0, 1}, {1, 1, 3}, {2, 3, 6}}},
        {"DIn2 1.5 s into regime 2 cuts it; regime 3 follows at once",
         {{1, 2.5}}, 5.5, {{0, 0, 1}, {1, 1, 2.5}, {2, 2.5, 5.5}}},
        {"an input outside the mask changes nothing, and is not kept for later",
         {{0, 1.5}, {2, 2.0}}, 6.0, {{0, 0, 1}, {1, 1, 3}, {2, 3, 6}}},
        {"DIn2 in regime 1 (not watched there) is used up", {{1, 0.5}}, 6.0, {{0, 0, 1}, {1, 1, 3}, {2, 3, 6}}},
        {"a change at the boundary ends neither regime", {{1, 1.0}, {1, 3.0}}, 6.0, {{0, 0, 1}, {1, 1, 3}, {2, 3, 6}}},
        {"stopped in regime 2: cut at the run's end, regime 3 gets nothing",
         {}, 2.2, {{0, 0, 1}, {1, 1, 2.2}, {2, 2.2, 2.2}}},
        {"the first watched change counts, later ones in the same regime not",
         {{1, 1.5}, {1, 1.7}}, 4.5, {{0, 0, 1}, {1, 1, 1.5}, {2, 1.5, 4.5}}},
        {"a change after the program is used up", {{1, 7.0}}, 6.0, {{0, 0, 1}, {1, 1, 3}, {2, 3, 6}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::deque<DIn_Time> events(c.events.begin(), c.events.end());
        expectSpans(replayProgram(Program, events, c.generationTime), c.spans);
        EXPECT_TRUE(events.empty());
    }
}

TEST(ResultReplay, AnEmptyProgramGivesNothing)
{
    std::deque<DIn_Time> events{{0, 1.0}};
    EXPECT_TRUE(replayProgram({}, events, 3.0).empty());
    EXPECT_TRUE(events.empty());
}

// The result points are the preview points before the played length,
// shifted by the actual start plus one tick; a regime played in full gives
// its set points when nothing before it was cut.
TEST(ResultReplay, ResultCurvesShiftThePreviewsByTheActualStart)
{
    RegimeHostFake host;
    TRegimesList list(&host);
    for (int i = 0; i < 2; ++i) {
        auto regime = std::make_unique<TRegime>(host);
        regime->LoadFromSetup(setupText(QStringLiteral("[Head]\nUnit=ManualMode\n[Coordinates]\nDC0=0\nDC2=10\nDC4=10\n")),
                              regimeDcRamp);
        list.AddRegime(std::move(regime));
    }
    ASSERT_EQ(list.Count(), 2);
    list.SetTime(0, 1.0);
    list.SetTime(1, 1.0);
    const double tick = host.Tick;

    std::deque<DIn_Time> none;
    const auto full = replayProgram(replayRegimes(list), none, 2.0);
    const auto set = list.SeriesU;
    const auto result = resultCurve(list, full, tick, 0);
    ASSERT_EQ(result->size(), set->size());
    for (size_t i = 0; i < set->size(); i += 997) {
        EXPECT_DOUBLE_EQ(result->key(i), set->key(i));
        EXPECT_DOUBLE_EQ(result->value(i), set->value(i));
    }

    // Regime 1 cut at 0.25 s: its points before 0.25, then regime 2 from 0.25 + tick.
    list.RegimeAt(0)->SetStopInput(0, true);
    std::deque<DIn_Time> cut{{0, 0.25}};
    const auto spans = replayProgram(replayRegimes(list), cut, 1.25);
    const auto shortened = resultCurve(list, spans, tick, 0);
    const size_t first = list.RegimeAt(0)->PreviewU->lowerBound(0.25);
    ASSERT_GT(shortened->size(), first);
    EXPECT_LT(shortened->key(first - 1), 0.25 + tick);
    // A preview's first point lies one tick into its regime.
    EXPECT_NEAR(shortened->key(first), 0.25 + tick + list.RegimeAt(1)->PreviewU->key(0), 1e-12);
    EXPECT_DOUBLE_EQ(shortened->value(first), list.RegimeAt(1)->PreviewU->value(0));
    EXPECT_LT(shortened->key(shortened->size() - 1), 1.25 + tick);
}

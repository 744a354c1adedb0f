/*
 * Exercises TRegimesList as an ordered program of regimes: editing and timing, the redraw notices,
 * the bytes sent to the device and the joined chart. Start times are running sums of the durations
 * before each regime, so an edit shifts those behind it. AddRegime redraws at once, while Add only
 * appends and leaves that to a later call such as SetTime or MoveRegime. Regimes come either from
 * a setup timed by SetTime or with type and levels set by hand, and the chart is read through
 * SeriesU and SeriesI, which join the regimes' previews end to end.
 */
#include "waveforms/Regime.h"

#include "RegimeHostFake.h"
#include "device/UploadBytes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

// A regime of a given length, timed as the window times one: through
// SetTime of a setup it was made from.
std::unique_ptr<TRegime> timedRegime(RegimeHostFake& host, double seconds, const char* name = "Regime")
{
    auto regime = std::make_unique<TRegime>(host);
    // The load must come before SetTime, which leaves a regime without a setup at zero ticks. The
    // file name also becomes the regime's Name, which lets the order tests tell regimes apart.
    regime->LoadFromSetup(setupText("[Head]\nUnit=Other\n", QStringLiteral("/setups/%1.ini").arg(name)), 0);
    regime->SetTime(seconds);
    return regime;
}

// A DC regime with its levels set by hand, as its builder would set them.
std::unique_ptr<TRegime> dcRegime(RegimeHostFake& host, double u, double i, double seconds)
{
    auto regime = std::make_unique<TRegime>(host);
    regime->Type = regimeDc;
    regime->Params = {u, i};
    // SetDuration and not SetTime: there is no setup file here, so SetTime would return true and
    // leave the regime empty.
    regime->SetDuration(seconds);
    return regime;
}

std::vector<double> startTimes(const TRegimesList& list)
{
    std::vector<double> starts;
    for (int k = 0; k < list.Count(); ++k)
        starts.push_back(list.RegimeAt(k)->StartTime);
    return starts;
}

std::vector<QString> names(const TRegimesList& list)
{
    std::vector<QString> out;
    for (int k = 0; k < list.Count(); ++k)
        out.push_back(list.RegimeAt(k)->Name);
    return out;
}

// Joins the separate writes into one byte string, so the expectations fix the bytes and their
// order but not how they are split into writes.
std::vector<uint8_t> wire(const TRegimesList& list)
{
    const std::vector<RegimeRecord> records = list.records();
    std::vector<uint8_t> bytes;
    for (const auto& write : programWrites(records))
        bytes.insert(bytes.end(), write.begin(), write.end());
    return bytes;
}

struct ListTest : testing::Test {
    // Declared before the list, which keeps its address, so that the host is built first and
    // destroyed last.
    RegimeHostFake host;
    TRegimesList list{&host};
    int redrawn = 0;

    void SetUp() override
    {
        // Counts the redraw notices. Tests compare exact counts, so an extra redraw fails them
        // just as a lacking one does.
        list.Redrawn = [this] { ++redrawn; };
    }
    void addThree()
    {
        list.AddRegime(timedRegime(host, 1.0, "A"));
        list.AddRegime(timedRegime(host, 2.0, "B"));
        list.AddRegime(timedRegime(host, 3.0, "C"));
    }
};

TEST_F(ListTest, EachAddedRegimeStartsWhenThePreviousOneEnds)
{
    addThree();
    EXPECT_EQ(list.Count(), 3);
    // Lengths of 1, 2 and 3 s give starts of 0, 0 + 1 and 1 + 2, with one redraw for each
    // AddRegime.
    EXPECT_EQ(startTimes(list), (std::vector<double>{0.0, 1.0, 3.0}));
    EXPECT_EQ(redrawn, 3);
    EXPECT_EQ(list.GetTime(1), 2.0);
}

TEST_F(ListTest, DeletingTheFirstRegimeStartsTheProgramAtTheNext)
{
    addThree();
    list.DeleteRegime(0);
    EXPECT_EQ(names(list), (std::vector<QString>{"B", "C"}));
    EXPECT_EQ(startTimes(list), (std::vector<double>{0.0, 2.0}));
    EXPECT_EQ(redrawn, 4);
}

TEST_F(ListTest, MovingTheLastRegimeToTheFrontRetimesTheWholeProgram)
{
    addThree();
    // A move takes the regime out and inserts it, shifting the others; a swap would give C, B, A.
    // The starts follow the new order: C lasts 3 s and A 1 s, hence 0, 3 and 4.
    list.MoveRegime(2, 0);
    EXPECT_EQ(names(list), (std::vector<QString>{"C", "A", "B"}));
    EXPECT_EQ(startTimes(list), (std::vector<double>{0.0, 3.0, 4.0}));
    list.MoveRegime(0, 2);
    EXPECT_EQ(names(list), (std::vector<QString>{"A", "B", "C"}));
    EXPECT_EQ(startTimes(list), (std::vector<double>{0.0, 1.0, 3.0}));
    EXPECT_EQ(redrawn, 5);
}

// Index 3 is one past the end and -1 one before the start. Delete and move ignore them without a
// redraw or a message, RegimeAt gives null and GetTime gives zero.
TEST_F(ListTest, IndexesOutsideTheListChangeNothing)
{
    addThree();
    const int before = redrawn;
    list.DeleteRegime(3);
    list.DeleteRegime(-1);
    list.MoveRegime(0, 3);
    list.MoveRegime(-1, 1);
    EXPECT_EQ(list.RegimeAt(3), nullptr);
    EXPECT_EQ(list.RegimeAt(-1), nullptr);
    EXPECT_EQ(list.GetTime(3), 0.0);
    EXPECT_EQ(names(list), (std::vector<QString>{"A", "B", "C"}));
    EXPECT_EQ(redrawn, before);
    EXPECT_TRUE(host.messages.isEmpty());
}

TEST_F(ListTest, SetTimeRetimesTheRegimesFromItsIndexOn)
{
    addThree();
    EXPECT_TRUE(list.SetTime(1, 0.5));
    EXPECT_EQ(list.GetTime(1), 0.5);
    // Only what lies behind the changed regime moves: B still starts at 1, and C now starts at 1 +
    // 0.5.
    EXPECT_EQ(startTimes(list), (std::vector<double>{0.0, 1.0, 1.5}));
    EXPECT_EQ(redrawn, 4);
}

TEST_F(ListTest, SetTimeOutsideTheListShowsTheErrorAndChangesNothing)
{
    addThree();
    EXPECT_FALSE(list.SetTime(3, 1.0));
    EXPECT_FALSE(list.SetTime(-1, 1.0));
    // One message for each call with a bad index. A refused time at a valid index also returns
    // false but shows no message, as the next test checks.
    EXPECT_EQ(host.messages, (QStringList{"SetTimeERROR!", "SetTimeERROR!"}));
    EXPECT_EQ(startTimes(list), (std::vector<double>{0.0, 1.0, 3.0}));
    EXPECT_EQ(redrawn, 3);
}

TEST_F(ListTest, ARefusedTimeChangesNothing)
{
    addThree();
    for (double t : {-1.0, std::nan(""), 1e12})
        EXPECT_FALSE(list.SetTime(0, t));
    EXPECT_EQ(list.GetTime(0), 1.0);
    EXPECT_EQ(startTimes(list), (std::vector<double>{0.0, 1.0, 3.0}));
    EXPECT_EQ(redrawn, 3);
    EXPECT_TRUE(host.messages.isEmpty());
}

TEST_F(ListTest, ARegimeAppendedPlainlyIsTimedByItsSetTime)
{
    list.AddRegime(timedRegime(host, 1.5));
    auto loaded = std::make_unique<TRegime>(host);
    loaded->LoadFromSetup(setupText("[Head]\nUnit=Other\n"), 0);
    const int index = list.Add(std::move(loaded));
    EXPECT_EQ(index, 1);
    // Still the one redraw from AddRegime: Add has appended the regime without drawing it. The
    // SetTime below gives it its length and brings the start times up to date.
    EXPECT_EQ(redrawn, 1);
    EXPECT_TRUE(list.SetTime(index, 2.0));
    EXPECT_EQ(startTimes(list), (std::vector<double>{0.0, 1.5}));
    // A null regime is refused with -1 and not appended, so the count stays at 2.
    EXPECT_EQ(list.Add(nullptr), -1);
    EXPECT_EQ(list.Count(), 2);
}

TEST_F(ListTest, ClearEmptiesTheProgramAndItsChart)
{
    list.AddRegime(dcRegime(host, 1.0, 2.0, 0.01));
    // Makes sure there is a curve to clear; without points the checks after Clear would pass on an
    // empty chart.
    ASSERT_GT(list.SeriesU->size(), 0u);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.SeriesU->size(), 0u);
    EXPECT_EQ(list.SeriesI->size(), 0u);
    EXPECT_EQ(redrawn, 2);
}

// RedrawHold works by scope: edits made while one is alive only note that a redraw is due, and the
// release of the outermost hold carries it out. The blocks below take in turn several edits, a
// refused edit, edits that change nothing, and nested holds.
TEST_F(ListTest, AHeldListRedrawsOnceWhenReleasedAndOnlyIfAsked)
{
    {
        const TRegimesList::RedrawHold hold(list);
        addThree();
        EXPECT_TRUE(list.SetTime(1, 0.5));
        EXPECT_EQ(redrawn, 0);
        EXPECT_EQ(list.SeriesU->size(), 0u);
    }
    // Three adds and one SetTime have become a single redraw on release.
    EXPECT_EQ(redrawn, 1);
    EXPECT_EQ(startTimes(list), (std::vector<double>{0.0, 1.0, 1.5}));
    {
        const TRegimesList::RedrawHold hold(list);
        const TRegimesList::RedrawHold inner(list);
        // The refused time asks for no redraw, so releasing both holds leaves the count at 1.
        EXPECT_FALSE(list.SetTime(0, -1.0));
    }
    EXPECT_EQ(redrawn, 1);
    // Every regime timed again as it was: the program is what was drawn.
    const auto series = list.SeriesU;
    {
        const TRegimesList::RedrawHold hold(list);
        for (int k = 0; k < list.Count(); ++k)
            EXPECT_TRUE(list.SetTime(k, list.GetTime(k)));
    }
    EXPECT_EQ(redrawn, 1);
    // Compares the pointers, not the points: the same series object is still in place, so nothing
    // was rebuilt.
    EXPECT_EQ(list.SeriesU, series);
    {
        const TRegimesList::RedrawHold hold(list);
        {
            const TRegimesList::RedrawHold inner(list);
            list.DeleteRegime(0);
        }
        // The inner hold has ended with a redraw due, but the outer one is still alive, so the
        // count must not move until that ends too.
        EXPECT_EQ(redrawn, 1);
    }
    EXPECT_EQ(redrawn, 2);
}

// A redraw draws again only the previews whose regime changed: those of the
// others keep their curves (and the envelopes a chart computed over them);
// a new tick or new peak values draw every one again.
TEST_F(ListTest, ARedrawKeepsThePreviewsOfRegimesThatDidNotChange)
{
    list.AddRegime(dcRegime(host, 1.0, 2.0, 0.01));
    list.AddRegime(dcRegime(host, 3.0, 4.0, 0.02));
    // Kept to compare identity later: an equal pointer means the preview was kept, a different one
    // that it was drawn again.
    const auto first = list.RegimeAt(0)->PreviewU;
    const auto second = list.RegimeAt(1)->PreviewI;
    list.AddRegime(dcRegime(host, 5.0, 6.0, 0.03));
    EXPECT_EQ(list.RegimeAt(0)->PreviewU, first);
    EXPECT_EQ(list.RegimeAt(1)->PreviewI, second);

    // Written straight into the regime, past the list, so Redraw has to be called by hand. Only
    // the current changes, from 4 to 7.
    list.RegimeAt(1)->Params = {3.0, 7.0};
    list.Redraw();
    EXPECT_EQ(list.RegimeAt(0)->PreviewU, first);
    ASSERT_NE(list.RegimeAt(1)->PreviewI, second);
    EXPECT_EQ(list.RegimeAt(1)->PreviewI->value(0), 7.0);

    const auto third = list.RegimeAt(2)->PreviewU;
    host.State.PeakValue[0] = 4.0;
    list.Redraw();
    EXPECT_NE(list.RegimeAt(0)->PreviewU, first);
    // The preview is a new object with the same level: the peak value forces a new drawing but
    // does not alter the 5.0 of this DC regime.
    EXPECT_EQ(list.RegimeAt(2)->PreviewU->value(0), 5.0);
    const auto held = list.RegimeAt(2)->PreviewU;
    ASSERT_NE(held, third);
    host.Tick = 0.0002;
    list.Redraw();
    EXPECT_NE(list.RegimeAt(2)->PreviewU, held);
    // 0.03 s at a tick of 0.0002 s is 150 ticks, and a preview has one point fewer than its ticks,
    // hence 149.
    EXPECT_EQ(list.RegimeAt(2)->PreviewU->size(), 149u);
}

TEST(RegimesListTest, AnEmptyProgramIsItsTwoCodes)
{
    // A list made without a host can still be asked for its records and its empty chart.
    const TRegimesList list;
    EXPECT_EQ(wire(list), (std::vector<uint8_t>{0x07, 0xA5}));
    EXPECT_EQ(list.SeriesU->size(), 0u);
}

TEST(RegimesListTest, AnAlternatingRegimeOfTwoSecondsGoesOutAsThirtyBytes)
{
    RegimeHostFake host;
    TRegimesList list(&host);
    auto regime = std::make_unique<TRegime>(host);
    regime->Type = regimeAc;
    regime->SetDuration(2.0);
    regime->SetStopInput(0, true);
    regime->SetStopInput(2, true);
    for (uint8_t b = 0; b < 24; ++b)
        regime->Payload.push_back(uint8_t(0xB0 + b));
    list.AddRegime(std::move(regime));

    // After the opening 0x07 come the type byte, the ticks in four bytes with the lowest first
    // (0x4E20 = 20000), and the stop mask, where inputs 0 and 2 give 0x01 + 0x04 = 0x05.
    std::vector<uint8_t> expected{0x07, 0x55, 0x20, 0x4E, 0x00, 0x00, 0x05};
    for (uint8_t b = 0; b < 24; ++b)
        expected.push_back(uint8_t(0xB0 + b));
    expected.push_back(0xA5);
    EXPECT_EQ(wire(list), expected);
    // Without the opening and closing codes the regime takes 1 + 4 + 1 + 24 = 30 bytes.
    EXPECT_EQ(expected.size() - 2, 30u);
}

TEST(RegimesListTest, RegimesGoOutInProgramOrderEachWithItsOwnPayload)
{
    RegimeHostFake host;
    host.State.TimeFactor = 1.1;
    TRegimesList list(&host);
    auto dc = dcRegime(host, 0.0, 0.0, 1.0);
    dc->Payload = {0x00, 0x80, 0x00, 0x80};
    auto empty = dcRegime(host, 0.0, 0.0, 0.0);
    empty->Type = regimeSampled;
    list.AddRegime(std::move(dc));
    list.AddRegime(std::move(empty));
    // Puts the empty regime first, so the bytes must follow the order of the program and not the
    // order of adding. The DC regime behind it carries 0x2383 = 9091 ticks, which is 1 s at a
    // factor of 1.1.
    list.MoveRegime(1, 0);
    // A regime of no ticks still goes out, without payload.
    EXPECT_EQ(wire(list), (std::vector<uint8_t>{0x07, 0xAA, 0, 0, 0, 0, 0, 0x5A, 0x83, 0x23, 0, 0, 0, 0x00, 0x80,
                                                0x00, 0x80, 0xA5}));
}

// ---- The program chart ----

struct ChartTest : testing::Test {
    // Must stay above the list, which is built with its address.
    RegimeHostFake host;
    TRegimesList list{&host};

    void SetUp() override
    {
        list.AddRegime(dcRegime(host, 10.0, 1.0, 0.01)); // 99 points from 0.0001
        list.AddRegime(dcRegime(host, -20.0, 2.0, 0.02)); // 199 points from 0.0101 + 0.0001
    }
};

TEST_F(ChartTest, RegimesAreDrawnEndToEndOneTickAfterTheirStart)
{
    const CurveSource& u = *list.SeriesU;
    ASSERT_EQ(u.size(), 99u + 199u);
    std::vector<double> keys(u.size()), values(u.size());
    // Reads the whole curve in one call that crosses the join between the regimes; the loops below
    // check that single reads give exactly the same numbers.
    u.points(0, u.size(), keys.data(), values.data());
    for (size_t i = 1; i < keys.size(); ++i)
        ASSERT_LT(keys[i - 1], keys[i]) << i;
    for (size_t i = 0; i < keys.size(); ++i) {
        ASSERT_EQ(u.key(i), keys[i]);
        ASSERT_EQ(u.value(i), values[i]);
    }
    const TRegime& second = *list.RegimeAt(1);
    EXPECT_EQ(second.StartTime, 0.01);
    // One tick comes from the preview, whose first point lies a tick into its regime, and one from
    // the shift the chart adds, so the curve starts at 0.0002.
    EXPECT_DOUBLE_EQ(keys[0], 0.0001 + 0.0001);
    EXPECT_DOUBLE_EQ(keys[99], second.PreviewU->key(0) + second.StartTime + host.Tick);
    EXPECT_DOUBLE_EQ(keys.back(), 0.0199 + 0.01 + 0.0001);
    // Index 98 is the last of the first regime's 99 points and index 99 the first of the second's,
    // so the level jumps between them.
    EXPECT_EQ(values[98], 10.0);
    EXPECT_EQ(values[99], -20.0);
    EXPECT_EQ(list.SeriesI->value(99), 2.0);
}

TEST_F(ChartTest, KeysAreFoundAcrossRegimes)
{
    const CurveSource& u = *list.SeriesU;
    EXPECT_EQ(u.lowerBound(0.0), 0u);
    EXPECT_EQ(u.lowerBound(u.key(50)), 50u);
    // A key just above the first regime's last point falls in the gap between the regimes and must
    // lead to the next regime's first point.
    EXPECT_EQ(u.lowerBound(std::nextafter(u.key(98), 1.0)), 99u);
    EXPECT_EQ(u.lowerBound(u.key(99)), 99u);
    EXPECT_EQ(u.lowerBound(u.key(200)), 200u);
    // A key beyond the last point gives the size, one past the last valid index.
    EXPECT_EQ(u.lowerBound(1.0), u.size());
    for (size_t i = 0; i < u.size(); i += 7)
        ASSERT_EQ(u.lowerBound(u.key(i)), i);
}

TEST_F(ChartTest, RangesSpanRegimes)
{
    const CurveSource& u = *list.SeriesU;
    double lo = 0.0, hi = 0.0;
    // The end index is not included: 90 to 98 lie in the first regime at 10 and 99 to 109 in the
    // second at -20. For the same reason the range 0 to 99 below sees only the first regime.
    u.valueRange(90, 110, lo, hi);
    EXPECT_EQ(lo, -20.0);
    EXPECT_EQ(hi, 10.0);
    u.valueRange(0, 99, lo, hi);
    EXPECT_EQ(lo, 10.0);
    EXPECT_EQ(hi, 10.0);
    u.valueRange(99, u.size(), lo, hi);
    EXPECT_EQ(lo, -20.0);
    EXPECT_EQ(hi, -20.0);
}

TEST_F(ChartTest, ARegimeOfNoTicksLeavesNoGap)
{
    // Appended with Add and then moved between the two others, so that MoveRegime does the redraw.
    // Its level of 99 must not turn up anywhere in the chart.
    list.Add(dcRegime(host, 99.0, 99.0, 0.0));
    list.MoveRegime(2, 1);
    ASSERT_EQ(list.SeriesU->size(), 99u + 199u);
    // The regime behind it still starts at 0.01, as one of no ticks adds nothing to the running
    // time.
    EXPECT_EQ(list.RegimeAt(2)->StartTime, 0.01);
    EXPECT_EQ(list.SeriesU->value(99), -20.0);
}

TEST(RegimesListChartTest, ALongProgramIsDrawnFromItsRegimesEnvelopes)
{
    RegimeHostFake host;
    TRegimesList list(&host);
    list.AddRegime(dcRegime(host, 5.0, 0.0, 0.5));
    auto ac = std::make_unique<TRegime>(host);
    ac->Type = regimeAc;
    ac->Params = {100.0, 5.0, 0.0, 0.0, 50.0, 50.0};
    ac->SetDuration(TRegime::MaxSeconds);
    list.AddRegime(std::move(ac));
    list.AddRegime(dcRegime(host, -500.0, 0.0, 0.5));
    const CurveSource& u = *list.SeriesU;
    // Each regime has one point fewer than its ticks: 5000 - 1, 10,000,000 - 1 and 5000 - 1.
    ASSERT_EQ(u.size(), 4999u + 9'999'999u + 4999u);
    double lo = 0.0, hi = 0.0;
    // Takes in the last 999 points of the first regime, the whole long one and the first 999 of
    // the last. The minimum is therefore the -500 of the last regime, while the maximum is the
    // crest of the alternating one, 100 * sqrt(2) or about 141.42.
    u.valueRange(4000, u.size() - 4000, lo, hi);
    EXPECT_EQ(lo, -500.0);
    EXPECT_NEAR(hi, std::numbers::sqrt2 * 100.0, 1e-6);
    // One pixel column of a wide chart: a span well inside the long regime.
    u.valueRange(3'000'000, 3'010'000, lo, hi);
    // The span of 10,000 points is one second of the alternating regime, and the crest must still
    // be found to within 1e-6.
    EXPECT_NEAR(hi, std::numbers::sqrt2 * 100.0, 1e-6);
}

} // namespace

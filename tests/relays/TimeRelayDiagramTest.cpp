// The time relay's timing diagram, drawn offscreen and read back pixel by
// pixel: the level bar, programmed outputs and confirmed inputs placed on
// the 350-pixel time axis, the height used, and phases without length.

#include "relays/TimeRelayDiagram.h"

#include "app/SharedTexts.h"
#include "relays/TimeRelayProtocol.h"

#include "support/WidgetApp.h"

#include <QFont>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <limits>
#include <ostream>
#include <string>

namespace {

const QColor Dark(Qt::black);
const QColor Light(Qt::white);

// A voltage relay at 100 V for T0 = 2 s, then 0 V for T1 = 1 s, with no
// output or input ticked.
TimeRelayProtocolInput levelOnly()
{
    TimeRelayProtocolInput in;
    in.settings.resetTime({});
    in.settings.AcLevel[0][0] = 100.0;
    in.settings.AcLevel[1][0] = 0.0;
    in.settings.PhaseTime[0] = 2.0;
    in.settings.PhaseTime[1] = 1.0;
    for (TimeRelayChannel& out : in.outputs)
        out.ticked = false;
    for (TimeRelayChannel& input : in.inputs)
        input.ticked = false;
    return in;
}

// The diagram on a light 350 x 400 image, and the line height it used.
struct Drawing {
    QImage image;
    int height = 0;
    int h = 0;

    // The colour of line `line` (0: the level) in pixel column x, half way
    // down its bar.
    QColor at(int line, int x) const { return image.pixelColor(x, 2 * h + 3 * h * line + h / 2); }
    // The columns of a line from..to-1 are all of one colour.
    bool run(int line, int from, int to, const QColor& colour) const
    {
        for (int x = from; x < to; ++x)
            if (at(line, x) != colour)
                return false;
        return true;
    }
};

Drawing draw(const TimeRelayProtocolInput& in)
{
    Drawing d;
    d.image = QImage(TimingDiagramWidth, TimingDiagramHeight, QImage::Format_RGB32);
    d.image.fill(Light);
    QPainter painter(&d.image);
    d.h = painter.fontMetrics().height();
    d.height = DrawTimingDiagram(painter, in, sharedTexts(), {Dark, Light});
    return d;
}

class TimeRelayDiagramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        widgetApplication();
        sharedTexts().resetToBuiltIn();
    }
};

} // namespace

// Pixel columns: trunc(t / (T0 + T1) x 350), held to the picture, nothing
// where the phases have no length or the time is not a number.
TEST(TimingDiagramX, PlacesTimesOnTheAxis)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double t, t0, t1;
        std::optional<int> x;
    } cases[] = {
        {0.5, 2.0, 1.0, 58},   {1.5, 2.0, 1.0, 175},  {2.0, 2.0, 1.0, 233}, {3.0, 2.0, 1.0, 350},
        {9.0, 2.0, 1.0, 350},  {1e300, 2.0, 1.0, 350}, {-1.0, 2.0, 1.0, 0},  {0.0, 0.0, 0.0, std::nullopt},
        {1.0, 0.0, 0.0, std::nullopt}, {nan, 2.0, 1.0, std::nullopt}, {inf, 2.0, 1.0, std::nullopt},
        {1.0, 1e-310, 0.0, std::nullopt}, {1.0, nan, 1.0, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(timingDiagramX(c.t, c.t0, c.t1), c.x) << c.t << ' ' << c.t0 << ' ' << c.t1;
}

// The level falls from 100 V to 0 V after T0 = 2 s of 3 s: dark to column
// 233, light from there; the level line alone is 5h high.
TEST_F(TimeRelayDiagramTest, LevelBarFollowsThePhases)
{
    const Drawing d = draw(levelOnly());
    ASSERT_GT(d.h, 0);
    EXPECT_EQ(d.height, 5 * d.h);
    EXPECT_TRUE(d.run(0, 0, 233, Dark));
    EXPECT_EQ(d.at(0, 233), Dark); // the light segment's outline
    EXPECT_TRUE(d.run(0, 234, 349, Light));
    EXPECT_EQ(d.at(0, 349), Dark);
    // Nothing below the level line.
    EXPECT_EQ(d.at(1, 100), Light);

    // A rising level is light first.
    TimeRelayProtocolInput rising = levelOnly();
    rising.settings.AcLevel[1][0] = 150.0;
    const Drawing up = draw(rising);
    EXPECT_TRUE(up.run(0, 1, 232, Light));
    EXPECT_TRUE(up.run(0, 232, 350, Dark));
}

namespace {

// One output line by its start state and enabled edges, in a 3 s run with
// Tср 0.5 s and Tвз 1 s: the runs of colour along its bar (interior
// columns; the outlines are dark).
struct OutputCase {
    const char* name;
    bool startState;
    bool edge1;
    bool edge2;
    std::vector<std::tuple<int, int, QColor>> runs;
};

void PrintTo(const OutputCase& c, std::ostream* os)
{
    *os << c.name;
}

class TimeRelayDiagramOutputs : public TimeRelayDiagramTest, public ::testing::WithParamInterface<OutputCase> {};

const OutputCase outputCases[] = {
    {"InactiveWithBothEdges", false, true, true, {{1, 57, Light}, {58, 175, Dark}, {176, 349, Light}}},
    {"ActiveWithBothEdges", true, true, true, {{0, 59, Dark}, {59, 174, Light}, {175, 350, Dark}}},
    {"OnlyTheFirstEdgeKeepsTheOppositeState", false, true, false, {{1, 57, Light}, {58, 350, Dark}}},
    {"OnlyTheSecondEdgeChangesNothing", false, false, true, {{1, 174, Light}, {176, 349, Light}}},
    {"NoEdgeIsOneBar", true, false, false, {{0, 350, Dark}}},
};

} // namespace

TEST_P(TimeRelayDiagramOutputs, SwitchAtTheirProgrammedTimes)
{
    const OutputCase& k = GetParam();
    TimeRelayProtocolInput in = levelOnly();
    in.outputs[2] = {true, QString(), k.startState};
    in.settings.OutputDelay[2] = 0.5;
    in.settings.OutputLength[2] = 1.0;
    in.settings.OutputEdge1[2] = k.edge1;
    in.settings.OutputEdge2[2] = k.edge2;
    const Drawing d = draw(in);
    EXPECT_EQ(d.height, 8 * d.h);
    for (const auto& [from, to, colour] : k.runs)
        EXPECT_TRUE(d.run(1, from, to, colour)) << from << ".." << to;
}

INSTANTIATE_TEST_SUITE_P(Edges, TimeRelayDiagramOutputs, ::testing::ValuesIn(outputCases),
                         [](const ::testing::TestParamInfo<OutputCase>& info) { return std::string(info.param.name); });

// Lines in order: ticked outputs, then ticked inputs; an unticked one has
// no line. An input switches at its record's time into the record's state;
// one without records is one bar in its start colour.
TEST_F(TimeRelayDiagramTest, TickedOutputsThenTickedInputs)
{
    TimeRelayProtocolInput in = levelOnly();
    in.outputs[1] = {true, QString(), true};
    in.outputs[3] = {false, QString(), false};
    in.inputs[0] = {true, QString(), false};
    in.inputs[2] = {true, QStringLiteral("KT"), true};
    in.results[0] = {{true, 1.5}};
    in.results[1] = {{true, 0.3}}; // unticked: not drawn
    const Drawing d = draw(in);
    EXPECT_EQ(d.height, 2 * d.h + 3 * d.h * 4);
    EXPECT_TRUE(d.run(1, 0, 350, Dark));          // output 2, active, no edges
    EXPECT_TRUE(d.run(2, 1, 174, Light));         // input 1 ...
    EXPECT_TRUE(d.run(2, 175, 350, Dark));        // ... closes at 1.5 s
    EXPECT_TRUE(d.run(3, 0, 350, Dark));          // input 3: no transition
    EXPECT_EQ(d.image.pixelColor(200, d.height + d.h / 2), Light);
    // The lists are read, not consumed.
    EXPECT_EQ(in.results[0].size(), 1u);
}

// An input's records in order: each segment in the state reached before it.
TEST_F(TimeRelayDiagramTest, InputFollowsItsRecordsInOrder)
{
    TimeRelayProtocolInput in = levelOnly();
    in.inputs[3] = {true, QString(), false};
    in.results[3] = {{true, 0.75}, {false, 1.5}, {false, 2.25}};
    const Drawing d = draw(in);
    EXPECT_TRUE(d.run(1, 1, 86, Light));
    EXPECT_TRUE(d.run(1, 87, 175, Dark));
    EXPECT_TRUE(d.run(1, 176, 261, Light));
    EXPECT_EQ(d.at(1, 262), Dark); // a segment in the unchanged state starts there
    EXPECT_TRUE(d.run(1, 263, 349, Light));
}

// Labels: the name, or the prefix and the number; written above the bar.
TEST_F(TimeRelayDiagramTest, UnnamedLinesAreLabelledByNumber)
{
    TimeRelayProtocolInput named = levelOnly();
    named.inputs[1] = {true, QStringLiteral("Вход №2"), false};
    TimeRelayProtocolInput unnamed = levelOnly();
    unnamed.inputs[1] = {true, QString(), false};
    TimeRelayProtocolInput other = levelOnly();
    other.inputs[1] = {true, QString(), false};
    other.inputNo = QStringLiteral("Input #");
    const Drawing a = draw(named);
    const Drawing b = draw(unnamed);
    const Drawing c = draw(other);
    const QRect label(0, 4 * a.h, 200, a.h);
    EXPECT_EQ(a.image.copy(label), b.image.copy(label));
    EXPECT_NE(a.image.copy(label), c.image.copy(label));
    // Something is written there, dark on light.
    bool written = false;
    for (int x = 0; x < label.width() && !written; ++x)
        for (int y = label.top(); y <= label.bottom() && !written; ++y)
            written = a.image.pixelColor(x, y) != Light;
    EXPECT_TRUE(written);
}

// Phases without length (before any value was entered): nothing is divided
// by zero; the level has no bar, and each line is its closing segment
// across the whole width in the state reached after its switchings.
TEST_F(TimeRelayDiagramTest, PhasesWithoutLengthLeaveTheTimedSegmentsOut)
{
    TimeRelayProtocolInput in = levelOnly();
    in.settings.PhaseTime[0] = 0.0;
    in.settings.PhaseTime[1] = 0.0;
    in.outputs[0] = {true, QString(), false};
    in.settings.OutputEdge1[0] = true;
    in.settings.OutputDelay[0] = 0.5;
    in.outputs[1] = {true, QString(), false};
    in.settings.OutputEdge1[1] = in.settings.OutputEdge2[1] = true;
    in.inputs[0] = {true, QString(), false};
    in.results[0] = {{true, 0.1}};
    const Drawing d = draw(in);
    EXPECT_EQ(d.height, 2 * d.h + 3 * d.h * 4);
    EXPECT_TRUE(d.run(0, 0, 350, Light));  // no level bar, not even its outline
    EXPECT_TRUE(d.run(1, 0, 350, Dark));   // switched once: active across
    EXPECT_TRUE(d.run(2, 1, 349, Light));  // switched there and back
    EXPECT_EQ(d.at(2, 0), Dark);           // its outline
    EXPECT_TRUE(d.run(3, 0, 350, Dark));   // the input closed
}

// Eight lines in a large font need more than 400 pixels: the picture grows
// instead of cutting the last lines off, and is cropped to the height used.
TEST_F(TimeRelayDiagramTest, PictureHoldsEveryLine)
{
    const QFont before = QGuiApplication::font();
    QFont large = before;
    large.setPixelSize(24);
    QGuiApplication::setFont(large);

    TimeRelayProtocolInput in = levelOnly();
    for (int n = 0; n < 4; ++n) {
        in.outputs[size_t(n)] = {true, QString(), true};
        in.inputs[size_t(n)] = {true, QString(), true};
    }
    const QImage picture = timingDiagramPicture(in, sharedTexts(), {Dark, Light});
    QImage probe(1, 1, QImage::Format_RGB32);
    QPainter painter(&probe);
    const int h = painter.fontMetrics().height();
    painter.end();
    QGuiApplication::setFont(before);

    ASSERT_GT(2 * h + 3 * h * 9, TimingDiagramHeight);
    EXPECT_EQ(picture.size(), QSize(TimingDiagramWidth, 2 * h + 3 * h * 9));
    // The last input's bar is there, dark (active from the start), on the
    // light picture.
    const int lastTop = 2 * h + 3 * h * 8;
    EXPECT_EQ(picture.pixelColor(100, lastTop + h / 2), Dark);
    EXPECT_EQ(picture.pixelColor(100, lastTop + 2 * h), Light);
    EXPECT_EQ(picture.pixelColor(340, lastTop - h / 2), Light);

    // The usual picture is cropped to the level line.
    const QImage small = timingDiagramPicture(levelOnly(), sharedTexts(), {Dark, Light});
    QImage probe2(1, 1, QImage::Format_RGB32);
    QPainter painter2(&probe2);
    EXPECT_EQ(small.size(), QSize(TimingDiagramWidth, 5 * painter2.fontMetrics().height()));
}

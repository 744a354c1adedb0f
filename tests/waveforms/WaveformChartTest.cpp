/*
 * Draws synthetic curves in a WaveformChart and checks the result by counting coloured pixels in
 * its picture and by reading the axis ranges. The curves come either from a ChannelSeries, whose
 * envelope stands beside the samples, or from PlainSource, which serves a handful of values
 * directly. The fixture shows the chart at the picture's size, so that pixel positions taken from
 * its axes fit the image. Most tests add curves, call showAll() to fit the axes and then zoom,
 * drag or draw; the fit has to come first, as later range changes are measured against it.
 */
#include "waveforms/HarmonicSynthesis.h"
#include "waveforms/WaveformChart.h"

#include "support/WidgetApp.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QAction>
#include <QApplication>
#include <QMouseEvent>
#include <QWheelEvent>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace {

// Seconds between two samples, so 100'000 points span about 10 s.
constexpr double Tick = 0.0001;
constexpr QSize PictureSize(800, 500);

// A set curve of count points alternating between +1 and -1.
ChannelSeries alternating(size_t count)
{
    std::vector<double> values(count);
    for (size_t i = 0; i < count; ++i)
        values[i] = i % 2 ? -1.0 : 1.0;
    // Times, envelope and samples describe the same points, so all three are built from one vector
    // and one count.
    ChannelSeries s;
    s.times = SampleTimes(Tick, count);
    s.setEnvelope = std::make_shared<const CurveEnvelope>(CurveEnvelope::of(values));
    s.setCurve = std::make_shared<const CurveValues>(values.begin(), values.end());
    return s;
}

// A few points given as they are, one per millisecond.
class PlainSource : public CurveSource {
public:
    explicit PlainSource(std::vector<double> values) : values_(std::move(values)) {}
    size_t size() const override { return values_.size(); }
    double key(size_t i) const override { return double(i) * 0.001; }
    double value(size_t i) const override { return values_[i]; }
    size_t lowerBound(double k) const override
    {
        // Gives the first index whose key is not below k, or size() when there is none: 0.0015
        // gives 2, since the keys are 0, 0.001, 0.002 and so on. A linear search is enough for a
        // few points.
        size_t i = 0;
        while (i < values_.size() && key(i) < k)
            ++i;
        return i;
    }
    void valueRange(size_t first, size_t last, double& lo, double& hi) const override
    {
        // Covers first up to but not including last. An empty stretch reports NaN for both bounds,
        // so that no made-up number enters a fit.
        MinMax r;
        for (size_t i = first; i < last; ++i)
            r.add(values_[i]);
        lo = r.empty() ? std::nan("") : r.lo;
        hi = r.empty() ? std::nan("") : r.hi;
    }

private:
    std::vector<double> values_;
};

bool isBlue(QRgb p)
{
    // The limits leave some room for antialiasing, but a pixel half blended with white, about
    // (127, 127, 255), no longer counts.
    return qBlue(p) > 180 && qRed(p) < 120 && qGreen(p) < 120;
}

int bluePixelsInColumn(const QImage& image, int x)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        n += isBlue(image.pixel(x, y));
    return n;
}

// Blue within a pixel of p.
bool blueNear(const QImage& image, QPointF p)
{
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy) {
            // Rounding and antialiasing can move a point by a pixel, hence the 3 by 3
            // neighbourhood. Positions outside the image are skipped, as they have no pixel to
            // read.
            const int x = int(std::lround(p.x())) + dx, y = int(std::lround(p.y())) + dy;
            if (image.rect().contains(x, y) && isBlue(image.pixel(x, y)))
                return true;
        }
    return false;
}

class WaveformChartTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        widgetApplication();
        chart = std::make_unique<WaveformChart>();
        // Shown at the picture's size, so the axis rect found after a
        // replot is the one the picture shows.
        chart->resize(PictureSize);
        chart->show();
    }
    // The picture, with the chart's layout left at its size.
    QImage picture()
    {
        // The replot settles the layout, so that axisRect() and coordsToPixels() read afterwards
        // match the returned image.
        chart->replot();
        return chart->picture(PictureSize);
    }

    std::unique_ptr<WaveformChart> chart;
};

TEST_F(WaveformChartTest, MillionAlternatingPointsFillABand)
{
    // A million points over at most 800 columns put more than 1200 in each, so each column holds
    // both +1 and -1 and must be filled from top to bottom. Drawing only some of the points could
    // leave gaps.
    const ChannelSeries s = alternating(1'000'000);
    chart->addCurve(s.setSource(), Qt::blue);
    chart->showAll();
    const QImage image = picture();
    const QRect rect = chart->axisRect()->rect();
    // A tenth of the height is left as tolerance, and the outer columns are taken 10 pixels inside
    // the borders.
    for (int x : {rect.left() + 10, rect.center().x(), rect.right() - 10})
        EXPECT_GE(bluePixelsInColumn(image, x), rect.height() * 9 / 10) << x;
}

TEST_F(WaveformChartTest, ZoomedInShowsTheSinglePointsJoined)
{
    const ChannelSeries s = alternating(1'000'000);
    const auto source = s.setSource();
    EnvelopeCurve* curve = chart->addCurve(source, Qt::blue);
    chart->showAll();
    // Ten points, the edges between points, both extremes inside.
    chart->xAxis->setRange(source->key(1000) + Tick / 2, source->key(1010) + Tick / 2);
    chart->yAxis->setRange(-1.5, 1.5);
    const QImage image = picture();
    const QRect rect = chart->axisRect()->rect();

    // The range begins half a tick after point 1000 and ends half a tick after point 1010, so
    // exactly the points 1001 to 1010 lie inside.
    for (size_t i = 1001; i <= 1010; ++i)
        EXPECT_TRUE(blueNear(image, curve->coordsToPixels(source->key(i), source->value(i)))) << i;
    // A zigzag: each column crosses a little of the height, not all of it.
    EXPECT_LT(bluePixelsInColumn(image, rect.center().x()), rect.height() / 4);
    // The line reaches both borders.
    EXPECT_GT(bluePixelsInColumn(image, rect.left() + 1), 0);
    // No point lies on a border. The line gets there only if the neighbours just outside, 1000 and
    // 1011, are drawn too.
    EXPECT_GT(bluePixelsInColumn(image, rect.right() - 1), 0);
}

TEST_F(WaveformChartTest, ShowAllAfterAZoomSpansTheWholeCurveAgain)
{
    const ChannelSeries s = alternating(100'000);
    const auto source = s.setSource();
    chart->addCurve(source, Qt::blue);
    chart->showAll();
    chart->xAxis->setRange(2.0, 3.0);
    chart->yAxis->setRange(0.2, 0.3);
    chart->showAll();
    EXPECT_EQ(chart->xAxis->range().lower, 0.0);
    // The last point's time is (count - 1) * Tick, here 9.9999 s and not 10. The fit adds no
    // margin on either axis.
    EXPECT_EQ(chart->xAxis->range().upper, source->key(99'999));
    EXPECT_EQ(chart->yAxis->range().lower, -1.0);
    EXPECT_EQ(chart->yAxis->range().upper, 1.0);
}

// The user gets back to the whole of what the chart shows, both axes, by
// a double-click or by the chart's context-menu entry.
TEST_F(WaveformChartTest, ADoubleClickOrShowAllInTheMenuGetsBackToEverything)
{
    const ChannelSeries s = alternating(100'000);
    const auto source = s.setSource();
    chart->addCurve(source, Qt::blue);
    ASSERT_TRUE(chart->actions().contains(chart->showAllAction()));
    EXPECT_EQ(chart->contextMenuPolicy(), Qt::ActionsContextMenu);
    EXPECT_EQ(chart->showAllAction()->text(), "Показать всё");
    // Both ways must lead to the same ranges. The loop zooms in again before each, so the second
    // cannot pass on the work of the first.
    const std::function<void()> ways[] = {
        [&] {
            const QPointF at = chart->axisRect()->rect().center();
            // Sent straight to the chart, with the position in both local and global coordinates,
            // as a real double click would carry it.
            QMouseEvent click(QEvent::MouseButtonDblClick, at, chart->mapToGlobal(at), Qt::LeftButton,
                              Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(chart.get(), &click);
        },
        [&] { chart->showAllAction()->trigger(); },
    };
    for (const auto& way : ways) {
        chart->xAxis->setRange(2.0, 3.0);
        chart->yAxis->setRange(0.2, 0.3);
        way();
        EXPECT_EQ(chart->xAxis->range(), QCPRange(0.0, source->key(99'999)));
        EXPECT_EQ(chart->yAxis->range(), QCPRange(-1.0, 1.0));
    }
}

// A chart read against its output's range shows at least that range, and
// the whole curve where it goes beyond.
TEST_F(WaveformChartTest, TheLeastValueRangeWidensTheFitButNeverCutsACurve)
{
    chart->addCurve(std::make_shared<PlainSource>(std::vector<double>{-2.0, 5.0, 1.0}), Qt::blue);
    chart->setLeastValueRange(QCPRange(-3.0, 3.0));
    chart->showAll();
    // The fit is the union of the curve's -2 to 5 and the least range of -3 to 3: the lower bound
    // comes from the range, the upper one from the curve.
    EXPECT_EQ(chart->yAxis->range(), QCPRange(-3.0, 5.0));
    // A hidden curve counts for nothing, so the least range alone remains.
    chart->curve(0)->setVisible(false);
    chart->showAll();
    EXPECT_EQ(chart->yAxis->range(), QCPRange(-3.0, 3.0));
    // A default range, 0 to 0, sets no least range any more, and the fit is the curve's own again.
    chart->setLeastValueRange(QCPRange());
    chart->curve(0)->setVisible(true);
    chart->showAll();
    EXPECT_EQ(chart->yAxis->range(), QCPRange(-2.0, 5.0));
}

TEST_F(WaveformChartTest, TheWheelZoomsTheTimeAxisOnly)
{
    const ChannelSeries s = alternating(100'000);
    chart->addCurve(s.setSource(), Qt::blue);
    chart->showAll();
    const QCPRange keys = chart->xAxis->range(), values = chart->yAxis->range();
    const QPointF at = chart->axisRect()->rect().center();
    // An angle of 120 is one notch of a common wheel, turned forward to zoom in.
    QWheelEvent wheel(at, chart->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(chart.get(), &wheel);
    EXPECT_LT(chart->xAxis->range().size(), keys.size());
    EXPECT_EQ(chart->yAxis->range(), values);
}

TEST_F(WaveformChartTest, DraggingPansTheTimeAxisOnly)
{
    const ChannelSeries s = alternating(100'000);
    chart->addCurve(s.setSource(), Qt::blue);
    chart->showAll();
    // Starts well inside the data, with room to move either way.
    chart->xAxis->setRange(2.0, 4.0);
    const QCPRange values = chart->yAxis->range();
    // The drag also goes 80 pixels down, so the unchanged value axis below shows that the vertical
    // part is ignored.
    const QPointF from = chart->axisRect()->rect().center(), to = from + QPointF(-100, 80);
    QMouseEvent press(QEvent::MouseButtonPress, from, chart->mapToGlobal(from), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    // A move event names no button of its own, but reports the left one as held; that is what
    // makes it a drag.
    QMouseEvent move(QEvent::MouseMove, to, chart->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, to, chart->mapToGlobal(to), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(chart.get(), &press);
    QApplication::sendEvent(chart.get(), &move);
    QApplication::sendEvent(chart.get(), &release);
    // Dragged left by 100 pixels: later times come into view.
    EXPECT_GT(chart->xAxis->range().lower, 2.0);
    // An unchanged length means the axis was shifted and not zoomed.
    EXPECT_NEAR(chart->xAxis->range().size(), 2.0, 1e-9);
    EXPECT_EQ(chart->yAxis->range(), values);
}

TEST_F(WaveformChartTest, AHiddenCurveDrawsNothing)
{
    const ChannelSeries s = alternating(100'000);
    chart->addCurve(s.setSource(), Qt::blue)->setVisible(false);
    // The red curve is the first half of the same samples, so a fit that counted the hidden curve
    // would reach twice as far.
    chart->addCurve(s.prefixSource(50'000), Qt::red);
    chart->showAll();
    const QImage image = picture();
    int blue = 0, red = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            blue += isBlue(image.pixel(x, y));
            red += qRed(image.pixel(x, y)) > 180 && qGreen(image.pixel(x, y)) < 120;
        }
    EXPECT_EQ(blue, 0);
    EXPECT_GT(red, 1000);
    // The hidden curve takes no part in the range either.
    EXPECT_EQ(chart->xAxis->range().upper, s.setSource()->key(49'999));
}

TEST_F(WaveformChartTest, FlatEmptyOrUnboundedCurvesStillGiveAUsableRange)
{
    // With no curve at all there is nothing to fit, yet both axes need a range that can be drawn.
    chart->showAll();
    EXPECT_TRUE(QCPRange::validRange(chart->xAxis->range()));
    EXPECT_TRUE(QCPRange::validRange(chart->yAxis->range()));

    // A flat curve has a range of zero height, which no axis can show, so the fit has to open it
    // on both sides of 120.
    chart->addCurve(std::make_shared<PlainSource>(std::vector<double>(500, 120.0)), Qt::blue);
    chart->showAll();
    EXPECT_LT(chart->yAxis->range().lower, 120.0);
    EXPECT_GT(chart->yAxis->range().upper, 120.0);

    const double inf = std::numeric_limits<double>::infinity();
    // The flat curve is removed so that the next fit rests on the values with infinities and NaN
    // alone.
    chart->removeCurvesFrom(0);
    chart->addCurve(std::make_shared<PlainSource>(std::vector<double>{0, 1, inf, 2, std::nan(""), -inf, 3}),
                    Qt::blue);
    chart->showAll();
    EXPECT_TRUE(QCPRange::validRange(chart->yAxis->range()));
    EXPECT_FALSE(picture().isNull());
}

TEST_F(WaveformChartTest, ManyPointsWithUndefinedAndInfiniteValuesStillDrawTheRest)
{
    // Column by column: a stretch of NaN leaves a gap, infinite values run
    // off the edge, the alternating rest still fills its band.
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<double> values(200'000);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = i % 2 ? -1.0 : 1.0;
    // At 0.0001 s per point the NaN stretch covers 10 s to 15 s of the 20 s, and the two infinite
    // values stand next to each other at 2 s.
    std::fill(values.begin() + 100'000, values.begin() + 150'000, std::nan(""));
    values[20'000] = inf;
    values[20'001] = -inf;
    ChannelSeries s;
    s.times = SampleTimes(Tick, values.size());
    s.setEnvelope = std::make_shared<const CurveEnvelope>(CurveEnvelope::of(values));
    s.setCurve = std::make_shared<const CurveValues>(values.begin(), values.end());
    chart->addCurve(s.setSource(), Qt::blue);
    chart->showAll();
    // The values +-1 fill two thirds of this range. That is why ordinary columns need only 6/10 of
    // the height, while the column at 2 s, drawn out to both edges, needs 9/10.
    chart->yAxis->setRange(-1.5, 1.5);
    const QImage image = picture();
    const QRect rect = chart->axisRect()->rect();
    const auto column = [&](double t) { return int(std::lround(chart->xAxis->coordToPixel(t))); };
    EXPECT_GE(bluePixelsInColumn(image, column(5.0)), rect.height() * 6 / 10);
    // 12.5 s is the middle of the NaN stretch, so not a single blue pixel may join its two sides.
    EXPECT_EQ(bluePixelsInColumn(image, column(12.5)), 0);
    EXPECT_GE(bluePixelsInColumn(image, column(17.5)), rect.height() * 6 / 10);
    EXPECT_GE(bluePixelsInColumn(image, column(2.0)), rect.height() * 9 / 10);
}

TEST_F(WaveformChartTest, APictureOfAnotherSizeLeavesTheShownChartAsItWas)
{
    const ChannelSeries s = alternating(100'000);
    chart->addCurve(s.setSource(), Qt::blue);
    chart->showAll();
    // Drawn from the event loop, as on screen.
    QCoreApplication::processEvents();
    const QRect shown = chart->axisRect()->rect();
    // Drawing at another size needs a layout of its own. Afterwards the axis rect must be the old
    // one again, or clicks and drags would be converted with the wrong scale.
    const QImage image = chart->picture(QSize(1600, 900));
    EXPECT_EQ(image.size(), QSize(1600, 900));
    // The mouse still meets the axes where the screen shows them.
    EXPECT_EQ(chart->axisRect()->rect(), shown);
}

TEST_F(WaveformChartTest, CurvesKeepTheirPositions)
{
    const ChannelSeries s = alternating(1000);
    std::vector<EnvelopeCurve*> added;
    // Different lengths make the curves distinguishable by pointCount().
    for (size_t count : {1000u, 900u, 800u, 700u})
        added.push_back(chart->addCurve(s.prefixSource(count), Qt::blue));
    EXPECT_EQ(chart->curveCount(), 4);
    chart->removeCurvesFrom(2);
    EXPECT_EQ(chart->curveCount(), 2);
    // Removing from index 2 on leaves the earlier curves in place as the same objects, so pointers
    // to them stay usable.
    EXPECT_EQ(chart->curve(1), added[1]);
    EXPECT_EQ(chart->curve(1)->pointCount(), 900u);
    // An index outside the curves, too high or negative, gives null.
    EXPECT_EQ(chart->curve(2), nullptr);
    EXPECT_EQ(chart->curve(-1), nullptr);
}

} // namespace

// The charts show no legend, so adding or removing curves lays out none:
// a channel of a thousand components comes and goes at once.
TEST_F(WaveformChartTest, CurvesComeAndGoWithoutALegend)
{
    // A curve may be added without a source; here only the bookkeeping of many curves matters.
    for (int i = 0; i < 1000; ++i)
        chart->addCurve(nullptr, Qt::red);
    EXPECT_EQ(chart->curveCount(), 1000);
    EXPECT_EQ(chart->legend->itemCount(), 0);
    // Everything from index 1 on goes in one call, and curve 0 stays.
    chart->removeCurvesFrom(1);
    EXPECT_EQ(chart->curveCount(), 1);
}

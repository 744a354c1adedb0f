/*
 * Drives a real chart widget and checks both its state and the pixels of the pictures it renders.
 * Curves, expected points and measured points are set in amperes and seconds; the widget's axes
 * then tell at which pixel a value should appear, and the picture is searched there for a pure
 * colour. This works because widget and picture have the same size and limits, and because the
 * tests replot the widget after taking a picture. Other tests cover refused limits, zooming,
 * replaced data and charts without area.
 */
#include "curpro/CurProChart.h"

#include "support/WidgetApp.h"

#include <QColor>
#include <QImage>
#include <QPointF>

#include <gtest/gtest.h>

#include <vector>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

namespace {

// Pure colours, told apart even where antialiasing blends them half into the
// white background.
const QColor Red(255, 0, 0);
const QColor Blue(0, 0, 255);
const QColor Green(0, 255, 0);
const QColor Cyan(0, 255, 255);
const QColor Magenta(255, 0, 255);

// The pixel is the pure colour, or at least about half of it over white or grey.
bool leansTo(const QColor& pixel, const QColor& pure)
{
    // A full channel must reach 200 and an empty one stay at or below 150. Red blended half into
    // white is about (255, 127, 127) and passes; white itself fails on its green and blue of 255.
    const auto channel = [](int p, int t) { return t == 255 ? p >= 200 : p <= 150; };
    return channel(pixel.red(), pure.red()) && channel(pixel.green(), pure.green())
        && channel(pixel.blue(), pure.blue());
}

bool colourNear(const QImage& image, QPointF at, const QColor& pure, int radius = 2)
{
    const int cx = static_cast<int>(std::lround(at.x()));
    const int cy = static_cast<int>(std::lround(at.y()));
    // Searches a square of 5 by 5 pixels at the default radius, because antialiasing and rounding
    // can put a thin line a pixel away from the computed position.
    for (int y = cy - radius; y <= cy + radius; ++y) {
        for (int x = cx - radius; x <= cx + radius; ++x) {
            if (image.rect().contains(x, y) && leansTo(image.pixelColor(x, y), pure))
                return true;
        }
    }
    return false;
}

int colourCount(const QImage& image, const QColor& pure)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            count += leansTo(image.pixelColor(x, y), pure) ? 1 : 0;
    }
    return count;
}

// A chart on screen at the picture's size, so the axes map a value to the
// same pixel on the widget as in the picture.
std::unique_ptr<CurProChart> shownChart()
{
    // Called before the chart is made, as Qt needs an application object before a widget can be
    // constructed.
    widgetApplication();
    auto chart = std::make_unique<CurProChart>();
    chart->resize(600, 400);
    chart->show();
    return chart;
}

// The result follows the axes' present limits and layout, so it matches a picture only if the
// chart has not been zoomed or resized since and has been replotted.
QPointF pixelOf(const CurProChart& chart, double current, double time)
{
    return {chart.xAxis->coordToPixel(current), chart.yAxis->coordToPixel(time)};
}

// An inverse-time envelope 20/I from 1 A to 10 A in 0.001 A steps, its band
// a factor of two either way, and expected points at whole amperes.
void drawCharacteristic(CurProChart& chart)
{
    QVector<double> x, line, upper, lower;
    // Gives 9001 points, a number the band test checks later. The current is computed from the
    // index and not summed up, so rounding errors do not build up. At 5 A the envelope is 4 s and
    // the band runs from 2 to 8 s.
    for (int i = 0; i <= 9000; ++i) {
        const double current = 1 + i * 0.001;
        x.append(current);
        line.append(20 / current);
        upper.append(40 / current);
        lower.append(10 / current);
    }
    chart.setCurves(x, line, upper, lower);
    chart.setTestPoints({2, 3, 4, 5, 6, 7, 8, 9}, {10, 20.0 / 3, 5, 4, 20.0 / 6, 20.0 / 7, 2.5, 20.0 / 9});
}

struct Ranges {
    QCPRange time, time2, current, current2;
    QCPAxis::ScaleType scale;
};

Ranges rangesOf(const CurProChart& chart)
{
    return {chart.yAxis->range(), chart.yAxis2->range(), chart.xAxis->range(), chart.xAxis2->range(),
            chart.xAxis->scaleType()};
}

// Opposite axes are compared with the same limits, so an axis pair that has drifted apart fails
// even when the main axes are right.
void expectRanges(const CurProChart& chart, QCPRange time, QCPRange current)
{
    const Ranges r = rangesOf(chart);
    EXPECT_EQ(r.time, time);
    EXPECT_EQ(r.time2, time);
    EXPECT_EQ(r.current, current);
    EXPECT_EQ(r.current2, current);
}

TEST(CurProChart, StartsLogarithmicWithTheWindowsColoursAndTitles)
{
    auto chart = shownChart();
    EXPECT_EQ(chart->objectName(), "ChartChar");
    EXPECT_TRUE(chart->logarithmic());
    expectRanges(*chart, QCPRange(1, 200), QCPRange(1, 10));
    for (QCPAxis* axis : {chart->xAxis, chart->yAxis, chart->xAxis2, chart->yAxis2}) {
        EXPECT_TRUE(axis->visible());
        EXPECT_EQ(axis->scaleType(), QCPAxis::stLogarithmic);
        // In QCustomPlot the scale type does not bring its own ticks; the logarithmic ticker is
        // set separately, so both are checked.
        EXPECT_TRUE(axis->ticker().dynamicCast<QCPAxisTickerLog>());
    }
    EXPECT_EQ(chart->yAxis->label(), "T, с");
    EXPECT_EQ(chart->yAxis2->label(), "T, с");
    EXPECT_EQ(chart->xAxis->label(), "I, А");
    EXPECT_EQ(chart->xAxis2->label(), "I, А");
    EXPECT_TRUE(chart->interactions().testFlag(QCP::iRangeZoom));
    EXPECT_TRUE(chart->interactions().testFlag(QCP::iRangeDrag));
    EXPECT_EQ(chart->series("SeriesLine")->pen().color(), QColor(0, 0, 128));
    EXPECT_EQ(chart->series("SeriesChyba1_Line")->pen().color(), QColor(128, 0, 0));
    EXPECT_EQ(chart->series("SeriesChyba2_Line")->pen().color(), QColor(128, 0, 0));
    EXPECT_EQ(chart->measuredColor(), QColor(0, 128, 0));
    EXPECT_EQ(chart->series("SeriesPointsChar")->lineStyle(), QCPGraph::lsNone);
    EXPECT_EQ(chart->series("SeriesPointsReal")->lineStyle(), QCPGraph::lsNone);
    // A name without a series gives a null pointer, so a caller with a mistyped name would crash
    // on using it.
    EXPECT_EQ(chart->series("SeriesChyba1_Points"), nullptr);
}

TEST(CurProChart, PictureOnLogarithmicAxesShowsTheCurveBandAndPointsWhereTheyMap)
{
    auto chart = shownChart();
    drawCharacteristic(*chart);
    // The colours are for the envelope with its expected points, the band, and the measured
    // points, in that order. Pure ones replace the window's darker defaults, which leansTo would
    // not accept.
    chart->setColors(Blue, Red, Green);
    chart->addMeasuredPoint(2.5, 30, Green);
    chart->addMeasuredPoint(6, 1.2, Magenta);
    chart->addMeasuredPoint(8, 40, QColor()); // the series colour in force: green
    chart->setColors(Blue, Red, Cyan);
    chart->addMeasuredPoint(4, 60, QColor()); // now cyan

    const QImage image = chart->picture(QSize(600, 400));
    ASSERT_EQ(image.size(), QSize(600, 400));
    // Brings the widget's own layout up to date with the data and limits, as pixelOf below reads
    // the widget's axes and not the picture's.
    chart->replot();

    for (double current : {1.5, 3.0, 7.0}) {
        SCOPED_TRACE(current);
        EXPECT_TRUE(colourNear(image, pixelOf(*chart, current, 20 / current), Blue));
        EXPECT_TRUE(colourNear(image, pixelOf(*chart, current, 40 / current), Red));
        EXPECT_TRUE(colourNear(image, pixelOf(*chart, current, 10 / current), Red));
        // Between the lines, a log decade's fraction away, nothing is drawn.
        EXPECT_FALSE(colourNear(image, pixelOf(*chart, current, 28 / current), Blue));
        EXPECT_FALSE(colourNear(image, pixelOf(*chart, current, 28 / current), Red));
    }
    // The expected point at 5 A: a circle around the point, open inside.
    const QPointF point = pixelOf(*chart, 5, 4);
    EXPECT_TRUE(colourNear(image, point + QPointF(3.5, 0), Blue, 1));
    EXPECT_TRUE(colourNear(image, point - QPointF(3.5, 0), Blue, 1));

    // Each measured point keeps the colour it was added with.
    EXPECT_EQ(chart->measuredPointCount(), 4);
    EXPECT_EQ(chart->series("SeriesPointsReal")->dataCount(), 4);
    EXPECT_TRUE(leansTo(image.pixelColor(pixelOf(*chart, 2.5, 30).toPoint()), Green));
    // The colour in force changed to cyan after this point was added; the point must not follow
    // it.
    EXPECT_FALSE(leansTo(image.pixelColor(pixelOf(*chart, 2.5, 30).toPoint()), Cyan));
    EXPECT_TRUE(leansTo(image.pixelColor(pixelOf(*chart, 6, 1.2).toPoint()), Magenta));
    EXPECT_TRUE(leansTo(image.pixelColor(pixelOf(*chart, 8, 40).toPoint()), Green));
    // This point was added with an invalid colour, so it took the series colour at that moment.
    // Looking the colour up at drawing time would turn it cyan.
    EXPECT_FALSE(leansTo(image.pixelColor(pixelOf(*chart, 8, 40).toPoint()), Cyan));
    EXPECT_TRUE(leansTo(image.pixelColor(pixelOf(*chart, 4, 60).toPoint()), Cyan));

    // Hidden band lines leave no trace; the envelope and the points stay.
    chart->setBandVisible(false);
    EXPECT_FALSE(chart->bandVisible());
    const QImage hidden = chart->picture(QSize(600, 400));
    EXPECT_EQ(colourCount(hidden, Red), 0);
    EXPECT_TRUE(colourNear(hidden, pixelOf(*chart, 3, 20.0 / 3), Blue));
    EXPECT_TRUE(leansTo(hidden.pixelColor(pixelOf(*chart, 6, 1.2).toPoint()), Magenta));
    // Hiding leaves the data in place, so showing the band again needs no new call to setCurves.
    EXPECT_EQ(chart->series("SeriesChyba1_Line")->dataCount(), 9001);

    chart->setBandVisible(true);
    // Two lines across the plot leave far more than a few stray pixels, so the bound tells a drawn
    // band from leftovers.
    EXPECT_GT(colourCount(chart->picture(QSize(600, 400)), Red), 500);

    chart->clearMeasuredPoints();
    EXPECT_EQ(chart->measuredPointCount(), 0);
    EXPECT_EQ(chart->series("SeriesPointsReal")->dataCount(), 0);
    EXPECT_EQ(colourCount(chart->picture(QSize(600, 400)), Magenta), 0);
}

TEST(CurProChart, PictureOnLinearAxesMapsValuesLinearly)
{
    auto chart = shownChart();
    drawCharacteristic(*chart);
    chart->setColors(Blue, Red, Green);
    ASSERT_TRUE(chart->setScale(false, 0, 25, 0, 10));
    EXPECT_FALSE(chart->logarithmic());
    for (QCPAxis* axis : {chart->xAxis, chart->yAxis, chart->xAxis2, chart->yAxis2})
        EXPECT_EQ(axis->scaleType(), QCPAxis::stLinear);
    // Clear of the band, which ends at 40 / 5 = 8 s there, so the pixel checked later holds
    // nothing but the marker.
    chart->addMeasuredPoint(5, 15, Magenta);

    const QImage image = chart->picture(QSize(600, 400));
    chart->replot();
    // Equal steps of time are equal steps of pixels.
    const double y0 = chart->yAxis->coordToPixel(0);
    // Pixel rows grow downwards, so both differences are negative; comparing them with each other
    // avoids depending on the direction or height of the axis.
    EXPECT_NEAR(chart->yAxis->coordToPixel(20) - y0, 2 * (chart->yAxis->coordToPixel(10) - y0), 1e-9);

    // Starts at 2 A and not 1.5 A as in the logarithmic test: the upper line there would be at
    // 26.7 s, above the limit of 25.
    for (double current : {2.0, 3.0, 7.0}) {
        SCOPED_TRACE(current);
        EXPECT_TRUE(colourNear(image, pixelOf(*chart, current, 20 / current), Blue));
        EXPECT_TRUE(colourNear(image, pixelOf(*chart, current, 40 / current), Red));
        EXPECT_TRUE(colourNear(image, pixelOf(*chart, current, 10 / current), Red));
    }
    // At 2 A the envelope is at 10 s and the upper line at 20 s, so 15 s falls in the gap.
    EXPECT_FALSE(colourNear(image, pixelOf(*chart, 2, 15), Red));
    EXPECT_TRUE(leansTo(image.pixelColor(pixelOf(*chart, 5, 15).toPoint()), Magenta));

    chart->setBandVisible(false);
    EXPECT_EQ(colourCount(chart->picture(QSize(600, 400)), Red), 0);
}

TEST(CurProChart, RefusedLimitsChangeNothing)
{
    constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
    constexpr double Inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        bool logarithmic; // the scale the limits are tried on
        double tMin, tMax, iMin, iMax;
    };
    // Each row breaks one rule. Zero and negative minimums are tried on the logarithmic scale,
    // where they have no logarithm. In the last row both limits are positive and finite, but their
    // ratio of 1e600 is beyond a double.
    const Case cases[] = {
        {"log time minimum 0", true, 0, 200, 1, 10},
        {"log current minimum 0", true, 1, 200, 0, 10},
        {"log negative minimum", true, 1, 200, -0.5, 10},
        {"time minimum above maximum", true, 300, 200, 1, 10},
        {"current minimum above maximum", false, 0, 200, 11, 10},
        {"not a number", false, 0, NaN, 0, 10},
        {"infinite", true, 1, 200, 1, Inf},
        {"log range beyond any ratio", true, 1e-300, 1e300, 1, 10},
    };
    const auto expectSame = [](const Ranges& after, const Ranges& before) {
        EXPECT_EQ(after.time, before.time);
        EXPECT_EQ(after.time2, before.time2);
        EXPECT_EQ(after.current, before.current);
        EXPECT_EQ(after.current2, before.current2);
        EXPECT_EQ(after.scale, before.scale);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new chart for each case, so limits accepted or zoomed in one do not carry over into
        // the next.
        auto chart = shownChart();

        // Limits refused on the scale in force.
        ASSERT_TRUE(chart->setScale(c.logarithmic, 2, 100, 3, 9));
        // These limits differ from the starting ones, so a chart that fell back to its defaults on
        // a refusal would be noticed.
        const Ranges set = rangesOf(*chart);
        EXPECT_FALSE(chart->setRanges(c.tMin, c.tMax, c.iMin, c.iMax));
        expectSame(rangesOf(*chart), set);
        // Zooming and undoing shows whether the refused limits were remembered anyway; comparing
        // the ranges alone would miss that.
        chart->xAxis->scaleRange(2);
        chart->undoZoom(); // back to the last limits accepted
        expectSame(rangesOf(*chart), set);

        // A switch to that scale with those limits: the old scale stays.
        ASSERT_TRUE(chart->setScale(!c.logarithmic, 2, 100, 3, 9));
        // The chart is now on the opposite scale. The refused call must leave both scale and
        // limits alone, as a new scale with old limits could end up with a zero minimum on
        // logarithmic axes.
        const Ranges other = rangesOf(*chart);
        EXPECT_FALSE(chart->setScale(c.logarithmic, c.tMin, c.tMax, c.iMin, c.iMax));
        EXPECT_EQ(chart->logarithmic(), !c.logarithmic);
        expectSame(rangesOf(*chart), other);
    }
}

TEST(CurProChart, LimitsTheLogarithmicScaleRefusesAreTakenOnLinearAxes)
{
    auto chart = shownChart();
    ASSERT_TRUE(chart->setScale(false, 0, 200, 0, 10));
    EXPECT_TRUE(chart->setRanges(-1, 200, 0, 10));
    expectRanges(*chart, QCPRange(-1, 200), QCPRange(0, 10));
    // A test maximum time of 0: one value, shown one unit wide.
    EXPECT_TRUE(chart->setRanges(0, 0, 0, 10));
    // Equal limits would leave the axis without a span to map, so the upper one is moved from 0 to
    // 1.
    expectRanges(*chart, QCPRange(0, 1), QCPRange(0, 10));
    // The zero minimum was fine until now but blocks the switch; with 0.001 in its place the same
    // switch goes through.
    EXPECT_FALSE(chart->setScale(true, 0, 200, 0.475, 10));
    EXPECT_FALSE(chart->logarithmic());
    EXPECT_TRUE(chart->setScale(true, 0.001, 200, 0.475, 10));
    expectRanges(*chart, QCPRange(0.001, 200), QCPRange(0.475, 10));
}

// An edit at the same span hands over as many points as before: the chart
// shows the new ones, and a list of another length or order still comes in
// whole and sorted.
TEST(CurProChart, NewCurvesReplaceTheOldOnesWhateverTheirLength)
{
    constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
    auto chart = shownChart();
    const std::vector<double> x{1, 2, 3}, line{10, 20, 30}, upper{11, 21, 31}, lower{9, 19, 29};
    chart->setCurves(x, line, upper, lower);
    // Four points of which one has no current: three remain, as many as before. A chart that
    // compared counts and kept the old points would fail on the keys and values below.
    const std::vector<double> x2{1.5, NaN, 2.5, 3.5}, line2{15, 0, 25, 35};
    chart->setCurves(x2, line2, line2, line2);
    auto data = chart->series("SeriesLine")->data();
    ASSERT_EQ(data->size(), 3);
    EXPECT_EQ(data->at(0)->key, 1.5);
    EXPECT_EQ(data->at(2)->value, 35);
    // Index 1 is the point at 2.5 A, as the NaN before it has been dropped from the band as well.
    EXPECT_EQ(chart->series("SeriesChyba2_Line")->data()->at(1)->value, 25);
    // Shorter than before and in falling order. After sorting, the point at 1 A comes first and
    // the value 40 moves to index 1 together with its key of 4.
    chart->setCurves(QVector<double>{4, 1}, QVector<double>{40, 10}, QVector<double>{41, 11}, QVector<double>{39, 9});
    data = chart->series("SeriesLine")->data();
    ASSERT_EQ(data->size(), 2);
    EXPECT_EQ(data->at(0)->key, 1);
    EXPECT_EQ(data->at(1)->value, 40);
}

TEST(CurProChart, PointsWithoutAFiniteCurrentOrTimeAreLeftOut)
{
    constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
    constexpr double Inf = std::numeric_limits<double>::infinity();
    auto chart = shownChart();
    // The second and fourth entries are dropped from each of the three lines by their current, and
    // the rest, given as 3, 1, 2, end up in rising order.
    chart->setCurves({3, NaN, 1, Inf, 2}, {30, 0, 10, 0, 20}, {31, 0, 11, 0, 21}, {29, 0, 9, 0, 19});
    for (const char* name : {"SeriesLine", "SeriesChyba1_Line", "SeriesChyba2_Line"}) {
        SCOPED_TRACE(name);
        const auto data = chart->series(name)->data();
        ASSERT_EQ(data->size(), 3);
        EXPECT_EQ(data->at(0)->key, 1);
        EXPECT_EQ(data->at(1)->key, 2);
        EXPECT_EQ(data->at(2)->key, 3);
    }
    // The value has to travel with its key through the sorting; the 30 given first belongs to 3 A.
    EXPECT_EQ(chart->series("SeriesLine")->data()->at(2)->value, 30);

    chart->addMeasuredPoint(NaN, 1, Red);
    chart->addMeasuredPoint(2, Inf, Red);
    // Neither point may be counted, whether the current or the time was at fault, so the count
    // matches what can be drawn.
    EXPECT_EQ(chart->measuredPointCount(), 0);
    EXPECT_EQ(chart->picture(QSize(600, 400)).size(), QSize(600, 400));
}

TEST(CurProChart, UndoZoomAndPictureReturnToTheLimitsLastSet)
{
    auto chart = shownChart();
    ASSERT_TRUE(chart->setRanges(0.5, 150, 0.8, 12));

    // What a mouse wheel and a drag do: the bottom and left axes change, the
    // top and right ones follow.
    chart->xAxis->scaleRange(0.5, 3);
    chart->yAxis->setRange(10, 20);
    // The top and right axes were not touched above, so equal ranges show that they follow the
    // main ones.
    EXPECT_EQ(chart->xAxis2->range(), chart->xAxis->range());
    EXPECT_EQ(chart->yAxis2->range(), QCPRange(10, 20));
    chart->undoZoom();
    expectRanges(*chart, QCPRange(0.5, 150), QCPRange(0.8, 12));

    ASSERT_TRUE(chart->setScale(false, 0, 200, 0, 10));
    chart->xAxis->setRange(4, 5);
    chart->yAxis->scaleRange(0.25, 100);
    (void)chart->picture(QSize(300, 200));
    // Taking a picture also drops the user's zoom on the widget itself, not just in the image. Its
    // size of 300 by 200 does not stay behind, as the next picture is 600 by 400 again.
    expectRanges(*chart, QCPRange(0, 200), QCPRange(0, 10));

    // The picture at the widget's size when none is asked for.
    EXPECT_EQ(chart->picture().size(), QSize(600, 400));
}

TEST(CurProChart, AChartWithoutAreaGivesANullPicture)
{
    // Needed here because this test builds its chart directly, without showing it.
    widgetApplication();
    CurProChart chart;
    chart.resize(0, 0);
    EXPECT_TRUE(chart.picture().isNull());
    // One side of zero is enough for a null image, so a caller has to check for it before saving
    // or printing.
    EXPECT_TRUE(chart.picture(QSize(0, 300)).isNull());
    // An explicit size works even while the widget itself has no area.
    EXPECT_EQ(chart.picture(QSize(200, 100)).size(), QSize(200, 100));
}

} // namespace

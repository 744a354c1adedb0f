// The many curves a chart draws off the window's thread: where the chart's
// axes put them, what the chart shows once their image is ready (pixel for
// pixel what it would have drawn itself), and that the window's thread
// never reads their values while drawing.

#include "waveforms/CurveDrawing.h"
#include "waveforms/HarmonicSynthesis.h"
#include "waveforms/WaveformChart.h"

#include "support/HangGuard.h"
#include "support/Watchdog.h"
#include "support/WidgetApp.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

constexpr QSize ChartSize(800, 500);

// Thirty shown components of 50 Hz and its harmonics over half a second:
// several points per pixel column, so each column is a stroke.
ChannelSeries components()
{
    HarmonicChannel channel{100.0, 50.0, 300.0, {}};
    for (int n = 1; n <= 30; ++n)
        channel.Harmonics.push_back(THarmonic{true, 100.0 / n, double(n), 7.0 * n, n % 3 == 0 ? 2.0 : 0.0});
    return synthesizeChannel(channel, 0.5, 0.0001);
}

// A curve that notes which thread reads its values.
class WatchedSource : public CurveSource {
public:
    explicit WatchedSource(std::shared_ptr<const CurveSource> inner) : inner_(std::move(inner)) {}
    size_t size() const override { return inner_->size(); }
    double key(size_t i) const override { return inner_->key(i); }
    double value(size_t i) const override
    {
        note();
        return inner_->value(i);
    }
    size_t lowerBound(double k) const override { return inner_->lowerBound(k); }
    void valueRange(size_t first, size_t last, double& lo, double& hi) const override
    {
        note();
        inner_->valueRange(first, last, lo, hi);
    }
    void points(size_t first, size_t last, double* keys, double* values) const override
    {
        note();
        inner_->points(first, last, keys, values);
    }

    int onWindowThread() const { return onWindowThread_; }
    int elsewhere() const { return elsewhere_; }

private:
    void note() const { ++(QThread::currentThread() == qApp->thread() ? onWindowThread_ : elsewhere_); }

    std::shared_ptr<const CurveSource> inner_;
    mutable std::atomic<int> onWindowThread_{0};
    mutable std::atomic<int> elsewhere_{0};
};

// A curve whose values, read off the window's thread, are held back until
// the test lets the drawing go on: so the test knows for certain that the
// curves are being drawn. Notes whether it was read there and whether a
// read is under way.
class HeldSource : public CurveSource {
public:
    HeldSource(std::shared_ptr<const CurveSource> inner, const std::function<bool()>& letGo)
        : inner_(std::move(inner)), letGo_(letGo)
    {
    }
    size_t size() const override { return inner_->size(); }
    double key(size_t i) const override { return inner_->key(i); }
    double value(size_t i) const override
    {
        const Read read(*this);
        return inner_->value(i);
    }
    size_t lowerBound(double k) const override { return inner_->lowerBound(k); }
    void valueRange(size_t first, size_t last, double& lo, double& hi) const override
    {
        const Read read(*this);
        inner_->valueRange(first, last, lo, hi);
    }
    void points(size_t first, size_t last, double* keys, double* values) const override
    {
        const Read read(*this);
        inner_->points(first, last, keys, values);
    }

    bool drawn() const { return drawn_; }
    bool held() const { return held_; }
    int readsUnderWay() const { return underWay_; }

private:
    struct Read {
        explicit Read(const HeldSource& source) : source_(source)
        {
            ++source.underWay_;
            if (QThread::currentThread() == qApp->thread())
                return;
            source.drawn_ = true;
            if (!source.letGo_()) {
                source.held_ = true;
                waitUntil(source.letGo_);
            }
        }
        ~Read() { --source_.underWay_; }
        const HeldSource& source_;
    };

    std::shared_ptr<const CurveSource> inner_;
    const std::function<bool()>& letGo_;
    mutable std::atomic<bool> drawn_{false};
    mutable std::atomic<bool> held_{false};
    mutable std::atomic<int> underWay_{0};
};

class ChartAsideDrawing : public ::testing::Test {
protected:
    ChartAsideDrawing() : series(components())
    {
        widgetApplication();
        chart = std::make_unique<WaveformChart>();
        chart->resize(ChartSize);
        chart->show();
        chart->addCurve(series.setSource(), Qt::blue);
        chart->drawAsideFrom(1);
        for (const auto& component : series.components)
            chart->addCurve(component, QColor(0x80, 0, 0));
        chart->showAll();
    }

    // What the chart shows once the image of its curves drawn aside is the
    // one for its present state.
    QImage shown()
    {
        chart->replot();
        EXPECT_TRUE(QTest::qWaitFor([&] { return chart->asideImageCurrent(); }, HangGuardMs));
        // Drawn with the image that has just come.
        chart->replot();
        return chart->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
    // What the chart draws with every curve drawn at once, as for a
    // protocol.
    QImage drawnAtOnce() { return chart->picture(chart->size()).convertToFormat(QImage::Format_RGB32); }

    // The axis rect of a and b alike, but for smoothed edges: where
    // smoothed lines cross, blending them into the image first and the image
    // onto the chart then rounds a channel by a few steps of 255 otherwise
    // than blending each onto the chart.
    void expectSameCurves(const QImage& a, const QImage& b, int smoothing)
    {
        ASSERT_EQ(a.size(), b.size());
        const QRect rect = chart->axisRect()->rect();
        int differing = 0;
        for (int y = rect.top() - 1; y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x) {
                const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
                const int most = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                           std::abs(qBlue(p) - qBlue(q))});
                differing += most > smoothing || ((p == qRgb(255, 255, 255)) != (q == qRgb(255, 255, 255)));
            }
        EXPECT_EQ(differing, 0);
    }

    const ChannelSeries series;
    std::unique_ptr<WaveformChart> chart;
};

TEST_F(ChartAsideDrawing, TheMappingPutsKeysAndValuesWhereTheAxesDo)
{
    chart->xAxis->setRange(0.0123, 0.4567);
    chart->yAxis->setRange(-170.5, 230.25);
    chart->replot();
    const ChartMapping m = ChartMapping::of(*chart->xAxis, *chart->yAxis);
    EXPECT_EQ(m.rect, chart->axisRect()->rect());
    for (const double key : {0.0123, 0.1, 0.25, 0.333333, 0.4567, -1.0, 2.0})
        EXPECT_EQ(m.keyToPixel(key), chart->xAxis->coordToPixel(key)) << key;
    for (int pixel = m.rect.left(); pixel <= m.rect.right() + 1; pixel += 7)
        EXPECT_EQ(m.pixelToKey(pixel), chart->xAxis->pixelToCoord(pixel)) << pixel;
    for (const double value : {-170.5, -3.0, 0.0, 99.9, 230.25, 1e6})
        EXPECT_EQ(m.valueToPixel(value), chart->yAxis->coordToPixel(value)) << value;
}

// The image the chart shows is what it would have drawn itself: the whole
// waveform, a zoom into joined points, a hidden curve, new colours.
TEST_F(ChartAsideDrawing, TheShownImageIsWhatTheChartWouldHaveDrawnItself)
{
    // Column strokes are drawn unsmoothed: those are the same pixel for
    // pixel.
    const struct {
        const char* what;
        std::function<void(WaveformChart&)> change;
        int smoothing;
    } cases[] = {
        {"whole", [](WaveformChart&) {}, 0},
        {"zoomed to joined points", [](WaveformChart& c) { c.xAxis->setRange(0.0101, 0.0342); }, 4},
        {"zoomed out again", [](WaveformChart& c) { c.showAll(); }, 0},
        {"one hidden", [](WaveformChart& c) { c.curve(5)->setVisible(false); }, 0},
        {"recoloured", [](WaveformChart& c) { c.curve(7)->setPen(QPen(Qt::darkGreen)); }, 0},
        {"all hidden but one", [](WaveformChart& c) {
             for (int p = 1; p < c.curveCount(); ++p)
                 c.curve(p)->setVisible(p == 3);
         }, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.change(*chart);
        const QImage image = shown();
        expectSameCurves(image, drawnAtOnce(), c.smoothing);
    }
    // Something of the components is shown at all: the hidden ones' pixels
    // are the background's.
    for (int p = 1; p < chart->curveCount(); ++p)
        chart->curve(p)->setVisible(false);
    const QImage none = shown();
    chart->curve(3)->setVisible(true);
    const QImage one = shown();
    EXPECT_NE(none, one);
}

TEST_F(ChartAsideDrawing, TheWindowThreadNeverReadsTheValuesOfCurvesDrawnAside)
{
    std::vector<std::shared_ptr<WatchedSource>> watched;
    for (int p = 1; p < chart->curveCount(); ++p) {
        watched.push_back(std::make_shared<WatchedSource>(chart->curve(p)->source()));
        chart->curve(p)->setSource(watched.back());
    }
    (void)shown();
    chart->xAxis->setRange(0.0101, 0.0342);
    (void)shown();
    int onWindowThread = 0, elsewhere = 0;
    for (const auto& w : watched) {
        onWindowThread += w->onWindowThread();
        elsewhere += w->elsewhere();
    }
    EXPECT_EQ(onWindowThread, 0);
    EXPECT_GT(elsewhere, 0);
}

// A chart destroyed while its curves are being drawn waits for nothing but
// the drawing's end, and leaves no thread behind: the drawing stops at the
// next curve, and once the chart is gone nothing reads or keeps its curves.
TEST_F(ChartAsideDrawing, AChartGoesWhileItsCurvesAreBeingDrawn)
{
    // The drawing threads are held in their first reads until the chart's
    // end has cancelled the drawing and returned: it waits for no drawing
    // thread.
    std::atomic<bool> letGone{false};
    const std::function<bool()> letGo = [&] { return letGone.load(); };
    std::vector<std::shared_ptr<HeldSource>> sources;
    for (int p = 1; p < chart->curveCount(); ++p) {
        sources.push_back(std::make_shared<HeldSource>(chart->curve(p)->source(), letGo));
        chart->curve(p)->setSource(sources.back());
    }
    // Many more curves than a machine has cores, so that most of them are
    // not under way when the end comes.
    for (int copy = 0; copy < 8; ++copy)
        for (const auto& component : series.components) {
            sources.push_back(std::make_shared<HeldSource>(component, letGo));
            chart->addCurve(sources.back(), QColor(0, 0x80, 0));
        }
    chart->replot();
    ASSERT_TRUE(waitUntil([&] {
        return std::any_of(sources.begin(), sources.end(), [](const auto& s) { return s->held(); });
    }));
    EXPECT_FALSE(chart->asideImageCurrent());

    {
        // Had the end waited for the held threads, it would never return.
        const Watchdog guard("the end of a chart whose curves are being drawn", HangGuard);
        chart.reset();
    }
    letGone = true;
    QApplication::processEvents();

    // The drawing stopped on its own: the curves under way were finished,
    // and most were never drawn.
    EXPECT_TRUE(waitUntil([&] {
        return std::all_of(sources.begin(), sources.end(), [](const auto& s) { return s->readsUnderWay() == 0; });
    }));
    const auto drawnCount = std::count_if(sources.begin(), sources.end(), [](const auto& s) { return s->drawn(); });
    EXPECT_LT(drawnCount, long(sources.size()) / 2);
    // Held by the test alone: the drawing let go of what it was given, on a
    // thread of its own that the chart's end does not wait for.
    EXPECT_TRUE(waitUntil([&] {
        return std::all_of(sources.begin(), sources.end(), [](const auto& s) { return s.use_count() == 1; });
    }));
}

} // namespace

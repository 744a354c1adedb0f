#include "curpro/CurProChart.h"

#include <QPen>
#include <QPixmap>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr double PointSize = 7;

} // namespace

// The measured points: each keeps the colour it was judged with, which one
// scatter style per graph cannot do. The graph's own data holds the same
// points, so its point count and value range stay what QCustomPlot expects.
class MeasuredPointsGraph : public QCPGraph {
public:
    MeasuredPointsGraph(QCPAxis* keyAxis, QCPAxis* valueAxis)
        : QCPGraph(keyAxis, valueAxis)
    {
        setLineStyle(lsNone);
    }

    void add(double x, double y, const QColor& color)
    {
        points_.push_back({x, y, color});
        addData(x, y);
    }

    void clear()
    {
        points_.clear();
        data()->clear();
    }

    int count() const { return static_cast<int>(points_.size()); }
    QColor color(int index) const { return points_.at(size_t(index)).color; }

protected:
    void draw(QCPPainter* painter) override
    {
        if (!mKeyAxis || !mValueAxis)
            return;
        // A disc partly inside the axis rectangle is still drawn, clipped.
        const QRectF reach = clipRect().adjusted(-PointSize, -PointSize, PointSize, PointSize);
        const QCPScatterStyle disc(QCPScatterStyle::ssDisc, PointSize);
        applyScattersAntialiasingHint(painter);
        for (const Point& p : points_) {
            const QPointF at = coordsToPixels(p.x, p.y);
            if (!std::isfinite(at.x()) || !std::isfinite(at.y()) || !reach.contains(at))
                continue;
            disc.applyTo(painter, QPen(p.color));
            disc.drawShape(painter, at);
        }
    }

private:
    struct Point {
        double x;
        double y;
        QColor color;
    };
    std::vector<Point> points_; // in the order measured
};

namespace {

// Fills a graph in one pass. A point whose current is not a finite number is
// left out: it has no place on the current axis and would upset the sort.
void fill(QCPGraph* graph, std::span<const double> x, std::span<const double> y)
{
    const size_t n = std::min(x.size(), y.size());
    size_t kept = 0;
    bool sorted = true;
    double last = 0;
    for (size_t i = 0; i < n; ++i) {
        if (!std::isfinite(x[i]))
            continue;
        if (kept > 0 && x[i] < last)
            sorted = false;
        last = x[i];
        ++kept;
    }
    QCPGraphDataContainer& container = *graph->data();
    if (sorted && size_t(container.size()) == kept) {
        // The same number of points as before (an edit at the same span):
        // written over the ones there, without new storage.
        auto out = container.begin();
        for (size_t i = 0; i < n; ++i)
            if (std::isfinite(x[i]))
                *out++ = QCPGraphData(x[i], y[i]);
        return;
    }
    QVector<QCPGraphData> data(static_cast<qsizetype>(kept));
    QCPGraphData* out = data.data();
    for (size_t i = 0; i < n; ++i)
        if (std::isfinite(x[i]))
            *out++ = QCPGraphData(x[i], y[i]);
    container.set(data, sorted);
}

void fill(QCPGraph* graph, const QVector<double>& x, const QVector<double>& y)
{
    fill(graph, std::span<const double>(x.constData(), size_t(x.size())),
         std::span<const double>(y.constData(), size_t(y.size())));
}

// What an axis shows for the limits min..max; QCustomPlot cannot show a range
// of no width.
QCPRange shownRange(double min, double max, bool logarithmic)
{
    if (max > min)
        return {min, max};
    return {min, logarithmic ? min * 10 : min + 1};
}

bool acceptable(double min, double max, bool logarithmic)
{
    if (!std::isfinite(min) || !std::isfinite(max) || min > max || (logarithmic && min <= 0))
        return false;
    // Limits so far apart or so large that QCustomPlot would silently keep
    // its old range are refused here, so a refusal always says so.
    return QCPRange::validRange(shownRange(min, max, logarithmic));
}

} // namespace

CurProChart::CurProChart(QWidget* parent)
    : QCustomPlot(parent)
    , linearTicker_(new QCPAxisTicker)
    , logTicker_(new QCPAxisTickerLog)
{
    setObjectName(QStringLiteral("ChartChar"));

    // Drawn in this order, so the envelope lies over its band and the
    // measured points over everything.
    upper_ = addSeries(QStringLiteral("SeriesChyba1_Line"));
    lower_ = addSeries(QStringLiteral("SeriesChyba2_Line"));
    line_ = addSeries(QStringLiteral("SeriesLine"));
    testPoints_ = addSeries(QStringLiteral("SeriesPointsChar"));
    testPoints_->setLineStyle(QCPGraph::lsNone);
    testPoints_->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssCircle, PointSize));
    measured_ = new MeasuredPointsGraph(xAxis, yAxis);
    measured_->setName(QStringLiteral("SeriesPointsReal"));

    for (QCPAxis* axis : {xAxis, yAxis, xAxis2, yAxis2}) {
        axis->setVisible(true);
        axis->setTickLabels(true);
        axis->setNumberFormat(QStringLiteral("g"));
    }
    // The user zooms and drags the bottom and left axes; the top and right
    // ones follow.
    const auto changed = qOverload<const QCPRange&>(&QCPAxis::rangeChanged);
    const auto follow = qOverload<const QCPRange&>(&QCPAxis::setRange);
    connect(xAxis, changed, xAxis2, follow);
    connect(yAxis, changed, yAxis2, follow);
    setInteractions(QCP::iRangeZoom | QCP::iRangeDrag);

    setScale(true, time_.min, time_.max, current_.min, current_.max);
    setColors(QColor(0, 0, 128), QColor(128, 0, 0), measuredColor_);
    setAxisTitles(QStringLiteral("T, с"), QStringLiteral("I, А"));
}

QCPGraph* CurProChart::addSeries(const QString& name)
{
    QCPGraph* graph = addGraph(xAxis, yAxis);
    graph->setName(name);
    return graph;
}

void CurProChart::setCurves(const QVector<double>& x, const QVector<double>& line,
                            const QVector<double>& upper, const QVector<double>& lower)
{
    const auto span = [](const QVector<double>& v) { return std::span<const double>(v.constData(), size_t(v.size())); };
    setCurves(span(x), span(line), span(upper), span(lower));
}

void CurProChart::setCurves(std::span<const double> x, std::span<const double> line, std::span<const double> upper,
                            std::span<const double> lower)
{
    fill(line_, x, line);
    fill(upper_, x, upper);
    fill(lower_, x, lower);
    replot(rpQueuedReplot);
}

void CurProChart::setTestPoints(const QVector<double>& x, const QVector<double>& y)
{
    fill(testPoints_, x, y);
    replot(rpQueuedReplot);
}

void CurProChart::addMeasuredPoint(double x, double y, const QColor& color)
{
    if (!std::isfinite(x) || !std::isfinite(y))
        return;
    measured_->add(x, y, color.isValid() ? color : measuredColor_);
    replot(rpQueuedReplot);
}

void CurProChart::clearMeasuredPoints()
{
    measured_->clear();
    replot(rpQueuedReplot);
}

int CurProChart::measuredPointCount() const
{
    return measured_->count();
}

QColor CurProChart::measuredPointColor(int index) const
{
    return measured_->color(index);
}

void CurProChart::setBandVisible(bool visible)
{
    upper_->setVisible(visible);
    lower_->setVisible(visible);
    replot(rpQueuedReplot);
}

bool CurProChart::bandVisible() const
{
    return upper_->visible();
}

bool CurProChart::setRanges(double timeMin, double timeMax, double currentMin, double currentMax)
{
    if (!acceptable(timeMin, timeMax, logarithmic_) || !acceptable(currentMin, currentMax, logarithmic_))
        return false;
    time_ = {timeMin, timeMax};
    current_ = {currentMin, currentMax};
    applyRanges();
    return true;
}

bool CurProChart::setScale(bool logarithmic, double timeMin, double timeMax, double currentMin,
                           double currentMax)
{
    if (!acceptable(timeMin, timeMax, logarithmic) || !acceptable(currentMin, currentMax, logarithmic))
        return false;
    logarithmic_ = logarithmic;
    for (QCPAxis* axis : {xAxis, yAxis, xAxis2, yAxis2}) {
        axis->setScaleType(logarithmic ? QCPAxis::stLogarithmic : QCPAxis::stLinear);
        axis->setTicker(logarithmic ? logTicker_ : linearTicker_);
        axis->grid()->setSubGridVisible(logarithmic);
    }
    time_ = {timeMin, timeMax};
    current_ = {currentMin, currentMax};
    applyRanges();
    return true;
}

void CurProChart::applyRanges()
{
    const QCPRange time = shownRange(time_.min, time_.max, logarithmic_);
    const QCPRange current = shownRange(current_.min, current_.max, logarithmic_);
    yAxis->setRange(time);
    yAxis2->setRange(time);
    xAxis->setRange(current);
    xAxis2->setRange(current);
    replot(rpQueuedReplot);
}

void CurProChart::undoZoom()
{
    applyRanges();
}

void CurProChart::setColors(const QColor& main, const QColor& error, const QColor& measured)
{
    line_->setPen(QPen(main, 2));
    testPoints_->setPen(QPen(main));
    upper_->setPen(QPen(error));
    lower_->setPen(QPen(error));
    measured_->setPen(QPen(measured));
    measuredColor_ = measured;
    replot(rpQueuedReplot);
}

void CurProChart::setAxisTitles(const QString& time, const QString& current)
{
    yAxis->setLabel(time);
    yAxis2->setLabel(time);
    xAxis->setLabel(current);
    xAxis2->setLabel(current);
    replot(rpQueuedReplot);
}

QImage CurProChart::picture(QSize size)
{
    undoZoom();
    if (size.isEmpty())
        size = this->size();
    // A chart without area has nothing to draw: no painter is begun on an
    // empty pixmap.
    if (size.isEmpty())
        return QImage();
    const QImage image = toPixmap(size.width(), size.height()).toImage();
    // Drawing the picture laid the chart out at its size; the widget goes
    // back to its own, so mouse zoom and drag map as the user sees them.
    updateLayout();
    return image;
}

QCPGraph* CurProChart::series(const QString& name) const
{
    for (QCPGraph* graph : {line_, upper_, lower_, testPoints_, static_cast<QCPGraph*>(measured_)}) {
        if (graph->name() == name)
            return graph;
    }
    return nullptr;
}

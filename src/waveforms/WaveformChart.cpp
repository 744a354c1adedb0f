#include "waveforms/WaveformChart.h"

#include <QMouseEvent>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Pixel positions far outside the chart are held here: a curve that runs
// off to a huge or infinite value still draws as a steep line off the
// edge, without handing the painter coordinates it cannot rasterise.
constexpr double PixelLimit = 1e6;

// With fewer points than this per pixel column the points are joined as
// they are; with more, each column shows the range of its points.
constexpr double EnvelopeFromPointsPerColumn = 2.0;

// Axis ranges are held within what the axes accept, so a curve with an
// infinite value still leaves the chart a range to show.
const double ValueLimit = QCPRange::maxRange / 4;

double heldPixel(double p)
{
    return std::clamp(p, -PixelLimit, PixelLimit);
}

// A line that stops at undefined points and goes on after them.
class BrokenLine {
public:
    explicit BrokenLine(QCPPainter* painter) : painter_(painter) {}
    ~BrokenLine() { flush(); }
    BrokenLine(const BrokenLine&) = delete;
    BrokenLine& operator=(const BrokenLine&) = delete;

    void add(const QPointF& p) { points_.push_back(p); }
    const QPointF* lastPoint() const { return points_.empty() ? nullptr : &points_.back(); }
    void flush()
    {
        if (points_.size() == 1)
            painter_->drawPoint(points_.front());
        else if (points_.size() > 1)
            painter_->drawPolyline(points_.data(), int(points_.size()));
        points_.clear();
    }

private:
    QCPPainter* painter_;
    std::vector<QPointF> points_;
};

} // namespace

EnvelopeCurve::EnvelopeCurve(QCPAxis* keyAxis, QCPAxis* valueAxis) : QCPAbstractPlottable(keyAxis, valueAxis) {}

void EnvelopeCurve::setSource(std::shared_ptr<const CurveSource> source)
{
    source_ = std::move(source);
}

double EnvelopeCurve::selectTest(const QPointF&, bool, QVariant*) const
{
    return -1.0;
}

// A waveform chart's axes are linear, so the sign domain (for logarithmic
// axes) is not looked at.
QCPRange EnvelopeCurve::getKeyRange(bool& foundRange, QCP::SignDomain) const
{
    foundRange = pointCount() > 0;
    if (!foundRange)
        return {};
    return QCPRange(source_->key(0), source_->key(source_->size() - 1));
}

QCPRange EnvelopeCurve::getValueRange(bool& foundRange, QCP::SignDomain, const QCPRange& inKeyRange) const
{
    foundRange = false;
    if (pointCount() == 0)
        return {};
    size_t first = 0, last = source_->size();
    if (inKeyRange != QCPRange()) {
        first = source_->lowerBound(inKeyRange.lower);
        last = source_->lowerBound(std::nextafter(inKeyRange.upper, HUGE_VAL));
        if (first >= last)
            return {};
    }
    double lo = 0.0, hi = 0.0;
    source_->valueRange(first, last, lo, hi);
    if (std::isnan(lo) || std::isnan(hi))
        return {};
    foundRange = true;
    return QCPRange(std::clamp(lo, -ValueLimit, ValueLimit), std::clamp(hi, -ValueLimit, ValueLimit));
}

void EnvelopeCurve::draw(QCPPainter* painter)
{
    QCPAxis* keyAxis = mKeyAxis.data();
    QCPAxis* valueAxis = mValueAxis.data();
    if (!visible() || pointCount() == 0 || !keyAxis || !valueAxis)
        return;
    const CurveSource& source = *source_;
    const QRect rect = keyAxis->axisRect()->rect();
    const bool horizontal = keyAxis->orientation() == Qt::Horizontal;
    const int pixelFirst = horizontal ? rect.left() : rect.top();
    const int columns = horizontal ? rect.width() : rect.height();
    if (columns <= 0)
        return;
    const auto at = [horizontal](double keyPixel, double valuePixel) {
        return horizontal ? QPointF(keyPixel, valuePixel) : QPointF(valuePixel, keyPixel);
    };

    painter->setPen(pen());
    painter->setBrush(Qt::NoBrush);
    applyDefaultAntialiasingHint(painter);
    BrokenLine line(painter);

    const QCPRange keys = keyAxis->range();
    const size_t first = source.lowerBound(keys.lower);
    const size_t last = std::max(first, source.lowerBound(keys.upper));
    if (double(last - first) < EnvelopeFromPointsPerColumn * columns) {
        // The visible points and one beyond each edge, so the line reaches
        // the border.
        const size_t from = first > 0 ? first - 1 : 0;
        const size_t to = std::min(source.size(), last + 1);
        std::vector<double> k(to - from), v(to - from);
        source.points(from, to, k.data(), v.data());
        for (size_t i = 0; i < k.size(); ++i) {
            const double kp = keyAxis->coordToPixel(k[i]);
            const double vp = valueAxis->coordToPixel(v[i]);
            if (std::isnan(kp) || std::isnan(vp))
                line.flush();
            else
                line.add(at(heldPixel(kp), heldPixel(vp)));
        }
        return;
    }

    // Each pixel column as a vertical stroke over the range of its points,
    // joined to the next column where the last stroke ended nearer. The
    // strokes lie on pixel centres, so smoothing their edges would only
    // cost time.
    painter->setAntialiasing(false);
    std::vector<size_t> bounds(size_t(columns) + 1);
    for (int c = 0; c <= columns; ++c)
        bounds[size_t(c)] = source.lowerBound(keyAxis->pixelToCoord(pixelFirst + c));
    for (int c = 0; c < columns; ++c) {
        const size_t a = std::min(bounds[size_t(c)], bounds[size_t(c) + 1]);
        const size_t b = std::max(bounds[size_t(c)], bounds[size_t(c) + 1]);
        if (a == b)
            continue;
        double lo = 0.0, hi = 0.0;
        source.valueRange(a, b, lo, hi);
        if (std::isnan(lo)) {
            line.flush();
            continue;
        }
        const double kp = pixelFirst + c + 0.5;
        const double lp = heldPixel(valueAxis->coordToPixel(lo));
        const double hp = heldPixel(valueAxis->coordToPixel(hi));
        const QPointF* previous = line.lastPoint();
        const double previousValue = previous ? (horizontal ? previous->y() : previous->x()) : lp;
        if (std::abs(previousValue - hp) < std::abs(previousValue - lp)) {
            line.add(at(kp, hp));
            line.add(at(kp, lp));
        } else {
            line.add(at(kp, lp));
            line.add(at(kp, hp));
        }
    }
}

void EnvelopeCurve::drawLegendIcon(QCPPainter* painter, const QRectF& rect) const
{
    applyDefaultAntialiasingHint(painter);
    painter->setPen(pen());
    painter->drawLine(QLineF(rect.left(), rect.center().y(), rect.right(), rect.center().y()));
}

WaveformChart::WaveformChart(QWidget* parent) : QCustomPlot(parent)
{
    // The charts show no legend; an item per curve would only cost a
    // layout pass each time a curve comes or goes.
    setAutoAddPlottableToLegend(false);
    setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
    axisRect()->setRangeDrag(Qt::Horizontal);
    axisRect()->setRangeZoom(Qt::Horizontal);
    setNoAntialiasingOnDrag(true);
    setCursor(Qt::CrossCursor);
    showAllAction_ = new QAction(QStringLiteral("Показать всё"), this);
    showAllAction_->setObjectName(QStringLiteral("ShowAllAction"));
    connect(showAllAction_, &QAction::triggered, this, &WaveformChart::showAll);
    addAction(showAllAction_);
    setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(this, &QCustomPlot::mouseDoubleClick, this, [this](QMouseEvent* event) {
        if (event->button() == Qt::LeftButton)
            showAll();
    });
}

int WaveformChart::curveCount() const
{
    return plottableCount();
}

EnvelopeCurve* WaveformChart::curve(int position) const
{
    if (position < 0 || position >= plottableCount())
        return nullptr;
    return qobject_cast<EnvelopeCurve*>(const_cast<WaveformChart*>(this)->plottable(position));
}

EnvelopeCurve* WaveformChart::addCurve(std::shared_ptr<const CurveSource> source, const QColor& color)
{
    auto* c = new EnvelopeCurve(xAxis, yAxis);
    c->setSource(std::move(source));
    c->setPen(QPen(color));
    return c;
}

void WaveformChart::removeCurvesFrom(int position)
{
    while (plottableCount() > std::max(position, 0))
        removePlottable(plottableCount() - 1);
}

void WaveformChart::setAxisTitles(const QString& left, const QString& bottom)
{
    yAxis->setLabel(left);
    xAxis->setLabel(bottom);
}

void WaveformChart::setTitle(const QString& title)
{
    if (title.isEmpty()) {
        if (title_) {
            plotLayout()->remove(title_);
            plotLayout()->simplify();
            title_ = nullptr;
        }
        return;
    }
    if (!title_) {
        plotLayout()->insertRow(0);
        title_ = new QCPTextElement(this, title);
        plotLayout()->addElement(0, 0, title_);
        return;
    }
    title_->setText(title);
}

QString WaveformChart::title() const
{
    return title_ ? title_->text() : QString();
}

namespace {

// A range the axis can show: a single point or a flat curve is widened
// around its value, no curve at all gives fallback.
QCPRange usableRange(const QCPRange& r, bool found, const QCPRange& fallback)
{
    if (!found)
        return fallback;
    if (r.lower < r.upper && QCPRange::validRange(r))
        return r;
    const double centre = r.center();
    const double half = std::max(1.0, std::abs(centre) * 0.1);
    return QCPRange(centre - half, centre + half);
}

} // namespace

void WaveformChart::showAll()
{
    QCPRange keys, values;
    bool haveKeys = false, haveValues = false;
    for (int i = 0; i < plottableCount(); ++i) {
        const QCPAbstractPlottable* p = plottable(i);
        if (!p->visible())
            continue;
        bool found = false;
        const QCPRange k = p->getKeyRange(found);
        if (found) {
            keys = haveKeys ? QCPRange(std::min(keys.lower, k.lower), std::max(keys.upper, k.upper)) : k;
            haveKeys = true;
        }
        const QCPRange v = p->getValueRange(found);
        if (found) {
            values = haveValues ? QCPRange(std::min(values.lower, v.lower), std::max(values.upper, v.upper)) : v;
            haveValues = true;
        }
    }
    if (leastValues_.lower < leastValues_.upper) {
        values = haveValues ? QCPRange(std::min(values.lower, leastValues_.lower),
                                       std::max(values.upper, leastValues_.upper))
                            : leastValues_;
        haveValues = true;
    }
    xAxis->setRange(usableRange(keys, haveKeys, QCPRange(0.0, 1.0)));
    yAxis->setRange(usableRange(values, haveValues, QCPRange(-1.0, 1.0)));
    // Drawn from the event loop: a window showing several new curves at
    // once (a program, both channels) does not hold it for all of them.
    replot(QCustomPlot::rpQueuedReplot);
}

void WaveformChart::setLeastValueRange(const QCPRange& range)
{
    leastValues_ = QCPRange::validRange(range) ? range : QCPRange(0.0, 0.0);
}

QImage WaveformChart::picture(const QSize& size)
{
    if (size.isEmpty())
        return {};
    QImage image = toPixmap(size.width(), size.height()).toImage();
    // Drawing at the picture's size laid the chart out for it; the chart on
    // screen is laid out again, or the mouse would zoom and drag against
    // axes where the picture had them.
    updateLayout();
    return image;
}

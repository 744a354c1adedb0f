#include "waveforms/WaveformChart.h"

#include "waveforms/BackgroundBuild.h"
#include "waveforms/CurveDrawing.h"

#include <QMouseEvent>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Axis ranges are held within what the axes accept, so a curve with an
// infinite value still leaves the chart a range to show.
const double ValueLimit = QCPRange::maxRange / 4;

// Whether the chart smooths a curve's lines, as QCustomPlot decides it for
// a plottable: the chart's overrides first (none while dragging), then the
// curve's own setting.
bool smoothed(const QCPAbstractPlottable& curve)
{
    const QCustomPlot* plot = curve.parentPlot();
    if (plot && plot->notAntialiasedElements().testFlag(QCP::aePlottables))
        return false;
    if (plot && plot->antialiasedElements().testFlag(QCP::aePlottables))
        return true;
    return curve.antialiased();
}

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
    drawStrokes(*painter, curveStrokes(*source_, ChartMapping::of(*keyAxis, *valueAxis)), pen(), smoothed(*this));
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
    // Made on the layer it belongs to: moving a curve between layers costs
    // a search through a thousand others.
    QCPLayer* const current = currentLayer();
    if (asideCurves_ && plottableCount() >= asideFrom_)
        setCurrentLayer(asideCurves_);
    auto* c = new EnvelopeCurve(xAxis, yAxis);
    setCurrentLayer(current);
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
    // The curves drawn aside are drawn by themselves here.
    drawingPicture_ = true;
    if (asideCurves_)
        asideCurves_->setVisible(true);
    QImage image = toPixmap(size.width(), size.height()).toImage();
    if (asideCurves_)
        asideCurves_->setVisible(false);
    drawingPicture_ = false;
    // Drawing at the picture's size laid the chart out for it; the chart on
    // screen is laid out again, or the mouse would zoom and drag against
    // axes where the picture had them.
    updateLayout();
    return image;
}

// ---- the curves drawn aside.

// Shows the image of the curves drawn aside, on a layer of its own just
// above the chart's curves, and orders a new one whenever what it would
// show has changed.
class WaveformChart::AsideLayer : public QCPLayerable {
public:
    explicit AsideLayer(WaveformChart* chart) : QCPLayerable(chart), chart_(chart), build_(new BackgroundBuild(this))
    {
        // Above the other curves as the curves drawn aside were, below the
        // axes: their own layer, hidden (the chart would otherwise prepare
        // a painter for each of a thousand curves that draws nothing), and
        // the image's above it.
        chart->addLayer(QStringLiteral("asideCurves"), chart->layer(QStringLiteral("main")), QCustomPlot::limAbove);
        chart->asideCurves_ = chart->layer(QStringLiteral("asideCurves"));
        chart->asideCurves_->setVisible(false);
        chart->addLayer(QStringLiteral("aside"), chart->asideCurves_, QCustomPlot::limAbove);
        setLayer(QStringLiteral("aside"));
    }

    bool current() const
    {
        const CurveScene scene = sceneNow();
        return scene.empty() || (!shownImage_.isNull() && shownScene_ == scene);
    }

protected:
    void applyDefaultAntialiasingHint(QCPPainter*) const override {}
    QRect clipRect() const override { return chart_->axisRect()->rect(); }

    void draw(QCPPainter* painter) override
    {
        if (chart_->drawingPicture_)
            return;
        const CurveScene scene = sceneNow();
        if (scene.empty()) {
            build_->cancel();
            requested_ = false;
            shownImage_ = QImage();
            shownScene_ = CurveScene();
            return;
        }
        if (!(shownScene_ == scene) && !(requested_ && requestedScene_ == scene)) {
            requested_ = true;
            requestedScene_ = scene;
            build_->start<QImage>(
                BackgroundBuild::Where::OffThread, [scene](BuildProgress& progress) { return drawScene(scene, &progress); },
                [this, scene](QImage& image) {
                    shownScene_ = scene;
                    shownImage_ = std::move(image);
                    requested_ = false;
                    chart_->replot(QCustomPlot::rpQueuedReplot);
                });
        }
        if (shownImage_.isNull())
            return;
        const ChartMapping& was = shownScene_.mapping;
        const ChartMapping& now = scene.mapping;
        if (was == now && shownScene_.pixelRatio == scene.pixelRatio) {
            painter->drawImage(QPointF(0.0, 0.0), shownImage_);
            return;
        }
        // The old axis rect where the present axes put its corners' keys
        // and values.
        const QRectF from(QPointF(was.rect.left(), was.rect.top()), QPointF(was.rect.right() + 1, was.rect.bottom() + 1));
        const auto valueAt = [&was](double pixel) {
            return was.values.lower + (was.rect.bottom() - pixel) / double(was.rect.height()) * was.values.size();
        };
        const QRectF to(QPointF(now.keyToPixel(was.pixelToKey(from.left())), now.valueToPixel(valueAt(from.top()))),
                        QPointF(now.keyToPixel(was.pixelToKey(from.right())), now.valueToPixel(valueAt(from.bottom()))));
        const qreal ratio = shownScene_.pixelRatio;
        painter->drawImage(to, shownImage_,
                           QRectF(from.topLeft() * ratio, from.size() * ratio));
    }

private:
    CurveScene sceneNow() const
    {
        CurveScene scene;
        scene.mapping = ChartMapping::of(*chart_->xAxis, *chart_->yAxis);
        scene.size = chart_->viewport().size();
        scene.pixelRatio = chart_->bufferDevicePixelRatio();
        for (int position = std::max(chart_->asideFrom_, 0); position < chart_->plottableCount(); ++position) {
            const EnvelopeCurve* c = chart_->curve(position);
            if (c && c->layer() == chart_->asideCurves_ && c->visible() && c->pointCount() > 0)
                scene.curves.push_back({c->source(), c->pen(), smoothed(*c)});
        }
        return scene;
    }

    WaveformChart* chart_;
    BackgroundBuild* build_;
    bool requested_ = false;
    CurveScene requestedScene_;
    CurveScene shownScene_;
    QImage shownImage_;
};

void WaveformChart::drawAsideFrom(int position)
{
    asideFrom_ = std::max(position, 0);
    if (!aside_)
        aside_ = new AsideLayer(this);
    for (int p = 0; p < plottableCount(); ++p)
        plottable(p)->setLayer(p >= asideFrom_ ? asideCurves_ : layer(QStringLiteral("main")));
    replot(rpQueuedReplot);
}

bool WaveformChart::asideImageCurrent() const
{
    return !aside_ || aside_->current();
}

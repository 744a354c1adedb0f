#include "waveforms/WaveformChart.h"

EnvelopeCurve::EnvelopeCurve(QCPAxis* keyAxis, QCPAxis* valueAxis) : QCPAbstractPlottable(keyAxis, valueAxis) {}

void EnvelopeCurve::setSource(std::shared_ptr<const CurveSource> source)
{
    source_ = std::move(source);
}

double EnvelopeCurve::selectTest(const QPointF&, bool, QVariant*) const
{
    return -1.0;
}

QCPRange EnvelopeCurve::getKeyRange(bool& foundRange, QCP::SignDomain) const
{
    foundRange = pointCount() > 0;
    if (!foundRange)
        return {};
    return QCPRange(source_->key(0), source_->key(source_->size() - 1));
}

QCPRange EnvelopeCurve::getValueRange(bool& foundRange, QCP::SignDomain, const QCPRange&) const
{
    foundRange = pointCount() > 0;
    if (!foundRange)
        return {};
    double lo = 0.0, hi = 0.0;
    source_->valueRange(0, source_->size(), lo, hi);
    return QCPRange(lo, hi);
}

void EnvelopeCurve::draw(QCPPainter*) {}

void EnvelopeCurve::drawLegendIcon(QCPPainter*, const QRectF&) const {}

WaveformChart::WaveformChart(QWidget* parent) : QCustomPlot(parent) {}

int WaveformChart::curveCount() const
{
    return plottableCount();
}

EnvelopeCurve* WaveformChart::curve(int position) const
{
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
    while (plottableCount() > position)
        removePlottable(plottableCount() - 1);
}

void WaveformChart::setAxisTitles(const QString& left, const QString& bottom)
{
    yAxis->setLabel(left);
    xAxis->setLabel(bottom);
}

void WaveformChart::showAll()
{
    rescaleAxes(true);
    replot();
}

QImage WaveformChart::picture(const QSize& size)
{
    return toPixmap(size.width(), size.height()).toImage();
}

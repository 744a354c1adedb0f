#include "waveforms/CurveDrawing.h"

#include "common/BuildProgress.h"
#include "common/ParallelFor.h"

#include <algorithm>
#include <cmath>

namespace {

// Pixel positions far outside the chart are held here: a curve that runs
// off to a huge or infinite value still draws as a steep line off the
// edge, without handing the painter coordinates it cannot rasterise.
constexpr double PixelLimit = 1e6;

// With fewer points than this per pixel column the points are joined as
// they are; with more, each column shows the range of its points.
constexpr double EnvelopeFromPointsPerColumn = 2.0;

// Curves whose lines are worked out at once before they are drawn: enough
// to keep every core busy, few enough that their lines stay small.
constexpr size_t CurvesPerBatch = 64;

double heldPixel(double p)
{
    return std::clamp(p, -PixelLimit, PixelLimit);
}

// Builds the runs, breaking one at an undefined point.
class Runs {
public:
    explicit Runs(CurveStrokes& strokes) : strokes_(strokes) {}
    ~Runs() { flush(); }
    Runs(const Runs&) = delete;
    Runs& operator=(const Runs&) = delete;

    void add(const QPointF& p)
    {
        strokes_.points.push_back(p);
        ++open_;
    }
    const QPointF* lastPoint() const { return open_ > 0 ? &strokes_.points.back() : nullptr; }
    void flush()
    {
        if (open_ > 0)
            strokes_.runEnds.push_back(strokes_.points.size());
        open_ = 0;
    }

private:
    CurveStrokes& strokes_;
    size_t open_ = 0;
};

} // namespace

ChartMapping ChartMapping::of(const QCPAxis& keyAxis, const QCPAxis& valueAxis)
{
    return {keyAxis.axisRect()->rect(), keyAxis.range(), valueAxis.range()};
}

double ChartMapping::keyToPixel(double key) const
{
    return (key - keys.lower) / keys.size() * rect.width() + rect.left();
}

double ChartMapping::pixelToKey(double pixel) const
{
    return (pixel - rect.left()) / double(rect.width()) * keys.size() + keys.lower;
}

double ChartMapping::valueToPixel(double value) const
{
    return rect.bottom() - (value - values.lower) / values.size() * rect.height();
}

CurveStrokes curveStrokes(const CurveSource& source, const ChartMapping& m)
{
    CurveStrokes strokes;
    const int pixelFirst = m.rect.left();
    const int columns = m.rect.width();
    if (source.size() == 0 || columns <= 0)
        return strokes;
    Runs line(strokes);

    const size_t first = source.lowerBound(m.keys.lower);
    const size_t last = std::max(first, source.lowerBound(m.keys.upper));
    if (double(last - first) < EnvelopeFromPointsPerColumn * columns) {
        // The visible points and one beyond each edge, so the line reaches
        // the border.
        const size_t from = first > 0 ? first - 1 : 0;
        const size_t to = std::min(source.size(), last + 1);
        std::vector<double> k(to - from), v(to - from);
        source.points(from, to, k.data(), v.data());
        for (size_t i = 0; i < k.size(); ++i) {
            const double kp = m.keyToPixel(k[i]);
            const double vp = m.valueToPixel(v[i]);
            if (std::isnan(kp) || std::isnan(vp))
                line.flush();
            else
                line.add(QPointF(heldPixel(kp), heldPixel(vp)));
        }
        return strokes;
    }

    // Each pixel column as a vertical stroke over the range of its points,
    // joined to the next column where the last stroke ended nearer.
    strokes.columns = true;
    std::vector<size_t> bounds(size_t(columns) + 1);
    for (int c = 0; c <= columns; ++c)
        bounds[size_t(c)] = source.lowerBound(m.pixelToKey(pixelFirst + c));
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
        const double lp = heldPixel(m.valueToPixel(lo));
        const double hp = heldPixel(m.valueToPixel(hi));
        const QPointF* previous = line.lastPoint();
        const double previousValue = previous ? previous->y() : lp;
        if (std::abs(previousValue - hp) < std::abs(previousValue - lp)) {
            line.add(QPointF(kp, hp));
            line.add(QPointF(kp, lp));
        } else {
            line.add(QPointF(kp, lp));
            line.add(QPointF(kp, hp));
        }
    }
    return strokes;
}

void drawStrokes(QCPPainter& painter, const CurveStrokes& strokes, const QPen& pen, bool antialiased)
{
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.setAntialiasing(antialiased && !strokes.columns);
    size_t from = 0;
    for (const size_t end : strokes.runEnds) {
        if (end - from == 1)
            painter.drawPoint(strokes.points[from]);
        else
            painter.drawPolyline(strokes.points.data() + from, int(end - from));
        from = end;
    }
}

QImage drawScene(const CurveScene& scene, const BuildProgress* progress)
{
    const QSize pixels = (QSizeF(scene.size) * scene.pixelRatio).toSize();
    if (pixels.isEmpty())
        return {};
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scene.pixelRatio);
    image.fill(Qt::transparent);
    QCPPainter painter(&image);
    // The chart clips its curves to the axis rect, one pixel up.
    const QRect clip = scene.mapping.rect.translated(0, -1);
    std::vector<CurveStrokes> strokes;
    for (size_t first = 0; first < scene.curves.size(); first += CurvesPerBatch) {
        const size_t count = std::min(CurvesPerBatch, scene.curves.size() - first);
        strokes.assign(count, {});
        parallelFor(count, 1, [&](size_t from, size_t to) {
            for (size_t i = from; i < to; ++i) {
                throwIfCancelled(progress);
                strokes[i] = curveStrokes(*scene.curves[first + i].source, scene.mapping);
            }
        });
        for (size_t i = 0; i < count; ++i) {
            const CurveScene::Curve& curve = scene.curves[first + i];
            painter.save();
            painter.setClipRect(clip);
            drawStrokes(painter, strokes[i], curve.pen, curve.antialiased);
            painter.restore();
        }
    }
    return image;
}

#pragma once

#include "waveforms/CurveSource.h"

#include <qcustomplot.h>

#include <QImage>
#include <QPen>
#include <QPointF>
#include <QRect>
#include <QSize>

#include <memory>
#include <vector>

class BuildProgress;

// Where a chart's linear axes put keys (across) and values (up), copied
// from the axes, so that a thread drawing for the chart reads nothing the
// window's thread may change meanwhile. The formulas are the axes' own,
// so a curve drawn through it lands on the pixels the axes give.
struct ChartMapping {
    QRect rect; // the axis rect
    QCPRange keys;
    QCPRange values;

    static ChartMapping of(const QCPAxis& keyAxis, const QCPAxis& valueAxis);
    double keyToPixel(double key) const;
    double pixelToKey(double pixel) const;
    double valueToPixel(double value) const;
    bool operator==(const ChartMapping& other) const
    {
        return rect == other.rect && keys == other.keys && values == other.values;
    }
};

// The lines one curve draws at a mapping: runs of joined points (a run of
// one is a dot), broken where a value is undefined. Where the pixel columns
// hold two points or more each, every column is a vertical stroke over the
// range of its points, joined to the next column; otherwise the points are
// joined as they are, one beyond each border included.
struct CurveStrokes {
    std::vector<QPointF> points;
    std::vector<size_t> runEnds; // one past each run's last point
    // Strokes on pixel centres: drawn without smoothing.
    bool columns = false;
};

CurveStrokes curveStrokes(const CurveSource& source, const ChartMapping& mapping);
// Draws them as the chart draws a curve: pen, no brush, smoothed when
// antialiased (never for column strokes).
void drawStrokes(QCPPainter& painter, const CurveStrokes& strokes, const QPen& pen, bool antialiased);

// Curves of a chart drawn into an image the chart then shows: the
// mapping, the size and pixel ratio of the chart's surface, and the
// curves in the order they are drawn.
struct CurveScene {
    struct Curve {
        std::shared_ptr<const CurveSource> source;
        QPen pen;
        bool antialiased = false;
        bool operator==(const Curve& other) const
        {
            return source == other.source && pen == other.pen && antialiased == other.antialiased;
        }
    };
    ChartMapping mapping;
    QSize size;
    qreal pixelRatio = 1.0;
    std::vector<Curve> curves;
    bool operator==(const CurveScene& other) const
    {
        return mapping == other.mapping && size == other.size && pixelRatio == other.pixelRatio
            && curves == other.curves;
    }
    bool empty() const { return curves.empty(); }
};

// The scene's curves on a transparent image of its size, each clipped to
// the axis rect as the chart clips its curves, pixel for pixel what the
// chart would have drawn on its own surface. The curves' lines are worked
// out on all cores; a progress given stops it (BuildCancelled) once
// cancelled.
QImage drawScene(const CurveScene& scene, const BuildProgress* progress = nullptr);

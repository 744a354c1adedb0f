#pragma once

#include "waveforms/CurveSource.h"

#include <qcustomplot.h>

#include <QAction>
#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>

#include <memory>

// A curve of a waveform chart. It draws its source from the min/max of each
// pixel column, so a redraw costs the same whether the source holds ten
// thousand points or ten million; where the columns hold fewer than two
// points each, the points are joined as they are, one beyond each border
// included. NaN points break the line. Shown or hidden with setVisible, its
// colour is its pen (setPen).
class EnvelopeCurve : public QCPAbstractPlottable {
    Q_OBJECT
public:
    EnvelopeCurve(QCPAxis* keyAxis, QCPAxis* valueAxis);

    void setSource(std::shared_ptr<const CurveSource> source);
    const std::shared_ptr<const CurveSource>& source() const { return source_; }
    size_t pointCount() const { return source_ ? source_->size() : 0; }

    // QCPAbstractPlottable
    double selectTest(const QPointF& pos, bool onlySelectable, QVariant* details = nullptr) const override;
    QCPRange getKeyRange(bool& foundRange, QCP::SignDomain inSignDomain = QCP::sdBoth) const override;
    QCPRange getValueRange(bool& foundRange, QCP::SignDomain inSignDomain = QCP::sdBoth,
                           const QCPRange& inKeyRange = QCPRange()) const override;

protected:
    void draw(QCPPainter* painter) override;
    void drawLegendIcon(QCPPainter* painter, const QRectF& rect) const override;

private:
    std::shared_ptr<const CurveSource> source_;
};

// The chart of one waveform channel: its curves in the order they were
// added (the chart positions the windows name), horizontal zoom and
// panning, a cross cursor, a way back to the whole of what it shows
// (double-click, or "Показать всё" in its context menu), and a picture of
// itself for the protocols.
class WaveformChart : public QCustomPlot {
    Q_OBJECT
public:
    explicit WaveformChart(QWidget* parent = nullptr);

    int curveCount() const;
    // nullptr for a position without a curve.
    EnvelopeCurve* curve(int position) const;
    EnvelopeCurve* addCurve(std::shared_ptr<const CurveSource> source, const QColor& color);
    // Destroys the curves from position on.
    void removeCurvesFrom(int position);

    void setAxisTitles(const QString& left, const QString& bottom);
    // The title above the plot; an empty title takes no room.
    void setTitle(const QString& title);
    QString title() const;
    // Undoes the user's zoom: both axes span the shown curves (the value
    // axis at least the least value range), then a redraw. A flat curve gets
    // a range around its value, no curve at all 0..1 by -1..1. The windows
    // call it whenever what the chart shows changes.
    void showAll();
    // The value range showAll never shows less of (an output's whole range,
    // for charts read against it); an invalid range, the default, none.
    void setLeastValueRange(const QCPRange& range);
    // The context-menu entry that calls showAll; a window with its own
    // context menu puts it there. Its text is the window's to translate.
    QAction* showAllAction() const { return showAllAction_; }
    // The chart as shown (its axis ranges, its shown curves), drawn into an
    // image of the given size in memory; a null image for an empty size.
    QImage picture(const QSize& size);

    // The curves from position on, those there are and those added later,
    // are drawn on a thread of their own into an image that the chart shows
    // above its other curves: a redraw of a thousand curves never holds the
    // window's thread for their lines. Until the image for the present axes
    // is ready, the last one is shown moved and scaled to them. A picture
    // draws them at once, as every other curve.
    void drawAsideFrom(int position);
    // Whether the shown image of those curves is the one for the chart as
    // it is now (axes, size, the shown curves, their sources and pens).
    bool asideImageCurrent() const;

private:
    class AsideLayer;
    AsideLayer* aside_ = nullptr;
    int asideFrom_ = -1;
    bool drawingPicture_ = false;
    // The layer of the curves drawn aside: hidden but for a picture.
    QCPLayer* asideCurves_ = nullptr;
    QCPTextElement* title_ = nullptr;
    QAction* showAllAction_ = nullptr;
    QCPRange leastValues_ = QCPRange(0.0, 0.0);
};

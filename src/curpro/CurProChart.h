#pragma once

#include <qcustomplot.h>

#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>
#include <QVector>

#include <span>

class MeasuredPointsGraph;

// The characteristic chart of the current-protection window (ChartChar).
// It shows what the window computed and nothing more: the envelope with its
// tolerance band, the expected test points and the measured points. Time runs
// on the left and right axes, current on the bottom and top axes; each pair
// always shows the same range.
class CurProChart : public QCustomPlot {
public:
    explicit CurProChart(QWidget* parent = nullptr);

    // The envelope (SeriesLine) and the band lines (SeriesChyba1_Line upper,
    // SeriesChyba2_Line lower), same x for all three; replaces what was drawn.
    void setCurves(const QVector<double>& x, const QVector<double>& line,
                   const QVector<double>& upper, const QVector<double>& lower);
    // The same from the window's own arrays, without copying them first.
    void setCurves(std::span<const double> x, std::span<const double> line, std::span<const double> upper,
                   std::span<const double> lower);
    // The expected test points (SeriesPointsChar: circles, no line).
    void setTestPoints(const QVector<double>& x, const QVector<double>& y);
    // Measured points (SeriesPointsReal: discs, no line), each in the colour
    // it was judged with; an invalid colour takes measuredColor() as it is
    // now. A later colour change does not recolour them.
    void addMeasuredPoint(double x, double y, const QColor& color);
    void clearMeasuredPoints();
    int measuredPointCount() const;
    // The colour point index (0-based, in the order added) was judged with.
    QColor measuredPointColor(int index) const;

    // The two band lines shown or hidden; their data stays.
    void setBandVisible(bool visible);
    bool bandVisible() const;

    // Axis ranges: time (s) on the left and right, current (A) on the bottom
    // and top. Refused (false, nothing changed) when a minimum is above its
    // maximum, a limit is not a finite number, or, on logarithmic axes, a
    // minimum is not above 0. A range of one value is shown one unit (one
    // decade on logarithmic axes) wide from that value.
    bool setRanges(double timeMin, double timeMax, double currentMin, double currentMax);
    // All four axes logarithmic or linear, with the ranges that go with that
    // scale; refused like setRanges, then nothing changes.
    bool setScale(bool logarithmic, double timeMin, double timeMax, double currentMin, double currentMax);
    bool logarithmic() const { return logarithmic_; }
    // Undoes what the user zoomed or dragged: back to the ranges last set.
    void undoZoom();

    // The envelope and expected points (main), the band lines (error), and
    // the measured points added from now on without a colour of their own.
    void setColors(const QColor& main, const QColor& error, const QColor& measured);
    QColor measuredColor() const { return measuredColor_; }

    void setAxisTitles(const QString& time, const QString& current);

    // The chart as a picture for the protocol, with the user's zoom undone,
    // drawn in memory at size (the widget's size when empty). A null image
    // when neither has any area.
    QImage picture(QSize size = {});

    // The graphs by their series names; nullptr for any other name.
    QCPGraph* series(const QString& name) const;

private:
    struct Span {
        double min;
        double max;
    };

    QCPGraph* addSeries(const QString& name);
    void applyRanges();

    QCPGraph* line_;
    QCPGraph* upper_;
    QCPGraph* lower_;
    QCPGraph* testPoints_;
    MeasuredPointsGraph* measured_;
    QSharedPointer<QCPAxisTicker> linearTicker_;
    QSharedPointer<QCPAxisTicker> logTicker_;
    bool logarithmic_ = true;
    Span time_{1, 200};
    Span current_{1, 10};
    QColor measuredColor_{0, 128, 0};
};

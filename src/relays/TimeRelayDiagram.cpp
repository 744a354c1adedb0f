#include "relays/TimeRelayDiagram.h"

#include "app/SharedTexts.h"
#include "relays/TimeRelayProtocol.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPalette>

#include <algorithm>
#include <cmath>

namespace {

// One line of the diagram: its label above, its bar of adjacent segments
// from the left edge, each filled in the state it stands for.
class DiagramLine {
public:
    DiagramLine(QPainter& painter, const TimingDiagramColours& colours, int top, int h)
        : painter_(painter), colours_(colours), top_(top), h_(h)
    {
    }

    void label(const QString& text)
    {
        const QFontMetrics metrics = painter_.fontMetrics();
        painter_.fillRect(QRect(0, top_ - h_, metrics.horizontalAdvance(text), h_), colours_.light);
        painter_.setPen(colours_.dark);
        painter_.drawText(QPoint(0, top_ - h_ + metrics.ascent()), text);
    }

    // The state from here on.
    void setActive(bool active) { active_ = active; }
    bool active() const { return active_; }

    // A segment from the previous right edge to x in the current state. A
    // position that cannot be computed leaves the segment out; the bar never
    // runs back over what it has drawn.
    void segmentTo(std::optional<int> x)
    {
        if (!x || *x <= right_)
            return;
        const QRect rect(QPoint(right_, top_), QPoint(*x - 1, top_ + h_ - 1));
        painter_.fillRect(rect, active_ ? colours_.dark : colours_.light);
        painter_.setPen(colours_.dark);
        painter_.setBrush(Qt::NoBrush);
        painter_.drawRect(rect.adjusted(0, 0, -1, -1));
        right_ = *x;
    }

    // The closing segment to the right edge: across the whole width when
    // nothing before it could be placed.
    void close() { segmentTo(TimingDiagramWidth); }

private:
    QPainter& painter_;
    const TimingDiagramColours& colours_;
    int top_;
    int h_;
    int right_ = 0;
    bool active_ = false;
};

} // namespace

TimingDiagramColours TimingDiagramColours::of(const QPalette& palette)
{
    return {palette.color(QPalette::WindowText), palette.color(QPalette::Window)};
}

std::optional<int> timingDiagramX(double t, double t0, double t1)
{
    const double total = t0 + t1;
    if (!std::isfinite(total) || !(total > 0.0) || !std::isfinite(t))
        return std::nullopt;
    const double x = t / total * TimingDiagramWidth;
    if (!std::isfinite(x))
        return std::nullopt;
    // Beyond the picture is cut off anyway; held here, the conversion to
    // int can never overflow.
    return int(std::trunc(std::clamp(x, 0.0, double(TimingDiagramWidth))));
}

int DrawTimingDiagram(QPainter& painter, const TimeRelayProtocolInput& in, const SharedTexts& shared,
                      const TimingDiagramColours& colours)
{
    const int r = RelayFields::clampRelayKind(in.r);
    const double t0 = in.settings.PhaseTime[0];
    const double t1 = in.settings.PhaseTime[1];
    auto x = [&](double t) { return timingDiagramX(t, t0, t1); };
    // The line height is the font's, whatever the letter U reads in the
    // language in force (an empty text must not flatten the diagram).
    const int h = painter.fontMetrics().height();
    int top = 2 * h;

    DiagramLine levelLine(painter, colours, top, h);
    levelLine.label(r == 0 ? shared.U : r == 1 ? shared.I : shared.f);
    // Without a time scale the level has no bar at all.
    if (x(0.0)) {
        levelLine.setActive(TimeRelayReport::level(in, 0) >= TimeRelayReport::level(in, 1));
        levelLine.segmentTo(x(t0));
        levelLine.setActive(!levelLine.active());
        levelLine.close();
    }

    for (int n = 0; n < 4; ++n) {
        const TimeRelayChannel& out = in.outputs[size_t(n)];
        if (!out.ticked)
            continue;
        top += 3 * h;
        DiagramLine line(painter, colours, top, h);
        line.label(out.name.isEmpty() ? in.outputNo + QString::number(n + 1) : out.name);
        line.setActive(out.startState);
        if (in.settings.OutputEdge1[n]) {
            line.segmentTo(x(in.settings.OutputDelay[n]));
            line.setActive(!out.startState);
        }
        if (in.settings.OutputEdge2[n]) {
            line.segmentTo(x(in.settings.OutputDelay[n] + in.settings.OutputLength[n]));
            line.setActive(out.startState);
        }
        line.close();
    }

    for (int n = 0; n < 4; ++n) {
        const TimeRelayChannel& input = in.inputs[size_t(n)];
        if (!input.ticked)
            continue;
        top += 3 * h;
        DiagramLine line(painter, colours, top, h);
        line.label(input.name.isEmpty() ? in.inputNo + QString::number(n + 1) : input.name);
        line.setActive(input.startState);
        for (const DInRezult& record : in.results[size_t(n)]) {
            line.segmentTo(x(record.Time));
            line.setActive(record.State);
        }
        line.close();
    }
    return top + 3 * h;
}

QImage timingDiagramPicture(const TimeRelayProtocolInput& in, const SharedTexts& shared,
                            const TimingDiagramColours& colours)
{
    auto draw = [&](int height, int& used) {
        QImage image(TimingDiagramWidth, height, QImage::Format_RGB32);
        image.fill(colours.light);
        QPainter painter(&image);
        used = DrawTimingDiagram(painter, in, shared, colours);
        return image;
    };
    int used = 0;
    QImage image = draw(TimingDiagramHeight, used);
    // Eight lines in a large font need more than the usual picture.
    if (used > image.height()) {
        int again = 0;
        image = draw(used, again);
    }
    return image.copy(0, 0, TimingDiagramWidth, std::max(used, 1));
}

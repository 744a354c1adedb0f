#pragma once

#include <QColor>
#include <QImage>

#include <optional>

class QPainter;
class QPalette;
class SharedTexts;
struct TimeRelayProtocolInput;

// The two colours of the timing diagram: outlines, labels and an active (or
// higher) state in the dark one, the background and an inactive (or lower)
// state in the light one.
struct TimingDiagramColours {
    QColor dark = Qt::black;
    QColor light = Qt::white;
    // Window text and window of a palette, as the screen shows them.
    static TimingDiagramColours of(const QPalette& palette);
};

// The diagram's width in pixels; every time is placed on it from the start
// of the output (0) to the end of both phases (T0 + T1, at 350).
constexpr int TimingDiagramWidth = 350;
// The picture the protocol draws on, unless more lines need more.
constexpr int TimingDiagramHeight = 400;

// The pixel column of time t (seconds from the start of the output), held
// to the picture; nothing when the phases have no length or t is not a
// number, so no position is ever made up.
std::optional<int> timingDiagramX(double t, double t0, double t1);

// Draws the timing diagram with its top-left corner at (0, 0) in the
// painter's font: the level line, a line for each ticked output with its
// programmed edges, a line for each ticked input with its confirmed
// transitions. Gives the height used (the top of the next, undrawn line).
int DrawTimingDiagram(QPainter& painter, const TimeRelayProtocolInput& input, const SharedTexts& shared,
                      const TimingDiagramColours& colours = {});

// The diagram as the protocol's picture: drawn on a light 350 x 400 image
// (taller when the lines need it, so no line is cut off) and cropped to the
// height used.
QImage timingDiagramPicture(const TimeRelayProtocolInput& input, const SharedTexts& shared,
                            const TimingDiagramColours& colours = {});

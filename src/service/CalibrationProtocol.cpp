#include "service/CalibrationProtocol.h"

#include "app/SharedTexts.h"
#include "common/RtfFrame.h"

namespace {

// The calibration table: an empty corner over the channel words, then
// coefficient, phase correction, zero offset and test value.
const QList<int> CalibrationEdges{750, 2500, 4250, 6000, 7750};

// The grid shows 15 twips to a pixel at 96 dpi.
constexpr int TwipsPerPixel = 15;

QByteArray withUnit(double value, int precision, int digits, const QString& unit)
{
    return RtfFrame::cellNumber(value, precision, digits) + "\\~" + RtfFrame::cellText(unit);
}

void calibrationTable(RtfFrame& frame, const CalibrationProtocolInput& in, const SharedTexts& shared,
                      const CalibrationProtocolTexts& texts)
{
    frame.row(CalibrationEdges,
              {QByteArray(), RtfFrame::cellText(texts.Coefficient), RtfFrame::cellText(texts.PhaseCorrection),
               RtfFrame::cellText(texts.Offset0), RtfFrame::cellText(texts.TestValues)},
              true);
    frame.row(CalibrationEdges, {RtfFrame::boldRun(shared.U), RtfFrame::cellNumber(in.amplitudeCoef[0], 6, 5),
                                 RtfFrame::cellNumber(in.phaseCorrection[0], 3, 2),
                                 withUnit(in.zeroOffset[0], 3, 2, shared.V),
                                 withUnit(in.testAmplitude[0], 3, 2, shared.V)});
    frame.row(CalibrationEdges, {RtfFrame::boldRun(shared.I), RtfFrame::cellNumber(in.amplitudeCoef[1], 6, 5),
                                 RtfFrame::cellNumber(in.phaseCorrection[1], 3, 2),
                                 withUnit(in.zeroOffset[1], 3, 3, shared.A),
                                 withUnit(in.testAmplitude[1], 4, 3, shared.A)});
    // The frequency has no phase correction and no zero offset, but the row
    // keeps all five cells so the columns stay aligned.
    frame.row(CalibrationEdges, {RtfFrame::boldRun(shared.f), RtfFrame::cellNumber(in.timeFactor, 6, 5),
                                 QByteArray(), QByteArray(), withUnit(in.testFrequency, 6, 2, shared.Hz)});
}

// The delay grid as the window shows it: its own column widths and cell
// texts, the heading row bold. A row with fewer cells than columns gets
// empty ones, so every row has as many cells as edges.
void delayTable(RtfFrame& frame, const CalibrationProtocolInput& in)
{
    QList<int> edges;
    int edge = 0;
    for (const int width : in.delayColumnWidths) {
        edge += width * TwipsPerPixel;
        edges.append(edge);
    }
    for (qsizetype r = 0; r < in.delayGrid.size(); ++r) {
        QList<QByteArray> cells;
        for (qsizetype c = 0; c < edges.size(); ++c)
            cells.append(RtfFrame::cellText(in.delayGrid[r].value(c)));
        frame.row(edges, cells, r == 0);
    }
}

} // namespace

QByteArray calibrationProtocolRtf(const CalibrationProtocolInput& in, const SharedTexts& shared,
                                  const CalibrationProtocolTexts& texts)
{
    RtfFrame frame;
    frame.documentStart();
    // No company and no default tab width: the calibration is the test
    // set's own record, not a test of an object.
    frame.infoBlock(shared.ProtocolTitle + QLatin1Char(' ') + in.appTitle, in.caption, in.executor, nullptr);
    frame.margins(in.page);
    frame.landscapeFlag(in.page);
    frame.title(shared.ProtocolTitle, in.appTitle, in.caption);
    frame.headerLines({{in.executorLabel, in.executor}});
    frame.endOfHeader();

    frame.tableStart();
    calibrationTable(frame, in, shared, texts);
    frame.tableEnd("}\\pard\\sa300\\par\\sa0\\li0");

    frame.tableStart();
    delayTable(frame, in);
    frame.tableEnd("}\\pard");

    frame.dateLine(shared.TestTime, in.when);
    return frame.bytes();
}

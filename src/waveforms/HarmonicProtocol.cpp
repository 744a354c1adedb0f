#include "waveforms/HarmonicProtocol.h"

#include "common/RtfEscape.h"
#include "common/RtfFrame.h"
#include "app/ProtocolRows.h"

namespace {

// The parameter table stands indented under the header, as the header does.
constexpr int TableIndent = 300;
constexpr int FieldTwips = 20;
// Twips per pixel of the component grids' columns.
constexpr int GridTwips = 15;

const QByteArray TableEnd = "}\\pard\n";

// A bold label cell: "\b LF label\b0 LF".
QByteArray labelCell(const QString& label)
{
    return "\\b\n" + rtfEscapeBytes(label) + "\\b0\n";
}

// Test time, amplitudes and frequencies, three rows of three cells: the
// first two as wide as the amplitude field on the screen, the third as the
// frequency field.
void parameterTable(RtfFrame& frame, const HarmonicProtocolInput& in)
{
    const int first = TableIndent + in.amplitudeWidth * FieldTwips;
    const int second = first + in.amplitudeWidth * FieldTwips;
    const QList<int> edges{first, second, second + in.frequencyWidth * FieldTwips};
    const char* row = RelayProtocol::IndentedRow;
    frame.tableStart();
    frame.row(edges,
              {labelCell(in.testTimeLabel), RtfFrame::cellNumber(in.testTime, 5, 2), labelCell(in.frequencyLabel)},
              false, row);
    frame.row(edges,
              {labelCell(in.amplitudeLabels[0]), RtfFrame::cellNumber(in.amplitudes[0], 5, 2),
               RtfFrame::cellNumber(in.frequencies[0], 6, 2)},
              false, row);
    frame.row(edges,
              {labelCell(in.amplitudeLabels[1]), RtfFrame::cellNumber(in.amplitudes[1], 5, 3),
               RtfFrame::cellNumber(in.frequencies[1], 6, 2)},
              false, row);
    frame.tableEnd(TableEnd);
}

// The caption, the chart's marker and the component table, the header row
// bold, each component numbered from 1.
void channelSection(RtfFrame& frame, const HarmonicProtocolChannel& channel, const QString& marker)
{
    frame.raw("\\sb300\\sa100\\li0\\qc\\b\n\\fs20\n" + rtfEscapeBytes(channel.caption)
              + "\\fs16\n\\b0\\par\\sb0\\sa0\n");
    frame.pictureMarker(marker);

    QList<int> edges;
    int edge = 0;
    for (const int width : channel.columnWidths) {
        edge += width * GridTwips;
        edges.append(edge);
    }
    const auto cells = [&](const QString& first, const QStringList& texts) {
        QList<QByteArray> out{RtfFrame::cellText(first)};
        for (qsizetype column = 1; column < edges.size(); ++column)
            out.append(RtfFrame::cellText(texts.value(column - 1)));
        return out;
    };
    frame.tableStart();
    frame.row(edges, cells(QStringLiteral("i"), channel.headers), true);
    for (qsizetype r = 0; r < channel.rows.size(); ++r)
        frame.row(edges, cells(QString::number(r + 1), channel.rows[r]));
    frame.tableEnd(TableEnd);
}

} // namespace

QByteArray harmonicProtocolRtf(const HarmonicProtocolInput& in)
{
    RtfFrame frame;
    frame.protocolHead(in);

    parameterTable(frame, in);
    for (int c = 0; c < 2; ++c)
        if (!in.channels[c].rows.isEmpty())
            channelSection(frame, in.channels[c], HarmonicPictureMarkers[c]);
    frame.raw("\\sa300\\par\\sa0\\li0");
    frame.raw(in.discreteTable);
    frame.dateLine(in.testTimeWord, in.when);
    return frame.bytes();
}

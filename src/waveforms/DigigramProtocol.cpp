#include "waveforms/DigigramProtocol.h"

#include "common/RtfEscape.h"

namespace {

// The table's columns: number, name, phase, circuit of the analog grid.
constexpr int TableColumns = 4;

// The cells' right edges: the grid's widths summed column by column.
QList<int> tableEdges(const QList<int>& widths)
{
    QList<int> edges;
    int edge = 0;
    for (int column = 0; column < TableColumns; ++column) {
        edge += widths.value(column) * DigigramGridTwips;
        edges.append(edge);
    }
    return edges;
}

// Each heading bold on its own: "\b LF heading\b0 LF".
QList<QByteArray> headingCells(const QStringList& headings)
{
    QList<QByteArray> cells;
    for (int column = 0; column < TableColumns; ++column)
        cells.append("\\b\n" + rtfEscapeBytes(headings.value(column)) + "\\b0\n");
    return cells;
}

// A channel's cells, or four empty ones when the output has none.
QList<QByteArray> channelCells(const QStringList& channel)
{
    QList<QByteArray> cells;
    for (int column = 0; column < TableColumns; ++column)
        cells.append(RtfFrame::cellText(channel.value(column)));
    return cells;
}

} // namespace

QByteArray digigramProtocolRtf(const DigigramProtocolInput& in)
{
    RtfFrame frame;
    frame.protocolHead(in, RtfFrame::AuxLine::HeaderLine);

    const QList<int> edges = tableEdges(in.columnWidths);
    frame.tableStart();
    frame.row(edges, headingCells(in.headings));
    frame.row(edges, channelCells(in.channels[0]));
    frame.row(edges, channelCells(in.channels[1]));
    frame.tableEnd("}\\pard\n");

    // Both charts centred, one paragraph each, whatever was chosen.
    frame.raw("\\sa300\\par\\sa0\\li0\\qc");
    frame.raw(DigigramPictureMarkers[0].toLatin1() + "\\par" + DigigramPictureMarkers[1].toLatin1());
    frame.raw("\\sa300\\par\\sa0\\li0");
    frame.raw(in.discreteTable);
    frame.dateLine(in.testTimeWord, in.when);
    return frame.bytes();
}

#include "waveforms/ComplexProtocol.h"

#include "common/RtfEscape.h"

namespace {

// The mode grid's columns: number, name, type, time, DIn1 .. DIn4.
constexpr int GridColumns = 8;
constexpr int FirstStopColumn = 4;

// The cells' right edges: the grid's widths summed column by column.
QList<int> tableEdges(const QList<int>& widths)
{
    QList<int> edges;
    int edge = 0;
    for (int column = 0; column < GridColumns; ++column) {
        edge += widths.value(column) * ComplexGridTwips;
        edges.append(edge);
    }
    return edges;
}

QList<QByteArray> headingCells(const QStringList& headings)
{
    QList<QByteArray> cells;
    for (int column = 0; column < GridColumns; ++column)
        cells.append(RtfFrame::cellText(headings.value(column)));
    return cells;
}

// A ramp's type reads as the delta sign before the kind it ramps. The sign
// is written as \uN with "\u0" as its one fallback, so a reader without
// Unicode shows nothing rather than a wrong byte.
QByteArray typeCell(const ComplexProtocolInput& in, uint8_t type)
{
    static const QByteArray delta = "\\u8710\\u0\n";
    switch (type) {
    case 0x55: return RtfFrame::cellText(in.acText);
    case 0x5A: return RtfFrame::cellText(in.dcText);
    case 0x33: return RtfFrame::cellText(in.acDcText);
    case 0xA3: return delta + RtfFrame::cellText(in.acText);
    case 0x3A: return delta + RtfFrame::cellText(in.dcText);
    case 0xAA: return RtfFrame::cellText(in.sampledText);
    default: return "???";
    }
}

QList<QByteArray> regimeCells(const ComplexProtocolInput& in, const ComplexProtocolInput::Row& row)
{
    QList<QByteArray> cells{RtfFrame::cellText(row.number), RtfFrame::cellText(row.name),
                            row.hasRegime ? typeCell(in, row.type) : QByteArray(),
                            RtfFrame::cellText(row.time)};
    for (int column = FirstStopColumn; column < GridColumns; ++column) {
        if (!row.hasRegime)
            cells.append(QByteArray());
        else
            cells.append(RtfFrame::cellText(row.stops[column - FirstStopColumn] ? QStringLiteral("+")
                                                                                 : QStringLiteral("\u2014")));
    }
    return cells;
}

} // namespace

QByteArray complexProtocolRtf(const ComplexProtocolInput& in)
{
    RtfFrame frame;
    frame.protocolHead(in);

    // Both charts centred, one paragraph each, whichever view they show.
    frame.raw("\\qc");
    frame.raw(ComplexPictureMarkers[0].toLatin1() + "\\par" + ComplexPictureMarkers[1].toLatin1());
    frame.raw("\\sa300\\par\\sa0\\li0");

    const QList<int> edges = tableEdges(in.columnWidths);
    frame.tableStart();
    frame.row(edges, headingCells(in.headings), true);
    for (const ComplexProtocolInput::Row& row : in.rows)
        frame.row(edges, regimeCells(in, row));
    // The grid always shows a row below its header, an empty one while the
    // program has no regime; so does the table.
    if (in.rows.empty())
        frame.row(edges, regimeCells(in, {}));
    frame.tableEnd("}\\pard\n");

    frame.raw("\\sa300\\par\\sa0\\li0");
    frame.raw(in.discreteTable);
    frame.dateLine(in.testTimeWord, in.when);
    return frame.bytes();
}

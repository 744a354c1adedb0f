#include "curpro/CurProProtocol.h"

#include "common/RtfEscape.h"
#include "common/RtfFrame.h"
#include "app/ProtocolRows.h"

namespace {

constexpr double Pi = 3.14159265358979323846;
// The parameter tables stand indented under the header, as the header does.
constexpr int TableIndent = 300;
// Twips per pixel of the printed grids' columns.
constexpr int CharacteristicTwips = 15;
constexpr int PointTwips = 20;
constexpr int FieldTwips = 20;

const QByteArray ParagraphAfterBlock = "\\sa300\\par\\sa0\\li0";
const QByteArray TableEnd = "}\\pard\n";

// A bold label cell: "\b LF label\b0 LF".
QByteArray labelCell(const QString& label)
{
    return "\\b\n" + rtfEscapeBytes(label) + "\\b0\n";
}

// A parameter table of two rows, labels over values, each cell as wide as
// its field on the screen; decimals per field, 5 significant digits.
void parameterTable(RtfFrame& frame, const QList<CurProProtocolField>& fields, const QList<double>& values,
                    const QList<int>& decimals)
{
    QList<int> edges;
    QList<QByteArray> labels;
    QList<QByteArray> numbers;
    int edge = TableIndent;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        edge += fields[i].width * FieldTwips;
        edges.append(edge);
        labels.append(labelCell(fields[i].label));
        numbers.append(RtfFrame::cellNumber(values[i], 5, decimals[i]));
    }
    frame.tableStart();
    frame.row(edges, labels, false, RelayProtocol::IndentedRow);
    frame.row(edges, numbers, false, RelayProtocol::IndentedRow);
    frame.tableEnd(TableEnd);
}

// A grid printed row by row, the header row bold, centred on the page.
void gridTable(RtfFrame& frame, const CurProProtocolGrid& grid, int twipsPerPixel)
{
    QList<int> edges;
    int edge = 0;
    for (const int width : grid.columnWidths) {
        edge += width * twipsPerPixel;
        edges.append(edge);
    }
    frame.tableStart();
    bool header = true;
    for (const QStringList& row : grid.rows) {
        QList<QByteArray> cells;
        for (qsizetype column = 0; column < edges.size(); ++column)
            cells.append(RtfFrame::cellText(row.value(column)));
        frame.row(edges, cells, header);
        header = false;
    }
    frame.tableEnd(TableEnd);
}

} // namespace

QByteArray curProProtocolRtf(const CurProProtocolInput& in)
{
    RtfFrame frame;
    frame.protocolHead(in);

    const CurProProtocolField& u = in.voltage[0];
    const CurProProtocolField& phi = in.voltage[1];
    const CurProProtocolField& f = in.voltage[2];
    parameterTable(frame, {u, phi, f}, {u.value, phi.value * 180.0 / Pi, f.value}, {2, 2, 2});

    frame.raw("\\sb300\\sa100\\li300\\b\n" + rtfEscapeBytes(in.preFaultCaption) + ":\\b0\\par\\sb0\\sa0\\li0");
    const CurProProtocolField& istart = in.preFault[0];
    const CurProProtocolField& tstart = in.preFault[1];
    parameterTable(frame, {istart, tstart}, {istart.value, tstart.value}, {3, 2});
    frame.raw(ParagraphAfterBlock);

    frame.pictureMarker();
    gridTable(frame, in.characteristics, CharacteristicTwips);
    frame.raw(ParagraphAfterBlock);
    gridTable(frame, in.points, PointTwips);
    frame.dateLine(in.testTimeWord, in.when);
    return frame.bytes();
}

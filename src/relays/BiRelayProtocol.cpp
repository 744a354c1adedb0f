#include "relays/BiRelayProtocol.h"

#include "app/SharedTexts.h"
#include "common/RtfEscape.h"
#include "common/RtfFrame.h"
#include "relays/BiRelayModuleSettings.h"
#include "relays/TFormBiRelay.h"

#include <algorithm>

namespace {

using namespace RelayProtocol;

// The increment sign of the ramp and dwell labels, a fixed text no language
// file changes.
const QByteArray Increment = QByteArrayLiteral("\\u8710\\u0\n");

int kindOf(const BiRelayProtocolInput& in)
{
    return RelayFields::clampCurrentKind(in.c);
}

QList<RelayHeaderLine> parameterLines(const BiRelayProtocolInput& in, const SharedTexts& shared)
{
    const BiRelayModuleSettingsRead s(in.settings);
    const int c = kindOf(in);
    const QByteArray volts = nbsp() + rtfEscapeBytes(shared.V);
    const QByteArray seconds = nbsp() + rtfEscapeBytes(shared.sec);

    // Only the kind of current: the window has no relay kind.
    QList<RelayHeaderLine> lines{kindLines(in).first()};
    // DC has no frequency.
    if (c == 1)
        lines.append({rtfEscapeBytes(in.fnomCaption), number(s.frequency(), 5, 2) + nbsp() + rtfEscapeBytes(shared.Hz)});
    lines.append({rtfEscapeBytes(in.unomCaption), number(s.nominal(c), 4, 2) + volts});
    lines.append({rtfEscapeBytes(shared.Diapason),
                  number(s.ramp(c, 0), 5, 2) + rtfEscapeBytes(QString(QChar(0x2014))) + number(s.ramp(c, 1), 5, 2)
                      + volts});
    lines.append({Increment + rtfEscapeBytes(shared.U), number(s.ramp(c, 2), 5, 2) + volts});
    lines.append({Increment + rtfEscapeBytes(shared.T + shared.sr), number(s.dwell(c, 0), 6, 2) + seconds});
    lines.append({Increment + rtfEscapeBytes(shared.T + shared.vz), number(s.dwell(c, 1), 6, 2) + seconds});
    lines += auxLines(in, shared);
    return lines;
}

// The grid's columns: as many as its widest row or its laid-out widths.
QList<int> gridColumns(const BiRelayProtocolInput& in)
{
    qsizetype count = in.columnWidths.size();
    for (const QStringList& row : in.grid)
        count = std::max(count, row.size());
    QList<int> columns;
    for (int col = 0; col < int(count); ++col)
        columns.append(col);
    return columns;
}

// Uср, Tср, Uвз and Tвз of the selected kind under the columns of their
// coil and quantity; one cell per column.
QList<QByteArray> settingsRow(const BiRelayProtocolInput& in, const SharedTexts& shared, qsizetype columns)
{
    const BiRelayModuleSettingsRead s(in.settings);
    const int c = kindOf(in);
    QList<QByteArray> cells{RtfFrame::cellText(shared.Sets)};
    for (int coil = 0; coil < 2; ++coil)
        cells << number(s.coilVoltage(c, coil), 5, 2) << number(s.time(c, coil), 6, 4);
    cells.resize(columns);
    return cells;
}

} // namespace

QByteArray buildBiRelayProtocol(const BiRelayProtocolInput& in, const SharedTexts& shared)
{
    RtfFrame frame;
    writeHead(frame, in, shared);
    frame.raw(headerBlock(parameterLines(in, shared)));
    frame.endOfHeader();

    const QList<int> columns = gridColumns(in);
    const QList<int> edges = tableEdges(columns, in.columnWidths);
    frame.tableStart();
    gridRows(frame, in, columns, edges);
    frame.row(edges, settingsRow(in, shared, columns.size()));
    frame.tableEnd("}\\pard");

    frame.dateLine(shared.TestTime, in.when);
    return frame.bytes();
}

BiRelayProtocolInput biRelayProtocolInput(const TFormBiRelay& window, const QDateTime& when)
{
    BiRelayProtocolInput in;
    RelayProtocol::readCommon(in, window, when);
    // The kind and settings the grid's results were measured under.
    const RelayResultBasis basis = window.resultBasis();
    in.c = basis.c;
    in.settings = basis.settings;
    in.fnomCaption = window.caption(QStringLiteral("LabeledEditFnom"));
    in.unomCaption = window.caption(QStringLiteral("LabeledEditUnom"));
    return in;
}

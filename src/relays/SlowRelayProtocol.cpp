/*
 * Builds the delayed relay's protocol as an RTF document in two phases: slowRelayProtocolInput
 * copies what is needed out of the window, and buildSlowRelayProtocol formats that copy without
 * touching the window. The parameter lines go into the header, followed by the result table and
 * the date. One list of printed columns drives the table edges, the result rows and the settings
 * row, so their cells stay aligned when stages are left out.
 */
#include "relays/SlowRelayProtocol.h"

#include "app/SharedTexts.h"
#include "common/RtfEscape.h"
#include "common/RtfFrame.h"
#include "relays/TFormSlowRelays.h"

namespace {

using namespace RelayProtocol;

// The frequency relay is tested on AC whatever the kind selector held.
int kindOfCurrent(const SlowRelayProtocolInput& in)
{
    return RelayFields::clampRelayKind(in.r) == 2 ? 1 : RelayFields::clampCurrentKind(in.c);
}

// Start, end and step of the tested quantity.
struct Ramp {
    double start = 0.0;
    double end = 0.0;
    double step = 0.0;
};

// A frequency ramp takes its three values from every second element of Freq. Otherwise the first
// index of the level array selects start, end or step and the second the channel; r is 0 or 1
// there because 2 has already returned, which keeps it within the two columns.
Ramp rampOf(const RelayModuleSettings& s, int c, int r)
{
    if (r == 2)
        return {s.Freq[0], s.Freq[2], s.Freq[4]};
    const double (&levels)[3][2] = c == 0 ? s.DcLevel : s.AcLevel;
    return {levels[0][r], levels[1][r], levels[2][r]};
}

// The order of the appends is the printed order, and a stage that was not ticked contributes no
// line of its own. The kinds are clamped first because they index the settings arrays.
QList<RelayHeaderLine> parameterLines(const SlowRelayProtocolInput& in, const SharedTexts& shared)
{
    const RelayModuleSettings& s = in.settings;
    const int r = RelayFields::clampRelayKind(in.r);
    const int c = kindOfCurrent(in);
    const int d = levelDecimals(r);
    const QByteArray unit = nbsp() + rtfEscapeBytes(unitOf(shared, r));
    const QByteArray seconds = nbsp() + rtfEscapeBytes(shared.sec);
    const Ramp ramp = rampOf(s, c, r);

    QList<RelayHeaderLine> lines = kindLines(in);
    // The frequency relay's field holds its test voltage; DC has no frequency.
    if (r == 2)
        lines.append({rtfEscapeBytes(in.ufCaption), number(s.AcLevel[0][0], 5, 2) + nbsp() + rtfEscapeBytes(shared.V)});
    else if (c == 1)
        lines.append({rtfEscapeBytes(in.ufCaption), number(s.Freq[r], 5, 2) + nbsp() + rtfEscapeBytes(shared.Hz)});
    lines.append({rtfEscapeBytes(in.nominalCaption), number(s.Nominal[c][r], 4, d) + unit});
    lines.append({rtfEscapeBytes(shared.Diapason),
                  number(ramp.start, 5, d) + rtfEscapeBytes(QString(QChar(0x2014))) + number(ramp.end, 5, d) + unit});
    // Both ramp stages share one step size, so a single line covers them if either was ticked.
    if (in.stages[0] || in.stages[1])
        lines.append({rtfEscapeBytes(shared.DeltaSign + letterOf(shared, r)), number(ramp.step, 5, d) + unit});
    // The dwell per step, unlike the step size, is separate for pick-up and drop-out, so each
    // ticked stage gets its own line.
    for (int stage = 0; stage < 2; ++stage) {
        if (!in.stages[stage])
            continue;
        const QString label = shared.DeltaSign + shared.T + (stage == 0 ? shared.sr : shared.vz);
        lines.append({rtfEscapeBytes(label), number(s.StepTime[c][r][stage], 6, 2) + seconds});
    }
    if (in.stages[2])
        lines.append({rtfEscapeBytes(in.pulseCaption), number(s.PulseTime[c][r], 7, 4) + seconds});
    lines += auxLines(in, shared);
    return lines;
}

// The settings row: the value and time settings under their stages'
// columns; the surge/dip column has no setting.
QList<QByteArray> settingsRow(const SlowRelayProtocolInput& in, const SharedTexts& shared, const QList<int>& columns)
{
    const int r = RelayFields::clampRelayKind(in.r);
    const int c = kindOfCurrent(in);
    RelayModuleSettings s = in.settings;
    QList<QByteArray> cells;
    // Integer division maps a column to its stage: value columns 1 and 3 give 0 and 1 by col / 2,
    // time columns 2 and 4 give 0 and 1 by col / 2 - 1. The surge column gets an empty cell so
    // that the row has as many cells as there are columns.
    for (const int col : columns) {
        if (col == 0)
            cells.append(RtfFrame::cellText(shared.Sets));
        else if (col == 1 || col == 3)
            cells.append(number(s.setting(c, r, col / 2), 5, levelDecimals(r)));
        else if (col == 2 || col == 4)
            cells.append(number(s.TimeSetting[c][r][col / 2 - 1], 6, 4));
        else
            cells.append(QByteArray());
    }
    return cells;
}

} // namespace

QList<int> slowRelayPrintedColumns(const bool stages[3])
{
    // Columns are added in ascending order and keep their grid numbers, so gaps are normal:
    // pick-up and surge without drop-out give 0, 1, 2, 5.
    QList<int> columns{0};
    if (stages[0])
        columns << 1 << 2;
    if (stages[1])
        columns << 3 << 4;
    if (stages[2])
        columns << 5;
    return columns;
}

QByteArray buildSlowRelayProtocol(const SlowRelayProtocolInput& in, const SharedTexts& shared)
{
    // The calls follow the document's layout: everything for the header has to be written before
    // endOfHeader, and the rows between tableStart and tableEnd.
    RtfFrame frame;
    writeHead(frame, in, shared);
    frame.raw(headerBlock(parameterLines(in, shared)));
    frame.endOfHeader();

    const QList<int> columns = slowRelayPrintedColumns(in.stages);
    const QList<int> edges = tableEdges(columns, in.columnWidths);
    frame.tableStart();
    gridRows(frame, in, columns, edges);
    frame.row(edges, settingsRow(in, shared, columns));
    frame.tableEnd("}\\pard");

    frame.dateLine(shared.TestTime, in.when);
    return frame.bytes();
}

SlowRelayProtocolInput slowRelayProtocolInput(const TFormSlowRelays& window, const QDateTime& when)
{
    SlowRelayProtocolInput in;
    readCommon(in, window, when);
    // The results in the grid with the kinds, settings and stages they were
    // measured under, and the captions the fields have for that kind.
    const RelayResultBasis basis = window.resultBasis();
    // The kinds come from the result basis, not from the window's selectors, so switching the
    // relay kind after a run does not relabel its results. The captions below use basis.r for the
    // same reason.
    in.c = basis.c;
    in.r = basis.r;
    for (int stage = 0; stage < 3; ++stage)
        in.stages[stage] = basis.stageTicked(stage);
    in.ufCaption = window.ufCaptionOf(basis.r);
    in.nominalCaption = window.letterText(basis.r) + sharedTexts().nom;
    in.pulseCaption = window.caption(QStringLiteral("LabeledEditPike"));
    in.settings = basis.settings;
    return in;
}

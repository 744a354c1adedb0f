/*
 * Builds the RTF protocol of a simple-relay test in two stages. simpleRelayProtocolInput() first
 * gathers what is to be shown from the window, and buildSimpleRelayProtocol() then writes it
 * without touching the window: head, test conditions, result table, date line. The ticked stages
 * decide which condition lines and which result columns appear. The frame is filled in document
 * order, so the calls on it cannot be rearranged.
 */
#include "relays/SimpleRelayProtocol.h"

#include "app/SharedTexts.h"
#include "relays/TFormSimpleRelays.h"
#include "common/RtfEscape.h"
#include "common/RtfFrame.h"

#include <QCheckBox>
#include <QLineEdit>

namespace {

using namespace RelayProtocol;

QList<RelayHeaderLine> conditionLines(const SimpleRelayProtocolInput& in, const SharedTexts& shared,
                                      const SimpleRelayTexts& texts)
{
    const RelayModuleSettings& s = in.settings;
    // Both kinds index the settings arrays below, so they are clamped before first use.
    const int c = RelayFields::clampCurrentKind(in.c);
    const int r = RelayFields::clampRelayKind(in.r);
    const QByteArray unit = nbsp() + rtfEscapeBytes(unitOf(shared, r));
    const QString letter = letterOf(shared, r);
    // setting() is called on this copy, which leaves the caller's input untouched.
    RelayModuleSettings copy = s;

    QList<RelayHeaderLine> lines = kindLines(in);
    // The quantity held constant is printed here. A frequency relay is tested at a fixed voltage,
    // the other relays on AC at a fixed frequency, and a DC test has neither line.
    if (r == 2)
        lines.append({rtfEscapeBytes(texts.Voltage), number(s.AcLevel[0][0], 5, 2) + nbsp() + rtfEscapeBytes(shared.V)});
    else if (c == 1)
        lines.append({rtfEscapeBytes(texts.Frequency), number(s.Freq[r], 5, 2) + nbsp() + rtfEscapeBytes(shared.Hz)});

    // The range and its ramp time matter only to the value stages. The two ends are the same
    // levels that SimpleRelayLevels::rampLevel() gives for k 0 and 1, which is why the frequency
    // case takes elements 0 and 2.
    if (in.stages[0] || in.stages[1]) {
        double start = 0.0;
        double end = 0.0;
        if (r == 2) {
            start = s.Freq[0];
            end = s.Freq[2];
        } else if (c == 0) {
            start = s.DcLevel[0][r];
            end = s.DcLevel[1][r];
        } else {
            start = s.AcLevel[0][r];
            end = s.AcLevel[1][r];
        }
        const int d = levelDecimals(r);
        lines.append({rtfEscapeBytes(shared.Diapason), number(start, 5, d) + rtfEscapeBytes(QString(QChar(0x2014)))
                                           + number(end, 5, d) + unit});
        lines.append({rtfEscapeBytes(texts.TimeOfChange), number(s.RampTime[c][r], 6, 2) + nbsp() + rtfEscapeBytes(shared.sec)});
    }
    // The time-stage levels are multiples of the pick-up: without a measured
    // pick-up in the row, the reader needs the setting they were built from.
    if (!in.stages[0] && (in.stages[2] || in.stages[3])) {
        lines.append({rtfEscapeBytes(letter + shared.sr), number(copy.setting(c, r, 0), 5, levelDecimals(r)) + unit});
    }

    // Names the quantity the time-stage factors multiply: the nominal value when it is checked,
    // else the pick-up.
    const QString base = in.nominalChecked ? in.nominalCaption : in.pickUpCaption;
    // t is 0 for the operate time and 1 for the reset time, and the matching marks are stages 2
    // and 3. Each line shows the factor before the step and the one after it; \~ is RTF's
    // non-breaking space, which keeps the pair on one line.
    for (int t = 0; t < 2; ++t) {
        if (!in.stages[2 + t])
            continue;
        const QByteArray label = rtfEscapeBytes((t == 0 ? in.operateTimeCaption : in.resetTimeCaption)
                                                + QLatin1Char(' ') + texts.For)
                                 + nbsp() + rtfEscapeBytes(letter);
        lines.append({label, number(s.PreFactor[c][r][t], 4, 2) + "\\~->\\~" + number(s.StepFactor[c][r][t], 4, 2)
                                 + nbsp() + rtfEscapeBytes(base)});
    }
    // Without this value the reader could not turn factors of the nominal into levels.
    if (in.nominalChecked)
        lines.append({rtfEscapeBytes(in.nominalCaption), number(s.Nominal[c][r], 4, levelDecimals(r)) + unit});
    lines += auxLines(in, shared);
    return lines;
}

void resultTable(RtfFrame& frame, const SimpleRelayProtocolInput& in, const SharedTexts& shared)
{
    const RelayModuleSettings& s = in.settings;
    const int c = RelayFields::clampCurrentKind(in.c);
    const int r = RelayFields::clampRelayKind(in.r);
    // The same columns and edges serve the result rows and the settings row, so the two stay
    // aligned.
    const QList<int> columns = simpleRelayPrintedColumns(in.stages);
    const QList<int> edges = tableEdges(columns, in.columnWidths);

    frame.tableStart();
    gridRows(frame, in, columns, edges);

    RelayModuleSettings copy = s;
    QList<QByteArray> settingsRow;
    for (const int col : columns) {
        // Column numbers are one higher than the result index, as column 0 is the row caption.
        // Columns 1 and 2 therefore take settings 0 and 1, and columns 4 and 5 take time settings
        // 0 and 1.
        switch (col) {
        case 0:
            settingsRow.append(RtfFrame::cellText(shared.Sets));
            break;
        case 1:
        case 2:
            settingsRow.append(number(copy.setting(c, r, col - 1), 5, levelDecimals(r)));
            break;
        case 3:
            settingsRow.append(number(s.ReturnRatio[c][r], 4, 3));
            break;
        default:
            settingsRow.append(number(s.TimeSetting[c][r][col - 4], 6, 4));
            break;
        }
    }
    frame.row(edges, settingsRow);
    frame.tableEnd("}\\pard");
}

} // namespace

SimpleRelayTexts& simpleRelayTexts()
{
    // One object for the whole program, created at the first call; a change made through the
    // reference shows in every later protocol that is given it.
    static SimpleRelayTexts texts;
    return texts;
}

QList<int> simpleRelayPrintedColumns(const bool stages[4])
{
    // The caption column is always present. With only the drop-out stage unticked the list is 0,
    // 1, 4, 5, since the ratio needs both value stages.
    QList<int> columns{0};
    if (stages[0])
        columns.append(1);
    if (stages[1])
        columns.append(2);
    if (stages[0] && stages[1])
        columns.append(3);
    if (stages[2])
        columns.append(4);
    if (stages[3])
        columns.append(5);
    return columns;
}

QByteArray buildSimpleRelayProtocol(const SimpleRelayProtocolInput& in, const SharedTexts& shared,
                                    const SimpleRelayTexts& texts)
{
    RtfFrame frame;
    writeHead(frame, in, shared);
    frame.raw(headerBlock(conditionLines(in, shared, texts)));
    frame.endOfHeader();

    resultTable(frame, in, shared);
    frame.dateLine(shared.TestTime, in.when);
    return frame.bytes();
}

SimpleRelayProtocolInput simpleRelayProtocolInput(const TFormSimpleRelays& window, const QDateTime& when)
{
    SimpleRelayProtocolInput in;
    readCommon(in, window, when);
    // The results in the grid with the kinds, settings and marks they were
    // measured under.
    const RelayResultBasis basis = window.resultBasis();
    in.c = basis.c;
    in.r = basis.r;
    for (int stage = 0; stage < 4; ++stage)
        in.stages[stage] = basis.stageTicked(stage);
    in.nominalChecked = basis.nominal;
    in.operateTimeCaption = window.caption(QStringLiteral("LabeledEditTsr"));
    in.resetTimeCaption = window.caption(QStringLiteral("LabeledEditTvz"));
    // The captions the fields have for that kind of relay.
    const SharedTexts& t = sharedTexts();
    in.nominalCaption = window.letterText(basis.r) + t.nom;
    in.pickUpCaption = window.letterText(basis.r) + t.sr;
    in.settings = basis.settings;
    return in;
}

/*
 * Builds the time relay's test report as RTF bytes. The window is first copied into a plain input
 * struct, and the builder then works from that struct and the shared texts alone: header lines,
 * phase table, output table, input table, picture marker and date line, appended to one frame in
 * that order. The level and current-kind rules are shared with the timing diagram, so the table
 * and the drawing take their levels from the same place.
 */
#include "relays/TimeRelayProtocol.h"

#include "app/SharedTexts.h"
#include "common/RtfEscape.h"
#include "common/RtfFrame.h"
#include "app/TDFrameProgram.h"
#include "relays/TFormTimeRelay.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

namespace {

using namespace RelayProtocol;

// Cumulative right cell edges, not widths: the phase columns are 1500, 1250 and 1250 twips wide. A
// row passes one cell for each edge.
const QList<int> PhaseEdges{1500, 2750, 4000};
const QList<int> OutputEdges{500, 1000, 3000, 4250, 5500};
// Grid pixels to twips.
constexpr int TwipsPerPixel = 15;

QByteArray stateMark(bool active)
{
    // 0x2014 is the em dash, the same sign the debounce rows use for an inactive input.
    return RtfFrame::cellText(active ? QStringLiteral("+") : QString(QChar(0x2014)));
}

// The nominal line: a frequency relay's fixed voltage, an AC relay's
// frequency; a DC relay has none.
QList<RelayHeaderLine> nominalLines(const TimeRelayProtocolInput& in, const SharedTexts& shared)
{
    const int r = RelayFields::clampRelayKind(in.r);
    const RelayModuleSettings& s = in.settings;
    const QByteArray label = rtfEscapeBytes(in.nominalCaption);
    // Tested before the current kind, which reads as AC for a frequency relay too; in the other
    // order it would print a frequency in Hz instead of its voltage.
    if (r == 2)
        return {{label, number(s.AcLevel[0][0], 5, 2) + nbsp() + rtfEscapeBytes(shared.V)}};
    // Only r 0 or 1 gets here, so this is Freq[0] for a voltage relay and Freq[1] for a current
    // relay.
    if (TimeRelayReport::kindOfCurrent(in) == 1)
        return {{label, number(s.Freq[r], 5, 2) + nbsp() + rtfEscapeBytes(shared.Hz)}};
    return {};
}

void phaseTable(RtfFrame& frame, const TimeRelayProtocolInput& in, const SharedTexts& shared)
{
    const int r = RelayFields::clampRelayKind(in.r);
    const int d = levelDecimals(r);
    frame.tableStart();
    frame.row(PhaseEdges, {QByteArray(), headingWithUnit(letterOf(shared, r), unitOf(shared, r)),
                           headingWithUnit(shared.T, shared.sec)},
              false, IndentedRow);
    const QString names[2] = {shared.Initial, shared.Final};
    for (int p = 0; p < 2; ++p)
        frame.row(PhaseEdges, {RtfFrame::boldRun(names[p]), number(TimeRelayReport::level(in, p), 5, d),
                               number(in.settings.PhaseTime[p], 6, 2)},
                  false, IndentedRow);
    frame.tableEnd("}\\pard\n");
}

// Every output has its row, ticked or not: the table is the program sent.
void outputTable(RtfFrame& frame, const TimeRelayProtocolInput& in, const SharedTexts& shared)
{
    const RelayModuleSettings& s = in.settings;
    frame.raw(tableTitle(rtfEscapeBytes(in.outputsCaption)));
    frame.tableStart();
    frame.row(OutputEdges, {RtfFrame::cellText(shared.Sharp), QByteArray(), RtfFrame::cellText(in.nameCaption),
                            RtfFrame::cellText(in.tsrCaption), RtfFrame::cellText(in.tvzCaption)},
              true);
    for (int n = 0; n < 4; ++n) {
        const TimeRelayChannel& out = in.outputs[size_t(n)];
        // The newline after the bold control word ends it and prints nothing, so the mark that
        // follows is not taken for part of the word.
        frame.row(OutputEdges, {QByteArray::number(n + 1), "\\b\n" + stateMark(out.startState) + "\\b0",
                                RtfFrame::cellText(out.name), number(s.OutputDelay[n], 8, 4),
                                number(s.OutputLength[n], 8, 4)});
    }
    frame.tableEnd("}\\pard\n");
}

int columnWidth(const TimeRelayProtocolInput& in, int col)
{
    // A column the width list does not reach counts as 0, so its right edge falls on the one
    // before it.
    return col < in.columnWidths.size() ? in.columnWidths[col] : 0;
}

// The names of the ticked inputs over their state and time columns, then
// the result grid in those columns.
void inputTable(RtfFrame& frame, const TimeRelayProtocolInput& in)
{
    frame.raw(tableTitle(rtfEscapeBytes(in.inputsCaption)));
    frame.tableStart();

    QList<int> nameEdges;
    QList<QByteArray> names;
    int edge = 0;
    for (int k = 0; k < 4; ++k) {
        if (!in.inputs[size_t(k)].ticked)
            continue;
        // A name cell spans its input's state and time columns, 2k and 2k + 1. With widths of 40
        // and 80 pixels the first ticked input ends at 120 x 15 = 1800 twips; an unticked one adds
        // nothing, so later inputs move left.
        edge += (columnWidth(in, 2 * k) + columnWidth(in, 2 * k + 1)) * TwipsPerPixel;
        nameEdges.append(edge);
        names.append(RtfFrame::cellText(in.inputs[size_t(k)].name));
    }
    frame.row(nameEdges, names);

    const QList<int> columns = TimeRelayReport::inputColumns(in);
    QList<int> edges;
    // Summed again from the left, now column by column over the same widths, so each time column
    // ends exactly under its input's name cell.
    edge = 0;
    for (const int col : columns) {
        edge += columnWidth(in, col) * TwipsPerPixel;
        edges.append(edge);
    }
    gridRows(frame, in, columns, edges);
    frame.tableEnd("}\\pard\\par\n");
}

} // namespace

namespace TimeRelayReport {

int kindOfCurrent(const TimeRelayProtocolInput& in)
{
    return RelayFields::clampRelayKind(in.r) == 2 ? 1 : RelayFields::clampCurrentKind(in.c);
}

double level(const TimeRelayProtocolInput& in, int p)
{
    const int r = RelayFields::clampRelayKind(in.r);
    const RelayModuleSettings& s = in.settings;
    if (r == 2)
        return s.Freq[2 * p];
    // Indexed by phase, then by relay kind: the final level of a DC current relay is
    // DcLevel[1][1].
    return kindOfCurrent(in) == 0 ? s.DcLevel[p][r] : s.AcLevel[p][r];
}

QList<int> inputColumns(const TimeRelayProtocolInput& in)
{
    QList<int> columns;
    // Inputs 1 and 3 ticked give columns 0, 1, 4, 5; with none ticked the list is empty.
    for (int k = 0; k < 4; ++k)
        if (in.inputs[size_t(k)].ticked)
            columns << 2 * k << 2 * k + 1;
    return columns;
}

} // namespace TimeRelayReport

QByteArray buildTimeRelayProtocol(const TimeRelayProtocolInput& in, const SharedTexts& shared)
{
    RtfFrame frame;
    writeHead(frame, in, shared);
    // For a DC relay the nominal group is an empty list and adds no line to the block.
    frame.raw(headerBlock(kindLines(in) + auxLines(in, shared) + nominalLines(in, shared)));
    frame.endOfHeader();

    phaseTable(frame, in, shared);
    outputTable(frame, in, shared);
    inputTable(frame, in);

    // Paragraph spacing in twips, 300 before and 100 after, set ahead of the marker so that it
    // applies where the picture goes.
    frame.raw("\\sb300\\sa100\n");
    frame.pictureMarker();
    frame.dateLine(shared.TestTime, in.when);
    return frame.bytes();
}

TimeRelayProtocolInput timeRelayProtocolInput(const TFormTimeRelay& window, const QDateTime& when)
{
    TimeRelayProtocolInput in;
    readCommon(in, window, when);
    // The results with the kinds, settings, tick marks and names they were
    // measured under.
    const RelayResultBasis basis = window.resultBasis();
    in.c = basis.c;
    in.r = basis.r;
    in.settings = basis.settings;
    // Asked for the relay kind of the results, not the one now selected, so the caption fits the
    // nominal value printed beside it.
    in.nominalCaption = window.ufCaptionOf(basis.r);
    const TFormTimeRelay::Channels channels = window.channelsShown();
    for (size_t i = 0; i < 4; ++i) {
        in.outputs[i] = {channels.outputTicked[i], channels.outputNames[i], window.DOutStartState[i]};
        in.inputs[i] = {channels.inputTicked[i], channels.inputNames[i], window.DInStartState[i]};
    }
    in.results = window.DInResults;
    in.outputsCaption = window.GroupBoxDOut->title();
    in.nameCaption = window.LabelNameDOut->text();
    in.tsrCaption = window.LabelTsr->text();
    in.tvzCaption = window.LabelTvz->text();
    // The input table carries the title manual control gives its inputs.
    in.inputsCaption = window.DInTableTitle;
    // The box is found by its object name; if the window or the box does not exist, the title set
    // above stays.
    if (ManualProgramFrame)
        if (const auto* group = ManualProgramFrame->findChild<QGroupBox*>(QStringLiteral("GroupBoxDIn")))
            in.inputsCaption = group->title();
    in.inputNo = window.DInNo;
    in.outputNo = window.DOutNo;
    return in;
}

/*
 * Builds the hold relay's printable report as RTF. holdRelayProtocolInput first gathers the
 * window's texts, grid and measured settings into a HoldRelayProtocolInput; buildHoldRelayProtocol
 * then works from that and the shared texts alone, adding header, settings table, dwell lines,
 * result tables and date to one RtfFrame in document order. The HoldRelayReport helpers hold the
 * quantity and winding count to their ranges and choose grid columns, and the table builders rely
 * on them instead of the raw fields.
 */
#include "relays/HoldRelayProtocol.h"

#include "app/SharedTexts.h"
#include "common/RtfEscape.h"
#include "common/RtfFrame.h"
#include "relays/HoldRelayModuleSettings.h"
#include "relays/TFormHoldRelay.h"

#include <QLabel>

#include <algorithm>

namespace {

using namespace RelayProtocol;
using namespace HoldRelayReport;

// Five edges for the five cells of a settings row: heading, nominal, start, end and step. A cell
// added there needs an edge here.
const QList<int> SettingsEdges{1000, 2250, 3500, 4750, 6000};

// The columns the grid has now: hold-winding columns come with the run.
int gridColumnCount(const HoldRelayProtocolInput& in)
{
    // Rows may differ in length, so the widest one counts. An empty grid gives 0, and holdColumns
    // then falls back to the number column.
    qsizetype columns = 0;
    for (const QStringList& row : in.grid)
        columns = std::max(columns, row.size());
    return int(columns);
}

QList<RelayHeaderLine> connectionLines(const HoldRelayProtocolInput& in, const SharedTexts& shared)
{
    // The count printed is the clamped one, so it agrees with the number of hold tables that
    // follow.
    QList<RelayHeaderLine> lines{{rtfEscapeBytes(in.relayKindLabel), rtfEscapeBytes(in.relayKindItem)},
                                 {rtfEscapeBytes(in.dOutCountLabel), QByteArray::number(windings(in))}};
    return lines + auxLines(in, shared);
}

// Nominal, start, end and step of both quantities, the voltage first
// whichever drives the work winding.
void settingsTable(RtfFrame& frame, const HoldRelayProtocolInput& in, const SharedTexts& shared)
{
    const HoldRelayModuleSettingsRead s(in.settings);
    frame.tableStart();
    frame.row(SettingsEdges,
              {QByteArray(), RtfFrame::cellText(shared.Nominal), RtfFrame::cellText(shared.Initial),
               RtfFrame::cellText(shared.Final), RtfFrame::cellText(shared.DeltaSign)},
              true, IndentedRow);
    // x is the quantity itself, 0 voltage and 1 current, not work and hold; in.q plays no part in
    // this table.
    for (int x = 0; x < 2; ++x) {
        const int d = levelDecimals(x);
        frame.row(SettingsEdges,
                  {headingWithUnit(letterOf(shared, x), unitOf(shared, x)), number(s.nominal(x), 4, d),
                   number(s.ramp(0, x), 5, d), number(s.ramp(1, x), 5, d), number(s.ramp(2, x), 5, d)},
                  false, IndentedRow);
    }
    // Closes the table's group, resets the paragraph and indents what follows, which the dwell
    // lines come under. The result tables end without that indent.
    frame.tableEnd("}\\pard\\li300\n");
}

// The dwell of every ramp, whichever stages are ticked.
QList<RelayHeaderLine> dwellLines(const HoldRelayProtocolInput& in, const SharedTexts& shared)
{
    const HoldRelayModuleSettingsRead s(in.settings);
    // The first two dwells belong to the work quantity and the third to the hold quantity, which
    // has no release and so uses slot 0.
    const int q = workQuantity(in);
    const int h = holdQuantity(in);
    const QByteArray seconds = nbsp() + rtfEscapeBytes(shared.sec);
    const QString dt = shared.DeltaSign + shared.T;
    return {{rtfEscapeBytes(dt + shared.sr), number(s.dwell(q, 0), 6, 2) + seconds},
            {rtfEscapeBytes(dt + in.ot), number(s.dwell(q, 1), 6, 2) + seconds},
            {rtfEscapeBytes(dt + in.ud), number(s.dwell(h, 0), 6, 2) + seconds}};
}

// The grid's rows in the table's columns, closed by the settings row.
void resultTable(RtfFrame& frame, const HoldRelayProtocolInput& in, const SharedTexts& shared,
                 const QByteArray& title, const QList<int>& columns, const QList<QByteArray>& settings)
{
    frame.raw(tableTitle(title));
    frame.tableStart();
    const QList<int> edges = tableEdges(columns, in.columnWidths);
    gridRows(frame, in, columns, edges);
    // The caption fills the number column, so settings must hold exactly one cell fewer than
    // columns, in the same order.
    frame.row(edges, QList<QByteArray>{RtfFrame::cellText(shared.Sets)} + settings);
    frame.tableEnd("}\\pard");
}

void workTable(RtfFrame& frame, const HoldRelayProtocolInput& in, const SharedTexts& shared)
{
    const HoldRelayModuleSettingsRead s(in.settings);
    const int q = workQuantity(in);
    QList<QByteArray> settings;
    // Walks the stages in the order of workColumns and adds value before time, so each setting
    // stands under its results. With release alone ticked the columns are 0, 3 and 4, and the row
    // holds just the release value and time.
    for (int stage = 0; stage < 2; ++stage)
        if (in.stages[stage])
            settings << number(s.setting(stage, q), 5, levelDecimals(q)) << number(s.time(q, stage), 6, 4);
    resultTable(frame, in, shared, rtfEscapeBytes(in.WorkWinding), workColumns(in.stages), settings);
}

// Every hold winding is held to the same setting.
void holdTable(RtfFrame& frame, const HoldRelayProtocolInput& in, const SharedTexts& shared, int k)
{
    const HoldRelayModuleSettingsRead s(in.settings);
    const int h = holdQuantity(in);
    QByteArray title = rtfEscapeBytes(in.HoldWinding);
    // A single winding needs no number; from two on the title carries k + 1, counted from 1.
    if (windings(in) > 1)
        title += nbsp() + rtfEscapeBytes(shared.Sharp) + QByteArray::number(k + 1);
    const QList<int> columns = holdColumns(k, gridColumnCount(in));
    QList<QByteArray> settings;
    // When the grid has no columns for this winding the table shrinks to the number column, and
    // setting cells would then have no column to stand in.
    if (columns.size() > 1)
        settings << number(s.holdValue(h), 5, levelDecimals(h)) << number(s.time(h, 0), 6, 4);
    resultTable(frame, in, shared, title, columns, settings);
}

} // namespace

namespace HoldRelayReport {

int workQuantity(const HoldRelayProtocolInput& in)
{
    // The result indexes two-element arrays of the settings, so a q out of range must not get
    // through: 5 becomes 1, and holdQuantity then gives 0.
    return std::clamp(in.q, 0, 1);
}

int holdQuantity(const HoldRelayProtocolInput& in)
{
    return 1 - workQuantity(in);
}

int windings(const HoldRelayProtocolInput& in)
{
    return std::clamp(in.dOutCount, 1, 4);
}

QList<int> workColumns(const bool stages[3])
{
    // Each work stage keeps its fixed column pair even when the other is unticked: release stays
    // at 3 and 4, as HoldRelayMeasure::record numbers them.
    QList<int> columns{0};
    if (stages[0])
        columns << 1 << 2;
    if (stages[1])
        columns << 3 << 4;
    return columns;
}

QList<int> holdColumns(int k, int gridColumns)
{
    // Tests the winding's last column, the time. Winding k 1 needs columns 7 and 8, so a grid of 9
    // columns shows it while one of 7 gives only the number.
    if (2 * k + 6 >= gridColumns)
        return {0};
    return {0, 2 * k + 5, 2 * k + 6};
}

} // namespace HoldRelayReport

QByteArray buildHoldRelayProtocol(const HoldRelayProtocolInput& in, const SharedTexts& shared)
{
    RtfFrame frame;
    writeHead(frame, in, shared);
    frame.raw(headerBlock(connectionLines(in, shared)));
    frame.endOfHeader();

    settingsTable(frame, in, shared);
    frame.raw(headerBlock(dwellLines(in, shared), true));
    frame.raw("\\par");

    // One ticked work stage is enough for the work table; with neither ticked it would consist of
    // row numbers alone.
    if (in.stages[0] || in.stages[1])
        workTable(frame, in, shared);
    if (in.stages[2])
        for (int k = 0; k < windings(in); ++k)
            holdTable(frame, in, shared, k);

    frame.dateLine(shared.TestTime, in.when);
    return frame.bytes();
}

HoldRelayProtocolInput holdRelayProtocolInput(const TFormHoldRelay& window, const QDateTime& when)
{
    HoldRelayProtocolInput in;
    readCommon(in, window, when);
    // Without such a label in the window, the text readCommon left stays.
    if (const auto* type = window.findChild<QLabel*>(QStringLiteral("LabelType")))
        in.relayKindLabel = type->text();
    // The results with the quantities, windings, stages and settings they
    // were measured under.
    const RelayResultBasis basis = window.resultBasis();
    // Taken from the basis, not from the window's present selection, which may have changed since
    // the run and would put the results under the wrong quantity.
    in.q = basis.r;
    in.dOutCount = window.windingsShown();
    if (window.LabelDOutCount)
        in.dOutCountLabel = window.LabelDOutCount->text();
    for (int stage = 0; stage < 3; ++stage)
        in.stages[stage] = basis.stageTicked(stage);
    // A copy, so later edits in the window do not reach a protocol already being built.
    in.settings = basis.settings;
    in.ot = window.ot;
    in.ud = window.ud;
    in.WorkWinding = window.WorkWinding;
    in.HoldWinding = window.HoldWinding;
    return in;
}

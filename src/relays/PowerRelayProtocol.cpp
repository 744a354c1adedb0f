#include "relays/PowerRelayProtocol.h"

#include "app/SharedTexts.h"
#include "common/RtfEscape.h"
#include "common/RtfFrame.h"
#include "relays/TFormPowerRelay.h"

#include <QTabWidget>

#include <algorithm>

namespace {

using namespace RelayProtocol;

// A settings cell: the field whose caption heads it and the value's format.
struct SettingsCell {
    const char* field;
    int significant;
    int decimals;
};

// The four tables in order, each with the fields of one group of the
// settings page; the labels of the input follow the same order.
const SettingsCell Nominals[] = {{"LabeledEditUnom", 5, 2}, {"LabeledEditInom", 5, 3}, {"LabeledEditFnom", 6, 2}};
const SettingsCell Angles[] = {{"LabeledEditPhi_mch", 5, 2},
                               {"LabeledEditPhi_mch_delta", 5, 2},
                               {"LabeledEditPhi_min", 5, 2},
                               {"LabeledEditPhi_max", 5, 2}};
const SettingsCell PickUps[] = {
    {"LabeledEditUsr", 5, 2}, {"LabeledEditIsr", 5, 3}, {"LabeledEditSsr", 8, 2}, {"LabeledEditKvz", 4, 3}};
const SettingsCell Times[] = {{"LabeledEditTsr", 6, 4}, {"LabeledEditTvz", 6, 4}, {"LabeledEditTper", 6, 4}};

struct SettingsTable {
    const SettingsCell* cells;
    int count;
};
const SettingsTable Tables[] = {{Nominals, 3}, {Angles, 4}, {PickUps, 4}, {Times, 3}};

const QList<int> SettingsEdges{1300, 2300, 3300, 4300};

void settingsHeading(RtfFrame& frame, const PowerRelayProtocolInput& in)
{
    frame.raw("\\sa300\\par\\b\n" + rtfEscapeBytes(in.settingsTab) + ":\\b0\\par\\sa0\\ql");
}

// Each table a bold row of labels over a row of values; angles in degrees,
// as the settings page shows them.
void settingsTables(RtfFrame& frame, const PowerRelayProtocolInput& in)
{
    int label = 0;
    for (int t = 0; t < 4; ++t) {
        const SettingsTable& table = Tables[t];
        const QList<int> edges = SettingsEdges.mid(0, table.count);
        QList<QByteArray> heads;
        QList<QByteArray> values;
        for (int c = 0; c < table.count; ++c) {
            const SettingsCell& cell = table.cells[c];
            const PowerFieldRow* row = PowerRelayFields::find(QString::fromLatin1(cell.field));
            heads.append(RtfFrame::cellText(in.labels[label++]));
            values.append(number(row ? PowerRelayFields::shown(in.settings, *row) : 0.0, cell.significant,
                                 cell.decimals));
        }
        frame.tableStart();
        frame.row(edges, heads, true, IndentedRow);
        frame.row(edges, values, false, IndentedRow);
        frame.tableEnd(t < 3 ? "}\\pard\\li300\\par" : "}\\pard\\li0\\par");
    }
}

// The result grid as shown, every row and column, centred; its rows carry
// step names rather than test numbers, so the first column is as wide as
// the screen shows it.
void resultTable(RtfFrame& frame, const PowerRelayProtocolInput& in)
{
    qsizetype columnCount = 0;
    for (const QStringList& row : in.grid)
        columnCount = std::max(columnCount, row.size());
    QList<int> columns;
    for (int col = 0; col < int(columnCount); ++col)
        columns.append(col);
    frame.tableStart();
    gridRows(frame, in, columns, tableEdges(columns, in.columnWidths, 20));
    frame.tableEnd("}\\pard");
}

} // namespace

QByteArray buildPowerRelayProtocol(const PowerRelayProtocolInput& in, const SharedTexts& shared)
{
    RtfFrame frame;
    writeHead(frame, in, shared, LeftBlockParagraph);
    frame.raw(headerBlock(auxLines(in, shared), true));
    settingsHeading(frame, in);
    settingsTables(frame, in);
    resultTable(frame, in);
    frame.dateLine(shared.TestTime, in.when);
    return frame.bytes();
}

PowerRelayProtocolInput powerRelayProtocolInput(const TFormPowerRelay& window, const QDateTime& when)
{
    PowerRelayProtocolInput in;
    readCommon(in, window, when);
    if (const int tab = window.PageControlMain->indexOf(window.TabSheetUstav); tab >= 0)
        in.settingsTab = window.PageControlMain->tabText(tab);
    int label = 0;
    for (const SettingsTable& table : Tables)
        for (int c = 0; c < table.count; ++c)
            in.labels[label++] = window.caption(QString::fromLatin1(table.cells[c].field));
    // The settings the grid's results were measured under.
    in.settings = window.powerSettingsShown();
    return in;
}

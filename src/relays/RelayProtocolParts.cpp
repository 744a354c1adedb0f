/*
 * Gathers what a relay window's protocol prints and turns it into RTF. readCommon and
 * takeMainWindowFrame each fill their own part of RelayProtocolCommon, in either order, and both
 * are needed before writeHead. The writing functions then work from that struct alone, without
 * looking at the window again, and showInReport hands the finished bytes to the main window.
 * Window texts stay plain in the struct and are escaped on writing, whereas a RelayHeaderLine
 * already holds RTF.
 */
#include "relays/RelayProtocolParts.h"

#include "app/AuxSupplyTexts.h"
#include "app/ProtocolTabs.h"
#include "app/SharedTexts.h"
#include "app/TXQ2FormMain.h"
#include "common/RtfEscape.h"
#include "common/RtfFrame.h"
#include "device/DeviceState.h"
#include "relays/RelayCellFormats.h"
#include "relays/RelayModuleTemplate.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>

namespace {

// The order is fixed by use: writeHead passes entry 4 to the info block by its index, and labels
// and values are paired by position.
const char* const ObjectFields[5] = {"LabeledEditOrganizacia", "LabeledEditStancia", "LabeledEditPrisojedinenie",
                                     "LabeledEditUstrojstvo", "LabeledEditProveriajushij"};
const char* const RelayFields4[4] = {"LabeledEditRelayType", "LabeledEdit_On_Scheme", "LabeledEdit_Place",
                                     "LabeledEditNominal"};

} // namespace

namespace RelayProtocol {

// A field the window lacks gets its label read but leaves its value untouched, so start from a
// fresh struct.
void readCommon(RelayProtocolCommon& in, const RelayModuleTemplate& window, const QDateTime& when)
{
    in.when = when;
    in.caption = window.windowTitle();
    for (int i = 0; i < 5; ++i) {
        const QString name = QString::fromLatin1(ObjectFields[i]);
        in.objectLabels[i] = window.caption(name);
        if (QLineEdit* edit = window.field(name))
            in.objectValues[i] = edit->text();
    }
    for (int i = 0; i < 4; ++i) {
        const QString name = QString::fromLatin1(RelayFields4[i]);
        in.relayLabels[i] = window.caption(name);
        if (QLineEdit* edit = window.field(name))
            in.relayValues[i] = edit->text();
    }
    // The kinds the grid's results were measured under, named in the
    // language shown.
    const RelayResultBasis basis = window.resultBasis();
    in.currentKindLabel = window.LabelType1->text();
    // Taken by the basis index, not the current selection, so turning the selector after a run
    // does not relabel its results. An index outside the box gives an empty text.
    in.currentKindItem = window.ComboBoxACDC->itemText(basis.c);
    if (const auto* type2 = window.findChild<QLabel*>(QStringLiteral("LabelType2")))
        in.relayKindLabel = type2->text();
    in.relayKindItem = window.ComboBoxRelayType->itemText(basis.r);

    const DeviceState& state = deviceState();
    in.auxPresent = state.AuxDcPresent;
    in.auxVoltage = state.AuxVoltage;
    in.auxLabel = auxSupplyTexts().AuxProtocolLabel;

    const QTableWidget* grid = window.StringGridTests;
    in.grid.clear();
    for (int row = 0; row < grid->rowCount(); ++row) {
        QStringList cells;
        for (int col = 0; col < grid->columnCount(); ++col) {
            const QTableWidgetItem* item = grid->item(row, col);
            // An untouched grid cell has no item. The empty string in its place keeps list
            // positions equal to grid columns, which gridRows relies on.
            cells.append(item ? item->text() : QString());
        }
        in.grid.append(cells);
    }
    // Columns a run added (the hold relay's windings) are as wide as the
    // last laid-out one; on screen they may have widened to their texts.
    const std::vector<int>& widths = window.protocolColumnWidths();
    in.columnWidths.clear();
    for (int col = 0; col < grid->columnCount(); ++col) {
        // With laid-out widths 30 and 80 and a grid of four columns the result is 30, 80, 80, 80.
        // Only when nothing was laid out do the screen widths count.
        if (col < int(widths.size()))
            in.columnWidths.append(widths[size_t(col)]);
        else
            in.columnWidths.append(widths.empty() ? grid->columnWidth(col) : widths.back());
    }
}

void writeHead(RtfFrame& frame, const RelayProtocolCommon& in, const SharedTexts& shared,
               const char* relayParagraph)
{
    frame.documentStart();
    frame.infoBlock(shared.ProtocolTitle + QLatin1Char(' ') + in.appTitle, in.caption, in.objectValues[4],
                    &in.objectValues[0]);
    frame.defaultTab();
    frame.margins(in.page);
    frame.landscapeFlag(in.page);
    frame.title(shared.ProtocolTitle, in.appTitle, in.caption);

    QList<RtfFrame::HeaderLine> object;
    for (int i = 0; i < 5; ++i)
        object.append({in.objectLabels[i], in.objectValues[i]});
    frame.headerLines(object);
    QList<RelayHeaderLine> relay;
    // Escaped here because headerBlock's bytes go out through raw; the object lines above are
    // handed over as plain text.
    for (int i = 0; i < 4; ++i)
        relay.append({rtfEscapeBytes(in.relayLabels[i]), rtfEscapeBytes(in.relayValues[i])});
    frame.raw(headerBlock(relay, false, relayParagraph));
}

// Each line switches bold off after its label, so every further line must switch it on again. The
// newline after a control word ends it, keeping the label's letters from being read as part of the
// word. An empty list gives no bytes, not even the paragraph opening.
QByteArray headerBlock(const QList<RelayHeaderLine>& lines, bool continued, const char* paragraph)
{
    QByteArray rtf;
    bool first = !continued;
    for (const RelayHeaderLine& line : lines) {
        rtf += first ? paragraph : "\\line\\b\n";
        rtf += line.label + ":\\b0\\tab\n" + line.value;
        first = false;
    }
    return rtf;
}

QList<RelayHeaderLine> kindLines(const RelayProtocolCommon& in)
{
    return {{rtfEscapeBytes(in.currentKindLabel), rtfEscapeBytes(in.currentKindItem)},
            {rtfEscapeBytes(in.relayKindLabel), rtfEscapeBytes(in.relayKindItem)}};
}

QList<RelayHeaderLine> auxLines(const RelayProtocolCommon& in, const SharedTexts& shared)
{
    // An empty list can be appended to other lines without a test by the caller.
    if (!in.auxPresent || in.auxVoltage <= 0)
        return {};
    return {{rtfEscapeBytes(in.auxLabel), QByteArray::number(in.auxVoltage) + nbsp() + rtfEscapeBytes(shared.V)}};
}

QByteArray number(double value, int significant, int decimals)
{
    return RtfFrame::cellNumber(value, significant, decimals);
}

QByteArray nbsp()
{
    return QByteArrayLiteral("\\~");
}

int levelDecimals(int r)
{
    return RelayCellFormats::valueDecimals(r);
}

// As in letterOf, any r other than 0 or 1 is taken as frequency.
QString unitOf(const SharedTexts& shared, int r)
{
    return r == 0 ? shared.V : r == 1 ? shared.A : shared.Hz;
}

QString letterOf(const SharedTexts& shared, int r)
{
    return r == 0 ? shared.U : r == 1 ? shared.I : shared.f;
}

QByteArray headingWithUnit(const QString& letter, const QString& unit)
{
    return "\\b\n" + rtfEscapeBytes(letter) + ",\\~" + rtfEscapeBytes(unit) + "\\b0";
}

// Spacing is in twips: 300 is 15 points above, 100 is 5 points below. Spacing goes back to 0
// afterwards, but the centring stays in force until something sets another alignment.
QByteArray tableTitle(const QByteArray& title)
{
    return "\\sb300\\sa100\\li0\\qc\\b\n" + title + "\\b0\\par\\sb0\\sa0";
}

// Columns 0, 1, 2 with widths 30, 80, 80 and 25 twips for the number column give 750, 2350, 3950.
// A column outside the widths adds 0 but still gets an edge, so edges and cells stay equal in
// number.
QList<int> tableEdges(const QList<int>& columns, const QList<int>& widths, int numberColumnTwips)
{
    QList<int> edges;
    int edge = 0;
    for (const int col : columns) {
        const int width = col >= 0 && col < widths.size() ? widths[col] : 0;
        edge += width * (col == 0 ? numberColumnTwips : 20);
        edges.append(edge);
    }
    return edges;
}

// The edges must come from the same column list, since cells and edges are paired by position.
void gridRows(RtfFrame& frame, const RelayProtocolCommon& in, const QList<int>& columns, const QList<int>& edges)
{
    for (qsizetype row = 0; row < in.grid.size(); ++row) {
        QList<QByteArray> cells;
        for (const int col : columns)
            cells.append(RtfFrame::cellText(col >= 0 && col < in.grid[row].size() ? in.grid[row][col] : QString()));
        frame.row(edges, cells, row == 0);
    }
}

bool takeMainWindowFrame(RelayProtocolCommon& in)
{
    // Tested before anything is written, so on false the struct is unchanged.
    if (!XQ2FormMain || !XQ2FormMain->RichEditReport)
        return false;
    in.appTitle = XQ2FormMain->windowTitle();
    // Margins and orientation come from the one page setup of all protocols.
    in.page = XQ2FormMain->protocols().PageSetup.rtfPageSetup();
    return true;
}

void showInReport(const QByteArray& rtf)
{
    if (XQ2FormMain && XQ2FormMain->RichEditReport)
        XQ2FormMain->RichEditReport->writeProtocol(rtf);
}

} // namespace RelayProtocol

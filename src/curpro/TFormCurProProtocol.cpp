// The current-protection window's protocol.

#include "app/ModuleProtocolHead.h"
#include "app/ProtocolTabs.h"
#include "app/SharedTexts.h"
#include "app/TXQ2FormMain.h"
#include "curpro/CurProChart.h"
#include "curpro/CurProProtocol.h"
#include "curpro/TFormCurPro.h"

#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTextCursor>

namespace {

// The grid as drawn: the header row, then every row's cells (an empty cell
// for one that was never filled), with the columns' widths.
CurProProtocolGrid gridAsShown(const QTableWidget& grid)
{
    CurProProtocolGrid out;
    QStringList header;
    for (int column = 0; column < grid.columnCount(); ++column) {
        const QTableWidgetItem* item = grid.horizontalHeaderItem(column);
        header.append(item ? item->text() : QString());
        out.columnWidths.append(grid.columnWidth(column));
    }
    out.rows.append(header);
    for (int row = 0; row < grid.rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < grid.columnCount(); ++column) {
            const QTableWidgetItem* item = grid.item(row, column);
            cells.append(item ? item->text() : QString());
        }
        out.rows.append(cells);
    }
    return out;
}

CurProProtocolField fieldOf(const TFormCurPro& window, const char* name, double value)
{
    const QString key = QString::fromLatin1(name);
    return {window.fieldLabel(key)->text(), window.field(key)->width(), value};
}

} // namespace

CurProProtocolInput curProProtocolInput(const TFormCurPro& window, const QDateTime& when)
{
    const SharedTexts& shared = sharedTexts();
    CurProProtocolInput in;
    readModuleProtocolHead(in, window, TFormCurPro::HeaderFields);

    const CurProParams& p = window.Params;
    in.voltage[0] = fieldOf(window, "LabeledEditU", p.U);
    in.voltage[1] = fieldOf(window, "LabeledEditPhi", p.phi);
    in.voltage[2] = fieldOf(window, "LabeledEditF", p.f);
    in.preFaultCaption = window.GroupBoxStartPos->title();
    in.preFault[0] = fieldOf(window, "LabeledEditIstart", p.Istart);
    in.preFault[1] = fieldOf(window, "LabeledEditTstart", p.Tstart);

    in.characteristics = gridAsShown(*window.StringGridCharType);
    in.points = gridAsShown(*window.StringGridPoints);
    in.testTimeWord = shared.TestTime;
    in.when = when;
    return in;
}

void TFormCurPro::CreateProtocol()
{
    if (!XQ2FormMain || !XQ2FormMain->RichEditReport)
        return;
    // The time is taken once, when the writer starts.
    CurProProtocolInput input = curProProtocolInput(*this, QDateTime::currentDateTime());
    readMainWindowProtocolHead(input);
    ReportEditor& editor = *XQ2FormMain->RichEditReport;
    editor.writeProtocol(curProProtocolRtf(input));

    // Drawn in memory at the chart's size on screen, the user's zoom
    // undone, so the picture shows the characteristics whole on the scale
    // chosen.
    editor.placePicture(QStringLiteral("#Pic"), ChartChar->picture(ChartChar->size()));
}

// The digigrams window's protocol.

#include "app/ModuleProtocolHead.h"
#include "app/ProtocolTabs.h"
#include "app/SharedTexts.h"
#include "app/TXQ2FormMain.h"
#include "app/TDFrameProgram.h"
#include "waveforms/DigigramProtocol.h"
#include "waveforms/TFormComtrade.h"
#include "waveforms/WaveformChart.h"

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTextCursor>

namespace {

QString cellText(const QTableWidgetItem* item)
{
    return item ? item->text() : QString();
}

// Columns 0 to 3 of the analog grid's row of channel index, or nothing for
// an output without a channel (or one the grid does not show).
QStringList channelRow(const QTableWidget& grid, int index)
{
    QStringList cells;
    if (index < 0 || index >= grid.rowCount())
        return cells;
    for (int column = 0; column < 4; ++column)
        cells.append(cellText(grid.item(index, column)));
    return cells;
}

} // namespace

DigigramProtocolInput digigramProtocolInput(const TFormComtrade& window, const QDateTime& when)
{
    DigigramProtocolInput in;
    readModuleProtocolHead(in, window, TFormComtrade::HeaderFields);

    const QTableWidget& grid = *window.StringGridChannelsA;
    for (int column = 0; column < 4; ++column) {
        in.headings.append(cellText(grid.horizontalHeaderItem(column)));
        in.columnWidths.append(grid.columnWidth(column));
    }
    for (int c = 0; c < 2; ++c)
        in.channels[c] = channelRow(grid, window.ChNumber[c]);

    window.DFrameProgram->WriteProtocolTable(in.discreteTable);
    in.testTimeWord = sharedTexts().TestTime;
    in.when = when;
    return in;
}

void TFormComtrade::CreateProtocol()
{
    if (!XQ2FormMain || !XQ2FormMain->RichEditReport)
        return;
    // The time is taken once, when the writer starts.
    DigigramProtocolInput input = digigramProtocolInput(*this, QDateTime::currentDateTime());
    readMainWindowProtocolHead(input);
    ReportEditor& editor = *XQ2FormMain->RichEditReport;
    editor.writeProtocol(digigramProtocolRtf(input));

    // Each chart is drawn in memory as it is shown (the set or the result
    // view, the zoom); no picture file is written.
    for (int c = 0; c < 2; ++c)
        editor.placePicture(DigigramPictureMarkers[c], chart(c)->picture(chart(c)->size()));
}

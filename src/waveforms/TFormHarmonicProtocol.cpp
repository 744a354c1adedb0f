// The harmonics window's protocol.

#include "app/ModuleProtocolHead.h"
#include "app/ProtocolTabs.h"
#include "app/SharedTexts.h"
#include "app/TXQ2FormMain.h"
#include "app/TDFrameProgram.h"
#include "waveforms/HarmonicProtocol.h"
#include "waveforms/TFormHarmonic.h"
#include "waveforms/WaveformChart.h"

#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTextCursor>

#include <algorithm>

namespace {

QString cellText(const QTableWidgetItem* item)
{
    return item ? item->text() : QString();
}

// The grid as drawn: its headers, the rows of the channel's components and
// the columns' widths. Column 0 holds the visibility mark, which the
// protocol does not print.
HarmonicProtocolChannel channelAsShown(const QGroupBox& group, const QTableWidget& grid, size_t components)
{
    HarmonicProtocolChannel out;
    out.caption = group.title();
    for (int column = 0; column < grid.columnCount(); ++column) {
        out.columnWidths.append(grid.columnWidth(column));
        if (column > 0)
            out.headers.append(cellText(grid.horizontalHeaderItem(column)));
    }
    const int rows = std::min(grid.rowCount(), int(components));
    for (int row = 0; row < rows; ++row) {
        QStringList cells;
        for (int column = 1; column < grid.columnCount(); ++column)
            cells.append(cellText(grid.item(row, column)));
        out.rows.append(cells);
    }
    return out;
}

} // namespace

HarmonicProtocolInput harmonicProtocolInput(const TFormHarmonic& window, const QDateTime& when)
{
    const SharedTexts& shared = sharedTexts();
    HarmonicProtocolInput in;
    readModuleProtocolHead(in, window, TFormHarmonic::HeaderFields);

    in.testTimeLabel = window.fieldLabel(QStringLiteral("LabeledEditT"))->text();
    in.amplitudeLabels[0] = window.fieldLabel(QStringLiteral("LabeledEditU"))->text();
    in.amplitudeLabels[1] = window.fieldLabel(QStringLiteral("LabeledEditI"))->text();
    in.frequencyLabel = window.fieldLabel(QStringLiteral("LabeledEditUf"))->text();
    in.amplitudeWidth = window.field(QStringLiteral("LabeledEditU"))->width();
    in.frequencyWidth = window.field(QStringLiteral("LabeledEditUf"))->width();
    in.testTime = window.TestTime;
    for (int c = 0; c < 2; ++c) {
        in.amplitudes[c] = window.Amplitudes[c];
        in.frequencies[c] = window.Frequencies[c];
    }
    in.channels[0] = channelAsShown(*window.GroupBoxU, *window.StringGridHarmU, window.Harmonics[0].size());
    in.channels[1] = channelAsShown(*window.GroupBoxI, *window.StringGridHarmI, window.Harmonics[1].size());

    window.DFrameProgram->WriteProtocolTable(in.discreteTable);
    in.testTimeWord = shared.TestTime;
    in.when = when;
    return in;
}

void TFormHarmonic::CreateProtocol()
{
    if (!XQ2FormMain || !XQ2FormMain->RichEditReport)
        return;
    // The time is taken once, when the writer starts.
    HarmonicProtocolInput input = harmonicProtocolInput(*this, QDateTime::currentDateTime());
    readMainWindowProtocolHead(input);
    ReportEditor& editor = *XQ2FormMain->RichEditReport;
    editor.writeProtocol(harmonicProtocolRtf(input));

    // Each chart is drawn in memory as it is shown (the set or the result
    // view, the visible components); no picture file is written.
    for (int c = 0; c < 2; ++c) {
        if (input.channels[c].rows.isEmpty())
            continue;
        editor.placePicture(HarmonicPictureMarkers[c], chart(c)->picture(chart(c)->size()));
    }
}

// The complex-mode window's protocol.

#include "app/ModuleProtocolHead.h"
#include "app/ProtocolTabs.h"
#include "app/SharedTexts.h"
#include "app/TXQ2FormMain.h"
#include "app/TDFrameProgram.h"
#include "waveforms/ComplexProtocol.h"
#include "waveforms/TFormComplexMode.h"
#include "waveforms/WaveformChart.h"

#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTextCursor>

// Collects what the complex-mode window shows into a plain ComplexProtocolInput and writes the
// report from it. CreateProtocol has the input filled here, adds the main window's head, turns the
// whole into RTF for the report editor and then places the two chart pictures. The pictures come
// after the text, each placed by its marker from ComplexPictureMarkers.
ComplexProtocolInput complexProtocolInput(const TFormComplexMode& window, const QDateTime& when)
{
    ComplexProtocolInput in;
    readModuleProtocolHead(in, window, TFormComplexMode::HeaderFields);

    const QTableWidget& grid = *window.StringGridModes;
    for (int column = 0; column < grid.columnCount(); ++column) {
        in.headings.append(window.cellText(column, 0));
        in.columnWidths.append(grid.columnWidth(column));
    }
    // Grid row 0 holds the headings taken above, so data starts at row 1, and grid row 3 belongs
    // to regime 2.
    for (int row = 1; row < window.gridRowCount(); ++row) {
        ComplexProtocolInput::Row r;
        r.number = window.cellText(0, row);
        r.name = window.cellText(1, row);
        r.time = window.cellText(3, row);
        // A row with no regime behind it still goes into the report with its cell texts; its
        // hasRegime, type and stops keep their initial values.
        if (const TRegime* regime = window.Regimes.RegimeAt(row - 1)) {
            r.hasRegime = true;
            r.type = regime->Type;
            for (int input = 0; input < 4; ++input)
                r.stops[input] = regime->StopsOn(input);
        }
        in.rows.push_back(r);
    }
    in.acText = window.AcText;
    in.dcText = window.DcText;
    in.acDcText = window.AcDcText;
    in.sampledText = window.SampledText;

    window.DFrameProgram->WriteProtocolTable(in.discreteTable);
    in.testTimeWord = sharedTexts().TestTime;
    in.when = when;
    return in;
}

void TFormComplexMode::CreateProtocol()
{
    // Without the main window or its report editor there is nowhere to write, so nothing is
    // collected.
    if (!XQ2FormMain || !XQ2FormMain->RichEditReport)
        return;
    // The time is taken once, when the writer starts.
    ComplexProtocolInput input = complexProtocolInput(*this, QDateTime::currentDateTime());
    readMainWindowProtocolHead(input);
    ReportEditor& editor = *XQ2FormMain->RichEditReport;
    editor.writeProtocol(complexProtocolRtf(input));

    // Each chart is drawn in memory as it is shown (the set or the result
    // view, the zoom); no picture file is written.
    for (int c = 0; c < 2; ++c)
        editor.placePicture(ComplexPictureMarkers[c], chart(c)->picture(chart(c)->size()));
}

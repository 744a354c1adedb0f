// The manual-control window's protocol: the report of the page shown.

#include "manual/TByHandsMod.h"

#include "app/ProtocolTabs.h"
#include "app/ReportPictures.h"
#include "app/SharedTexts.h"
#include "app/TXQ2FormMain.h"
#include "manual/ManualProtocol.h"
#include "manual/TDFrameProgram.h"

#include <QDateTime>
#include <QPainter>
#include <QTabWidget>

QImage TByHandsMod::protocolPicture() const
{
    const int width = PaintBoxVD->math().width();
    if (PageControlMain->currentIndex() == 2) {
        // The ramp diagram of the tab shown, with the start set on the left
        // and the current set on the right, brought to the manual page's
        // picture size so the protocol's pictures keep one size.
        QImage image(width, width, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.scale(double(width) / RampDiagramSide, double(width) / RampDiagramSide);
        DrawRampBackground(painter);
        DrawRampVectors(painter, 0, 1, sharedTexts().ini);
        DrawRampVectors(painter, 3, 2, sharedTexts().fin);
        return image;
    }
    return generationMode() == 1 ? dcImage(width) : vectorImage();
}

void TByHandsMod::CreateProtocol()
{
    if (!XQ2FormMain)
        return;
    // The time is taken once, when the writer starts.
    const QDateTime now = QDateTime::currentDateTime();
    // Margins and orientation come from the one page setup of all protocols.
    ManualProtocolInput input = manualProtocolInput(*this, now, XQ2FormMain->protocols().PageSetup.rtfPageSetup());
    input.appTitle = XQ2FormMain->windowTitle();
    DFrameProgram->WriteProtocolTable(input.discreteTable);
    const QByteArray rtf = buildManualProtocol(input, sharedTexts(), manualProtocolTexts());
    XQ2FormMain->RichEditReport->setReportRtf(rtf);
    replaceProtocolMarker(*XQ2FormMain->RichEditReport, *XQ2FormMain->RichEditOle, QStringLiteral("#Pic"),
                          protocolPicture());
}

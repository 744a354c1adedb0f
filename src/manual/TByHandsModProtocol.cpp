// The manual-control window's protocol: the report of the page shown.

#include "manual/TByHandsMod.h"

#include "app/ProtocolTabs.h"
#include "app/SetupModuleWindow.h"
#include "app/SharedTexts.h"
#include "app/TXQ2FormMain.h"
#include "manual/ManualProtocol.h"
#include "device/DeviceState.h"
#include "app/TDFrameProgram.h"

#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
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

ManualProtocolView TByHandsMod::protocolView() const
{
    ManualProtocolView view;
    view.caption = windowTitle();
    view.rampPage = PageControlMain->currentIndex() == 2;
    view.rampTab = PageControlMain->tabText(2);
    view.rampDc = PageControlCoordLeft->currentIndex() == 1;
    for (int i = 0; i < 5; ++i) {
        const QString name = QString::fromLatin1(SetupModuleWindow::HeaderFields[i]);
        view.headerLabels[i] = fieldLabel(name)->text();
        view.headerValues[i] = field(name)->text();
    }
    view.mode = generationMode();
    view.modeItemAc = RegimItems[0]->text();
    view.modeItemDc = RegimItems[1]->text();
    view.dcPosition[0] = TrackBarU->value();
    view.dcPosition[1] = TrackBarI->value();
    return view;
}

void TByHandsMod::CreateProtocol()
{
    if (!XQ2FormMain)
        return;
    // The time is taken once, when the writer starts.
    const QDateTime now = QDateTime::currentDateTime();
    // Margins and orientation come from the one page setup of all protocols.
    ManualProtocolInput input = manualProtocolInput(protocolView(), Vectors, Ramp, Limits, deviceState(), now,
                                                    XQ2FormMain->protocols().PageSetup.rtfPageSetup());
    input.appTitle = XQ2FormMain->windowTitle();
    DFrameProgram->WriteProtocolTable(input.discreteTable);
    const QByteArray rtf = buildManualProtocol(input, sharedTexts(), manualProtocolTexts());
    XQ2FormMain->RichEditReport->writeProtocol(rtf);
    XQ2FormMain->RichEditReport->placePicture(QStringLiteral("#Pic"), protocolPicture());
}

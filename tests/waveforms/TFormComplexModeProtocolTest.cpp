// The complex-mode protocol as the main window's create-protocol action
// makes it: both charts as pictures, the modes table as the grid shows it.

#include "app/ModuleRegistry.h"
#include "app/ProtocolTabs.h"
#include "app/SharedTexts.h"
#include "app/TXQ2FormMain.h"
#include "common/RtfFrame.h"
#include "waveforms/WaveformChart.h"

#include "ComplexSetups.h"
#include "NewProtocolCaret.h"

#include "support/DeviceStateReset.h"
#include "support/DocumentPictures.h"
#include "support/RecordingDialogs.h"
#include "support/TestPorts.h"
#include "support/WidgetApp.h"

#include <QLineEdit>
#include <QTableWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Sets up a main window and a complex-mode window, registered together, so the protocol action can
// be run as the user would run it. The test fills the mode grid, runs the action, lets the
// protocol tabs settle and then reads the finished report document. Both windows share the module
// registry and the global device state, which are reset before and after each test.
class ComplexProtocolWindow : public ::testing::Test {
protected:
    ComplexProtocolWindow()
    {
        widgetApplication();
        resetDeviceState();
        moduleRegistry().clear();
        main = std::make_unique<TXQ2FormMain>(port);
        window = std::make_unique<ComplexWindow>();
        moduleRegistry().add(main.get());
        moduleRegistry().add(window.get());
        main->CurrentModule = 14;
        window->show();
    }
    ~ComplexProtocolWindow() override
    {
        // The registry was given raw pointers, so it is emptied before the windows they point to
        // are destroyed.
        moduleRegistry().clear();
        window.reset();
        main.reset();
        resetDeviceState();
    }

    QTemporaryDir dir;
    RecordingDialogs dialogs;
    AbsentPort port;
    std::unique_ptr<TXQ2FormMain> main;
    std::unique_ptr<ComplexWindow> window;
};

} // namespace

TEST_F(ComplexProtocolWindow, TheReportHoldsBothChartsAndTheModesAsTheGridShowsThem)
{
    const QDir folder(dir.path());
    window->AddModeFromFile(writeSetup(folder, QStringLiteral("level.ini"), manualAcSetup()));
    window->subModeAnswer = [](int) { return std::optional<int>(4); };
    window->AddModeFromFile(writeSetup(folder, QStringLiteral("ramp.ini"), dcRampSetup()));
    // Rows count from zero without the header, so this is the second regime, the ramp; the double
    // click toggles the stop flag in column 5.
    window->StringGridModes->setCurrentCell(1, 5);
    window->StringGridModesDblClick();
    // A station name that looks like a picture marker must survive as plain text and not draw a
    // chart into its place.
    window->field(QStringLiteral("LabeledEditStancia"))->setText(QStringLiteral("#Pic1"));

    const int tabs = main->protocols().count();
    main->ActionCreateProtocolExecute();
    main->protocols().settle();
    EXPECT_EQ(main->protocols().count(), tabs + 1);
    const QTextDocument& report = *main->RichEditReport->document();
    const QList<QImage> images = pictures(report);
    // Asserted, because the next lines index both pictures.
    ASSERT_EQ(images.size(), 2);
    EXPECT_EQ(images[0].size(), window->ChartU->size());
    EXPECT_EQ(images[1].size(), window->ChartI->size());
    for (const char* marker : {"#Pic1", "#Pic2"})
        EXPECT_EQ(RtfFrame::pictureMarkerPosition(report, QLatin1String(marker)), -1) << marker;
    // Only the station's text still reads "#Pic1".
    const QString text = report.toPlainText();
    EXPECT_EQ(text.count(QStringLiteral("#Pic")), 1);
    EXPECT_TRUE(text.contains(QStringLiteral("∆DC")));
    EXPECT_TRUE(text.contains(QStringLiteral("ramp")));
    // One stop flag of eight is set.
    EXPECT_EQ(text.count(u'+'), 1);
    // Two regimes with four inputs each give eight flags; less the one set, seven dashes remain,
    // and other report text may add more.
    EXPECT_GE(text.count(QStringLiteral("—")), 7);
    EXPECT_TRUE(text.contains(QStringLiteral("5.0000")));

    // The window's own call shows its protocol with the caret at the start.
    expectNewProtocolShownWithCaretAtStart(*main, *window);
}

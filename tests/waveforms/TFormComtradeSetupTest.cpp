// The digigrams window's setup file and protocol: saved from the window,
// loaded back into it (with the recording it names) through its dialogs,
// and the protocol in the main window's report with both charts.

#include "app/ModuleRegistry.h"
#include "app/ProtocolTabs.h"
#include "app/SharedTexts.h"
#include "app/TXQ2FormMain.h"
#include "common/IniFile.h"
#include "common/RtfFrame.h"
#include "device/DeviceState.h"
#include "waveforms/DigigramProtocol.h"
#include "waveforms/TFormComtrade.h"
#include "waveforms/WaveformChart.h"

#include "relays/RelaySaveFailure.h"
#include "NewProtocolCaret.h"
#include "ComplexSetups.h"
#include "support/DocumentPictures.h"
#include "support/DeviceStateReset.h"
#include "support/RecordingDialogs.h"
#include "support/TestFiles.h"
#include "support/TestPorts.h"
#include "support/Watchdog.h"
#include "support/WidgetApp.h"

#include <cmath>

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QTextTable>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <sys/stat.h>

namespace {

// Six analog channels (Ia, Ib, Ic, Va, Vb, Vc) of 3584 samples from
// -0.041663 s; eight channels (four analog) of 40 samples.
const QString PowerQuality = QStringLiteral(KELVARY_COMTRADE_DIR "/COMTRADE.jl/1999-ascii-pq.cfg");
const QString SmartStation = QStringLiteral(KELVARY_COMTRADE_DIR "/python-comtrade/sample_ascii.cfg");

std::vector<double> setValues(const TFormComtrade& window, int output)
{
    const ChannelSeries& s = window.series(output);
    return s.setCurve ? std::vector<double>(s.setCurve->begin(), s.setCurve->end()) : std::vector<double>{};
}

class ComtradeSetupWindow : public ::testing::Test {
protected:
    ComtradeSetupWindow()
    {
        widgetApplication();
        QLocale::setDefault(QLocale::c());
        resetDeviceState();
        window = std::make_unique<TFormComtrade>();
    }
    ~ComtradeSetupWindow() override
    {
        window.reset();
        sharedTexts().resetToBuiltIn();
        resetDeviceState();
        QLocale::setDefault(QLocale::system());
    }

    QString text(const char* name) const { return window->field(QString::fromLatin1(name))->text(); }
    QString scaleCell(int column, int row) const
    {
        const QTableWidgetItem* item = window->StringGridAC->item(row - 1, column);
        return item ? item->text() : QString();
    }
    QString setupFile(const char* name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(QLatin1String(name));
        EXPECT_TRUE(writeFileBytes(path, bytes));
        return path;
    }
    // The power-quality recording with Va on U (a hundredth, 0.05 s later)
    // and Ia on I (0.1 s earlier), as the engineer chooses them by hand.
    static void choose(TFormComtrade& w)
    {
        w.ReadComtradeFile(PowerQuality);
        w.Scale[0] = 0.01;
        w.Skew[0] = 0.05;
        w.Skew[1] = -0.1;
        w.ChNumber[0] = 3;
        w.ChNumber[1] = 0;
        w.BuildChannelSeries(0, 3);
        w.BuildChannelSeries(1, 0);
    }

    QTemporaryDir dir;
    RecordingDialogs dialogs;
    std::unique_ptr<TFormComtrade> window;
};

} // namespace

// A setup naming a recording whose data file is a FIFO, as a default setup
// does at start-up: the load comes back at once, the configuration is shown
// and the window names the file it did not read.
TEST_F(ComtradeSetupWindow, SetupNamingARecordingWhoseDataIsAFifoComesBackAtOnce)
{
    const QString configuration = dir.filePath(QStringLiteral("rec.cfg"));
    const QString data = dir.filePath(QStringLiteral("rec.dat"));
    ASSERT_TRUE(writeFileBytes(configuration, readFileBytes(PowerQuality)));
    ASSERT_EQ(::mkfifo(QFile::encodeName(data).constData(), 0600), 0);
    const QString path =
        setupFile("fifo.ini", "[Head]\r\nUnit=Comtrade\r\n[Parameters]\r\nFilePath=" + configuration.toUtf8() + "\r\n");
    {
        Watchdog watchdog("loading a setup whose recording's data is a FIFO", std::chrono::seconds(20));
        window->LoadSetupFileFrom(path);
    }
    EXPECT_EQ(window->StationName, QStringLiteral("Sub1"));
    EXPECT_EQ(window->dataSeriesCount(), 0);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_TRUE(dialogs.boxes[0].text.contains(data)) << dialogs.boxes[0].text.toStdString();
}

// The recording a setup names (the default setup read at start-up among
// them) is the program's own once read: its data file rewritten and
// truncated afterwards, the chosen outputs still build from what was read.
TEST_F(ComtradeSetupWindow, ARecordingReadForASetupOutlivesChangesToItsFile)
{
    const QString source = QStringLiteral(KELVARY_COMTRADE_DIR "/Wisp.Comtrade/3");
    const QString configuration = dir.filePath(QStringLiteral("rec.cfg"));
    const QString data = dir.filePath(QStringLiteral("rec.dat"));
    ASSERT_TRUE(writeFileBytes(configuration, readFileBytes(source + ".cfg")));
    ASSERT_TRUE(writeFileBytes(data, readFileBytes(source + ".dat")));
    window->LoadSetupFileFrom(setupFile("wisp.ini", "[Head]\r\nUnit=Comtrade\r\n[Parameters]\r\nChNumber1=8\r\n"
                                                    "ChNumber2=0\r\nFilePath="
                                                        + configuration.toUtf8() + "\r\n"));
    ASSERT_EQ(window->dataSeriesCount(), 88);
    ASSERT_EQ(window->ChNumber[0], 8);
    const std::vector<double> u = setValues(*window, 0);
    const std::vector<double> i = setValues(*window, 1);
    ASSERT_GT(u.size(), 16000u);

    ASSERT_TRUE(writeFileBytes(data, QByteArray(4096, '\x7f')));
    ASSERT_TRUE(QFile::resize(data, 0));
    const CurveValues* before[2] = {window->series(0).setCurve.get(), window->series(1).setCurve.get()};
    window->RebuildForTimeFactor();
    // Both outputs built anew, here or aside.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return window->series(0).setCurve.get() != before[0] && window->series(1).setCurve.get() != before[1];
        },
        30000));
    EXPECT_EQ(setValues(*window, 0), u);
    EXPECT_EQ(setValues(*window, 1), i);
    EXPECT_NEAR(u[0], 195.05144808, 1e-6);
}

TEST_F(ComtradeSetupWindow, SetupNamingARealRecordingLoadsItAndBuildsTheChosenOutputs)
{
    const QString path = setupFile("pq.ini", "[Head]\r\nUnit=Comtrade\r\nStation=ПС 110\r\n"
                                             "[Maximums]\r\nDC_Umax=200\r\nDC_Imax=10\r\nkU=1.5\r\nkI=2\r\n"
                                             "[Parameters]\r\nChNumber1=3\r\nScale1=0.01\r\nSkew1=0.05\r\n"
                                             "ChNumber2=0\r\nScale2=1\r\nSkew2=-0.1\r\nFilePath="
                                                 + PowerQuality.toUtf8() + "\r\n");
    window->LoadSetupFileFrom(path);

    EXPECT_EQ(window->comtradePath(), PowerQuality);
    EXPECT_EQ(window->StationName, QStringLiteral("Sub1"));
    EXPECT_EQ(window->dataSeriesCount(), 6);
    EXPECT_EQ(text("LabeledEditStancia"), QStringLiteral("ПС 110"));
    EXPECT_EQ(text("LabeledEditUmaxAC"), QStringLiteral("200.00"));
    EXPECT_EQ(text("LabeledEditItrans"), QStringLiteral("2.000"));
    EXPECT_EQ(window->ChNumber[0], 3);
    EXPECT_EQ(window->ChNumber[1], 0);
    EXPECT_EQ(scaleCell(1, 1), QStringLiteral("0.0100"));
    EXPECT_EQ(scaleCell(2, 1), QStringLiteral("0.0500"));
    EXPECT_EQ(scaleCell(1, 2), QStringLiteral("1.0000"));
    EXPECT_EQ(scaleCell(2, 2), QStringLiteral("-0.1000"));
    EXPECT_EQ(window->lastSetupPath(), path);

    // The outputs are those the same choice by hand gives, within the
    // limits the file set (200 V x 1.5, 10 A x 2).
    TFormComtrade byHand;
    byHand.Maximum[0] = 200;
    byHand.Maximum[1] = 10;
    byHand.Ratio[0] = 1.5;
    byHand.Ratio[1] = 2;
    choose(byHand);
    ASSERT_GT(window->series(0).setPoints(), 4000u);
    EXPECT_EQ(setValues(*window, 0), setValues(byHand, 0));
    EXPECT_EQ(setValues(*window, 1), setValues(byHand, 1));
    // Va starts 0.05 s late: zeros lead in up to 0.05 - 0.041663 s.
    EXPECT_EQ(setValues(*window, 0)[83], 0.0);
    EXPECT_NE(setValues(*window, 0)[84], 0.0);
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(ComtradeSetupWindow, SavedSetupComesBackInAnotherWindow)
{
    const QString path = dir.filePath(QStringLiteral("digigrams.ini"));
    window->field(QStringLiteral("LabeledEditProveriajushij"))->setText(QStringLiteral("Иванов"));
    choose(*window);
    ASSERT_TRUE(window->SaveSetupFileTo(path));
    EXPECT_EQ(window->lastSetupPath(), path);
    const IniFile saved = iniFromFile(path);
    EXPECT_EQ(saved.ReadString(QStringLiteral("Parameters"), QStringLiteral("FilePath"), {}), PowerQuality);
    // The program frame's section goes into the file as well.
    EXPECT_TRUE(saved.SectionExists(QStringLiteral("Discrete")));

    TFormComtrade other;
    other.LoadSetupFileFrom(path);
    EXPECT_EQ(other.field(QStringLiteral("LabeledEditProveriajushij"))->text(), QStringLiteral("Иванов"));
    EXPECT_EQ(other.dataSeriesCount(), 6);
    for (int c = 0; c < 2; ++c) {
        EXPECT_EQ(other.ChNumber[c], window->ChNumber[c]);
        EXPECT_EQ(other.Scale[c], window->Scale[c]);
        EXPECT_EQ(other.Skew[c], window->Skew[c]);
        EXPECT_EQ(setValues(other, c), setValues(*window, c)) << c;
    }
}

TEST_F(ComtradeSetupWindow, ChannelBeyondTheRecordingLoadsUnchosen)
{
    const QString path = setupFile("beyond.ini", "[Parameters]\r\nChNumber1=6\r\nChNumber2=5\r\nFilePath="
                                                     + PowerQuality.toUtf8() + "\r\n");
    window->LoadSetupFileFrom(path);
    EXPECT_EQ(window->ChNumber[0], -1);
    EXPECT_EQ(window->series(0).setPoints(), 0u);
    EXPECT_EQ(window->ChNumber[1], 5);
    EXPECT_GT(window->series(1).setPoints(), 0u);
}

TEST_F(ComtradeSetupWindow, MissingRecordingLeavesBothOutputsUnchosen)
{
    // The read of a recording that is not there does nothing: the window
    // keeps the recording it shows. The file's channel numbers name series
    // of the missing recording, so neither output is chosen from the one
    // shown, and what was chosen before is let go as well: an upload then
    // plays nothing of either recording.
    choose(*window);
    ASSERT_EQ(window->dataSeriesCount(), 6);
    ASSERT_GT(window->series(0).setPoints(), 0u);
    const QString missing = dir.filePath(QStringLiteral("gone.cfg"));
    const QString path = setupFile("missing.ini", "[Parameters]\r\nChNumber1=1\r\nChNumber2=2\r\nScale1=0.5\r\n"
                                                  "FilePath=" + missing.toUtf8() + "\r\n");
    window->LoadSetupFileFrom(path);
    EXPECT_EQ(window->comtradePath(), missing);
    EXPECT_EQ(window->StationName, QStringLiteral("Sub1"));
    EXPECT_EQ(window->dataSeriesCount(), 6);
    for (int output = 0; output < 2; ++output) {
        EXPECT_EQ(window->ChNumber[output], -1) << output;
        EXPECT_EQ(window->series(output).setPoints(), 0u) << output;
    }
    EXPECT_EQ(window->Scale[0], 0.5);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, QStringLiteral("Не найден файл Comtrade:\n") + missing);
}

TEST_F(ComtradeSetupWindow, FileWithoutAPathKeepsTheRecordingNamed)
{
    window->ReadComtradeFile(SmartStation);
    window->LoadSetupFileFrom(setupFile("nopath.ini", "[Parameters]\r\nChNumber1=2\r\n"));
    EXPECT_EQ(window->comtradePath(), SmartStation);
    EXPECT_EQ(window->ChNumber[0], 2);
    EXPECT_GT(window->series(0).setPoints(), 0u);
}

// The scale and shift a file gives pass their cells' rules: the scale
// takes no minus and no more than its cell shows in fixed notation, the
// shift lies within a thousand seconds either way; a number that does not
// parse gives the key's default.
TEST_F(ComtradeSetupWindow, LoadedScaleAndShiftPassTheirCellsRules)
{
    struct Case {
        const char* text;
        int column;
        int row;
        const char* shown;
    };
    const Case cases[] = {
        {"Scale1=-1e300", 1, 1, "0.0000"},
        {"Scale1=1e300", 1, 1, "999999.0000"},
        {"Scale2=-2.5", 1, 2, "0.0000"},
        {"Scale2=nan", 1, 2, "1.0000"},
        {"Scale2=0.0125", 1, 2, "0.0125"},
        {"Skew1=-1e300", 2, 1, "-1000.0000"},
        {"Skew2=1e300", 2, 2, "1000.0000"},
        {"Skew2=abc", 2, 2, "0.0000"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        TFormComtrade loading;
        loading.LoadSetupFileFrom(setupFile("cells.ini", QByteArray("[Parameters]\n") + k.text + "\n"));
        EXPECT_EQ(loading.StringGridAC->item(k.row - 1, k.column)->text(), QString::fromLatin1(k.shown));
    }
}

TEST_F(ComtradeSetupWindow, ButtonsRunTheDialogsWithTheWindowsTexts)
{
    const QString path = dir.filePath(QStringLiteral("chosen.ini"));
    choose(*window);
    dialogs.files = {path};
    window->ButtonSave->click();
    ASSERT_EQ(dialogs.fileDialogs.size(), 1u);
    EXPECT_TRUE(dialogs.fileDialogs[0].save);
    EXPECT_EQ(dialogs.fileDialogs[0].request.objectName, QStringLiteral("SaveIniDialog"));
    EXPECT_EQ(dialogs.fileDialogs[0].request.title, window->SaveIniDialogTitle);
    EXPECT_EQ(iniFromFile(path).ReadString(QStringLiteral("Head"), QStringLiteral("Unit"), {}),
              QStringLiteral("Comtrade"));

    TFormComtrade other;
    dialogs.files = {path};
    other.ButtonLoad->click();
    ASSERT_EQ(dialogs.fileDialogs.size(), 2u);
    EXPECT_FALSE(dialogs.fileDialogs[1].save);
    EXPECT_EQ(dialogs.fileDialogs[1].request.objectName, QStringLiteral("OpenIniDialog"));
    EXPECT_EQ(dialogs.fileDialogs[1].request.title, other.OpenIniDialogTitle);
    EXPECT_EQ(other.ChNumber[0], 3);
    // The save dialog proposes the file just read.
    other.ButtonSaveClick();
    EXPECT_EQ(dialogs.fileDialogs[2].request.fileName, path);
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(ComtradeSetupWindow, FailedSaveOpensTheSaveFailureBox)
{
    const QString loaded = setupFile("loaded.ini", "[Parameters]\r\nChNumber1=-1\r\n");
    expectFailedSaveKeepsTheOldFile<TFormComtrade>(loaded, QStringLiteral("digigrams.ini"));
}

// ---- the protocol in the main window's report.

namespace {

// The first table's cells, row by row.
QList<QStringList> firstTable(const QTextDocument& document)
{
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextTable* table = QTextCursor(block).currentTable();
        if (!table)
            continue;
        QList<QStringList> rows;
        for (int r = 0; r < table->rows(); ++r) {
            QStringList cells;
            for (int c = 0; c < table->columns(); ++c) {
                const QTextTableCell cell = table->cellAt(r, c);
                QTextCursor cursor = cell.firstCursorPosition();
                cursor.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
                cells.append(cursor.selectedText());
            }
            rows.append(cells);
        }
        return rows;
    }
    return {};
}

class ComtradeProtocolWindow : public ComtradeSetupWindow {
protected:
    ComtradeProtocolWindow()
    {
        moduleRegistry().clear();
        window.reset();
        main = std::make_unique<TXQ2FormMain>(port);
        window = std::make_unique<TFormComtrade>();
        moduleRegistry().add(main.get());
        moduleRegistry().add(window.get());
        main->CurrentModule = 12;
        window->show();
    }
    ~ComtradeProtocolWindow() override
    {
        moduleRegistry().clear();
        window.reset();
        main.reset();
    }

    AbsentPort port;
    std::unique_ptr<TXQ2FormMain> main;
};

} // namespace

TEST_F(ComtradeProtocolWindow, ReportHoldsTheChosenChannelsAndBothCharts)
{
    choose(*window);
    window->field(QStringLiteral("LabeledEditStancia"))->setText(QStringLiteral("#Pic1"));
    const int tabs = main->protocols().count();
    main->ActionCreateProtocolExecute();
    main->protocols().settle();
    EXPECT_EQ(main->protocols().count(), tabs + 1);

    const QTextDocument& report = *main->RichEditReport->document();
    const QList<QImage> images = pictures(report);
    ASSERT_EQ(images.size(), 2);
    // Each chart as large as it is laid out in the window.
    EXPECT_EQ(images[0].size(), window->ChartU->size());
    EXPECT_EQ(images[1].size(), window->ChartI->size());
    for (const QString& marker : DigigramPictureMarkers)
        EXPECT_EQ(RtfFrame::pictureMarkerPosition(report, marker), -1) << marker.toStdString();
    // Only the station's text still reads "#Pic1".
    EXPECT_EQ(report.toPlainText().count(QStringLiteral("#Pic")), 1);

    const QList<QStringList> table = firstTable(report);
    ASSERT_EQ(table.size(), 3);
    EXPECT_EQ(table[0], (QStringList{"№", "Канал", "Фаза", "Цепь / Компонент"}));
    EXPECT_EQ(table[1], (QStringList{"4", "Va", "", ""}));
    EXPECT_EQ(table[2], (QStringList{"1", "Ia", "", ""}));

    // The window's own call shows its protocol with the caret at the start.
    expectNewProtocolShownWithCaretAtStart(*main, *window);
    EXPECT_EQ(pictures(*main->RichEditReport->document()).size(), 2);
}

TEST_F(ComtradeProtocolWindow, WithoutChannelsBothChartsAndThreeRowsStill)
{
    window->CreateProtocol();
    main->protocols().AddCreatedProtocol();
    main->protocols().settle();
    const QTextDocument& report = *main->RichEditReport->document();
    EXPECT_EQ(pictures(report).size(), 2);
    EXPECT_FALSE(report.toPlainText().contains(QStringLiteral("#Pic")));
    const QList<QStringList> table = firstTable(report);
    ASSERT_EQ(table.size(), 3);
    EXPECT_EQ(table[1], (QStringList{"", "", "", ""}));
    EXPECT_EQ(table[2], (QStringList{"", "", "", ""}));
}

TEST_F(ComtradeProtocolWindow, TableTakesTheGridAsItIsDrawn)
{
    choose(*window);
    QTableWidget* grid = window->StringGridChannelsA;
    const int widths[4] = {30, 120, 60, 110};
    for (int column = 0; column < 4; ++column)
        grid->setColumnWidth(column, widths[column]);
    grid->horizontalHeaderItem(1)->setText(QStringLiteral("Name"));

    const DigigramProtocolInput in = digigramProtocolInput(*window, QDateTime());
    EXPECT_EQ(in.columnWidths, (QList<int>{30, 120, 60, 110}));
    EXPECT_EQ(in.headings[1], QStringLiteral("Name"));
    EXPECT_EQ(in.channels[0], (QStringList{"4", "Va", "", ""}));
    const QByteArray rtf = digigramProtocolRtf(in);
    for (const char* edge : {"\\cellx540\n", "\\cellx2700\n", "\\cellx3780\n", "\\cellx5760\n"})
        EXPECT_EQ(rtf.count(edge), 3) << edge;
}

// A recording of megabytes is read, and its outputs built, off the window's
// thread: the setup's channels are chosen once it has been read, and they
// are what the same choice by hand gives.
TEST_F(ComtradeSetupWindow, ALargeRecordingIsReadAndBuiltOffTheWindow)
{
    const QString cfg = writeLongRecording(QDir(dir.path()));
    ASSERT_FALSE(cfg.isEmpty());
    const QString path = setupFile("long.ini", "[Head]\r\nUnit=Comtrade\r\n[Parameters]\r\nChNumber1=0\r\n"
                                               "ChNumber2=1\r\nFilePath="
                                                   + cfg.toUtf8() + "\r\n");
    window->LoadSetupFileFrom(path);
    ASSERT_TRUE(window->buildsBusy());
    EXPECT_EQ(window->dataSeriesCount(), 0);
    window->waitForBuilds();
    ASSERT_EQ(window->dataSeriesCount(), 2);
    EXPECT_EQ(window->ChNumber[0], 0);
    EXPECT_EQ(window->ChNumber[1], 1);

    TFormComtrade byHand;
    byHand.ReadComtradeFile(cfg);
    byHand.waitForBuilds();
    byHand.ChNumber[0] = 0;
    byHand.ChNumber[1] = 1;
    byHand.BuildChannelSeries(0, 0);
    byHand.BuildChannelSeries(1, 1);
    byHand.waitForBuilds();
    ASSERT_GT(window->series(0).setPoints(), 1'000'000u);
    EXPECT_EQ(setValues(*window, 0), setValues(byHand, 0));
    EXPECT_EQ(setValues(*window, 1), setValues(byHand, 1));
    EXPECT_TRUE(dialogs.boxes.empty());
}

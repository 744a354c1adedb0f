// The digigrams window's recording as the user works with it: reading a
// recording into the grids, panel and data chart, the files it refuses,
// showing a channel, the OEM and ANSI texts, choosing the outputs' channels,
// scale and shift, and the rebuilds of the set series.

#include "ComtradeWindowRig.h"

#include "common/IniFile.h"
#include "common/CodePages.h"
#include "common/FileReasonTexts.h"
#include "common/IniFile.h"
#include "waveforms/WaveformChart.h"

#include "support/HangGuard.h"
#include "support/TestFiles.h"
#include "support/UnreadableFiles.h"

#include <QAction>
#include <QCoreApplication>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <functional>

namespace {

const QString Real = QStringLiteral(KELVARY_COMTRADE_DIR "/python-comtrade/");

class ComtradeWindowRecording : public ComtradeWindow {
protected:
    // A recording of its own, 1 kHz for the given seconds: Ua (a constant
    // 100 kV), Ia (raw 10 at 0.5: 5 A), Big (1000 V) and the status channel
    // "Пуск", which picks up half way. Names in code page 1251.
    // u gives Ua's raw value of sample k in place of 100.
    QString writeRecording(double seconds, bool withData = true,
                           const std::function<QString(int)>& u = [](int) { return QStringLiteral("100"); })
    {
        const QString cfg = dir.filePath(QStringLiteral("rec.cfg"));
        const QStringList lines{"Подстанция,Регистратор,1999",
                                "4,3A,1D",
                                "1,Ua,A,Линия 1,kV,1,0,0,-32767,32767",
                                "2,Ia,A,Линия 1,A,0.5,0,0,-32767,32767",
                                "3,Big,B,,V,1,0,0,-32767,32767",
                                "1,Пуск,0",
                                "50",
                                "1",
                                "1000,N",
                                "01/01/2020,00:00:00.000000",
                                "01/01/2020,00:00:00.100000",
                                "ASCII"};
        EXPECT_TRUE(writeFileBytes(cfg, toCp1251(lines.join("\r\n") + "\r\n")));
        if (withData) {
            const int n = int(std::lround(seconds * 1000)) + 1;
            QByteArray data;
            for (int k = 0; k < n; ++k) {
                data += QStringLiteral("%1,%2,%3,10,1000,%4\r\n")
                            .arg(k + 1)
                            .arg(k * 1000)
                            .arg(u(k))
                            .arg(k > n / 2 ? 1 : 0)
                            .toLatin1();
            }
            EXPECT_TRUE(writeFileBytes(dir.filePath(QStringLiteral("rec.dat")), data));
        }
        return cfg;
    }
    // The same recording with BINARY64 for its file type, which the reader
    // refuses.
    QString writeRefusedRecording(double seconds)
    {
        const QString cfg = writeRecording(seconds);
        EXPECT_TRUE(writeFileBytes(cfg, readFileBytes(cfg).replace("ASCII", "BINARY64")));
        return cfg;
    }
    void read(const QString& path)
    {
        window->setComtradePath(path);
        window->ReadComtradeFile();
    }
    QTableWidget* analog() const { return window->StringGridChannelsA; }
    QTableWidget* digital() const { return window->StringGridChannelsD; }
    static QString cell(const QTableWidget* grid, int column, int row)
    {
        const QTableWidgetItem* item = grid->item(row - 1, column);
        return item ? item->text() : QString();
    }
    void selectRow(QTableWidget* grid, int row) { grid->setCurrentCell(row - 1, 0); }
    // Chooses analog row `row` for the output, as ButtonU or ButtonI does.
    void choose(int output, int row)
    {
        selectRow(analog(), row);
        window->ButtonUClick(output);
    }
    const CurveValues& setCurve(int output) const { return *window->series(output).setCurve; }
    size_t points(int output) const { return window->series(output).setPoints(); }
    std::vector<BeepRecord> beeps() const { return sounds.beeps(); }
    // The scale and shift table's cell as the grid shows it (row 1 U, 2 I).
    QString scaleCell(int column, int row) const { return cell(window->StringGridAC, column, row); }
    // Opens the editor of a cell of the scale and shift table, types keys
    // into it and closes it with Enter, as the user does.
    void typeIntoCell(int column, int row, const QString& keys)
    {
        QTableWidget* grid = window->StringGridAC;
        window->PageControlMain->setCurrentWidget(window->TabSheetTest);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == window.get(); }, HangGuardMs));
        grid->setCurrentCell(row - 1, column);
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_F2);
        QWidget* editor = QApplication::focusWidget();
        ASSERT_TRUE(qobject_cast<QLineEdit*>(editor));
        static_cast<QLineEdit*>(editor)->selectAll();
        QTest::keyClicks(editor, keys);
        QTest::keyClick(editor, Qt::Key_Return);
    }

    QTemporaryDir dir;
};

// ---- reading.

// The open button asks for a .cfg and reads what the user chose: the
// panel, both grids and the data chart show the recording.
TEST_F(ComtradeWindowRecording, ARealRecordingFillsPanelGridsAndChart)
{
    dialogs.files.push_back(Real + "sample_ascii.cfg");
    window->BitBtnOpenComtradeClick();
    ASSERT_EQ(dialogs.fileDialogs.size(), 1u);
    EXPECT_FALSE(dialogs.fileDialogs[0].save);
    EXPECT_EQ(dialogs.fileDialogs[0].request.objectName, "OpenComtradeDialog");
    EXPECT_EQ(dialogs.fileDialogs[0].request.filter, "ComTrade (*.cfg *.cff)|*.cfg;*.cff");
    EXPECT_EQ(window->comtradePath(), Real + "sample_ascii.cfg");

    EXPECT_EQ(edit("LabeledEditStationName")->text(), "SMARTSTATION");
    EXPECT_EQ(edit("LabeledEditStationID")->text(), "IED123,2013");
    EXPECT_EQ(edit("LabeledEditChannelsCount")->text(), "8");
    EXPECT_EQ(edit("LabeledEditCountA")->text(), "4");
    EXPECT_EQ(edit("LabeledEditCountD")->text(), "4");
    EXPECT_EQ(edit("LabeledEditFreq")->text(), "60");
    EXPECT_EQ(edit("LabeledEditDisCount")->text(), "1");
    EXPECT_EQ(edit("LabeledEditDate1")->text(), "12/01/2011,05:55:30.075011");
    EXPECT_EQ(edit("LabeledEditDate2")->text(), "12/01/2011,05:55:30.078261");
    ASSERT_EQ(window->StringGridFdiscr->rowCount(), 1);
    EXPECT_EQ(cell(window->StringGridFdiscr, 0, 1), "1200");
    EXPECT_EQ(cell(window->StringGridFdiscr, 1, 1), "40");

    ASSERT_EQ(window->AllChannels.size(), 8u);
    ASSERT_EQ(window->AnalogChannels.size(), 4u);
    ASSERT_EQ(window->DigitalChannels.size(), 4u);
    ASSERT_EQ(analog()->rowCount(), 4);
    EXPECT_EQ(QStringList({cell(analog(), 0, 1), cell(analog(), 1, 1), cell(analog(), 3, 1), cell(analog(), 4, 1),
                           cell(analog(), 5, 1), cell(analog(), 6, 1), cell(analog(), 7, 1), cell(analog(), 8, 1),
                           cell(analog(), 9, 1)}),
              QStringList({"1", "IA", "Line123", "A", "0.113892", "0.056946", "0.000000", "-32768", "32767"}));
    EXPECT_EQ(cell(analog(), 1, 4), "3I0");
    ASSERT_EQ(digital()->rowCount(), 4);
    EXPECT_EQ(cell(digital(), 1, 4), "51N");
    EXPECT_EQ(cell(digital(), 2, 4), "—");

    // One hidden curve per channel, in data-record order.
    ASSERT_EQ(window->ChartComtrade->curveCount(), 8);
    ASSERT_EQ(window->dataSeriesCount(), 8);
    for (int i = 0; i < 8; ++i) {
        EXPECT_FALSE(window->ChartComtrade->curve(i)->visible());
        EXPECT_EQ(window->ChartComtrade->curve(i)->pointCount(), 40u);
    }
    EXPECT_NEAR(window->dataSeries(0)->value(0), -9.39605712890625, 1e-12);
    EXPECT_EQ(window->ChartComtrade->title(), Real + "sample_ascii.dat (ASCII)");
    // Column 1 of the analog grid takes what the others leave.
    int others = 0;
    for (int column = 0; column < 10; ++column)
        if (column != 1)
            others += analog()->columnWidth(column) + 1;
    EXPECT_GE(analog()->columnWidth(1), 620 - others);
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_TRUE(beeps().empty());
}

// A BINARY recording of 1999 (88 channels, 1.7 s at 800 Hz): its channels
// play on both outputs from time 0, one point per tick, of equal length.
TEST_F(ComtradeWindowRecording, ARealBinaryRecordingPlaysItsChosenChannels)
{
    read(QStringLiteral(KELVARY_COMTRADE_DIR "/Wisp.Comtrade/3.cfg"));
    ASSERT_EQ(analog()->rowCount(), 24);
    ASSERT_EQ(digital()->rowCount(), 64);
    ASSERT_EQ(window->ChartComtrade->curveCount(), 88);
    EXPECT_EQ(cell(analog(), 1, 9), "SRC 1  Vag Mag");
    choose(0, 9);
    choose(1, 1);
    EXPECT_EQ(window->ChartComtrade->yAxis->label(), "A");
    EXPECT_NEAR(setCurve(0)[0], 195.05144808, 1e-6);
    EXPECT_NEAR(setCurve(1)[0], 0.033201, 1e-9);
    EXPECT_EQ(points(0), points(1));
    EXPECT_NEAR(double(points(0)), 1.698295 / 0.0001, 2.0);
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_TRUE(beeps().empty());
}

TEST_F(ComtradeWindowRecording, ACancelledDialogReadsNothing)
{
    window->BitBtnOpenComtradeClick();
    EXPECT_EQ(dialogs.fileDialogs.size(), 1u);
    EXPECT_EQ(window->ChartComtrade->curveCount(), 0);
    EXPECT_TRUE(window->comtradePath().isEmpty());
}

// A file the program will not read is refused with its message; the panel
// and the grids show what its configuration says, and nothing plays.
TEST_F(ComtradeWindowRecording, ARefusedFileShowsItsConfiguration)
{
    read(Real + "sample_ascii.cfg");
    choose(0, 1);
    ASSERT_EQ(window->ChNumber[0], 0);
    read(writeRefusedRecording(0.01));
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "Формат данных BINARY64 не поддерживается.");
    EXPECT_EQ(edit("LabeledEditStationName")->text(), "Подстанция");
    EXPECT_EQ(edit("LabeledEditCountA")->text(), "3");
    EXPECT_EQ(window->AllChannels.size(), 4u);
    EXPECT_EQ(analog()->rowCount(), 3);
    EXPECT_EQ(cell(analog(), 1, 2), "Ia");
    EXPECT_EQ(window->ChartComtrade->curveCount(), 0);
    EXPECT_EQ(window->ChNumber[0], -1);
    EXPECT_EQ(points(0), 0u);
}

// The 2013 FLOAT32 recording opens with its values.
TEST_F(ComtradeWindowRecording, AFloat32RecordingOpens)
{
    read(Real + "sample_float32.cfg");
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_TRUE(beeps().empty());
    ASSERT_EQ(window->ChartComtrade->curveCount(), 2);
    EXPECT_EQ(window->ChartComtrade->curve(0)->pointCount(), 301u);
    choose(0, 1);
    EXPECT_EQ(window->ChNumber[0], 0);
    EXPECT_GT(points(0), 29000u); // 3 s at the 0.1 ms tick
}

// The panel tells how many samples were missing and that the times come
// from the rate table where the stamps leave it; a language switch
// rewrites it and the next read clears it.
TEST_F(ComtradeWindowRecording, ThePanelTellsMissingSamplesAndTimesFromTheRates)
{
    const QString cfg = writeRecording(0.01);
    ASSERT_TRUE(writeFileBytes(dir.filePath(QStringLiteral("rec.dat")),
                               "1,0,,10,1000,0\r\n2,1000,100,,1000,0\r\n3,5000,100,10,1000,1\r\n"));
    read(cfg);
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_TRUE(beeps().empty());
    EXPECT_EQ(window->LabelComtradeNote->text(),
              "Пропущенных отсчётов: 2; они воспроизводятся как предыдущий отсчёт.\n"
              "Метки времени расходятся с частотами дискретизации; время взято из частот дискретизации.");
    ASSERT_EQ(window->ChartComtrade->curveCount(), 4);
    const RecordedSeries* ua = window->dataSeries(0);
    ASSERT_EQ(ua->size(), 3u);
    EXPECT_EQ(ua->value(0), 0.0);
    EXPECT_EQ(window->dataSeries(1)->value(1), 5.0); // Ia's 10 x 0.5 again
    EXPECT_NEAR(ua->key(2), 0.002, 1e-12);

    IniFile language;
    ASSERT_TRUE(language.loadFromFile(QStringLiteral(KELVARY_SOURCE_DIR "/Languages/English.ini")));
    window->LoadLanguage(language);
    EXPECT_EQ(window->LabelComtradeNote->text(),
              "Missing samples: 2; each plays as the sample before it.\n"
              "The time stamps disagree with the sampling rates; the times come from the sampling rates.");
    // A panel too low for the note still lets it be read whole.
    EXPECT_EQ(window->LabelComtradeNote->toolTip(), window->LabelComtradeNote->text());

    read(writeRecording(0.01));
    EXPECT_EQ(window->LabelComtradeNote->text(), "");
}

// The reader's and the playback's messages are in the language in force, and
// the shipped Russian file brings the program's own back.
TEST_F(ComtradeWindowRecording, ItsMessagesFollowTheLanguage)
{
    struct Case {
        const char* file;
        QString refused;
        QString tooLong; // empty: not tried
    };
    const Case cases[] = {
        {"English.ini", QStringLiteral("The data format BINARY64 is not supported."),
         QStringLiteral("The signal is longer than 1000 s: only its beginning is played.")},
        {"Russian.ini", QStringLiteral("Формат данных BINARY64 не поддерживается."), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        IniFile language;
        ASSERT_TRUE(language.loadFromFile(QStringLiteral(KELVARY_SOURCE_DIR "/Languages/") + QLatin1String(c.file)));
        window->LoadLanguage(language);
        dialogs.boxes.clear();
        read(writeRefusedRecording(0.01));
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.boxes[0].text, c.refused);
        if (c.tooLong.isEmpty())
            continue;
        read(writeRecording(0.5));
        window->Skew[0] = 1001.0;
        choose(0, 1);
        window->waitForBuilds();
        ASSERT_EQ(dialogs.boxes.size(), 2u);
        EXPECT_EQ(dialogs.boxes[1].text, c.tooLong);
    }
}

TEST_F(ComtradeWindowRecording, AMissingConfigurationDoesNothing)
{
    read(Real + "sample_ascii.cfg");
    read(dir.filePath(QStringLiteral("none.cfg")));
    EXPECT_EQ(window->ChartComtrade->curveCount(), 8);
    EXPECT_TRUE(dialogs.boxes.empty());
}

// Without its data file the configuration is shown, the chart has no
// curve, and a channel chosen from the grid has nothing to play.
TEST_F(ComtradeWindowRecording, AMissingDataFileShowsItsBox)
{
    read(writeRecording(1.0, false));
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].icon, Dialogs::Icon::Critical);
    EXPECT_EQ(dialogs.boxes[0].caption, "");
    EXPECT_EQ(dialogs.boxes[0].text, "Не найден файл данных!");
    EXPECT_EQ(analog()->rowCount(), 3);
    EXPECT_EQ(window->ChartComtrade->curveCount(), 0);
    EXPECT_EQ(window->ChartComtrade->title(), "");

    choose(0, 1);
    EXPECT_EQ(beeps(), (std::vector<BeepRecord>{{600, 100}}));
    EXPECT_EQ(window->ChNumber[0], -1);
    EXPECT_EQ(window->ChartComtrade->yAxis->label(), "kV");
}

// A value that is not a number stops the read with a long beep, and a box
// and the panel name its line and the value; what was read up to it stays.
TEST_F(ComtradeWindowRecording, AStoppedReadBeepsAndKeepsWhatWasRead)
{
    read(writeRecording(1.0, true, [](int k) { return k == 3 ? QStringLiteral("x") : QStringLiteral("100"); }));
    EXPECT_EQ(beeps(), (std::vector<BeepRecord>{{500, 500}}));
    const QString told = QStringLiteral("Чтение остановлено: в строке 4 файла данных значение «x» не является числом.");
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, told);
    EXPECT_EQ(window->LabelComtradeNote->text(), told);
    EXPECT_EQ(analog()->rowCount(), 3);
    ASSERT_EQ(window->ChartComtrade->curveCount(), 4);
    EXPECT_EQ(window->ChartComtrade->curve(0)->pointCount(), 3u);
}

// A record cut short stops the read too: the panel names its line.
TEST_F(ComtradeWindowRecording, AShortRecordStopsTheReadAtItsLine)
{
    const QString cfg = writeRecording(1.0);
    const QString dat = dir.filePath(QStringLiteral("rec.dat"));
    ASSERT_TRUE(writeFileBytes(dat, readFileBytes(dat).replace("4,3000,100,10,1000,0", "4,3000,100")));
    read(cfg);
    EXPECT_EQ(beeps(), (std::vector<BeepRecord>{{500, 500}}));
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_EQ(window->LabelComtradeNote->text(), "Чтение остановлено: строка 4 файла данных не читается.");
}

// A new read replaces the last one whole: channels, rows, curves, the
// chosen outputs and their set series.
TEST_F(ComtradeWindowRecording, ANewReadReplacesEverything)
{
    read(Real + "sample_ascii.cfg");
    choose(0, 1);
    window->OEM_menuClick();
    read(writeRecording(0.5));
    EXPECT_TRUE(window->ANSI_menu->isChecked());
    EXPECT_EQ(window->ChNumber[0], -1);
    EXPECT_EQ(points(0), 0u);
    EXPECT_EQ(analog()->rowCount(), 3);
    EXPECT_EQ(digital()->rowCount(), 1);
    EXPECT_EQ(window->ChartComtrade->curveCount(), 4);
    EXPECT_EQ(edit("LabeledEditStationName")->text(), "Подстанция");
    EXPECT_EQ(cell(digital(), 1, 1), "Пуск");
}

// ---- the data chart and the texts.

// A double click (or Space, or Enter) shows the row's channel alone, with
// its unit on the left axis; again, it hides it and clears the title.
TEST_F(ComtradeWindowRecording, ARowShowsAndHidesItsChannel)
{
    read(writeRecording(0.5));
    WaveformChart* chart = window->ChartComtrade;
    selectRow(analog(), 2);
    window->StringGridChannelsADblClick(0);
    EXPECT_TRUE(chart->curve(1)->visible());
    EXPECT_EQ(chart->yAxis->label(), "A");
    window->StringGridChannelsADblClick(0);
    EXPECT_FALSE(chart->curve(1)->visible());
    EXPECT_EQ(chart->yAxis->label(), "");

    window->StringGridChannelsAKeyPress(0, u' ');
    EXPECT_TRUE(chart->curve(1)->visible());
    // The digital grid counts after the analog channels, without a unit.
    selectRow(digital(), 1);
    window->StringGridChannelsAKeyPress(1, u'\r');
    EXPECT_FALSE(chart->curve(1)->visible());
    EXPECT_TRUE(chart->curve(3)->visible());
    EXPECT_EQ(chart->yAxis->label(), "");
    window->StringGridChannelsAKeyPress(1, u'a');
    EXPECT_TRUE(chart->curve(3)->visible());
}

// "OEM" takes the shown texts' ANSI bytes for DOS ones, again on every
// click; "ANSI" brings the texts as read back.
TEST_F(ComtradeWindowRecording, OemDecodesAgainAndAnsiRestores)
{
    read(writeRecording(0.5));
    const auto oem = [](const QString& text) { return fromCp866(toCp1251(text)); };
    window->OEM_menu->trigger();
    EXPECT_TRUE(window->OEM_menu->isChecked());
    EXPECT_EQ(cell(analog(), 3, 1), oem("Линия 1"));
    EXPECT_EQ(cell(digital(), 1, 1), oem("Пуск"));
    EXPECT_EQ(edit("LabeledEditStationName")->text(), oem("Подстанция"));
    EXPECT_EQ(edit("LabeledEditStationID")->text(), oem("Регистратор,1999"));
    window->OEM_menu->trigger();
    EXPECT_EQ(cell(analog(), 3, 1), oem(oem("Линия 1")));
    EXPECT_EQ(cell(analog(), 4, 1), "kV");

    window->ANSI_menu->trigger();
    EXPECT_TRUE(window->ANSI_menu->isChecked());
    EXPECT_EQ(cell(analog(), 3, 1), "Линия 1");
    EXPECT_EQ(cell(digital(), 1, 1), "Пуск");
    EXPECT_EQ(edit("LabeledEditStationName")->text(), "Подстанция");
    EXPECT_EQ(edit("LabeledEditStationID")->text(), "Регистратор,1999");
}

// ---- the outputs.

// Choosing a row plays its channel on the output; the shorter output is
// padded with zeros to the longer one's end, and a rebuild pads afresh.
TEST_F(ComtradeWindowRecording, ChosenChannelsBecomeSetSeriesOfEqualLength)
{
    read(writeRecording(2.0));
    choose(0, 1);
    EXPECT_EQ(window->ChNumber[0], 0);
    EXPECT_TRUE(window->ChartComtrade->curve(0)->visible());
    EXPECT_EQ(window->ChartComtrade->yAxis->label(), "kV");
    ASSERT_EQ(points(0), 20001u);
    EXPECT_NEAR(setCurve(0)[10000], 100.0, 1e-9);
    EXPECT_EQ(points(1), 0u);

    // I 1.5 s long (shifted half a second back): padded to U's 2 s.
    window->Skew[1] = -0.5;
    choose(1, 2);
    EXPECT_EQ(window->ChNumber[1], 1);
    EXPECT_EQ(points(1), points(0));
    EXPECT_NEAR(setCurve(1)[100], 5.0, 1e-9);
    EXPECT_EQ(setCurve(1).back(), 0.0);
    EXPECT_EQ(window->ChartI->curve(0)->pointCount(), points(1));

    // U shortened to 1 s: now U is padded, and I keeps no zero tail of the
    // length it had to match before.
    window->StringGridACSetEditText(2, 1, QStringLiteral("-1"));
    window->StringGridACSetEditText(2, 1, QStringLiteral("-1"));
    EXPECT_NEAR(window->series(1).times.at(points(1) - 1), 1.5, 1e-3);
    EXPECT_EQ(points(0), points(1));
    EXPECT_NEAR(setCurve(1)[points(1) - 1], 5.0, 1e-9);
    EXPECT_TRUE(beeps().empty());
}

// A row without a recorded channel beeps and builds nothing.
TEST_F(ComtradeWindowRecording, AChoiceWithoutARowBeeps)
{
    read(writeRecording(0.5));
    analog()->setCurrentCell(-1, -1);
    window->ButtonUClick(1);
    EXPECT_EQ(beeps(), (std::vector<BeepRecord>{{600, 100}}));
    EXPECT_EQ(window->ChNumber[1], -1);
}

// The limit of an output is maximum x ratio: a new maximum clips the set
// series already built, without building it again.
TEST_F(ComtradeWindowRecording, MaximaClipTheSetSeries)
{
    read(writeRecording(0.5));
    type("LabeledEditUtrans", QStringLiteral("2"));
    choose(0, 3);
    const auto highest = [&] { return *std::max_element(setCurve(0).begin(), setCurve(0).end()); };
    EXPECT_DOUBLE_EQ(highest(), 600.0);
    EXPECT_EQ(type("LabeledEditUmaxAC", QStringLiteral("500")), "300.00");
    EXPECT_DOUBLE_EQ(highest(), 600.0);
    EXPECT_EQ(type("LabeledEditUmaxAC", QStringLiteral("150")), "150.00");
    EXPECT_DOUBLE_EQ(highest(), 300.0);
    EXPECT_DOUBLE_EQ(window->ChartU->yAxis->range().upper, 300.0);
}

// Scale and shift are typed into the table: the grid reports every
// keystroke, and only the repeat at the end of the edit is taken.
TEST_F(ComtradeWindowRecording, AScaleTypedIntoTheTableRebuildsItsOutput)
{
    read(writeRecording(0.5));
    choose(0, 1);
    typeIntoCell(1, 1, QStringLiteral("1.5"));
    EXPECT_DOUBLE_EQ(window->Scale[0], 1.5);
    EXPECT_EQ(scaleCell(1, 1), "1.5000");
    EXPECT_NEAR(setCurve(0)[1000], 150.0, 1e-9);
    EXPECT_TRUE(beeps().empty());
    EXPECT_TRUE(dialogs.boxes.empty());
}

struct KeyCase {
    int column;
    QChar key;
    bool taken;
};

class ComtradeScaleKeys : public ComtradeWindow, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(ComtradeScaleKeys, TakeNumbersOnly)
{
    const KeyCase& c = GetParam();
    const std::optional<QChar> taken = window->StringGridACKeyPress(c.column, c.key);
    EXPECT_EQ(taken.has_value(), c.taken);
    EXPECT_EQ(sounds.beeps().size(), c.taken ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P(Table, ComtradeScaleKeys,
                         ::testing::Values(KeyCase{1, u'7', true}, KeyCase{1, u'x', false}, KeyCase{1, u'-', false},
                                           KeyCase{2, u'-', true}, KeyCase{2, u'x', false}, KeyCase{1, u'\b', true},
                                           KeyCase{2, u' ', false}));

TEST_F(ComtradeWindow, BothSeparatorKeysTypeTheLocalesOne)
{
    QLocale::setDefault(QLocale(QLocale::German));
    EXPECT_EQ(window->StringGridACKeyPress(1, u'.'), QChar(u','));
    EXPECT_EQ(window->StringGridACKeyPress(2, u','), QChar(u','));
}

// A text that is no number, or a value already held, changes nothing.
TEST_F(ComtradeWindowRecording, AnEditThatIsNoNumberKeepsTheValue)
{
    read(writeRecording(0.5));
    choose(0, 1);
    const auto before = window->series(0).setCurve;
    for (const QString& text : {QStringLiteral("1,5"), QStringLiteral("1")}) {
        window->StringGridACSetEditText(1, 1, text);
        window->StringGridACSetEditText(1, 1, text);
    }
    EXPECT_DOUBLE_EQ(window->Scale[0], 1.0);
    EXPECT_EQ(scaleCell(1, 1), "1.0000");
    EXPECT_EQ(window->series(0).setCurve, before);
}

// A cell takes what the fields take: digits, one separator and, in the
// shift's column only, a leading minus; the scale up to what its cell shows
// in fixed notation, the shift within a thousand seconds either way. Any
// other text (an exponent, a space, a minus in the scale) keeps the value.
TEST_F(ComtradeWindow, ScaleAndShiftCellsTakeWhatTheFieldsTake)
{
    struct Case {
        int column;
        const char* typed;
        double stored;
        const char* shown;
    };
    const Case cases[] = {
        {1, "2.5", 2.5, "2.5000"},
        {1, "2000000", 999999, "999999.0000"},
        {1, "1e20", 7, "7.0000"},
        {1, "-1", 7, "7.0000"},
        {1, " 3", 7, "7.0000"},
        {1, "1.2.3", 7, "7.0000"},
        {2, "-1.5", -1.5, "-1.5000"},
        {2, "-5000", -1000, "-1000.0000"},
        {2, "5000", 1000, "1000.0000"},
        {2, "1e3", 7, "7.0000"},
        {2, "1-", 7, "7.0000"},
        {2, "--1", 7, "7.0000"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.typed);
        for (int row = 1; row <= 2; ++row) {
            for (const QString& text : {QStringLiteral("7"), QStringLiteral("7"), QString::fromLatin1(k.typed),
                                        QString::fromLatin1(k.typed)})
                window->StringGridACSetEditText(k.column, row, text);
            EXPECT_EQ((k.column == 1 ? window->Scale : window->Skew)[row - 1], k.stored) << row;
            const QTableWidgetItem* item = window->StringGridAC->item(row - 1, k.column);
            ASSERT_NE(item, nullptr);
            EXPECT_EQ(item->text(), QString::fromLatin1(k.shown)) << row;
        }
    }
    EXPECT_TRUE(sounds.beeps().empty());
}

// A rebuild that cannot play the whole channel says so once.
TEST_F(ComtradeWindowRecording, ARebuildShowsItsErrorOnce)
{
    read(writeRecording(0.5));
    // Shifted beyond the longest series the window plays.
    window->Skew[0] = 1001.0;
    choose(0, 1);
    // Ten million ticks: built off the window's thread.
    window->waitForBuilds();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].caption, QCoreApplication::applicationName());
    EXPECT_TRUE(dialogs.boxes[0].text.startsWith(QStringLiteral("Сигнал длиннее")))
        << dialogs.boxes[0].text.toStdString();
    EXPECT_EQ(points(0), 10'000'000u);
}

TEST_F(ComtradeWindowRecording, NoneClearsBothOutputsAndKeepsScaleAndShift)
{
    read(writeRecording(0.5));
    window->Scale[0] = 2.0;
    window->Skew[1] = 0.1;
    choose(0, 1);
    choose(1, 2);
    window->ButtonNoneClick();
    EXPECT_EQ(window->ChNumber[0], -1);
    EXPECT_EQ(window->ChNumber[1], -1);
    EXPECT_EQ(points(0), 0u);
    EXPECT_EQ(points(1), 0u);
    EXPECT_EQ(window->ChartU->curve(0)->pointCount(), 0u);
    EXPECT_DOUBLE_EQ(window->Scale[0], 2.0);
    EXPECT_DOUBLE_EQ(window->Skew[1], 0.1);
}

// A new TimeFactor rebuilds both chosen outputs on the new tick.
TEST_F(ComtradeWindowRecording, ANewTimeFactorRebuildsOnTheNewTick)
{
    read(writeRecording(0.5));
    choose(0, 1);
    choose(1, 2);
    deviceState().TimeFactor = 1.01;
    window->OnTimeFactorChanged();
    QCoreApplication::processEvents();
    EXPECT_DOUBLE_EQ(window->Tick, 0.000101);
    for (int output = 0; output < 2; ++output) {
        EXPECT_DOUBLE_EQ(window->series(output).times.tick(), 0.000101) << output;
        EXPECT_EQ(points(output), size_t(0.5 / 0.000101) + 1) << output;
    }
    // An output whose channel is gone is unchosen.
    window->ChNumber[1] = 9;
    deviceState().TimeFactor = 1.02;
    window->OnTimeFactorChanged();
    QCoreApplication::processEvents();
    EXPECT_EQ(window->ChNumber[1], -1);
}

// ---- what the read has to tell.

// A recording with more records past its count than the one recorders
// write: the count is read, and the user is told how many records lie past
// it, in a box and in the panel's note.
TEST_F(ComtradeWindowRecording, RecordsPastTheCountAreToldAndNotRead)
{
    const QString cfg = writeRecording(0.009); // ten records
    ASSERT_TRUE(writeFileBytes(cfg, readFileBytes(cfg).replace("1000,N", "1000,4")));
    read(cfg);
    const QString told =
        QStringLiteral("Файл конфигурации указывает отсчётов: 4, а в файле данных после них ещё записей: 6. Они не "
                       "прочитаны.");
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, told);
    EXPECT_EQ(window->LabelComtradeNote->text(), told);
    ASSERT_EQ(window->ChartComtrade->curveCount(), 4);
    EXPECT_EQ(window->dataSeries(0)->size(), 4u);
    EXPECT_TRUE(beeps().empty());
}

// A recording that ends before its count: how many samples of how many.
TEST_F(ComtradeWindowRecording, DataShorterThanTheCountIsTold)
{
    const QString cfg = writeRecording(0.003); // four records
    ASSERT_TRUE(writeFileBytes(cfg, readFileBytes(cfg).replace("1000,N", "1000,10")));
    read(cfg);
    const QString told = QStringLiteral(
        "Прочитано отсчётов: 4 из 10. Файл данных кончается раньше, чем указано в файле конфигурации.");
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, told);
    EXPECT_EQ(window->LabelComtradeNote->text(), told);
    EXPECT_EQ(window->dataSeries(0)->size(), 4u);
}

// A configuration or data file that cannot be read is named with the
// system's reason in a box; nothing of it is shown as if it were read.
TEST_F(ComtradeWindowRecording, AnUnreadableFileIsNamedWithTheReason)
{
    ASSERT_TRUE(ReadAsNobody::openToEveryone(dir.path()));
    for (const char* locked : {"rec.cfg", "rec.dat"}) {
        SCOPED_TRACE(locked);
        read(Real + "sample_ascii.cfg");
        dialogs.boxes.clear();
        const QString cfg = writeRecording(0.01);
        ASSERT_TRUE(ReadAsNobody::lock(dir.filePath(QString::fromLatin1(locked))));
        {
            const ReadAsNobody nobody;
            if (!nobody.effective())
                GTEST_SKIP() << "the tests cannot give up root's rights here";
            read(cfg);
        }
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.boxes[0].text,
                  // The reason ends with its own period, which ends the message.
                  QStringLiteral("Файл %1 не прочитан: %2")
                      .arg(QDir::toNativeSeparators(dir.filePath(QString::fromLatin1(locked))),
                           fileErrorText(EACCES)));
        EXPECT_EQ(window->ChartComtrade->curveCount(), 0);
        EXPECT_EQ(window->ChartComtrade->title(), "");
        // The configuration is shown where only the data was not read.
        if (QByteArray(locked) == "rec.dat")
            EXPECT_EQ(edit("LabeledEditStationName")->text(), "Подстанция");
        QFile::remove(dir.filePath(QString::fromLatin1(locked)));
    }
}

// The data file rewritten and then truncated after the read (a recording on
// a stick taken out): choosing a channel plays what was read.
TEST_F(ComtradeWindowRecording, ARecordingPlaysAfterItsDataFileChanged)
{
    const QString cfg = writeRecording(0.5);
    const QString dat = dir.filePath(QStringLiteral("rec.dat"));
    // The same recording as BINARY records: Ua 100, Ia 10, Big 1000, Пуск.
    QByteArray binary;
    const auto put = [&binary](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            binary.append(char((v >> (8 * i)) & 0xFF));
    };
    for (uint32_t k = 0; k <= 500; ++k) {
        put(k + 1, 4);
        put(k * 1000, 4);
        for (uint32_t v : {100u, 10u, 1000u, k > 250 ? 1u : 0u})
            put(v, 2);
    }
    ASSERT_TRUE(writeFileBytes(cfg, readFileBytes(cfg).replace("ASCII", "BINARY")));
    ASSERT_TRUE(writeFileBytes(dat, binary));
    read(cfg);
    ASSERT_EQ(window->dataSeries(0)->size(), 501u);
    ASSERT_TRUE(writeFileBytes(dat, QByteArray(100, '\x55')));
    ASSERT_TRUE(QFile::resize(dat, 0));
    choose(0, 1);
    choose(1, 2);
    QCoreApplication::processEvents();
    ASSERT_EQ(points(0), 5001u);
    EXPECT_EQ(setCurve(0)[0], 100.0);
    EXPECT_EQ(setCurve(0)[5000], 100.0);
    EXPECT_EQ(setCurve(1)[2500], 5.0);
    EXPECT_TRUE(dialogs.boxes.empty());
}

} // namespace

// The digigrams window's long rebuilds: a recording long enough that its
// resampling and padding run off the window's thread. A retime shows what
// the same resampling gives on the window's thread, a superseded retime is
// never shown, a close during one leaves the older series, and a
// configuration of many channels is listed a part at a time.

#include "ComtradeWindowRig.h"

#include "common/CodePages.h"
#include "waveforms/PlaybackSeries.h"
#include "waveforms/WaveformChart.h"

#include "support/HangGuard.h"
#include "support/TestFiles.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <vector>

namespace {

class ComtradeLongRebuilds : public ComtradeWindow {
protected:
    // 30 s at 1 kHz, two analog channels: 300,000 ticks an output, built
    // off the window's thread.
    QString writeLong()
    {
        const int n = 30'001;
        QByteArray data;
        data.reserve(n * 24);
        for (int k = 0; k < n; ++k)
            data += QByteArray::number(k + 1) + ',' + QByteArray::number(qint64(k) * 1000) + ','
                    + QByteArray::number(int(1000.0 * std::sin(0.05 * k))) + ','
                    + QByteArray::number(int(300.0 * std::cos(0.02 * k))) + "\r\n";
        const QByteArray cfg = "Sub,Rec,1999\r\n2,2A,0D\r\n1,Ua,A,,V,0.1,0,0,-32767,32767,1,1,P\r\n"
                               "2,Ia,A,,A,0.01,0,0,-32767,32767,1,1,P\r\n50\r\n1\r\n1000,"
                               + QByteArray::number(n)
                               + "\r\n01/01/2024,00:00:00.000000\r\n01/01/2024,00:00:00.000000\r\nASCII\r\n";
        EXPECT_TRUE(writeFileBytes(dir.filePath(QStringLiteral("long.dat")), data));
        const QString path = dir.filePath(QStringLiteral("long.cfg"));
        EXPECT_TRUE(writeFileBytes(path, cfg));
        return path;
    }
    // Both channels chosen, I shifted half a second back so that it is
    // padded to U's length.
    void openAndChoose()
    {
        window->ReadComtradeFile(writeLong());
        window->waitForBuilds();
        ASSERT_EQ(window->dataSeriesCount(), 2);
        window->Skew[1] = -0.5;
        for (int output = 0; output < 2; ++output) {
            window->StringGridChannelsA->setCurrentCell(output, 0);
            window->ButtonUClick(output);
        }
        window->waitForBuilds();
    }
    // The set series as the window built them on its own thread before:
    // each output resampled, the shorter padded to the longer.
    std::vector<CurveValues> synchronousSeries() const
    {
        ChannelSeries built[2];
        for (int output = 0; output < 2; ++output) {
            PlaybackSettings settings;
            settings.scale = window->Scale[output];
            settings.skew = window->Skew[output];
            settings.limit = double(window->Maximum[output]) * window->Ratio[output];
            settings.tick = window->Tick;
            built[output] = buildPlaybackSeries(*window->dataSeries(output), settings).series;
        }
        extendToEqualLength(built[0], built[1]);
        return {*built[0].setCurve, *built[1].setCurve};
    }
    std::vector<CurveValues> shownSeries() const
    {
        return {*window->series(0).setCurve, *window->series(1).setCurve};
    }

    QTemporaryDir dir;
};

TEST_F(ComtradeLongRebuilds, ARetimeShowsWhatTheWindowsThreadWouldHaveBuilt)
{
    openAndChoose();
    ASSERT_EQ(shownSeries(), synchronousSeries());
    deviceState().TimeFactor = 1.01;
    window->RebuildForTimeFactor();
    // Off the window's thread: nothing is shown before the hand-over.
    EXPECT_TRUE(window->buildsBusy());
    EXPECT_DOUBLE_EQ(window->series(0).times.tick(), 0.0001);
    window->waitForBuilds();
    const std::vector<CurveValues> shown = shownSeries();
    EXPECT_EQ(shown, synchronousSeries());
    EXPECT_EQ(shown[0].size(), shown[1].size());
    EXPECT_GT(shown[0].size(), size_t(29.0 / 0.000101));
    for (int output = 0; output < 2; ++output) {
        EXPECT_DOUBLE_EQ(window->series(output).times.tick(), 0.000101) << output;
        EXPECT_EQ(window->chart(output)->curve(0)->pointCount(), shown[output].size()) << output;
    }
}

// Two TimeFactors one after the other: the charts never show the first.
TEST_F(ComtradeLongRebuilds, ASupersededRetimeIsNeverShown)
{
    openAndChoose();
    std::vector<double> ticksShown;
    for (int output = 0; output < 2; ++output)
        QObject::connect(window->chart(output)->xAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged),
                         window.get(), [&, output] { ticksShown.push_back(window->series(output).times.tick()); });
    deviceState().TimeFactor = 1.01;
    window->RebuildForTimeFactor();
    deviceState().TimeFactor = 1.02;
    window->RebuildForTimeFactor();
    window->waitForBuilds();
    QCoreApplication::processEvents();
    // Each output shows its older series until its newest build is handed
    // over.
    ASSERT_FALSE(ticksShown.empty());
    for (double tick : ticksShown)
        EXPECT_GT(std::fabs(tick - 0.000101), 1e-12) << "the superseded retime was shown";
    EXPECT_DOUBLE_EQ(ticksShown.back(), 0.000102);
    EXPECT_EQ(shownSeries(), synchronousSeries());
}

// Closed during a retime: the retime hands nothing over, the older series
// stay as they were, and the next show builds the new ones.
TEST_F(ComtradeLongRebuilds, ACloseDuringARetimeLeavesTheOlderSeries)
{
    openAndChoose();
    const std::vector<CurveValues> before = shownSeries();
    deviceState().TimeFactor = 1.01;
    window->RebuildForTimeFactor();
    ASSERT_TRUE(window->buildsBusy());
    ASSERT_TRUE(window->close());
    EXPECT_FALSE(window->buildsBusy());
    window->waitForBuilds();
    QCoreApplication::processEvents();
    EXPECT_EQ(shownSeries(), before);
    for (int output = 0; output < 2; ++output)
        EXPECT_DOUBLE_EQ(window->series(output).times.tick(), 0.0001) << output;
    EXPECT_TRUE(window->buildsStale());

    window->show();
    window->FormShow();
    window->waitForBuilds();
    EXPECT_DOUBLE_EQ(window->series(0).times.tick(), 0.000101);
    EXPECT_EQ(shownSeries(), synchronousSeries());
}

// ---- many channels.

class ComtradeManyChannels : public ComtradeWindow {
protected:
    // A configuration of `analog` analog channels and one status channel,
    // without a data file.
    QString writeChannels(const QString& name, int analog)
    {
        QByteArray cfg = "Sub,Rec,1999\r\n" + QByteArray::number(analog + 1) + ',' + QByteArray::number(analog)
                         + "A,1D\r\n";
        for (int c = 1; c <= analog; ++c)
            cfg += QByteArray::number(c) + ",Ch" + QByteArray::number(c) + ",A,Линия,V,1,0,0,-32767,32767\r\n";
        cfg += "1,Start,0\r\n50\r\n1\r\n1000,1\r\n01/01/2024,00:00:00.000000\r\n01/01/2024,00:00:00.000000\r\n"
               "ASCII\r\n";
        const QString path = dir.filePath(name + QStringLiteral(".cfg"));
        EXPECT_TRUE(writeFileBytes(path, cfg));
        // One record: every channel a series.
        QByteArray data = "1,0";
        for (int c = 0; c <= analog; ++c)
            data += ",0";
        EXPECT_TRUE(writeFileBytes(dir.filePath(name + QStringLiteral(".dat")), data + "\r\n"));
        return path;
    }
    // Reads path and waits until the window has taken the read over: a
    // configuration of thousands of channels is read off the window's
    // thread. Its listing has only begun then.
    void readTakenOver(const QString& path)
    {
        window->ReadComtradeFile(path);
        QTimer wake;
        QElapsedTimer guard;
        guard.start();
        while (window->readingRecording() && guard.elapsed() < HangGuardMs) {
            wake.start(10);
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        }
        ASSERT_FALSE(window->readingRecording());
    }
    QString cell(int row, int column) const
    {
        const QTableWidgetItem* item = window->StringGridChannelsA->item(row, column);
        return item ? item->text() : QString();
    }

    QTemporaryDir dir;
};

// Each pass of the event loop lists a part; the whole list in the end.
TEST_F(ComtradeManyChannels, AreListedAPartAtATime)
{
    readTakenOver(writeChannels(QStringLiteral("many"), 5000));
    ASSERT_TRUE(window->channelsListing());
    EXPECT_EQ(cell(0, 1), "Ch1");
    EXPECT_EQ(cell(4999, 1), QString());
    int passes = 0;
    while (window->channelsListing() && passes < 1000) {
        QCoreApplication::processEvents();
        ++passes;
    }
    EXPECT_GT(passes, 2);
    EXPECT_FALSE(window->channelsListing());
    EXPECT_EQ(window->StringGridChannelsA->rowCount(), 5000);
    EXPECT_EQ(cell(4999, 1), "Ch5000");
    EXPECT_EQ(window->StringGridChannelsD->item(0, 1)->text(), "Start");
    // More series than a chart holds in moments: one curve shows the one
    // shown.
    EXPECT_EQ(window->ChartComtrade->curveCount(), 1);
    EXPECT_FALSE(window->ChartComtrade->curve(0)->visible());
}

// Counts the times a widget is drawn.
class DrawCount : public QObject {
public:
    explicit DrawCount(QWidget* widget) { widget->installEventFilter(this); }
    int draws = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        draws += event->type() == QEvent::Paint;
        return false;
    }
};

// A long listing has the grid drawn for the rows in view, not again after
// every part (which once cost the listing more than its cells), and the
// rows of a longer recording before are taken away in a few steps; the
// rows out of view are there when scrolled to.
TEST_F(ComtradeManyChannels, AListingDrawsTheGridForTheRowsInView)
{
    window->PageControlMain->setCurrentWidget(window->TabSheetData);
    window->show();
    QCoreApplication::processEvents();
    const auto listWhole = [this] {
        int passes = 0;
        while (window->channelsListing() && passes < 1000) {
            QCoreApplication::processEvents();
            ++passes;
        }
        EXPECT_FALSE(window->channelsListing());
        return passes;
    };
    QTableWidget* grid = window->StringGridChannelsA;
    DrawCount drawn(grid->viewport());
    readTakenOver(writeChannels(QStringLiteral("many"), 5000));
    EXPECT_GT(listWhole(), 50);
    EXPECT_LT(drawn.draws, 10);
    EXPECT_EQ(grid->rowCount(), 5000);

    drawn.draws = 0;
    window->ReadComtradeFile(writeChannels(QStringLiteral("few"), 3));
    listWhole();
    EXPECT_LT(drawn.draws, 10);
    EXPECT_EQ(grid->rowCount(), 3);
    EXPECT_EQ(cell(2, 1), "Ch3");

    // Scrolled ahead of the listing, to the last of the rows there ahead of
    // it: the rows in view are drawn once listed.
    readTakenOver(writeChannels(QStringLiteral("many"), 5000));
    ASSERT_EQ(cell(4999, 1), QString());
    grid->scrollToBottom();
    QCoreApplication::processEvents();
    const int last = grid->rowCount() - 1;
    ASSERT_GT(last, 500);
    ASSERT_EQ(grid->rowAt(grid->viewport()->height() - 1), last);
    ASSERT_EQ(cell(last, 1), QString());
    ASSERT_TRUE(window->channelsListing());
    drawn.draws = 0;
    listWhole();
    EXPECT_GE(drawn.draws, 1);
    EXPECT_LT(drawn.draws, 10);
    EXPECT_EQ(cell(last, 1), QStringLiteral("Ch%1").arg(last + 1));
    EXPECT_EQ(cell(4999, 1), "Ch5000");
}

// A channel chosen or a code page switched during the listing is taken at
// once, without listing the rest in the same step: a row the listing has
// not reached yet is no channel of this recording, and rows listed later
// come in the code page chosen. Another recording read during the listing
// replaces it whole.
TEST_F(ComtradeManyChannels, StepsDuringTheListingAreSound)
{
    const QString many = writeChannels(QStringLiteral("many"), 5000);
    const QString few = writeChannels(QStringLiteral("few"), 3);
    const auto oem = [](const QString& text) { return fromCp866(toCp1251(text)); };

    readTakenOver(many);
    ASSERT_TRUE(window->channelsListing());
    window->StringGridChannelsA->setCurrentCell(10, 0);
    window->ButtonUClick(0);
    EXPECT_TRUE(window->channelsListing());
    EXPECT_EQ(window->ChNumber[0], 10);
    EXPECT_TRUE(window->ChartComtrade->curve(0)->visible());
    EXPECT_EQ(window->ChartComtrade->curve(0)->source().get(), window->dataSeries(10));
    // The status channel comes last in the file: not listed yet.
    window->StringGridChannelsD->setCurrentCell(0, 0);
    window->StringGridChannelsADblClick(1);
    EXPECT_EQ(window->ChartComtrade->curve(0)->source().get(), window->dataSeries(10));
    window->waitForBuilds();
    window->StringGridChannelsADblClick(1);
    EXPECT_EQ(window->ChartComtrade->curve(0)->source().get(), window->dataSeries(5000));
    window->StringGridChannelsADblClick(1);
    EXPECT_FALSE(window->ChartComtrade->curve(0)->visible());
    EXPECT_EQ(cell(4999, 1), "Ch5000");

    readTakenOver(many);
    ASSERT_TRUE(window->channelsListing());
    window->OEM_menuClick();
    EXPECT_TRUE(window->channelsListing());
    EXPECT_EQ(cell(0, 3), oem("Линия"));
    window->waitForBuilds();
    EXPECT_EQ(cell(4999, 3), oem("Линия"));
    window->OEM_menuClick();
    window->ANSI_menuClick();
    window->waitForBuilds();
    EXPECT_EQ(cell(0, 3), "Линия");
    EXPECT_EQ(cell(4999, 3), "Линия");
    EXPECT_EQ(cell(4999, 1), "Ch5000");

    readTakenOver(many);
    ASSERT_TRUE(window->channelsListing());
    window->ReadComtradeFile(few);
    window->waitForBuilds();
    QCoreApplication::processEvents();
    EXPECT_EQ(window->StringGridChannelsA->rowCount(), 3);
    EXPECT_EQ(cell(2, 1), "Ch3");
    EXPECT_EQ(window->ChartComtrade->curveCount(), 4);
    EXPECT_EQ(window->dataSeriesCount(), 4);

    // Closed and destroyed during a listing: nothing of it runs after.
    readTakenOver(many);
    ASSERT_TRUE(window->close());
    window.reset();
    QCoreApplication::processEvents();
}

} // namespace

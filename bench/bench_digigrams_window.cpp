#include "device/DeviceState.h"
#include "waveforms/ComtradeReader.h"
#include "waveforms/TFormComtrade.h"
#include "waveforms/WaveformChart.h"

#include "BenchApplication.h"
#include "BenchChecks.h"
#include "BenchFiles.h"
#include "InstructionCount.h"
#include "WindowThreadWatch.h"

#include <QApplication>
#include <QFontMetrics>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>

#include <chrono>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

// The digigrams window as the user meets it: a long recording opened (read
// off the window's thread, its channels shown on the data chart), both of
// its channels chosen for the outputs (each resampled off the thread and
// handed over to the output charts), and both rebuilt for a new
// TimeFactor; and a configuration of the most channels the reader takes
// opened and listed in the grids. From each step until the window shows
// what it made, no event may hold the window's thread longer than
// WindowEventLimitMs of its CPU time, nor keep it asleep longer than
// WindowBlockedLimitMs.
namespace {

// Opening and listing a configuration of 10,000 channels in the window
// shown, in instructions (counted by callgrind), against making the cells
// of a hidden grid of as many rows with the same texts, each measured: 0.95
// times them, since a cell's text is measured only where it may widen its
// column (1.23 when every text was; 2.34 when the grid also grew with each
// part and was drawn again after every part). Half as costly again fails.
constexpr int CountedChannels = int(MaxChannels) / 10;
constexpr double ListingLimitRatio = 1.45;
// The most pages of memory one event of the 100,000 channels' listing, and
// of a reopen during it, may touch afresh (see their checks).
constexpr long ListingPageFaultLimit = 768;
constexpr long ReopenPageFaultLimit = 256;

// Fails the step when one of its events touched more than limit pages afresh.
void checkPageFaults(benchmark::State& state, const std::string& step, const StepFigures& f, long limit)
{
    if (f.mostPageFaults > limit)
        failBenchmarkCheck(state, step + ": an event touched " + std::to_string(f.mostPageFaults)
                                      + " pages afresh (" + f.mostFaultsEvent + "), not at most "
                                      + std::to_string(limit));
}

// 100 s at 10 kHz, both channels: a million points a channel on the data
// chart and a million ticks an output, resampled off the window's thread.
constexpr int RecordingRate = 10000;

// Chooses the grid's row (1-based) for the output (0 U, 1 I), as a click on
// the row and on ButtonU or ButtonI does.
void chooseChannel(TFormComtrade& window, int output, int row)
{
    window.StringGridChannelsA->setCurrentCell(row - 1, 0);
    window.ButtonUClick(output);
}

// A configuration of `channels` channel lines (all analog but the last
// sixteen) and a BINARY data file of three records.
void writeManyChannels(const QString& cfg, int channels)
{
    const int digital = 16;
    const int analog = channels - digital;
    QByteArray text = QStringLiteral("Substation,Recorder,1999\r\n%1,%2A,%3D\r\n")
                          .arg(channels)
                          .arg(analog)
                          .arg(digital)
                          .toUtf8();
    text.reserve(channels * 64);
    for (int c = 1; c <= analog; ++c)
        text += QStringLiteral("%1,Channel %1,A,Line %2,kV,0.01,0,0,-32767,32767,1,1,P\r\n").arg(c).arg(c % 7).toUtf8();
    for (int c = 1; c <= digital; ++c)
        text += QStringLiteral("%1,Status %1,0\r\n").arg(c).toUtf8();
    text += "50\r\n1\r\n1000,3\r\n01/01/2024,00:00:00.000000\r\n01/01/2024,00:00:00.000000\r\nBINARY\r\n1\r\n";
    writeBenchFile(cfg, text);
    QByteArray data;
    for (int k = 0; k < 3; ++k) {
        const auto put = [&data](uint32_t v, int bytes) {
            for (int i = 0; i < bytes; ++i)
                data.append(char((v >> (8 * i)) & 0xFF));
        };
        put(uint32_t(k + 1), 4);
        put(uint32_t(k * 1000), 4);
        for (int c = 0; c < analog; ++c)
            put(uint32_t(c % 1000), 2);
        put(0, 2);
    }
    QString dat = cfg;
    dat.replace(dat.size() - 3, 3, QStringLiteral("dat"));
    writeBenchFile(dat, data);
}

// A compact configuration of `channels` status channels (a line of a few
// bytes each: a hundred thousand in 1.2 MB) and a BINARY data file of ten
// records: cheap on disk, dear to read.
void writeCompactChannels(const QString& cfg, int channels)
{
    QByteArray text = QStringLiteral("Substation,Recorder,1999\r\n%1,0A,%1D\r\n").arg(channels).toUtf8();
    text.reserve(channels * 12);
    for (int c = 1; c <= channels; ++c)
        text += QByteArray::number(c) + ",D,0\r\n";
    text += "50\r\n1\r\n1000,10\r\n01/01/2024,00:00:00.000000\r\n01/01/2024,00:00:00.000000\r\nBINARY\r\n1\r\n";
    writeBenchFile(cfg, text);
    const int words = (channels + 15) / 16;
    QByteArray data;
    for (int k = 0; k < 10; ++k) {
        const auto put = [&data](uint32_t v, int bytes) {
            for (int i = 0; i < bytes; ++i)
                data.append(char((v >> (8 * i)) & 0xFF));
        };
        put(uint32_t(k + 1), 4);
        put(uint32_t(k * 1000), 4);
        for (int w = 0; w < words; ++w)
            put(uint32_t((w * 7 + k) & 0xFFFF), 2);
    }
    QString dat = cfg;
    dat.replace(dat.size() - 3, 3, QStringLiteral("dat"));
    writeBenchFile(dat, data);
}

// An ASCII recording of eight analog channels and `records` records of
// 10 kHz (some 45 bytes a record).
void writeAsciiRecording(const QString& cfg, int records)
{
    QByteArray text = QStringLiteral("Substation,Recorder,1999\r\n8,8A,0D\r\n").toUtf8();
    for (int c = 1; c <= 8; ++c)
        text += QStringLiteral("%1,U%1,A,,V,0.1,0,0,-32767,32767,1,1,P\r\n").arg(c).toUtf8();
    text += QStringLiteral("50\r\n1\r\n10000,%1\r\n01/01/2024,00:00:00.000000\r\n"
                           "01/01/2024,00:00:00.000000\r\nASCII\r\n1\r\n")
                .arg(records)
                .toUtf8();
    writeBenchFile(cfg, text);
    QByteArray data;
    data.reserve(qsizetype(records) * 48);
    for (int k = 0; k < records; ++k) {
        data += QByteArray::number(k + 1) + ',' + QByteArray::number(qint64(k) * 100);
        for (int c = 0; c < 8; ++c)
            data += ',' + QByteArray::number((k * (c + 3)) % 20000 - 10000);
        data += "\r\n";
    }
    QString dat = cfg;
    dat.replace(dat.size() - 3, 3, QStringLiteral("dat"));
    writeBenchFile(dat, data);
}

// The plainest listing of as many rows: a hidden grid of ten columns made,
// each cell's text made and measured for its column's width, as the
// window's listing must.
void listPlainly(int rows)
{
    QTableWidget grid(rows, 10);
    const QFontMetrics metrics = grid.fontMetrics();
    const QSignalBlocker quiet(grid.model());
    int widest = 0;
    for (int row = 0; row < rows; ++row) {
        // writeManyChannels' channel line.
        const int c = row + 1;
        const QString texts[10] = {QString::number(c), QStringLiteral("Channel %1").arg(c), QStringLiteral("A"),
                                   QStringLiteral("Line %1").arg(c % 7), QStringLiteral("kV"), QStringLiteral("0.01"),
                                   QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("-32767"),
                                   QStringLiteral("32767")};
        for (int column = 0; column < 10; ++column) {
            widest = std::max(widest, metrics.horizontalAdvance(texts[column]));
            grid.setItem(row, column, new QTableWidgetItem(texts[column]));
        }
    }
    benchmark::DoNotOptimize(widest);
}

void checkBothBuilt(benchmark::State& state, double seconds, int series, size_t ticks)
{
    state.counters["data_series"] = series;
    state.counters["ticks"] = double(ticks);
    // Both outputs built, each of a tick per 0.1 ms of the recording.
    if (series != 2 || ticks + 10 < size_t(seconds / 1.0001e-4))
        failBenchmarkCheck(state, "the window shows " + std::to_string(series) + " recorded channels and "
                                      + std::to_string(ticks) + " ticks, not 2 and a tick per 0.1 ms");
}

} // namespace

KELVARY_INSTRUCTION_CASE(listing)
{
    application();
    QTemporaryDir folder;
    const QString cfg = folder.filePath("many.cfg");
    writeManyChannels(cfg, CountedChannels);
    TFormComtrade window;
    window.PageControlMain->setCurrentWidget(window.TabSheetData);
    window.show();
    QApplication::processEvents();
    countedPart("reference", [] { listPlainly(CountedChannels - 16); });
    countedPart("program", [&] {
        window.ReadComtradeFile(cfg);
        window.waitForBuilds();
        QApplication::processEvents();
    });
    // A listing cut short would count as cheap.
    if (window.StringGridChannelsA->rowCount() != CountedChannels - 16 || window.channelsListing()) {
        std::fprintf(stderr, "the grid lists %d rows\n", window.StringGridChannelsA->rowCount());
        std::exit(1);
    }
}

static void BM_DigigramsWindowOpenHandOverRetime(benchmark::State& state)
{
    application();
    const double seconds = 100.0;
    QTemporaryDir folder;
    const QString cfg = folder.filePath("recording.cfg");
    writeBenchRecording(cfg, seconds, RecordingRate);
    deviceState().TimeFactor = 1.0;
    StepFigures opened, handedOver, retimed;
    int series = 0;
    size_t ticks = 0;
    bool wider = false;
    for (auto _ : state) {
        auto window = std::make_unique<TFormComtrade>();
        showTestPage(*window);
        {
            WindowThreadWatch watch;
            stepUntilShown(*window, {window->ChartComtrade}, [&] { window->ReadComtradeFile(cfg); });
            opened.worst(watch.stop());
        }
        series = window->dataSeriesCount();
        {
            WindowThreadWatch watch;
            stepUntilShown(*window, [&] {
                chooseChannel(*window, 0, 1);
                chooseChannel(*window, 1, 2);
            });
            handedOver.worst(watch.stop());
        }
        // A tick a little longer, then a little shorter: work that the
        // window once took for a moment's.
        for (int k = 0; k < 2; ++k) {
            wider = !wider;
            deviceState().TimeFactor = wider ? 1.0001 : 0.9999;
            WindowThreadWatch watch;
            stepUntilShown(*window, [&] { window->RebuildForTimeFactor(); });
            retimed.worst(watch.stop());
        }
        ticks = window->series(0).setPoints();
    }
    deviceState().TimeFactor = 1.0;
    checkBothBuilt(state, seconds, series, ticks);
    state.counters["retime_cpu_ms"] = retimed.threadCpuMs;
    checkWindowThread(state, "open", "opening a 100 s recording of 10 kHz", opened);
    checkWindowThread(state, "hand_over", "choosing both channels of a 100 s recording", handedOver);
    checkWindowThread(state, "retime", "rebuilding both outputs of a 100 s recording for a new TimeFactor",
                      retimed);
}
BENCHMARK(BM_DigigramsWindowOpenHandOverRetime)->Unit(benchmark::kMillisecond)->Iterations(2);

// Two million ticks an output: the hand-over of both outputs, one shifted
// so that the other is padded to its length.
static void BM_DigigramsWindowLongHandOver(benchmark::State& state)
{
    application();
    const double seconds = 200.0;
    QTemporaryDir folder;
    const QString cfg = folder.filePath("recording.cfg");
    writeBenchRecording(cfg, seconds, RecordingRate);
    deviceState().TimeFactor = 1.0;
    StepFigures handedOver;
    int series = 0;
    size_t ticks = 0;
    for (auto _ : state) {
        auto window = std::make_unique<TFormComtrade>();
        showTestPage(*window);
        stepUntilShown(*window, {window->ChartComtrade}, [&] { window->ReadComtradeFile(cfg); });
        series = window->dataSeriesCount();
        window->Skew[1] = -0.5;
        WindowThreadWatch watch;
        stepUntilShown(*window, [&] {
            chooseChannel(*window, 0, 1);
            chooseChannel(*window, 1, 2);
        });
        handedOver.worst(watch.stop());
        ticks = window->series(1).setPoints();
    }
    checkBothBuilt(state, seconds, series, ticks);
    checkWindowThread(state, "hand_over", "choosing both channels of a 200 s recording", handedOver);
}
BENCHMARK(BM_DigigramsWindowLongHandOver)->Unit(benchmark::kMillisecond)->Iterations(2);

// The most channels the reader takes, listed in the grids a part at a time;
// a second recording opened while the first is still being listed; the
// code page switched and a channel chosen during a listing, each taken
// without listing the rest at once.
static void BM_DigigramsWindowManyChannels(benchmark::State& state)
{
    application();
    QTemporaryDir folder;
    const QString many = folder.filePath("many.cfg");
    const QString other = folder.filePath("other.cfg");
    writeManyChannels(many, int(MaxChannels));
    writeManyChannels(other, 1000);
    StepFigures opened, reopened, chosen;
    int rows = 0;
    for (auto _ : state) {
        auto window = std::make_unique<TFormComtrade>();
        window->PageControlMain->setCurrentWidget(window->TabSheetData);
        // The window's first paint (its pages, charts and fonts, some tens
        // of milliseconds under load whatever it shows) comes before.
        window->show();
        QApplication::processEvents();
        {
            WindowThreadWatch watch;
            stepUntilShown(*window, {window->ChartComtrade}, [&] { window->ReadComtradeFile(many); });
            opened.worst(watch.stop());
        }
        rows = window->StringGridChannelsA->rowCount();
        {
            WindowThreadWatch watch;
            // The first parts listed, then another recording.
            asUserEvent(window.get(), [&] { window->ReadComtradeFile(many); });
            for (int k = 0; k < 3; ++k)
                QApplication::processEvents();
            stepUntilShown(*window, {window->ChartComtrade}, [&] { window->ReadComtradeFile(other); });
            reopened.worst(watch.stop());
        }
        if (window->StringGridChannelsA->rowCount() != 1000 - 16)
            failBenchmarkCheck(state, "the second recording lists "
                                          + std::to_string(window->StringGridChannelsA->rowCount()) + " rows");
        {
            WindowThreadWatch watch;
            asUserEvent(window.get(), [&] { window->ReadComtradeFile(many); });
            // The recording is read off the window's thread; its listing
            // starts once it is handed over.
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (!window->channelsListing() && std::chrono::steady_clock::now() < until)
                handleNextEvents();
            asUserEvent(window.get(), [&] { window->OEM_menuClick(); });
            for (int k = 0; k < 3; ++k)
                QApplication::processEvents();
            asUserEvent(window.get(), [&] { window->ANSI_menuClick(); });
            stepUntilShown(*window, {window->ChartComtrade}, [&] {
                window->StringGridChannelsA->setCurrentCell(10, 0);
                window->ButtonUClick(0);
            });
            chosen.worst(watch.stop());
        }
        if (window->ChNumber[0] != 10 || window->StringGridChannelsA->rowCount() != int(MaxChannels) - 16)
            failBenchmarkCheck(state, "the channel chosen during the listing was not taken, or the list not made");
    }
    state.counters["rows"] = rows;
    if (rows != int(MaxChannels) - 16)
        failBenchmarkCheck(state, "the grid lists " + std::to_string(rows) + " analog rows");
    // The longest event 15-28 ms at load 6-38 when rows came 5,000 ahead
    // and every text was measured (a part adding rows 21-37 ms); 20-26 ms
    // at load 18-52 with rows a thousand ahead and texts measured only
    // where they may widen their column; 8-13 ms idle once the grids'
    // tables of cells grew in place (below), at most 22 ms of any step
    // here beside stress-ng --cpu 32, under nice -n 15 too. With the
    // cells made by the read (ChannelCells), the window's thread spends
    // 1.2 s of CPU on this step instead of 2.2 s, and the events of the
    // three steps here touch 2,800 pages afresh instead of 57,000: beside
    // stress-ng, one page fault in some million stretched to 100 ms, which
    // failed a step.
    checkWindowThread(state, "open", "opening and listing 100,000 channels", opened);
    // No event of the listing touches more than this many pages of memory
    // afresh: a count that no load changes. Its grids' tables of cells
    // grow as rows are added; copied whole to fresh pages where they grow
    // (glibc's moving threshold for mapped blocks), one event took 1049
    // pages at fifty thousand rows, 10-20 ms idle and up to 111 ms beside
    // stress-ng; grown in place (platform/MemoryPolicy.h), the most is
    // 529-536 pages (a part that adds rows). The read's hand-over once
    // copied the 100,000 channels' records: 3516 pages, 65 ms.
    checkPageFaults(state, "opening and listing 100,000 channels", opened, ListingPageFaultLimit);
    // 90-92 pages; 529-532 while the read's progress bar took its room
    // from the chart when shown and gave it back when hidden, the chart's
    // drawing buffers made anew at each new size (8-24 ms idle, 83 ms once
    // beside stress-ng).
    checkPageFaults(state, "opening another recording while 100,000 channels are listed", reopened,
                    ReopenPageFaultLimit);
    // The window's read of the second recording once waited 33-68 ms on an
    // idle machine for the shared recordings' lock, held while the first
    // recording's 100,000 channels were copied for the read it cancelled.
    checkWindowThread(state, "reopen", "opening another recording while 100,000 channels are listed", reopened);
    checkWindowThread(state, "code_page", "OEM, ANSI and a channel chosen while 100,000 channels are listed", chosen);
    checkInstructionsAgainstReference(state, "listing", "listing",
                                      "opening and listing " + std::to_string(CountedChannels) + " channels",
                                      "a plain grid of as many rows' cells", ListingLimitRatio);
}
BENCHMARK(BM_DigigramsWindowManyChannels)->Unit(benchmark::kMillisecond)->Iterations(1);

// Recordings whose read is dear though their names or sizes look cheap,
// each handed to the window as a second start hands a file over: one whose
// name holds "[1]" (the estimate of its read once took the name for a
// pattern, found no data file and read its 23 MB on the window's thread,
// 153-217 ms of CPU in one event at load 25), and a hundred thousand status
// channels in 1.3 MB (under the 4 MB then read on the window's thread:
// 451-590 ms in one event). Each read off the window's thread, the window
// takes it over and lists its channels a part at a time: its longest event
// 3-10 ms at load 18-90.
static void BM_DigigramsWindowDearRecordings(benchmark::State& state)
{
    application();
    QTemporaryDir folder;
    const QString bracketed = folder.filePath("g[1].cfg");
    const QString compact = folder.filePath("compact.cfg");
    constexpr int AsciiRecords = 500'000;
    writeAsciiRecording(bracketed, AsciiRecords);
    writeCompactChannels(compact, int(MaxChannels));
    StepFigures bracketFigures, compactFigures;
    int bracketSeries = 0, compactRows = 0;
    for (auto _ : state) {
        for (const bool isCompact : {false, true}) {
            auto window = std::make_unique<TFormComtrade>();
            window->PageControlMain->setCurrentWidget(window->TabSheetData);
            window->show();
            QApplication::processEvents();
            WindowThreadWatch watch;
            stepUntilShown(*window, {window->ChartComtrade},
                           [&] { window->ReadComtradeFile(isCompact ? compact : bracketed); });
            (isCompact ? compactFigures : bracketFigures).worst(watch.stop());
            if (isCompact)
                compactRows = window->StringGridChannelsD->rowCount();
            else
                bracketSeries = window->dataSeries(0) ? int(window->dataSeries(0)->size()) : 0;
        }
    }
    state.counters["bracket_records"] = bracketSeries;
    state.counters["compact_rows"] = compactRows;
    if (bracketSeries < AsciiRecords || compactRows != int(MaxChannels))
        failBenchmarkCheck(state, "the recordings read " + std::to_string(bracketSeries) + " records and list "
                                      + std::to_string(compactRows) + " status channels, not "
                                      + std::to_string(AsciiRecords) + " and " + std::to_string(MaxChannels));
    checkWindowThread(state, "bracket_named", "a 23 MB recording named g[1].cfg handed over", bracketFigures);
    checkWindowThread(state, "compact", "100,000 status channels in 1.3 MB handed over", compactFigures);
}
BENCHMARK(BM_DigigramsWindowDearRecordings)->Unit(benchmark::kMillisecond)->Iterations(1);

// Reading a configuration costs the same per channel line however many
// there are: the instructions of reading 100,000 channels against those of
// reading 10,000, counted by callgrind in one run. The CPU time of the two
// was compared before: 9.4 times idle, but 16-25 times beside stress-ng
// with other runs on the same cores, for the program before this count as
// well as after (a hundred thousand channels' records outgrow the caches
// the load shares), so the check failed by chance.
KELVARY_INSTRUCTION_CASE(configuration_linear)
{
    application();
    QTemporaryDir folder;
    const QString small = folder.filePath("small.cfg");
    const QString large = folder.filePath("large.cfg");
    writeManyChannels(small, int(MaxChannels) / 10);
    writeManyChannels(large, int(MaxChannels));
    size_t channels = 0;
    countedPart("reference", [&] { channels += readComtrade(small).channels.size(); });
    countedPart("program", [&] { channels += readComtrade(large).channels.size(); });
    // A read cut short would count as cheap.
    if (channels != size_t(MaxChannels / 10 + MaxChannels)) {
        std::fprintf(stderr, "the reads gave %zu channels\n", channels);
        std::exit(1);
    }
}

static void BM_ComtradeConfigurationLinear(benchmark::State& state)
{
    for (auto _ : state)
        checkInstructionsAgainstReference(state, "configuration", "configuration_linear",
                                          "reading 100,000 channels", "reading 10,000 channels", 12.0);
}
BENCHMARK(BM_ComtradeConfigurationLinear)->Unit(benchmark::kMillisecond)->Iterations(1);

KELVARY_BENCHMARK_MAIN()

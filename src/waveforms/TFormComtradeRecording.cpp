// The digigrams window's recording: the read into records, grids, panel and
// data chart, the choice of channels, scale and shift, the set series.

#include "waveforms/TFormComtrade.h"

#include "app/TFrameD.h"
#include "common/CodePages.h"
#include "common/Numbers.h"
#include "device/DeviceState.h"
#include "widgets/NumericField.h"
#include "platform/Dialogs.h"
#include "platform/Sound.h"
#include "waveforms/BackgroundBuild.h"
#include "waveforms/ComtradeReadCost.h"
#include "waveforms/ComtradeTexts.h"
#include "waveforms/DigigramSetupFile.h"
#include "waveforms/LetGoAside.h"
#include "waveforms/PlaybackSeries.h"
#include "waveforms/SharedRecordings.h"
#include "waveforms/WaveformChart.h"
#include "widgets/PartwiseFill.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPen>
#include <QTableWidget>

#include <algorithm>
#include <array>
#include <memory>
#include <utility>

namespace {

// What resampling costs in the units of BackgroundBuild::HereWork (a
// synthesised value, about a nanosecond): every recorded point fits a
// cubic through its window, some hundred of them; every tick of the series
// evaluates it (or is a lead-in zero) and goes into the series' times and
// envelope, some tens. Counted as one unit each, a 100 s recording at
// 10 kHz came out a moment's work and held the window's thread a quarter
// of a second.
constexpr double ResamplingWorkPerRecordedPoint = 100.0;
constexpr double ResamplingWorkPerTick = 60.0;
// A padded series: its values copied, its times and envelope made anew.
constexpr double PaddingWorkPerPoint = 10.0;
// The longest series a build makes (PlaybackSeries' bound).
constexpr double MostTicks = 10'000'000.0;

double resamplingWork(const CurveSource& recorded, const PlaybackSettings& settings)
{
    const size_t n = recorded.size();
    double ticks = 0.0;
    if (n > 0 && settings.tick > 0.0)
        ticks = std::clamp((recorded.key(n - 1) + settings.skew) / settings.tick, 0.0, MostTicks);
    return double(n) * ResamplingWorkPerRecordedPoint + ticks * ResamplingWorkPerTick;
}

QString cellText(const QTableWidget* grid, int column, int gridRow)
{
    const QTableWidgetItem* item = grid->item(gridRow - 1, column);
    return item ? item->text() : QString();
}

void setCell(QTableWidget* grid, int column, int gridRow, const QString& text)
{
    QTableWidgetItem* item = grid->item(gridRow - 1, column);
    if (!item) {
        item = new QTableWidgetItem;
        grid->setItem(gridRow - 1, column, item);
    }
    item->setText(text);
}

// A grid's data rows emptied; one empty row stays, as the grids always show one.
void emptyRows(QTableWidget* grid)
{
    grid->clearContents();
    grid->setRowCount(1);
}

// The next data row: the first while it is still the empty one.
int appendRow(QTableWidget* grid, bool& firstFree)
{
    if (firstFree) {
        firstFree = false;
        return 1;
    }
    grid->setRowCount(grid->rowCount() + 1);
    return grid->rowCount();
}

// A text as it reads when its ANSI bytes are taken for OEM (DOS) ones.
QString asOem(const QString& text)
{
    return fromCp866(toCp1251(text));
}

// ShowMessage: the application's title, an OK button.
void showMessage(QWidget* parent, const QString& text)
{
    dialogs().showInfo(parent, QCoreApplication::applicationName(), text);
}

} // namespace

// ---- reading.

void TFormComtrade::BitBtnOpenComtradeClick()
{
    Dialogs::FileRequest request;
    request.objectName = QStringLiteral("OpenComtradeDialog");
    request.title = OpenComtradeDialogTitle;
    request.filter = ComtradeDialogFilter;
    request.fileName = comtradePath_;
    const QString path = dialogs().openFileName(this, request);
    if (path.isEmpty())
        return;
    // A setup's recording being read is shown with its channels first; the
    // recording chosen now then takes its place.
    afterSetupLoad([this, path] { ReadComtradeFile(path); });
}

void TFormComtrade::ReadComtradeFile(const QString& path)
{
    comtradePath_ = path;
    ReadComtradeFile();
}

void TFormComtrade::ReadComtradeFile()
{
    readingForSetup_ = false;
    readRecordingThen(comtradePath_, [](bool) {});
}

bool TFormComtrade::uploadUnderWay() const
{
    // The indicator frame is off from the upload's first step to its last.
    return !FrameD->isEnabled();
}

bool TFormComtrade::readingRecording() const
{
    return readBuild_->busy();
}

bool TFormComtrade::setupLoadBusy() const
{
    return readingForSetup_ && readBuild_->busy();
}

void TFormComtrade::readRecordingThen(const QString& path, std::function<void(bool read)> then)
{
    // A read that costs more than a moment runs off the window's thread:
    // hundreds of megabytes read at disk speed, or a hundred thousand
    // channels in a megabyte. Its cost is judged from the sizes of the
    // files and the shape the configuration gives, whatever the names.
    // The recording shown is to be replaced, read or refused.
    // A read off the thread also makes the grids' cells there, so that the
    // listing only places them (ChannelCells).
    shownChanged();
    struct Read {
        ComtradeRecording recording;
        ChannelCells cells;
    };
    const BackgroundBuild::Where where = BackgroundBuild::whereFor(comtradeReadWork(path));
    readBuild_->start<Read>(
        where,
        [path, where](BuildProgress& progress) {
            Read read{readSharedComtrade(path, &progress), {}};
            if (where == BackgroundBuild::Where::OffThread)
                read.cells = ChannelCells::makeFor(read.recording.channels, progress);
            return read;
        },
        [this, then = std::move(then)](Read& read) {
            then(applyRecording(std::move(read.recording), std::move(read.cells)));
        });
}

int TFormComtrade::dataSeriesCount() const
{
    return int(recording_.series.size());
}

const RecordedSeries* TFormComtrade::dataSeries(int index) const
{
    return index >= 0 && index < dataSeriesCount() ? recording_.series[size_t(index)].get() : nullptr;
}

bool TFormComtrade::applyRecording(ComtradeRecording read, ChannelCells cells)
{
    using Outcome = ComtradeRecording::Outcome;
    if (read.outcome == Outcome::NoConfiguration)
        return false;
    // A refused file has no data, yet the panel and the grids show what its
    // configuration says.
    const bool refused = read.outcome == Outcome::Refused;
    const QString refusal = read.message;
    shownChanged();
    clearRecording();

    auto show = [this](const char* name, const QString& text) { field(QString::fromLatin1(name))->setText(text); };
    if (read.StationName) {
        StationName = *read.StationName;
        show("LabeledEditStationName", StationName);
    }
    if (read.StationId) {
        StationId = *read.StationId;
        show("LabeledEditStationID", StationId);
    }
    if (read.ChannelCount) {
        ChannelCount = *read.ChannelCount;
        show("LabeledEditChannelsCount", QString::number(ChannelCount));
    }
    if (read.AnalogCount) {
        AnalogCount = *read.AnalogCount;
        show("LabeledEditCountA", QString::number(AnalogCount));
    }
    if (read.DigitalCount) {
        DigitalCount = *read.DigitalCount;
        show("LabeledEditCountD", QString::number(DigitalCount));
    }

    // The read's records themselves, shared, since copying a hundred
    // thousand of them would hold the window's thread (65 ms, 14 MB of
    // fresh pages).
    AllChannels = read.channels;
    AnalogChannels.reserve(AllChannels.size());
    for (size_t i = 0; i < AllChannels.size(); ++i)
        (AllChannels.kindOf(i) == 0 ? AnalogChannels : DigitalChannels).push_back(uint32_t(i));

    if (read.frequencyLine)
        show("LabeledEditFreq", *read.frequencyLine);
    if (read.rateCountLine)
        show("LabeledEditDisCount", *read.rateCountLine);
    bool firstFree = true;
    for (const auto& [rate, lastSample] : read.rates) {
        const int row = appendRow(StringGridFdiscr, firstFree);
        setCell(StringGridFdiscr, 0, row, rate);
        setCell(StringGridFdiscr, 1, row, lastSample);
    }
    if (read.startStamp)
        show("LabeledEditDate1", *read.startStamp);
    if (read.triggerStamp)
        show("LabeledEditDate2", *read.triggerStamp);

    ChartComtrade->setTitle(read.chartTitle);
    recording_ = std::move(read);
    listingCells_ = std::move(cells);
    addDataCurves();
    ChartComtrade->showAll();
    listChannels();

    showComtradeNote();
    if (refused) {
        showMessage(this, refusal);
        return false;
    }
    if (recording_.outcome == Outcome::NoDataFile)
        dialogs().showError(this, QString(), comtradeTexts()->NoDataFile);
    else if (recording_.outcome == Outcome::Stopped)
        Beep(500, 500);
    // Records left past the count, or fewer than it: said at once, and
    // kept in the note.
    if (const QString warning = comtradeDataWarning(recording_); !warning.isEmpty())
        showMessage(this, warning);
    return true;
}

void TFormComtrade::showComtradeNote()
{
    QStringList notes;
    // A stop at a value that is no number is said, with its line, below.
    if (recording_.outcome == ComtradeRecording::Outcome::Stopped && recording_.stoppedLine > 0
        && recording_.stoppedValue.isEmpty())
        notes << comtradeTexts()->StoppedAtLine.arg(recording_.stoppedLine);
    if (const QString warning = comtradeDataWarning(recording_); !warning.isEmpty())
        notes << warning;
    if (recording_.missingSamples > 0)
        notes << comtradeTexts()->MissingSamples.arg(recording_.missingSamples);
    if (recording_.stampsOverruled)
        notes << comtradeTexts()->StampsFromRates;
    LabelComtradeNote->setText(notes.join(u'\n'));
    // The panel may be too low for a long note: the whole of it shows when
    // the mouse rests on it.
    LabelComtradeNote->setToolTip(LabelComtradeNote->text());
}

void TFormComtrade::clearRecording()
{
    channelListing_.stop();
    codePageTurn_.stop();
    oemTimes_ = 0;
    ANSI_menu->setChecked(true);
    AnalogChannels.clear();
    DigitalChannels.clear();
    ChartComtrade->removeCurvesFrom(0);
    // A hundred thousand channels and their series are let go on another
    // thread: freeing them here would hold the window's thread. A recorder's
    // few dozen channels are freed here at once, sooner than a thread is
    // made for them.
    constexpr size_t FreedHereValues = 4'000'000;
    if (AllChannels.size() > 1000 || recording_.countedSamples * AllChannels.size() > FreedHereValues)
        letGoAside(std::make_shared<std::pair<ChannelRecords, ComtradeRecording>>(std::move(AllChannels),
                                                                                         std::move(recording_)));
    AllChannels.clear();
    recording_ = ComtradeRecording{};
    letCellsGo();
    ChartComtrade->showAll();
    for (int output = 0; output < 2; ++output) {
        ChNumber[output] = -1;
        built_[output] = ChannelSeries{};
        resultPoints_[output] = 0;
    }
    showSeries();
    // The channel grids' rows are made anew over the old ones (listChannels).
    emptyRows(StringGridFdiscr);
    for (int column = 0; column < StringGridChannelsA->columnCount(); ++column) {
        const QString header = StringGridChannelsA->horizontalHeaderItem(column)->text();
        StringGridChannelsA->setColumnWidth(column, StringGridChannelsA->fontMetrics().horizontalAdvance(header) + 10);
    }
}

void TFormComtrade::listChannels()
{
    // A configuration may list a hundred thousand channels: the rows are
    // made a part at a time, over the rows of the recording before, whose
    // rows left over are then taken away a part at a time (making or
    // deleting the cells of a hundred thousand rows at once would hold the
    // window's thread a quarter of a second).
    const int analogRows = std::max(int(AnalogChannels.size()), 1);
    const int digitalRows = std::max(int(DigitalChannels.size()), 1);
    const size_t surplus = size_t(std::max(StringGridChannelsA->rowCount() - analogRows, 0)
                                  + std::max(StringGridChannelsD->rowCount() - digitalRows, 0));
    listedAnalog_ = 0;
    listedDigital_ = 0;
    listedWidths_.emplace(StringGridChannelsA->fontMetrics());
    // A grid without channels shows one empty row.
    for (QTableWidget* grid : {StringGridChannelsA, StringGridChannelsD})
        if ((grid == StringGridChannelsA ? AnalogChannels : DigitalChannels).empty())
            for (int column = 0; column < grid->columnCount(); ++column)
                delete grid->takeItem(0, column);
    channelListing_.start(
        AllChannels.size() + (surplus + LeftOverPerRow - 1) / LeftOverPerRow,
        [this](size_t from, size_t to) { listChannelsPart(from, to); },
        [this] {
            letCellsGo();
            // Column 1 takes what the other columns leave of the client width.
            int others = 0;
            for (int column = 0; column < StringGridChannelsA->columnCount(); ++column)
                if (column != 1)
                    others += StringGridChannelsA->columnWidth(column) + GridLineWidth;
            if (ChannelGridClientWidth - others > StringGridChannelsA->columnWidth(1))
                StringGridChannelsA->setColumnWidth(1, ChannelGridClientWidth - others);
        });
}

void TFormComtrade::listChannelsPart(size_t from, size_t to)
{
    const size_t channels = AllChannels.size();
    const int analogFrom = listedAnalog_;
    const int digitalFrom = listedDigital_;
    for (size_t i = std::min(from, channels); i < std::min(to, channels); ++i)
        ++(AllChannels.kindOf(i) == 0 ? listedAnalog_ : listedDigital_);

    QTableWidget* a = StringGridChannelsA;
    QTableWidget* d = StringGridChannelsD;
    // The rows come ahead of the listing, empty, thousands at a time: a
    // grid that grows with each part has itself and its scroll bar laid out
    // and drawn again after every part, which cost the listing more than
    // its cells; all hundred thousand at once take tens of milliseconds.
    const int rows[2] = {std::max(int(AnalogChannels.size()), 1), std::max(int(DigitalChannels.size()), 1)};
    if (a->rowCount() < listedAnalog_)
        a->setRowCount(std::min(listedAnalog_ + RowsAhead, rows[0]));
    if (d->rowCount() < listedDigital_)
        d->setRowCount(std::min(listedDigital_ + RowsAhead, rows[1]));
    int widths[10] = {};
    for (int column = 0; column < 10; ++column)
        widths[column] = a->columnWidth(column);
    // The texts OEM turns: the channel's Id, phase, circuit and units.
    const auto turned = [](int column) { return column >= 1 && column <= 4; };
    fillGridRows(a, analogFrom, listedAnalog_, [&](int row) {
        const auto made = listingCells_.takeAnalogRow(size_t(row), AllChannels[AnalogChannels[size_t(row)]]);
        for (int column = 0; column < ChannelCells::AnalogColumns; ++column) {
            QTableWidgetItem* item = made[size_t(column)];
            if (oemTimes_ > 0 && turned(column))
                item->setText(shownText(item->text()));
            a->setItem(row, column, item);
            widths[column] =
                std::max(widths[column], listedWidths_->widthIfOver(item->text(), widths[column] - 10) + 10);
        }
    });
    // Each column as wide as its widest cell.
    for (int column = 0; column < 10; ++column)
        if (widths[column] > a->columnWidth(column))
            a->setColumnWidth(column, widths[column]);

    fillGridRows(d, digitalFrom, listedDigital_, [&](int row) {
        const auto made = listingCells_.takeDigitalRow(size_t(row), AllChannels[DigitalChannels[size_t(row)]]);
        if (oemTimes_ > 0)
            made[1]->setText(shownText(made[1]->text()));
        for (int column = 0; column < ChannelCells::DigitalColumns; ++column)
            d->setItem(row, column, made[size_t(column)]);
    });

    // Past the channels: the rows of the recording before that are left over.
    const size_t pastChannels = std::max(from, channels);
    int leftOver = to > pastChannels ? int((to - pastChannels) * LeftOverPerRow) : 0;
    QTableWidget* grids[2] = {a, d};
    for (int g = 0; g < 2 && leftOver > 0; ++g) {
        const int taken = std::min(leftOver, std::max(grids[g]->rowCount() - rows[g], 0));
        grids[g]->setRowCount(grids[g]->rowCount() - taken);
        leftOver -= taken;
    }
}

void TFormComtrade::letCellsGo()
{
    // A million cells, or the table of where they were, freed here would
    // hold the window's thread.
    if (!listingCells_.empty())
        letGoAside(std::make_shared<ChannelCells>(std::move(listingCells_)));
}

void TFormComtrade::waitForBuilds()
{
    SampledPlaybackWindow::waitForBuilds();
    // The parts are queued one after the other, which wakes the wait.
    while (channelListing_.busy() || codePageTurn_.busy())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

// ---- the data chart.

void TFormComtrade::addDataCurves()
{
    shownSeries_ = -1;
    const auto& series = recording_.series;
    if (series.size() <= MostDataCurves) {
        for (const std::shared_ptr<const RecordedSeries>& one : series)
            ChartComtrade->addCurve(one, mainLineColor_)->setVisible(false);
    } else {
        ChartComtrade->addCurve(series.front(), mainLineColor_)->setVisible(false);
    }
}

bool TFormComtrade::showDataSeries(int index, bool toggle)
{
    const int count = dataSeriesCount();
    if (count > int(MostDataCurves)) {
        // One curve, showing the series chosen.
        EnvelopeCurve* curve = ChartComtrade->curve(0);
        if (index < 0 || index >= count || (toggle && index == shownSeries_ && curve->visible())) {
            curve->setVisible(false);
            shownSeries_ = -1;
            return false;
        }
        if (index != shownSeries_)
            curve->setSource(recording_.series[size_t(index)]);
        shownSeries_ = index;
        curve->setVisible(true);
        return true;
    }
    bool shown = false;
    for (int i = 0; i < ChartComtrade->curveCount(); ++i) {
        EnvelopeCurve* curve = ChartComtrade->curve(i);
        curve->setVisible(i == index && !(toggle && curve->visible()));
        shown = shown || curve->visible();
    }
    return shown;
}

void TFormComtrade::showRecordedChannel(int index, const QString& unit)
{
    const bool shown = showDataSeries(index, true);
    ChartComtrade->yAxis->setLabel(shown ? unit : QString());
    ChartComtrade->showAll();
}

bool TFormComtrade::rowListed(bool analog, int row) const
{
    return !channelListing_.busy() || row <= (analog ? listedAnalog_ : listedDigital_);
}

void TFormComtrade::StringGridChannelsADblClick(int tag)
{
    const bool analog = tag == 0;
    QTableWidget* g = analog ? StringGridChannelsA : StringGridChannelsD;
    const int row = g->currentRow() + 1;
    if (row < 1 || !rowListed(analog, row))
        return;
    showRecordedChannel(analog ? row - 1 : row - 1 + AnalogCount, analog ? cellText(g, 4, row) : QString());
}

void TFormComtrade::StringGridChannelsAKeyPress(int tag, QChar key)
{
    if (key == u' ' || key == u'\r')
        StringGridChannelsADblClick(tag);
}

QString TFormComtrade::shownText(const QString& read) const
{
    QString text = read;
    for (int i = 0; i < oemTimes_; ++i)
        text = asOem(text);
    return text;
}

void TFormComtrade::recodeListedRows()
{
    codePageTurn_.start(size_t(std::max(listedAnalog_, listedDigital_)), [this](size_t from, size_t to) {
        for (size_t r = from; r < to; ++r) {
            if (int(r) < listedAnalog_ && r < AnalogChannels.size()) {
                const TChannel c = AllChannels[AnalogChannels[r]];
                const QString texts[4] = {c.Id, c.Phase, c.Circuit, c.Units};
                for (int column = 1; column <= 4; ++column)
                    setCell(StringGridChannelsA, column, int(r) + 1, shownText(texts[column - 1]));
            }
            if (int(r) < listedDigital_ && r < DigitalChannels.size())
                setCell(StringGridChannelsD, 1, int(r) + 1, shownText(AllChannels[DigitalChannels[r]].Id));
        }
    });
}

void TFormComtrade::OEM_menuClick()
{
    OEM_menu->setChecked(true);
    ++oemTimes_;
    recodeListedRows();
    for (const char* name : {"LabeledEditStationName", "LabeledEditStationID"}) {
        QLineEdit* edit = field(QString::fromLatin1(name));
        edit->setText(asOem(edit->text()));
    }
}

void TFormComtrade::ANSI_menuClick()
{
    ANSI_menu->setChecked(true);
    oemTimes_ = 0;
    recodeListedRows();
    field(QStringLiteral("LabeledEditStationName"))->setText(StationName);
    field(QStringLiteral("LabeledEditStationID"))->setText(StationId);
}

// ---- the outputs.

void TFormComtrade::ButtonUClick(int tag)
{
    const int output = tag & 1;
    const int chosen = StringGridChannelsA->currentRow() + 1;
    const int row = rowListed(true, chosen) ? chosen : 0;
    if (row < 1 || dataSeriesCount() < row) {
        Beep(600, 100);
    } else {
        ChNumber[output] = row - 1;
        BuildChannelSeries(output, row - 1);
    }
    showDataSeries(row - 1, false);
    ChartComtrade->yAxis->setLabel(row >= 1 ? cellText(StringGridChannelsA, 4, row) : QString());
    ChartComtrade->showAll();
}

void TFormComtrade::BuildChannelSeries(int output, int source)
{
    output &= 1;
    resultPoints_[output] = 0;
    const std::shared_ptr<const RecordedSeries> recorded =
        source >= 0 && source < dataSeriesCount() ? recording_.series[size_t(source)] : nullptr;
    if (!recorded) {
        builds_[output]->cancel();
        built_[output] = ChannelSeries{};
        showSeries();
        return;
    }
    PlaybackSettings settings;
    settings.scale = Scale[output];
    settings.skew = Skew[output];
    settings.limit = outputLimit(output);
    settings.tick = Tick;
    // The build holds the recording it reads, so a new file read meanwhile
    // leaves it whole.
    builds_[output]->start<PlaybackBuild>(
        BackgroundBuild::whereFor(resamplingWork(*recorded, settings)),
        [recorded, settings](BuildProgress& progress) {
            progress.setTotal(recorded->size());
            return buildPlaybackSeries(*recorded, settings, &progress);
        },
        [this, output](PlaybackBuild& build) {
            // What was shown until now is let go on another thread; the
            // new series is moved in, never copied.
            auto shown = std::make_shared<std::array<ChannelSeries, 2>>(
                std::array<ChannelSeries, 2>{std::move(built_[output]), std::move(series_[output])});
            built_[output] = std::move(build.series);
            showSeries();
            builds_[output]->release(std::move(shown));
            if (!build.error.isEmpty())
                showMessage(this, build.error);
        });
}

void TFormComtrade::showSeries()
{
    // Padded from the builds each time, so a zero tail never outlives a
    // rebuild of the other output. The builds show at once; the shorter of
    // two is padded (a copy of all its values) by a build of its own, off
    // the window's thread when it is long.
    series_[0] = built_[0];
    series_[1] = built_[1];
    showOutputCurves(0);
    showOutputCurves(1);
    const size_t points[2] = {built_[0].setPoints(), built_[1].setPoints()};
    const int shorter = points[0] < points[1] ? 0 : 1;
    // While an output is being built, its hand-over pads them: both
    // outputs retimed are padded once, or not at all.
    if (points[0] == 0 || points[1] == 0 || points[0] == points[1] || builds_[0]->busy() || builds_[1]->busy()) {
        padBuild_->cancel();
        return;
    }
    const size_t count = points[1 - shorter];
    padBuild_->start<ChannelSeries>(
        BackgroundBuild::whereFor(double(count) * PaddingWorkPerPoint),
        [series = built_[shorter], count](BuildProgress& progress) {
            progress.throwIfCancelled();
            return paddedSeries(series, count);
        },
        [this, shorter](ChannelSeries& padded) {
            auto shown = std::make_shared<ChannelSeries>(std::move(series_[shorter]));
            series_[shorter] = std::move(padded);
            showOutputCurves(shorter);
            padBuild_->release(std::move(shown));
        });
}

void TFormComtrade::showOutputCurves(int output)
{
    WaveformChart* c = chart(output);
    const ChannelSeries& s = series_[output];
    c->curve(0)->setSource(s.setSource());
    c->curve(1)->setSource(s.prefixSource(std::min(resultPoints_[output], s.setPoints())));
    // The value axis shows at least the output's whole range.
    const double limit = outputLimit(output);
    c->setLeastValueRange(QCPRange(-limit, limit));
    c->showAll();
}

void TFormComtrade::RebuildForTimeFactor()
{
    Tick = 1e-4 * deviceState().TimeFactor.load();
    for (int output = 0; output < 2; ++output) {
        if (!dataSeries(ChNumber[output]))
            ChNumber[output] = -1;
        else
            BuildChannelSeries(output, ChNumber[output]);
    }
}

void TFormComtrade::ButtonNoneClick()
{
    for (int output = 0; output < 2; ++output) {
        builds_[output]->cancel();
        ChNumber[output] = -1;
        built_[output] = ChannelSeries{};
        resultPoints_[output] = 0;
    }
    // Showing them again undoes the zoom of both charts.
    showSeries();
}

// ---- the scale and shift table.

void TFormComtrade::showScaleCell(int column, int row)
{
    const int output = row - 1;
    if (output < 0 || output > 1 || column < 1 || column > 2)
        return;
    setCell(StringGridAC, column, row, FormatFixed(column == 1 ? Scale[output] : Skew[output], 6, 4));
}

void TFormComtrade::StringGridACSetEditText(int column, int row, const QString& text)
{
    if (!lastEditText_.take(text))
        return;
    const int output = row - 1;
    if (output < 0 || output > 1 || column < 1 || column > 2)
        return;
    double& stored = column == 1 ? Scale[output] : Skew[output];
    // Only what the fields would take, within what a setup file loads: a
    // pasted "1e20" or a minus in the scale keeps the value.
    if (const std::optional<double> value = DigigramSetupLimits::cellValue(column, text);
        value && *value != stored) {
        stored = *value;
        if (dataSeries(ChNumber[output]))
            BuildChannelSeries(output, ChNumber[output]);
    }
    showScaleCell(column, row);
}

std::optional<QChar> TFormComtrade::StringGridACKeyPress(int column, QChar key)
{
    if (key == u'.' || key == u',')
        return NumericRules::separator();
    if ((key >= u'0' && key <= u'9') || key.unicode() < 0x20 || (key == u'-' && column == 2))
        return key;
    Beep(600, 100);
    return std::nullopt;
}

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
#include "waveforms/ComtradeTexts.h"
#include "waveforms/DigigramSetupFile.h"
#include "waveforms/PlaybackSeries.h"
#include "waveforms/SharedRecordings.h"
#include "waveforms/WaveformChart.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPen>
#include <QTableWidget>

#include <algorithm>
#include <array>

namespace {

// Bytes of a recording read on the window's thread: a few milliseconds.
constexpr qint64 HereReadBytes = 4 << 20;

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

// Widens a column to its cell's text when that is wider.
void widenTo(QTableWidget* grid, int column, const QString& text)
{
    const int width = grid->fontMetrics().horizontalAdvance(text) + 10;
    if (width > grid->columnWidth(column))
        grid->setColumnWidth(column, width);
}

QString number(double value)
{
    return FormatFixed(value, 7, 6);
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
    // Opened over a setup's recording, it would take the setup's place.
    if (!setupActionAllowed())
        return;
    Dialogs::FileRequest request;
    request.objectName = QStringLiteral("OpenComtradeDialog");
    request.title = OpenComtradeDialogTitle;
    request.filter = ComtradeDialogFilter;
    request.fileName = comtradePath_;
    const QString path = dialogs().openFileName(this, request);
    if (path.isEmpty())
        return;
    comtradePath_ = path;
    ReadComtradeFile();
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

bool TFormComtrade::setupLoadBusy() const
{
    return readingForSetup_ && readBuild_->busy();
}

void TFormComtrade::readRecordingThen(const QString& path, std::function<void(bool read)> then)
{
    // Recordings of hundreds of megabytes are read at disk speed: off the
    // window's thread. The data file's name is the reader's to find; any
    // file beside the configuration with its base name counts.
    // The recording shown is to be replaced, read or refused.
    shownChanged();
    const QFileInfo configuration(path);
    qint64 bytes = configuration.size();
    const QDir folder = configuration.dir();
    for (const QFileInfo& beside : folder.entryInfoList({configuration.completeBaseName() + QStringLiteral(".*")},
                                                        QDir::Files, QDir::Name | QDir::IgnoreCase))
        if (beside.fileName() != configuration.fileName())
            bytes += beside.size();
    readBuild_->start<ComtradeRecording>(
        bytes > HereReadBytes ? BackgroundBuild::Where::OffThread : BackgroundBuild::Where::Here,
        [path](BuildProgress& progress) { return readSharedComtrade(path, &progress); },
        [this, then = std::move(then)](ComtradeRecording& read) { then(applyRecording(std::move(read))); });
}

int TFormComtrade::dataSeriesCount() const
{
    return int(recording_.series.size());
}

const RecordedSeries* TFormComtrade::dataSeries(int index) const
{
    return index >= 0 && index < dataSeriesCount() ? recording_.series[size_t(index)].get() : nullptr;
}

bool TFormComtrade::applyRecording(ComtradeRecording read)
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

    // The lists point into AllChannels, so it is filled whole first.
    AllChannels = std::move(read.channels);
    for (const TChannel& channel : AllChannels) {
        if (channel.Kind == 0) {
            AnalogChannels.push_back(&channel);
            addAnalogRow(channel);
        } else {
            DigitalChannels.push_back(&channel);
            addDigitalRow(channel);
        }
    }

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
    for (const std::shared_ptr<const RecordedSeries>& series : recording_.series)
        ChartComtrade->addCurve(series, mainLineColor_)->setVisible(false);
    ChartComtrade->showAll();

    // Column 1 takes what the other columns leave of the client width.
    int others = 0;
    for (int column = 0; column < StringGridChannelsA->columnCount(); ++column)
        if (column != 1)
            others += StringGridChannelsA->columnWidth(column) + GridLineWidth;
    if (ChannelGridClientWidth - others > StringGridChannelsA->columnWidth(1))
        StringGridChannelsA->setColumnWidth(1, ChannelGridClientWidth - others);

    showComtradeNote();
    if (refused) {
        showMessage(this, refusal);
        return false;
    }
    if (recording_.outcome == Outcome::NoDataFile)
        dialogs().showError(this, QString(), comtradeTexts().NoDataFile);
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
    if (recording_.outcome == ComtradeRecording::Outcome::Stopped && recording_.stoppedLine > 0)
        notes << comtradeTexts().StoppedAtLine.arg(recording_.stoppedLine);
    if (const QString warning = comtradeDataWarning(recording_); !warning.isEmpty())
        notes << warning;
    if (recording_.missingSamples > 0)
        notes << comtradeTexts().MissingSamples.arg(recording_.missingSamples);
    if (recording_.stampsOverruled)
        notes << comtradeTexts().StampsFromRates;
    LabelComtradeNote->setText(notes.join(u'\n'));
    // The panel may be too low for a long note: the whole of it shows when
    // the mouse rests on it.
    LabelComtradeNote->setToolTip(LabelComtradeNote->text());
}

void TFormComtrade::clearRecording()
{
    ANSI_menu->setChecked(true);
    AnalogChannels.clear();
    DigitalChannels.clear();
    AllChannels.clear();
    ChartComtrade->removeCurvesFrom(0);
    recording_ = ComtradeRecording{};
    ChartComtrade->showAll();
    for (int output = 0; output < 2; ++output) {
        ChNumber[output] = -1;
        built_[output] = ChannelSeries{};
        resultPoints_[output] = 0;
    }
    showSeries();
    emptyRows(StringGridChannelsA);
    emptyRows(StringGridChannelsD);
    emptyRows(StringGridFdiscr);
    for (int column = 0; column < StringGridChannelsA->columnCount(); ++column) {
        const QString header = StringGridChannelsA->horizontalHeaderItem(column)->text();
        StringGridChannelsA->setColumnWidth(column, StringGridChannelsA->fontMetrics().horizontalAdvance(header) + 10);
    }
}

void TFormComtrade::addAnalogRow(const TChannel& channel)
{
    QTableWidget* g = StringGridChannelsA;
    bool firstFree = AnalogChannels.size() == 1;
    const int row = appendRow(g, firstFree);
    const QString cells[10] = {QString::number(channel.Number), channel.Id, channel.Phase, channel.Circuit,
                               channel.Units, number(channel.Multiplier), number(channel.Offset),
                               number(channel.Skew), QString::number(channel.Min), QString::number(channel.Max)};
    for (int column = 0; column < 10; ++column) {
        setCell(g, column, row, cells[column]);
        widenTo(g, column, cells[column]);
    }
}

void TFormComtrade::addDigitalRow(const TChannel& channel)
{
    bool firstFree = DigitalChannels.size() == 1;
    const int row = appendRow(StringGridChannelsD, firstFree);
    setCell(StringGridChannelsD, 0, row, QString::number(channel.Number));
    setCell(StringGridChannelsD, 1, row, channel.Id);
    setCell(StringGridChannelsD, 2, row, channel.NormalState ? QStringLiteral("+") : QStringLiteral("—"));
}

// ---- the data chart.

void TFormComtrade::showRecordedChannel(int index, const QString& unit)
{
    bool shown = false;
    for (int i = 0; i < ChartComtrade->curveCount(); ++i) {
        EnvelopeCurve* curve = ChartComtrade->curve(i);
        curve->setVisible(i == index && !curve->visible());
        shown = shown || curve->visible();
    }
    ChartComtrade->yAxis->setLabel(shown ? unit : QString());
    ChartComtrade->showAll();
}

void TFormComtrade::StringGridChannelsADblClick(int tag)
{
    const bool analog = tag == 0;
    QTableWidget* g = analog ? StringGridChannelsA : StringGridChannelsD;
    const int row = g->currentRow() + 1;
    if (row < 1)
        return;
    showRecordedChannel(analog ? row - 1 : row - 1 + AnalogCount, analog ? cellText(g, 4, row) : QString());
}

void TFormComtrade::StringGridChannelsAKeyPress(int tag, QChar key)
{
    if (key == u' ' || key == u'\r')
        StringGridChannelsADblClick(tag);
}

void TFormComtrade::OEM_menuClick()
{
    OEM_menu->setChecked(true);
    for (int row = 1; row <= StringGridChannelsA->rowCount(); ++row)
        for (int column = 1; column <= 4; ++column)
            setCell(StringGridChannelsA, column, row, asOem(cellText(StringGridChannelsA, column, row)));
    for (int row = 1; row <= StringGridChannelsD->rowCount(); ++row)
        setCell(StringGridChannelsD, 1, row, asOem(cellText(StringGridChannelsD, 1, row)));
    for (const char* name : {"LabeledEditStationName", "LabeledEditStationID"}) {
        QLineEdit* edit = field(QString::fromLatin1(name));
        edit->setText(asOem(edit->text()));
    }
}

void TFormComtrade::ANSI_menuClick()
{
    ANSI_menu->setChecked(true);
    for (size_t r = 0; r < AnalogChannels.size() && int(r) < StringGridChannelsA->rowCount(); ++r) {
        const TChannel& c = *AnalogChannels[r];
        const QString texts[4] = {c.Id, c.Phase, c.Circuit, c.Units};
        for (int column = 1; column <= 4; ++column)
            setCell(StringGridChannelsA, column, int(r) + 1, texts[column - 1]);
    }
    for (size_t r = 0; r < DigitalChannels.size() && int(r) < StringGridChannelsD->rowCount(); ++r)
        setCell(StringGridChannelsD, 1, int(r) + 1, DigitalChannels[r]->Id);
    field(QStringLiteral("LabeledEditStationName"))->setText(StationName);
    field(QStringLiteral("LabeledEditStationID"))->setText(StationId);
}

// ---- the outputs.

void TFormComtrade::ButtonUClick(int tag)
{
    const int output = tag & 1;
    const int row = StringGridChannelsA->currentRow() + 1;
    if (row < 1 || dataSeriesCount() < row) {
        Beep(600, 100);
    } else {
        ChNumber[output] = row - 1;
        BuildChannelSeries(output, row - 1);
    }
    for (int i = 0; i < ChartComtrade->curveCount(); ++i)
        ChartComtrade->curve(i)->setVisible(i == row - 1);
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
    // The resampling costs about as much per recorded point as per tick made.
    const double span = recorded->size() > 0 ? recorded->key(recorded->size() - 1) - recorded->key(0) : 0.0;
    const double work = double(recorded->size()) + (Tick > 0.0 ? span / Tick : 0.0);
    // The build holds the recording it reads, so a new file read meanwhile
    // leaves it whole.
    builds_[output]->start<PlaybackBuild>(
        BackgroundBuild::whereFor(work),
        [recorded, settings](BuildProgress& progress) {
            progress.setTotal(recorded->size());
            return buildPlaybackSeries(*recorded, settings, &progress);
        },
        [this, output](PlaybackBuild& build) {
            // What was shown until now is let go on another thread.
            auto shown = std::make_shared<std::array<ChannelSeries, 2>>(
                std::array<ChannelSeries, 2>{std::move(built_[output]), series_[output]});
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
    // rebuild of the other output.
    series_[0] = built_[0];
    series_[1] = built_[1];
    extendToEqualLength(series_[0], series_[1]);
    showOutputCurves(0);
    showOutputCurves(1);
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

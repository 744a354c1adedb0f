#pragma once

#include "app/TXQ2FormMain.h"
#include "common/GridEditCommit.h"
#include "device/ThreadLoader.h"
#include "waveforms/ChannelCells.h"
#include "waveforms/ComtradeReader.h"
#include "waveforms/HarmonicSynthesis.h"
#include "waveforms/SampledPlaybackWindow.h"
#include "widgets/PartwiseFill.h"
#include "widgets/TextWidths.h"

#include <QChar>
#include <QColor>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class Clock;
class WaveformChart;
class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableWidget;

// The digigrams window ("Цифрограммы"), module 12 while its waveform is
// loaded and 13 while it plays: a COMTRADE recording read from its files,
// one recorded analog channel chosen for the voltage output and one for the
// current output, each shifted, scaled and resampled to the device tick into
// the set series that the test set plays. Created once at start-up and
// reached through FormComtrade.
//
// Like the harmonics window it hands its set series to the upload as shared,
// never-changed values: a rebuild during an upload makes new series and
// leaves the ones the upload reads alone.
class TFormComtrade : public SampledPlaybackWindow, public ComtradeFileReader, public LoaderSource {
    Q_OBJECT
public:
    explicit TFormComtrade(QWidget* parent = nullptr);
    // Every timer of the window runs on clock: the program's real one, or a
    // test's virtual one.
    explicit TFormComtrade(Clock& clock, QWidget* parent = nullptr);
    ~TFormComtrade() override;

    QString className() const override { return QStringLiteral("TFormComtrade"); }

    // ---- the recording (what the last read gave).
    ChannelRecords AllChannels;                    // every channel line, in file order (the read's own)
    std::vector<uint32_t> AnalogChannels;          // indices into AllChannels, in file order
    std::vector<uint32_t> DigitalChannels;         // indices into AllChannels, in file order
    QString StationName;                           // as read, before any OEM decoding
    QString StationId;
    int32_t ChannelCount = 0;
    int32_t AnalogCount = 0;
    int32_t DigitalCount = 0;

    // Reads the configuration named by OpenComtradeDialog's file name (and
    // its data file) into the records, grids, panel and data chart.
    void ReadComtradeFile();
    // A path handed to the program (command line, second start, drop): it
    // becomes the dialog's file name, then the read.
    void ReadComtradeFile(const QString& path) override;
    bool uploadUnderWay() const override;
    // OpenComtradeDialog's file name.
    QString comtradePath() const { return comtradePath_; }
    void setComtradePath(const QString& path) { comtradePath_ = path; }
    void BitBtnOpenComtradeClick();
    // A setup's recording is read: its channels are chosen once it is.
    bool setupLoadBusy() const override;
    // Also until every channel of the recording read is listed.
    void waitForBuilds() override;
    bool channelsListing() const { return channelListing_.busy(); }
    // A recording is being read off the window's thread.
    bool readingRecording() const;
    // The data chart's series (recorded channels), in data-record order.
    int dataSeriesCount() const;
    const RecordedSeries* dataSeries(int index) const;
    // Both channel grids (tag 0 analog, 1 digital): show or hide the channel
    // of the selected row; the key handler acts on Space and Enter only.
    void StringGridChannelsADblClick(int tag);
    void StringGridChannelsAKeyPress(int tag, QChar key);
    void OEM_menuClick();
    void ANSI_menuClick();

    // ---- playback series; index 0 is the voltage output (U), 1 the current (I).
    int ChNumber[2] = {-1, -1};   // data-chart series chosen; -1 none
    double Scale[2] = {1.0, 1.0};
    double Skew[2] = {0.0, 0.0};  // s
    double Tick = 0.0001;         // s, 0.0001 x TimeFactor
    float Maximum[2] = {300.0f, 40.0f};
    double Ratio[2] = {1.0, 1.0};
    double TestTime = 0.0;        // s, handed to the upload
    // Rebuilds the output's set series from data-chart series source.
    void BuildChannelSeries(int output, int source);
    // The output's set series as the charts show it (equal lengths applied).
    const ChannelSeries& series(int output) const { return series_[output & 1]; }
    // ButtonU (tag 0) and ButtonI (tag 1).
    void ButtonUClick(int tag);
    // Scale and shift table; rows and columns as the grid counts them (row 1
    // U, row 2 I; column 1 scale, column 2 shift).
    void StringGridACSetEditText(int column, int row, const QString& text);
    // The character the cell takes, or nothing (refused with a beep).
    std::optional<QChar> StringGridACKeyPress(int column, QChar key);
    void ButtonNoneClick();

    // ---- window (closing, pages and the setup file as every
    // sampled-waveform window has them).
    void ApplyDeviceLimits() override;
    void RebuildForTimeFactor() override;
    void ApplyChartColors(const ChartColors& colors) override;
    void LoadLanguage(const IniFile& language) override;
    // A numeric field's text accepted by Enter (enter) or by leaving it.
    void FieldAccepted(const QString& name, bool enter);
    // RadioGroupShow: 0 "Заданное" (set series), 1 "Результат" (result).
    void RadioGroupShowClick(int item);
    int viewItem() const { return viewItem_; }

    // ---- run.
    // Without a chosen channel there is nothing to upload.
    void BitBtnLoadClick() override;
    // The rest of the run's operations are SampledPlaybackWindow's.
    void ShowTestResult() override;

    // LoaderSource: what the upload copies when it is created.
    double runTime() const override { return TestTime; }
    double tick() const override { return Tick; }
    std::array<double, 2> ratios() const override { return {Ratio[0], Ratio[1]}; }
    std::shared_ptr<const CurveValues> setCurve(int output) const override;
    std::vector<RegimeRecord> regimes() const override { return {}; }

    // ---- protocol.
    void CreateProtocol() override;

    // ---- fields.
    void showField(const QString& name);

    // ---- components (objectName as named); the shared ones are the bases'.
    QWidget* TabSheetData = nullptr;
    QGroupBox* GroupBoxInfo = nullptr;
    QGroupBox* GroupBoxComtradeInfo = nullptr;
    QPushButton* BitBtnOpenComtrade = nullptr;
    // How far a recording's read off the window's thread has come: under
    // BitBtnOpenComtrade and over the data chart; hidden while none runs.
    QProgressBar* ProgressBarRead = nullptr;
    QProgressBar* ProgressBarDataRead = nullptr;
    QTableWidget* StringGridFdiscr = nullptr;
    // Under the rate grid: what the read of the data file has to tell
    // (missing samples, times from the rate table, the line a read stopped
    // at, records past the count or fewer than it); empty when there is
    // nothing.
    QLabel* LabelComtradeNote = nullptr;
    // Data page.
    WaveformChart* ChartComtrade = nullptr;
    QTabWidget* PageControlChannels = nullptr;
    QWidget* TabSheetA = nullptr;
    QWidget* TabSheetD = nullptr;
    QTableWidget* StringGridChannelsA = nullptr;
    QTableWidget* StringGridChannelsD = nullptr;
    QPushButton* ButtonU = nullptr;
    QPushButton* ButtonI = nullptr;
    QMenu* PopupMenuWINDOS = nullptr;
    QAction* ANSI_menu = nullptr;
    QAction* OEM_menu = nullptr;
    // Test page.
    WaveformChart* ChartU = nullptr; // curve 0 SeriesU (set), 1 SeriesUrez (result)
    WaveformChart* ChartI = nullptr; // curve 0 SeriesI (set), 1 SeriesIrez (result)
    QTableWidget* StringGridAC = nullptr;
    QPushButton* ButtonNone = nullptr;
    QGroupBox* RadioGroupShow = nullptr;
    QRadioButton* RadioShowSet = nullptr;    // item 0
    QRadioButton* RadioShowResult = nullptr; // item 1

    WaveformChart* chart(int output) const { return output == 0 ? ChartU : ChartI; }

    // The COMTRADE dialog's texts; the setup-file dialogs' are the base's.
    QString OpenComtradeDialogTitle = QStringLiteral("Открыть файл Comtrade");
    QString ComtradeDialogFilter = QStringLiteral("ComTrade (*.cfg *.cff)|*.cfg;*.cff");

protected:
    // The setup file's [Head], [Maximums], the recording and its chosen
    // channels; [Discrete] is written for manual control and the Windows
    // program, and not read back.
    void readSetup(const IniFile& ini) override;
    void writeSetup(IniFile& ini) const override;

private:
    // The run controls and states shared with the other waveform windows;
    // made at the end of construction, once the controls exist.
    void attachPlayback();

    // The channel grids lay their columns out in this client width.
    static constexpr int ChannelGridClientWidth = 620;
    static constexpr int GridLineWidth = 1;

    void buildConfigPage();
    QGroupBox* buildComtradeInfo();
    void buildDataPage();
    void buildTestPage();
    QTableWidget* buildChannelGrid(QWidget* parent, const char* name, int tag, const QStringList& headers);
    void attachScaleGrid();
    // A read's outcome into the records, grids, panel and data chart.
    // False when the read left the recording shown before (no file, or one refused).
    // cells, when the read made them, are the grids' cells to place.
    bool applyRecording(ComtradeRecording read, ChannelCells cells = {});
    // Reads the recording at path, off the window's thread when it is large,
    // and applies it; then then(applied) runs.
    void readRecordingThen(const QString& path, std::function<void(bool read)> then);
    void clearRecording();
    // LabelComtradeNote from the recording read, in the language's texts.
    void showComtradeNote();
    // The channels into the grids, a part at a time.
    void listChannels();
    void listChannelsPart(size_t from, size_t to);
    // The cells the listing has not placed, let go off the window's thread.
    void letCellsGo();
    // A row of a grid that shows a channel of this recording, not yet one
    // of the recording before that the listing has still to reach.
    bool rowListed(bool analog, int row) const;
    // A channel's text as the code page chosen shows it.
    QString shownText(const QString& read) const;
    void recodeListedRows();
    // The data chart's curves of the recording read: one per series, or
    // with more series than a chart holds in moments (each curve a chart
    // adds or removes costs a look through all the others), one that shows
    // whichever series is shown.
    void addDataCurves();
    // The data chart shows series index alone, or none; toggled, a series
    // shown already is hidden. Whether one shows.
    bool showDataSeries(int index, bool toggle);
    void showRecordedChannel(int index, const QString& unit);
    // U and I as the charts show them: the builds, padded to equal length.
    void showSeries();
    void showOutputCurves(int output);
    double outputLimit(int output) const { return double(Maximum[output & 1]) * Ratio[output & 1]; }
    void showScaleCell(int column, int row);

    // The last read, whose series the data chart draws.
    ComtradeRecording recording_;
    // Channels listed a part at a time: fifty rows of a grid are about a
    // millisecond's work (their cells made). The first part lists a
    // recorder's channels whole.
    static constexpr size_t ListingPart = 50;
    static constexpr size_t FirstListingPart = 100;
    // Empty rows a grid is given ahead of the rows listed: each thousand
    // costs the grid about a millisecond (at a hundred thousand rows, more
    // at once held the window's thread tens of milliseconds).
    static constexpr int RowsAhead = 1000;
    // Rows of the recording before taken away in the time of a row listed:
    // a row's cells are let go far sooner than made, and each part that
    // takes rows away has the grid laid out and drawn again.
    static constexpr size_t LeftOverPerRow = 20;
    PartwiseFill channelListing_{this, ListingPart, FirstListingPart};
    // The cells a read off the window's thread made, placed as listed.
    ChannelCells listingCells_;
    int listedAnalog_ = 0;
    int listedDigital_ = 0;
    // The analog grid's texts measured for its columns' widths, over one listing.
    std::optional<TextWidths> listedWidths_;
    // How many times "OEM" was chosen since "ANSI" (each takes the shown
    // texts' bytes for DOS ones again); rows listed later are made so too,
    // and the rows listed are turned a part at a time, as they were made.
    int oemTimes_ = 0;
    PartwiseFill codePageTurn_{this, ListingPart, FirstListingPart};
    // More channels than recorders have: a curve a channel, each made and
    // taken away on the window's thread (some 15 microseconds each way).
    static constexpr size_t MostDataCurves = 512;
    // With more series than that: the one the single curve shows, or -1.
    int shownSeries_ = -1;
    // Per output: its build, the series as built, and as shown (padded to
    // equal length).
    BackgroundBuild* builds_[2] = {nullptr, nullptr};
    // Pads the shorter output's series to the other's length.
    BackgroundBuild* padBuild_ = nullptr;
    BackgroundBuild* readBuild_ = nullptr;
    // readBuild_ reads the recording of a setup being loaded.
    bool readingForSetup_ = false;
    ChannelSeries built_[2];
    ChannelSeries series_[2];
    size_t resultPoints_[2] = {0, 0};
    int viewItem_ = 0;
    GridEditCommit lastEditText_;
    QColor colorU_ = Qt::blue;
    QColor colorI_ = Qt::red;
    QColor mainLineColor_ = QColor(0x00, 0x00, 0x80);
    QString comtradePath_;
};

extern TFormComtrade* FormComtrade;

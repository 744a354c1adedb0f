#pragma once

#include "common/GridEditCommit.h"
#include "device/ThreadLoader.h"
#include "waveforms/HarmonicSynthesis.h"
#include "waveforms/SampledPlaybackWindow.h"
#include "widgets/PartwiseFill.h"

#include <QChar>
#include <QColor>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class Clock;
struct HarmonicSetup;
class WaveformChart;
class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableWidget;

// The harmonics window, module 10 while its waveform is loaded and 11 while
// it plays: a voltage and a current channel, each a mixture of components
// synthesised into a set curve that the test set plays one point per tick.
// Created once at start-up and reached through FormHarmonic.
//
// The window hands its set curves to the upload as shared, never-changed
// values: a rebuild during an upload (a mains-frequency report, a new
// calibration record or device configuration) makes new curves and leaves
// the ones the upload reads alone.
class TFormHarmonic : public SampledPlaybackWindow, public LoaderSource {
    Q_OBJECT
public:
    explicit TFormHarmonic(QWidget* parent = nullptr);
    // Every timer of the window runs on clock: the program's real one, or a
    // test's virtual one.
    explicit TFormHarmonic(Clock& clock, QWidget* parent = nullptr);
    ~TFormHarmonic() override;

    QString className() const override { return QStringLiteral("TFormHarmonic"); }

    // ---- channel data; index 0 is U (volts), 1 is I (amperes).
    double Amplitudes[2] = {0.0, 0.0};   // rms
    double Phases[2] = {0.0, 0.0};       // radians; kept for the setup file only
    double Frequencies[2] = {50.0, 50.0}; // Hz
    std::vector<THarmonic> Harmonics[2];
    float Maxima[2] = {300.0f, 40.0f};   // at the test set's output
    double Ratios[2] = {1.0, 1.0};
    double TestTime = 1.0;               // s
    double Tick = 0.0001;                // s, 0.0001 x TimeFactor

    // ---- synthesis and the component grids.
    // Rebuilds the channel's component curves and set curve from the data
    // above and empties its result curve; a channel outside 0..1 does nothing.
    void BuildChannelSeries(int channel);
    // The channel as the last rebuild left it.
    const ChannelSeries& series(int channel) const { return series_[channel & 1]; }
    void ButtonAddHarmUClick(int channel);
    void ButtonDeleteHarmUClick(int channel);
    // Grid handlers; rows and columns as the grid counts them with its
    // header as row 0 (row r >= 1 shows component r - 1).
    bool StringGridHarmUSelectCell(int channel, int column, int row) const;
    void StringGridHarmUSetEditText(int channel, int column, int row, const QString& text);
    // The character the cell takes, or nothing (refused with a beep, or
    // swallowed as Space is).
    std::optional<QChar> StringGridHarmUKeyPress(int channel, QChar key);
    void StringGridHarmUDblClick(int channel);
    // Shows or hides the component curve of a grid row (column 0 only).
    void ToggleVisibility(int channel, int row);

    // A setup file of many components is read and parsed off the window's
    // thread; the window keeps what it shows until the whole file has been
    // read, and Load waits for it.
    void LoadSetupFile() override;
    bool setupLoadBusy() const override;
    // The builds' wait, and then the grids' parts still to be made, each
    // as the event it is.
    void waitForBuilds() override;
    // Whether a grid's cells are still being made.
    bool gridsFilling() const { return gridFills_[0].busy() || gridFills_[1].busy(); }

    // ---- window (closing, pages and the setup file as every
    // sampled-waveform window has them).
    void ApplyDeviceLimits() override;
    void OnMainsFrequency(uint32_t code, bool synchronised) override;
    void RebuildForTimeFactor() override;
    void ApplyChartColors(const ChartColors& colors) override;
    void LoadLanguage(const IniFile& language) override;
    // A numeric field's text accepted by Enter (enter) or by leaving it.
    void FieldAccepted(const QString& name, bool enter);
    // N1 (tag 0): the set curves; N2 (tag 1): the result curves.
    void N1Click(int tag);
    // Which view the charts show: 0 set, 1 result.
    int viewTag() const { return viewTag_; }

    // ---- run.
    // A test time of 0 has nothing to upload.
    void BitBtnLoadClick() override;
    // The rest of the run's operations are SampledPlaybackWindow's.
    void ShowTestResult() override;

    // LoaderSource: what the upload copies when it is created.
    double runTime() const override { return TestTime; }
    double tick() const override { return Tick; }
    std::array<double, 2> ratios() const override { return {Ratios[0], Ratios[1]}; }
    std::shared_ptr<const CurveValues> setCurve(int channel) const override;
    std::vector<RegimeRecord> regimes() const override { return {}; }

    // ---- protocol: the document into the main window's report editor,
    // the charts of the channels with components as pictures.
    void CreateProtocol() override;

    // ---- fields.
    // A field shows its value with its decimals.
    void showField(const QString& name);

    // ---- components (objectName as named); the shared ones are the bases'.
    QGroupBox* GroupBoxUstrojstvo = nullptr;
    QWidget* PanelMaxs = nullptr;
    QGroupBox* GroupBoxU = nullptr;
    QGroupBox* GroupBoxI = nullptr;
    QTableWidget* StringGridHarmU = nullptr;
    QTableWidget* StringGridHarmI = nullptr;
    QPushButton* ButtonAddHarmU = nullptr;
    QPushButton* ButtonAddHarmI = nullptr;
    QPushButton* ButtonDeleteHarmU = nullptr;
    QPushButton* ButtonDeleteHarmI = nullptr;
    WaveformChart* ChartU = nullptr;
    WaveformChart* ChartI = nullptr;
    QLabel* ImageFormula = nullptr;
    QMenu* PopupMenuRez = nullptr;
    QAction* N1 = nullptr;
    QAction* N2 = nullptr;

    // Per channel.
    QTableWidget* grid(int channel) const { return channel == 0 ? StringGridHarmU : StringGridHarmI; }
    WaveformChart* chart(int channel) const { return channel == 0 ? ChartU : ChartI; }

protected:
    // The setup file's [Head], [Maximums] and channels; [Discrete] is
    // written for manual control and the Windows program, and not read back.
    void readSetup(const IniFile& ini) override;
    void writeSetup(IniFile& ini) const override;

private:
    // The run controls and states shared with the other waveform windows;
    // made at the end of construction, once the controls exist.
    void attachPlayback();
    void buildConfigPage();
    void buildTestPage();
    QWidget* buildChannelGroup(int channel);
    void attachGrid(int channel);
    // Row r of the grid shows component r - 1 of the channel.
    void fillGridRow(int channel, int row);
    // A component's texts in columns 1 to 4.
    using CellTexts = std::array<QString, 4>;
    static std::vector<CellTexts> cellTexts(const std::vector<THarmonic>& components);
    // Every row of the grid anew: the channel's components, texts their
    // cellTexts. The rows are all there at once; their cells are made a
    // part at a time, each part an event of its own, so that a file of a
    // thousand components never holds the window's thread for all of them.
    void fillGrid(int channel, std::vector<CellTexts> texts);
    // The cells of rows from to before to.
    void fillGridRows(int channel, int from, int to);
    // Every row of the grid made now: an edit, a row added or removed, a
    // component shown works on a whole grid.
    void completeGridFill(int channel);
    // The setup read, shown: fields, grids (texts the channels' cellTexts)
    // and both channels rebuilt.
    void showSetup(HarmonicSetup setup, std::array<std::vector<CellTexts>, 2> texts);
    void writeGridHeaders();
    // The chart shows the channel's curves as the last rebuild left them.
    void showChannelCurves(int channel);
    // A component's curve is shown while the component is marked shown and
    // its curve can give the chart its ranges at once.
    void showComponentCurve(int channel, size_t index);
    // A component shown after the synthesis (which makes the envelopes of
    // the shown ones only) gets its envelope made by a build of its own,
    // one component at a time, never by the chart while it draws.
    void buildMissingEnvelope(int channel);

    // Rows whose cells a grid makes in one event: a few milliseconds' work
    // on a loaded machine.
    static constexpr size_t GridPartRows = 100;
    // Each grid's cells being made, and the rows' texts meanwhile.
    PartwiseFill gridFills_[2] = {PartwiseFill(this, GridPartRows), PartwiseFill(this, GridPartRows)};
    std::vector<CellTexts> gridTexts_[2];

    // One build per channel: an edit of one channel leaves the other's alone.
    BackgroundBuild* builds_[2] = {nullptr, nullptr};
    BackgroundBuild* envelopeBuilds_[2] = {nullptr, nullptr};
    BackgroundBuild* setupRead_ = nullptr;
    ChannelSeries series_[2];
    // The result curve's length per channel (0: empty).
    size_t resultPoints_[2] = {0, 0};
    int viewTag_ = 0;
    // Shared by both grids, as the one static text of the unit.
    GridEditCommit lastEditText_;
    QColor colorU_ = Qt::blue;
    QColor colorI_ = Qt::red;
    QColor componentColor_ = QColor(0x80, 0x00, 0x00);
    // The two visibility marks, drawn once: a thousand rows share them.
    QPixmap shownMark_;
    QPixmap hiddenMark_;
};

extern TFormHarmonic* FormHarmonic;

#pragma once

#include "app/ModuleWindow.h"
#include "waveforms/SampledPlaybackWindow.h"
#include "common/GridEditCommit.h"
#include "device/ThreadLoader.h"
#include "manual/LabeledEdits.h"
#include "platform/ModuleTimer.h"
#include "relays/ModuleRunCommands.h"
#include "waveforms/HarmonicSynthesis.h"
#include "waveforms/WaveformConfigPage.h"

#include <QChar>
#include <QColor>
#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class Clock;
class CommandSender;
class DInTiming;
class RunSupervision;
class SampledPlayback;
class TDFrameProgram;
class TFrameD;
class WaveformChart;
struct SaveFailure;
class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QTabWidget;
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
class TFormHarmonic : public QWidget, public SampledPlaybackWindow, public LoaderSource {
    Q_OBJECT
public:
    explicit TFormHarmonic(QWidget* parent = nullptr);
    // Every timer of the window runs on clock: the program's real one, or a
    // test's virtual one.
    explicit TFormHarmonic(Clock& clock, QWidget* parent = nullptr);
    ~TFormHarmonic() override;

    QString className() const override { return QStringLiteral("TFormHarmonic"); }
    int moduleNumber() const override { return Tag; }
    QWidget* widget() override { return this; }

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

    // ---- window.
    void FormShow();
    bool FormCloseQuery();
    void FormClose();
    bool PageControlMainChanging();
    void TabSheetConfigShow();
    void TabSheetTestShow();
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
    // "Загрузить": the upload; "Отмена" while loaded: unloads (cmdStop).
    void BitBtnLoadClick();
    // The rest of the run's operations are SampledPlaybackWindow's.
    void ShowTestResult() override;

    // LoaderSource: what the upload copies when it is created.
    double runTime() const override { return TestTime; }
    double tick() const override { return Tick; }
    std::array<double, 2> ratios() const override { return {Ratios[0], Ratios[1]}; }
    std::shared_ptr<const std::vector<double>> setCurve(int channel) const override;
    std::vector<RegimeRecord> regimes() const override { return {}; }

    // ---- setup file.
    void ButtonLoadClick() override;
    void ButtonSaveClick() override;
    void LoadSetupFile() override;
    // Writes the whole setup to path (keeping other sections and keys) and
    // remembers the file; false when it could not be written.
    bool SaveSetupFileTo(const QString& path, SaveFailure* failure = nullptr);
    QString lastSetupPath() const override { return setupPath_; }
    void LoadSetupFileFrom(const QString& path) override;

    // ---- protocol: the document into the main window's report editor,
    // the charts of the channels with components as pictures.
    void CreateProtocol() override;

    // ---- fields.
    QLineEdit* field(const QString& name) const { return edits_.field(name); }
    QLabel* fieldLabel(const QString& name) const { return edits_.label(name); }
    // A field shows its value with its decimals.
    void showField(const QString& name);
    // The five header fields in the order the setup file and the protocol
    // take them: organization, station, connection, device, tester.
    static const char* const HeaderFields[5];

    // ---- components (objectName as named).
    int Tag = 10;
    QTabWidget* PageControlMain = nullptr;
    QWidget* TabSheetConfig = nullptr;
    QWidget* TabSheetTest = nullptr;
    QGroupBox* GroupBoxUstrojstvo = nullptr;
    QWidget* PanelMaxs = nullptr;
    QGroupBox* GroupBoxLoadSave = nullptr;
    QGroupBox* GroupBoxPeremennijTok = nullptr;
    QGroupBox* GroupBoxKoeffTrans = nullptr;
    QCheckBox* CheckBoxDef = nullptr;
    QPushButton* ButtonLoad = nullptr;
    QPushButton* ButtonSave = nullptr;
    TDFrameProgram* DFrameProgram = nullptr;
    TFrameD* FrameD = nullptr;
    QWidget* PanelLeft = nullptr;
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
    QProgressBar* ProgressBarTest = nullptr;
    QPushButton* BitBtnLoad = nullptr;
    QPushButton* BitBtnStart = nullptr;
    QMenu* PopupMenuRez = nullptr;
    QAction* N1 = nullptr;
    QAction* N2 = nullptr;
    std::unique_ptr<ModuleTimer> TimerTest;
    std::unique_ptr<ModuleTimer> TimerProgress;

    // Per channel.
    QTableWidget* grid(int channel) const { return channel == 0 ? StringGridHarmU : StringGridHarmI; }
    WaveformChart* chart(int channel) const { return channel == 0 ? ChartU : ChartI; }

    // The texts of the setup-file dialogs ([Strings]), kept for the dialogs.
    QString OpenIniDialogTitle = QStringLiteral("Открыть файл конфигурации");
    QString SaveIniDialogTitle = QStringLiteral("Сохранить файл конфигурации (Проверка простых реле)");
    QString IniDialogFilter = QStringLiteral("Параметры конфигурации|*.ini|Все файлы|*.*");

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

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
    void writeGridHeaders();
    // The chart shows the channel's curves as the last rebuild left them.
    void showChannelCurves(int channel);

    Clock& clock_;
    LabeledEdits edits_;
    WaveformConfigGroups configGroups_;
    ChannelSeries series_[2];
    // The result curve's length per channel (0: empty).
    size_t resultPoints_[2] = {0, 0};
    int viewTag_ = 0;
    // Shared by both grids, as the one static text of the unit.
    GridEditCommit lastEditText_;
    QColor colorU_ = Qt::blue;
    QColor colorI_ = Qt::red;
    QColor componentColor_ = QColor(0x80, 0x00, 0x00);
    QString setupPath_;
};

extern TFormHarmonic* FormHarmonic;

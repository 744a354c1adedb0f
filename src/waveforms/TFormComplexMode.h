#pragma once

#include "app/ModuleWindow.h"
#include "common/GridEditCommit.h"
#include "device/ThreadLoader.h"
#include "manual/LabeledEdits.h"
#include "platform/ModuleTimer.h"
#include "waveforms/Regime.h"
#include "waveforms/ResultReplay.h"
#include "waveforms/SampledPlaybackWindow.h"
#include "waveforms/WaveformConfigPage.h"

#include <QChar>
#include <QColor>
#include <QPoint>
#include <QString>
#include <QWidget>

#include <deque>
#include <memory>
#include <optional>

class Clock;
class IniFile;
class TDFrameProgram;
class TFrameD;
class WaveformChart;
struct SaveFailure;
class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableWidget;

// The complex-mode window, module 14 while its program is loaded and 15
// while it plays: a program of regimes, each made from a setup file of
// manual control, harmonics or digigrams, played one after another, each
// for its time or until an input in its stop mask changes. Created once at
// start-up and reached through FormComplexMode.
class TFormComplexMode : public QWidget, public SampledPlaybackWindow, public LoaderSource, public RegimeHost {
    Q_OBJECT
public:
    explicit TFormComplexMode(QWidget* parent = nullptr);
    // Every timer of the window runs on clock: the program's real one, or a
    // test's virtual one.
    explicit TFormComplexMode(Clock& clock, QWidget* parent = nullptr);
    ~TFormComplexMode() override;

    QString className() const override { return QStringLiteral("TFormComplexMode"); }
    int moduleNumber() const override { return Tag; }
    QWidget* widget() override { return this; }

    // ---- data; channel 0 is U (volts), 1 is I (amperes).
    TRegimesList Regimes;               // row r >= 1 of the grid shows regime r - 1
    std::deque<DIn_Time> DInEvents;     // input changes of the run
    float Maxima[2] = {300.0f, 40.0f};
    double Ratios[2] = {1.0, 1.0};
    double Tick = 0.0001;               // s: 0.0001 x TimeFactor
    double TestTime = 0.0;              // s: the program's length at its upload
    QPoint PressPoint, DropPoint;       // grid viewport coordinates
    QString WrongTypeText = QStringLiteral("Файл не содержит режим генерации!");
    QString AcText = QStringLiteral("AC");
    QString DcText = QStringLiteral("DC");
    QString AcDcText = QStringLiteral("AC/DC");
    QString SampledText = QStringLiteral("Ц/Г");
    // Shown by the sampled regimes of digigram setups whose data file is missing.
    QString DataFileText = QStringLiteral("Не найден файл данных!");
    // A program larger than the test set's memory.
    QString TooLargeText = QStringLiteral("Программа не помещается в память прибора.");
    // More regimes than a mode-list file keeps (%1: the most).
    QString TooManyText = QStringLiteral("В программе не может быть больше %1 режимов.");

    // The type name of a regime type as the grid shows it ("∆AC", "???").
    QString typeName(uint8_t type) const;

    // ---- RegimeHost: what the regimes read of the window.
    double maximum(int channel) const override { return Maxima[channel & 1]; }
    double ratio(int channel) const override { return Ratios[channel & 1]; }
    double tick() const override { return Tick; }
    const DeviceState& device() const override;
    std::optional<int> chooseSubMode(int proposed) override;
    void showDataFileMissing() override;
    void showMessage(const QString& text) override;

    // ---- mode grid. Rows count the header as row 0 (the widget's row r - 1).
    // A regime from a setup file the user picks.
    void ButtonAddModeClick();
    // Adds the regime of a setup file at path (what the add button does
    // once the file is chosen).
    void AddModeFromFile(const QString& path);
    void ButtonDeleteModeClick();
    bool StringGridModesSelectCell(int column, int row) const;
    void StringGridModesSetEditText(int column, int row, const QString& text);
    std::optional<QChar> StringGridModesKeyPress(QChar key);
    void StringGridModesDblClick();
    // The mouse was pressed at point (viewport coordinates).
    void StringGridModesMouseDown(const QPoint& point);
    bool StringGridModesDragOver(const QObject* source) const;
    // A row dragged from PressPoint was dropped at point.
    void StringGridModesDragDrop(const QPoint& point);
    // The grid row under a viewport point: 0 in the header, -1 outside the rows.
    int gridRowAt(const QPoint& point) const;
    // A grid cell's text (row 0: the header).
    QString cellText(int column, int row) const;
    int gridRowCount() const; // header included

    // ---- window.
    void FormShow();
    bool FormCloseQuery();
    void FormClose();
    bool PageControlMainChanging();
    void TabSheetConfigShow();
    void TabSheetTestShow();
    void ApplyDeviceLimits() override;
    void RebuildForTimeFactor() override;
    void ApplyChartColors(const ChartColors& colors) override;
    void LoadLanguage(const IniFile& language) override;
    // A numeric field's text accepted by Enter (enter) or by leaving it.
    void FieldAccepted(const QString& name, bool enter);
    // item 0 shows the set curves, 1 the result curves.
    void RadioGroupShowClick(int item);
    int shownItem() const { return shownItem_; }

    // ---- run.
    // "Загрузить": the upload; "Отмена" while loaded: unloads (cmdStop).
    void BitBtnLoadClick();
    void AddDInTime(int input, double seconds) override;
    void ClearRecordedDInEvents() override { DInEvents.clear(); }
    // The result curves from the recorded changes; the result view.
    void ShowTestResult() override;

    // LoaderSource: what the upload copies when it is created.
    double runTime() const override { return TestTime; }
    std::array<double, 2> ratios() const override { return {Ratios[0], Ratios[1]}; }
    std::shared_ptr<const std::vector<double>> setCurve(int) const override { return {}; }
    std::vector<RegimeRecord> regimes() const override { return Regimes.records(); }

    // ---- mode-list file.
    void ButtonLoadClick() override;
    void ButtonSaveClick() override;
    void LoadSetupFile() override;
    // Writes the mode list to path (keeping other sections and keys) and
    // remembers the file; false when it could not be written.
    bool SaveSetupFileTo(const QString& path, SaveFailure* failure = nullptr);
    QString lastSetupPath() const override { return setupPath_; }
    void LoadSetupFileFrom(const QString& path) override;

    // ---- protocol: the document into the main window's report editor,
    // both charts as pictures.
    void CreateProtocol() override;

    // ---- fields.
    QLineEdit* field(const QString& name) const { return edits_.field(name); }
    QLabel* fieldLabel(const QString& name) const { return edits_.label(name); }
    void showField(const QString& name);
    // The five header fields in the order the setup file and the protocol
    // take them: organization, station, connection, device, tester.
    static const char* const HeaderFields[5];

    // ---- components (objectName as named).
    int Tag = 14;
    QTabWidget* PageControlMain = nullptr;
    QWidget* TabSheetConfig = nullptr;
    QWidget* TabSheetTest = nullptr;
    QGroupBox* GroupBoxInfo = nullptr;
    QWidget* PanelMaxs = nullptr;
    QGroupBox* GroupBoxLoadSave = nullptr;
    QGroupBox* GroupBoxPeremennijTok = nullptr;
    QGroupBox* GroupBoxKoeffTrans = nullptr;
    QCheckBox* CheckBoxDef = nullptr;
    QPushButton* ButtonLoad = nullptr;
    QPushButton* ButtonSave = nullptr;
    TDFrameProgram* DFrameProgram = nullptr;
    QGroupBox* GroupBoxModes = nullptr;
    QPushButton* ButtonAddMode = nullptr;
    QPushButton* ButtonDeleteMode = nullptr;
    QTableWidget* StringGridModes = nullptr;
    WaveformChart* ChartU = nullptr;
    WaveformChart* ChartI = nullptr;
    TFrameD* FrameD = nullptr;
    QProgressBar* ProgressBarTest = nullptr;
    QPushButton* BitBtnLoad = nullptr;
    QPushButton* BitBtnStart = nullptr;
    QWidget* PanelLeft = nullptr; // never shown: enabled while no upload or start is under way
    QGroupBox* RadioGroupShow = nullptr;
    QRadioButton* RadioShowSet = nullptr;
    QRadioButton* RadioShowResult = nullptr;
    std::unique_ptr<ModuleTimer> TimerTest;
    std::unique_ptr<ModuleTimer> TimerProgress;

    WaveformChart* chart(int channel) const { return channel == 0 ? ChartU : ChartI; }

    // The texts of the setup-file dialogs ([Strings]), kept for the dialogs.
    QString OpenIniDialogTitle = QStringLiteral("Открыть файл конфигурации");
    QString SaveIniDialogTitle = QStringLiteral("Сохранить файл конфигурации (Проверка простых реле)");
    QString IniDialogFilter = QStringLiteral("Параметры конфигурации|*.ini|Все файлы|*.*");

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void attachPlayback();
    void buildConfigPage();
    void buildModesGroup(QWidget* parent);
    void buildTestPage();
    void attachGrid();
    void writeGridHeaders();
    void sizeGridColumns();
    // Row r >= 1 shows regime r - 1: number, name, type, time, stop flags.
    void fillGridRow(int row);
    void renumberRows();
    // The grid shows the program again after a change of the list.
    void refreshGrid();
    // The set curves from the list, as its last Redraw left them.
    void showSetCurves();
    // Every regime built again for its requested time (new limits, tick).
    void retimeAllRegimes();
    // The program from a mode-list file.
    void applyModeList(const IniFile& ini);

    Clock& clock_;
    LabeledEdits edits_;
    WaveformConfigGroups configGroups_;
    GridEditCommit lastEditText_;
    int shownItem_ = 0;
    QColor colorU_ = Qt::blue;
    QColor colorI_ = Qt::red;
    QString setupPath_;
};

extern TFormComplexMode* FormComplexMode;

#pragma once

#include "common/GridEditCommit.h"
#include "device/ThreadLoader.h"
#include "waveforms/Regime.h"
#include "waveforms/ResultReplay.h"
#include "waveforms/SampledPlaybackWindow.h"

#include <QChar>
#include <QColor>
#include <QPixmap>
#include <QPoint>
#include <QString>
#include <QWidget>

#include <deque>
#include <memory>
#include <optional>

class Clock;
class IniFile;
class WaveformChart;
class QGroupBox;
class QLabel;
class QLineEdit;
class BackgroundBuild;
class QPushButton;
struct ModeList;
struct RegimesAside;
class QRadioButton;
class QTableWidget;

// The complex-mode window, module 14 while its program is loaded and 15
// while it plays: a program of regimes, each made from a setup file of
// manual control, harmonics or digigrams, played one after another, each
// for its time or until an input in its stop mask changes. Created once at
// start-up and reached through FormComplexMode.
class TFormComplexMode : public SampledPlaybackWindow, public LoaderSource, public RegimeHost {
    Q_OBJECT
public:
    explicit TFormComplexMode(QWidget* parent = nullptr);
    // Every timer of the window runs on clock: the program's real one, or a
    // test's virtual one.
    explicit TFormComplexMode(Clock& clock, QWidget* parent = nullptr);
    ~TFormComplexMode() override;

    QString className() const override { return QStringLiteral("TFormComplexMode"); }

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
    // A program larger than the test set's memory.
    QString TooLargeText = QStringLiteral("Программа не помещается в память прибора.");
    // OpenDialogINImode's title: it opens a regime's setup of any module.
    QString OpenModeDialogTitle = QStringLiteral("Открыть файл конфигурации");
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
    // ComtradeTexts' NoDataFile, as the digigrams window says it.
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

    // ---- window (closing, pages and the setup file as every
    // sampled-waveform window has them).
    // A mode list is built off the window's thread; the program shown and
    // the file named stay as they are until its program is handed over.
    bool setupLoadBusy() const override;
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
    // A program larger than the test set's memory, or an empty one, is not sent.
    void BitBtnLoadClick() override;
    void AddDInTime(int input, double seconds) override;
    void ClearRecordedDInEvents() override { DInEvents.clear(); }
    // The result curves from the recorded changes; the result view.
    void ShowTestResult() override;

    // LoaderSource: what the upload copies when it is created.
    double runTime() const override { return TestTime; }
    std::array<double, 2> ratios() const override { return {Ratios[0], Ratios[1]}; }
    std::shared_ptr<const CurveValues> setCurve(int) const override { return {}; }
    std::vector<RegimeRecord> regimes() const override { return Regimes.records(); }

    // ---- protocol: the document into the main window's report editor,
    // both charts as pictures.
    void CreateProtocol() override;

    // ---- fields.
    void showField(const QString& name);

    // ---- components (objectName as named); the shared ones are the bases'.
    // PanelLeft is never shown: it is enabled while no upload or start is
    // under way.
    QGroupBox* GroupBoxInfo = nullptr;
    QWidget* PanelMaxs = nullptr;
    QGroupBox* GroupBoxModes = nullptr;
    QPushButton* ButtonAddMode = nullptr;
    QPushButton* ButtonDeleteMode = nullptr;
    QTableWidget* StringGridModes = nullptr;
    WaveformChart* ChartU = nullptr;
    WaveformChart* ChartI = nullptr;
    QGroupBox* RadioGroupShow = nullptr;
    QRadioButton* RadioShowSet = nullptr;
    QRadioButton* RadioShowResult = nullptr;

    WaveformChart* chart(int channel) const { return channel == 0 ? ChartU : ChartI; }

protected:
    // The mode-list file: the program saved as the setup files it is made
    // of (and the shared discrete setup, which loading leaves as it is),
    // and built again from them.
    void readSetup(const IniFile& ini) override;
    void writeSetup(IniFile& ini) const override;
    // A list that is there but cannot be read would otherwise empty the
    // program the engineer has built: it is refused with a box.
    void setupUnreadable() override;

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
    // The copies a retiming built take the places of the regimes of ids
    // still in the list; then every regime is timed again.
    void adoptRetimed(const std::vector<uint64_t>& ids, RegimesAside& built);
    // A mode list's regimes: the harmonic ones built aside, the others here
    // in list order, all added once the aside ones are built.
    struct ModeSource;
    void adoptLoaded(const ModeList& list, std::vector<ModeSource>& sources, RegimesAside& built);
    // A regime built (here or aside) joins the end of the program, or is
    // refused when its file makes none.
    void addBuiltMode(std::unique_ptr<TRegime> regime);
    BackgroundBuild* loadBuild_ = nullptr;
    // A regime added from a file; the list waits for it.
    BackgroundBuild* addModeBuild_ = nullptr;
    BackgroundBuild* retimeBuild_ = nullptr;
    // A retiming asked for while a list loads runs once it is loaded.
    bool retimeAfterLoad_ = false;
    GridEditCommit lastEditText_;
    // A stop flag's cell marks, cleared and set, drawn once.
    QPixmap stopMarks_[2];
    int shownItem_ = 0;
    QColor colorU_ = Qt::blue;
    QColor colorI_ = Qt::red;
};

extern TFormComplexMode* FormComplexMode;

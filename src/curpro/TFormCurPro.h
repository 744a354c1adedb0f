#pragma once

#include "app/SetupModuleWindow.h"
#include "common/GridEditCommit.h"
#include "curpro/CharRow.h"
#include "curpro/CurProEnvelope.h"
#include "curpro/CurProParams.h"
#include "widgets/LabeledEdits.h"
#include "platform/ModuleTimer.h"
#include "app/ModuleRunCommands.h"

#include <QColor>

#include <QString>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class Clock;
class CommandSender;
class CurProChart;
class DInTiming;
class OutputUpdate;
class RelayUpdateSender;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QTabWidget;

// The current-protection window, module number 8: a time-overcurrent
// protection described by its time-current characteristics, the test points
// with their tolerance band derived from them, and the chart of both.
// Created once at start-up and reached through FormCurPro.
class TFormCurPro : public SetupModuleWindow {
    Q_OBJECT
public:
    explicit TFormCurPro(QWidget* parent = nullptr);
    // Every timer of the window, and the update sender's, runs on clock: the
    // program's real one, or a test's virtual one.
    explicit TFormCurPro(Clock& clock, QWidget* parent = nullptr);
    ~TFormCurPro() override;

    QString className() const override { return QStringLiteral("TFormCurPro"); }

    // ---- parameters and characteristics.
    CurProParams Params;
    TCharList CharList;
    // The test points as the last accept (or setup load) made them, in run
    // order: the series SeriesPointsChar, SeriesChyba1_Points and
    // SeriesChyba2_Points of the chart.
    std::vector<CurProTestPoint> TestPoints;

    // The one way to a characteristic's trip time, with the window's Tmax.
    double TripTime(const TCharRow& row, double current) const;
    double MaxAllowedTime(double current) const;
    double MinAllowedTime(double current) const;

    // ---- handlers (closing, pages and the setup file as every module
    // window with a setup file has them).
    // Shown: the window's input becomes the watched one.
    void FormShow() override;
    void ComboBoxDInSelect();
    void ApplyDeviceLimits() override;
    void ApplyChartColors(const ChartColors& colors) override;
    void OnMainsFrequency(uint32_t code, bool synchronised) override;
    void ShowOutputState(uint8_t running) override;
    void LoadLanguage(const IniFile& language) override;
    void CheckBoxChybaClick();
    void ButtonChangeClick();
    void ButtonAddCharClick();
    void ButtonDeleteClick();
    void StringGridCharTypeSetEditText(int column, int row, const QString& text);
    void ButtonAcceptClick();
    void DrawCharacteristic();
    void RadioGroupAxisClick();
    void TabSheetPointsShow();
    void TabSheetParamShow();
    // A numeric field's text accepted by Enter (enter) or by leaving it.
    void FieldAccepted(const QString& name, bool enter);

    // ---- protocol: the document into the main window's report editor,
    // the chart as a picture in place of its marker.
    void CreateProtocol() override;

    // The run as the link reports it: the start button's look and whether
    // it may be pressed, the point parameters, the progress.
    void SetStartButton(const QString& button, bool running) override;
    void SetStartEnabled(bool enabled) override;
    void SetPanelEnabled(const QString& panel, bool enabled) override;
    void SetProgressPosition(int position) override;
    void SetProgressToMaximum() override;

    // ---- run: the test points in their order, each with its optional
    // pre-fault state, the fault until the trip or Tmax, then a pause.
    // Start, or stop while an output runs.
    void BitBtnStartClick() override;
    // OutputBlock := the pre-fault block, the fault block of current I, the
    // zero block (which is sent at once).
    void SetPreFaultLevel();
    void SetFaultLevel(double current);
    void ZeroOutput();
    // The block in force as an increment (0xF7) or absolute (0xFC), each
    // after the update header, one in flight, re-sent by TimerRepeat.
    void SendAmplitudeUpdate();
    void SendAmplitudeSet() override;
    // cmdStop; a failed write shows its box. Says how the write went.
    RunWrite StopOutput();
    // The output started (device time 0) or a change was confirmed at
    // deviceTime; the watched input changed first since it was cleared.
    void OnOutputStarted(uint32_t deviceTime) override;
    void OnDInChanged(const TOutputSnapshot& snapshot) override;
    void TimerTstartTimer();
    void TimerTmaxTimer();
    void TimerTpauzaTimer();
    void SetTimerEnabled(const QString& timer, bool on) override;
    bool TimerEnabled(const QString& timer) const override;
    // The link the run talks to (the program's, or a test's).
    void attachLink(CommandSender& sender, OutputUpdate& update, DInTiming& inputs);

    // Run state.
    int PointIndex = 0;
    int Phase = 0; // 0 pre-fault, 1 fault, 2 pause
    uint32_t FaultStartTick = 0;
    std::unique_ptr<ModuleTimer> TimerTstart;
    std::unique_ptr<ModuleTimer> TimerTmax;
    std::unique_ptr<ModuleTimer> TimerTpauza;
    // TimerRepeat is the update sender's own timer.
    RelayUpdateSender* UpdateSender = nullptr;
    CommandSender* RunSender = nullptr;
    OutputUpdate* RunUpdate = nullptr;
    DInTiming* RunInputs = nullptr;
    // Item of RadioGroupAxis: 0 logarithmic, 1 linear.
    int axisItem() const;
    void setAxisItem(int item);
    // A field shows its parameter with its decimals.
    void showField(const QString& name);
    QLineEdit* field(const QString& name) const override { return edits_.field(name); }
    QLabel* fieldLabel(const QString& name) const override { return edits_.label(name); }
    // Grid rows (1-based, as the characteristics and points are numbered):
    // the text of a cell of StringGridCharType or StringGridPoints.
    QString charCell(int column, int row) const;
    QString pointCell(int column, int row) const;

    // ---- components (objectName as named); the shared ones are the base's.
    QTabWidget* PageControlLeft = nullptr;
    QWidget* TabSheetParam = nullptr;
    QWidget* TabSheetChars = nullptr;
    QWidget* TabSheetPoints = nullptr;
    QGroupBox* GroupBoxUstrojstvo = nullptr;
    QGroupBox* GroupBoxConnection = nullptr;
    QGroupBox* GroupBoxDirection = nullptr;
    QGroupBox* GroupBoxStartPos = nullptr;
    QGroupBox* GroupBoxChyba = nullptr;
    QGroupBox* RadioGroupAxis = nullptr;
    QRadioButton* RadioAxisLog = nullptr;
    QRadioButton* RadioAxisLinear = nullptr;
    QLabel* LabelDIn = nullptr;
    QComboBox* ComboBoxDIn = nullptr;
    QCheckBox* CheckBoxChyba = nullptr;
    QPushButton* BitBtnStart = nullptr;
    QProgressBar* ProgressBarTest = nullptr;
    QTableWidget* StringGridCharType = nullptr;
    QTableWidget* StringGridPoints = nullptr;
    QPushButton* ButtonAddChar = nullptr;
    QPushButton* ButtonDelete = nullptr;
    QPushButton* ButtonChange = nullptr;
    QPushButton* ButtonAccept = nullptr;
    QListWidget* ListBoxCharType = nullptr;
    QWidget* PanelLeft = nullptr;
    CurProChart* ChartChar = nullptr;

    // Why the last accept cut its points short ([CurPro] keys of their own).
    QString PointsCapped = QStringLiteral("Точек больше, чем %1: список ограничен первыми %1.");
    QString SearchBounded = QStringLiteral(
        "Время первой характеристики не опускается до Tmax: точки построены до тока, где поиск остановлен.");
    // A start refused because a level is beyond what the test set can give
    // (%1 the level asked, %2 the test set's).
    QString CurrentBeyondTestSet = QStringLiteral("Ток %1 А больше, чем может выдать прибор (%2 А).");
    QString VoltageBeyondTestSet = QStringLiteral("Напряжение %1 В больше, чем может выдать прибор (%2 В).");

protected:
    // The setup file: the parameters, the error band, the watched input and
    // the characteristics; loading one makes its test points.
    void readSetup(const IniFile& ini) override;
    void writeSetup(IniFile& ini) const override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildConfigPage();
    void buildTestPage();
    QWidget* buildParamPage();
    QWidget* buildCharsPage();
    QWidget* buildPointsPage();
    QLineEdit* addEdit(QWidget* parent, const char* name, const QString& caption);
    void attachNumeric(const char* name);
    void fillCharGridRow(int row);
    void writeGridHeaders();
    void setGridWidths();
    void showTestPoints();
    // The characteristic of the grid's current row, if there is one.
    TCharRow* currentCharacteristic();
    // Opens the dialog of a coefficient or table characteristic; false for
    // the other types.
    bool editInDialog(TCharRow& row);
    void applyChartRanges();
    CurProDeviceLimits deviceLimits() const;
    QString minWord_ = QStringLiteral("min");
    // Headers of the characteristics grid's columns 1 to 3.
    QString charHeaders_[3] = {QStringLiteral("Характеристика"), QStringLiteral("Iуст, А"), QStringLiteral("Tуст, с")};

    std::unique_ptr<RelayUpdateSender> ownUpdateSender_;
    // The measured points' colours: inside the band, outside it.
    QColor dInOff_ = Qt::green;
    QColor dInOn_ = Qt::red;
    void showRunError(const QString& text);
    void stopPhaseTimers();
    LabeledEdits edits_;
    GridEditCommit charGridCommit_;
    // The axis minima in force: the scale switch sets them, the redraw
    // keeps them unless the characteristics give new ones.
    double timeMinimum_ = 1;
    double currentMinimum_ = 1;
    // The chart's last curves, kept so the next edit reuses their storage.
    CurProCurves chartCurves_;
};

extern TFormCurPro* FormCurPro;

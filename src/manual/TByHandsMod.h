#pragma once

#include "widgets/LabeledEdits.h"
#include "manual/ManualAnswerWatch.h"
#include "manual/ManualDcSliders.h"
#include "manual/ManualLimits.h"
#include "manual/ManualSetupFile.h"
#include "app/ManualOutput.h"
#include "manual/ManualProtocol.h"
#include "manual/ManualRamp.h"
#include "manual/ManualRampPage.h"
#include "manual/ManualVectorPage.h"
#include "app/ModuleWindow.h"
#include "manual/VectorDiagram.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QTabWidget;
class QPainter;
class Clock;
class CommandSender;
class ModuleTimer;

// The manual-control window, module number 1: the engineer drives the
// voltage output U and the current output I directly (amplitude, phase and
// frequency on the vector diagram) and the direct voltage and current on
// two sliders. Created once at start-up and reached through ByHandsMod.
// The window wires its widgets to the plain parts that hold the rules: the
// limits, the vector page, the ramp page, the DC sliders, the output and the
// wait for the test set's answer.
class TDFrameProgram;
class TFrameD;

class TByHandsMod : public QWidget, public ModuleWindow {
    Q_OBJECT
public:
    explicit TByHandsMod(QWidget* parent = nullptr);
    ~TByHandsMod() override;

    QString className() const override { return QStringLiteral("TByHandsMod"); }
    int moduleNumber() const override { return 1; }
    QWidget* widget() override { return this; }

    void LoadLanguage(const IniFile& language) override;
    // The protocol of the present state into the main window's report editor.
    void CreateProtocol() override;
    // The protocol's picture of the page and mode shown.
    QImage protocolPicture() const;
    // What the protocol repeats of the window's texts and choices.
    ManualProtocolView protocolView() const;
    void ApplyDeviceLimits() override;
    void ApplyChartColors(const ChartColors& colors) override;
    void SetStartButton(const QString& button, bool running) override;
    void SetStartEnabled(bool enabled) override;
    void SetPanelEnabled(const QString& panel, bool enabled) override;
    // Setup file. lastSetupPath is SaveIniDialog's file name: the file last
    // loaded or chosen for saving.
    QString lastSetupPath() const override { return setupPath_; }
    // Puts the path into OpenIniDialog and loads it (default setups at start-up).
    void LoadSetupFileFrom(const QString& path) override;
    void ButtonLoadClick() override;
    void ButtonSaveClick() override;
    // Reads the file named by OpenIniDialog, in the file's own order.
    void LoadSetupFile() override;
    // The window's state as a setup file holds it.
    ManualSetup currentSetup() const;

    // The vector of a channel from a pixel position, or (fromCodes) again
    // from its codes; refreshes its fields, the slider, sends and repaints.
    void UpdateVector(int x, int y, int channel, bool fromCodes);
    // Sends the AC (0) or DC (1) change while an output runs.
    void SendAmplitudeUpdate(int kind);
    // Manual output: the start blocks, the stop and the live updates.
    ManualOutput Output;
    ManualOutput::Levels outputLevels() const;
    // Frequencies follow the mains while the test set synchronises.
    void OnMainsFrequency(uint32_t code, bool synchronised) override;
    void ShowOutputState(uint8_t running) override;

    // Handlers.
    void FormShow();
    bool PageControlMainChanging();
    void RadioGroupRegimClick();
    void RadioButtonIClick(int tag);
    void PMV_UClick(int tag);
    void ComboBoxCurVSelect();
    void TrackBarVectorChange(int position);
    void TrackBarUChange();
    void TrackBarIChange();
    void TabSheetConfigShow();
    void TabSheetVectorDiaShow();
    void PaintBoxVDMouseDown(QPoint pos) { UpdateVector(pos.x(), pos.y(), Vectors.selected, false); }
    void BtnStartVDClick();

    // The slider page sizes from the steps (on creation, after a setup file,
    // after a step changed).
    void computePageSizes();

    // The generation mode: 0 "AC", 1 "DC", 2 "AC+DC".
    int generationMode() const;
    void setGenerationMode(int mode);
    int selectedVector() const { return Vectors.selected; }

    // Whether this window's own run goes on (its close rule).
    bool ownRunActive() const;

    // The protocol's pictures of the present output.
    QImage vectorImage() const;
    QImage dcImage(int width) const;

    // The plain parts that hold the pages' values and rules.
    ManualLimits Limits;
    ManualVectorPage Vectors;
    ManualRampPage Ramp;
    ManualDcSliders DcSliders;
    // Their values under the names the tests read.
    uint32_t (&VectorCodes)[6] = Vectors.codes;
    double (&VectorPhases)[2] = Vectors.phases;
    float (&VectorSteps)[4] = Vectors.steps;
    int32_t (&VectorPageSizes)[4] = Vectors.pageSizes;
    double (&AcRampValues)[24] = Ramp.ac;
    double (&DcRampValues)[8] = Limits.dcRamp;

    // ---- ramp page "Автоматическое изменение": the test set ramps by itself.
    // The run calls of the ramp.
    void ShowRampProgress(const TOutputSnapshot& snapshot) override;
    void OnRampChannelsDone(uint8_t now, uint8_t before) override;
    void TimerCoordTimer() override;
    void SetRampFieldsEditable(bool editable) override;
    void SetTimerEnabled(const QString& timer, bool on) override;
    bool TimerEnabled(const QString& timer) const override;
    // Handlers of the page.
    void BitBtnStartCoordClick();
    void TabSheetCoordShow();
    bool PageControlCoordLeftChanging();
    void PageControlCoordLeftChange();
    void PaintBoxCoordPaint(QPainter& painter);
    // The diagram: the active tab's background, then one set of values
    // (kind 0 start, 1 end, 2 rate, 3 current; placement 0 centred, 1 left,
    // 2 right; suffix appended to the labels).
    void DrawRampBackground(QPainter& painter) const;
    void DrawRampVectors(QPainter& painter, int kind, int placement, const QString& suffix) const;
    // The ramp's link: the sender and the clock (the main window's link and
    // the system clock unless given); the clock also drives TimerCoord.
    void attachRampLink(CommandSender* sender, Clock* clock);
    // Whether the DC tab "=" is chosen (else "~").
    bool rampDcChosen() const;
    void setRampDcChosen(bool dc);
    QPushButton* BitBtnStartCoord = nullptr;
    QTabWidget* PageControlCoordLeft = nullptr;
    QWidget* PaintBoxCoord = nullptr;
    std::unique_ptr<ModuleTimer> TimerCoord;

    // Components named as the language file and the tests know them.
    QTabWidget* PageControlMain = nullptr;
    QWidget* TabSheetConfig = nullptr;
    QWidget* TabSheetVectorDia = nullptr;
    QWidget* TabSheetCoord = nullptr;
    TFrameD* FrameD1 = nullptr; // indicator frame of the vector page
    TFrameD* FrameD2 = nullptr; // indicator frame of the ramp page
    TDFrameProgram* DFrameProgram = nullptr; // discrete program of the configuration page
    QGroupBox* RadioGroupRegim = nullptr;
    QRadioButton* RegimItems[3] = {};
    QPushButton* BtnStartVD = nullptr;
    QSlider* TrackBarU = nullptr;
    QSlider* TrackBarI = nullptr;
    QSlider* TrackBarVector = nullptr;
    QComboBox* ComboBoxCurV = nullptr;
    QLineEdit* EditRight = nullptr;
    QRadioButton* RadioButtonU = nullptr;
    QRadioButton* RadioButtonI = nullptr;
    QCheckBox* CheckBoxDef = nullptr;
    QPushButton* ButtonLoad = nullptr;
    QPushButton* ButtonSave = nullptr;
    VectorDiagramBox* PaintBoxVD = nullptr;

    // A labelled field by its objectName ("LabeledEditUmaxAC"...).
    QLineEdit* field(const QString& name) const;
    QLabel* fieldLabel(const QString& name) const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QLineEdit* addField(QWidget* parent, const char* name, const QString& caption, int maxChars = 0);
    // The numeric field convention on a field: keys, Enter and leaving it.
    void makeNumeric(QLineEdit* edit, bool allowMinus, std::function<void()> accept);
    void acceptLimit(QLineEdit* edit, ManualLimits::Field field);
    // Maxima and ratios read from a setup file; damaged values are made
    // usable before anything divides by them.
    void LoadLimits(const double acMax[2], const double dcMax[2], const double ratio[2]);
    void writeLimitFields();
    void setDcSliderRange(int ch, int limit, bool programs);
    void dcSliderChanged(int ch);
    void refreshSliderPage();
    // The value and step fields of the manual page.
    void wireValueFields();
    void acceptAmplitude(QLineEdit* edit, int ch, bool enter);
    void acceptPhase(QLineEdit* edit, int ch, bool enter);
    void acceptFrequency(QLineEdit* edit, int ch, bool enter, bool fromSlider);
    void acceptDcValue(int ch);
    void acceptVectorStep(bool enter);
    void acceptDcStep(int ch);
    void showWriteError(const QString& text);
    void restartRunClocks(TFrameD* frame);
    void FormClose();
    void buildConfigPage();
    void buildVectorPage();
    void buildCoordPage();

    QString setupPath_;
    QString openPath_; // OpenIniDialog's file name
    LabeledEdits edits_;
    // Ramp page.
    CommandSender* rampSender() const;
    void acceptAcRamp(QLineEdit* edit, int group, int tag);
    void acceptDcRamp(QLineEdit* edit, int tag);
    void writeRampField(int group, int tag);
    void writeRampCurrentFields();
    void rampToIdle();
    void vectorToIdle();
    QLineEdit* acRampFields_[24] = {};
    QLineEdit* dcRampFields_[8] = {};
    CommandSender* rampSender_ = nullptr;
    Clock* rampClock_ = nullptr;
    // Waits for the test set's answer to a start or stop of either page, so
    // the page's button comes back if the answer never arrives.
    void awaitAnswer(ManualAnswerWatch::Page page, ManualAnswerWatch::Awaiting what);
    void stopAwaiting();
    void answerWatchTimer();
    Clock& runClock() const;
    std::unique_ptr<ModuleTimer> answerWatch_;
    ManualAnswerWatch answers_;
    int rampTab_ = 0;
    bool rampTabGuard_ = false;
    void showRampError(const QString& text);

    // The manual page's diagram, the ramp page's diagram and its display
    // timer TimerCoord.
    static constexpr int DiagramWidth = 300;
    static constexpr int RampDiagramSide = 346;
    static constexpr uint32_t RampTimerMs = 55;
};
extern TByHandsMod* ByHandsMod;

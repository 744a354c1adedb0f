#pragma once

#include "app/ManualLimits.h"
#include "app/ModuleWindow.h"
#include "app/VectorDiagram.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <map>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QTabWidget;

// The manual-control window, module number 1: the engineer drives the
// voltage output U and the current output I directly (amplitude, phase and
// frequency on the vector diagram) and the direct voltage and current on
// two sliders. Created once at start-up and reached through ByHandsMod.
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
    void ApplyDeviceLimits() override;
    void ApplyChartColors(const ChartColors& colors) override;
    void SetStartButton(const QString& button, bool running) override;
    void SetStartEnabled(bool enabled) override;
    void SetPanelEnabled(const QString& panel, bool enabled) override;
    QString lastSetupPath() const override { return setupPath_; }
    void LoadSetupFileFrom(const QString& path) override { setupPath_ = path; }

    // Maxima and ratios read from a setup file; damaged values are made
    // usable before anything divides by them, then the device limits apply.
    void LoadLimits(const double acMax[2], const double dcMax[2], const double ratio[2]);

    // The vector of a channel from a pixel position, or (fromCodes) again
    // from its codes; refreshes its fields, the slider, sends and repaints.
    void UpdateVector(int x, int y, int channel, bool fromCodes);
    // Sends the AC (0) or DC (1) change while an output runs.
    void SendAmplitudeUpdate(int kind);

    // Handlers.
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
    void PaintBoxVDMouseDown(QPoint pos) { UpdateVector(pos.x(), pos.y(), selected_, false); }
    void BtnStartVDClick();

    // The slider page sizes from the steps (on creation, after a setup file,
    // after a step changed).
    void computePageSizes();

    // The generation mode: 0 "AC", 1 "DC", 2 "AC+DC".
    int generationMode() const;
    void setGenerationMode(int mode);
    int selectedVector() const { return selected_; }

    // Whether this window's own run goes on (its close rule).
    bool ownRunActive() const;

    // The protocol's pictures of the present output.
    QImage vectorImage() const;
    QImage dcImage(int width) const;

    ManualLimits Limits;
    uint32_t VectorCodes[6] = {0, 0, 0, 0, 21474836, 21474836};
    double VectorPhases[2] = {0.0, 0.0};
    float VectorSteps[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    int32_t VectorPageSizes[4] = {0, 0, 0, 0};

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

private:
    QLineEdit* addField(QWidget* parent, const char* name, const QString& caption, int maxChars = 0);
    // The numeric field convention on a field: keys, Enter and leaving it.
    void makeNumeric(QLineEdit* edit, bool allowMinus, std::function<void()> accept);
    void acceptLimit(QLineEdit* edit, ManualLimits::Field field);
    void writeLimitFields();
    void setDcSliderRange(int ch, int limit, bool programs);
    void dcSliderChanged(int ch);
    void refreshSliderPage();
    QString amplitudeText(int ch) const;
    QString phaseText(int ch) const;
    QString frequencyText(int ch) const;
    void FormClose();
    void buildConfigPage();
    void buildVectorPage();
    void buildCoordPage();

    int selected_ = 0;
    int lastPage_ = 0;
    QString setupPath_;
    std::map<QString, QLineEdit*> fields_;
    std::map<QString, QLabel*> labels_;
};
extern TByHandsMod* ByHandsMod;

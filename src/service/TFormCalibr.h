#pragma once

#include "app/ModuleWindow.h"
#include "widgets/LabeledEdits.h"
#include "app/ManualOutput.h"
#include "service/CalibrationFields.h"
#include "service/CalibrationProtocol.h"

#include <QWidget>

#include <cstdint>
#include <map>
#include <memory>

class Clock;
class CommandSender;
class GridEditCommit;
class ModuleTimer;
class OutputUpdate;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;
class UpDown;

// The calibration window, module number 2: the engineer reads the test
// set's calibration record, edits the coefficients, phase corrections, zero
// offsets, output delays and the executor, tries them on a live test output
// that follows every edit, and writes the record back. Every edit changes
// the program-wide calibration state at once, saved or not, so every module
// uses it from its next code on. Created once at start-up (FormCalibr).
class TFormCalibr : public QWidget, public ModuleWindow {
    Q_OBJECT
public:
    explicit TFormCalibr(QWidget* parent = nullptr);
    ~TFormCalibr() override;

    QString className() const override { return QStringLiteral("TFormCalibr"); }
    int moduleNumber() const override { return 2; }
    QWidget* widget() override { return this; }

    void LoadLanguage(const IniFile& language) override;
    void CreateProtocol() override;
    void ShowCalibration(const CalibrationValues& values) override;
    void OnCalibrationSaved() override;
    void OnMainsFrequency(uint32_t code, bool synchronised) override;
    void SetStartButton(const QString& button, bool running) override;
    void BitBtnStartClick() override;

    // The link the window writes to (the main window's when there is one).
    void attachLink(CommandSender& sender, OutputUpdate& update, Clock& clock);

    // The record: 0x0B the user calibration, 0x0C the factory calibration,
    // sent as one command. False when nothing went out (not ready, or the
    // write failed and was reported).
    bool WriteCalibration(uint8_t command);
    void BitBtnSaveClick();
    bool BitBtnLoadClick();
    void BitBtnZavodKalibrClick();

    // AC (0) or DC (1) update of the running test output.
    void SendAmplitudeUpdate(int kind);

    void FormShow();
    // The grid reports a cell's text at every keystroke and once more when
    // its editor closes; column 1 or 2, row 0..3 (outputs 1 to 4).
    void StringGridDOutSetEditText(int column, int row, const QString& text);
    bool FormCloseQuery();
    void FormClose();

    // The protocol's input as the window stands.
    CalibrationProtocolInput protocolInput(const QDateTime& when) const;

    CalibrationFields Fields;
    bool Modified = false;

    // Components named as the language file and the tests know them.
    QGroupBox* GroupBoxAutor = nullptr;
    QPushButton* BitBtnSave = nullptr;
    QPushButton* BitBtnLoad = nullptr;
    QPushButton* BitBtnZavodKalibr = nullptr;
    QTabWidget* PageControlMain = nullptr;
    QWidget* TabSheetChannels = nullptr;
    QWidget* TabSheetDOut = nullptr;
    QGroupBox* GroupBoxKU = nullptr;
    QGroupBox* GroupBoxKI = nullptr;
    QGroupBox* GroupBoxKF = nullptr;
    QGroupBox* GroupBoxNoliaUI = nullptr;
    QGroupBox* GroupBoxUI = nullptr;
    QPushButton* BitBtnStart = nullptr;
    QTableWidget* StringGridDOut = nullptr;

    // A labelled field ("LabeledEditKUa"...) and its caption; a stepper ("UpDownKUa"...).
    QLineEdit* field(const QString& name) const { return edits_.field(name); }
    QLabel* fieldLabel(const QString& name) const { return edits_.label(name); }
    UpDown* stepper(const QString& name) const;

    // Texts of the window that are no caption.
    QString CalibrSaved = QStringLiteral("Калибровка сохранена.");
    QString AskToSaveCalibr = QStringLiteral("Сохранить калибровки в прибор?");
    QString Sr_ms = QStringLiteral("Ср, мс");
    QString Vz_ms = QStringLiteral("Вз, мс");
    CalibrationProtocolTexts ProtocolHeadings;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    struct RowField {
        CalibrRow row;
        int ch;
    };
    QLineEdit* addRow(QWidget* parent, const char* name, const QString& caption, CalibrRow row, int ch,
                      const char* stepperName);
    void acceptField(QLineEdit* edit, bool enter);
    void stepField(QLineEdit* edit, int direction);
    void sendFor(CalibrUpdate update);
    void showRow(CalibrRow row, int ch);
    void LabeledEditNUaChange();
    void buildChannelsPage();
    void buildDelayGrid();
    void writeDelayHeader(const QString& sharp);
    void sizeDelayColumns();
    void showDate();
    void showWriteError(const QString& text);
    bool readRequest(uint8_t command);
    // The start or stop sent: the button waits for the test set's report,
    // but not for ever.
    void awaitAnswer();
    void answerTimer();

    LabeledEdits edits_;
    std::map<QLineEdit*, RowField> rows_;
    std::map<QString, UpDown*> steppers_;
    QLineEdit* LabeledEditAutor_ = nullptr;
    std::unique_ptr<GridEditCommit> gridCommit_;
    ManualOutput output_{2};
    CommandSender* sender_ = nullptr;
    Clock* clock_ = nullptr;
    std::unique_ptr<ModuleTimer> answerWatch_;
    // The program's own rewrite of the zero fields on showing marks nothing.
    bool showingStored_ = false;
};
extern TFormCalibr* FormCalibr;

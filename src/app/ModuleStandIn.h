#pragma once

#include "app/ModuleWindow.h"

#include <QString>
#include <QWidget>

#include <functional>

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;

// What tells one stand-in from another.
struct StandInConfig {
    const char* className;
    // The window's Tag; 0 for the service windows and dialogs.
    int moduleNumber;
    // The ActiveTestMode of the window's own run (the waveform windows run
    // under their number plus one); 0 for windows that run nothing.
    int runNumber;
    const char* caption;
    // Where a language file keeps the caption; an empty section means the
    // caption stays the same in every language.
    const char* section;
    const char* captionKey;
    // Modules with setup files: the caption of the "use by default" check
    // box and the section of its language key Default; nullptr for none.
    const char* defaultBoxCaption = nullptr;
    const char* defaultBoxSection = nullptr;
};

// The least a module window must be before it is built: a captioned,
// hidden window that registers under its class and number, keeps its
// caption in the chosen language, refuses to close while its own run goes
// on, gives the module menus back when it closes, remembers the setup file
// it was given and, for a module with setup files, has the "use by default"
// check box (CheckBoxDef) the default setups are stored by. Everything else
// it is asked does nothing.
class ModuleStandIn : public QWidget, public ModuleWindow {
    Q_OBJECT
public:
    explicit ModuleStandIn(const StandInConfig& config, QWidget* parent = nullptr);

    QString className() const override { return QString::fromLatin1(config_.className); }
    int moduleNumber() const override { return config_.moduleNumber; }
    QWidget* widget() override { return this; }

    // The caption, the default check box and the start (and load)
    // button's caption from the shared Start/Stop (UpLoad/Cancel) texts as
    // the run stands.
    void LoadLanguage(const IniFile& language) override;
    QString lastSetupPath() const override { return setupPath_; }
    void LoadSetupFileFrom(const QString& path) override { setupPath_ = path; }

    // The run as a module window shows it: the start (and, for a waveform
    // window, load) button's caption, the progress bar and a line that
    // says whether an output runs, so a run can be followed before the
    // module itself is built.
    void SetStartButton(const QString& button, bool running) override;
    void SetLoadButton(bool loaded) override;
    void SetStartEnabled(bool enabled) override;
    void SetProgressPosition(int position) override;
    void SetProgressToMaximum() override;
    void ShowOutputState(uint8_t running) override;
    void OnNoOperation() override;
    void ShowTestResult() override;
    QString runStateText() const;

    // GenerationState is not 0 and ActiveTestMode is this window's run.
    bool ownRunActive() const;

    // How a closing module window gives the main window's "Модули" and
    // "Калибровка" menus back; the program points it at the main window.
    static void setModuleMenusEnabler(std::function<void()> enabler);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void FormClose();

    StandInConfig config_;
    QString setupPath_;
    QLabel* notBuilt_ = nullptr;
    QLabel* runState_ = nullptr;
    QCheckBox* checkBoxDef_ = nullptr;
    QPushButton* start_ = nullptr;
    QPushButton* load_ = nullptr;
    QProgressBar* progress_ = nullptr;
    // As the run last showed the buttons.
    bool running_ = false;
    bool loaded_ = false;
};

/*
 * Builds a plain placeholder window from a StandInConfig and shows a run's progress on it. The
 * config's numbers decide which controls exist, and the methods that touch an optional control
 * test its pointer first. The running and loaded flags keep the last state shown, so a language
 * change can pick the right button captions.
 */
#include "app/ModuleStandIn.h"

#include "app/ModuleClose.h"

#include "app/SharedTexts.h"
#include "app/StartButton.h"
#include "common/IniFile.h"
#include "device/DeviceState.h"
#include "platform/Dialogs.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

std::function<void()>& moduleMenusEnabler()
{
    static std::function<void()> enabler;
    return enabler;
}

} // namespace

ModuleStandIn::ModuleStandIn(const StandInConfig& config, QWidget* parent) : QWidget(parent), config_(config)
{
    // Drops the first letter of the class name: TFormHarmonic gets the objectName FormHarmonic.
    setObjectName(QString::fromLatin1(config.className).mid(1));
    setWindowTitle(QString::fromUtf8(config.caption));
    notBuilt_ = new QLabel(QStringLiteral("Этот модуль ещё не реализован."), this);
    notBuilt_->setObjectName(QStringLiteral("LabelNotBuilt"));
    notBuilt_->setAlignment(Qt::AlignCenter);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(notBuilt_);
    if (config.defaultBoxCaption) {
        checkBoxDef_ = new QCheckBox(QString::fromUtf8(config.defaultBoxCaption), this);
        checkBoxDef_->setObjectName(QStringLiteral("CheckBoxDef"));
        layout->addWidget(checkBoxDef_);
    }
    // The run label, progress bar and start button are created together, so a non-null start_
    // means runState_ and progress_ exist too.
    if (config.moduleNumber > 0) {
        runState_ = new QLabel(this);
        runState_->setObjectName(QStringLiteral("LabelRunState"));
        runState_->setAlignment(Qt::AlignCenter);
        progress_ = new QProgressBar(this);
        progress_->setObjectName(QStringLiteral("ProgressBarTest"));
        progress_->setValue(0);
        auto* buttons = new QHBoxLayout;
        // Only a waveform window runs under its number plus one: 10 with 11 gets a load button,
        // while 3 with 3 gets none.
        if (config.runNumber == config.moduleNumber + 1) {
            load_ = new QPushButton(sharedTexts().UpLoad, this);
            load_->setObjectName(QStringLiteral("BitBtnLoad"));
            buttons->addWidget(load_);
        }
        start_ = new QPushButton(sharedTexts().Start, this);
        start_->setObjectName(QStringLiteral("BitBtnStart"));
        buttons->addWidget(start_);
        layout->addWidget(runState_);
        layout->addWidget(progress_);
        layout->addLayout(buttons);
    }
    resize(config.moduleNumber > 0 ? QSize(640, 420) : QSize(360, 200));
}

void ModuleStandIn::LoadLanguage(const IniFile& language)
{
    // An empty section leaves the caption alone. Otherwise the present title is the default, so a
    // file without the key changes nothing.
    if (*config_.section != '\0')
        setWindowTitle(language.ReadString(QString::fromLatin1(config_.section),
                                           QString::fromLatin1(config_.captionKey), windowTitle()));
    if (checkBoxDef_)
        checkBoxDef_->setText(language.ReadString(QString::fromLatin1(config_.defaultBoxSection),
                                                  QStringLiteral("Default"), checkBoxDef_->text()));
    // The main window has loaded the shared texts first.
    if (start_)
        start_->setText(running_ ? sharedTexts().Stop : sharedTexts().Start);
    if (load_)
        load_->setText(loaded_ ? sharedTexts().Cancel : sharedTexts().UpLoad);
}

// Every start button of the module (manual control has three) is shown on
// the one button of the stand-in.
void ModuleStandIn::SetStartButton(const QString&, bool running)
{
    // Windows without a module number have no run controls, so the call passes without effect.
    if (!start_)
        return;
    running_ = running;
    showStartButton(start_, running);
    runState_->setText(running ? QStringLiteral("Генерация…") : sharedTexts().Stop);
}

void ModuleStandIn::SetLoadButton(bool loaded)
{
    if (!load_)
        return;
    loaded_ = loaded;
    load_->setText(loaded ? sharedTexts().Cancel : sharedTexts().UpLoad);
    // A change of the loaded state, either way, makes the button usable again.
    load_->setEnabled(true);
    if (!loaded)
        runState_->setText(sharedTexts().Stop);
}

void ModuleStandIn::SetStartEnabled(bool enabled)
{
    if (start_)
        start_->setEnabled(enabled);
}

void ModuleStandIn::SetProgressPosition(int position)
{
    // QProgressBar ignores a value outside its range, so clamping makes the bar stop at its end:
    // with the default 0 to 100, a position of 130 shows 100.
    if (progress_)
        progress_->setValue(std::clamp(position, progress_->minimum(), progress_->maximum()));
}

void ModuleStandIn::SetProgressToMaximum()
{
    if (progress_)
        progress_->setValue(progress_->maximum());
}

void ModuleStandIn::ShowOutputState(uint8_t running)
{
    // Zero leaves the line as it is; the text for a stopped run comes from SetStartButton or
    // SetLoadButton.
    if (runState_ && running)
        runState_->setText(QStringLiteral("Генерация…"));
}

void ModuleStandIn::OnNoOperation()
{
    if (runState_)
        runState_->setText(sharedTexts().RelayDontWork);
}

void ModuleStandIn::ShowTestResult()
{
    if (progress_)
        progress_->setValue(progress_->maximum());
}

QString ModuleStandIn::runStateText() const
{
    return runState_ ? runState_->text() : QString();
}

bool ModuleStandIn::ownRunActive() const
{
    // For a waveform window both numbers count, such as 11 and 10; for the others they are the
    // same. A run number of 0 never counts as active.
    return moduleRunActive(config_.runNumber, config_.moduleNumber);
}

void ModuleStandIn::setModuleMenusEnabler(std::function<void()> enabler)
{
    moduleMenusEnabler() = std::move(enabler);
}

void ModuleStandIn::closeEvent(QCloseEvent* event)
{
    // When refused, the event is ignored and FormClose is not reached, so the module menus stay
    // disabled while the window remains open.
    if (!mayCloseDuringRun(this, ownRunActive())) {
        event->ignore();
        return;
    }
    event->accept();
    FormClose();
}

void ModuleStandIn::FormClose()
{
    // Only the module windows take the module menus away when they open.
    if (config_.moduleNumber > 0 && moduleMenusEnabler())
        moduleMenusEnabler()();
}

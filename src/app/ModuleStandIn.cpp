#include "app/ModuleStandIn.h"

#include "app/SharedTexts.h"
#include "common/IniFile.h"
#include "device/DeviceState.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QMessageBox>
#include <QVBoxLayout>

namespace {

std::function<void()>& moduleMenusEnabler()
{
    static std::function<void()> enabler;
    return enabler;
}

} // namespace

ModuleStandIn::ModuleStandIn(const StandInSpec& spec, QWidget* parent) : QWidget(parent), spec_(spec)
{
    setObjectName(QString::fromLatin1(spec.className).mid(1));
    setWindowTitle(QString::fromUtf8(spec.caption));
    notBuilt_ = new QLabel(QStringLiteral("Этот модуль ещё не реализован."), this);
    notBuilt_->setObjectName(QStringLiteral("LabelNotBuilt"));
    notBuilt_->setAlignment(Qt::AlignCenter);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(notBuilt_);
    resize(spec.moduleNumber > 0 ? QSize(640, 420) : QSize(360, 200));
}

void ModuleStandIn::LoadLanguage(const IniFile& language)
{
    if (*spec_.section == '\0')
        return;
    setWindowTitle(language.ReadString(QString::fromLatin1(spec_.section), QString::fromLatin1(spec_.captionKey),
                                       windowTitle()));
}

bool ModuleStandIn::ownRunActive() const
{
    if (spec_.runNumber == 0 || deviceState().GenerationState == 0)
        return false;
    const int mode = deviceState().ActiveTestMode;
    return mode == spec_.runNumber || mode == spec_.moduleNumber;
}

void ModuleStandIn::setModuleMenusEnabler(std::function<void()> enabler)
{
    moduleMenusEnabler() = std::move(enabler);
}

void ModuleStandIn::closeEvent(QCloseEvent* event)
{
    if (ownRunActive()) {
        event->ignore();
        // Shown without a modal loop of its own, so closing is refused at
        // once and the run's events go on being handled.
        auto* box = new QMessageBox(QMessageBox::Warning, QCoreApplication::applicationName(),
                                    sharedTexts().CantClose, QMessageBox::Ok, this);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
        return;
    }
    event->accept();
    FormClose();
}

void ModuleStandIn::FormClose()
{
    // Only the module windows take the module menus away when they open.
    if (spec_.moduleNumber > 0 && moduleMenusEnabler())
        moduleMenusEnabler()();
}

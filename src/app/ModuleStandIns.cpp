#include "app/ModuleStandIns.h"

#include "app/AuxSupplyTexts.h"
#include "app/MainWindowRules.h"
#include "app/ModuleRegistry.h"
#include "app/SharedTexts.h"
#include "common/IniFile.h"
#include "device/DeviceState.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace {

// The modules with setup files carry the "use by default" check box; the
// power-direction window names it as manual control does, the others as
// the relay windows do.
constexpr StandInConfig kTFormAUX{"TFormAUX", 0, 0, "AUX DC", "AUX_DC", "AUX_DC_win"};
constexpr StandInConfig kTBlockZashitForm{"TBlockZashitForm", 0, 0, "Блокировка защит прибора", "ProtectionsLock", "ProtectionsLockWin"};
constexpr StandInConfig kTFormPass{"TFormPass", 0, 0, "Kelvary", "", ""};

} // namespace

TFormAUX* FormAUX = nullptr;

TFormAUX::TFormAUX(QWidget* parent) : ModuleStandIn(kTFormAUX, parent)
{
    FormAUX = this;
}

TFormAUX::~TFormAUX()
{
    // Destroying an older window must not clear the pointer if a newer instance has since taken it
    // over; the other two destructors keep the same rule.
    if (FormAUX == this)
        FormAUX = nullptr;
}

void TFormAUX::LoadLanguage(const IniFile& language)
{
    ModuleStandIn::LoadLanguage(language);
    const QString section = QStringLiteral("AUX_DC");
    // A reference, so the assignments below change the shared record itself;
    // ModuleWindow::AuxDcNowText() returns the new text from then on.
    AuxSupplyTexts& texts = auxSupplyTexts();
    texts.AUX_DC_Off = language.ReadString(section, QStringLiteral("AUX_DC_Off"), texts.AUX_DC_Off);
    texts.AUX_DC_now = language.ReadString(section, QStringLiteral("AUX_DC_now"), texts.AUX_DC_now);
    texts.AuxProtocolLabel = language.ReadString(section, QStringLiteral("AUX_for_protocol"), texts.AuxProtocolLabel);

    // Comes after the reads because the panel text is built from the AUX_DC_now just loaded. The
    // texts are stored even when there is no main window.
    if (XQ2FormMain) {
        const DeviceState& state = deviceState();
        XQ2FormMain->setStatusText(4, state.AuxDcPresent ? MainWindowRules::auxVoltagePanelText(
                                                                 state.AuxVoltage, texts.AUX_DC_now, sharedTexts().V)
                                                           : QString());
    }
}

TBlockZashitForm* BlockZashitForm = nullptr;

TBlockZashitForm::TBlockZashitForm(QWidget* parent) : ModuleStandIn(kTBlockZashitForm, parent)
{
    BlockZashitForm = this;
}

TBlockZashitForm::~TBlockZashitForm()
{
    if (BlockZashitForm == this)
        BlockZashitForm = nullptr;
}

TFormPass* FormPass = nullptr;

TFormPass::TFormPass(QWidget* parent) : ModuleStandIn(kTFormPass, parent)
{
    FormPass = this;
    // Label and button must exist before LoadLanguage runs, as it dereferences both and uses their
    // present text as the default.
    LabelPass = new QLabel(QStringLiteral("Пароль:"), this);
    LabelPass->setObjectName(QStringLiteral("LabelPass"));
    ButtonOK = new QPushButton(QStringLiteral("Ввод"), this);
    ButtonOK->setObjectName(QStringLiteral("ButtonOK"));
    // Nothing to send a password with until the window is built.
    ButtonOK->setEnabled(false);
    auto* row = new QHBoxLayout;
    row->addWidget(LabelPass);
    row->addWidget(ButtonOK);
    if (auto* box = qobject_cast<QBoxLayout*>(layout()))
        box->addLayout(row);
}

void TFormPass::LoadLanguage(const IniFile& language)
{
    ModuleStandIn::LoadLanguage(language);
    const QString section = QStringLiteral("AdminFunc");
    LabelPass->setText(language.ReadString(section, QStringLiteral("Password"), LabelPass->text()));
    ButtonOK->setText(language.ReadString(section, QStringLiteral("Enter"), ButtonOK->text()));
}

TFormPass::~TFormPass()
{
    if (FormPass == this)
        FormPass = nullptr;
}

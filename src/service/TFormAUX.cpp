#include "service/TFormAUX.h"

#include "app/MainWindowRules.h"
#include "app/SharedTexts.h"
#include "app/TXQ2FormMain.h"
#include "common/IniFile.h"
#include "device/DeviceState.h"

TFormAUX* FormAUX = nullptr;

TFormAUX::TFormAUX(QWidget* parent) : QWidget(parent)
{
    FormAUX = this;
    setObjectName(QStringLiteral("FormAUX"));
    setWindowTitle(QStringLiteral("AUX DC"));
}

TFormAUX::~TFormAUX()
{
    if (FormAUX == this)
        FormAUX = nullptr;
}

void TFormAUX::LoadLanguage(const IniFile& language)
{
    const QString section = QStringLiteral("AUX_DC");
    setWindowTitle(language.ReadString(section, QStringLiteral("AUX_DC_win"), windowTitle()));
    AuxSupplyTexts& texts = auxSupplyTexts();
    texts.AUX_DC_Off = language.ReadString(section, QStringLiteral("AUX_DC_Off"), texts.AUX_DC_Off);
    texts.AUX_DC_now = language.ReadString(section, QStringLiteral("AUX_DC_now"), texts.AUX_DC_now);
    texts.AuxProtocolLabel = language.ReadString(section, QStringLiteral("AUX_for_protocol"), texts.AuxProtocolLabel);

    if (XQ2FormMain) {
        const DeviceState& state = deviceState();
        XQ2FormMain->setStatusText(4, state.AuxDcPresent ? MainWindowRules::auxVoltagePanelText(
                                                                 state.AuxVoltage, texts.AUX_DC_now, sharedTexts().V)
                                                           : QString());
    }
}

void TFormAUX::ShowAuxVoltage(uint8_t) {}
void TFormAUX::OnAuxApplied() {}
QString TFormAUX::AuxDcNowText() const { return auxSupplyTexts().AUX_DC_now; }
void TFormAUX::attachLink(CommandSender& sender) { sender_ = &sender; }
void TFormAUX::FormShow() {}
void TFormAUX::LabeledEditAUXExit() {}
void TFormAUX::BitBtnAUXClick() {}
void TFormAUX::showEvent(QShowEvent* event) { QWidget::showEvent(event); }

/*
 * Takes an auxiliary supply voltage from the user and sends it to the test set. The value in force
 * is AuxVoltage in the shared DeviceState. LabeledEditAUXExit moves typed text there and rewrites
 * the field from it, and it runs on Enter, on leaving the field, before an arrow step and before
 * Apply. Showing the window sends a query, while Apply sends the stored value and closes the
 * window. Both writes need a sender from attachLink and a ready link.
 */
#include "service/TFormAUX.h"

#include "app/MainWindowRules.h"
#include "app/SharedTexts.h"
#include "app/TXQ2FormMain.h"
#include "app/WindowPlacement.h"
#include "common/IniFile.h"
#include "device/CommandSender.h"
#include "device/DeviceState.h"
#include "device/LinkSender.h"
#include "device/Protocol.h"
#include "device/ProtocolTexts.h"
#include "widgets/NumericField.h"
#include "platform/Dialogs.h"
#include "platform/Sound.h"
#include "service/UpDown.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>


TFormAUX* FormAUX = nullptr;

TFormAUX::TFormAUX(QWidget* parent) : QWidget(parent)
{
    FormAUX = this;
    setObjectName(QStringLiteral("FormAUX"));
    setWindowTitle(QStringLiteral("AUX DC"));

    auto* grid = new QGridLayout(this);
    LabeledEditAUX = new QLineEdit(QStringLiteral("0"), this);
    LabeledEditAUX->setObjectName(QStringLiteral("LabeledEditAUX"));
    // Three characters still admit 999, so the length alone does not keep the range;
    // LabeledEditAUXExit passes the number through auxVoltageByte.
    LabeledEditAUX->setMaxLength(3);
    LabeledEditAUX->installEventFilter(this);
    LabelAUX = new QLabel(QStringLiteral("Напряжение, В"), this);
    LabelAUX->setObjectName(QStringLiteral("LabelAUX"));
    LabelAUX->setBuddy(LabeledEditAUX);
    UpDownAUX = new UpDown(this);
    UpDownAUX->setObjectName(QStringLiteral("UpDownAUX"));
    UpDownAUX->onStep = [this](int direction) { UpDownAUXChangingEx(direction); };
    BitBtnAUX = new QPushButton(QStringLiteral("Применить"), this);
    BitBtnAUX->setObjectName(QStringLiteral("BitBtnAUX"));
    connect(BitBtnAUX, &QPushButton::clicked, this, [this] { BitBtnAUXClick(); });

    grid->addWidget(LabelAUX, 0, 0, 1, 2);
    grid->addWidget(LabeledEditAUX, 1, 0);
    grid->addWidget(UpDownAUX, 1, 1);
    grid->addWidget(BitBtnAUX, 1, 2);
    grid->setSizeConstraint(QLayout::SetFixedSize);

    // Without a main window sender_ stays null and canSend answers false until attachLink is
    // called.
    if (XQ2FormMain)
        attachLink(XQ2FormMain->link().sender());
}

TFormAUX::~TFormAUX()
{
    // The global is cleared only if it still points here, so destroying one window does not unhook
    // another created after it.
    if (FormAUX == this)
        FormAUX = nullptr;
}

void TFormAUX::LoadLanguage(const IniFile& language)
{
    const QString section = QStringLiteral("AUX_DC");
    setWindowTitle(language.ReadString(section, QStringLiteral("AUX_DC_win"), windowTitle()));
    BitBtnAUX->setText(language.ReadString(QStringLiteral("Strings"), QStringLiteral("Apply"), BitBtnAUX->text()));
    LabelAUX->setText(language.ReadString(section, QStringLiteral("Voltage_V"), LabelAUX->text()));
    // This is a reference to the shared texts, so the three assignments below change what other
    // users of auxSupplyTexts read.
    AuxSupplyTexts& texts = auxSupplyTexts();
    texts.AUX_DC_Off = language.ReadString(section, QStringLiteral("AUX_DC_Off"), texts.AUX_DC_Off);
    texts.AUX_DC_now = language.ReadString(section, QStringLiteral("AUX_DC_now"), texts.AUX_DC_now);
    texts.AuxProtocolLabel = language.ReadString(section, QStringLiteral("AUX_for_protocol"), texts.AuxProtocolLabel);

    // The panel's text contains AUX_DC_now, so it is rebuilt once that text has changed; without
    // an auxiliary supply the panel is emptied.
    if (XQ2FormMain) {
        const DeviceState& state = deviceState();
        XQ2FormMain->setStatusText(4, state.AuxDcPresent ? MainWindowRules::auxVoltagePanelText(
                                                                 state.AuxVoltage, texts.AUX_DC_now, sharedTexts().V)
                                                           : QString());
    }
}

void TFormAUX::ShowAuxVoltage(uint8_t volts)
{
    LabeledEditAUX->setText(QString::number(volts));
}

void TFormAUX::OnAuxApplied()
{
    BitBtnAUX->setEnabled(true);
}

QString TFormAUX::AuxDcNowText() const
{
    return auxSupplyTexts().AUX_DC_now;
}

void TFormAUX::attachLink(CommandSender& sender)
{
    sender_ = &sender;
}

bool TFormAUX::canSend() const
{
    // The null test must come first, because callers use sender_ without a test of their own once
    // this returns true.
    return sender_ && deviceState().linkReady();
}

void TFormAUX::FormShow()
{
    // The field keeps its text until the test set's answer replaces it.
    if (!deviceState().AuxDcPresent || !canSend())
        return;
    const uint8_t query = cmdQueryAux;
    if (sender_->send(&query, 1) != FT_OK)
        dialogs().showMessage(this, writeErrorText(cmdQueryAux));
}

void TFormAUX::LabeledEditAUXExit()
{
    DeviceState& state = deviceState();
    bool number = false;
    // Empty or non-numeric text leaves number false: with 24 stored, clearing the field brings 24
    // back.
    const int typed = LabeledEditAUX->text().trimmed().toInt(&number);
    if (number)
        state.AuxVoltage = MainWindowRules::auxVoltageByte(typed);
    LabeledEditAUX->setText(QString::number(state.AuxVoltage));
}

void TFormAUX::UpDownAUXChangingEx(int direction)
{
    // From the value the field shows, typed or not, as the arrows sit beside it.
    LabeledEditAUXExit();
    DeviceState& state = deviceState();
    // The sum is an int, so 255 + 1 reaches auxVoltageByte as 256 and does not wrap to 0
    // beforehand. With 24 stored and 30 typed, one step up gives 31.
    state.AuxVoltage = MainWindowRules::auxVoltageByte(state.AuxVoltage + direction);
    LabeledEditAUX->setText(QString::number(state.AuxVoltage));
}

void TFormAUX::BitBtnAUXClick()
{
    DeviceState& state = deviceState();
    if (!state.AuxDcPresent)
        return;
    // A value typed and not yet taken is what the user means to apply.
    LabeledEditAUXExit();
    if (canSend()) {
        BitBtnAUX->setEnabled(false);
        // The command byte is followed by the voltage in one byte, so 24 V goes out as cmdSetAux,
        // 24.
        const uint8_t command[2] = {cmdSetAux, state.AuxVoltage};
        const bool sent = sender_->send(command, 2) == FT_OK;
        // Enabled again either way: after a failed write nothing would ever
        // confirm a setting, and the user must be able to try again.
        BitBtnAUX->setEnabled(true);
        if (!sent)
            dialogs().showMessage(this, writeErrorText(cmdSetAux));
    }
    // The window closes even when the link was not ready or the write failed; the value taken from
    // the field stays in AuxVoltage.
    close();
}

void TFormAUX::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for instance on restoring a minimised
    // window, and must neither move the window nor repeat the query.
    if (event->spontaneous())
        return;
    centreOnScreen(*this);
    FormShow();
}

bool TFormAUX::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != LabeledEditAUX)
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::FocusOut) {
        // The event is not consumed here: it goes on to the base class below, so the field still
        // does its own focus handling.
        LabeledEditAUXExit();
    } else if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const std::optional<QChar> typed = NumericRules::typedCharacter(key->key(), key->modifiers(), key->text());
        if (typed && (*typed == u'\r' || *typed == u'\n')) {
            LabeledEditAUXExit();
            return true;
        }
        // Digits and control characters (backspace, the clipboard keys) pass.
        if (typed && !(*typed >= u'0' && *typed <= u'9') && typed->category() != QChar::Other_Control) {
            Beep(600, 100);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

#pragma once

#include "app/ModuleWindow.h"

#include <QString>
#include <QWidget>

class CommandSender;
class QLabel;
class QLineEdit;
class QPushButton;
class UpDown;

// The auxiliary DC supply window: sets the voltage of the supply that powers
// the relay under test, 0 to 255 V (0 switches it off). The setting is the
// program-wide AuxVoltage, shared with the status bar's up-down and printed
// in every protocol. Created once at start-up (FormAUX), shown without a
// modal loop.
class TFormAUX : public QWidget, public ModuleWindow {
    Q_OBJECT
public:
    explicit TFormAUX(QWidget* parent = nullptr);
    ~TFormAUX() override;

    QString className() const override { return QStringLiteral("TFormAUX"); }
    QWidget* widget() override { return this; }

    // The window's texts and the three supply texts others show
    // (auxSupplyTexts); then status panel 4 in the new language.
    void LoadLanguage(const IniFile& language) override;
    void ShowAuxVoltage(uint8_t volts) override;
    void OnAuxApplied() override;
    QString AuxDcNowText() const override;

    // The link the window writes to (the main window's when there is one).
    void attachLink(CommandSender& sender);

    void FormShow();
    // Enter or leaving the field.
    void LabeledEditAUXExit();
    // One step of the arrows: +1 or -1.
    void UpDownAUXChangingEx(int direction);
    void BitBtnAUXClick();

    QLineEdit* LabeledEditAUX = nullptr;
    QLabel* LabelAUX = nullptr; // the field's label
    UpDown* UpDownAUX = nullptr;
    QPushButton* BitBtnAUX = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    // The field's keys, Enter and leaving.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The link is open and the test set ready.
    bool canSend() const;

    CommandSender* sender_ = nullptr;
};
extern TFormAUX* FormAUX;

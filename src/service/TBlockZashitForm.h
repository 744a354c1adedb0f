#pragma once

#include "app/ModuleWindow.h"

#include <QString>
#include <QWidget>

class CommandSender;
class QLabel;
class QListWidget;
class QPushButton;

// The protections lock window: the engineer switches single protections,
// sensors and output channels of the test set off, and on again. What it
// edits is the program's one protections command (DeviceState's
// protectionCommand), which the connect sequence and the hold-relay module
// send too. Created once at start-up (BlockZashitForm), shown without a
// modal loop.
class TBlockZashitForm : public QWidget, public ModuleWindow {
    Q_OBJECT
public:
    explicit TBlockZashitForm(QWidget* parent = nullptr);
    ~TBlockZashitForm() override;

    QString className() const override { return QStringLiteral("TBlockZashitForm"); }
    QWidget* widget() override { return this; }

    void LoadLanguage(const IniFile& language) override;
    // The test set reported its masks (or the window shows the stored ones).
    void ShowProtectionMasks(const ProtectionMaskChecks& checks) override;

    // The link the window writes to (the main window's when there is one).
    void attachLink(CommandSender& sender);

    void FormShow();
    void BitBtnBlockZClick();
    // The check marks as they stand.
    ProtectionMaskChecks checks() const;

    QLabel* StaticTextLP = nullptr;
    QLabel* StaticTextMark = nullptr;
    QLabel* LabelChannels = nullptr;
    QLabel* LabelDatchiki = nullptr;
    QLabel* LabelBlocking = nullptr;
    QListWidget* CheckListBoxChannels = nullptr;
    QListWidget* CheckListBoxDatchiki = nullptr;
    QListWidget* CheckListBoxBlocking = nullptr;
    QPushButton* BitBtnBlockZ = nullptr;

    QString AreYouSure = QStringLiteral("Вы уверены, что хотите отключить/включить защиты прибора?");

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // The check lists' Enter and Exit.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The link is open and the test set ready.
    bool canSend() const;

    CommandSender* sender_ = nullptr;
};
extern TBlockZashitForm* BlockZashitForm;

#pragma once

#include "app/ModuleWindow.h"
#include "device/ThreadLoader.h"

#include <QString>
#include <QWidget>

#include <functional>

class CommandSender;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// The service functions window: the test set's service commands (a file
// upload into the test set, the factory calibration save) after a password
// that the test set itself checks. The program stores no password; it sends
// what was typed and obeys the verdict (ServiceAccess). Created once at
// start-up (FormPass), shown without a modal loop.
class TFormPass : public QWidget, public ModuleWindow {
    Q_OBJECT
public:
    explicit TFormPass(QWidget* parent = nullptr);
    ~TFormPass() override;

    QString className() const override { return QStringLiteral("TFormPass"); }
    QWidget* widget() override { return this; }

    // [AdminFunc] Password and Enter; the caption, the group and the
    // commands keep their texts in every language.
    void LoadLanguage(const IniFile& language) override;
    void ShowServiceCommands(bool serviceAccess) override;

    // The link the window writes to and how it starts an upload (the main
    // window's when there is one).
    void attachLink(CommandSender& sender, UploadStarter startUpload);

    void ButtonOKClick();
    void ButtonComClick();
    void FormClose();

    QLabel* LabelPass = nullptr;
    QLineEdit* MaskEditPass = nullptr;
    QPushButton* ButtonOK = nullptr;
    QGroupBox* GroupBoxCom = nullptr;
    QListWidget* ListBoxCom = nullptr;
    QPushButton* ButtonCom = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    CommandSender* sender_ = nullptr;
    UploadStarter startUpload_;
};
extern TFormPass* FormPass;

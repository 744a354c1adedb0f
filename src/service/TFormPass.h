#pragma once

#include "app/ModuleWindow.h"
#include "device/ThreadLoader.h"

#include <QString>
#include <QWidget>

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
//
// The window is also the source and the window steps of its file upload,
// which runs on the upload thread like a waveform upload: the header and
// the content are one command and go out under one send transaction.
class TFormPass : public QWidget, public ModuleWindow, public LoaderSource, public LoaderHost {
    Q_OBJECT
public:
    // The rows of ListBoxCom.
    enum Command { CommandUpload = 0, CommandFactorySave = 1 };
    static constexpr int PasswordMaxLength = 16;
    static constexpr int HeightWithCommands = 200;
    static constexpr int HeightWithoutCommands = 70;

    explicit TFormPass(QWidget* parent = nullptr);
    ~TFormPass() override;

    QString className() const override { return QStringLiteral("TFormPass"); }
    QWidget* widget() override { return this; }

    // [AdminFunc] Password, Enter and the file upload's refusals
    // (UploadNoName, UploadNameTooLong, UploadFileTooLarge); the caption,
    // the group and the commands keep their texts in every language.
    void LoadLanguage(const IniFile& language) override;
    void ShowServiceCommands(bool serviceAccess) override;

    // The link the window writes to and how it starts an upload (the main
    // window's when there is one).
    void attachLink(CommandSender& sender, UploadStarter startUpload);

    void ButtonOKClick();
    void ButtonComClick();
    void FormClose();

    // LoaderSource: the command of the upload being started.
    UploadFileCommand fileUpload() const override { return upload_; }
    // LoaderHost: the main window busy while the file goes out.
    void BeginUpload(uint32_t) override;
    void EndUpload() override;
    void EnableStartControls() override {}
    void ShowWriteError() override;

    QLabel* LabelPass = nullptr;
    QLineEdit* MaskEditPass = nullptr;
    QPushButton* ButtonOK = nullptr;
    QGroupBox* GroupBoxCom = nullptr;
    QListWidget* ListBoxCom = nullptr;
    QPushButton* ButtonCom = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void uploadFile();
    void showFileError(const QString& text);

    CommandSender* sender_ = nullptr;
    UploadStarter startUpload_;
    // Only while an upload is being started: the loader copies it.
    UploadFileCommand upload_;
};
extern TFormPass* FormPass;

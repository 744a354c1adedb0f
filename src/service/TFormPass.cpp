/*
 * Sends a typed password to the test set and, once ShowServiceCommands opens them, offers two
 * commands: a file upload and the factory calibration save. The sender and the upload starter
 * arrive through attachLink, from the constructor when a main window exists; without them no
 * password or file goes out. For an upload, uploadFile reads the file, puts the finished command
 * in upload_ and passes this window to the starter as both source and host. The calibration save
 * is left to the calibration window, which writes the record itself.
 */
#include "service/TFormPass.h"

#include "app/TXQ2FormMain.h"
#include "common/FileRead.h"
#include "common/IniFile.h"
#include "device/CommandBytes.h"
#include "device/CommandSender.h"
#include "device/DeviceState.h"
#include "device/Link.h"
#include "device/LinkSender.h"
#include "device/Protocol.h"
#include "device/ProtocolTexts.h"
#include "platform/Dialogs.h"
#include "service/TFormCalibr.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <cerrno>

// Null before the window is built and after it is destroyed, so users have to test it.
TFormPass* FormPass = nullptr;

TFormPass::TFormPass(QWidget* parent) : QWidget(parent)
{
    FormPass = this;
    setObjectName(QStringLiteral("FormPass"));
    setWindowTitle(QApplication::applicationName());

    LabelPass = new QLabel(QStringLiteral("Пароль:"), this);
    LabelPass->setObjectName(QStringLiteral("LabelPass"));
    MaskEditPass = new QLineEdit(this);
    MaskEditPass->setObjectName(QStringLiteral("MaskEditPass"));
    // ButtonOKClick relies on this limit for the command to fit its length byte.
    MaskEditPass->setMaxLength(PasswordMaxLength);
    MaskEditPass->setEchoMode(QLineEdit::Password);
    MaskEditPass->setStyleSheet(QStringLiteral("lineedit-password-character: 42;")); // '*'
    LabelPass->setBuddy(MaskEditPass);
    ButtonOK = new QPushButton(QStringLiteral("Ввод"), this);
    ButtonOK->setObjectName(QStringLiteral("ButtonOK"));
    connect(ButtonOK, &QPushButton::clicked, this, [this] { ButtonOKClick(); });
    // A plain QWidget has no default button as a QDialog has, so Enter in the field needs its own
    // connection.
    connect(MaskEditPass, &QLineEdit::returnPressed, this, [this] { ButtonOKClick(); });

    GroupBoxCom = new QGroupBox(QStringLiteral("Команды"), this);
    GroupBoxCom->setObjectName(QStringLiteral("GroupBoxCom"));
    ListBoxCom = new QListWidget(GroupBoxCom);
    ListBoxCom->setObjectName(QStringLiteral("ListBoxCom"));
    ListBoxCom->setSelectionMode(QAbstractItemView::SingleSelection);
    // The order of these items must match enum Command, because ButtonComClick switches on the row
    // number: row 0 uploads, row 1 saves the factory calibration.
    ListBoxCom->addItem(QStringLiteral("Загрузить программу"));
    ListBoxCom->addItem(QStringLiteral("Сохранить калибровки как заводские"));
    // Wide enough for its longest command, so the window never cuts one.
    ListBoxCom->setMinimumWidth(ListBoxCom->sizeHintForColumn(0) + 2 * ListBoxCom->frameWidth());
    ButtonCom = new QPushButton(QStringLiteral("Выполнить"), GroupBoxCom);
    ButtonCom->setObjectName(QStringLiteral("ButtonCom"));
    connect(ButtonCom, &QPushButton::clicked, this, [this] { ButtonComClick(); });
    auto* commands = new QHBoxLayout(GroupBoxCom);
    commands->addWidget(ListBoxCom, 1);
    commands->addWidget(ButtonCom, 0, Qt::AlignTop);

    auto* passwordRow = new QHBoxLayout;
    passwordRow->addWidget(LabelPass);
    passwordRow->addWidget(MaskEditPass, 1);
    passwordRow->addWidget(ButtonOK);
    auto* top = new QVBoxLayout(this);
    top->addLayout(passwordRow);
    top->addWidget(GroupBoxCom, 1);

    // No access before the test set has accepted a password.
    ShowServiceCommands(false);

    // The main window has to exist before this one for the link to be attached here; otherwise
    // attachLink must be called later. The lambda keeps a bare pointer to the main window, which
    // therefore has to outlive its use.
    if (XQ2FormMain) {
        TXQ2FormMain* main = XQ2FormMain;
        attachLink(main->link().sender(), [main](int kind, const LoaderSource& source, LoaderHost& host) {
            return main->link().startUpload(kind, source, host);
        });
    }
}

TFormPass::~TFormPass()
{
    // A second window may have taken the global over since; clearing it then would lose the live
    // one.
    if (FormPass == this)
        FormPass = nullptr;
}

void TFormPass::LoadLanguage(const IniFile& language)
{
    const QString section = QStringLiteral("AdminFunc");
    LabelPass->setText(language.ReadString(section, QStringLiteral("Password"), LabelPass->text()));
    ButtonOK->setText(language.ReadString(section, QStringLiteral("Enter"), ButtonOK->text()));
    // The refusals of the window's file upload.
    UploadFileTexts& upload = uploadFileTexts();
    // The texts are held by reference, so these assignments change the shared set itself and not a
    // copy.
    upload.UploadNoName = language.ReadString(section, QStringLiteral("UploadNoName"), upload.UploadNoName);
    upload.UploadNameTooLong = language.ReadString(section, QStringLiteral("UploadNameTooLong"), upload.UploadNameTooLong);
    upload.UploadFileTooLarge =
        language.ReadString(section, QStringLiteral("UploadFileTooLarge"), upload.UploadFileTooLarge);
}

void TFormPass::ShowServiceCommands(bool serviceAccess)
{
    // The casts give the list one element type; three different pointer types would not compile
    // here.
    for (QWidget* w : {static_cast<QWidget*>(GroupBoxCom), static_cast<QWidget*>(ListBoxCom),
                       static_cast<QWidget*>(ButtonCom)}) {
        w->setEnabled(serviceAccess);
        w->setVisible(serviceAccess);
    }
    // The height is fixed at 200 with the commands and 70 without, so hiding them leaves no empty
    // space below the password row.
    setFixedHeight(serviceAccess ? HeightWithCommands : HeightWithoutCommands);
}

void TFormPass::attachLink(CommandSender& sender, UploadStarter startUpload)
{
    // Only the address is kept: the sender stays its owner's and must live as long as this window
    // may write. A second call replaces both the sender and the starter.
    sender_ = &sender;
    startUpload_ = std::move(startUpload);
}

void TFormPass::ButtonOKClick()
{
    // At most 16 characters of one byte each: the command always fits its
    // length byte.
    const auto command = servicePasswordCommand(MaskEditPass->text());
    // With no command made from the text, no sender or no ready link, nothing is sent and no
    // message appears. A successful send means only that the bytes went out; the verdict on the
    // password comes later.
    if (command && sender_ && deviceState().linkReady()) {
        if (sender_->send(command->data(), command->size()) != FT_OK)
            dialogs().showError(this, QString(), writingFailedText(cmdServicePassword),
                                QStringLiteral("PasswordWriteErrorBox"));
    }
    // The password is never kept, sent or not.
    MaskEditPass->clear();
}

void TFormPass::ButtonComClick()
{
    const QList<QListWidgetItem*> selected = ListBoxCom->selectedItems();
    if (selected.isEmpty())
        return;
    switch (ListBoxCom->row(selected.constFirst())) {
    case CommandUpload:
        uploadFile();
        break;
    case CommandFactorySave:
        // WriteCalibration sends the current record under the factory command, stamped with the
        // present date, and shows its own write error, so its result is not needed here.
        if (FormCalibr)
            FormCalibr->WriteCalibration(cmdFactoryCalibration);
        break;
    }
}

void TFormPass::uploadFile()
{
    Dialogs::FileRequest request;
    request.objectName = QStringLiteral("OpenFileDialog");
    const QString path = dialogs().openFileName(this, request);
    if (path.isEmpty())
        return;

    // Only a regular file is read (a FIFO or a device would hold the window
    // for ever), and none larger than the header can describe, so a huge
    // one is never read into memory.
    ReadFailure failure;
    const std::optional<QByteArray> content = readWholeFile(path, UploadMaxFileSize, &failure);
    // EFBIG alone goes on without content. A zero-filled buffer one byte over UploadMaxFileSize
    // then takes the file's place, which is enough for the size check.
    if (!content && failure.systemError != EFBIG) {
        showFileError(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), failure.text));
        return;
    }
    // A larger file is refused with the upload's own text, as its name's
    // faults are, which come first.
    UploadFileCommand command =
        uploadFileCommand(QFileInfo(path).fileName(), content ? *content : QByteArray(UploadMaxFileSize + 1, '\0'));
    if (!command.ok()) {
        showFileError(command.Error);
        return;
    }
    if (!startUpload_)
        return;
    // The loader copies the command while it is created, on this thread.
    upload_ = std::move(command);
    // The window serves as the source of the command and the host of the upload's steps, so
    // upload_ must be filled before this call and the window must stay alive until the upload
    // ends.
    startUpload_(TThreadLoader::KindFile, *this, *this);
    upload_ = UploadFileCommand();
}

void TFormPass::showFileError(const QString& text)
{
    dialogs().showError(this, QApplication::applicationName(), text, QStringLiteral("FileErrorBox"));
}

void TFormPass::BeginUpload(uint32_t)
{
    // Without a main window the upload still runs; there is just nothing to mark busy.
    if (XQ2FormMain)
        XQ2FormMain->beginBusy();
}

void TFormPass::EndUpload()
{
    if (XQ2FormMain)
        XQ2FormMain->endUpload();
}

void TFormPass::ShowWriteError()
{
    dialogs().showError(this, QString(), writingFailedText(cmdUploadFile), QStringLiteral("UploadWriteErrorBox"));
}

void TFormPass::FormClose()
{
    // Access stays: reopened while the same test set is ready, the window
    // shows its commands without a new password.
    MaskEditPass->clear();
}

// Qt by default only hides a closed window, so a password typed but not sent would still be in the
// field at the next show.
void TFormPass::closeEvent(QCloseEvent* event)
{
    FormClose();
    QWidget::closeEvent(event);
}

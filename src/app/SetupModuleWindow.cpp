#include "app/SetupModuleWindow.h"

#include "common/FileRead.h"

#include "app/ModuleClose.h"
#include "app/PageGuard.h"
#include "app/SaveFailureBox.h"
#include "app/WindowTexts.h"
#include "common/FileSave.h"
#include "common/IniFile.h"
#include "common/SetupFileFrame.h"
#include "device/DeviceState.h"
#include "platform/Dialogs.h"
#include "platform/Sound.h"
#include "widgets/SetupDialogTexts.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QVBoxLayout>

const char* const SetupModuleWindow::HeaderFields[5] = {"LabeledEditOrganizacia", "LabeledEditStancia",
                                                        "LabeledEditPrisojedinenie", "LabeledEditUstrojstvo",
                                                        "LabeledEditProveriajushij"};

SetupModuleWindow::SetupModuleWindow(Clock& clock, int tag, QWidget* parent)
    : QWidget(parent), Tag(tag), clock_(clock)
{
    PageControlMain = new QTabWidget(this);
    PageControlMain->setObjectName(QStringLiteral("PageControlMain"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControlMain);
}

SetupModuleWindow::~SetupModuleWindow() = default;

void SetupModuleWindow::showHeader(const QString (&header)[5])
{
    for (int i = 0; i < 5; ++i)
        field(QString::fromLatin1(HeaderFields[i]))->setText(header[i]);
}

void SetupModuleWindow::takeHeader(QString (&header)[5]) const
{
    for (int i = 0; i < 5; ++i)
        header[i] = field(QString::fromLatin1(HeaderFields[i]))->text();
}

// ---- closing and pages.

bool SetupModuleWindow::ownRunActive() const
{
    return moduleRunActive(Tag);
}

bool SetupModuleWindow::FormCloseQuery()
{
    return mayCloseDuringRun(this, ownRunActive());
}

void SetupModuleWindow::FormClose()
{
    giveModuleMenusBack();
}

void SetupModuleWindow::closeEvent(QCloseEvent* event)
{
    takeModuleClose(event, FormCloseQuery(), [this] {
        FormClose();
        shownChanged();
    });
}

void SetupModuleWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

bool SetupModuleWindow::PageControlMainChanging()
{
    if (deviceState().GenerationState == 0)
        return true;
    Beep(600, 100);
    return false;
}

QWidget* SetupModuleWindow::addConfigPage()
{
    TabSheetConfig = new QWidget;
    TabSheetConfig->setObjectName(QStringLiteral("TabSheetConfig"));
    PageControlMain->addTab(TabSheetConfig, QStringLiteral("Конфигурация"));
    return TabSheetConfig;
}

QWidget* SetupModuleWindow::addTestPage()
{
    TabSheetTest = new QWidget;
    TabSheetTest->setObjectName(QStringLiteral("TabSheetTest"));
    PageControlMain->addTab(TabSheetTest, QStringLiteral("Проверка"));
    return TabSheetTest;
}

void SetupModuleWindow::guardMainPages()
{
    guardPageChanges(PageControlMain, [this] { return PageControlMainChanging(); },
                     [this](int index) { PageControlMainChange(index); });
    PageControlMain->setCurrentIndex(0);
}

void SetupModuleWindow::PageControlMainChange(int index)
{
    if (PageControlMain->widget(index) == TabSheetConfig)
        TabSheetConfigShow();
    else if (PageControlMain->widget(index) == TabSheetTest)
        TabSheetTestShow();
}

// ---- setup file.

void SetupModuleWindow::ButtonLoadClick()
{
    const QString path = dialogs().openFileName(this, dialogTexts().openDialog(setupPath_));
    // A load under way (the default setup's, one asked before) ends first,
    // then the file chosen now is loaded over it.
    if (!path.isEmpty())
        afterSetupLoad([this, path] { LoadSetupFileFrom(path); });
}

void SetupModuleWindow::ButtonSaveClick()
{
    // What is saved is what the load under way shows once it ends.
    if (setupLoadBusy()) {
        afterSetupLoad([this] { ButtonSaveClick(); });
        return;
    }
    const quint64 shownAtDialog = shownGeneration_;
    // A name typed without an extension is saved as .ini.
    const QString path = dialogs().saveFileName(this, dialogTexts().saveDialog(setupPath_));
    if (path.isEmpty())
        return;
    // The program shown must be the one the dialog proposed to save: a file
    // handed over, a load or a close while the dialog was open would put
    // another program under the file name the user accepted.
    if (shownGeneration_ != shownAtDialog) {
        dialogs().showInfo(this, QCoreApplication::applicationName(), setupChangedText_,
                           QStringLiteral("SetupChangedWhileSavingBox"));
        return;
    }
    SaveFailure failure;
    if (SaveSetupFileTo(path, &failure))
        return;
    openSaveFailureBox(this, path, failure, QStringLiteral("SaveSetupErrorBox"));
}

void SetupModuleWindow::afterSetupLoad(std::function<void()> action)
{
    if (!setupLoadBusy() && waitingActions_.empty()) {
        action();
        return;
    }
    waitingActions_.push_back(std::move(action));
}

void SetupModuleWindow::setupLoadMayHaveEnded()
{
    if (setupLoadBusy())
        return;
    // Run from the event loop, not inside the build's hand-over that ended
    // the load: what they start is a build of its own.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // In the order asked; one that starts a load leaves the rest
            // waiting for that load.
            while (!waitingActions_.empty() && !setupLoadBusy()) {
                std::function<void()> action = std::move(waitingActions_.front());
                waitingActions_.pop_front();
                action();
            }
            // What waits outside the window comes after what the window was
            // asked before.
            if (!setupLoadBusy())
                emit setupLoadEnded();
        },
        Qt::QueuedConnection);
}

void SetupModuleWindow::nameSetupDialogs(const QString& section, const QString& module)
{
    // With the same title for every module, Ctrl+Alt+S in the main window
    // would not say whose setup it is about to write.
    SaveIniDialogTitle = QStringLiteral("Сохранить файл конфигурации (%1)")
                             .arg(module.isEmpty() ? windowTitle() : module);
    dialogTitleSection = section;
}

SetupDialogTexts SetupModuleWindow::dialogTexts() const
{
    // One filter serves both dialogs.
    return {OpenIniDialogTitle, SaveIniDialogTitle, IniDialogFilter, IniDialogFilter};
}

void SetupModuleWindow::LoadSetupFile()
{
    IniFile ini;
    if (!SetupFileFrame::openForRead(ini, setupPath_, &setupReadFailure_)) {
        setupUnreadable();
        return;
    }
    readSetup(ini);
}

void SetupModuleWindow::setupUnreadable()
{
    tellSetupUnreadable(setupPath_, setupReadFailure_);
}

void SetupModuleWindow::tellSetupUnreadable(const QString& path, const ReadFailure& failure)
{
    dialogs().showError(this, QString(), openFailureText(path, failure.text), QStringLiteral("SetupReadErrorBox"));
}

bool SetupModuleWindow::SaveSetupFileTo(const QString& path, SaveFailure* failure)
{
    IniFile ini;
    if (!SetupFileFrame::openForSave(ini, path, failure))
        return false;
    writeSetup(ini);
    if (!SetupFileFrame::save(ini, path, failure))
        return false;
    setupPath_ = path;
    return true;
}

void SetupModuleWindow::LoadSetupFileFrom(const QString& path)
{
    // OpenIniDialog's file name, and SaveIniDialog's proposal afterwards.
    // A read that goes on off the window's thread names its file only once
    // its program is shown (setupShown): a close, a save or the default
    // setups meanwhile find the file of the program the window has.
    const QString shown = setupPath_;
    shownChanged();
    setupPath_ = path;
    LoadSetupFile();
    if (setupLoadBusy())
        setupPath_ = shown;
}

// ---- texts.

void SetupModuleWindow::loadConfigPageTexts(const WindowTexts& texts, QGroupBox* header, const char* defaultSection)
{
    auto caption = [&](const char* key, const char* name) {
        texts.label("ByHandsMode", key, fieldLabel(QString::fromLatin1(name)));
    };
    texts.page("ByHandsMode", "Configuration", PageControlMain, TabSheetConfig);
    texts.group("ByHandsMode", "DeviceInfo", header);
    caption("Device", "LabeledEditUstrojstvo");
    caption("Organization", "LabeledEditOrganizacia");
    caption("Sub_Station", "LabeledEditStancia");
    caption("Attachment", "LabeledEditPrisojedinenie");
    caption("Checker", "LabeledEditProveriajushij");
    texts.group("ByHandsMode", "ACmax", GroupBoxPeremennijTok);
    texts.group("ByHandsMode", "TransRatio", GroupBoxKoeffTrans);
    caption("Umax_V", "LabeledEditUmaxAC");
    caption("Imax_A", "LabeledEditImaxAC");
    texts.group("ByHandsMode", "Parameters", GroupBoxLoadSave);
    texts.button(defaultSection, "Default", CheckBoxDef);
    texts.button("ByHandsMode", "LoadFile", ButtonLoad);
    texts.button("ByHandsMode", "SaveFile", ButtonSave);
    setupChangedText_ = texts.read("Strings", "SetupChangedWhileSaving", setupChangedText_);
    SetupDialogTexts dialog = dialogTexts();
    if (dialogTitleSection.isEmpty())
        dialog.load(texts.language());
    else
        dialog.load(texts.language(), dialogTitleSection);
    OpenIniDialogTitle = dialog.OpenIniDialog;
    SaveIniDialogTitle = dialog.SaveIniDialog;
    IniDialogFilter = dialog.OpenIniFilter;
    texts.page("SimpleRelays", "Test", PageControlMain, TabSheetTest);
}

#pragma once

#include "app/ModuleWindow.h"
#include "common/FileRead.h"

#include <QString>
#include <QWidget>

#include <deque>
#include <functional>

class Clock;
class IniFile;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class WindowTexts;
struct SaveFailure;
struct SetupDialogTexts;

// A module window with a setup file and a run of its own (the relay
// windows, current protection and the waveform windows): what they all do
// the same way. The window stays open while its run goes on and gives the
// module menus back when it closes; its pages do not change while the test
// set generates; the setup-file group opens and saves the file through the
// dialogs with the language's titles, and the file keeps every section the
// module does not write. The window builds its own pages and reads and
// writes its own part of the file.
class SetupModuleWindow : public QWidget, public ModuleWindow {
    Q_OBJECT
public:
    ~SetupModuleWindow() override;

    int moduleNumber() const override { return Tag; }
    QWidget* widget() override { return this; }

    // ---- fields: the window's labelled edits by objectName.
    virtual QLineEdit* field(const QString& name) const = 0;
    virtual QLabel* fieldLabel(const QString& name) const = 0;
    // The five header fields in the order the setup file and the protocol
    // take them: organization, station, connection, device, tester.
    static const char* const HeaderFields[5];
    void showHeader(const QString (&header)[5]);
    void takeHeader(QString (&header)[5]) const;

    // ---- closing and pages.
    // The window shown by the program (the module menu), not restored by
    // the window manager.
    virtual void FormShow() {}
    // GenerationState is not 0 and ActiveTestMode is this module.
    virtual bool ownRunActive() const;
    // While its own run goes on the window stays open and says so.
    virtual bool FormCloseQuery();
    // Gives the main window's module menus back; a window adds what its
    // closing undoes.
    virtual void FormClose();
    // No page change while the test set generates: a short beep instead.
    virtual bool PageControlMainChanging();
    // A page of PageControlMain was shown (its index): TabSheetConfigShow or
    // TabSheetTestShow for those two pages; a window with more pages adds
    // its own.
    virtual void PageControlMainChange(int index);
    virtual void TabSheetConfigShow() {}
    virtual void TabSheetTestShow() {}

    // ---- setup file. Every open and save of the setup (the window's
    // buttons, the main window's actions and their keys) comes here and
    // passes setupActionAllowed first.
    // OpenIniDialog (the language's title and filter, the last file
    // proposed); a chosen file is loaded.
    void ButtonLoadClick() override;
    // SaveIniDialog; a chosen file is written by SaveSetupFileTo, and a save
    // that fails opens the save-failure box.
    void ButtonSaveClick() override;
    // A setup read whose program is not shown yet (read off the window's
    // thread): until it is, the window names the file of the program it
    // shows. An open or save of the setup, or a file from outside, asked
    // meanwhile waits for it (afterSetupLoad).
    virtual bool setupLoadBusy() const { return false; }
    // Runs action now, or, while a setup load is under way or actions asked
    // before wait for one, once the load has ended, after those: whatever
    // started the load (the default setups at start-up, the user), what the
    // user asks is done, in the order asked, and what is asked last is
    // what the window shows.
    void afterSetupLoad(std::function<void()> action);
    // The file named last (ButtonLoad, the default setups).
    void LoadSetupFile() override;
    // Writes the whole setup to path (keeping other sections and keys) and
    // remembers the file; false when it could not be written (failure says why).
    bool SaveSetupFileTo(const QString& path, SaveFailure* failure = nullptr);
    // The default setups: the file last loaded or saved, and loading one.
    QString lastSetupPath() const override { return setupPath_; }
    void LoadSetupFileFrom(const QString& path) override;

    // ---- components (objectName as named). PageControlMain fills the
    // window; the window makes the rest.
    int Tag = 0;
    QTabWidget* PageControlMain = nullptr;
    QWidget* TabSheetConfig = nullptr;
    QWidget* TabSheetTest = nullptr;
    QGroupBox* GroupBoxLoadSave = nullptr;
    QGroupBox* GroupBoxPeremennijTok = nullptr;  // LabeledEditUmaxAC, LabeledEditImaxAC
    QGroupBox* GroupBoxKoeffTrans = nullptr;     // LabeledEditUtrans, LabeledEditItrans
    QCheckBox* CheckBoxDef = nullptr;
    QPushButton* ButtonLoad = nullptr;
    QPushButton* ButtonSave = nullptr;

    // The texts of the setup-file dialogs ([Strings]), kept for the dialogs.
    QString OpenIniDialogTitle = QStringLiteral("Открыть файл конфигурации");
    QString SaveIniDialogTitle = QStringLiteral("Сохранить файл конфигурации (Проверка простых реле)");
    QString IniDialogFilter = QStringLiteral("Параметры конфигурации|*.ini|Все файлы|*.*");
    // A window whose save dialog names it: the language section of its own
    // SaveIniDialog (empty: [Strings]' title, the simple relays').
    QString dialogTitleSection;
    // The save dialog's title names module (empty: the window's title), its
    // text read from section; the open dialog keeps the shared title.
    void nameSetupDialogs(const QString& section, const QString& module = QString());

protected:
    // Every timer of the window runs on clock: the program's real one, or a
    // test's virtual one. tag is the module number.
    SetupModuleWindow(Clock& clock, int tag, QWidget* parent);

    // The module's part of a setup file read (the file could be opened) or
    // written (before the file is saved).
    virtual void readSetup(const IniFile& ini) = 0;
    virtual void writeSetup(IniFile& ini) const = 0;
    // The file named exists but cannot be read (setupReadFailure_ says
    // why); nothing was changed. A box names the file and the reason: a
    // default setup that is a FIFO or a folder would otherwise leave the
    // window on its defaults without a word.
    virtual void setupUnreadable();
    void tellSetupUnreadable(const QString& path, const ReadFailure& failure);

    // TabSheetConfig "Конфигурация" and TabSheetTest "Проверка", each added
    // to PageControlMain where the window calls for it.
    QWidget* addConfigPage();
    QWidget* addTestPage();
    // PageControlMain refuses a change PageControlMainChanging refuses, and
    // calls PageControlMainChange for the page shown; it starts on its first
    // page.
    void guardMainPages();
    // The texts of the configuration page every such window has: its tab
    // and the test page's, the header group (header) and its captions, the
    // maxima and ratio groups, the setup-file group and the dialogs' texts.
    // The default mark's key Default is read from defaultSection.
    void loadConfigPageTexts(const WindowTexts& texts, QGroupBox* header,
                             const char* defaultSection = "SimpleRelays");

    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

    // The texts of the setup-file dialogs: the window's own titles and
    // filter; the relay windows share theirs.
    virtual SetupDialogTexts dialogTexts() const;

    // A build of the window's setup load has ended, handed over or not:
    // once no load is under way, the actions waiting for it run and
    // setupLoadEnded is told.
    void setupLoadMayHaveEnded();
    // A setup read off the window's thread is shown: path is now the file
    // of the program shown.
    void setupShown(const QString& path)
    {
        setupPath_ = path;
        shownChanged();
    }
    // What the window shows changes (a load or a read begun or handed over,
    // a file from outside, a close). A save dialog opened before it writes
    // nothing: the window no longer shows what the user chose to save.
    void shownChanged() { ++shownGeneration_; }

    Clock& clock_;
    QString setupPath_;
    ReadFailure setupReadFailure_;

signals:
    // No setup load is under way any more (told from the event loop).
    void setupLoadEnded();

private:
    // What the user asked during a setup load, in the order asked.
    std::deque<std::function<void()>> waitingActions_;
    // Counts every change of what the window shows (shownChanged).
    quint64 shownGeneration_ = 0;
    QString setupChangedText_ = QStringLiteral(
        "Пока был открыт диалог сохранения, окно стало показывать другое. Файл конфигурации не сохранён.");
};

#pragma once

#include <QString>
#include <QStringList>

class ModuleRegistry;
class ModuleWindow;

// What the command line asks for.
struct CommandLine {
    // --virtual-test-set[=FILE]: the in-process test set instead of USB,
    // FILE an INI with its relay models (empty: the default test set).
    bool virtualTestSet = false;
    QString simulatorConfig;
    // --measure-startup: report the time to the shown main window and quit.
    bool measureStartUp = false;
    // The first argument that is no option: a file to open.
    QString file;
    QStringList unknownOptions;
};

// arguments[0] is the program; "--" ends the options.
CommandLine parseCommandLine(const QStringList& arguments);

// Every window class in the order of creation: the main window first (the
// others use its components and register their frames with it), the
// settings window last (it colours the charts of the others).
const QStringList& windowCreationOrder();

// The steps of start-up, as the program or a test carries them out.
class StartUpHost {
public:
    virtual ~StartUpHost() = default;
    // Creates the window of a class, hidden; nullptr when there is none.
    virtual ModuleWindow* createWindow(const QString& className) = 0;
    virtual void raisePriority() = 0;
    // Clicks the language menu item of the saved language file, which
    // loads every window's texts.
    virtual void clickSavedLanguage() = 0;
    virtual void loadDefaultModuleConfigs() = 0;
    virtual void openDocumentFile(const QString& path) = 0;
    // Tries to reach the test set; a failure says nothing.
    virtual void connectLink() = 0;
    virtual void showMainWindow() = 0;
    // Offers the protocols that an unattended end of an earlier run kept.
    virtual void offerRecoveredProtocols() = 0;
    // The program has ended during a step (a termination signal while one
    // of its boxes was open): the steps after it do not run.
    virtual bool programEnded() const = 0;
};

// Creates and registers every window, then brings the program into its
// working state: priority, language (before any setup is loaded, so
// setups and file names appear in the chosen language), the default module
// setups, the file named on the command line when anything is under its
// name (what is no file is refused there, saying so), the link; once
// the main window shows, the protocols an earlier run kept are offered.
// Start-up stops at the step in which the program ended.
void runStartUp(StartUpHost& host, ModuleRegistry& registry, const QString& commandLineFile);

// Above normal priority where the system lets us; a refusal is ignored.
void raiseProcessPriority();

#pragma once

#include "program/StartUp.h"

#include <QPointer>
#include <QByteArray>
#include <QList>
#include <QWidget>

#include <chrono>
#include <functional>
#include <vector>

class FtdiPort;
class HotPlug;
class QApplication;
class QElapsedTimer;
class TerminationSignals;
struct SimulatorConfig;

// The program's own windows behind the start-up steps. It owns every window
// it creates and destroys them in reverse order (the main window, which
// closes the link, last), so the port must outlive it.
class ProgramWindows : public StartUpHost {
public:
    // hotPlug: the USB arrival watcher, nullptr on the virtual test set.
    ProgramWindows(FtdiPort& port, HotPlug* hotPlug);
    ~ProgramWindows() override;
    ProgramWindows(const ProgramWindows&) = delete;
    ProgramWindows& operator=(const ProgramWindows&) = delete;

    ModuleWindow* createWindow(const QString& className) override;
    void raisePriority() override;
    void clickSavedLanguage() override;
    void loadDefaultModuleConfigs() override;
    void openDocumentFile(const QString& path) override;
    void connectLink() override;
    void showMainWindow() override;
    void offerRecoveredProtocols() override;
    // The main window has closed for good: the program has ended.
    bool programEnded() const override { return ended_; }
    // A measuring run asks nothing.
    void setOfferRecovery(bool offer) { offerRecovery_ = offer; }

    // A later start of the program handed over its file (empty: none):
    // the main window comes to the front and opens it.
    void onSecondStart(const QString& path);

private:
    FtdiPort& port_;
    HotPlug* hotPlug_;
    bool offerRecovery_ = true;
    bool ended_ = false;
    std::vector<QPointer<QWidget>> windows_;
};

// Makes window a window of the main window (transient for it, so it stays
// above it), keeping its window flags.
void makeWindowOfMainWindow(QWidget& window, QWidget& mainWindow);

// SIGTERM, SIGHUP and SIGINT end the program through the main window's unattended
// close (unsaved protocols kept, default setups stored); before the main
// window exists, as they would have without us.
void endOnTerminationSignals(TerminationSignals& termination);

// How long, from the first of those signals, the window's thread has to
// end the program in its own way before the end is taken from it: well
// under a second, and far more than its own unattended close needs.
inline constexpr std::chrono::milliseconds EndBound{500};

// Whatever the window's thread is doing, a termination signal ends the
// program within EndBound: when the thread has not ended it by then, the
// unsaved protocols, as the main window last had them, are kept by the
// watchdog's thread (unless the window's own close kept them first) and
// the process ends with 128 plus the signal's number.
void boundTheEndOnTerminationSignals(TerminationSignals& termination);

// Start-up, then the event loop until the main window closes; beforeLoop
// runs once start-up is through, just before the loop starts. A program that
// ended during start-up (a termination signal while a start-up box was open)
// has ended: its loop does not start. Returns the loop's exit code.
int runProgram(ProgramWindows& windows, const QString& commandLineFile,
               const std::function<void()>& beforeLoop = {});

// The virtual test set's settings from path (none: the default test set). A
// file that cannot be read gives the default test set, and a box in the
// saved language names it and says why; values a test set cannot have are
// listed in a box too.
SimulatorConfig simulatorConfigFor(const QString& path);

// The whole program: command line, single instance, the port, start-up and
// the event loop. sinceStart runs from the entry of the process; a
// measuring run prints its reading once the main window is shown. Returns
// the process's exit code: the event loop's, or that of a start that hands
// its file to the running program (not 0 when that never took it), or 1 for
// a start refused because an argument's bytes (rawArguments, as the process
// got them) are no name the program can hold.
int runKelvary(QApplication& app, const QElapsedTimer& sinceStart, const QList<QByteArray>& rawArguments);

#pragma once

#include "app/AppPaths.h"
#include "app/ModuleRegistry.h"
#include "app/OptionsIni.h"
#include "app/TXQ2FormMain.h"
#include "device/DeviceState.h"
#include "program/ProgramStartUp.h"
#include "support/HangGuard.h"
#include "support/TestPorts.h"
#include "support/WidgetApp.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

// The program's own window set, started the way the program starts it,
// over a test set that is not there and with "options.ini" in a folder of
// the test's own. The settings file is put back where the program keeps it
// when the rig goes.
class ProgramRig {
public:
    ProgramRig()
    {
        widgetApplication();
        moduleRegistry().clear();
        deviceState().GenerationState = genIdle;
        deviceState().ActiveTestMode = ModuleIdle;
        setOptionsIniPath(optionsPath());
    }
    ~ProgramRig()
    {
        windows.reset();
        deviceState().GenerationState = genIdle;
        deviceState().ActiveTestMode = ModuleIdle;
        setOptionsIniPath(AppPaths::optionsIniPath());
    }
    ProgramRig(const ProgramRig&) = delete;
    ProgramRig& operator=(const ProgramRig&) = delete;

    // Every window made and registered, the saved language clicked, the
    // default setups loaded, the link tried and the main window shown.
    void start(const QString& commandLineFile = {})
    {
        windows = std::make_unique<ProgramWindows>(port, nullptr);
        runStartUp(*windows, moduleRegistry(), commandLineFile);
    }

    // Closes the main window inside the program's event loop, as the user
    // does; the code the loop ends with (1: the program did not end within
    // the hang guard).
    int closeMainWindow()
    {
        QTimer::singleShot(0, [] { XQ2FormMain->close(); });
        // The guard goes with the call, so it cannot end a later loop.
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
        guard.start(HangGuardMs);
        return QApplication::exec();
    }

    // Start-up and the event loop, as the program runs them; 1 when the
    // program did not end by itself within the hang guard.
    int run(const QString& commandLineFile = {})
    {
        windows = std::make_unique<ProgramWindows>(port, nullptr);
        int result = 1;
        {
            QTimer guard;
            guard.setSingleShot(true);
            QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
            guard.start(HangGuardMs);
            result = runProgram(*windows, commandLineFile);
        }
        // A program that ended inside a box's loop leaves the application
        // told to quit, which would end every later loop of the test program
        // at once; a loop of the application's own clears that.
        QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
        QApplication::exec();
        return result;
    }

    QString optionsPath() const { return dir.filePath(QStringLiteral("options.ini")); }
    TXQ2FormMain& mainWindow() const { return *XQ2FormMain; }

    QTemporaryDir dir;
    AbsentPort port;
    std::unique_ptr<ProgramWindows> windows;
};

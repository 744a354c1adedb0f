#include "program/ProgramStartUp.h"

#include <QScreen>
#include <QWindow>

#include "app/DefaultSetups.h"
#include "app/LanguageFiles.h"
#include "app/ModuleRegistry.h"
#include "app/QtTranslations.h"
#include "app/SharedTexts.h"
#include "app/TAboutBox.h"
#include "curpro/TCurProPointsDlg.h"
#include "curpro/TFormCurPro.h"
#include "curpro/TFormCurProDlg.h"
#include "manual/ManualProtocol.h"
#include "manual/TByHandsMod.h"
#include "relays/TFormSimpleRelays.h"
#include "relays/TFormBiRelay.h"
#include "relays/TFormHoldRelay.h"
#include "relays/TFormPowerRelay.h"
#include "relays/TFormSlowRelays.h"
#include "relays/TFormTimeRelay.h"
#include "service/TBlockZashitForm.h"
#include "service/TFormAUX.h"
#include "service/TFormCalibr.h"
#include "service/TFormPass.h"
#include "app/TFormOptions.h"
#include "app/TXQ2FormMain.h"
#include "app/UnsavedProtocolSnapshot.h"
#include "common/IniFile.h"
#include "platform/Dialogs.h"
#include "platform/HotPlug.h"
#include "platform/LibFtdiPort.h"
#include "platform/SingleInstance.h"
#include "platform/TerminationSignals.h"
#include "program/SecondStart.h"
#include "simulator/VirtualTestSet.h"
#include "waveforms/TFormComtrade.h"
#include "waveforms/TFormComplexMode.h"
#include "waveforms/TFormHarmonic.h"
#include "waveforms/TSubModeDlg.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace {

// The relay windows that time their steps with the main window's
// generation timer start it through here; it exists once start-up has
// made the main window.
void startMainWindowGenerationTimer()
{
    if (XQ2FormMain)
        XQ2FormMain->startGenerationTimer();
}

} // namespace

ProgramWindows::ProgramWindows(FtdiPort& port, HotPlug* hotPlug) : port_(port), hotPlug_(hotPlug) {}

ProgramWindows::~ProgramWindows()
{
    moduleRegistry().clear();
    for (auto it = windows_.rbegin(); it != windows_.rend(); ++it)
        delete it->data();
}

ModuleWindow* ProgramWindows::createWindow(const QString& className)
{
    using Factory = std::function<ModuleWindow*()>;
    const std::map<QString, Factory> factories{
        {"TXQ2FormMain",
         [this]() -> ModuleWindow* {
             auto* main = new TXQ2FormMain(port_);
             // The program ends with its main window. Not by asking every
             // window to close: a module window refuses while its output
             // runs, and closing the main window never waits for a run.
             // The exit ends every event loop running, a box's too; the
             // program's own loop is then not started any more.
             QObject::connect(main, &TXQ2FormMain::mainWindowClosed, main, [this] {
                 ended_ = true;
                 QCoreApplication::exit(0);
             });
             // Only then: Qt's own rule would also post a quit whenever the
             // last visible window closes, and that quit, still queued after
             // the program's own end, would end the next event loop at once
             // (a box asked before the main window shows, a modal dialog).
             QGuiApplication::setQuitOnLastWindowClosed(false);
             if (hotPlug_)
                 main->attachHotPlug(*hotPlug_);
             return main;
         }},
        {"TAboutBox", [this] { return new TAboutBox(port_.libraryVersion()); }},
        {"TByHandsMod", [] { return new TByHandsMod; }},
        {"TFormCalibr", [] { return new TFormCalibr; }},
        {"TFormAUX", [] { return new TFormAUX; }},
        {"TBlockZashitForm", [] { return new TBlockZashitForm; }},
        {"TFormPass", [] { return new TFormPass; }},
        {"TFormSimpleRelays",
         [] {
             auto* window = new TFormSimpleRelays;
             window->StartGenerationTimer = startMainWindowGenerationTimer;
             return window;
         }},
        {"TFormPowerRelay",
         [] {
             auto* window = new TFormPowerRelay;
             window->StartGenerationTimer = startMainWindowGenerationTimer;
             window->StopGenerationTimer = [] {
                 if (XQ2FormMain)
                     XQ2FormMain->suspendGenerationClock();
             };
             return window;
         }},
        {"TFormSlowRelays", [] { return new TFormSlowRelays; }},
        {"TFormHoldRelay", [] { return new TFormHoldRelay; }},
        {"TFormTimeRelay", [] { return new TFormTimeRelay; }},
        {"TFormCurPro", [] { return new TFormCurPro; }},
        {"TFormCurProDlg", [] { return new TFormCurProDlg; }},
        {"TCurProPointsDlg", [] { return new TCurProPointsDlg; }},
        {"TFormBiRelay", [] { return new TFormBiRelay; }},
        {"TFormHarmonic", [] { return new TFormHarmonic; }},
        {"TFormComtrade", [] { return new TFormComtrade; }},
        {"TFormComplexMode", [] { return new TFormComplexMode; }},
        {"TSubModeDlg", [] { return new TSubModeDlg; }},
        {"TFormOptions", [] { return new TFormOptions; }},
    };
    const auto found = factories.find(className);
    if (found == factories.end())
        return nullptr;
    ModuleWindow* window = found->second();
    QWidget* widget = window->widget();
    if (XQ2FormMain && widget != XQ2FormMain)
        makeWindowOfMainWindow(*widget, *XQ2FormMain);
    windows_.emplace_back(widget);
    return window;
}

void makeWindowOfMainWindow(QWidget& window, QWidget& mainWindow)
{
    // A window of its own, transient for the main window: the window manager
    // keeps it above the main window, so a click on the maximised main
    // window's menu or a box does not bury it. X11 window managers are told
    // of the main window (WM_TRANSIENT_FOR) only for a window of the dialog
    // type, so it is one, not modal, with the buttons of a main window.
    // Windows do not take the main window's font or palette (no
    // WA_WindowPropagation); they are still destroyed before the main
    // window, which then has none of them left to delete.
    const bool visible = window.isVisible();
    const Qt::WindowFlags flags = (window.windowFlags() & ~Qt::WindowType_Mask) | Qt::Dialog
                                  | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                                  | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint;
    window.setParent(&mainWindow, flags);
    if (visible)
        window.show();
}

void ProgramWindows::raisePriority()
{
    raiseProcessPriority();
}

void ProgramWindows::clickSavedLanguage()
{
    if (XQ2FormMain && XQ2FormMain->LangMenu())
        XQ2FormMain->applyStoredLanguage();
}

void ProgramWindows::loadDefaultModuleConfigs()
{
    LoadDefaultModuleConfigs();
}

void ProgramWindows::openDocumentFile(const QString& path)
{
    if (XQ2FormMain)
        XQ2FormMain->OpenDocumentFile(path);
}

void ProgramWindows::connectLink()
{
    if (XQ2FormMain)
        XQ2FormMain->link().connectLink();
}

void ProgramWindows::showMainWindow()
{
    if (!XQ2FormMain)
        return;
    // Without a window manager (a bare X server, a kiosk session) nobody
    // honours "maximized"; the window then takes the screen itself.
    if (QScreen* screen = XQ2FormMain->screen())
        XQ2FormMain->setGeometry(screen->availableGeometry());
    XQ2FormMain->showMaximized();
    // A module window shown before the main window (the digigrams window of
    // a ".cfg" on the command line) was mapped with no main window to be
    // transient for, so the maximised main window would cover it: it is
    // told of the main window now and brought back above it.
    for (QWidget* window : XQ2FormMain->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!window->isWindow() || !window->isVisible())
            continue;
        if (window->windowHandle())
            window->windowHandle()->setTransientParent(XQ2FormMain->windowHandle());
        window->raise();
    }
}

void ProgramWindows::offerRecoveredProtocols()
{
    if (XQ2FormMain && offerRecovery_)
        XQ2FormMain->offerRecoveredProtocols();
}

void endOnTerminationSignals(TerminationSignals& termination)
{
    QObject::connect(&termination, &TerminationSignals::received, &termination, [](int signalNumber) {
        if (XQ2FormMain)
            XQ2FormMain->endUnattended();
        else
            TerminationSignals::endByDefault(signalNumber);
    });
}

void boundTheEndOnTerminationSignals(TerminationSignals& termination)
{
    termination.boundTheEnd(EndBound, [] {
        std::fprintf(stderr, "kelvary: the window did not end the program within %lld ms of the signal; ending it\n",
                     static_cast<long long>(EndBound.count()));
        if (const std::shared_ptr<UnsavedProtocolSnapshot> snapshot = UnsavedProtocolSnapshot::ofMainWindow())
            snapshot->keep();
    });
}

void ProgramWindows::onSecondStart(const QString& path)
{
    if (!XQ2FormMain)
        return;
    XQ2FormMain->setWindowState((XQ2FormMain->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    XQ2FormMain->show();
    XQ2FormMain->raise();
    XQ2FormMain->activateWindow();
    if (!path.isEmpty())
        XQ2FormMain->OpenDocumentFile(path);
}

int runProgram(ProgramWindows& windows, const QString& commandLineFile, const std::function<void()>& beforeLoop)
{
    runStartUp(windows, moduleRegistry(), commandLineFile);
    if (windows.programEnded())
        return 0;
    if (beforeLoop)
        beforeLoop();
    return QApplication::exec();
}

SimulatorConfig simulatorConfigFor(const QString& path)
{
    SimulatorConfig config;
    if (path.isEmpty())
        return config;
    // No window has its texts yet: the box speaks the saved language, the
    // reader's own reasons included.
    const IniFile language = savedLanguageFile();
    auto text = [&language](const char* key, const QString& builtIn) {
        return language.ReadString(QStringLiteral("Strings"), QString::fromLatin1(key), builtIn);
    };
    const FileReasonTexts reasonsBefore = *fileReasonTexts();
    setFileReasonTexts(SharedTexts::fileReasonsOf(language, reasonsBefore));
    ReadFailure failure;
    const bool read = loadSimulatorConfig(path, config, &failure);
    setFileReasonTexts(reasonsBefore);
    if (read) {
        // Values a test set cannot have were replaced; say which, so the
        // user does not take the virtual test set for the one configured.
        if (!config.warnings.isEmpty()) {
            for (const QString& warning : config.warnings)
                std::fprintf(stderr, "kelvary: %s: %s\n", qPrintable(path), qPrintable(warning));
            dialogs().showBoxAndWait(
                nullptr, Dialogs::Icon::Warning, QApplication::applicationName(),
                text("VirtualTestSetWarnings", QStringLiteral("Настройки виртуального прибора \"%1\":")).arg(path)
                    + QLatin1Char('\n') + config.warnings.join(QLatin1Char('\n')));
        }
        return config;
    }
    std::fprintf(stderr, "kelvary: cannot read the virtual test set file \"%s\" (%s); using the default test set\n",
                 qPrintable(path), qPrintable(failure.text));
    dialogs().showBoxAndWait(nullptr, Dialogs::Icon::Warning, QApplication::applicationName(),
                             text("VirtualTestSetNotRead",
                                  QStringLiteral("Не удалось прочитать настройки виртуального прибора \"%1\". "
                                                 "Используется прибор по умолчанию."))
                                     .arg(path)
                                 + QLatin1Char('\n') + failure.text);
    return SimulatorConfig{};
}

int runKelvary(QApplication& app, const QElapsedTimer& sinceStart, const QList<QByteArray>& rawArguments)
{
    QApplication::setApplicationName(QStringLiteral("Kelvary"));
    // The built-in texts are Russian; a language file chosen later brings
    // Qt's own texts in its language.
    useQtTranslations(QLocale::Russian);

    if (const std::optional<int> exitCode = refuseArgumentsNotWhole(rawArguments))
        return *exitCode;
    const CommandLine commandLine = parseCommandLine(QApplication::arguments());
    for (const QString& option : commandLine.unknownOptions)
        std::fprintf(stderr, "kelvary: unknown option %s ignored\n", qPrintable(option));

    // A measuring run must start its own windows even beside a running program.
    SingleInstance instance;
    if (!commandLine.measureStartUp) {
        if (const std::optional<int> exitCode = handOverOrRun(instance, commandLine.file))
            return *exitCode;
    }

    std::unique_ptr<FtdiPort> port;
    std::unique_ptr<HotPlug> hotPlug;
    if (commandLine.virtualTestSet) {
        port = VirtualTestSet::onSystemClock(simulatorConfigFor(commandLine.simulatorConfig));
    } else {
        port = std::make_unique<LibFtdiPort>();
        hotPlug = std::make_unique<HotPlug>();
    }

    // From here a termination signal ends the program through its own close
    // once the windows exist, as the event loop takes it; when the window's
    // thread does not end it within EndBound, the watchdog does.
    TerminationSignals termination;
    endOnTerminationSignals(termination);
    boundTheEndOnTerminationSignals(termination);

    int result = 0;
    {
        ProgramWindows windows(*port, hotPlug.get());
        windows.setOfferRecovery(!commandLine.measureStartUp);
        instance.setMessageHandler([&windows](const QString& path) { windows.onSecondStart(path); });
        result = runProgram(windows, commandLine.file, [&] {
            if (!commandLine.measureStartUp)
                return;
            // Once the shown window has been through the event loop.
            QTimer::singleShot(0, &app, [&sinceStart] {
                std::printf("startup_ms=%.1f\n", sinceStart.nsecsElapsed() / 1e6);
                // The program's own work, which a busy machine does not stretch.
                timespec cpu{};
                clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
                std::printf("startup_cpu_ms=%.1f\n", double(cpu.tv_sec) * 1e3 + double(cpu.tv_nsec) / 1e6);
                std::fflush(stdout);
                QApplication::quit();
            });
        });
        instance.setMessageHandler({});
    }
    return result;
}

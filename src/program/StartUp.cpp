#include "program/StartUp.h"

#include "app/ModuleRegistry.h"
#include "app/OptionsIni.h"

#include <QFileInfo>

#include <functional>
#include <optional>

#include <sys/resource.h>

CommandLine parseCommandLine(const QStringList& arguments)
{
    static const QString virtualOption = QStringLiteral("--virtual-test-set");
    CommandLine result;
    bool optionsEnded = false;
    bool fileSeen = false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (!optionsEnded && argument == QLatin1String("--")) {
            optionsEnded = true;
        } else if (!optionsEnded && argument == virtualOption) {
            result.virtualTestSet = true;
        } else if (!optionsEnded && argument.startsWith(virtualOption + QLatin1Char('='))) {
            result.virtualTestSet = true;
            result.simulatorConfig = argument.mid(virtualOption.size() + 1);
        } else if (!optionsEnded && argument == QLatin1String("--measure-startup")) {
            result.measureStartUp = true;
        } else if (!optionsEnded && argument.startsWith(QLatin1Char('-')) && argument.size() > 1) {
            result.unknownOptions << argument;
        } else if (!fileSeen) {
            result.file = argument;
            fileSeen = true;
        }
    }
    return result;
}

const QStringList& windowCreationOrder()
{
    static const QStringList order{
        "TXQ2FormMain",   "TAboutBox",       "TByHandsMod",      "TFormCalibr",     "TFormAUX",
        "TBlockZashitForm", "TFormPass",     "TFormSimpleRelays", "TFormPowerRelay", "TFormSlowRelays",
        "TFormHoldRelay", "TFormTimeRelay",  "TFormCurPro",      "TFormCurProDlg",  "TCurProPointsDlg",
        "TFormBiRelay",   "TFormHarmonic",   "TFormComtrade",    "TFormComplexMode", "TSubModeDlg",
        "TFormOptions"};
    return order;
}

void runStartUp(StartUpHost& host, ModuleRegistry& registry, const QString& commandLineFile)
{
    // The windows and the steps up to the default setups take their
    // settings from one reading of "options.ini"; from then on, with the
    // user at work, every read takes the file as it is.
    std::optional<OptionsFile::HeldReading> settings(std::in_place, OptionsIni());
    for (const QString& className : windowCreationOrder())
        if (ModuleWindow* window = host.createWindow(className))
            registry.add(window);
    // A step may open a box, and a termination signal in its loop ends the
    // program there: nothing after it may connect the link or show the
    // window again.
    const std::function<void()> steps[] = {
        [&] { host.raisePriority(); },
        [&] { host.clickSavedLanguage(); },
        [&] {
            host.loadDefaultModuleConfigs();
            settings.reset();
        },
        [&] {
            // Whatever is under the name: a FIFO, a device or a folder is
            // refused there with its name and why, as a file handed over by
            // a second start or a drop, not passed over without a word.
            if (!commandLineFile.isEmpty() && QFileInfo::exists(commandLineFile))
                host.openDocumentFile(commandLineFile);
        },
        [&] { host.connectLink(); },
        [&] { host.showMainWindow(); },
        [&] { host.offerRecoveredProtocols(); },
    };
    for (const std::function<void()>& step : steps) {
        if (host.programEnded())
            return;
        step();
    }
}

void raiseProcessPriority()
{
    // Lowering the nice value needs a privilege most users lack; the
    // program runs the same at normal priority.
    setpriority(PRIO_PROCESS, 0, -5);
}

// A COMTRADE file handed to the program from outside (command line, second
// start, drop): the digigrams window takes it in place of the module window
// shown, one module window at a time.

#include "app/TXQ2FormMain.h"

#include "app/ModuleRegistry.h"
#include "app/SetupModuleWindow.h"
#include "device/DeviceState.h"
#include "platform/Dialogs.h"

#include <QCoreApplication>

#include <vector>

namespace {

// The module windows in the order they are asked to give way: the current
// module's first.
std::vector<int> windowsToClose(int closeFirst)
{
    std::vector<int> numbers{closeFirst};
    for (int number = ModuleManual; number <= ModuleComplexLoaded; ++number)
        if (number != ModuleHarmonicsRunning && number != ModuleDigigramsRunning && number != closeFirst)
            numbers.push_back(number);
    return numbers;
}

SetupModuleWindow* loading(ModuleWindow* window)
{
    auto* setup = dynamic_cast<SetupModuleWindow*>(window);
    return setup && setup->setupLoadBusy() ? setup : nullptr;
}

} // namespace

SetupModuleWindow* TXQ2FormMain::comtradeFileWaitsFor(ModuleWindow* digigrams, int closeFirst) const
{
    // The digigrams window itself, reading a setup's recording, shown or
    // closed during the read: the setup is shown whole first, then the file
    // takes its place.
    if (SetupModuleWindow* setup = loading(digigrams))
        return setup;
    // A window the file closes: a load cut short by the close would leave it
    // with half of what was opened.
    for (int number : windowsToClose(closeFirst)) {
        ModuleWindow* window = moduleRegistry().byNumber(number);
        QWidget* widget = window ? window->widget() : nullptr;
        if (widget && window != digigrams && widget != this && widget->isVisible())
            if (SetupModuleWindow* setup = loading(window))
                return setup;
    }
    return nullptr;
}

void TXQ2FormMain::openComtradeFile(const QString& path, int closeFirst)
{
    ModuleWindow* digigrams = moduleRegistry().byNumber(ModuleDigigramsLoaded);
    if (!digigrams || !digigrams->widget())
        return;
    auto* reader = dynamic_cast<ComtradeFileReader*>(digigrams);
    // A setup still loading, whoever began it (the default setups at
    // start-up, the user), is let end: the file opens once it has, and a
    // file handed over later still takes this one's place.
    if (SetupModuleWindow* setup = comtradeFileWaitsFor(digigrams, closeFirst)) {
        waitingComtradeFile_ = {path, closeFirst};
        connect(setup, &SetupModuleWindow::setupLoadEnded, this, &TXQ2FormMain::openWaitingComtradeFile,
                Qt::UniqueConnection);
        return;
    }
    waitingComtradeFile_.reset();
    // Asked first, so that no window is closed for a file then refused.
    // The digigrams window sending its recording: the window would show
    // another than the one the test set gets. (Loaded or running, the
    // output refuses the file.)
    if (reader && reader->uploadUnderWay()) {
        refuseComtradeFile(path, texts_.ComtradeWindowUploading.arg(digigrams->widget()->windowTitle()));
        return;
    }
    for (int number : windowsToClose(closeFirst)) {
        ModuleWindow* window = moduleRegistry().byNumber(number);
        QWidget* widget = window ? window->widget() : nullptr;
        if (!widget || window == digigrams || widget == this || !widget->isVisible())
            continue;
        // Closing hides the window; its program stays in it for the next show.
        widget->close();
        if (widget->isVisible()) {
            refuseComtradeFile(path, texts_.ComtradeWindowBusy.arg(widget->windowTitle()));
            return;
        }
    }
    CurrentModule = ModuleDigigramsLoaded;
    digigrams->widget()->show();
    digigrams->widget()->raise();
    updateModuleMenus();
    updateActions();
    if (reader)
        reader->ReadComtradeFile(path);
}

void TXQ2FormMain::openWaitingComtradeFile()
{
    if (!waitingComtradeFile_)
        return;
    const auto [path, closeFirst] = *waitingComtradeFile_;
    waitingComtradeFile_.reset();
    openComtradeFile(path, closeFirst);
}

void TXQ2FormMain::refuseComtradeFile(const QString& path, const QString& reason)
{
    // Said in a box, not by a beep alone: with the sound off the user would
    // never learn that the file was not opened.
    dialogs().showWarning(this, QCoreApplication::applicationName(),
                          texts_.ComtradeNotOpened + QLatin1Char('\n') + path + QStringLiteral("\n\n") + reason,
                          QStringLiteral("ComtradeNotOpenedBox"));
}

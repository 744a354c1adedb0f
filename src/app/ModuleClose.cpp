/*
 * Reads the shared device state to tell whether a module's own run is going on, and turns that
 * answer into a close event taken or refused.
 */
#include "app/ModuleClose.h"

#include "app/SharedTexts.h"
#include "app/TXQ2FormMain.h"
#include "device/DeviceState.h"
#include "platform/Dialogs.h"

#include <QCloseEvent>
#include <QCoreApplication>

bool moduleRunActive(int runNumber, int alsoNumber)
{
    // A run number of 0 belongs to a window that runs nothing; without this test it would match an
    // ActiveTestMode of 0.
    if (runNumber == 0 || deviceState().GenerationState == 0)
        return false;
    const int mode = deviceState().ActiveTestMode;
    // With 11 and 10, a loaded signal counts as well as a playing one.
    return mode == runNumber || (alsoNumber != 0 && mode == alsoNumber);
}

bool mayCloseDuringRun(QWidget* window, bool ownRunActive)
{
    if (!ownRunActive)
        return true;
    dialogs().showWarning(window, QCoreApplication::applicationName(), sharedTexts().CantClose,
                          QStringLiteral("CantCloseBox"));
    return false;
}

void takeModuleClose(QCloseEvent* event, bool mayClose, const std::function<void()>& formClose)
{
    if (!mayClose) {
        event->ignore();
        return;
    }
    event->accept();
    formClose();
}

void giveModuleMenusBack()
{
    if (XQ2FormMain)
        XQ2FormMain->enableModuleMenus();
}

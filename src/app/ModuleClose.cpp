#include "app/ModuleClose.h"

#include "app/SharedTexts.h"
#include "device/DeviceState.h"
#include "platform/Dialogs.h"

#include <QCoreApplication>

bool moduleRunActive(int runNumber, int alsoNumber)
{
    if (runNumber == 0 || deviceState().GenerationState == 0)
        return false;
    const int mode = deviceState().ActiveTestMode;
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

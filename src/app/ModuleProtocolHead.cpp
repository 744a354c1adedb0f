/*
 * Copies the program-wide parts of a protocol's head from the shared texts, the device state and
 * the main window into the caller's ProtocolHead.
 */
#include "app/ModuleProtocolHead.h"

#include "app/AuxSupplyTexts.h"
#include "app/ProtocolTabs.h"
#include "app/SharedTexts.h"
#include "app/TXQ2FormMain.h"
#include "common/RtfFrame.h"
#include "device/DeviceState.h"

void readSharedProtocolHead(ProtocolHead& head)
{
    const SharedTexts& shared = sharedTexts();
    head.protocolTitle = shared.ProtocolTitle;
    const DeviceState& state = deviceState();
    head.auxPresent = state.AuxDcPresent;
    head.auxVoltage = state.AuxVoltage;
    head.auxLabel = auxSupplyTexts().AuxProtocolLabel;
    head.voltUnit = shared.V;
}

void readMainWindowProtocolHead(ProtocolHead& head)
{
    // Without a main window the title and page setup stay as the caller had them, not blanked.
    if (!XQ2FormMain)
        return;
    head.appTitle = XQ2FormMain->windowTitle();
    // Margins and orientation come from the one page setup of all protocols.
    head.page = XQ2FormMain->protocols().PageSetup.rtfPageSetup();
}

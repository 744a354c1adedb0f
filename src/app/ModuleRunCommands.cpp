/*
 * Writes a relay-type run's start and stop commands to the link and reports how the write went. A
 * start first records the run in the shared device state and clears the clocks, then sends the
 * block already held by OutputUpdate, which therefore has to be set beforehand.
 */
#include "app/ModuleRunCommands.h"

#include "app/TXQ2FormMain.h"
#include "device/CommandSender.h"
#include "device/DInTiming.h"
#include "device/DeviceState.h"
#include "device/OutputUpdate.h"
#include "device/Protocol.h"

#include <vector>

void clearRunClocks(DInTiming& inputs)
{
    if (XQ2FormMain)
        XQ2FormMain->clearRunTimes();
    else
        inputs.clear();
}

RunWrite writeStartCommand(CommandSender& sender, const OutputUpdate& update, DInTiming& inputs, bool dc,
                           int module, int watchedInput)
{
    DeviceState& st = deviceState();
    st.ActiveTestMode = module;
    st.WatchedDIn = watchedInput;
    clearRunClocks(inputs);

    // The command is one code byte followed directly by its block, gathered in one buffer so that
    // a single send carries both.
    std::vector<uint8_t> command{dc ? cmdStartDc : cmdStartAc};
    if (dc) {
        const auto block = update.dcBlock().bytes();
        command.insert(command.end(), block.begin(), block.end());
    } else {
        const auto block = update.outputBlock().bytes();
        command.insert(command.end(), block.begin(), block.end());
    }
    return sender.send(command.data(), command.size()) == FT_OK ? RunWrite::Sent : RunWrite::Failed;
}

RunWrite writeStopCommand(CommandSender* sender)
{
    // The link is tested before the sender is used, so a null sender gives NotSent.
    if (!deviceState().linkReady() || !sender)
        return RunWrite::NotSent;
    const uint8_t stop = cmdStop;
    return sender->send(&stop, 1) == FT_OK ? RunWrite::Sent : RunWrite::Failed;
}

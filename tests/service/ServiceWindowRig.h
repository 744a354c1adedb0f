#pragma once

#include "app/AuxSupplyTexts.h"
#include "app/SharedTexts.h"
#include "device/DeviceState.h"
#include "device/DiscreteCommands.h"
#include "device/OutputUpdate.h"
#include "simulator/VirtualTestSet.h"
#include "support/DeviceStateReset.h"
#include "support/LinkRig.h"
#include "support/RecordingDialogs.h"
#include "support/RecordingHosts.h"
#include "support/WidgetApp.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// A calibration or service window at work: registered as the program
// registers it and writing through the link's sender to the virtual test set
// on the virtual clock. The windows read and write the program-wide state,
// so the link runs on it too.
template <class Window>
class ServiceWindowRig : public ::testing::Test, public LinkRig {
protected:
    ServiceWindowRig() : LinkRig(deviceState(), discreteConfig()) {}

    void SetUp() override
    {
        widgetApplication();
        QLocale::setDefault(QLocale::c());
        resetState();
        window = std::make_unique<Window>();
        registry.add(window.get());
    }
    void TearDown() override
    {
        window.reset();
        resetState();
        discreteConfig().reset();
        sharedTexts().resetToBuiltIn();
        auxSupplyTexts() = AuxSupplyTexts{};
    }
    static void resetState()
    {
        resetDeviceState();
        outputUpdate().clearFlags();
    }
    // How the window is handed the link; the calibration window also takes
    // the output update and the clock.
    void attach()
    {
        if constexpr (requires { window->attachLink(*sender, update, clock); })
            window->attachLink(*sender, update, clock);
        else
            window->attachLink(*sender);
    }

    // Connects as the program does; the trace keeps the connect's writes.
    void connect(SimulatorConfig config = {})
    {
        connectLink(std::move(config), hosts, frames, [](const QString&) {});
        if (HasFatalFailure())
            return;
        attach();
        openLink();
    }
    // Connected, with the connect's writes forgotten.
    void boot(SimulatorConfig config = {})
    {
        connect(std::move(config));
        if (!HasFatalFailure())
            device->clearTrace();
    }

    // The commands the program wrote since the trace was last cleared.
    std::vector<std::vector<uint8_t>> commands() const
    {
        std::vector<std::vector<uint8_t>> out;
        const ByteTrace trace = device->trace();
        for (const ByteTrace::Command& c : trace.commands())
            out.push_back(c.bytes());
        return out;
    }
    std::vector<std::vector<uint8_t>> commandsOf(uint8_t code) const
    {
        std::vector<std::vector<uint8_t>> out;
        for (const auto& c : commands())
            if (!c.empty() && c[0] == code)
                out.push_back(c);
        return out;
    }
    // The writes themselves, to see what went out together.
    std::vector<std::vector<uint8_t>> hostWrites() const
    {
        std::vector<std::vector<uint8_t>> out;
        const ByteTrace trace = device->trace();
        for (const ByteTrace::Chunk& c : trace.chunks())
            if (c.direction == ByteTrace::Direction::HostToDevice)
                out.push_back(c.bytes);
        return out;
    }
    // Those that begin with a command code.
    std::vector<std::vector<uint8_t>> writesOf(uint8_t code) const
    {
        std::vector<std::vector<uint8_t>> out;
        for (const auto& w : hostWrites())
            if (!w.empty() && w[0] == code)
                out.push_back(w);
        return out;
    }

    RecordingHosts hosts;
    RecordingDialogs dialogs;
    std::unique_ptr<Window> window;
};

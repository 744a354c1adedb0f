#pragma once

#include "RelayScenario.h"

#include "relays/TFormBiRelay.h"
#include "relays/TFormHoldRelay.h"
#include "relays/TFormPowerRelay.h"
#include "relays/TFormTimeRelay.h"

#include <memory>

// A relay module's window against the virtual test set, beside the simple
// and the delayed relay's windows of RelayScenario: the module's relay on
// the input its settings name, its window made and registered as the
// program makes its windows before it connects, and the window's run
// talking to the rig's link. Each boot ends in a fatal failure when the
// link does not open.
class RelayModuleScenario : public RelayScenario {
protected:
    ~RelayModuleScenario() override
    {
        timeWindow.reset();
        holdWindow.reset();
        power.reset();
        biWindow.reset();
    }

    void bootHold(const HoldRelaySettings& relay)
    {
        SimulatorConfig config;
        config.holdRelays = {relay};
        bootModule(holdWindow, config);
    }

    void bootBistable(const BistableRelaySettings& relay)
    {
        SimulatorConfig config;
        config.bistableRelays = {relay};
        bootModule(biWindow, config);
    }

    void bootTime(const TimeRelaySettings& relay)
    {
        SimulatorConfig config;
        config.timeRelays = {relay};
        bootModule(timeWindow, config);
    }

    // The power-direction window also runs the main window's generation
    // timer, which rests between its steps.
    void bootPower(const SimulatorConfig& config)
    {
        bootModule(power, config);
        ASSERT_FALSE(HasFatalFailure());
        power->StartGenerationTimer = [this] { run->StartGenerationTimer(); };
        power->StopGenerationTimer = [this] { run->suspendGenerationClock(); };
    }

    std::unique_ptr<TFormTimeRelay> timeWindow;
    std::unique_ptr<TFormHoldRelay> holdWindow;
    std::unique_ptr<TFormPowerRelay> power;
    std::unique_ptr<TFormBiRelay> biWindow;

private:
    template <typename Window>
    void bootModule(std::unique_ptr<Window>& module, const SimulatorConfig& config)
    {
        widgetApplication();
        module = std::make_unique<Window>(clock);
        registry.add(module.get());
        boot(config);
        ASSERT_FALSE(HasFatalFailure());
        module->attachLink(*sender, update, dinRun.Timing);
    }
};

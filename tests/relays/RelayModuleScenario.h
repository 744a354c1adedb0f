#pragma once

#include "RelayScenario.h"

#include "relays/TFormBiRelay.h"
#include "relays/TFormHoldRelay.h"
#include "relays/TFormPowerRelay.h"
#include "relays/TFormTimeRelay.h"

#include <array>
#include <cmath>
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

    // ---- the relays of the runs, on input 1.

    // A hold relay whose work winding is on U (pick-up 110 V after 30 ms,
    // release below 60 V after 20 ms), hold windings on I with thresholds
    // that differ per winding, so a winding's column taking another's value
    // shows.
    static HoldRelaySettings voltageWorkRelay()
    {
        HoldRelaySettings relay;
        relay.input = 1;
        relay.workChannel = 0;
        relay.pickUp = 110;
        relay.release = 60;
        relay.operateMs = 30;
        relay.releaseMs = 20;
        relay.hold = {0.20, 0.25, 0.30, 0.35};
        relay.holdMs = {15, 25, 0, 0};
        relay.contactCircuit = true;
        return relay;
    }

    // A latching relay closing at 24 V after 20 ms, opening at 18 V after
    // 15 ms.
    static BistableRelaySettings latchingRelay(bool polarized)
    {
        BistableRelaySettings relay;
        relay.input = 1;
        relay.initiallyClosed = false;
        relay.closeVoltage = 24;
        relay.closeMs = 20;
        relay.openVoltage = 18;
        relay.openMs = 15;
        relay.polarized = polarized;
        return relay;
    }

    // A power-direction relay of maximum sensitivity at 45° whose zone at
    // 100 V and 5 A is 176° wide: it operates at U x I x cos(φ - 45°) >=
    // 500 cos 88°, and lets go at nine tenths of that. Its delays differ, so
    // a time read from another's shows.
    static PowerDirectionRelaySettings zoneRelay()
    {
        constexpr double Deg = 3.14159265358979323846 / 180.0;
        PowerDirectionRelaySettings relay;
        relay.input = 1;
        relay.maxSensitivityDeg = 45.0;
        relay.pickUpPower = 500.0 * std::cos(88.0 * Deg);
        relay.returnRatio = 0.9;
        relay.operateMs = 5.0;
        relay.releaseMs = 8.0;
        relay.reorientMs = 12.0;
        return relay;
    }

    // ---- the windows' settings for them.

    // The hold window on U / I: the work ramp 0..150 V step 10 (and back for
    // the release), the hold ramp 0.5..0 A step 0.05, nominal 120 V and
    // 0.5 A; every setting 0, so the cells show the bare values.
    void voltageWork(int windings, int tests, std::array<bool, 3> stages = {true, true, true})
    {
        TFormHoldRelay& w = *holdWindow;
        w.setKinds(0, 0);
        w.ComboBoxRelayTypeSelect();
        w.setWatchedInput(0);
        w.setRepetitions(tests);
        w.DOutCount = windings;
        for (int s = 0; s < 3; ++s)
            w.setStageTicked(s, stages[size_t(s)]);
        RelayModuleSettings& set = w.Settings;
        set.DcLevel[0][0] = 0;
        set.DcLevel[1][0] = 150;
        set.DcLevel[2][0] = 10;
        set.DcLevel[0][1] = 0.5;
        set.DcLevel[1][1] = 0;
        set.DcLevel[2][1] = 0.05;
        set.Nominal[0][0] = 120;
        set.Nominal[0][1] = 0.5;
        for (int x = 0; x < 2; ++x)
            for (int j = 0; j < 2; ++j)
                set.StepTime[0][x][j] = 0.5;
        set.Pause = 1.0;
    }

    // The bistable window of kind c: the ramp 10 -> 30 V step 2 with 0.1 s
    // per step on both coils; settings Uср 24 V, Uвз 18 V, Tср 0.02 s,
    // Tвз 0.015 s.
    void latchingSettings(int c, bool polarized, int tests)
    {
        TFormBiRelay& w = *biWindow;
        w.setKinds(c, 0);
        w.ComboBoxACDCSelect();
        w.setPolarized(polarized);
        w.setWatchedInput(0);
        w.setRepetitions(tests);
        RelayModuleSettings& set = w.Settings;
        double(&level)[3][2] = c == 0 ? set.DcLevel : set.AcLevel;
        double(&setting)[2][2] = c == 0 ? set.DcSetting : set.AcSetting;
        level[0][0] = 10;
        level[1][0] = 30;
        level[2][0] = 2;
        setting[0][0] = 24;
        setting[1][0] = 18;
        set.TimeSetting[c][0][0] = 0.02;
        set.TimeSetting[c][0][1] = 0.015;
        set.StepTime[c][0][0] = set.StepTime[c][0][1] = 0.1;
        set.Pause = 1.0;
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

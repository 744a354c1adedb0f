#pragma once

#include "app/DeviceReplies.h"
#include "app/SharedTexts.h"
#include "device/Protocol.h"
#include "relays/TFormSimpleRelays.h"
#include "relays/TFormSlowRelays.h"

#include "support/LinkRig.h"
#include "support/RecordingHosts.h"
#include "support/WidgetApp.h"

#include "support/DeviceStateReset.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QTableWidget>

#include <memory>
#include <ostream>
#include <vector>


// A whole simple-relay run that differs from another only in its data: the
// relay wired to input 1, the window's settings, and what the grid, the
// trace and the boxes show afterwards.
struct RelayRunCase {
    const char* name;
    RelaySettings relay;
    int c, r;                // 0 DC, 1 AC; 0 voltage, 1 current, 2 frequency
    double start, end, ramp; // ramp levels and duration (s)
    double pickUp, dropOut, ratio;
    double pre[2], step[2];  // time-stage multipliers of the measured pick-up
    double time[2];          // operate and reset time settings (s)
    int repetitions;
    uint64_t runMs;
    // Expected: rows measured, the read-back levels (rate x delay past the
    // relay's own), the measured times, the channel-switch codes and boxes.
    int rowsMeasured;
    double pickUpRead, dropOutRead, operateS, resetS;
    std::vector<uint8_t> channelSwitches;
    std::vector<const char*> boxes;
    // The frequency of a voltage or current relay on AC; the test voltage
    // of a frequency relay.
    double uf = 50.0;
};

inline void PrintTo(const RelayRunCase& rc, std::ostream* os)
{
    *os << rc.name;
}

// The real relay windows against the virtual test set: their timers run on
// the rig's clock beside the link's, and their runs talk to the rig's link.
// The windows read the program's shared state, so the rig uses it too.
class RelayScenario : public ::testing::Test, public LinkRig {
protected:
    RelayScenario() : LinkRig(deviceState(), discreteSetup_) {}
    ~RelayScenario() override { resetDeviceState(); }

    // A test set with one relay, and an AC voltage relay's settings in the
    // simple-relay window: 50 to 150 V in 5 s, pick-up 100 V, drop-out 90 V.
    void boot(const RelaySettings& relay)
    {
        SimulatorConfig config;
        config.relays = {relay};
        boot(config);
    }

    void boot(const SimulatorConfig& config)
    {
        makeWindows();
        connect(config);
        if (HasFatalFailure())
            return;
        acVoltageSettings();
    }

    // Both windows, registered as the program registers its windows before
    // it connects, so the test set's configuration reaches them.
    void makeWindows()
    {
        widgetApplication();
        window = std::make_unique<TFormSimpleRelays>(clock);
        delayed = std::make_unique<TFormSlowRelays>(clock);
        registry.add(window.get());
        registry.add(delayed.get());
    }

    // The link opened to a test set of this configuration; the windows' runs
    // talk to it.
    void connect(const SimulatorConfig& config)
    {
        connectLink(config, hosts, programFrames, [](const QString&) {});
        ASSERT_FALSE(HasFatalFailure());
        hosts.inputs = inputs.get();
        openLink();
        ASSERT_FALSE(HasFatalFailure());
        window->attachLink(*sender, update, dinRun.Timing);
        delayed->attachLink(*sender, update, dinRun.Timing);
    }

    void acVoltageSettings()
    {
        window->setKinds(1, 0);
        window->setWatchedInput(0);
        window->setRepetitions(1);
        auto& set = window->Settings;
        set.Ratio[0] = 1.0;
        set.AcLevel[0][0] = 50.0;
        set.AcLevel[1][0] = 150.0;
        set.RampTime[1][0] = 5.0;
        set.AcSetting[0][0] = 100.0;
        set.AcSetting[1][0] = 90.0;
        set.ReturnRatio[1][0] = 0.9;
        set.Pause = 1.0;
    }

    // The window set up for a run case: kinds, stages (all ticked),
    // repetitions and the settings of the case's kind of current and relay.
    void configure(const RelayRunCase& rc)
    {
        window->setKinds(rc.c, rc.r);
        window->ComboBoxACDCSelect();
        window->ComboBoxRelayTypeSelect();
        window->setRepetitions(rc.repetitions);
        for (int s = 0; s < 4; ++s)
            window->setStageTicked(s, true);
        window->CheckBoxNom->setChecked(false);
        auto& set = window->Settings;
        const int c = window->currentKind();
        const int r = rc.r;
        if (r == 2) {
            set.Freq[0] = rc.start;
            set.Freq[2] = rc.end;
            set.AcLevel[0][0] = rc.uf;
        } else {
            double(&level)[3][2] = c == 0 ? set.DcLevel : set.AcLevel;
            level[0][r] = rc.start;
            level[1][r] = rc.end;
            set.Freq[r] = rc.uf;
        }
        set.RampTime[c][r] = rc.ramp;
        set.setting(c, r, 0) = rc.pickUp;
        set.setting(c, r, 1) = rc.dropOut;
        set.ReturnRatio[c][r] = rc.ratio;
        for (int t = 0; t < 2; ++t) {
            set.PreFactor[c][r][t] = rc.pre[t];
            set.StepFactor[c][r][t] = rc.step[t];
            set.TimeSetting[c][r][t] = rc.time[t];
        }
        window->TabSheetTestShow();
    }

public:
    // An AC voltage relay over three repetitions, all four stages: 20 V/s,
    // so the contact comes 0.8 V past pick-up and 1.2 V past drop-out.
    static RelayRunCase acVoltageThreeRepetitions()
    {
        return {"AcVoltageThreeRepetitions", voltageRelay(), 1, 0, 50.0, 150.0, 5.0, 100.0, 90.0, 0.9,
                {0.8, 1.3}, {1.3, 0.5}, {0.04, 0.05}, 3, 80000, 3, 100.8, 88.8, 0.04, 0.06, {}, {}};
    }

    static RelaySettings relayOf(RelayKind kind, double pickUp, double dropOut)
    {
        RelaySettings relay;
        relay.kind = kind;
        relay.input = 1;
        relay.pickUp = pickUp;
        relay.dropOut = dropOut;
        relay.operateMs = 40.0;
        relay.resetMs = 60.0;
        return relay;
    }
    static RelaySettings voltageRelay() { return relayOf(RelayKind::OverVoltage, 100.0, 90.0); }

protected:
    QString cell(int col, int row) const
    {
        QTableWidgetItem* item = window->StringGridTests->item(row, col);
        return item ? item->text() : QString();
    }

    DiscreteConfig discreteSetup_;
    RecordingHosts hosts;
    std::vector<DiscreteFrame*> programFrames;
    std::unique_ptr<TFormSimpleRelays> window;
    std::unique_ptr<TFormSlowRelays> delayed;
};

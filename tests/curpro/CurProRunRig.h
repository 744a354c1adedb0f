#pragma once

// The current-protection window against the virtual test set on the virtual
// clock: the window's timers run on the rig's clock beside the link's, and
// its run talks to the rig's link.

#include "curpro/CurProChart.h"
#include "curpro/TFormCurPro.h"
#include "device/Protocol.h"

#include "support/DeviceStateReset.h"
#include "support/LinkRig.h"
#include "support/RecordingDialogs.h"
#include "support/RecordingHosts.h"
#include "support/WidgetApp.h"

#include <QComboBox>
#include <QLocale>
#include <QTableWidget>

#include <cmath>
#include <memory>
#include <vector>

class CurProRunRig : public ::testing::Test, public LinkRig {
protected:
    CurProRunRig() : LinkRig(deviceState(), discreteSetup_) {}
    ~CurProRunRig() override
    {
        window.reset();
        resetDeviceState();
        QLocale::setDefault(QLocale::system());
    }

    // A test set of this configuration, linked; the window attached to it.
    void boot(const SimulatorConfig& config = {})
    {
        widgetApplication();
        QLocale::setDefault(QLocale::c());
        window = std::make_unique<TFormCurPro>(clock);
        registry.add(window.get());
        connectLink(config, hosts, programFrames_, [](const QString&) {});
        ASSERT_FALSE(HasFatalFailure());
        hosts.inputs = inputs.get();
        openLink();
        ASSERT_FALSE(HasFatalFailure());
        window->attachLink(*sender, update, dinRun.Timing);
        window->ComboBoxDIn->setCurrentIndex(0);
        window->ComboBoxDInSelect();
        device->clearTrace();
    }

    // One characteristic and the test points from Imin to Imax in steps of
    // Idelta; every other parameter as the window starts.
    void characteristic(int type, double is, double t, double imin, double imax, double idelta)
    {
        TCharRow row;
        row.Type = type;
        row.I = is;
        row.T = t;
        window->CharList = {row};
        window->Params.Imin = imin;
        window->Params.Imax = imax;
        window->Params.Idelta = idelta;
        window->ButtonAcceptClick();
    }

    // Runs until cond holds, at most ms of virtual time.
    template <class Cond>
    bool runUntil(Cond cond, uint64_t ms)
    {
        for (uint64_t t = 0; t < ms; ++t) {
            if (cond())
                return true;
            runFor(1);
            if (HasFatalFailure())
                return false;
        }
        return cond();
    }
    bool faultConfirmed() const { return window->Phase == 1 && window->TimerTmax->enabled(); }
    bool idle() const { return state.GenerationState == genIdle; }

    // The relay's contact on input 1 (the watched one) closes or opens now.
    void contact(bool closed) { device->setDiscreteInput(1, closed); }
    // Closes it when the test set's clock is seconds past the fault's start.
    void tripAfter(double seconds)
    {
        const auto ticks = uint32_t(std::lround(seconds * 10000));
        ASSERT_TRUE(runUntil([&] { return uint32_t(device->deviceTick() - window->FaultStartTick) >= ticks; },
                             uint64_t(seconds * 1000) + 100));
        contact(true);
    }
    // The device time an echo (msgAcUpdated, msgAcSet) carries: when the
    // change took effect.
    static uint32_t echoTime(const ByteTrace::Message& echo)
    {
        const auto& b = echo.bytes;
        return b.size() < 5 ? 0 : uint32_t(b[1]) | uint32_t(b[2]) << 8 | uint32_t(b[3]) << 16 | uint32_t(b[4]) << 24;
    }
    // The commands of the run, without the life signs the link answers.
    static std::vector<uint8_t> runCommands(const ByteTrace& trace)
    {
        std::vector<uint8_t> codes;
        for (uint8_t code : trace.commandCodes())
            if (code != cmdKeepAlive)
                codes.push_back(code);
        return codes;
    }

    QString measured(int row) const { return window->pointCell(3, row); }

    RecordingHosts hosts;
    RecordingDialogs dialogs;
    std::unique_ptr<TFormCurPro> window;

private:
    DiscreteConfig discreteSetup_;
    std::vector<DiscreteFrame*> programFrames_;
};

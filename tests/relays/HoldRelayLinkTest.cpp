// The hold-relay run on the real link against the virtual test set: an
// update the re-send timer repeats is echoed twice, and only the first echo
// may count, or the return to the first level between steps (Tсбр) would be
// taken back by the second.

#include "relays/TFormHoldRelay.h"

#include "common/OutputCodes.h"
#include "device/Protocol.h"
#include "platform/ModuleTimer.h"
#include "relays/CurrentBreakProtection.h"
#include "simulator/ByteTrace.h"

#include "support/DeviceStateReset.h"
#include "support/LinkRig.h"
#include "support/RecordingDialogs.h"
#include "support/RecordingHosts.h"
#include "support/WidgetApp.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

class HoldRelayOnTheLink : public ::testing::Test, public LinkRig {
protected:
    HoldRelayOnTheLink() : LinkRig(deviceState(), discrete_) {}
    ~HoldRelayOnTheLink() override
    {
        window.reset();
        resetDeviceState();
        deviceState().setProtectionCommand(TProtectionCommand{});
        CurrentBreakOffCount = 0;
        CurrentBreakPreset = false;
    }

    void SetUp() override
    {
        widgetApplication();
        window = std::make_unique<TFormHoldRelay>(clock);
        registry.add(window.get());
        connectLink(SimulatorConfig{}, hosts, programFrames, [](const QString&) {});
        ASSERT_FALSE(HasFatalFailure());
        openLink();
        ASSERT_FALSE(HasFatalFailure());
        window->attachLink(*sender, update, dinRun.Timing);
    }

    // The voltage words of the DC updates the test set received, each
    // change once (a repeat carries the same level).
    std::vector<uint16_t> voltageLevels() const
    {
        std::vector<uint16_t> out;
        const ByteTrace trace = device->trace();
        for (const auto& chunk : trace.chunks()) {
            if (chunk.direction != ByteTrace::Direction::HostToDevice || chunk.bytes.size() != 5 ||
                chunk.bytes[0] != cmdUpdateDc)
                continue;
            const uint16_t word = uint16_t(chunk.bytes[1] | chunk.bytes[2] << 8);
            if (out.empty() || out.back() != word)
                out.push_back(word);
        }
        return out;
    }

    DiscreteConfig discrete_;
    RecordingHosts hosts;
    RecordingDialogs dialogs;
    std::vector<DiscreteFrame*> programFrames;
    std::unique_ptr<TFormHoldRelay> window;
};

TEST_F(HoldRelayOnTheLink, ARepeatsSecondEchoDoesNotUndoTheReturnLevel)
{
    window->setKinds(0, 0);
    window->setStageTicked(1, false);
    window->setStageTicked(2, false);
    window->Settings.DcLevel[0][0] = 100;
    window->Settings.DcLevel[1][0] = 120;
    window->Settings.DcLevel[2][0] = 10;
    window->Settings.StepTime[0][0][0] = 1.0;
    window->Settings.DropBackTime = 0.5;
    window->Settings.Pause = 1.0;
    // Later than the 150 ms re-send: every update is echoed twice.
    device->setEchoDelayMs(200);
    device->clearTrace();
    window->BitBtnStartClick();
    runFor(9000);

    const DeviceState& st = deviceState();
    const uint16_t w100 = dcWord(100, st.PeakValue[0], st.AmplitudeCoef[0]);
    const uint16_t w110 = dcWord(110, st.PeakValue[0], st.AmplitudeCoef[0]);
    const uint16_t w120 = dcWord(120, st.PeakValue[0], st.AmplitudeCoef[0]);
    // The pause level, then each step with the return to 100 V after it.
    EXPECT_EQ(voltageLevels(), (std::vector<uint16_t>{w100, w110, w100, w120}))
        << device->trace().dump();
    // No switching: the ramp ended as not operated and the run stopped.
    EXPECT_EQ(int(st.GenerationState), genIdle) << device->trace().dump();
}

} // namespace

#pragma once

#include "common/OutputRecords.h"
#include "device/DeviceState.h"
#include "device/OutputUpdate.h"
#include "device/Protocol.h"
#include "app/RelayUpdateSender.h"
#include "relays/TFormSlowRelays.h"
#include "simulator/ByteTrace.h"

#include "support/DeviceStateReset.h"
#include "support/LinkRig.h"
#include "support/RecordingDialogs.h"
#include "support/RecordingHosts.h"
#include "support/WidgetApp.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The delayed-relay window whose confirmations are counted: each call of
// the hook the run supervision makes for an echo, with the echo's device time.
class CountingSlowRelays : public TFormSlowRelays {
public:
    using TFormSlowRelays::TFormSlowRelays;
    void OnOutputStarted(uint32_t deviceTime) override { confirmations.push_back(deviceTime); }
    std::vector<uint32_t> confirmations;
};

// The real delayed-relay window attached to the real link against the
// virtual test set, on the virtual clock. A test starts an output as the
// window's run would (module 6 active), then drives the window's level
// sender and reads the bytes the test set received.
class DelayedUpdateRig : public ::testing::Test, public LinkRig {
public:
    using Bytes = std::vector<uint8_t>;
    static constexpr uint64_t Ms = 1000;
    static inline const Bytes Header{0xFB, 0xD0, 0x07, 0x00, 0x00};

    struct Write {
        uint64_t ms; // after the output started
        Bytes bytes;
    };

    static TOutputBlock acBlock(uint32_t amplitudeU)
    {
        TOutputBlock block;
        block.Amplitude[0] = amplitudeU;
        block.Frequency[0] = block.Frequency[1] = 21474836; // 50 Hz
        return block;
    }
    static TDcBlock dcBlock(uint16_t u)
    {
        TDcBlock block;
        block.Word[0] = u;
        return block;
    }
    static Bytes command(uint8_t code, const TOutputBlock& block)
    {
        Bytes out{code};
        block.append(out);
        return out;
    }
    static Bytes command(uint8_t code, const TDcBlock& block)
    {
        Bytes out{code};
        block.append(out);
        return out;
    }

protected:
    DelayedUpdateRig() : LinkRig(deviceState(), discrete_) {}
    ~DelayedUpdateRig() override
    {
        window.reset();
        resetDeviceState();
    }

    void SetUp() override
    {
        widgetApplication();
        window = std::make_unique<CountingSlowRelays>(clock);
        registry.add(window.get());
        connectLink(SimulatorConfig{}, hosts, programFrames, [](const QString&) {});
        ASSERT_FALSE(HasFatalFailure());
        openLink();
        ASSERT_FALSE(HasFatalFailure());
        window->attachLink(*sender, update, dinRun.Timing);
    }

    // The output of a delayed-relay run at its start level. The window's
    // own sequencer is held still, so only what a test sends goes out.
    void startOutput(bool dc)
    {
        state.ActiveTestMode = ModuleDelayed;
        update.clearFlags();
        update.setOutputBlock(acBlock(0x10000000));
        update.setDcBlock(dcBlock(0x7000));
        const Bytes start = dc ? command(cmdStartDc, update.dcBlock()) : command(cmdStartAc, update.outputBlock());
        ASSERT_EQ(sender->send(start.data(), start.size()), FT_OK);
        runFor(20);
        ASSERT_EQ(int(state.GenerationState), dc ? genDc : genAc);
        window->TimerEtapy->setEnabled(false);
        window->TimerTest->setEnabled(false);
        window->confirmations.clear();
        device->clearTrace();
        startUs = clock.nowUs();
    }

    // A level change as the window's sequencer makes it: the level into the
    // shared block first, then the sender.
    RelayUpdateSender::Outcome changeAc(uint32_t amplitudeU, RelayUpdateSender::Kind kind)
    {
        window->RunUpdate->setOutputBlock(acBlock(amplitudeU));
        return window->UpdateSender->send(kind);
    }
    RelayUpdateSender::Outcome changeDc(uint16_t u)
    {
        window->RunUpdate->setDcBlock(dcBlock(u));
        return window->UpdateSender->sendUpdate();
    }

    // The host's writes since the output started, with their times.
    std::vector<Write> writes() const
    {
        std::vector<Write> out;
        const ByteTrace trace = device->trace();
        for (const auto& chunk : trace.chunks())
            if (chunk.direction == ByteTrace::Direction::HostToDevice)
                out.push_back({(chunk.timeUs - startUs) / Ms, chunk.bytes});
        return out;
    }
    // The echoes the test set sent since the output started.
    size_t echoCount() const
    {
        size_t count = 0;
        const ByteTrace trace = device->trace();
        for (const auto& message : trace.messages())
            if (message.type() == msgAcUpdated || message.type() == msgAcSet || message.type() == msgDcUpdated)
                ++count;
        return count;
    }
    std::string dump() const { return device->trace().dump(); }
    // The clock moved on to this time after the start without reading the
    // link (the reader's waits run in slices, so runFor may go further).
    void advanceToMs(uint64_t ms) { clock.advanceTo(startUs + ms * Ms); }

    DiscreteConfig discrete_;
    RecordingHosts hosts;
    RecordingDialogs dialogs;
    std::vector<DiscreteFrame*> programFrames;
    std::unique_ptr<CountingSlowRelays> window;
    uint64_t startUs = 0;
};

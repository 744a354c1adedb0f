#pragma once

#include "app/DeviceReplies.h"
#include "app/InputEvents.h"
#include "app/LinkMessageRouter.h"
#include "app/ModuleRegistry.h"
#include "app/RunSupervision.h"
#include "device/DeviceState.h"
#include "device/DiscreteCommands.h"
#include "device/LinkSender.h"
#include "device/LinkStateUpdates.h"
#include "device/OutputUpdate.h"
#include "device/ThreadRead.h"
#include "device/ThreadWrite.h"
#include "platform/VirtualClock.h"
#include "simulator/VirtualTestSet.h"

#include <gtest/gtest.h>

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

// The host side of the link as the program wires it, against the virtual
// test set on the virtual clock: the real writer and reader steps, with the
// reader's hand-overs applied to the link state and then routed straight to
// the run supervision, input events and replies on the test's own thread.
// A fixture derives from it and brings what differs between tests: the
// hosts standing in for the main window, the windows in the registry and,
// if it needs the program's own, the shared state and discrete setup.
class LinkRig : public ReaderHost, public WriterHost {
protected:
    // A state and discrete setup of the rig's own, so runs do not touch the
    // program-wide ones other tests read.
    LinkRig()
        : ownState_(std::make_unique<DeviceState>()),
          ownDiscrete_(std::make_unique<DiscreteConfig>()),
          state(*ownState_),
          discrete(*ownDiscrete_)
    {
    }
    // The program-wide state and setup, for windows that read them directly.
    LinkRig(DeviceState& sharedState, DiscreteConfig& sharedDiscrete) : state(sharedState), discrete(sharedDiscrete) {}

    // Builds the link from the test set to the router. Hosts stands in for
    // the main window: it needs a `sender` to pass commands on and `boxes`
    // to collect the message boxes. Each window is expected in `registry`
    // already, as the program registers its windows before it connects.
    template <class Hosts>
    void connectLink(SimulatorConfig config, Hosts& hosts, std::vector<DiscreteFrame*>& programFrames,
                     LinkMessageRouter::StatusTextFn showStatusText)
    {
        boxes_ = &hosts.boxes;
        device = std::make_unique<VirtualTestSet>(clock, std::move(config));
        ASSERT_EQ(device->open(), FT_OK);
        sender = std::make_unique<LinkSender>(*device);
        run = std::make_unique<RunSupervision>(state, update, registry, clock, hosts);
        inputs = std::make_unique<InputEvents>(state, dinRun, discrete, registry, frames, programFrames);
        replies = std::make_unique<DeviceReplies>(state, registry, *sender, hosts);
        router = std::make_unique<LinkMessageRouter>(*run, *inputs, *replies, std::move(showStatusText));
        hosts.sender = sender.get();
        reader = std::make_unique<ThreadRead>(*device, *sender, state, update, clock, *this);
        writer = std::make_unique<ThreadWrite>(*sender, state, discrete, clock, *this);
    }

    // Opens the link as the program does: the writer polls until the test
    // set answers and sends its initialisation sequence; the reader handles
    // every reply.
    void openLink()
    {
        state.LinkOpen = true;
        for (int pass = 0; writer->sequencesSent() == 0; ++pass) {
            ASSERT_LT(pass, 10);
            ASSERT_TRUE(writer->step());
            runFor(20);
        }
        runFor(300);
        ASSERT_TRUE(state.DeviceReady);
    }

    // The reader's loop for ms of virtual time; the generation timer runs
    // on the same clock. The step bound catches a reader that stops moving
    // the clock on.
    void runFor(uint64_t ms)
    {
        const uint64_t until = clock.nowUs() + ms * 1000;
        for (uint64_t steps = 0; clock.nowUs() < until; ++steps) {
            ASSERT_LT(steps, ms * 10 + 100);
            ASSERT_TRUE(reader->step());
        }
    }

    // --- ReaderHost: the link state first, then the router, on this thread.
    void handOver(HandlerId id, const MessageParser& fields) override
    {
        if (applyLinkStateUpdate(id, fields, state))
            ++calibrationsDecoded;
        router->route(id, fields);
    }
    void onLinkError(FtStatus status) override { linkErrors.push_back(status); }
    void showBox(const QString& text, uint32_t) override { boxes_->push_back(text); }
    void stopGenerationTimer() override { run->stopGenerationTimer(); }
    void wakeWriter() override { writer->wake(); }
    // --- WriterHost
    void enableCalibrationTimer() override {}
    void showErrorBox(const QString& text) override { boxes_->push_back(text); }

private:
    // Before the references below, which are bound to them when the rig
    // has its own.
    std::unique_ptr<DeviceState> ownState_;
    std::unique_ptr<DiscreteConfig> ownDiscrete_;
    std::vector<QString>* boxes_ = nullptr;

protected:
    VirtualClock clock; // before everything scheduled on it, so it outlives them
    DeviceState& state;
    DiscreteConfig& discrete;
    OutputUpdate update;
    DiscreteRunState dinRun;
    std::vector<DiscreteFrame*> frames;
    ModuleRegistry registry;
    std::unique_ptr<VirtualTestSet> device;
    std::unique_ptr<LinkSender> sender;
    std::unique_ptr<RunSupervision> run;
    std::unique_ptr<InputEvents> inputs;
    std::unique_ptr<DeviceReplies> replies;
    std::unique_ptr<LinkMessageRouter> router;
    std::unique_ptr<ThreadRead> reader;
    std::unique_ptr<ThreadWrite> writer;
    std::vector<FtStatus> linkErrors;
    int calibrationsDecoded = 0;
};

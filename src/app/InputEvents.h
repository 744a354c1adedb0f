#pragma once

#include "common/OutputRecords.h"
#include "device/DInTiming.h"
#include "device/MessageParser.h"

#include <array>
#include <cstdint>
#include <vector>

class DiscreteConfig;
class DiscreteFrame;
class ModuleRegistry;
class ModuleWindow;
struct DeviceState;

// The discrete run state that the modules, the frames and the input events
// share: the first-change tick and time of each input and the output states
// the icons last showed. Main thread only.
struct DiscreteRunState {
    DInTiming Timing;                          // DInTick, DInTime
    std::array<bool, 8> DOutShownState{};      // what the output icons show
};

// The one discrete run state of the running program.
DiscreteRunState& discreteRunState();

// The main thread's handling of the test set's discrete input and output
// reports: keeps the states and the input times, tells the active module and
// the running time-relay, complex-mode and manual-control windows, and
// redraws the icons of every registered frame. Runs during the reader's
// hand-over, so the parser's fields stay unchanged while it reads them.
class InputEvents {
public:
    InputEvents(DeviceState& state, DiscreteRunState& run, const DiscreteConfig& discrete,
                const ModuleRegistry& registry, const std::vector<DiscreteFrame*>& frameDList,
                const std::vector<DiscreteFrame*>& dFrameProgramList);

    // Handles the four discrete handlers; false for any other message.
    bool onMessage(HandlerId id, const MessageParser& fields);

    // msgDOutState: the output states as bits (bit i = output i+1).
    void OnDOutState(uint8_t stateBits);
    // msgDInState: the input states as bits.
    void OnDInState(uint8_t stateBits);
    // msgDInEvent: DInState already holds the states after the change;
    // previousBits are those before it.
    void OnDInEvent(uint8_t previousBits, uint32_t eventTick, const TOutputSnapshot& snapshot);
    // The first change of an input that stops the output.
    void OnStopInput(const TOutputSnapshot& snapshot);

    // A module starts a measurement or a waveform starts playing: every
    // input waits for its first change again.
    void clear();

private:
    template <typename Fn> void forEachFrame(Fn fn) const;
    DiscreteFrame* timeRelayIcons() const;
    ModuleWindow* activeWindow() const;

    DeviceState& state_;
    DiscreteRunState& run_;
    const DiscreteConfig& discrete_;
    const ModuleRegistry& registry_;
    const std::vector<DiscreteFrame*>& frameDList_;
    const std::vector<DiscreteFrame*>& dFrameProgramList_;
};

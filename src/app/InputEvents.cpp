/*
 * Applies the test set's discrete reports to the shared state, the input timing and the screen. A
 * state report replaces all eight bits and redraws the icons; an input event compares the bits
 * before the change with DInState, passes each changed input to the timing and then informs the
 * window of the active test mode. DInState must therefore be updated before OnDInEvent runs.
 * clear() must precede a new measurement, because the first change of an input is noted only once
 * until then.
 */
#include "app/InputEvents.h"

#include "app/DiscreteFrame.h"
#include "app/ModuleRegistry.h"
#include "common/OutputCodes.h"
#include "device/DeviceState.h"
#include "device/DiscreteCommands.h"

#include <QString>

DiscreteRunState& discreteRunState()
{
    static DiscreteRunState run;
    return run;
}

namespace {

// The relay modules that measure the first change of the watched input.
bool measuresWatchedInput(int module)
{
    // Time and complex mode are absent because OnDInEvent gives them every edge on a path of their
    // own.
    switch (module) {
    case ModuleSimple:
    case ModulePower:
    case ModuleDelayed:
    case ModuleHold:
    case ModuleCurrentProtection:
    case ModuleBistable:
        return true;
    default:
        return false;
    }
}

} // namespace

// The frame lists are held by reference, so frames that register later are reached too; the lists
// must outlive this object.
InputEvents::InputEvents(DeviceState& state, DiscreteRunState& run, const DiscreteConfig& discrete,
                         const ModuleRegistry& registry, const std::vector<DiscreteFrame*>& frameDList,
                         const std::vector<DiscreteFrame*>& dFrameProgramList)
    : state_(state)
    , run_(run)
    , discrete_(discrete)
    , registry_(registry)
    , frameDList_(frameDList)
    , dFrameProgramList_(dFrameProgramList)
{
}

bool InputEvents::onMessage(HandlerId id, const MessageParser& fields)
{
    switch (id) {
    case HandlerId::OnDOutState:
        OnDOutState(fields.StateBits);
        return true;
    case HandlerId::OnDInState:
        OnDInState(fields.StateBits);
        return true;
    case HandlerId::OnDInEvent:
        OnDInEvent(fields.PreviousBits, fields.EventTick, fields.Snapshot);
        return true;
    default:
        return false;
    }
}

template <typename Fn> void InputEvents::forEachFrame(Fn fn) const
{
    for (DiscreteFrame* frame : frameDList_)
        fn(*frame);
    for (DiscreteFrame* frame : dFrameProgramList_)
        fn(*frame);
    // The time-relay window draws its own icons.
    if (DiscreteFrame* timeRelay = timeRelayIcons())
        fn(*timeRelay);
}

DiscreteFrame* InputEvents::timeRelayIcons() const
{
    // Null both when the window is not registered and when it is not a DiscreteFrame, so
    // forEachFrame needs just one test.
    return dynamic_cast<DiscreteFrame*>(registry_.byClass(QStringLiteral("TFormTimeRelay")));
}

ModuleWindow* InputEvents::activeWindow() const
{
    return registry_.byNumber(state_.ActiveTestMode);
}

void InputEvents::OnDOutState(uint8_t stateBits)
{
    // Bit 0 is output 1: 0x05 means outputs 1 and 3 are on.
    for (int i = 0; i < 8; ++i)
        state_.DOutState[i] = (stateBits >> i) & 1;
    // The frames compare against what the icons showed last, so the shown
    // states follow only after every frame has redrawn.
    forEachFrame([](DiscreteFrame& f) { f.RefreshDOutIcons(); });
    for (int i = 0; i < 8; ++i)
        run_.DOutShownState[i] = state_.DOutState[i];
}

void InputEvents::OnDInState(uint8_t stateBits)
{
    // Stored before the redraw, since the frames are called without the new bits.
    for (int i = 0; i < 8; ++i)
        state_.DInState[i] = (stateBits >> i) & 1;
    forEachFrame([](DiscreteFrame& f) { f.RefreshDInIcons(); });
}

void InputEvents::OnDInEvent(uint8_t previousBits, uint32_t eventTick, const TOutputSnapshot& snapshot)
{
    // Taken once, so all inputs changed by this event are judged by the same settings.
    const DInTimingConfig config = discrete_.dInTimingConfig();
    const double timeFactor = state_.TimeFactor;
    const int module = state_.ActiveTestMode;
    const bool running = state_.GenerationState != genIdle;

    for (int i = 0; i < 8; ++i) {
        const bool before = (previousBits >> i) & 1;
        // Inputs that did not change are skipped: with 0x03 before and 0x01 now, only i = 1 goes
        // on.
        if (before == state_.DInState[i].load())
            continue;

        // Called while the output is idle as well; the running test further down limits only the
        // per-edge reports.
        const DInChange change = run_.Timing.onInputChanged(config, i, eventTick, timeFactor);
        if (change.FirstChange) {
            // One change can also retime other inputs, so all eight are checked and not just i.
            // Only frameDList_ is told, as its frames show times.
            for (int j = 0; j < 8; ++j)
                if (change.retimed(j))
                    for (DiscreteFrame* frame : frameDList_)
                        frame->ShowDInTime(j);
            if (change.StopInput)
                OnStopInput(snapshot);
            // Only the first change after a clear is the relay's operation;
            // contact bounce after it is not measured again.
            if (i == state_.WatchedDIn && measuresWatchedInput(module))
                if (ModuleWindow* window = activeWindow())
                    window->OnDInChanged(snapshot);
        }

        // Outside the first-change branch, so the icon follows contact bounce too.
        forEachFrame([i](DiscreteFrame& f) { f.RefreshDInIcon(i); });

        if (!running)
            continue;
        if (module == ModuleTime) {
            // The time relay measures every edge on the device's own clock.
            run_.Timing.overwriteWithPlainTime(i, eventTick, timeFactor);
            // Only the index is passed, so the overwrite above has to come first.
            if (ModuleWindow* window = activeWindow())
                window->OnDInChangedIndex(i);
        } else if (module == ModuleComplexRunning) {
            // Each edge's own time goes to the window directly, in seconds; the stored
            // first-change time stays.
            if (ModuleWindow* window = activeWindow())
                window->AddDInTime(i, ticksToSeconds(eventTick, timeFactor));
        }
    }
}

void InputEvents::OnStopInput(const TOutputSnapshot& snapshot)
{
    // Past this test the active mode is manual control, so activeWindow() looks up that window.
    if (state_.ActiveTestMode != ModuleManual)
        return;
    if (ModuleWindow* manual = activeWindow())
        manual->ShowRampProgress(snapshot);
}

void InputEvents::clear()
{
    // Only the input times are reset. DOutShownState stays, because it describes icons still on
    // the screen.
    run_.Timing.clear();
}

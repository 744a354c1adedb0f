/*
 * Carries the ramp's decisions out on a relay window: ticks become output changes or the end of
 * the run, and the test set's confirmations arm the pause or start the timing. It holds only a
 * reference to the window, which must outlive it.
 */
#include "relays/RelayRampRunner.h"

#include "device/DeviceState.h"
#include "device/DInTiming.h"
#include "platform/ModuleTimer.h"
#include "platform/Sound.h"
#include "relays/RelayModuleTemplate.h"

#include <utility>

RelayRampRunner::RelayRampRunner(RelayModuleTemplate& window, Config config)
    : window_(window), config_(std::move(config))
{
}

void RelayRampRunner::start(uint32_t intervalMs)
{
    window_.TimerTest->setInterval(intervalMs);
    window_.TimerTest->setEnabled(true);
    // Called directly so the first tick comes at once, not after a full interval.
    window_.TimerTest->onTimer();
}

void RelayRampRunner::carryOut(const RelayRamp::Tick& tick)
{
    using K = RelayRamp::Tick;
    switch (tick.kind) {
    case K::Idle:
        return;
    case K::NotOperated:
        deviceState().RelayNotOperated = true;
        window_.StopOutput();
        window_.TimerTest->setEnabled(false);
        return;
    case K::Done:
        window_.TimerTest->setEnabled(false);
        return;
    case K::Return:
    case K::Level:
        break;
    }
    // 0 means the running interval stays.
    if (tick.intervalMs != 0)
        window_.TimerTest->setInterval(tick.intervalMs);
    config_.putLevel(tick.level);
    if (config_.setsWithDropBack && tick.set)
        window_.SendAmplitudeSet();
    else
        window_.SendAmplitudeUpdate();
    // The progress counts the levels, not the returns between them.
    if (tick.kind == K::Level)
        window_.SetProgressPosition(tick.position);
}

void RelayRampRunner::onEcho(RelayRamp::Echo echo)
{
    switch (echo) {
    case RelayRamp::Echo::None:
        break;
    case RelayRamp::Echo::ArmPause:
        window_.TimerTest->setEnabled(false);
        window_.TimerEtapy->setEnabled(true);
        break;
    case RelayRamp::Echo::StepStarted:
        // Earlier input changes are dropped so that only switchings at the level now standing
        // count.
        if (window_.RunInputs)
            window_.RunInputs->clear();
        break;
    case RelayRamp::Echo::Beep:
        Beep(100, 100);
        break;
    }
}

uint32_t RelayRampRunner::stopAtSwitching()
{
    window_.TimerTest->setEnabled(false);
    window_.SetProgressToMaximum();
    if (!window_.RunInputs)
        return 0;
    // The mask keeps the index within 0 to 7. Without RunInputs the result is 0, which is then no
    // measured time.
    return window_.RunInputs->DInTick[size_t(deviceState().WatchedDIn & 7)];
}

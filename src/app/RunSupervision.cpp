#include "app/RunSupervision.h"

#include "app/ModuleRegistry.h"
#include "app/ModuleWindow.h"
#include "app/SharedTexts.h"
#include "common/Numbers.h"
#include "device/DeviceState.h"
#include "device/MessageParser.h"
#include "device/OutputUpdate.h"
#include "device/Protocol.h"
#include "device/ProtocolTexts.h"
#include "platform/Clock.h"

#include <cmath>

namespace {

const QString BitBtnStart = QStringLiteral("BitBtnStart");
const QString TimerTest = QStringLiteral("TimerTest");
const QString TimerCoord = QStringLiteral("TimerCoord");
const QString PanelLeft = QStringLiteral("PanelLeft");

bool isStaticState(uint8_t state)
{
    return state == genAc || state == genDc || state == genAcDc;
}

bool isWaveformState(uint8_t state)
{
    return state == genWaveformDigigram || state == genWaveformHarmonic || state == genWaveformCompound;
}

bool isRampState(uint8_t state)
{
    return state == genDcRamp || state == genAcRamp;
}

bool isWaveformModule(int module)
{
    return module >= ModuleHarmonicsLoaded && module <= ModuleComplexRunning;
}

bool isPlaying(int module)
{
    return module == ModuleHarmonicsRunning || module == ModuleDigigramsRunning || module == ModuleComplexRunning;
}

} // namespace

RunSupervision::RunSupervision(DeviceState& state, OutputUpdate& update, ModuleRegistry& registry, Clock& clock,
                               RunHost& host)
    : state_(state), update_(update), registry_(registry), clock_(clock), host_(host),
      timerGen_(clock, TimerGenIntervalMs), stopConfirmation_(clock, LifeSignLimitMs)
{
    timerGen_.onTimer = [this] { TimerGenTimer(); };
    stopConfirmation_.onTimer = [this] {
        stopConfirmation_.setEnabled(false);
        if (state_.GenerationState != genIdle)
            endUnansweredRun();
    };
}

QString RunSupervision::timeText(double seconds)
{
    const SharedTexts& texts = sharedTexts();
    return texts.TimeForBar + u' ' + FormatFixed(seconds, 10, 3) + u' ' + texts.sec;
}

ModuleWindow* RunSupervision::activeWindow() const
{
    return registry_.byNumber(state_.ActiveTestMode);
}

void RunSupervision::ShowGenerationTime(const MessageParser& fields)
{
    timerGen_.setEnabled(false);
    // The test set's own count replaces the host's estimate.
    GenerationTime = double(fields.RunTicks) * 0.0001 * state_.TimeFactor;
    host_.setStatusText(3, timeText(GenerationTime));

    const uint8_t generation = state_.GenerationState;
    const int module = state_.ActiveTestMode;
    ModuleWindow* window = activeWindow();
    if (isWaveformState(generation)) {
        if (window && isPlaying(module))
            window->SetProgressPosition(int(std::trunc(GenerationTime * 1000)));
    } else if (isRampState(generation) && module == ModuleManual && window && window->TimerEnabled(TimerCoord)) {
        // The ramp display catches up with the last level once more.
        window->SetTimerEnabled(TimerCoord, false);
        window->TimerCoordTimer();
    }
}

// The modules that measure an operation and tell the user when a run ended
// without one: the relay modules of a static output, and simple relays after
// a ramp too.
bool RunSupervision::namesNotOperated(int module, uint8_t generation)
{
    switch (module) {
    case ModuleSimple:
        return isStaticState(generation) || isRampState(generation);
    case ModuleTime:
    case ModuleDelayed:
    case ModuleHold:
    case ModuleCurrentProtection:
    case ModuleBistable:
        return isStaticState(generation);
    default:
        return false;
    }
}

void RunSupervision::stopModule(int module, uint8_t generation)
{
    ModuleWindow* window = registry_.byNumber(module);
    if (window) {
        auto timersOff = [window](std::initializer_list<const char*> timers) {
            for (const char* timer : timers)
                window->SetTimerEnabled(QString::fromLatin1(timer), false);
        };
        auto relayRow = [&](std::initializer_list<const char*> timers, bool stage) {
            timersOff(timers);
            window->SetStartButton(BitBtnStart, false);
            window->SetPanelEnabled(PanelLeft, true);
            if (stage)
                window->SetStageText(QString());
            window->ShowOutputState(0);
        };

        if (isStaticState(generation) || (isRampState(generation) && (module == ModuleSimple || module == ModulePower))) {
            switch (module) {
            case ModuleManual:
                window->SetStartButton(QStringLiteral("BtnStartVD"), false);
                window->SetPanelEnabled(QStringLiteral("RadioGroupRegim"), true);
                break;
            case ModuleCalibration:
                window->SetStartButton(BitBtnStart, false);
                break;
            // The re-send timers stop with the run too, so nothing of a
            // finished run is sent again.
            case ModuleSimple:
                relayRow({"TimerTest", "TimerEtapy"}, true);
                break;
            case ModuleDelayed:
            case ModuleBistable:
                relayRow({"TimerTest", "TimerEtapy", "TimerRelayWork"}, true);
                break;
            case ModuleHold:
                relayRow({"TimerTest", "TimerEtapy", "TimerRelayWork"}, true);
                window->SetCurrentBreakProtection(false);
                break;
            case ModulePower:
                timersOff({"TimerTest", "TimerSteps", "TimerRelayWork"});
                window->SetStartButton(BitBtnStart, false);
                window->SetPanelEnabled(QStringLiteral("GroupBoxParam"), true);
                window->ShowOutputState(0);
                break;
            case ModuleTime:
                relayRow({"TimerTest", "TimerT1", "TimerT2", "TimerRepeat"}, false);
                break;
            case ModuleCurrentProtection:
                relayRow({"TimerTstart", "TimerTmax", "TimerTpauza", "TimerRepeat"}, false);
                break;
            default:
                break;
            }
        } else if (isWaveformState(generation) && isWaveformModule(module)) {
            if (isPlaying(module)) {
                window->SetTimerEnabled(TimerTest, false);
                window->ShowTestResult();
            }
            // Stopped, the waveform is unloaded in the test set.
            window->SetTimerEnabled(TimerTest, false);
            window->SetStartButton(BitBtnStart, false);
            window->SetLoadButton(false);
            window->SetStartEnabled(false);
            window->SetPanelEnabled(PanelLeft, true);
        } else if (isRampState(generation) && module == ModuleManual) {
            if (window->TimerEnabled(TimerCoord)) {
                window->SetTimerEnabled(TimerCoord, false);
                window->TimerCoordTimer();
            }
            window->SetStartButton(QStringLiteral("BitBtnStartCoord"), false);
            window->SetRampFieldsEditable(true);
        }
    }

    // Only the modules that measure an operation tell the user it failed;
    // the others leave the mark to whoever reads it. The mark belongs to the
    // module's run, not to its window, so it is cleared also when the
    // window is gone and cannot leak into the next run.
    if (namesNotOperated(module, generation)) {
        if (state_.RelayNotOperated)
            host_.showBox(sharedTexts().RelayDontWork, MB_ICONEXCLAMATION);
        state_.RelayNotOperated = false;
    }
}

void RunSupervision::OnGenerationStopped()
{
    update_.clearFlags();
    timerGen_.setEnabled(false);
    clockSuspended_ = false;
    stopConfirmation_.setEnabled(false);
    noOperationFired_ = false;

    stopModule(state_.ActiveTestMode, state_.GenerationState);

    state_.GenerationState = genIdle;
    state_.ActiveTestMode = ModuleIdle;
    host_.setLinkActionEnabled(true);

    if (state_.AuxDcPresent && state_.AuxVoltage != 0 && state_.LinkOpen && state_.DeviceReady)
        host_.showAuxReminder();

    // The voltage channel is switched back on; the state itself changes
    // only with the test set's answer.
    if (state_.ChannelSwitchState != 0 && state_.DeviceReady && state_.LinkOpen) {
        const uint8_t command[2] = {cmdChannelSwitch, 0x00};
        if (host_.sendCommand(command, sizeof command) != FT_OK)
            host_.showBox(writeErrorText(cmdChannelSwitch), MB_ICONERROR);
    }
}

void RunSupervision::OnPlaybackEnded()
{
    timerGen_.setEnabled(false);
    const int module = state_.ActiveTestMode;
    ModuleWindow* window = activeWindow();
    if (!isPlaying(module) || !window) {
        host_.beep(600, 600);
        return;
    }
    // The waveform stays loaded and can be started again.
    window->SetTimerEnabled(TimerTest, false);
    window->ShowTestResult();
    window->SetStartButton(BitBtnStart, false);
    state_.ActiveTestMode = module - 1;
}

void RunSupervision::OnGenerationStarted()
{
    stopConfirmation_.setEnabled(false);
    if (!state_.DeviceReady) {
        OnGenerationStopped();
        return;
    }
    // Every run starts here, whichever module started it. A mark left by a
    // run that ended without telling the user (manual control, calibration,
    // power direction) must not end this one as "not operated"; within a
    // run the mark is read before the test set reports another state.
    state_.RelayNotOperated = false;
    const uint8_t generation = state_.GenerationState;
    // A waveform only starts its clock when it starts playing.
    if (generation != genWaveformDigigram && generation != genWaveformCompound)
        runGenerationClock();
    host_.setLinkActionEnabled(generation == genIdle);

    const int module = state_.ActiveTestMode;
    ModuleWindow* window = activeWindow();
    auto runningRow = [window] {
        window->SetStartButton(BitBtnStart, true);
        window->SetProgressPosition(0);
    };

    if (isStaticState(generation)) {
        if (!window)
            return;
        switch (module) {
        case ModuleManual:
            window->SetStartButton(QStringLiteral("BtnStartVD"), true);
            break;
        case ModuleCalibration:
            window->SetStartButton(BitBtnStart, true);
            break;
        case ModuleSimple:
        case ModuleDelayed:
        case ModuleHold:
        case ModuleBistable:
            runningRow();
            window->SetTestGridCell(0, 1, QStringLiteral("1"));
            window->ShowOutputState(1);
            window->SetTimerEnabled(QStringLiteral("TimerEtapy"), true);
            break;
        case ModulePower:
            runningRow();
            window->ShowOutputState(1);
            window->SetTimerEnabled(QStringLiteral("TimerSteps"), true);
            break;
        case ModuleTime:
            runningRow();
            window->ShowOutputState(1);
            window->SetTimerEnabled(TimerTest, true);
            window->SetTimerEnabled(QStringLiteral("TimerT1"), true);
            break;
        case ModuleCurrentProtection:
            runningRow();
            window->ShowOutputState(1);
            window->OnOutputStarted(0);
            break;
        default:
            break;
        }
    } else if (isWaveformState(generation)) {
        if (window && (module == ModuleHarmonicsLoaded || module == ModuleDigigramsLoaded ||
                       module == ModuleComplexLoaded)) {
            window->SetLoadButton(true);
            window->SetProgressPosition(0);
            window->SetStartEnabled(true);
        } else {
            host_.beep(600, 600);
        }
    } else if (isRampState(generation)) {
        if (window && module == ModuleManual) {
            window->SetTimerEnabled(TimerCoord, true);
            window->SetStartButton(QStringLiteral("BitBtnStartCoord"), true);
        } else if (window && (module == ModuleSimple || module == ModulePower)) {
            window->SetTimerEnabled(TimerTest, true);
        } else {
            host_.beep(600, 600);
        }
    } else {
        // A state no module asked for; the generation timer ends it when the
        // test set falls silent.
        host_.beep(600, 600);
    }
}

void RunSupervision::OnPlaybackStarted()
{
    if (!state_.DeviceReady)
        return;
    OutputTime = 0.0;
    GenerationTime = 0.0;
    host_.clearDInTimes();
    const int module = state_.ActiveTestMode;
    ModuleWindow* window = isWaveformModule(module) ? activeWindow() : nullptr;
    if (window) {
        for (int input = 0; input < 8; ++input)
            window->ShowDInTime(input);
        if (module == ModuleComplexLoaded || module == ModuleComplexRunning)
            window->ClearRecordedDInEvents();
    }

    const uint8_t generation = state_.GenerationState;
    if (generation != genWaveformDigigram && generation != genWaveformCompound) {
        host_.beep(100, 100);
        return;
    }
    runGenerationClock();
    host_.setLinkActionEnabled(false);
    if (!window) {
        host_.beep(100, 100);
        return;
    }
    window->SetStartButton(BitBtnStart, true);
    window->SetProgressPosition(0);
    window->SetTimerEnabled(TimerTest, true);
    state_.ActiveTestMode = isPlaying(module) ? module : module + 1;
}

void RunSupervision::StartGenerationTimer()
{
    // The 7 s rule watches the run again.
    stopConfirmation_.setEnabled(false);
    runGenerationClock();
}

void RunSupervision::runGenerationClock()
{
    clockSuspended_ = false;
    timerGen_.setEnabled(true);
}

void RunSupervision::suspendGenerationClock()
{
    // Outside a run there is nothing to watch.
    clockSuspended_ = true;
    timerGen_.setEnabled(state_.GenerationState != genIdle);
}

void RunSupervision::stopGenerationTimer()
{
    timerGen_.setEnabled(false);
    if (state_.GenerationState != genIdle)
        stopConfirmation_.setEnabled(true);
}

void RunSupervision::endUnansweredRun()
{
    // The test set is not told: it has stopped answering, or has already
    // stopped on its own.
    OnGenerationStopped();
    host_.setStatusText(2, protocolTexts()->StopByTime);
}

void RunSupervision::OnOutputApplied(const MessageParser& fields)
{
    const uint32_t now = clock_.tickCount();
    state_.LifeSignTick = now;
    // The second echo of an update that a re-send repeated: the change was
    // confirmed by the first one. Taking it again would restart the output
    // time and hand the module a confirmation of a change that never came.
    if (fields.EchoRepeated)
        return;

    // A ramp ends in the static output it reached.
    uint8_t generation = state_.GenerationState;
    if (generation == genDcRamp)
        state_.GenerationState = genDc;
    else if (generation == genAcRamp)
        state_.GenerationState = genAc;
    state_.OutputStartTick = now;

    const int module = state_.ActiveTestMode;
    if (module < ModuleSimple || module > ModuleBistable)
        return;
    if (ModuleWindow* window = activeWindow()) {
        window->ShowOutputState(1);
        // The time relay measures from its own start and ignores the time.
        window->OnOutputStarted(fields.EchoTime);
    }
}

void RunSupervision::OnChannelSwitched(const MessageParser& fields)
{
    const int module = state_.ActiveTestMode;
    ModuleWindow* window = activeWindow();
    if (window && (module == ModuleSimple || module == ModulePower)) {
        if (state_.ChannelSwitchState != 0) {
            window->SendAmplitudeSet();
            OnOutputApplied(fields);
        } else {
            window->SetTimerEnabled(QStringLiteral("TimerAfterChannelOff"), true);
        }
        return;
    }
    OnOutputApplied(fields);
}

void RunSupervision::stopFromStopByte(uint8_t stopByte)
{
    if (host_.sendCommand(&stopByte, 1) != FT_OK)
        host_.showBox(writeErrorText(cmdStop), MB_ICONERROR);
}

void RunSupervision::OnRampProgress(const MessageParser& fields)
{
    const int module = state_.ActiveTestMode;
    ModuleWindow* window = activeWindow();
    // A ramp end reported after the module has gone on to its next step
    // belongs to a ramp the module no longer waits for: stopping now would
    // end the step that is running as "not operated".
    if (fields.RampMaskNow == 0 && (!window || window->isMeasuringRamp())) {
        state_.RelayNotOperated = true;
        switch (module) {
        case ModuleManual:
            if (window)
                window->SetTimerEnabled(TimerCoord, false);
            stopFromStopByte(fields.StopByte);
            break;
        case ModuleSimple:
            if (window)
                window->SetProgressToMaximum();
            stopFromStopByte(fields.StopByte);
            break;
        case ModulePower:
            // No stop: the procedure goes on with its next step.
            if (window) {
                window->SetProgressToMaximum();
                window->OnNoOperation();
            }
            break;
        default:
            stopFromStopByte(fields.StopByte);
            break;
        }
    }
    if (module == ModuleManual && window)
        window->OnRampChannelsDone(fields.RampMaskNow, fields.RampMaskBefore);
}

void RunSupervision::TimerGenTimer()
{
    const uint32_t now = clock_.tickCount();
    if (uint32_t(now - state_.LifeSignTick) > LifeSignLimitMs)
        endUnansweredRun();
    if (clockSuspended_)
        return;

    OutputTime = state_.secondsSinceOutputStart(now);
    GenerationTime = double(uint32_t(now - state_.GenerationStartTick)) * 0.001;
    host_.setStatusText(3, timeText(GenerationTime));

    const uint8_t generation = state_.GenerationState;
    if (generation != genAc && generation != genDc)
        return;
    ModuleWindow* window = activeWindow();
    if (!window)
        return;
    // The rule ends a level once: until the test set confirms the next
    // change, the later ticks must not stop the run again (the stop is on
    // its way) or skip the power-direction procedure on by a step a tick.
    const uint32_t outputStart = state_.OutputStartTick;
    const bool noOperation = OutputTime > NoOperationLimit &&
                             !(noOperationFired_ && noOperationFiredFor_ == outputStart);
    switch (int(state_.ActiveTestMode)) {
    case ModuleSimple:
        if (noOperation) {
            noOperationFired_ = true;
            noOperationFiredFor_ = outputStart;
            state_.RelayNotOperated = true;
            // During a run the Start button stops it.
            window->BitBtnStartClick();
        }
        break;
    case ModulePower:
        if (noOperation) {
            noOperationFired_ = true;
            noOperationFiredFor_ = outputStart;
            state_.RelayNotOperated = true;
            window->OnNoOperation();
        }
        break;
    case ModuleDelayed:
        window->CheckSurgeWindow(OutputTime);
        break;
    default:
        break;
    }
}

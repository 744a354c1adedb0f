#include "app/RelayUpdateSender.h"

#include "app/ModuleRegistry.h"
#include "device/CommandSender.h"
#include "device/DeviceState.h"
#include "device/LinkSender.h"
#include "device/OutputUpdate.h"

#include <utility>

namespace {

const QString TimerRelayWork = QStringLiteral("TimerRelayWork");
const QString TimerRepeat = QStringLiteral("TimerRepeat");

bool dcState(uint8_t generation)
{
    return generation == genDc || generation == genDcRamp;
}

} // namespace

RelayUpdateSender::Config RelayUpdateSender::forModule(int moduleNumber)
{
    Config config;
    switch (moduleNumber) {
    case ModulePower:
        // Its blocks carry absolute phases, and an unconfirmed reorientation
        // is repeated as an absolute set of the block in force.
        config.acOnly = true;
        config.header = false;
        config.timerName = TimerRelayWork;
        config.senderStartsTimer = false;
        config.resendAs = [](Kind) { return Kind::Set; };
        break;
    case ModuleTime:
    case ModuleCurrentProtection:
        config.timerName = TimerRepeat;
        break;
    case ModuleHold:
        config.dcOnly = true;
        config.timerName = TimerRelayWork;
        break;
    case ModuleDelayed:
    case ModuleBistable:
        config.timerName = TimerRelayWork;
        break;
    case ModuleSimple:
    default:
        break;
    }
    return config;
}

RelayUpdateSender::RelayUpdateSender(Config config, DeviceState& state, OutputUpdate& update,
                                     CommandSender& sender, Clock& clock)
    : config_(std::move(config)), state_(state), update_(update), sender_(sender),
      timer_(clock, ResendIntervalMs)
{
    timer_.onTimer = [this] { tick(); };
}

uint8_t RelayUpdateSender::codeFor(Kind kind) const
{
    if (config_.dcOnly)
        return cmdUpdateDc;
    if (!config_.acOnly && dcState(state_.GenerationState))
        return cmdUpdateDc;
    return kind == Kind::Set ? config_.setCode : config_.updateCode;
}

RelayUpdateSender::Outcome RelayUpdateSender::send(Kind kind)
{
    return send(kind, false);
}

RelayUpdateSender::Outcome RelayUpdateSender::send(Kind kind, bool repeat)
{
    // Without a link or a running output the level only waits in the block.
    if (!state_.linkReady() || state_.GenerationState == genIdle)
        return Outcome::NotSent;

    const uint8_t code = codeFor(kind);
    // The shared update sends the header and its update together and does
    // not look at the header's own status: only a failed update raises a box.
    const auto attempt = repeat ? OutputUpdate::Attempt::Repeat : OutputUpdate::Attempt::New;
    const OutputUpdate::Result result =
        code == cmdUpdateDc ? update_.sendDc(update_.dcBlock(), sender_, config_.header, attempt)
                            : update_.sendAc(code, update_.outputBlock(), sender_, config_.header, attempt);
    switch (result) {
    case OutputUpdate::Result::Queued:
        // The timer already runs for the update in flight.
        return Outcome::Queued;
    case OutputUpdate::Result::WriteFailed:
        // Nothing in flight, so nothing to repeat: the next change goes out anew.
        if (onWriteError)
            onWriteError(writeErrorText(code));
        return Outcome::WriteFailed;
    case OutputUpdate::Result::Sent:
        break;
    }
    lastKind_ = kind;
    if (config_.senderStartsTimer)
        startTimer();
    return Outcome::Sent;
}

void RelayUpdateSender::startTimer()
{
    if (hasTimer())
        timer_.setEnabled(true);
}

void RelayUpdateSender::tick()
{
    // After a disconnect there is nobody to confirm anything: stop quietly.
    if (!state_.linkReady() || state_.GenerationState == genIdle || !update_.inFlight()) {
        stop();
        return;
    }
    // Only the flag is looked at, not the update's age: the period runs from
    // the first send of a series, so a tick may repeat a fresh update, and
    // the test set then echoes both copies; the repeat is sent as such so
    // that only the first echo of one level counts as its confirmation.
    update_.clearInFlight();
    send(config_.resendAs ? config_.resendAs(lastKind_) : lastKind_, true);
}

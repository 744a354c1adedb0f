// How the test set runs its outputs: starts, level changes with their
// echoes, hardware ramps with their progress reports, surge pulses, the
// channel switch, the stop, the keep-alive and the watchdog, and the relays
// on its inputs that follow the output tick by tick.

#include "simulator/VirtualTestSet.h"

#include "common/ByteOrder.h"
#include "device/Protocol.h"

#include <algorithm>

namespace {

bool isPhaseWord(int i)
{
    return i == 2 || i == 3;
}

} // namespace

// ---------------------------------------------------------------- starts and changes

void VirtualTestSet::startOutput(uint8_t state, const uint8_t* acBlock, const uint8_t* dcBlock)
{
    const uint64_t tick = tickNow();
    if (run_ == Run::Playing || run_ == Run::Loaded)
        stopRun(tick); // a static output replaces the waveform
    OutputSegment s = OutputSegment::off(tick);
    s.acOn = acBlock != nullptr;
    s.dcOn = dcBlock != nullptr;
    if (acBlock) {
        const TOutputBlock block = TOutputBlock::decode(acBlock);
        for (int i = 0; i < 6; ++i)
            s.word[i] = WordMotion::hold(block.word(i));
    }
    if (dcBlock) {
        const TDcBlock dc = TDcBlock::decode(dcBlock);
        s.word[WordDcU] = WordMotion::hold(dc.Word[0]);
        s.word[WordDcI] = WordMotion::hold(dc.Word[1]);
    }
    events_.cancel(surgeEvent_);
    const bool starting = run_ != Run::Output;
    applySegment(s, tick);
    genState_ = state;
    if (starting) {
        beginRun(Run::Output, tick);
    } else {
        // A start command over a running output starts its count again too.
        runStartTick_ = tick;
        time_.restartAt(tick);
    }
    send({msgGenerationState, state});
}

uint8_t VirtualTestSet::staticState() const
{
    if (segment_.acOn && segment_.dcOn)
        return 10;
    return segment_.dcOn ? 2 : 1;
}

void VirtualTestSet::levelChange(const HostCommand& command)
{
    if (run_ != Run::Output)
        return; // nothing runs that the change could apply to; no echo
    if (rejectNext_) {
        rejectNext_ = false;
        send({msgCommandRejected});
        return;
    }
    const uint64_t tick = tickNow();
    // Any change ends a ramp or a surge pulse: the new level rules.
    OutputSegment s = segment_.heldAt(tick);
    events_.cancel(surgeEvent_);
    const uint8_t* p = command.bytes.data() + 1;
    uint8_t echoType = msgDcUpdated;
    if (command.code() == cmdUpdateDc) {
        const TDcBlock dc = TDcBlock::decode(p);
        s.word[WordDcU] = WordMotion::hold(dc.Word[0]);
        s.word[WordDcI] = WordMotion::hold(dc.Word[1]);
    } else {
        const bool increments = command.code() == cmdUpdateAc;
        echoType = increments ? msgAcUpdated : msgAcSet;
        const TOutputBlock block = TOutputBlock::decode(p);
        for (int i = 0; i < 6; ++i) {
            // cmdUpdateAc turns the running phases by its phase words.
            const uint32_t word = increments && isPhaseWord(i) ? s.word[i].start + block.word(i) : block.word(i);
            s.word[i] = WordMotion::hold(word);
        }
    }
    applySegment(s, tick);
    genState_ = staticState();
    echo(echoType, tick);
}

void VirtualTestSet::echo(uint8_t type, uint64_t tick)
{
    if (echoesBeforeLoss_ == 0) {
        echoesBeforeLoss_ = -1;
        withheldEchoes_ = plannedLoss_;
    } else if (echoesBeforeLoss_ > 0) {
        --echoesBeforeLoss_;
    }
    if (withheldEchoes_ > 0) {
        --withheldEchoes_;
        return;
    }
    std::vector<uint8_t> m = withTick(type, tick);
    if (echoDelayMs_ == 0)
        send(std::move(m));
    else
        afterMs(echoDelayMs_, [this, m] { send(m); });
}

// ---------------------------------------------------------------- ramps

void VirtualTestSet::ramp(const HostCommand& command)
{
    if (run_ == Run::Playing)
        return;
    const uint64_t tick = tickNow();
    if (run_ == Run::Loaded)
        stopRun(tick);
    const bool ac = command.code() == cmdRampAc;
    const uint8_t* p = command.bytes.data();
    const uint8_t mask = p[1];
    const bool both = run_ == Run::Output && segment_.acOn && segment_.dcOn;
    OutputSegment s = run_ == Run::Output ? segment_.heldAt(tick) : OutputSegment::off(tick);
    events_.cancel(surgeEvent_);
    if (ac) {
        const TOutputBlock start = TOutputBlock::decode(p + 2);
        const TOutputBlock end = TOutputBlock::decode(p + 26);
        for (int i = 0; i < 6; ++i) {
            const uint32_t rate = getU32(p + 50 + 4 * i);
            s.word[i] = (mask & (1u << i))
                            ? WordMotion::ramp(start.word(i), end.word(i), rate, WordMotion::AcDivisor, isPhaseWord(i))
                            : WordMotion::hold(start.word(i));
        }
        s.acOn = true;
        s.dcOn = both;
    } else {
        for (int ch = 0; ch < 2; ++ch) {
            const uint16_t start = getU16(p + 2 + 2 * ch);
            const uint16_t end = getU16(p + 6 + 2 * ch);
            const uint16_t rate = getU16(p + 10 + 2 * ch);
            s.word[WordDcU + ch] = (mask & (0x40u << ch))
                                       ? WordMotion::ramp(start, end, rate, WordMotion::DcDivisor, false)
                                       : WordMotion::hold(start);
        }
        s.dcOn = true;
        s.acOn = both;
    }
    const bool starting = run_ != Run::Output;
    applySegment(s, tick);
    rampMask_ = uint8_t(s.movingMask(tick) & (ac ? 0x3F : 0xC0));
    genState_ = ac ? 0xF9 : 0xF8;
    if (starting)
        beginRun(Run::Output, tick);
    send({msgGenerationState, genState_});
    if (rampMask_ == 0)
        send({msgRampProgress, 0, 0}); // nothing to move: over at once
    else
        armRampReport();
}

void VirtualTestSet::armRampReport()
{
    uint64_t next = UINT64_MAX;
    for (int i = 0; i < WordCount; ++i)
        if (rampMask_ & (1u << i))
            next = std::min(next, segment_.origin + segment_.word[i].ticksToEnd());
    if (next == UINT64_MAX)
        return;
    rampEvent_ = events_.at(time_.usAt(next) + uint64_t(rampReportDelayMs_) * 1000, [this, next] {
        rampEvent_ = 0;
        const uint8_t before = rampMask_;
        rampMask_ = uint8_t(before & segment_.movingMask(next));
        send({msgRampProgress, before, rampMask_});
        armRampReport();
    });
}

// ---------------------------------------------------------------- pulse, switch, stop

void VirtualTestSet::surgePulse(const HostCommand& command)
{
    if (run_ != Run::Output)
        return;
    const uint8_t* p = command.bytes.data();
    const uint8_t mask = p[1];
    const uint32_t duration = getU32(p + 2);
    const uint32_t level = getU32(p + 6);
    const uint64_t tick = tickNow();
    OutputSegment pulse = segment_.heldAt(tick);
    // A pulse on top of a pulse returns to the level before the first.
    if (!events_.pending(surgeEvent_))
        surgeRestore_ = pulse;
    events_.cancel(surgeEvent_);
    for (int i = 0; i < WordCount; ++i)
        if (mask & (1u << i))
            pulse.word[i] = WordMotion::hold(i >= WordDcU ? (level & 0xFFFF) : level);
    applySegment(pulse, tick);
    // The host counts the window in which the relay must react from this report.
    send({msgGenerationState, stateTimingStart});
    const uint64_t end = tick + duration;
    surgeEvent_ = atTick(end, [this, mask, end] {
        surgeEvent_ = 0;
        OutputSegment back = segment_.heldAt(end);
        for (int i = 0; i < WordCount; ++i)
            if (mask & (1u << i))
                back.word[i] = surgeRestore_.word[i];
        applySegment(back, end);
    });
}

void VirtualTestSet::channelSwitch(uint8_t state)
{
    const uint64_t tick = tickNow();
    channelSwitch_ = state;
    // The words keep running (a ramp goes on); only what reaches the relay changes.
    segment_.voltageOff = (state & channelSwitchOff) != 0;
    planRelays(tick);
    std::vector<uint8_t> m = withTick(msgChannelSwitched, tick);
    m.push_back(state);
    send(m);
}

void VirtualTestSet::stopCommand()
{
    const uint64_t tick = tickNow();
    uint32_t length = 0;
    if (running()) {
        length = stopRun(tick);
    } else if (run_ == Run::Loaded) {
        stopRun(tick); // unloads the waveform
    } else {
        // Idle: the host confirms a stop the test set made by itself.
        length = unreportedRunTicks_;
    }
    unreportedRunTicks_ = 0;
    std::vector<uint8_t> m{msgStopped, 0, 0, 0, 0};
    putU32(m.data() + 1, length);
    send(m);
}

// ---------------------------------------------------------------- runs

void VirtualTestSet::applySegment(const OutputSegment& segment, uint64_t tick, uint64_t until)
{
    segment_ = segment;
    segment_.voltageOff = (channelSwitch_ & channelSwitchOff) != 0;
    segmentEnd_ = until;
    events_.cancel(rampEvent_);
    rampMask_ = 0;
    planRelays(tick);
}

void VirtualTestSet::beginRun(Run run, uint64_t tick)
{
    run_ = run;
    runStartTick_ = tick;
    // Every time the test set reports from now on counts from here.
    time_.restartAt(tick);
    unreportedRunTicks_ = 0;
    events_.cancel(idleKeepAliveEvent_);
    armKeepAlive();
    armWatchdog();
    armDOutProgram(tick);
}

uint32_t VirtualTestSet::finishRun(uint64_t tick)
{
    const uint32_t length = running() ? uint32_t(tick - runStartTick_) : 0;
    events_.cancel(keepAliveEvent_);
    events_.cancel(watchdogEvent_);
    events_.cancel(surgeEvent_);
    events_.cancel(playbackEvent_);
    for (auto& id : dOutEdgeEvents_)
        events_.cancel(id);
    dOutEdgeEvents_.clear();
    applySegment(OutputSegment::off(tick), tick);
    armIdleKeepAlive();
    return length;
}

uint32_t VirtualTestSet::stopRun(uint64_t tick)
{
    const uint32_t length = finishRun(tick);
    run_ = Run::Idle;
    genState_ = 0;
    loaded_ = Loaded::None;
    samples_.reset();
    program_.clear();
    programComplete_ = false;
    return length;
}

void VirtualTestSet::armKeepAlive()
{
    if (config_.keepAliveIntervalMs == 0)
        return;
    keepAliveEvent_ = afterMs(config_.keepAliveIntervalMs, [this] {
        keepAliveEvent_ = 0;
        send({msgKeepAlive});
        armKeepAlive();
    });
}

void VirtualTestSet::armIdleKeepAlive()
{
    events_.cancel(idleKeepAliveEvent_);
    if (config_.idleKeepAliveMs == 0 || !poweredOn_ || running())
        return;
    idleKeepAliveEvent_ = afterMs(config_.idleKeepAliveMs, [this] {
        idleKeepAliveEvent_ = 0;
        send({msgKeepAlive});
        armIdleKeepAlive();
    });
}

void VirtualTestSet::armWatchdog()
{
    if (config_.watchdogMs == 0)
        return;
    watchdogEvent_ = events_.at(lastHostUs_ + uint64_t(config_.watchdogMs) * 1000, [this] {
        watchdogEvent_ = 0;
        watchdogCheck();
    });
}

void VirtualTestSet::watchdogCheck()
{
    const uint64_t deadline = lastHostUs_ + uint64_t(config_.watchdogMs) * 1000;
    if (now() < deadline) {
        armWatchdog(); // the host spoke since this was armed
        return;
    }
    unreportedRunTicks_ = stopRun(time_.tickAt(deadline));
    send({msgTimeProtection});
}

void VirtualTestSet::armDOutProgram(uint64_t tick)
{
    // Each enabled edge toggles its output at its tick, counted from the
    // start of the run: the first edge to the other state, the second back.
    for (int j = 0; j < 8; ++j) {
        const uint8_t bit = uint8_t(1u << j);
        for (const auto& [mask, ticks] : {std::pair{dOutProgram_.Edge1Mask, dOutProgram_.Edge1Ticks[j]},
                                          std::pair{dOutProgram_.Edge2Mask, dOutProgram_.Edge2Ticks[j]}}) {
            if (!(mask & bit))
                continue;
            const uint64_t due = tick + ticks;
            dOutEdgeEvents_.push_back(atTick(due, [this, j, due] { toggleOutputBit(j, due); }));
        }
    }
}

void VirtualTestSet::toggleOutputBit(int output, uint64_t tick)
{
    dOut_ = uint8_t(dOut_ ^ (1u << output));
    send({msgDOutState, dOut_});
    outputsMoved(tick);
}

// ---------------------------------------------------------------- relays and inputs

void VirtualTestSet::settleRelays(uint64_t tick)
{
    for (RelaySlot& r : relays_) {
        if (!relayMeasures(r, tick)) {
            if (r.model.operated())
                r.model.toggle();
            continue;
        }
        if (const auto v = meter_.value(segment_, r.model.quantity(), tick))
            r.model.settle(*v);
    }
}

uint8_t VirtualTestSet::contactInputs() const
{
    uint8_t bits = externalInputs_;
    for (const RelaySlot& r : relays_)
        if (r.model.contactOn())
            bits |= r.model.inputBit();
    for (const HoldRelaySlot& h : holdRelays_)
        if (h.model.operated())
            bits |= h.model.inputBit(); // a normally open contact
    for (const PowerRelaySlot& p : powerRelays_)
        if (p.model.operated() || p.pulseClosed)
            bits |= p.model.inputBit(); // a normally open contact
    for (const BistableRelaySlot& b : bistableRelays_)
        if (b.model.closed())
            bits |= b.model.inputBit();
    for (const OvercurrentRelaySlot& o : overcurrentRelays_)
        if (o.model.operated())
            bits |= o.model.inputBit(); // a normally open contact
    for (const TimeRelaySlot& t : timeRelays_)
        for (size_t c = 0; c < t.contactOn.size(); ++c)
            if (t.contactOn[c] && t.settings.contacts[c].input >= 1)
                bits |= uint8_t(1u << (t.settings.contacts[c].input - 1));
    return bits;
}

bool VirtualTestSet::relayMeasures(const RelaySlot& r, uint64_t tick) const
{
    if (!r.model.hasMinimumLevel())
        return true;
    const auto level = meter_.value(segment_, r.model.levelQuantity(), tick);
    return level && r.model.measuresAt(*level);
}

void VirtualTestSet::planRelays(uint64_t tick)
{
    for (size_t i = 0; i < relays_.size(); ++i)
        planRelay(i, tick);
    planHoldRelays(tick);
    planPowerRelays(tick);
    planBistableRelays(tick);
    planOvercurrentRelays(tick);
}

void VirtualTestSet::planRelay(size_t index, uint64_t tick, bool justChanged)
{
    RelaySlot& r = relays_[index];
    events_.cancel(r.change);
    const Quantity q = r.model.quantity();
    // Below its minimum level a frequency relay cannot measure: it is held
    // reset, so an operated one drops out after its reset delay.
    const bool measures = relayMeasures(r, tick);
    std::optional<uint64_t> levelChange;
    if (r.model.hasMinimumLevel()) {
        const auto& model = r.model;
        levelChange = meter_.firstChange(segment_, model.levelQuantity(), tick, segmentEnd_,
                                         [&model](double v) { return model.measuresAt(v); });
    }
    const auto value = measures ? meter_.value(segment_, q, tick) : std::optional<double>(0.0);
    if (!value)
        return; // nothing to measure: it keeps its state and any timing in progress
    const bool wants = measures ? r.model.wantsChange(*value) : r.model.operated();
    if (!wants) {
        events_.cancel(r.pending); // the level fell back before the delay ran out
    } else if (!events_.pending(r.pending)) {
        const uint64_t delay = time_.ticksForMs(r.model.changeDelayMs());
        const uint64_t due = tick + (justChanged ? std::max<uint64_t>(delay, 1) : delay);
        r.pending = atTick(due, [this, index, due] { completeRelay(index, due); });
    }
    std::optional<uint64_t> change;
    if (measures)
        change = meter_.firstChange(segment_, q, tick, segmentEnd_,
                                    [&r](double v) { return r.model.wantsChange(v); });
    if (levelChange && (!change || *levelChange < *change))
        change = levelChange;
    if (change)
        r.change = atTick(*change, [this, index, t = *change] {
            relays_[index].change = 0;
            planRelay(index, t);
        });
}

void VirtualTestSet::completeRelay(size_t index, uint64_t tick)
{
    RelaySlot& r = relays_[index];
    r.pending = 0;
    r.model.toggle();
    const uint8_t before = inputs_;
    inputs_ = contactInputs();
    inputsChanged(before, tick);
    coilOfRelayMoved(index, tick);
    planRelay(index, tick, true);
}

void VirtualTestSet::inputsChanged(uint8_t before, uint64_t tick)
{
    if (inputs_ == before)
        return;
    TDInEvent event;
    event.After = inputs_;
    event.Before = before;
    event.Tick = time_.wire(tick);
    event.Snapshot = segment_.snapshotAt(tick);
    const auto bytes = event.bytes();
    send(std::vector<uint8_t>(bytes.begin(), bytes.end()));

    const uint8_t changed = uint8_t(before ^ inputs_);
    if (running() && (changed & stopMask_)) {
        std::vector<uint8_t> m{msgStopped, 0, 0, 0, 0};
        putU32(m.data() + 1, stopRun(tick));
        send(m);
    } else if (run_ == Run::Playing && loaded_ == Loaded::Program && regime_ < program_.size()
               && (changed & program_[regime_].stopMask) && tick > regimeStart_) {
        // Only a change after the regime's first tick ends it: a change on
        // the tick where one regime hands over to the next belongs to the
        // one that is ending anyway, whichever event runs first, and the
        // host's replay of the run draws it the same way.
        events_.cancel(playbackEvent_);
        enterRegime(regime_ + 1, tick);
    }
}

/*
 * Runs a simulated test set behind an FTDI-style port, together with the faults a test can inject
 * into it. Bytes from write() pass through the decoder to handle(); replies go through send(),
 * putOnLine() and deliver() into rx_, where read() and waitReceive() find them. One mutex guards
 * the state shared by host calls and device events. Port and fault calls that depend on timing
 * first run the events already due, so they meet the device as it is at that moment. Private
 * helpers expect the lock to be held and must not call the public methods, which would lock it
 * again.
 */
#include "simulator/VirtualTestSet.h"

#include "common/ByteOrder.h"
#include "device/Protocol.h"
#include "platform/VirtualClock.h"

#include <algorithm>

VirtualTestSet::VirtualTestSet(VirtualClock& clock, SimulatorConfig config)
    : VirtualTestSet(virtualClockScheduler(clock), std::move(config))
{
}

// The initialisers lean on the order of the members in the class: events_ needs scheduler_ before
// it, and decoder_ reads its size from config_, which must already hold the moved configuration.
// The callback given to events_ takes mutex_ itself, so it must not be invoked by code that
// already holds it.
VirtualTestSet::VirtualTestSet(std::unique_ptr<DeviceScheduler> scheduler, SimulatorConfig config)
    : scheduler_(std::move(scheduler)),
      events_(*scheduler_,
              [this] {
                  std::lock_guard<std::mutex> lock(mutex_);
                  events_.runDue(scheduler_->nowUs());
              }),
      config_(std::move(config)),
      decoder_(size_t(config_.uploadMemoryBytes))
{
    // The scheduler may have a thread of its own, so an event that comes due early waits here
    // until the whole device is built.
    std::lock_guard<std::mutex> lock(mutex_);
    const DevicePhysics physics = config_.physics();
    time_ = DeviceTime(scheduler_->nowUs(), physics.timeFactor, config_.tickOffset);
    // A window that converts to 0 ticks is raised to 1, so the meter is given at least one tick to
    // work over.
    meter_ = OutputMeter(physics, uint32_t(std::max<uint64_t>(1, time_.ticksForMs(config_.rmsWindowMs))));
    calibration_ = config_.calibration.bytes();
    meter_.setAppliedDcZero(config_.calibration.DcZeroCode);
    factoryCalibration_ = config_.factoryCalibration.bytes();
    protections_ = config_.protections;
    segment_ = OutputSegment::off(0);
    for (const RelaySettings& r : config_.relays)
        relays_.push_back(RelaySlot{RelayModel(r)});
    for (const TimeRelaySettings& t : config_.timeRelays) {
        TimeRelaySlot slot;
        slot.settings = t;
        timeRelays_.push_back(std::move(slot));
    }
    for (const HoldRelaySettings& h : config_.holdRelays) {
        HoldRelaySlot slot{HoldRelayModel(h)};
        // A hold relay starts in the state its work quantity already calls for. Without a reading,
        // it keeps the state its model was built with.
        if (const auto work = meter_.value(segment_, slot.model.workQuantity(), 0))
            slot.model.settle(*work);
        holdRelays_.push_back(std::move(slot));
    }
    for (const PowerDirectionRelaySettings& p : config_.powerRelays)
        powerRelays_.push_back(PowerRelaySlot{PowerDirectionRelayModel(p), 0, 0, std::nullopt, 0, false});
    for (const BistableRelaySettings& b : config_.bistableRelays)
        bistableRelays_.push_back(BistableRelaySlot{BistableRelayModel(b)});
    for (const OvercurrentRelaySettings& o : config_.overcurrentRelays)
        overcurrentRelays_.push_back(OvercurrentRelaySlot{OvercurrentRelayModel(o, time_.tickUs() / 1e6)});
    // The coils are appended before settling so that they get a starting state too, and behind the
    // configured relays so that those keep their indices. The inputs come last because they are
    // derived from the settled contacts.
    addTimeRelayCoils();
    settleRelays(0);
    inputs_ = contactInputs();
    armIdleKeepAlive();
}

std::unique_ptr<VirtualTestSet> VirtualTestSet::onSystemClock(SimulatorConfig config, bool tracing)
{
    auto device = std::make_unique<VirtualTestSet>(realTimeScheduler(), std::move(config));
    device->setTracing(tracing);
    return device;
}

VirtualTestSet::~VirtualTestSet()
{
    // Joins the real-time worker while every member, the scheduler pointer
    // among them, is still alive: an action running now finishes first.
    scheduler_->stop();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The queue was built on the scheduler, so its events are dropped while the scheduler
        // still exists. Nothing may be scheduled once it is reset below.
        events_.clear();
    }
    scheduler_.reset();
}

// ---------------------------------------------------------------- time

uint64_t VirtualTestSet::now() const
{
    return scheduler_->nowUs();
}

uint64_t VirtualTestSet::tickNow() const
{
    return time_.tickAt(now());
}

// Runs the queued actions directly in the caller's thread, with mutex_ already held. State changed
// before this call is what overdue events will see, so callers choose the order with care.
void VirtualTestSet::catchUp()
{
    events_.runDue(now());
}

// Takes a device tick and converts it to host time, whereas afterMs() counts host milliseconds
// from now.
DeviceEventQueue::Id VirtualTestSet::atTick(uint64_t tick, std::function<void()> action)
{
    return events_.at(time_.usAt(tick), std::move(action));
}

DeviceEventQueue::Id VirtualTestSet::afterMs(uint32_t ms, std::function<void()> action)
{
    // Widened before multiplying: in 32 bits the product would wrap above 4,294,967 ms.
    return events_.at(now() + uint64_t(ms) * 1000, std::move(action));
}

std::vector<uint8_t> VirtualTestSet::withTick(uint8_t type, uint64_t tick) const
{
    // Five bytes: the type, then the tick in its 32-bit wire form from offset 1.
    std::vector<uint8_t> m{type, 0, 0, 0, 0};
    putU32(m.data() + 1, time_.wire(tick));
    return m;
}

// ---------------------------------------------------------------- the line

void VirtualTestSet::send(std::vector<uint8_t> message)
{
    if (!poweredOn_ || silent_ || message.empty())
        return;
    // Recorded whole and before any split, so the trace shows what the device sent even if the
    // port later loses it; deliver() records what really arrived.
    trace_.recordMessage(now(), time_.wire(tickNow()), message);
    // The cut must fall inside the message. With splitAt_ 2, a 5-byte message goes out as 2 bytes
    // and then 3; with splitAt_ 5 it goes out whole, and the split stays armed for a later, longer
    // message.
    const bool split = splitArmed_ && (splitType_ < 0 || splitType_ == message[0]) && splitAt_ > 0
                       && splitAt_ < message.size();
    if (!split) {
        putOnLine(std::move(message), now());
        return;
    }
    splitArmed_ = false;
    std::vector<uint8_t> rest(message.begin() + std::ptrdiff_t(splitAt_), message.end());
    message.resize(splitAt_);
    putOnLine(std::move(message), now());
    putOnLine(std::move(rest), now() + uint64_t(splitDelayMs_) * 1000);
}

void VirtualTestSet::putOnLine(std::vector<uint8_t> bytes, uint64_t dueUs)
{
    // A byte cannot overtake the ones before it on the serial line.
    if (!line_.empty())
        dueUs = std::max(dueUs, line_.back().dueUs);
    // Direct delivery needs an empty line. If the rest of a split message is due at 5000 us, a
    // message sent at 2000 us is also given 5000 and queued behind it.
    if (line_.empty() && dueUs <= now()) {
        deliver(bytes);
        return;
    }
    line_.push_back({dueUs, std::move(bytes)});
    // Each queued chunk has its own event, but one flush delivers all chunks that are due. A later
    // event for the same moment then finds nothing left to do.
    events_.at(dueUs, [this] { flushLine(); });
}

void VirtualTestSet::flushLine()
{
    while (!line_.empty() && line_.front().dueUs <= now()) {
        deliver(line_.front().bytes);
        line_.pop_front();
    }
}

void VirtualTestSet::deliver(const std::vector<uint8_t>& bytes)
{
    if (!open_ || !plugged_ || handleDead_)
        return; // nobody listens: the bytes are lost
    trace_.recordDelivery(now(), time_.wire(tickNow()), bytes);
    rx_.insert(rx_.end(), bytes.begin(), bytes.end());
    // Set after the bytes are in rx_, so a woken waitReceive() finds them there.
    rxEvent_.set();
}

// ---------------------------------------------------------------- port

// What a call on the handle meets before it reaches the device: a closed
// handle is refused as invalid, while an open one whose device went away
// fails as D2XX fails it, with an I/O error, until it is closed and opened.
FtStatus VirtualTestSet::handleStatus() const
{
    if (!open_)
        return FT_INVALID_HANDLE;
    if (!plugged_ || handleDead_)
        return FT_IO_ERROR;
    return FT_OK;
}

FtStatus VirtualTestSet::open()
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!plugged_)
        return FT_DEVICE_NOT_FOUND;
    if (open_)
        return FT_DEVICE_NOT_OPENED; // D2XX refuses a second open of one device
    // Events due before this moment run while the handle still counts as closed, so deliver()
    // drops their bytes instead of handing them to the new session.
    catchUp();
    open_ = true;
    handleDead_ = false;
    rx_.clear();
    return FT_OK;
}

FtStatus VirtualTestSet::close()
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Only a handle that is not open is refused. One that died with an unplug closes normally,
    // which is how the host recovers from it.
    if (!open_)
        return FT_INVALID_HANDLE;
    catchUp();
    open_ = false;
    handleDead_ = false;
    rx_.clear();
    return FT_OK;
}

bool VirtualTestSet::isOpen() const
{
    // Stays true after an unplug until close(), since the handle is still held although its calls
    // fail.
    return locked(open_);
}

FtStatus VirtualTestSet::write(const uint8_t* data, size_t size, size_t* written)
{
    if (written)
        *written = 0;
    std::lock_guard<std::mutex> lock(mutex_);
    if (const FtStatus status = handleStatus(); status != FT_OK)
        return status;
    // The faults are tested after the handle, so a write on a closed or dead handle does not use
    // up a one-time fault. A write failed here never reaches the decoder or the trace.
    if (writesFail_ || failNextWrite_) {
        failNextWrite_ = false;
        return FT_IO_ERROR;
    }
    // failCode_ is an int, so its idle value -1 can match no byte.
    if (failCode_ >= 0 && size > 0 && data[0] == failCode_) {
        failCode_ = -1;
        return FT_IO_ERROR;
    }
    FtStatus status = FT_OK;
    // The allowance runs across writes. After cutWriteAfter(100), a write of 60 passes and leaves
    // 40; the next write of 60 delivers 40 and returns an I/O error. A write that fits exactly
    // passes with the cut still armed at 0, so the next byte written triggers it.
    if (cutArmed_) {
        if (size > cutAfter_) {
            size = cutAfter_;
            cutArmed_ = false;
            status = FT_IO_ERROR;
        } else {
            cutAfter_ -= size;
        }
    }
    // Overdue events come first, so that a command acts on the output and relays as they stand
    // now.
    catchUp();
    // A write cut down to nothing leaves no trace entry, while an empty write that succeeds does.
    if (size > 0 || status == FT_OK)
        trace_.recordWrite(now(), time_.wire(tickNow()), data, size);
    if (written)
        *written = size;
    if (!poweredOn_)
        return status; // the USB side takes the bytes; nobody acts on them
    // Stamped before decoding, so even a piece of a command counts as a sign of life from the
    // host.
    lastHostUs_ = now();
    // One write may complete several commands or none, as the decoder keeps a partial one for the
    // next write. The callback runs with mutex_ held.
    decoder_.feed(data, size, [this](HostCommand&& command) {
        trace_.recordCommand(now(), time_.wire(tickNow()), command);
        handle(command);
    });
    return status;
}

FtStatus VirtualTestSet::read(uint8_t* data, size_t size, size_t* got)
{
    if (got)
        *got = 0;
    std::lock_guard<std::mutex> lock(mutex_);
    if (const FtStatus status = handleStatus(); status != FT_OK)
        return status;
    catchUp();
    // Does not wait for more: with 4 bytes queued and 10 asked for, it returns 4 and FT_OK, so
    // callers must look at got.
    const size_t n = std::min(size, rx_.size());
    std::copy_n(rx_.begin(), n, data);
    rx_.erase(rx_.begin(), rx_.begin() + std::ptrdiff_t(n));
    if (got)
        *got = n;
    return FT_OK;
}

FtStatus VirtualTestSet::queueStatus(size_t* rxBytes)
{
    if (rxBytes)
        *rxBytes = 0;
    std::lock_guard<std::mutex> lock(mutex_);
    if (const FtStatus status = handleStatus(); status != FT_OK)
        return status;
    catchUp();
    if (rxBytes)
        *rxBytes = rx_.size();
    return FT_OK;
}

bool VirtualTestSet::waitReceive(uint32_t timeoutMs)
{
    uint64_t deadline;
    {
        // This lock is released before the wait below, because the device events that bring the
        // bytes need it. The old signal is taken before rx_ is checked, and deliver() runs under
        // the same lock, so a signal for new bytes cannot be lost in between.
        std::lock_guard<std::mutex> lock(mutex_);
        if (!open_ || !plugged_ || handleDead_)
            return false;
        catchUp();
        rxEvent_.tryTake(); // a signal for bytes already read means nothing now
        if (!rx_.empty())
            return true;
        deadline = now() + uint64_t(timeoutMs) * 1000;
    }
    for (;;) {
        // The remaining time is rounded up to whole milliseconds: 1500 us waits 2 ms and 1 us
        // waits 1 ms. It is never 0, so the loop does not spin just before the deadline.
        const uint64_t t = scheduler_->nowUs();
        if (t >= deadline)
            return false;
        // On the VirtualClock this wait is what runs the device's events.
        scheduler_->wait(rxEvent_, uint32_t((deadline - t + 999) / 1000));
        std::lock_guard<std::mutex> lock(mutex_);
        // The port may have been closed or unplugged while the lock was free. A wake-up that
        // brought no bytes goes round again with the time that is left.
        if (!open_ || !plugged_ || handleDead_)
            return false;
        catchUp();
        if (!rx_.empty())
            return true;
    }
}

FtStatus VirtualTestSet::purge()
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (const FtStatus status = handleStatus(); status != FT_OK)
        return status;
    // Drops bytes already received. Chunks still waiting in line_ arrive later.
    rx_.clear();
    return FT_OK;
}

FtStatus VirtualTestSet::resetPort()
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (const FtStatus status = handleStatus(); status != FT_OK)
        return status;
    // Received bytes stay in rx_ and a running output goes on; only the decoder's state is
    // dropped.
    decoder_.reset();
    return FT_OK;
}

FtStatus VirtualTestSet::cyclePort()
{
    return resetPort();
}

uint32_t VirtualTestSet::libraryVersion() const
{
    return 0x00010000;
}

FtStatus VirtualTestSet::deviceInfo(std::string* serialNumber, std::string* description)
{
    // Both strings are emptied before the handle is checked, so a failed call leaves no old text
    // in them.
    if (serialNumber)
        serialNumber->clear();
    if (description)
        description->clear();
    std::lock_guard<std::mutex> lock(mutex_);
    if (const FtStatus status = handleStatus(); status != FT_OK)
        return status;
    if (serialNumber)
        *serialNumber = config_.serialNumber;
    if (description)
        *description = "ZEKT-124";
    return FT_OK;
}

// ---------------------------------------------------------------- inspection

ByteTrace VirtualTestSet::trace() const
{
    return locked(trace_);
}

std::vector<HostCommand> VirtualTestSet::commandsReceived() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<HostCommand> out;
    // Built from the trace, so clearTrace() empties this list as well.
    for (const auto& c : trace_.commands())
        out.push_back(c.command);
    return out;
}

void VirtualTestSet::clearTrace()
{
    std::lock_guard<std::mutex> lock(mutex_);
    trace_.clear();
}

void VirtualTestSet::setTracing(bool on)
{
    std::lock_guard<std::mutex> lock(mutex_);
    trace_.setEnabled(on);
}

uint64_t VirtualTestSet::nowUs() const
{
    // Reads the scheduler's clock and no guarded state, so it takes no lock.
    return scheduler_->nowUs();
}

uint32_t VirtualTestSet::deviceTick() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return time_.wire(tickNow());
}

uint64_t VirtualTestSet::hostUsOfTick(uint32_t tick) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    // The 32-bit wire tick is first turned back into a full device tick, because usAt() works on
    // those.
    return time_.usAt(time_.tickOfWire(tick));
}

uint8_t VirtualTestSet::generationState() const
{
    // Like the other inspection calls, this does not run overdue events: it shows the state left
    // by the last event or call that changed it.
    return locked(genState_);
}

bool VirtualTestSet::outputRunning() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return running();
}

TOutputSnapshot VirtualTestSet::outputNow() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return segment_.snapshotAt(tickNow());
}

double VirtualTestSet::measure(Quantity quantity) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    // A quantity without a reading gives 0.0, the same as a true zero.
    return meter_.value(segment_, quantity, tickNow()).value_or(0.0);
}

uint8_t VirtualTestSet::inputs() const
{
    return locked(inputs_);
}

uint8_t VirtualTestSet::outputs() const
{
    return locked(dOut_);
}

bool VirtualTestSet::relayOperated(size_t index) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Indices past the configured relays reach the level coils of time relays, which share this
    // list. Beyond those the answer is false.
    return index < relays_.size() && relays_[index].model.operated();
}

RelaySettings VirtualTestSet::relaySettings(size_t index) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return index < relays_.size() ? relays_[index].model.settings() : RelaySettings{};
}

TCalibrationRecord VirtualTestSet::storedCalibration() const
{
    // The copy returned by locked() lives until the end of the full expression, so the pointer
    // stays valid while decode() reads it.
    return TCalibrationRecord::decode(locked(calibration_).data());
}

TCalibrationRecord VirtualTestSet::storedFactoryCalibration() const
{
    return TCalibrationRecord::decode(locked(factoryCalibration_).data());
}

std::array<uint8_t, TCalibrationRecord::Size> VirtualTestSet::storedCalibrationBytes() const
{
    return locked(calibration_);
}

std::array<uint8_t, TCalibrationRecord::Size> VirtualTestSet::storedFactoryCalibrationBytes() const
{
    return locked(factoryCalibration_);
}

TProtectionCommand VirtualTestSet::protections() const
{
    return locked(protections_);
}

TDOutProgram VirtualTestSet::dOutProgram() const
{
    return locked(dOutProgram_);
}

std::array<uint8_t, 4> VirtualTestSet::dOutLinks() const
{
    return locked(links_);
}

uint8_t VirtualTestSet::dInStopMask() const
{
    return locked(stopMask_);
}

uint8_t VirtualTestSet::dInStartMask() const
{
    return locked(startMask_);
}

uint8_t VirtualTestSet::watchedInput() const
{
    return locked(watched_);
}

uint8_t VirtualTestSet::auxVoltage() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return config_.auxVoltage;
}

bool VirtualTestSet::soundOn() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return config_.soundOn;
}

bool VirtualTestSet::syncActive() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return config_.syncActive;
}

uint8_t VirtualTestSet::channelSwitchState() const
{
    return locked(channelSwitch_);
}

size_t VirtualTestSet::loadedSampleCount() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return samples_ ? samples_->size() : 0;
}

size_t VirtualTestSet::loadedRegimeCount() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    // program_ counts only while a program is what is loaded; otherwise the answer is 0 whatever
    // it holds.
    return loaded_ == Loaded::Program ? program_.size() : 0;
}

std::vector<VirtualTestSet::UploadedFile> VirtualTestSet::uploadedFiles() const
{
    return locked(files_);
}

// ---------------------------------------------------------------- the world

void VirtualTestSet::setDiscreteInput(int input, bool on)
{
    if (input < 1 || input > 8)
        return;
    std::lock_guard<std::mutex> lock(mutex_);
    catchUp();
    // Input 1 is bit 0, so input 3 gives 0x04.
    const uint8_t bit = uint8_t(1u << (input - 1));
    externalInputs_ = on ? uint8_t(externalInputs_ | bit) : uint8_t(externalInputs_ & ~bit);
    // The outside contact is kept apart from the relays' share, so opening it leaves the input on
    // while a relay still holds it. The old value is saved first because inputsChanged() needs
    // both states.
    const uint8_t before = inputs_;
    inputs_ = contactInputs();
    inputsChanged(before, tickNow());
}

void VirtualTestSet::setRelays(std::vector<RelaySettings> relays)
{
    std::lock_guard<std::mutex> lock(mutex_);
    catchUp();
    // The planned events belong to the old relays and must go before the list is replaced, or they
    // would fire for whichever relay takes the same place.
    for (RelaySlot& r : relays_) {
        events_.cancel(r.pending);
        events_.cancel(r.change);
    }
    relays_.clear();
    for (const RelaySettings& r : relays)
        relays_.push_back(RelaySlot{RelayModel(r)});
    // The clear above also removed the time relays' level coils, so they are added again.
    addTimeRelayCoils();
    const uint64_t tick = tickNow();
    settleRelays(tick);
    // Assigned without inputsChanged(), unlike in setDiscreteInput(), so rewiring is not handled
    // as an input edge. Changes are planned last, from the settled states.
    inputs_ = contactInputs();
    planRelays(tick);
}

void VirtualTestSet::injectMessage(std::vector<uint8_t> bytes)
{
    std::lock_guard<std::mutex> lock(mutex_);
    catchUp();
    // Takes the normal sending path, so silence, a switched-off device or an armed split affects
    // injected bytes too.
    send(std::move(bytes));
}

// ---------------------------------------------------------------- faults

void VirtualTestSet::withholdEchoes(int count)
{
    std::lock_guard<std::mutex> lock(mutex_);
    withheldEchoes_ = std::max(0, count);
}

void VirtualTestSet::withholdEchoesAfter(int passed, int count)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Zero makes the loss begin with the very next echo; the idle value -1 means that none is
    // planned.
    echoesBeforeLoss_ = std::max(0, passed);
    plannedLoss_ = std::max(0, count);
}

void VirtualTestSet::setEchoDelayMs(uint32_t ms)
{
    std::lock_guard<std::mutex> lock(mutex_);
    echoDelayMs_ = ms;
}

void VirtualTestSet::rejectNextLevelChange()
{
    std::lock_guard<std::mutex> lock(mutex_);
    rejectNext_ = true;
}

void VirtualTestSet::setSilent(bool silent)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Messages already due go out under the old setting before the new one applies.
    catchUp();
    silent_ = silent;
}

void VirtualTestSet::splitNextMessage(size_t atByte, uint32_t restDelayMs, int onlyType)
{
    std::lock_guard<std::mutex> lock(mutex_);
    splitArmed_ = true;
    splitAt_ = atByte;
    splitDelayMs_ = restDelayMs;
    splitType_ = onlyType;
}

void VirtualTestSet::switchOff()
{
    std::lock_guard<std::mutex> lock(mutex_);
    catchUp();
    if (!poweredOn_)
        return;
    // Must precede clearing poweredOn_, since send() drops everything once the power is off. For
    // the same reason, nothing sent while stopRun() ends the output reaches the host.
    send({msgDeviceOff});
    poweredOn_ = false;
    stopRun(tickNow());
    events_.cancel(idleKeepAliveEvent_);
    // A half-received command must not swallow the first bytes written after power returns.
    decoder_.reset();
}

void VirtualTestSet::switchOn()
{
    std::lock_guard<std::mutex> lock(mutex_);
    catchUp();
    // Leaves a device that is already on untouched, so its keep-alive is not armed a second time.
    if (poweredOn_)
        return;
    poweredOn_ = true;
    decoder_.reset();
    armIdleKeepAlive();
}

void VirtualTestSet::failNextWriteOf(uint8_t code)
{
    std::lock_guard<std::mutex> lock(mutex_);
    failCode_ = code;
}

void VirtualTestSet::failNextWrite()
{
    std::lock_guard<std::mutex> lock(mutex_);
    failNextWrite_ = true;
}

void VirtualTestSet::setWritesFail(bool fail)
{
    std::lock_guard<std::mutex> lock(mutex_);
    writesFail_ = fail;
}

void VirtualTestSet::cutWriteAfter(size_t bytes)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // A new call replaces what was left of an earlier allowance.
    cutArmed_ = true;
    cutAfter_ = bytes;
}

void VirtualTestSet::setRampReportDelayMs(uint32_t ms)
{
    std::lock_guard<std::mutex> lock(mutex_);
    rampReportDelayMs_ = ms;
}

void VirtualTestSet::unplug()
{
    std::lock_guard<std::mutex> lock(mutex_);
    catchUp();
    plugged_ = false;
    // Marks an open handle dead, so plugging in again does not revive it. Power and any running
    // output are left alone: only the USB side goes away.
    handleDead_ = open_;
    rx_.clear();
}

void VirtualTestSet::plugIn()
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Messages due while unplugged are run, and lost, before the port counts as present.
    // handleDead_ is left for open() or close() to clear.
    catchUp();
    plugged_ = true;
}

void VirtualTestSet::setCalibrationWriteFails(bool fail)
{
    std::lock_guard<std::mutex> lock(mutex_);
    calibrationWriteFails_ = fail;
}

void VirtualTestSet::setModelSupported(bool supported)
{
    std::lock_guard<std::mutex> lock(mutex_);
    config_.modelSupported = supported;
}

// Keeps 7 as 7 but stores 300 as -1, which means no forced result. Cut to a byte, 256 would have
// become 0, the code for success.
void VirtualTestSet::setUploadResult(int result)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // A value that is no byte would wrap into some unrelated result code.
    uploadResult_ = result >= 0 && result <= 0xFF ? result : -1;
}

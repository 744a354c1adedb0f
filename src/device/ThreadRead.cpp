#include "device/ThreadRead.h"

#include "device/DeviceState.h"
#include "device/LinkSender.h"
#include "device/OutputUpdate.h"
#include "device/ProtocolTexts.h"
#include "platform/Clock.h"

#include <algorithm>

namespace {

std::atomic<uint32_t> readerCount{0};

} // namespace

ThreadRead::ThreadRead(FtdiPort& port, LinkSender& sender, DeviceState& state, OutputUpdate& update, Clock& clock,
                       ReaderHost& host)
    : port_(port), sender_(sender), state_(state), update_(update), clock_(clock), host_(host), parser_(state),
      name_(QStringLiteral("ThreadRead") + QString::number(++readerCount))
{
    // The sends are timed on the reader's clock, so that an echo's device
    // time tells which of them it answers.
    update_.setClock(&clock_, &state_.TimeFactor);
}

ThreadRead::~ThreadRead()
{
    if (update_.clock() == &clock_)
        update_.setClock(nullptr);
}

void ThreadRead::terminate()
{
    terminated_ = true;
}

void ThreadRead::run()
{
    while (step()) {
    }
}

bool ThreadRead::step()
{
    if (terminated_)
        return false;

    if (!started_) {
        // Done when the thread starts rather than when it is made: a switch
        // reported by the previous connection means nothing to this one.
        started_ = true;
        state_.ChannelSwitchState = 0;
        lastBytesTick_ = clock_.tickCount();
    }

    // While a message is half read, the wait ends when its silent second is
    // up, so the idle rule drops it on time and not up to a slice late.
    uint32_t slice = waitSliceMs_;
    if (parser_.inMessage()) {
        const uint32_t quiet = clock_.tickCount() - lastBytesTick_;
        slice = quiet >= IdleDropMs ? 0 : std::min(slice, IdleDropMs - quiet);
    }
    const uint32_t waitStart = clock_.tickCount();
    port_.waitReceive(slice);
    if (terminated_)
        return false;

    // Asked after every wait, not only after a signalled one: a port that
    // has failed also ends its waits at once and says nothing, and only a
    // call that returns a status tells the main thread it must recover.
    size_t count = 0;
    const FtStatus queued = port_.queueStatus(&count);
    if (queued != FT_OK) {
        reportFailure(queued, false);
        // A dead port answers at once; without this the loop would spin.
        const uint32_t spent = clock_.tickCount() - waitStart;
        if (spent < slice)
            clock_.sleep(slice - spent);
        dropIfSilent();
        return !terminated_;
    }

    if (count == 0) {
        failing_ = false;
        dropIfSilent();
        return !terminated_;
    }

    // One tick for the whole read: the parser ages a message by its reads.
    const uint32_t tick = clock_.tickCount();
    buffer_.resize(count);
    size_t got = 0;
    const FtStatus read = port_.read(buffer_.data(), count, &got);
    if (read != FT_OK) {
        reportFailure(read, true);
        return !terminated_;
    }
    failing_ = false;
    if (got == 0)
        return !terminated_;

    lastBytesTick_ = tick;
    parser_.feed(buffer_.data(), got, tick, sink_);
    return !terminated_;
}

void ThreadRead::dropIfSilent()
{
    // An empty wait alone never drops a message that is coming in parts;
    // only a whole silent second does.
    if (parser_.inMessage() && clock_.tickCount() - lastBytesTick_ >= IdleDropMs)
        parser_.timeout();
}

void ThreadRead::reportFailure(FtStatus status, bool readFailed)
{
    // The main thread names and recovers the failure from the send path's
    // status, so it must hold the reader's failed call when it looks.
    sender_.FtStatus = status;
    // A port that is gone fails every call; one report starts the recovery,
    // more would only repeat resets on the main thread every slice.
    if (failing_)
        return;
    failing_ = true;
    if (readFailed)
        host_.showBox(QStringLiteral("FT_Read Failed"), MB_ICONERROR);
    host_.onLinkError(status);
}

// ---------------------------------------------------------------- parser sink

void ThreadRead::Sink::handOver(HandlerId id)
{
    reader_.host_.handOver(id, reader_.parser_);
}

FtStatus ThreadRead::Sink::write(const uint8_t* data, size_t size)
{
    // The parser has already decided whether the answer is due (keep-alive
    // only while the test set is ready); the send path must not decide again.
    return reader_.sender_.send(data, size);
}

void ThreadRead::Sink::showBox(const QString& text, uint32_t flags)
{
    reader_.host_.showBox(text, flags);
}

void ThreadRead::Sink::showWriteFailure(const QString& text)
{
    if (reader_.sender_.admitWriteFailureBox())
        reader_.host_.showBox(text, MB_ICONERROR);
}

void ThreadRead::Sink::wakeWriter()
{
    reader_.host_.wakeWriter();
}

void ThreadRead::Sink::stopGenerationTimer()
{
    reader_.host_.stopGenerationTimer();
}

void ThreadRead::Sink::clearUpdateInFlight()
{
    reader_.update_.onCommandRejected();
}

void ThreadRead::Sink::sleep(uint32_t ms)
{
    reader_.clock_.sleep(ms);
}

void ThreadRead::Sink::echoStep(uint8_t echoCode)
{
    // The box names the command that failed, which is the other kind's
    // when AC and DC both waited and the echo sent the other one.
    const OutputUpdate::EchoWrite write = reader_.update_.onEcho(echoCode, reader_.sender_);
    if (write.failed())
        showWriteFailure(writeErrorText(write.code));
}

bool ThreadRead::Sink::echoRepeated(uint8_t echoCode, uint32_t deviceTime)
{
    return reader_.update_.echoRepeated(echoCode, deviceTime);
}

#include "device/LinkSender.h"

#include "device/DeviceState.h"
#include "device/Protocol.h"

LinkSender::LinkSender(FtdiPort& port) : port_(port) {}

::FtStatus LinkSender::writeLocked(const uint8_t* data, size_t size)
{
    size_t written = 0;
    const ::FtStatus status = port_.write(data, size, &written);
    FtStatus = status;
    FtBytesWritten = static_cast<uint32_t>(written);
    if (status == FT_OK) {
        if (writesFailing_) {
            writesFailing_ = false;
            failureBoxShown_ = false;
        }
    } else if (!writesFailing_) {
        writesFailing_ = true;
        if (writeFailureListener_)
            writeFailureListener_(status);
    }
    return status;
}

void LinkSender::setWriteFailureListener(std::function<void(::FtStatus)> listener)
{
    std::lock_guard<std::recursive_mutex> lock(sendLock_);
    writeFailureListener_ = std::move(listener);
}

bool LinkSender::admitWriteFailureBox()
{
    return !failureBoxShown_.exchange(true);
}

void LinkSender::forgetFailures()
{
    std::lock_guard<std::recursive_mutex> lock(sendLock_);
    writesFailing_ = false;
    failureBoxShown_ = false;
}

::FtStatus LinkSender::send(const uint8_t* data, size_t size)
{
    std::lock_guard<std::recursive_mutex> lock(sendLock_);
    return writeLocked(data, size);
}

::FtStatus LinkSender::sendAfterHeader(const uint8_t* header, size_t headerSize, const uint8_t* data, size_t size)
{
    std::lock_guard<std::recursive_mutex> lock(sendLock_);
    writeLocked(header, headerSize);
    return writeLocked(data, size);
}

SendResult LinkSender::sendIfReady(const uint8_t* data, size_t size, const DeviceState& state)
{
    std::lock_guard<std::recursive_mutex> lock(sendLock_);
    if (!state.LinkOpen || !state.DeviceReady)
        return {SendResult::NotSent, FT_OK};
    const ::FtStatus status = writeLocked(data, size);
    return {status == FT_OK ? SendResult::Sent : SendResult::Failed, status};
}

LinkSender::Transaction::Transaction(LinkSender& sender) : sender_(sender), lock_(sender.sendLock_) {}

::FtStatus LinkSender::Transaction::write(const uint8_t* data, size_t size)
{
    return sender_.writeLocked(data, size);
}

LinkSender::Clearing LinkSender::purgeAndReset()
{
    std::lock_guard<std::recursive_mutex> lock(sendLock_);
    Clearing clearing;
    clearing.purge = port_.purge();
    clearing.reset = port_.resetPort();
    FtStatus = clearing.reset != FT_OK ? clearing.reset : clearing.purge;
    return clearing;
}

LinkErrorOutcome LinkSender::onLinkError(::FtStatus failed, const DeviceState& state)
{
    LinkErrorOutcome outcome;
    if (!state.LinkOpen)
        return outcome;
    outcome.acted = true;
    outcome.statusText = linkStatusName(failed);
    if (!state.DeviceReady || failed != FT_IO_ERROR)
        return outcome;

    // No other sender may write into a port that is being reset.
    std::lock_guard<std::recursive_mutex> lock(sendLock_);
    outcome.resetTried = true;
    ::FtStatus last = port_.resetPort();
    FtStatus = last;
    if (last == FT_OK) {
        // The port keeps its baud rate and line format across the reset;
        // a running output must not go on without its host.
        if (state.GenerationState != genIdle) {
            static const uint8_t stop[] = {cmdStop};
            last = writeLocked(stop, sizeof stop);
            if (last == FT_OK)
                outcome.stopSent = true;
            else
                outcome.boxText = writeErrorText(cmdStop);
        }
    } else {
        outcome.cycleTried = true;
        last = port_.cyclePort();
        FtStatus = last;
        outcome.reopened = last == FT_OK;
    }
    outcome.repaint = last == FT_OK;
    return outcome;
}

QString linkStatusName(::FtStatus status)
{
    switch (status) {
    case FT_OK: return {};
    case FT_INVALID_HANDLE: return QStringLiteral("INVALID HANDLE");
    case FT_DEVICE_NOT_FOUND: return QStringLiteral("DEVICE NOT FOUND");
    case FT_DEVICE_NOT_OPENED: return QStringLiteral("DEVICE NOT OPENED");
    case FT_IO_ERROR: return QStringLiteral("IO ERROR");
    case FT_INSUFFICIENT_RESOURCES: return QStringLiteral("INSUFFICIENT RESOURCES");
    case FT_INVALID_PARAMETER: return QStringLiteral("INVALID PARAMETER");
    case FT_INVALID_BAUD_RATE: return QStringLiteral("INVALID BAUD RATE");
    case FT_DEVICE_NOT_OPENED_FOR_ERASE: return QStringLiteral("DEVICE NOT OPENED FOR ERASE");
    case FT_DEVICE_NOT_OPENED_FOR_WRITE: return QStringLiteral("DEVICE NOT OPENED FOR WRITE");
    case FT_FAILED_TO_WRITE_DEVICE: return QStringLiteral("FAILED TO WRITE DEVICE");
    case FT_EEPROM_READ_FAILED: return QStringLiteral("EEPROM READ FAILED");
    case FT_EEPROM_WRITE_FAILED: return QStringLiteral("EEPROM WRITE FAILED");
    case FT_EEPROM_ERASE_FAILED: return QStringLiteral("EEPROM ERASE FAILED");
    case FT_EEPROM_NOT_PRESENT: return QStringLiteral("EEPROM NOT PRESENT");
    case FT_EEPROM_NOT_PROGRAMMED: return QStringLiteral("EEPROM NOT PROGRAMMED");
    case FT_INVALID_ARGS: return QStringLiteral("INVALID ARGS");
    case FT_NOT_SUPPORTED: return QStringLiteral("NOT SUPPORTED");
    default: return QStringLiteral("ERROR");
    }
}

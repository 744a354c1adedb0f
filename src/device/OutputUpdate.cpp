#include "device/OutputUpdate.h"
#include "device/Protocol.h"

#include <vector>

OutputUpdate::Result OutputUpdate::sendAc(uint8_t code, const TOutputBlock& block, CommandSender& sender, bool withHeader)
{
    std::lock_guard<std::mutex> lock(mutex_);
    outputBlock_ = block;
    const auto bytes = outputBlock_.bytes();
    return send(code, bytes.data(), bytes.size(), sender, withHeader);
}

OutputUpdate::Result OutputUpdate::sendDc(const TDcBlock& block, CommandSender& sender, bool withHeader)
{
    std::lock_guard<std::mutex> lock(mutex_);
    dcBlock_ = block;
    const auto bytes = dcBlock_.bytes();
    return send(cmdUpdateDc, bytes.data(), bytes.size(), sender, withHeader);
}

OutputUpdate::Result OutputUpdate::send(uint8_t code, const uint8_t* payload, size_t size, CommandSender& sender, bool withHeader)
{
    if (withHeader) {
        const auto header = amplitudeUpdateHeader();
        if (sender.send(header.data(), header.size()) != FT_OK)
            return Result::WriteFailed;
    }
    if (updateInFlight_) {
        updatePending_ = true;
        return Result::Queued;
    }
    std::vector<uint8_t> command{code};
    command.insert(command.end(), payload, payload + size);
    if (sender.send(command.data(), command.size()) != FT_OK)
        return Result::WriteFailed;
    updateInFlight_ = true;
    // The newest block has gone out itself: nothing is left for the echo to
    // send, or an AC increment would be applied twice.
    updatePending_ = false;
    return Result::Sent;
}

FtStatus OutputUpdate::onEcho(uint8_t echoCode, CommandSender& sender)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!updatePending_) {
        updateInFlight_ = false;
        return FT_OK;
    }
    updatePending_ = false;
    std::vector<uint8_t> command{echoCode};
    if (echoCode == msgDcUpdated)
        dcBlock_.append(command);
    else
        outputBlock_.append(command);
    const FtStatus status = sender.send(command.data(), command.size());
    updateInFlight_ = status == FT_OK;
    return status;
}

void OutputUpdate::clearFlags()
{
    std::lock_guard<std::mutex> lock(mutex_);
    updateInFlight_ = false;
    updatePending_ = false;
}

void OutputUpdate::clearInFlight()
{
    std::lock_guard<std::mutex> lock(mutex_);
    updateInFlight_ = false;
}

void OutputUpdate::setOutputBlock(const TOutputBlock& block)
{
    std::lock_guard<std::mutex> lock(mutex_);
    outputBlock_ = block;
}

void OutputUpdate::setDcBlock(const TDcBlock& block)
{
    std::lock_guard<std::mutex> lock(mutex_);
    dcBlock_ = block;
}

TOutputBlock OutputUpdate::outputBlock() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return outputBlock_;
}

TDcBlock OutputUpdate::dcBlock() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return dcBlock_;
}

bool OutputUpdate::inFlight() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return updateInFlight_;
}

bool OutputUpdate::pending() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return updatePending_;
}

OutputUpdate& outputUpdate()
{
    static OutputUpdate update;
    return update;
}

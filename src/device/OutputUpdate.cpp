#include "device/OutputUpdate.h"
#include "device/Protocol.h"

#include <vector>

OutputUpdate::Result OutputUpdate::sendAc(uint8_t code, const TOutputBlock& block, CommandSender& sender, bool withHeader,
                                          Attempt attempt)
{
    std::lock_guard<std::mutex> lock(mutex_);
    outputBlock_ = block;
    const auto bytes = outputBlock_.bytes();
    return send(code, bytes.data(), bytes.size(), sender, withHeader, attempt);
}

OutputUpdate::Result OutputUpdate::sendDc(const TDcBlock& block, CommandSender& sender, bool withHeader, Attempt attempt)
{
    std::lock_guard<std::mutex> lock(mutex_);
    dcBlock_ = block;
    const auto bytes = dcBlock_.bytes();
    return send(cmdUpdateDc, bytes.data(), bytes.size(), sender, withHeader, attempt);
}

OutputUpdate::Result OutputUpdate::send(uint8_t code, const uint8_t* payload, size_t size, CommandSender& sender,
                                        bool withHeader, Attempt attempt)
{
    const bool dc = code == cmdUpdateDc;
    const auto header = amplitudeUpdateHeader();
    if (updateInFlight_) {
        if (withHeader)
            sender.send(header.data(), header.size()); // its status is not looked at
        if (dc) {
            pendingDc_ = true;
        } else {
            pendingAc_ = true;
            pendingAcCode_ = code;
        }
        updatePending_ = true;
        return Result::Queued;
    }
    std::vector<uint8_t> command{code};
    command.insert(command.end(), payload, payload + size);
    const FtStatus status = withHeader
                                ? sender.sendAfterHeader(header.data(), header.size(), command.data(), command.size())
                                : sender.send(command.data(), command.size());
    if (status != FT_OK)
        return Result::WriteFailed;
    updateInFlight_ = true;
    if (attempt == Attempt::New)
        ++unconfirmed_;
    // The newest block of this kind has gone out itself: nothing of it is
    // left for the echo to send, or an AC increment would be applied twice.
    // A change of the other kind that still waits stays waiting.
    (dc ? pendingDc_ : pendingAc_) = false;
    updatePending_ = pendingAc_ || pendingDc_;
    return Result::Sent;
}

OutputUpdate::EchoWrite OutputUpdate::onEcho(uint8_t echoCode, CommandSender& sender)
{
    std::lock_guard<std::mutex> lock(mutex_);
    const bool repeated = unconfirmed_ == 0;
    if (!repeated)
        --unconfirmed_;
    if (!updatePending_) {
        updateInFlight_ = false;
        return {0, FT_OK, repeated};
    }
    // The echoed kind first (with the echo's own code for AC); the other
    // kind, when it also waits, goes out with the next echo.
    const bool echoDc = echoCode == msgDcUpdated;
    const bool sendDc = echoDc ? pendingDc_ : !pendingAc_;
    std::vector<uint8_t> command;
    if (sendDc) {
        command.push_back(cmdUpdateDc);
        dcBlock_.append(command);
        pendingDc_ = false;
    } else {
        command.push_back(echoDc ? (pendingAcCode_ ? pendingAcCode_ : cmdUpdateAc) : echoCode);
        outputBlock_.append(command);
        pendingAc_ = false;
    }
    const FtStatus status = sender.send(command.data(), command.size());
    if (status != FT_OK) {
        // The link has failed: nothing more is sent from the echoes.
        pendingAc_ = pendingDc_ = false;
    }
    updatePending_ = pendingAc_ || pendingDc_;
    updateInFlight_ = status == FT_OK;
    // The deferred block is an update of its own, confirmed by its own echo.
    if (status == FT_OK)
        ++unconfirmed_;
    return {command[0], status, repeated};
}

void OutputUpdate::clearFlags()
{
    std::lock_guard<std::mutex> lock(mutex_);
    updateInFlight_ = false;
    updatePending_ = false;
    pendingAc_ = false;
    pendingDc_ = false;
    unconfirmed_ = 0;
}

void OutputUpdate::clearInFlight()
{
    std::lock_guard<std::mutex> lock(mutex_);
    updateInFlight_ = false;
}

void OutputUpdate::onCommandRejected()
{
    std::lock_guard<std::mutex> lock(mutex_);
    updateInFlight_ = false;
    if (unconfirmed_ > 0)
        --unconfirmed_;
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

bool OutputUpdate::acPending() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return pendingAc_;
}

bool OutputUpdate::dcPending() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return pendingDc_;
}

OutputUpdate& outputUpdate()
{
    static OutputUpdate update;
    return update;
}

#include "device/OutputUpdate.h"
#include "device/Protocol.h"
#include "platform/Clock.h"

#include <cmath>
#include <limits>
#include <vector>

namespace {

// More commands than this unanswered: the oldest are long lost.
constexpr size_t MaxUnanswered = 64;

} // namespace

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
    // A repeat that carries a level which waited behind the one in flight
    // is that level's first command.
    written(code, attempt == Attempt::New || (dc ? pendingDc_ : pendingAc_));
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
    if (!updatePending_) {
        updateInFlight_ = false;
        return {0, FT_OK};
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
        written(command[0], true);
    return {command[0], status};
}

void OutputUpdate::written(uint8_t code, bool newLevel)
{
    if (newLevel)
        ++lastLevel_;
    unanswered_.push_back({code, lastLevel_, clock_ ? clock_->tickCount() : 0});
    if (unanswered_.size() > MaxUnanswered)
        unanswered_.pop_front();
}

bool OutputUpdate::echoRepeated(uint8_t echoCode, uint32_t deviceTime)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // The echo's type is the code of the command it answers.
    size_t answered = unanswered_.size();
    double closest = std::numeric_limits<double>::infinity();
    const double tickMs = 0.1 * (timeFactor_ ? timeFactor_->load() : 1.0);
    for (size_t i = 0; i < unanswered_.size(); ++i) {
        const Unanswered& u = unanswered_[i];
        if (u.code != echoCode)
            continue;
        if (!anchored_ || !clock_) {
            answered = i;
            break;
        }
        const double sinceAnchor = double(int32_t(deviceTime - anchorDeviceTick_)) * tickMs;
        const double miss = std::fabs(sinceAnchor - double(int32_t(u.sentMs - anchorSentMs_)));
        if (miss < closest) {
            closest = miss;
            answered = i;
        }
    }
    // Nothing unanswered carries its code: the run that sent it was
    // forgotten, or its command was refused.
    if (answered == unanswered_.size())
        return true;
    const Unanswered u = unanswered_[answered];
    // The commands before it will not be answered any more: their echoes
    // would have come first.
    unanswered_.erase(unanswered_.begin(), unanswered_.begin() + long(answered) + 1);
    anchored_ = true;
    anchorDeviceTick_ = deviceTime;
    anchorSentMs_ = u.sentMs;
    if (u.level <= confirmedLevel_)
        return true;
    confirmedLevel_ = u.level;
    return false;
}

void OutputUpdate::setClock(Clock* clock, const std::atomic<double>* timeFactor)
{
    std::lock_guard<std::mutex> lock(mutex_);
    clock_ = clock;
    timeFactor_ = timeFactor;
    anchored_ = false;
}

Clock* OutputUpdate::clock() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return clock_;
}

void OutputUpdate::clearFlags()
{
    std::lock_guard<std::mutex> lock(mutex_);
    updateInFlight_ = false;
    updatePending_ = false;
    pendingAc_ = false;
    pendingDc_ = false;
    // Commands of the run before are not answered into this one. The last
    // echo stays the measure: host and test set keep their clocks.
    unanswered_.clear();
    confirmedLevel_ = lastLevel_;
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
    // The refusal answers the oldest command still unanswered.
    if (!unanswered_.empty())
        unanswered_.pop_front();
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

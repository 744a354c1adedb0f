#include "device/ThreadWrite.h"

#include "device/CommandBytes.h"
#include "device/DeviceState.h"
#include "device/DiscreteCommands.h"
#include "device/LinkSender.h"
#include "device/Protocol.h"
#include "platform/Clock.h"

#include <vector>

namespace {

std::atomic<uint32_t> writerCount{0};

} // namespace

ThreadWrite::ThreadWrite(LinkSender& sender, DeviceState& state, const DiscreteConfig& discrete, Clock& clock,
                         WriterHost& host)
    : sender_(sender), state_(state), discrete_(discrete), clock_(clock), host_(host),
      name_(QStringLiteral("ThreadWrite") + QString::number(++writerCount))
{
}

void ThreadWrite::wake()
{
    wakeEvent_.set();
}

void ThreadWrite::terminate()
{
    terminated_ = true;
    terminateEvent_.set();
    wakeEvent_.set();
}

bool ThreadWrite::onCalibrationTimer(bool calibrationArrived)
{
    if (calibrationArrived || !state_.LinkOpen || !state_.DeviceReady)
        return false;
    wake();
    return true;
}

void ThreadWrite::run()
{
    while (step()) {
    }
}

bool ThreadWrite::step()
{
    if (terminated_)
        return false;

    if (phase_ == Phase::Polling) {
        if (state_.LinkOpen && !state_.DeviceReady) {
            poll();
            return !terminated_;
        }
        phase_ = Phase::Initialising;
    }

    if (phase_ == Phase::Initialising) {
        if (state_.LinkOpen && state_.DeviceReady) {
            SendInitSequence();
            host_.enableCalibrationTimer();
        }
        phase_ = Phase::Waiting;
        return !terminated_;
    }

    // Suspended: a wake-up (kept if it came during the pass) starts the next
    // pass from polling, which passes straight on while the test set is ready.
    if (clock_.wait(wakeEvent_, waitSliceMs_))
        phase_ = Phase::Polling;
    return !terminated_;
}

void ThreadWrite::poll()
{
    // Only the link need be open: this is how the writer finds out whether
    // the test set is there. A failed poll is not shown; the next follows.
    // Under a model that said it is not supported, the poll is the
    // identification: its answer tells when a supported model is there.
    if (state_.ModelNotSupported) {
        state_.IdentificationPending = true;
        command_[0] = cmdIdentify;
    } else {
        command_[0] = cmdPoll;
    }
    sender_.send(command_, 1);
    if (!state_.DeviceReady && !terminated_)
        clock_.wait(terminateEvent_, PollIntervalMs);
}

void ThreadWrite::sendStep(const uint8_t* data, size_t size, const QString& failureText)
{
    // While the port keeps failing, the sequence (and its repetition every
    // 2 s) would raise a box per command: one stands for them all.
    if (sender_.sendIfReady(data, size, state_).failed() && sender_.admitWriteFailureBox())
        host_.showErrorBox(failureText);
}

void ThreadWrite::SendInitSequence()
{
    command_[0] = cmdQueryConfiguration;
    sendStep(command_, 1, writeErrorText(cmdQueryConfiguration));

    command_[0] = cmdPoll;
    sendStep(command_, 1, writeErrorText(cmdPoll) + QStringLiteral(" №2"));

    // Set before the command goes out: the answer may be parsed before the
    // write call returns, and it is only acted on while this is set.
    state_.IdentificationPending = true;
    command_[0] = cmdIdentify;
    sendStep(command_, 1, writeErrorText(cmdIdentify) + QStringLiteral(" test"));

    const TProtectionCommand protection = state_.protectionCommand();
    if (protection.anySet()) {
        const auto bytes = protection.bytes();
        sendStep(bytes.data(), bytes.size(), writeErrorText(cmdSetProtections));
    } else {
        command_[0] = cmdQueryProtections;
        sendStep(command_, 1, writeErrorText(cmdQueryProtections));
    }

    const auto calibration = calibrationReadCommand(cmdCalibration);
    sendStep(calibration.data(), calibration.size(), writeErrorText(cmdCalibration));

    command_[0] = cmdQueryDIn;
    sendStep(command_, 1, writeErrorText(cmdQueryDIn) + QStringLiteral(" test"));

    const std::vector<uint8_t> dOut = discrete_.dOutCommand();
    sendStep(dOut.data(), dOut.size(), writingFailedText(cmdSetDOut));
    host_.dOutStatesSent();
    const std::vector<uint8_t> links = discrete_.dOutLinksCommand();
    sendStep(links.data(), links.size(), writingFailedText(cmdSetDOutLinks));
    const std::vector<uint8_t> program = discrete_.dOutProgramCommand();
    sendStep(program.data(), program.size(), writingFailedText(cmdSetDOutProgram));
    const std::vector<uint8_t> stopMask = discrete_.dInStopMaskCommand();
    sendStep(stopMask.data(), stopMask.size(), writingFailedText(cmdSetDInStopMask));
    const std::vector<uint8_t> startMask = discrete_.dInStartMaskCommand();
    sendStep(startMask.data(), startMask.size(), writingFailedText(cmdSetDInStartMask));

    ++sequences_;
}

#include "app/ManualOutput.h"

#include "common/OutputCodes.h"
#include "device/DeviceState.h"
#include "device/LinkSender.h"
#include "device/OutputUpdate.h"
#include "device/Protocol.h"

ManualOutput::ManualOutput(DeviceState& state, OutputUpdate& update, int module)
    : state_(state), update_(&update), module_(module)
{
}

ManualOutput::ManualOutput(int module) : ManualOutput(deviceState(), outputUpdate(), module) {}

TOutputBlock ManualOutput::acBlock(const uint32_t codes[6], const DeviceState& state)
{
    TOutputBlock block;
    const double timeFactor = state.TimeFactor;
    for (int ch = 0; ch < 2; ++ch) {
        block.Amplitude[ch] = calibratedWord(codes[ch], state.AmplitudeCoef[ch]);
        block.Phase[ch] = addPhase(codes[2 + ch], state.PhaseCorrectionCode[ch]);
        block.Frequency[ch] = calibratedWord(codes[4 + ch], timeFactor);
    }
    return block;
}

TDcBlock ManualOutput::dcBlock(const int dcPosition[2], const DeviceState& state)
{
    TDcBlock block;
    for (int ch = 0; ch < 2; ++ch) {
        const double value = -dcPosition[ch] / DcSliderScale[ch];
        block.Word[ch] = dcWord(value, state.PeakValue[ch], state.AmplitudeCoef[ch]);
    }
    return block;
}

uint8_t ManualOutput::startCode(int mode)
{
    return mode == Dc ? cmdStartDc : mode == AcDc ? cmdStartAcDc : cmdStartAc;
}

std::vector<uint8_t> ManualOutput::startCommand(int mode, const Levels& levels, const DeviceState& state)
{
    return startCommand(mode, levels.codes, dcBlock(levels.dcPosition, state), state);
}

std::vector<uint8_t> ManualOutput::startCommand(int mode, const uint32_t codes[6], const TDcBlock& dc,
                                                const DeviceState& state)
{
    std::vector<uint8_t> command{startCode(mode)};
    if (mode != Dc)
        acBlock(codes, state).append(command);
    if (mode != Ac)
        dc.append(command);
    return command;
}

ManualOutput::Result ManualOutput::fail(uint8_t code)
{
    error_ = writeErrorText(code);
    return Result::Failed;
}

ManualOutput::Result ManualOutput::failUpdate()
{
    // Either kind of update names both codes: the box has always read so,
    // whichever of the two was being written.
    error_ = QStringLiteral("Error: FT_Write 0xF6/0xF7");
    return Result::Failed;
}

ManualOutput::Result ManualOutput::start(int mode, const Levels& levels)
{
    return start(mode, levels.codes, dcBlock(levels.dcPosition, state_));
}

ManualOutput::Result ManualOutput::start(int mode, const uint32_t codes[6], const TDcBlock& dc)
{
    if (!state_.linkReady() || !sender_)
        return Result::NotReady;
    update_->clearFlags();
    state_.ActiveTestMode = module_;
    const std::vector<uint8_t> command = startCommand(mode, codes, dc, state_);
    // The blocks in force are the ones started, so that a deferred update
    // and the phase increments begin from them.
    if (mode != Dc) {
        const TOutputBlock block = acBlock(codes, state_);
        update_->setOutputBlock(block);
        update_->setSentPhase(0, static_cast<int32_t>(block.Phase[0]));
        update_->setSentPhase(1, static_cast<int32_t>(block.Phase[1]));
    }
    if (mode != Ac)
        update_->setDcBlock(dc);
    // Code and blocks in one write: a failure can leave no stray code byte
    // in the test set's parser.
    if (sender_->send(command.data(), command.size()) != FT_OK) {
        // Nothing started: no module's run is going on.
        state_.ActiveTestMode = 0;
        return fail(command[0]);
    }
    return Result::Sent;
}

ManualOutput::Result ManualOutput::stop()
{
    if (!state_.linkReady() || !sender_)
        return Result::NotReady;
    const uint8_t command = cmdStop;
    if (sender_->send(&command, 1) != FT_OK)
        return fail(cmdStop);
    return Result::Sent;
}

ManualOutput::Result ManualOutput::sendUpdate(int kind, const Levels& levels)
{
    if (kind == 1)
        return sendDcUpdate(dcBlock(levels.dcPosition, state_));
    return sendAcUpdate(levels.codes);
}

ManualOutput::Result ManualOutput::sendDcUpdate(const TDcBlock& block)
{
    if (state_.GenerationState == genIdle)
        return Result::Idle;
    if (!state_.linkReady() || !sender_) {
        update_->setDcBlock(block);
        return Result::NotReady;
    }
    const OutputUpdate::Result sent = update_->sendDc(block, *sender_);
    if (sent == OutputUpdate::Result::WriteFailed)
        return failUpdate();
    return sent == OutputUpdate::Result::Queued ? Result::Queued : Result::Sent;
}

ManualOutput::Result ManualOutput::sendAcUpdate(const uint32_t codes[6])
{
    if (state_.GenerationState == genIdle)
        return Result::Idle;
    const TOutputBlock wanted = acBlock(codes, state_);
    // The phase words become increments from what the test set will
    // hold; a block that still waits takes this change on top of its own.
    const int32_t before[2] = {update_->sentPhase(0), update_->sentPhase(1)};
    bool merged = false;
    auto build = [&](TOutputBlock& block, bool acPending) {
        merged = acPending;
        for (int ch = 0; ch < 2; ++ch) {
            const uint32_t delta = wanted.Phase[ch] - static_cast<uint32_t>(update_->sentPhase(ch));
            block.Phase[ch] = acPending ? block.Phase[ch] + delta : delta;
            update_->setSentPhase(ch, static_cast<int32_t>(wanted.Phase[ch]));
            block.Amplitude[ch] = wanted.Amplitude[ch];
            block.Frequency[ch] = wanted.Frequency[ch];
        }
    };
    // A block that reached nobody leaves the test set at the phase it
    // held before, so the next change is an increment from there. (A
    // block that still waits keeps its increments, and the phase with
    // them, for the write that takes it.)
    auto unsent = [&](TOutputBlock&, bool) {
        if (!merged) {
            update_->setSentPhase(0, before[0]);
            update_->setSentPhase(1, before[1]);
        }
    };
    if (!state_.linkReady() || !sender_) {
        // The global still holds the newest output; nothing is written.
        update_->withOutputBlock([&](TOutputBlock& block, bool) { build(block, false); });
        update_->withOutputBlock(unsent);
        return Result::NotReady;
    }
    const OutputUpdate::Result sent = update_->updateAc(cmdUpdateAc, *sender_, build);
    if (sent == OutputUpdate::Result::WriteFailed) {
        update_->withOutputBlock(unsent);
        return failUpdate();
    }
    return sent == OutputUpdate::Result::Queued ? Result::Queued : Result::Sent;
}

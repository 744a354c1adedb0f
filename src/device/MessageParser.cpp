#include "device/MessageParser.h"

#include "common/CodePages.h"
#include "device/DeviceConfig.h"
#include "device/DeviceState.h"
#include "device/Protocol.h"
#include "device/ProtocolTexts.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint8_t KeepAliveByte = cmdKeepAlive;
constexpr uint32_t IdentificationLength = 17;
constexpr uint32_t CalibrationRecordLength = 2 + 512;
constexpr uint32_t DcEchoDelayMs = 10;

// Multi-byte fields are filled byte by byte as their bytes arrive, so a
// message split anywhere assembles the same value.
inline void setByte(uint32_t& value, uint32_t index, uint8_t byte)
{
    const uint32_t shift = 8 * index;
    value = (value & ~(0xFFu << shift)) | (uint32_t(byte) << shift);
}

// The catalogue is searched entry by entry; once per message that is a
// noticeable part of the parse, so the lengths are tabled once.
const std::array<uint16_t, 256>& messageLengths()
{
    static const std::array<uint16_t, 256> table = [] {
        std::array<uint16_t, 256> t{};
        for (int type = 0; type < 256; ++type)
            t[size_t(type)] = uint16_t(fixedMessageLength(uint8_t(type)));
        return t;
    }();
    return table;
}

} // namespace

const char* handlerName(HandlerId id)
{
    switch (id) {
    case HandlerId::OnDOutState: return "OnDOutState";
    case HandlerId::OnPlaybackStarted: return "OnPlaybackStarted";
    case HandlerId::DecodeCalibrationBlock: return "DecodeCalibrationBlock";
    case HandlerId::ShowCalibrationLoadedHint: return "ShowCalibrationLoadedHint";
    case HandlerId::CalibrationSaved: return "CalibrationSaved";
    case HandlerId::ShowStatusText: return "ShowStatusText";
    case HandlerId::ShowGenerationTime: return "ShowGenerationTime";
    case HandlerId::OnGenerationStopped: return "OnGenerationStopped";
    case HandlerId::OnPlaybackEnded: return "OnPlaybackEnded";
    case HandlerId::OnDInEvent: return "OnDInEvent";
    case HandlerId::BroadcastSyncState: return "BroadcastSyncState";
    case HandlerId::UpdateDeviceMenus: return "UpdateDeviceMenus";
    case HandlerId::ShowSoundState: return "ShowSoundState";
    case HandlerId::BroadcastMainsFrequency: return "BroadcastMainsFrequency";
    case HandlerId::ShowProtectionMasks: return "ShowProtectionMasks";
    case HandlerId::ApplyDeviceConfiguration: return "ApplyDeviceConfiguration";
    case HandlerId::ShowServiceCommands: return "ShowServiceCommands";
    case HandlerId::OnChannelSwitched: return "OnChannelSwitched";
    case HandlerId::ShowAuxVoltage: return "ShowAuxVoltage";
    case HandlerId::OnAuxApplied: return "OnAuxApplied";
    case HandlerId::OnDInState: return "OnDInState";
    case HandlerId::OnOutputApplied: return "OnOutputApplied";
    case HandlerId::StartGenerationTimer: return "StartGenerationTimer";
    case HandlerId::OnGenerationStarted: return "OnGenerationStarted";
    case HandlerId::OnRampProgress: return "OnRampProgress";
    }
    return "?";
}

MessageParser::MessageParser(DeviceState& state)
    : state_(state)
    , lengths_(messageLengths().data())
{
}

void MessageParser::timeout()
{
    position_ = 0;
}

void MessageParser::feed(const uint8_t* data, size_t size, uint32_t tick, ParserSink& sink)
{
    // Every byte of one read carries the read's tick, so the age of a message
    // begun in an earlier read needs checking once per read. The difference
    // is taken in 32 bits so the wrap of the tick count does no harm.
    if (size != 0 && position_ != 0 && uint32_t(tick - startTick_) > MessageTimeoutMs)
        position_ = 0;

    size_t i = 0;
    while (i < size) {
        if (position_ == 0) {
            if (!startMessage(data[i++], tick, sink)) {
                discarded_ += size - i;
                return;
            }
        } else if (uint8_t* store = rawField()) {
            // Bytes that are only kept (the snapshot, the calibration record)
            // are taken as a block rather than one by one.
            const size_t n = std::min<size_t>(length_ - position_, size - i);
            std::memcpy(store, data + i, n);
            position_ += uint32_t(n);
            i += n;
            if (position_ == length_) {
                position_ = 0;
                finishMessage(sink);
            }
        } else {
            continueMessage(data[i++], sink);
        }
    }
}

uint8_t* MessageParser::rawField()
{
    if (type_ == msgDInEvent && position_ >= 7)
        return snapshotBytes_ + (position_ - 7);
    if ((type_ == msgCalibration || type_ == msgFactoryCalibration) && position_ >= 2)
        return CalibrationBuffer.data() + (position_ - 2);
    return nullptr;
}

void MessageParser::writeOwnCommand(const uint8_t* code, ParserSink& sink)
{
    if (sink.write(code, 1) != FT_OK)
        sink.showWriteFailure(writeErrorText(*code));
}

bool MessageParser::startMessage(uint8_t type, uint32_t tick, ParserSink& sink)
{
    type_ = type;
    startTick_ = tick;
    length_ = lengths_[type];

    switch (type) {
    case msgModelNotSupported:
        if (state_.IdentificationPending) {
            state_.DeviceReady = false;
            state_.IdentificationPending = false;
            // The writer asks again once a second and the answer stays the
            // same: the user hears of it once per connection.
            if (state_.ModelNotSupported.exchange(true))
                break;
            sink.wakeWriter();
            // Nothing of what the test set reported so far may be offered.
            state_.AuxDcPresent = false;
            state_.SyncCapable = false;
            state_.SyncActive = false;
            StatusText.clear();
            sink.handOver(HandlerId::ShowStatusText);
            sink.handOver(HandlerId::BroadcastSyncState);
            sink.handOver(HandlerId::UpdateDeviceMenus);
            sink.showBox(protocolTexts()->OldDevice, MB_ICONEXCLAMATION);
        }
        break;
    case msgIdentification:
        // The 16 identification bytes follow only when asked for.
        length_ = state_.IdentificationPending ? IdentificationLength : 1;
        break;
    case msgSamplesStarted:
    case msgProgramStarted:
        state_.OutputStartTick = tick;
        state_.GenerationStartTick = tick;
        state_.LifeSignTick = tick;
        sink.handOver(HandlerId::OnPlaybackStarted);
        break;
    case msgCalibration:
    case msgFactoryCalibration:
        length_ = 2; // the sub-code decides whether the record follows
        break;
    case msgStopped:
        StatusText = protocolTexts()->Standby;
        sink.handOver(HandlerId::ShowStatusText);
        break;
    case msgTimeProtection:
        writeOwnCommand(&StopByte, sink);
        sink.stopGenerationTimer();
        sink.showBox(protocolTexts()->StopByTime, MB_ICONEXCLAMATION);
        break;
    case msgStatus:
        // An unsupported model answers polls too, but is not usable.
        if (!state_.ModelNotSupported)
            state_.DeviceReady = true;
        break;
    case msgCpuNoise:
        sink.showBox(protocolTexts()->ImpulseNoise, MB_ICONEXCLAMATION);
        break;
    case msgCommandRejected:
        sink.clearUpdateInFlight();
        sink.showBox(protocolTexts()->CommandFailed, MB_ICONERROR);
        break;
    case msgDeviceOff:
        // Whatever follows in this read was sent by a test set going down.
        state_.DeviceReady = false;
        sink.wakeWriter();
        state_.AuxDcPresent = false;
        state_.SyncCapable = false;
        state_.SyncActive = false;
        StatusText = protocolTexts()->DOROff;
        sink.handOver(HandlerId::ShowStatusText);
        sink.handOver(HandlerId::OnGenerationStopped);
        sink.handOver(HandlerId::BroadcastSyncState);
        sink.handOver(HandlerId::UpdateDeviceMenus);
        return false;
    case msgKeepAlive:
        state_.LifeSignTick = tick;
        // Before the device is ready the link is still being set up; an
        // answer then could stop nothing and would only disturb polling.
        if (state_.DeviceReady)
            writeOwnCommand(state_.GenerationState != genIdle ? &KeepAliveByte : &StopByte, sink);
        break;
    case msgSoundOff:
    case msgSoundOn:
        state_.SoundActive = type == msgSoundOn;
        sink.handOver(HandlerId::ShowSoundState);
        break;
    case msgAmplifierFailure:
        sink.handOver(HandlerId::OnGenerationStopped);
        sink.showBox(protocolTexts()->VoltageAmplifierFailure, MB_TASKMODAL | MB_ICONERROR);
        StatusText = protocolTexts()->Standby;
        sink.handOver(HandlerId::ShowStatusText);
        break;
    case msgSyncOn:
    case msgSyncOff:
        state_.SyncActive = type == msgSyncOn;
        sink.handOver(HandlerId::BroadcastSyncState);
        break;
    case msgNotGrounded:
        sink.showBox(protocolTexts()->NotGrounded, MB_ICONEXCLAMATION);
        break;
    case msgAbout:
        length_ = 2; // the count byte tells the rest
        break;
    case msgChannelSwitched:
        state_.GenerationStartTick = tick;
        state_.OutputStartTick = tick;
        EchoRepeated = false;
        break;
    case msgDcUpdated:
        sink.sleep(DcEchoDelayMs);
        EchoRepeated = false;
        sink.echoStep(type);
        break;
    case msgAcUpdated:
    case msgAcSet:
        // Answered at the type byte, so the next update leaves as early as
        // possible.
        EchoRepeated = false;
        sink.echoStep(type);
        break;
    case msgGenerationState:
        state_.OutputStartTick = tick;
        if (state_.GenerationState == genIdle)
            state_.GenerationStartTick = tick;
        state_.LifeSignTick = tick;
        break;
    default:
        if (length_ == 0) {
            // Unknown type: nothing tells where the next message starts
            // in this read; the next read starts afresh.
            return false;
        }
        break;
    }
    position_ = length_ > 1 ? 1 : 0;
    return true;
}

void MessageParser::continueMessage(uint8_t byte, ParserSink& sink)
{
    const uint32_t i = position_++;

    switch (type_) {
    case msgDOutState:
    case msgDInState:
        StateBits = byte;
        break;
    case msgCalibration:
    case msgFactoryCalibration:
        // Byte 1, the sub-code; the record behind it is a raw field.
        CalibrationSubCode = byte;
        if (byte == calibRead) {
            length_ = CalibrationRecordLength;
        } else if (byte == calibSaved) {
            sink.handOver(HandlerId::CalibrationSaved);
            state_.StoredDcZeroCode[ChU] = state_.DcZeroCode[ChU].load();
            state_.StoredDcZeroCode[ChI] = state_.DcZeroCode[ChI].load();
            sink.showBox(protocolTexts()->CalibrationSaved, MB_ICONINFORMATION);
        } else if (byte == calibWriteError) {
            sink.showBox(protocolTexts()->WritingError, MB_ICONERROR);
        }
        // Any other sub-code ends the message here.
        break;
    case msgStopped:
    case msgRunEnded:
    case msgRunEndedAlt:
        setByte(RunTicks, i - 1, byte);
        break;
    case msgStatus:
        StatusMode = byte;
        StatusText = statusTextForMode(*protocolTexts(), byte);
        break;
    case msgDInEvent:
        if (i == 1) {
            StateBits = byte;
            for (int k = 0; k < 8; ++k)
                state_.DInState[k] = (byte >> k) & 1;
        } else if (i == 2) {
            PreviousBits = byte;
        } else {
            setByte(EventTick, i - 3, byte); // bytes 7-34 are a raw field
        }
        break;
    case msgMainsFrequency:
        setByte(MainsCode, i - 1, byte);
        break;
    case msgProtections:
        // Kept aside until the third mask: a cut message must not leave a
        // mix of old and new masks in the shared command.
        masks_[i - 1] = byte;
        break;
    case msgProtectionTrip:
        ProtectionTripFlags[i - 1] = byte;
        if (i == 1)
            StatusText = protectionTripTextA(*protocolTexts(), byte);
        else
            StatusText += protectionTripTextB(*protocolTexts(), byte);
        break;
    case msgAbout:
        if (i == 1) {
            // The count includes itself; 0 is malformed and ends the message.
            AboutCount = byte;
            AboutText.clear();
            length_ = byte == 0 ? 2 : 1u + byte;
        } else {
            AboutText += oemToAnsi(QByteArray(1, char(byte)));
        }
        break;
    case msgConfiguration:
        if (i == 2) {
            ConfigurationFlags[0] = byte;
            const DeviceConfiguration c = decodeConfigurationFlags(byte, 0);
            state_.SyncCapable = c.SyncCapable;
            state_.SyncActive = c.SyncActive;
            sink.handOver(HandlerId::BroadcastSyncState);
            state_.SoundActive = c.SoundActive;
            sink.handOver(HandlerId::ShowSoundState);
            state_.FullScale[ChI] = c.CurrentFullScale;
        } else if (i == 3) {
            ConfigurationFlags[1] = byte;
            const DeviceConfiguration c = decodeConfigurationFlags(ConfigurationFlags[0], byte);
            state_.DcRatio[ChI] = c.CurrentDcRatio;
            state_.AuxDcPresent = c.AuxDcPresent;
            state_.FullScale[ChU] = c.VoltageFullScale;
            sink.handOver(HandlerId::ApplyDeviceConfiguration);
        }
        break;
    case msgPasswordReply:
        PasswordResult = byte;
        state_.ServiceAccess = byte == passwordAccepted;
        sink.handOver(HandlerId::ShowServiceCommands);
        if (byte != passwordAccepted)
            sink.showBox(protocolTexts()->WrongPassword, MB_ICONERROR);
        break;
    case msgUploadResult:
        UploadResult = byte;
        if (const uint32_t flags = uploadResultFlags(byte))
            sink.showBox(uploadResultText(*protocolTexts(), byte), flags);
        break;
    case msgChannelSwitched:
        if (i <= 4)
            setByte(EchoTime, i - 1, byte);
        else
            state_.ChannelSwitchState = byte;
        break;
    case msgAuxValue:
        state_.AuxVoltage = byte;
        sink.handOver(HandlerId::ShowAuxVoltage);
        break;
    case msgAuxApplied:
        AuxApplyResult = byte;
        if (byte == 1)
            sink.handOver(HandlerId::OnAuxApplied);
        break;
    case msgDcUpdated:
    case msgAcUpdated:
    case msgAcSet:
        setByte(EchoTime, i - 1, byte);
        break;
    case msgGenerationState:
        GenerationStateByte = byte;
        if (byte == stateIgnored)
            break;
        if (byte == stateTimingStart) {
            sink.handOver(HandlerId::StartGenerationTimer);
            break;
        }
        state_.GenerationState = byte;
        StatusText = statusTextForGenerationState(*protocolTexts(), byte, state_.ActiveTestMode);
        sink.handOver(HandlerId::ShowStatusText);
        sink.handOver(HandlerId::OnGenerationStarted);
        break;
    case msgRampProgress:
        if (i == 1)
            RampMaskBefore = byte;
        else
            RampMaskNow = byte;
        break;
    default:
        // Bytes nobody reads: the identification, the links acknowledgement.
        break;
    }

    if (position_ == length_) {
        position_ = 0;
        finishMessage(sink);
    }
}

void MessageParser::finishMessage(ParserSink& sink)
{
    switch (type_) {
    case msgIdentification:
        state_.ModelNotSupported = false;
        state_.DeviceReady = true;
        state_.IdentificationPending = false;
        break;
    case msgDOutState:
        sink.handOver(HandlerId::OnDOutState);
        break;
    case msgCalibration:
    case msgFactoryCalibration:
        if (CalibrationSubCode == calibRead) {
            sink.handOver(HandlerId::DecodeCalibrationBlock);
            sink.handOver(HandlerId::ShowCalibrationLoadedHint);
        }
        break;
    case msgStopped:
        sink.handOver(HandlerId::ShowGenerationTime);
        sink.handOver(HandlerId::OnGenerationStopped);
        break;
    case msgStatus:
        // The status line stays empty under an unsupported model.
        if (!state_.ModelNotSupported)
            sink.handOver(HandlerId::ShowStatusText);
        break;
    case msgRunEnded:
    case msgRunEndedAlt:
        sink.handOver(HandlerId::ShowGenerationTime);
        sink.handOver(HandlerId::OnPlaybackEnded);
        break;
    case msgDInEvent:
        Snapshot = TOutputSnapshot::decode(snapshotBytes_);
        sink.handOver(HandlerId::OnDInEvent);
        break;
    case msgMainsFrequency:
        sink.handOver(HandlerId::BroadcastMainsFrequency);
        break;
    case msgProtections: {
        TProtectionCommand command;
        for (int k = 0; k < 3; ++k)
            command.Mask[k] = masks_[k];
        state_.setProtectionCommand(command);
        sink.handOver(HandlerId::ShowProtectionMasks);
        break;
    }
    case msgProtectionTrip:
        sink.handOver(HandlerId::OnGenerationStopped);
        sink.showBox(StatusText, MB_TASKMODAL | MB_ICONERROR);
        StatusText = protocolTexts()->Standby;
        sink.handOver(HandlerId::ShowStatusText);
        break;
    case msgAbout:
        if (AboutCount != 0)
            sink.showBox(fromCp1251(AboutText), MB_ICONINFORMATION);
        break;
    case msgConfiguration:
        sink.handOver(HandlerId::UpdateDeviceMenus);
        break;
    case msgChannelSwitched:
        sink.handOver(HandlerId::OnChannelSwitched);
        break;
    case msgDInState:
        sink.handOver(HandlerId::OnDInState);
        break;
    case msgDcUpdated:
    case msgAcUpdated:
    case msgAcSet:
        // Which level it confirms needs its device time.
        EchoRepeated = sink.echoRepeated(type_, EchoTime);
        sink.handOver(HandlerId::OnOutputApplied);
        break;
    case msgRampProgress:
        sink.handOver(HandlerId::OnRampProgress);
        break;
    default:
        break;
    }
}

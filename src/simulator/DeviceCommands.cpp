// The test set's answers to the host's commands (the output commands are in
// DeviceOutput.cpp, the waveform uploads in DevicePlayback.cpp).

#include "simulator/VirtualTestSet.h"

#include "common/ByteOrder.h"
#include "common/CodePages.h"
#include "common/OutputCodes.h"
#include "device/Protocol.h"

#include <algorithm>

// Carries out one framed command and sends its reply, either here or in a method of its own. The
// first checks must stay ahead of the switch: an unknown byte is ignored, and a broken command is
// refused before its arguments are read, because its bytes may be only a head.
void VirtualTestSet::handle(const HostCommand& command)
{
    if (command.unknown)
        return; // the test set skips a byte it does not know
    if (command.oversized || command.malformed) {
        // A broken upload has overwritten the memory the loaded waveform was
        // in: nothing is left to play, so Start cannot play a stale one.
        if (command.code() == cmdLoadProgram || command.code() == cmdLoadSamples)
            stopRun(tickNow());
        send({msgCommandRejected});
        return;
    }
    // Offsets into p count the code byte as 0, so arguments start at p[1]. They rely on the
    // decoder passing on a fixed-length command only when all its bytes have come.
    const uint8_t* p = command.bytes.data();
    switch (command.code()) {
    case cmdPoll: send({msgStatus, statusMode()}); break;
    case cmdIdentify: identify(); break;
    case cmdQueryConfiguration: send(config_.configurationReply()); break;
    case cmdCalibration:
    case cmdFactoryCalibration: calibrationCommand(command); break;
    case cmdSetProtections:
        // No answer: the host learns the masks only by asking for them.
        std::copy_n(p + 1, 3, protections_.Mask);
        break;
    case cmdQueryProtections:
        send({msgProtections, protections_.Mask[0], protections_.Mask[1], protections_.Mask[2]});
        break;
    case cmdQueryDIn: send({msgDInState, inputs_}); break;
    case cmdSetDOut:
        dOut_ = p[1];
        send({msgDOutState, dOut_});
        outputsMoved(tickNow());
        break;
    case cmdSetDOutLinks:
        std::copy_n(p + 1, 4, links_.begin());
        send({msgDOutLinksAck, 0x00});
        break;
    case cmdSetDOutProgram:
        // Storing the program schedules nothing: armDOutProgram turns its edges into events when
        // beginRun starts a run.
        dOutProgram_ = TDOutProgram::decode(p);
        send({msgDOutProgramAck});
        break;
    case cmdSetDInStopMask:
        // inputsChanged reads the mask at each change, so a new one applies to a run in progress.
        // An input that is already on does not stop the run; only a change of it does.
        stopMask_ = p[1];
        send({msgDInStopMaskAck});
        break;
    case cmdSetDInStartMask:
        startMask_ = p[1];
        send({msgDInStartMaskAck});
        break;
    case cmdSelectWatchedDIn:
        watched_ = p[1];
        send({msgSelectWatchedDInAck});
        break;
    case cmdKeepAlive: break; // its arrival already fed the watchdog
    // The first argument becomes genState_, and a null block leaves that side of the output off.
    case cmdStartAc: startOutput(1, p + 1, nullptr); break;
    case cmdStartDc: startOutput(2, nullptr, p + 1); break;
    case cmdStartAcDc: startOutput(10, p + 1, p + 1 + TOutputBlock::Size); break;
    case cmdStop: stopCommand(); break;
    case cmdUpdateAc:
    case cmdSetAc:
    case cmdUpdateDc: levelChange(command); break;
    case cmdUpdateHeader: send({msgUpdateHeaderAck}); break;
    case cmdRampAc:
    case cmdRampDc: ramp(command); break;
    case cmdSurgePulse: surgePulse(command); break;
    case cmdChannelSwitch: channelSwitch(p[1]); break;
    case cmdLoadSamples: loadSamples(command); break;
    case cmdLoadProgram: loadProgram(command); break;
    case cmdProgramEnd: programEnd(); break;
    case cmdStartSamples:
    case cmdStartProgram: startPlayback(); break;
    case cmdSoundOn:
        config_.soundOn = true;
        send({msgSoundOn});
        break;
    case cmdSoundOff:
        config_.soundOn = false;
        send({msgSoundOff});
        break;
    case cmdSyncOn: syncCommand(true); break;
    case cmdSyncOff: syncCommand(false); break;
    case cmdQueryMainsFrequency: {
        // Measured with its own clock, so in the host's frequency-word units.
        std::vector<uint8_t> m{msgMainsFrequency, 0, 0, 0, 0};
        putU32(m.data() + 1, frequencyCode(config_.mainsFrequency, meter_.physics().timeFactor));
        send(m);
        break;
    }
    case cmdQueryAux: send({msgAuxValue, config_.auxVoltage}); break;
    case cmdSetAux:
        // With auxPresent false the value is left alone and the reply carries 0.
        if (config_.auxPresent)
            config_.auxVoltage = p[1];
        send({msgAuxApplied, uint8_t(config_.auxPresent ? 1 : 0)});
        break;
    case cmdQueryAbout: aboutReply(); break;
    case cmdServicePassword: passwordReply(command); break;
    case cmdUploadFile: uploadFile(command); break;
    default: break;
    }
}

// Folds genState_ into the mode a poll reports: an AC ramp (0xF9) counts as 1 like static AC, a DC
// ramp (0xF8) as 2, and AC with DC (10) as 3. States 4, 5 and 7 pass through, and a state not
// listed gives 0.
uint8_t VirtualTestSet::statusMode() const
{
    switch (genState_) {
    case 1:
    case 0xF9: return 1;
    case 2:
    case 0xF8: return 2;
    case 10: return 3;
    case 4:
    case 5:
    case 7: return genState_;
    }
    return 0;
}

void VirtualTestSet::identify()
{
    if (!config_.modelSupported) {
        send({msgModelNotSupported});
        return;
    }
    // The reply has a fixed 17 bytes: a shorter identification stays padded with spaces, a longer
    // one is cut at 16.
    std::vector<uint8_t> m(17, 0x20);
    m[0] = msgIdentification;
    const QByteArray& id = config_.identification;
    std::copy_n(id.constData(), std::min<qsizetype>(id.size(), 16), m.begin() + 1);
    send(m);
}

void VirtualTestSet::calibrationCommand(const HostCommand& command)
{
    const bool factory = command.code() == cmdFactoryCalibration;
    const uint8_t reply = factory ? msgFactoryCalibration : msgCalibration;
    // One path serves both records; this reference decides which one is read or overwritten.
    CalibrationBytes& record = factory ? factoryCalibration_ : calibration_;
    const uint8_t sub = command.bytes[1];
    if (sub == calibRead) {
        std::vector<uint8_t> m{reply, calibRead};
        m.insert(m.end(), record.begin(), record.end());
        send(m);
    } else if (sub == calibWrite && command.bytes.size() == 2 + record.size()) {
        // Reached only when a whole record follows the code and sub-code. A failed write leaves
        // the stored record as it was.
        if (calibrationWriteFails_) {
            send({reply, calibWriteError});
            return;
        }
        std::copy_n(command.bytes.begin() + 2, record.size(), record.begin());
        // Only the stored record changes; the hardware answers as before,
        // except that the DC outputs take the user record's zero codes at
        // once, and relays watching them see the new levels.
        if (!factory) {
            meter_.setAppliedDcZero(TCalibrationRecord::decode(record.data()).DcZeroCode);
            planRelays(tickNow());
        }
        send({reply, calibSaved});
    }
}

void VirtualTestSet::syncCommand(bool on)
{
    // The reply gives the resulting state, not the request: switching on without syncCapable
    // answers msgSyncOff.
    config_.syncActive = on && config_.syncCapable;
    send({uint8_t(config_.syncActive ? msgSyncOn : msgSyncOff)});
}

void VirtualTestSet::aboutReply()
{
    QByteArray text = toCp866(config_.about);
    // With 254 bytes of text the count is 255, the most a byte holds; one more would wrap it to 0.
    text.truncate(254); // the count byte counts itself
    std::vector<uint8_t> m{msgAbout, uint8_t(text.size() + 1)};
    m.insert(m.end(), text.begin(), text.end());
    send(m);
}

void VirtualTestSet::passwordReply(const HostCommand& command)
{
    const QByteArray typed(reinterpret_cast<const char*>(command.bytes.data() + 2), qsizetype(command.bytes.size() - 2));
    bool accepted = false;
    // Each password is converted to CP866 so that it compares byte for byte with the typed text,
    // which starts after the code and length bytes.
    for (const QString& password : config_.passwords)
        accepted = accepted || toCp866(password) == typed;
    send({msgPasswordReply, uint8_t(accepted ? passwordAccepted : 0x00)});
}

void VirtualTestSet::uploadFile(const HostCommand& command)
{
    const std::vector<uint8_t>& b = command.bytes;
    // With the code at 0, the name is at 1 to 8, the extension at 10 to 12, the size at 13 and the
    // data from 15, followed by one checksum byte.
    const size_t size = getU16(b.data() + 13);
    const auto data = b.begin() + 15;
    uint8_t sum = 0;
    // Only the low 8 bits of the sum are kept: 0xFF and 0x02 give 0x01.
    for (size_t i = 0; i < size; ++i)
        sum = uint8_t(sum + data[std::ptrdiff_t(i)]);
    uint8_t result = sum == b[15 + size] ? 0 : 1;
    // An uploadResult_ of 0 or more replaces the checksum's verdict, so a 0 set there stores the
    // file even when the sum differs.
    if (uploadResult_ >= 0)
        result = uint8_t(uploadResult_);
    if (result == 0) {
        auto field = [&](size_t from, size_t count) {
            std::string s(b.begin() + std::ptrdiff_t(from), b.begin() + std::ptrdiff_t(from + count));
            // For a field of spaces find_last_not_of gives npos, which plus 1 is 0, so the whole
            // field is erased; an empty extension then adds no dot.
            s.erase(s.find_last_not_of(' ') + 1);
            return s;
        };
        const std::string ext = field(10, 3);
        // Name "TEST" padded to eight with extension "BIN" is stored as TEST.BIN. A name sent
        // twice makes two entries.
        files_.push_back({field(1, 8) + (ext.empty() ? "" : "." + ext), std::vector<uint8_t>(data, data + std::ptrdiff_t(size))});
    }
    send({msgUploadResult, result});
}

/*
 * Answers two questions about a protocol code byte: how many bytes its command or message
 * occupies, and what the catalogue calls it. Two constant tables, one per direction, hold the
 * answers, and the four public functions are thin wrappers that run the same linear search over
 * one of them. Nothing here changes at run time, so the lookups need no lock and no set-up call.
 */
#include "device/Protocol.h"

#include <cstddef>

namespace {

// One row of a table. The length counts the code byte itself; 0 marks a code that is known but
// whose length the code alone does not fix.
struct Entry {
    uint8_t code;
    int length;
    const char* name;
};

// Kept apart from the messages because the two directions reuse byte values: 0x08 is the 1-byte
// cmdStop here but the 5-byte msgStopped there. Rows need no sorting, but each code may appear
// once, since a second row would never be reached.
constexpr Entry Commands[] = {
    {cmdStartAc, 25, "cmdStartAc"},
    {cmdStartDc, 5, "cmdStartDc"},
    {cmdStartAcDc, 29, "cmdStartAcDc"},
    {cmdStop, 1, "cmdStop"},
    {cmdUpdateAc, 25, "cmdUpdateAc"},
    {cmdSetAc, 25, "cmdSetAc"},
    {cmdUpdateDc, 5, "cmdUpdateDc"},
    {cmdUpdateHeader, 5, "cmdUpdateHeader"},
    {cmdRampDc, 14, "cmdRampDc"},
    {cmdRampAc, 74, "cmdRampAc"},
    {cmdSurgePulse, 10, "cmdSurgePulse"},
    {cmdChannelSwitch, 2, "cmdChannelSwitch"},
    {cmdSetDOut, 2, "cmdSetDOut"},
    {cmdSetDOutLinks, 5, "cmdSetDOutLinks"},
    {cmdSetDOutProgram, 67, "cmdSetDOutProgram"},
    {cmdSetDInStopMask, 2, "cmdSetDInStopMask"},
    {cmdSetDInStartMask, 2, "cmdSetDInStartMask"},
    {cmdSelectWatchedDIn, 2, "cmdSelectWatchedDIn"},
    {cmdLoadSamples, 0, "cmdLoadSamples"},
    {cmdLoadProgram, 0, "cmdLoadProgram"},
    {cmdProgramEnd, 1, "cmdProgramEnd"},
    {cmdStartSamples, 1, "cmdStartSamples"},
    {cmdStartProgram, 1, "cmdStartProgram"},
    {cmdPoll, 1, "cmdPoll"},
    {cmdIdentify, 1, "cmdIdentify"},
    {cmdQueryConfiguration, 1, "cmdQueryConfiguration"},
    {cmdQueryDIn, 1, "cmdQueryDIn"},
    {cmdCalibration, 0, "cmdCalibration"},
    {cmdFactoryCalibration, 0, "cmdFactoryCalibration"},
    {cmdSetProtections, 4, "cmdSetProtections"},
    {cmdQueryProtections, 1, "cmdQueryProtections"},
    {cmdKeepAlive, 1, "cmdKeepAlive"},
    {cmdSoundOn, 1, "cmdSoundOn"},
    {cmdSoundOff, 1, "cmdSoundOff"},
    {cmdSyncOn, 1, "cmdSyncOn"},
    {cmdSyncOff, 1, "cmdSyncOff"},
    {cmdQueryMainsFrequency, 1, "cmdQueryMainsFrequency"},
    {cmdQueryAux, 1, "cmdQueryAux"},
    {cmdSetAux, 2, "cmdSetAux"},
    {cmdQueryAbout, 1, "cmdQueryAbout"},
    {cmdServicePassword, 0, "cmdServicePassword"},
    {cmdUploadFile, 0, "cmdUploadFile"},
};

// The 5-byte echoes, such as msgAcUpdated, are the type byte plus a 32-bit device time: 1 + 4.
constexpr Entry Messages[] = {
    {msgModelNotSupported, 1, "msgModelNotSupported"},
    {msgIdentification, 0, "msgIdentification"},
    {msgDOutState, 2, "msgDOutState"},
    {msgSamplesStarted, 1, "msgSamplesStarted"},
    {msgCalibration, 0, "msgCalibration"},
    {msgProgramStarted, 1, "msgProgramStarted"},
    {msgStopped, 5, "msgStopped"},
    {msgTimeProtection, 1, "msgTimeProtection"},
    {msgFactoryCalibration, 0, "msgFactoryCalibration"},
    {msgStatus, 2, "msgStatus"},
    {msgCpuNoise, 1, "msgCpuNoise"},
    {msgRunEnded, 5, "msgRunEnded"},
    {msgCommandRejected, 1, "msgCommandRejected"},
    {msgRunEndedAlt, 5, "msgRunEndedAlt"},
    {msgDInEvent, 35, "msgDInEvent"},
    {msgDeviceOff, 0, "msgDeviceOff"},
    {msgDOutLinksAck, 2, "msgDOutLinksAck"},
    {msgDOutProgramAck, 1, "msgDOutProgramAck"},
    {msgDInStopMaskAck, 1, "msgDInStopMaskAck"},
    {msgDInStartMaskAck, 1, "msgDInStartMaskAck"},
    {msgKeepAlive, 1, "msgKeepAlive"},
    {msgSoundOff, 1, "msgSoundOff"},
    {msgSoundOn, 1, "msgSoundOn"},
    {msgAmplifierFailure, 1, "msgAmplifierFailure"},
    {msgSyncOn, 1, "msgSyncOn"},
    {msgSyncOff, 1, "msgSyncOff"},
    {msgMainsFrequency, 5, "msgMainsFrequency"},
    {msgNotGrounded, 1, "msgNotGrounded"},
    {msgProtections, 4, "msgProtections"},
    {msgSelectWatchedDInAck, 1, "msgSelectWatchedDInAck"},
    {msgProtectionTrip, 3, "msgProtectionTrip"},
    {msgAbout, 0, "msgAbout"},
    {msgConfiguration, 4, "msgConfiguration"},
    {msgPasswordReply, 2, "msgPasswordReply"},
    {msgUploadResult, 2, "msgUploadResult"},
    {msgChannelSwitched, 6, "msgChannelSwitched"},
    {msgAuxValue, 2, "msgAuxValue"},
    {msgAuxApplied, 2, "msgAuxApplied"},
    {msgDInState, 2, "msgDInState"},
    {msgDcUpdated, 5, "msgDcUpdated"},
    {msgAcUpdated, 5, "msgAcUpdated"},
    {msgGenerationState, 2, "msgGenerationState"},
    {msgRampProgress, 3, "msgRampProgress"},
    {msgUpdateHeaderAck, 1, "msgUpdateHeaderAck"},
    {msgAcSet, 5, "msgAcSet"},
};

// Taking the array by reference keeps its size N, so a row added to either table is searched
// without a count to update.
template <size_t N>
const Entry* find(const Entry (&table)[N], uint8_t code)
{
    for (const Entry& e : table)
        if (e.code == code)
            return &e;
    // An unlisted code is an ordinary result, which each caller must test before reading the row.
    return nullptr;
}

} // namespace

int fixedCommandLength(uint8_t code)
{
    // A 0 comes from either a variable-length row or a missing one; commandName tells them apart,
    // as only the missing one gives nullptr.
    const Entry* e = find(Commands, code);
    return e ? e->length : 0;
}

int fixedMessageLength(uint8_t type)
{
    // For example, 0xF8 gives 2 here as msgGenerationState, though as a command it is cmdRampDc
    // with 14.
    const Entry* e = find(Messages, type);
    return e ? e->length : 0;
}

const char* commandName(uint8_t code)
{
    // The name is a string literal, so the pointer stays valid throughout the run and must not be
    // freed.
    const Entry* e = find(Commands, code);
    return e ? e->name : nullptr;
}

const char* messageName(uint8_t type)
{
    const Entry* e = find(Messages, type);
    return e ? e->name : nullptr;
}

#pragma once

#include <cstdint>

// The byte protocol of the ZEKT-124. A command or message is a code byte
// followed by a payload whose length the code fixes; there is no length
// field, checksum or acknowledgement layer. All numbers are little-endian.

// Commands, host to test set.
constexpr uint8_t cmdStartAc = 0x01;
constexpr uint8_t cmdStartDc = 0x02;
constexpr uint8_t cmdSetDOut = 0x03;
constexpr uint8_t cmdLoadSamples = 0x05;
constexpr uint8_t cmdLoadProgram = 0x07;
constexpr uint8_t cmdStop = 0x08;
constexpr uint8_t cmdStartAcDc = 0x0A;
constexpr uint8_t cmdCalibration = 0x0B;
constexpr uint8_t cmdFactoryCalibration = 0x0C;
constexpr uint8_t cmdPoll = 0x0D;
constexpr uint8_t cmdIdentify = 0x0F;
constexpr uint8_t cmdSetDOutLinks = 0x21;
constexpr uint8_t cmdSetDOutProgram = 0x22;
constexpr uint8_t cmdSetDInStopMask = 0x23;
constexpr uint8_t cmdSetDInStartMask = 0x24;
constexpr uint8_t cmdKeepAlive = 0x25;
constexpr uint8_t cmdSoundOff = 0x26;
constexpr uint8_t cmdSoundOn = 0x27;
constexpr uint8_t cmdSyncOn = 0x29;
constexpr uint8_t cmdSyncOff = 0x2A;
constexpr uint8_t cmdQueryMainsFrequency = 0x2B;
constexpr uint8_t cmdSetProtections = 0x2C;
constexpr uint8_t cmdQueryProtections = 0x2D;
constexpr uint8_t cmdSelectWatchedDIn = 0x2F;
constexpr uint8_t cmdProgramEnd = 0xA5;
constexpr uint8_t cmdQueryAbout = 0xE1;
constexpr uint8_t cmdQueryConfiguration = 0xE2;
constexpr uint8_t cmdServicePassword = 0xE3;
constexpr uint8_t cmdUploadFile = 0xE7;
constexpr uint8_t cmdChannelSwitch = 0xED;
constexpr uint8_t cmdQueryAux = 0xEE;
constexpr uint8_t cmdSetAux = 0xEF;
constexpr uint8_t cmdQueryDIn = 0xF2;
constexpr uint8_t cmdStartProgram = 0xF3;
constexpr uint8_t cmdStartSamples = 0xF4;
constexpr uint8_t cmdUpdateDc = 0xF6;
constexpr uint8_t cmdUpdateAc = 0xF7;
constexpr uint8_t cmdRampDc = 0xF8;
constexpr uint8_t cmdRampAc = 0xF9;
constexpr uint8_t cmdUpdateHeader = 0xFB;
constexpr uint8_t cmdSetAc = 0xFC;
constexpr uint8_t cmdSurgePulse = 0xFD;

// Sub-codes of the calibration commands and replies.
constexpr uint8_t calibRead = 0x01;
constexpr uint8_t calibWrite = 0x02;
constexpr uint8_t calibSaved = 0x02;
constexpr uint8_t calibWriteError = 0x03;

// Argument of cmdChannelSwitch.
constexpr uint8_t channelSwitchOff = 0x10;
constexpr uint8_t channelSwitchOn = 0x00;

// Messages, test set to host.
constexpr uint8_t msgModelNotSupported = 0x01;
constexpr uint8_t msgIdentification = 0x02;
constexpr uint8_t msgDOutState = 0x03;
constexpr uint8_t msgSamplesStarted = 0x04;
constexpr uint8_t msgCalibration = 0x05;
constexpr uint8_t msgProgramStarted = 0x07;
constexpr uint8_t msgStopped = 0x08;
constexpr uint8_t msgTimeProtection = 0x09;
constexpr uint8_t msgFactoryCalibration = 0x0C;
constexpr uint8_t msgStatus = 0x0D;
constexpr uint8_t msgCpuNoise = 0x11;
constexpr uint8_t msgRunEnded = 0x12;
constexpr uint8_t msgCommandRejected = 0x13;
constexpr uint8_t msgRunEndedAlt = 0x14;
constexpr uint8_t msgDInEvent = 0x16;
constexpr uint8_t msgDeviceOff = 0x20;
constexpr uint8_t msgDOutLinksAck = 0x21;
constexpr uint8_t msgDOutProgramAck = 0x22;
constexpr uint8_t msgDInStopMaskAck = 0x23;
constexpr uint8_t msgDInStartMaskAck = 0x24;
constexpr uint8_t msgKeepAlive = 0x25;
constexpr uint8_t msgSoundOff = 0x26;
constexpr uint8_t msgSoundOn = 0x27;
constexpr uint8_t msgAmplifierFailure = 0x28;
constexpr uint8_t msgSyncOn = 0x29;
constexpr uint8_t msgSyncOff = 0x2A;
constexpr uint8_t msgMainsFrequency = 0x2B;
constexpr uint8_t msgNotGrounded = 0x2C;
constexpr uint8_t msgProtections = 0x2D;
constexpr uint8_t msgSelectWatchedDInAck = 0x2F;
constexpr uint8_t msgProtectionTrip = 0x55;
constexpr uint8_t msgAbout = 0xE1;
constexpr uint8_t msgConfiguration = 0xE2;
constexpr uint8_t msgPasswordReply = 0xE3;
constexpr uint8_t msgUploadResult = 0xE7;
constexpr uint8_t msgChannelSwitched = 0xED;
constexpr uint8_t msgAuxValue = 0xEE;
constexpr uint8_t msgAuxApplied = 0xEF;
constexpr uint8_t msgDInState = 0xF2;
constexpr uint8_t msgDcUpdated = 0xF6;
constexpr uint8_t msgAcUpdated = 0xF7;
constexpr uint8_t msgGenerationState = 0xF8;
constexpr uint8_t msgRampProgress = 0xFA;
constexpr uint8_t msgUpdateHeaderAck = 0xFB;
constexpr uint8_t msgAcSet = 0xFC;

// Special values of msgGenerationState's state byte.
constexpr uint8_t stateIgnored = 0xFC;
constexpr uint8_t stateTimingStart = 0xFD;
constexpr uint8_t stateDcRamp = 0xF8;
constexpr uint8_t stateAcRamp = 0xF9;

// Accepted password and successful aux application.
constexpr uint8_t passwordAccepted = 0x55;

// Total length in bytes (code included) of a command whose length its code
// fixes; 0 for the variable ones (cmdCalibration and cmdFactoryCalibration
// depend on their sub-code, the uploads, the password) and unknown codes.
int fixedCommandLength(uint8_t code);

// Total length (type byte included) of a message whose length its type fixes;
// 0 for the variable ones (identification, calibration, device-off, about)
// and for unknown types.
int fixedMessageLength(uint8_t type);

// The command's name as the catalogue spells it ("cmdStartAc"), or nullptr.
const char* commandName(uint8_t code);
const char* messageName(uint8_t type);

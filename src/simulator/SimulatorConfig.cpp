#include "simulator/SimulatorConfig.h"

#include "common/CodePages.h"
#include "common/IniFile.h"
#include "common/OutputCodes.h"
#include "device/Protocol.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace {

// Current full scale as flags A carry it: 15 A plus 20 (bit 3), 5 (bit 4), 10 (bit 5).
uint8_t currentScaleBits(int amperes)
{
    for (uint8_t bits = 0; bits < 8; ++bits) {
        const int value = 15 + ((bits & 1) ? 20 : 0) + ((bits & 2) ? 5 : 0) + ((bits & 4) ? 10 : 0);
        if (value == amperes)
            return uint8_t(bits << 3);
    }
    return uint8_t(0b011 << 3); // 40 A
}

// Current DC ratio in bits 1 and 2 of flags B: both 0.8, bit 1 1.0, bit 2 1.4, neither 0.5.
uint8_t dcRatioBits(double ratio)
{
    if (std::fabs(ratio - 0.8) < 1e-6)
        return 0x06;
    if (std::fabs(ratio - 1.4) < 1e-6)
        return 0x04;
    if (std::fabs(ratio - 0.5) < 1e-6)
        return 0x00;
    return 0x02; // 1.0
}

uint8_t voltageScaleBits(int volts)
{
    if (volts == 150)
        return 0x10;
    if (volts == 125)
        return 0x00;
    return 0x20; // 300 V
}

int32_t phaseCodeOfDegrees(double degrees)
{
    return int32_t(std::clamp<int64_t>(roundHalfAway(degrees / 180.0 * TwoPow31), INT32_MIN, INT32_MAX));
}

TCalibrationRecord readCalibration(const IniFile& ini, const QString& section, const TCalibrationRecord& defaults)
{
    TCalibrationRecord r = defaults;
    r.DcZeroCode[0] = uint16_t(ini.ReadInteger(section, "DcZeroU", defaults.DcZeroCode[0]));
    r.DcZeroCode[1] = uint16_t(ini.ReadInteger(section, "DcZeroI", defaults.DcZeroCode[1]));
    r.AmplitudeCoef[0] = ini.ReadFloat(section, "AmplitudeCoefU", defaults.AmplitudeCoef[0]);
    r.AmplitudeCoef[1] = ini.ReadFloat(section, "AmplitudeCoefI", defaults.AmplitudeCoef[1]);
    r.TimeFactor = ini.ReadFloat(section, "TimeFactor", defaults.TimeFactor);
    r.Date = ini.ReadFloat(section, "Date", defaults.Date);
    if (ini.ValueExists(section, "PhaseCorrectionU"))
        r.PhaseCorrectionCode[0] = phaseCodeOfDegrees(ini.ReadFloat(section, "PhaseCorrectionU", 0.0));
    if (ini.ValueExists(section, "PhaseCorrectionI"))
        r.PhaseCorrectionCode[1] = phaseCodeOfDegrees(ini.ReadFloat(section, "PhaseCorrectionI", 0.0));
    for (int i = 0; i < 4; ++i) {
        const QString n = QString::number(i + 1);
        r.OperateDelay[i] = uint8_t(std::clamp(ini.ReadInteger(section, "OperateDelay" + n, defaults.OperateDelay[i]), 0, 255));
        r.ReleaseDelay[i] = uint8_t(std::clamp(ini.ReadInteger(section, "ReleaseDelay" + n, defaults.ReleaseDelay[i]), 0, 255));
    }
    if (ini.ValueExists(section, "Executor"))
        r.Executor = toCp1251(ini.ReadString(section, "Executor", QString()));
    return r;
}

bool readRelay(const IniFile& ini, const QString& section, RelaySettings& relay)
{
    const auto kind = relayKindFromName(ini.ReadString(section, "Kind", QString()).toStdString());
    const int input = ini.ReadInteger(section, "Input", 0);
    if (!kind || input < 1 || input > 8)
        return false;
    relay.kind = *kind;
    relay.input = input;
    relay.pickUp = ini.ReadFloat(section, "PickUp", 0.0);
    relay.dropOut = ini.ReadFloat(section, "DropOut", relay.pickUp);
    relay.operateMs = std::max(0.0, ini.ReadFloat(section, "OperateMs", 0.0));
    relay.resetMs = std::max(0.0, ini.ReadFloat(section, "ResetMs", 0.0));
    relay.normallyOpen = ini.ReadString(section, "Contact", "NO").trimmed().toUpper() != "NC";
    relay.frequencyChannel = ini.ReadString(section, "Channel", "U").trimmed().toUpper() == "I" ? 1 : 0;
    return true;
}

} // namespace

DevicePhysics SimulatorConfig::physics() const
{
    DevicePhysics p;
    p.fullScale[0] = voltageFullScale;
    p.fullScale[1] = currentFullScale;
    p.coef[0] = calibration.AmplitudeCoef[0];
    p.coef[1] = calibration.AmplitudeCoef[1];
    p.timeFactor = calibration.TimeFactor;
    return p;
}

std::vector<uint8_t> SimulatorConfig::configurationReply() const
{
    const uint8_t flagsA = uint8_t((syncCapable ? 0x01 : 0) | (syncActive ? 0x02 : 0) | (soundOn ? 0x04 : 0)
                                   | currentScaleBits(currentFullScale));
    const uint8_t flagsB = uint8_t(dcRatioBits(currentDcRatio) | (auxPresent ? 0x08 : 0)
                                   | voltageScaleBits(voltageFullScale));
    return {msgConfiguration, 0x00, flagsA, flagsB};
}

SimulatorConfig simulatorConfigFromIni(const IniFile& ini)
{
    SimulatorConfig c;
    const QString dev = "Device";
    const QString variant = ini.ReadString(dev, "Variant", "300V40A").trimmed().toUpper();
    if (variant.startsWith("125"))
        c.voltageFullScale = 125;
    else if (variant.startsWith("150"))
        c.voltageFullScale = 150;
    c.currentFullScale = ini.ReadInteger(dev, "CurrentFullScale", c.currentFullScale);
    c.currentDcRatio = ini.ReadFloat(dev, "CurrentDcRatio", c.currentDcRatio);
    c.syncCapable = ini.ReadBool(dev, "SyncCapable", c.syncCapable);
    c.syncActive = c.syncCapable && ini.ReadBool(dev, "SyncActive", c.syncActive);
    c.soundOn = ini.ReadBool(dev, "Sound", c.soundOn);
    c.auxPresent = ini.ReadBool(dev, "AuxPresent", c.auxPresent);
    c.auxVoltage = uint8_t(std::clamp(ini.ReadInteger(dev, "AuxVoltage", c.auxVoltage), 0, 255));
    c.modelSupported = ini.ReadBool(dev, "ModelSupported", c.modelSupported);
    if (ini.ValueExists(dev, "Identification"))
        c.identification = ini.ReadString(dev, "Identification", QString()).toLatin1();
    if (ini.ValueExists(dev, "SerialNumber"))
        c.serialNumber = ini.ReadString(dev, "SerialNumber", QString()).toStdString();
    c.about = ini.ReadString(dev, "About", c.about);
    if (ini.ValueExists(dev, "Password"))
        c.passwords << ini.ReadString(dev, "Password", QString());
    for (int i = 2; i <= 9; ++i)
        if (ini.ValueExists(dev, "Password" + QString::number(i)))
            c.passwords << ini.ReadString(dev, "Password" + QString::number(i), QString());
    c.mainsFrequency = ini.ReadFloat(dev, "MainsFrequency", c.mainsFrequency);
    c.keepAliveIntervalMs = uint32_t(std::max(0, ini.ReadInteger(dev, "KeepAliveMs", int(c.keepAliveIntervalMs))));
    c.watchdogMs = uint32_t(std::max(0, ini.ReadInteger(dev, "WatchdogMs", int(c.watchdogMs))));
    c.idleKeepAliveMs = uint32_t(std::max(0, ini.ReadInteger(dev, "IdleKeepAliveMs", int(c.idleKeepAliveMs))));
    c.sampleState = uint8_t(ini.ReadInteger(dev, "SampleState", c.sampleState));
    c.tickOffset = uint32_t(ini.ReadInteger(dev, "TickOffset", int(c.tickOffset)));
    c.rmsWindowMs = ini.ReadFloat(dev, "RmsWindowMs", c.rmsWindowMs);

    c.calibration = readCalibration(ini, "Calibration", c.calibration);
    c.factoryCalibration = readCalibration(ini, "FactoryCalibration", c.calibration);

    for (int i = 1; i <= 32; ++i) {
        const QString section = "Relay" + QString::number(i);
        RelaySettings relay;
        if (ini.SectionExists(section) && readRelay(ini, section, relay))
            c.relays.push_back(relay);
    }
    return c;
}

bool loadSimulatorConfig(const QString& fileName, SimulatorConfig& config)
{
    if (!QFileInfo(fileName).isReadable())
        return false;
    IniFile ini;
    if (!ini.loadFromFile(fileName))
        return false;
    config = simulatorConfigFromIni(ini);
    return true;
}

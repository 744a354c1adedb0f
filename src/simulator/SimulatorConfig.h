#pragma once

#include "common/DeviceRecords.h"
#include "common/FileRead.h"
#include "device/UploadBytes.h"
#include "simulator/BistableRelayModel.h"
#include "simulator/HoldRelayModel.h"
#include "simulator/OutputModel.h"
#include "simulator/OvercurrentRelayModel.h"
#include "simulator/PowerDirectionRelayModel.h"
#include "simulator/RelayModel.h"
#include "simulator/TimeRelayModel.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <string>
#include <vector>

class IniFile;

// Everything that makes one virtual test set differ from another: its model
// and options, its calibration, its timing habits and the relays wired to
// its inputs. Tests fill it in code; the program reads it from an INI file
// (kelvary --virtual-test-set=FILE).
struct SimulatorConfig {
    // [Device]
    int voltageFullScale = 300;      // Variant: 300V40A (300 V), 150V, 125V
    int currentFullScale = 40;       // CurrentFullScale: 15 to 50 in steps of 5
    double currentDcRatio = 1.0;     // CurrentDcRatio: 0.5, 0.8, 1.0 or 1.4
    bool syncCapable = false;        // SyncCapable
    bool syncActive = false;         // SyncActive
    bool soundOn = false;            // Sound
    bool auxPresent = false;         // AuxPresent
    uint8_t auxVoltage = 0;          // AuxVoltage
    bool modelSupported = true;      // ModelSupported=0 answers cmdIdentify with msgModelNotSupported
    QByteArray identification = "ZEKT-124 SIM 1.0"; // Identification, 16 bytes (space-padded)
    std::string serialNumber = "2024001"; // SerialNumber: the USB serial number string
    QString about = "ZEKT-124 virtual test set";    // About, sent in code page 866
    QStringList passwords;           // Password, Password2 ... Password9
    double mainsFrequency = 50.0;    // MainsFrequency, Hz
    uint32_t keepAliveIntervalMs = 1000; // KeepAliveMs: msgKeepAlive period while an output runs
    uint32_t watchdogMs = 3000;      // WatchdogMs: host silence that stops the output (0 never)
    uint32_t idleKeepAliveMs = 0;    // IdleKeepAliveMs: msgKeepAlive period while idle (0 never)
    uint8_t sampleState = 4;         // SampleState: the state reported for a sample upload (4 or 5)
    uint32_t tickOffset = 0;         // TickOffset: device tick at power-on
    double rmsWindowMs = 20.0;       // RmsWindowMs: what a relay on sampled output averages over
    // The most one upload may hold (a program with its end byte, a sample
    // array with its head); a longer one is refused and not loaded. The
    // host's own limit, so not in the file; a test sets a small one.
    uint64_t uploadMemoryBytes = ProgramMemoryBytes;
    // The protection masks the test set holds at power-on, bits with no
    // item in the host's window included (those only the test set sets).
    // Not in the file: a test sets them.
    TProtectionCommand protections;

    // [Calibration]: the record the test set holds and, at the same time,
    // its true response (amplitude coefficients, time factor, phase offsets
    // PhaseCorrectionU/I in degrees and DC zero codes DcZeroU/I), so a host
    // that applies the record it reads gets exact outputs. Writing a record
    // later changes what is stored, not how the hardware behaves; but the
    // test set applies the stored DC zero codes itself, so a user record
    // with other zero codes shifts its DC outputs by the difference.
    TCalibrationRecord calibration;
    // [FactoryCalibration]: the factory record (keys default to [Calibration]).
    TCalibrationRecord factoryCalibration;

    // [Relay1], [Relay2] ...: Kind, Input, PickUp, DropOut, OperateMs,
    // ResetMs, Contact (NO or NC), Channel (U or I, frequency relays),
    // MinVoltage (frequency relays: the least rms level of their channel
    // they measure at; 0, the default, for any).
    std::vector<RelaySettings> relays;

    // [TimeRelay1], [TimeRelay2] ...: a coil (Kind, PickUp, DropOut,
    // Channel, as a relay's; or ControlOutput=1..8, the discrete output that
    // energises it) and its contacts Contact1 ... Contact8, each
    // "Input, DelayMs, After, Target, Bounces, BounceMs, PulseMs".
    std::vector<TimeRelaySettings> timeRelays;

    // [HoldRelay1], [HoldRelay2] ...: Input (1..8, its normally open
    // contact), WorkChannel (U or I; the hold windings are on the other),
    // PickUp and Release (work levels), OperateMs and ReleaseMs, Hold (the
    // hold thresholds of windings 1..4, "0.20, 0.25"; a winding not listed
    // never holds), HoldMs (their drop-out delays, likewise; 0 when not
    // listed) and ContactCircuit (1: the hold circuit runs through the
    // relay's own contact).
    std::vector<HoldRelaySettings> holdRelays;

    // [PowerRelay1], [PowerRelay2] ...: power-direction relays on both AC
    // channels. Input (1..8, its normally open contact), MaxSensitivity
    // (degrees the voltage leads the current by at the highest
    // sensitivity, default 45), PickUpPower (VA, default 20), MinVoltage
    // and MinCurrent (V, A; default 0), ReturnRatio (above 0, up to 1;
    // default 0.9), OperateMs, ReleaseMs and ReorientMs (the release delay
    // when the power turned reverse); faults: SelfOperationU and
    // SelfOperationI (operates on that level alone; 0, the default, never)
    // and ReverseDropPulseMs (closes its contact this long when the voltage
    // is dropped under reverse power; 0, the default, never).
    std::vector<PowerDirectionRelaySettings> powerRelays;

    // [BistableRelay1], [BistableRelay2] ...: latching relays with a closing
    // and an opening coil on the voltage channel, the closing coil live
    // while discrete outputs 1 and 3 are on, the opening coil while outputs
    // 2 and 4 are on. Input (1..8, on while its contact is closed),
    // InitiallyClosed (0 or 1: its position at power-on; default 0),
    // CloseVoltage and CloseMs (the closing coil's rating, V, default 24,
    // and delay), OpenVoltage and OpenMs (the opening coil's, default 18 V)
    // and Polarized (0 or 1: only DC moves it, the opening coil with a
    // negative voltage; default 0).
    std::vector<BistableRelaySettings> bistableRelays;

    // [OvercurrentRelay1], [OvercurrentRelay2] ...: time-overcurrent relays
    // on the AC current. Input (1..8, its normally open contact), Curve
    // (StandardInverse, VeryInverse, ExtremelyInverse, DefiniteTime or
    // Instantaneous, or 0..4 in that order; default StandardInverse), Is
    // (the pick-up, A rms, above 0; default 1), TMS (the inverse curves'
    // time multiplier, above 0 up to 100; default 0.1), Time (s, the delay
    // of the definite-time and instantaneous elements, 0 to 3600; default
    // 0), ResetMs (below 0.95 Is this long, it resets); faults: SlowPercent
    // (every trip time that much longer, 0 to 1000; default 0) and NeverTrip
    // (0 or 1).
    std::vector<OvercurrentRelaySettings> overcurrentRelays;

    // What the file held that no test set can have, one line per key
    // ("[Device] SampleState=9: not one of 4, 5; 4 used"): each such value
    // was left out and its default (or limit) used instead.
    QStringList warnings;

    DevicePhysics physics() const;
    // The 4-byte msgConfiguration.
    std::vector<uint8_t> configurationReply() const;
};

SimulatorConfig simulatorConfigFromIni(const IniFile& ini);
// false when the file cannot be read; a missing key keeps its default, a bad
// value its default with a line in warnings.
// failure, when given, says why a file was not read.
bool loadSimulatorConfig(const QString& fileName, SimulatorConfig& config, ReadFailure* failure = nullptr);

// The virtual test set's settings file is written by hand, so reading it
// must take any bytes and give a test set that can exist: values out of
// range fall back with a warning, and the test set runs with what was read.

#include "FuzzCheck.h"

#include "common/IniFile.h"
#include "device/Protocol.h"
#include "platform/VirtualClock.h"
#include "simulator/SimulatorConfig.h"
#include "simulator/VirtualTestSet.h"

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace {

// Every relay model takes its share of each step of the run below, and the
// reader takes up to 32 of each kind, which a few bytes of section headers
// ask for. All that were read are checked; the run keeps the first two of
// each kind, so relays of one kind and of every kind still meet on the
// inputs and the outputs.
constexpr size_t RelaysPerKindRun = 2;

template <typename Relay>
void keepFirstRelays(std::vector<Relay>& relays)
{
    if (relays.size() > RelaysPerKindRun)
        relays.erase(relays.begin() + RelaysPerKindRun, relays.end());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 64 * 1024)
        return 0;
    IniFile file;
    file.loadFromBytes(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    SimulatorConfig config = simulatorConfigFromIni(file);

    CHECK(config.voltageFullScale == 300 || config.voltageFullScale == 150 || config.voltageFullScale == 125);
    CHECK(config.currentFullScale >= 15 && config.currentFullScale <= 50 && config.currentFullScale % 5 == 0);
    CHECK(std::isfinite(config.mainsFrequency) && config.mainsFrequency > 0);
    CHECK(std::isfinite(config.rmsWindowMs) && config.rmsWindowMs > 0);
    for (const RelaySettings& relay : config.relays) {
        CHECK(relay.input >= 1 && relay.input <= 8);
        CHECK(std::isfinite(relay.pickUp) && std::isfinite(relay.dropOut));
        CHECK(std::isfinite(relay.operateMs) && std::isfinite(relay.resetMs));
    }
    for (const HoldRelaySettings& relay : config.holdRelays) {
        CHECK(relay.input >= 1 && relay.input <= 8);
        CHECK(relay.workChannel == 0 || relay.workChannel == 1);
        CHECK(std::isfinite(relay.pickUp) && relay.release >= 0 && relay.release <= relay.pickUp);
        CHECK(relay.operateMs >= 0 && relay.operateMs <= MaxRelayDelayMs);
        CHECK(relay.releaseMs >= 0 && relay.releaseMs <= MaxRelayDelayMs);
        for (size_t k = 0; k < relay.hold.size(); ++k) {
            CHECK(relay.hold[k] >= 0);
            CHECK(relay.holdMs[k] >= 0 && relay.holdMs[k] <= MaxRelayDelayMs);
        }
    }
    for (const PowerDirectionRelaySettings& relay : config.powerRelays) {
        CHECK(relay.input >= 1 && relay.input <= 8);
        CHECK(std::isfinite(relay.maxSensitivityDeg) && relay.pickUpPower > 0);
        CHECK(relay.minVoltage >= 0 && relay.minCurrent >= 0);
        CHECK(relay.returnRatio > 0 && relay.returnRatio <= 1);
        CHECK(relay.selfOperationVoltage >= 0 && relay.selfOperationCurrent >= 0);
        for (double ms : {relay.operateMs, relay.releaseMs, relay.reorientMs, relay.reverseDropPulseMs})
            CHECK(ms >= 0 && ms <= MaxRelayDelayMs);
    }
    for (const BistableRelaySettings& relay : config.bistableRelays) {
        CHECK(relay.input >= 1 && relay.input <= 8);
        CHECK(std::isfinite(relay.closeVoltage) && relay.closeVoltage > 0);
        CHECK(std::isfinite(relay.openVoltage) && relay.openVoltage > 0);
        CHECK(relay.closeMs >= 0 && relay.closeMs <= MaxRelayDelayMs);
        CHECK(relay.openMs >= 0 && relay.openMs <= MaxRelayDelayMs);
    }
    for (const OvercurrentRelaySettings& relay : config.overcurrentRelays) {
        CHECK(relay.input >= 1 && relay.input <= 8);
        CHECK(std::isfinite(relay.pickUp) && relay.pickUp > 0);
        CHECK(relay.tms > 0 && relay.tms <= MaxOvercurrentTms);
        CHECK(relay.timeS >= 0 && relay.timeS <= MaxOvercurrentTimeS);
        CHECK(relay.resetMs >= 0 && relay.resetMs <= MaxRelayDelayMs);
        CHECK(relay.slowPercent >= 0 && relay.slowPercent <= MaxOvercurrentSlowPercent);
    }
    CHECK(config.configurationReply().size() == 4);
    config.physics();
    keepFirstRelays(config.relays);
    keepFirstRelays(config.timeRelays);
    keepFirstRelays(config.holdRelays);
    keepFirstRelays(config.powerRelays);
    keepFirstRelays(config.bistableRelays);
    keepFirstRelays(config.overcurrentRelays);

    // A test set with these settings powers on and runs idle for a while
    // (keep-alives, the watchdog, the relays on their inputs).
    VirtualClock clock;
    VirtualTestSet testSet(clock, config);
    clock.advanceMs(5000);

    // Then a hold-relay test in short: a DC output on both channels, the
    // hold windings connected, the voltage taken away and the current
    // lowered, so every relay read picks up, holds and lets go (or trips).
    testSet.open();
    const auto command = [&testSet](std::initializer_list<uint8_t> bytes) {
        const std::vector<uint8_t> b(bytes);
        testSet.write(b.data(), b.size(), nullptr);
    };
    command({cmdSetProtections, 0x00, 0x00, 0x00});
    command({cmdStartDc, 0x00, 0xC0, 0x00, 0x90}); // about +212 V, +7 A
    command({cmdSetDOut, 0x0F});
    clock.advanceMs(500);
    command({cmdChannelSwitch, channelSwitchOff});
    clock.advanceMs(500);
    command({cmdUpdateDc, 0x00, 0x80, 0x10, 0x80}); // 0 V, a little current
    clock.advanceMs(2000);
    command({cmdStop});
    clock.advanceMs(100);
    command({cmdChannelSwitch, 0x00});

    // And a power-direction test in short: AC at about 100 V and 5 A at 45
    // degrees, a quarter turn of the voltage phase by a hardware ramp, the
    // voltage phase turned by half a turn, the voltage channel switched off.
    const std::vector<uint8_t> working{0x55, 0x55, 0x55, 0x55, 0x00, 0x00, 0x00, 0x20,
                                       0x00, 0x00, 0x00, 0x20, 0x00, 0x00, 0x00, 0x00,
                                       0x14, 0xAE, 0x47, 0x01, 0x14, 0xAE, 0x47, 0x01};
    std::vector<uint8_t> start{cmdStartAc};
    start.insert(start.end(), working.begin(), working.end());
    testSet.write(start.data(), start.size(), nullptr);
    clock.advanceMs(500);
    std::vector<uint8_t> ramp{cmdRampAc, 0x04};
    ramp.insert(ramp.end(), working.begin(), working.end());
    ramp.insert(ramp.end(), working.begin(), working.end());
    ramp[2 + 24 + 11] = 0x60; // the end block's voltage phase: 135 degrees
    const std::vector<uint8_t> rates{0, 0, 0, 0, 0, 0, 0, 0, 0x33, 0x33, 0x33, 0x33, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    ramp.insert(ramp.end(), rates.begin(), rates.end());
    testSet.write(ramp.data(), ramp.size(), nullptr);
    clock.advanceMs(1000);
    std::vector<uint8_t> turn{cmdUpdateAc};
    turn.insert(turn.end(), working.begin(), working.end());
    turn[1 + 11] = 0x80; // the voltage phase turned by half a turn
    testSet.write(turn.data(), turn.size(), nullptr);
    clock.advanceMs(500);
    command({cmdChannelSwitch, channelSwitchOff});
    clock.advanceMs(500);
    command({cmdStop});
    clock.advanceMs(100);
    return 0;
}

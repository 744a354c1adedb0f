// The virtual test set's settings file is written by hand, so reading it
// must take any bytes and give a test set that can exist: values out of
// range fall back with a warning, and the test set runs with what was read.

#include "FuzzCheck.h"

#include "common/IniFile.h"
#include "platform/VirtualClock.h"
#include "simulator/SimulatorConfig.h"
#include "simulator/VirtualTestSet.h"

#include <cmath>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 64 * 1024)
        return 0;
    IniFile file;
    file.loadFromBytes(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    const SimulatorConfig config = simulatorConfigFromIni(file);

    CHECK(config.voltageFullScale == 300 || config.voltageFullScale == 150 || config.voltageFullScale == 125);
    CHECK(config.currentFullScale >= 15 && config.currentFullScale <= 50 && config.currentFullScale % 5 == 0);
    CHECK(std::isfinite(config.mainsFrequency) && config.mainsFrequency > 0);
    CHECK(std::isfinite(config.rmsWindowMs) && config.rmsWindowMs > 0);
    for (const RelaySettings& relay : config.relays) {
        CHECK(relay.input >= 1 && relay.input <= 8);
        CHECK(std::isfinite(relay.pickUp) && std::isfinite(relay.dropOut));
        CHECK(std::isfinite(relay.operateMs) && std::isfinite(relay.resetMs));
    }
    CHECK(config.configurationReply().size() == 4);
    config.physics();

    // A test set with these settings powers on and runs idle for a while
    // (keep-alives, the watchdog, the relays on their inputs).
    VirtualClock clock;
    VirtualTestSet testSet(clock, config);
    clock.advanceMs(5000);
    return 0;
}

/*
 * Checks how the serial number and description are read from a device and how the number is shown.
 * The text goes from the ini or the defaults into SimulatorConfig, is returned by VirtualTestSet
 * while it is open, and becomes an integer and then the panel text. Failed reads, from the
 * simulator or the USB port, must return an error and leave no old text behind.
 */
#include "device/DeviceInfo.h"
#include "common/IniFile.h"
#include "platform/LibFtdiPort.h"
#include "platform/VirtualClock.h"
#include "simulator/SimulatorConfig.h"
#include "simulator/VirtualTestSet.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(DeviceInfo, SerialNumberIsTheDecimalValueOrZero)
{
    // Only plain digits up to 2147483647 count; a sign, a space, a letter or a larger value gives
    // 0, and leading zeros do not matter. The last literal is split because a hex escape would
    // otherwise swallow the digits 12 after it.
    const std::pair<const char*, int> cases[] = {
        {"2024001", 2024001},
        {"0", 0},
        {"007", 7},
        {"2147483647", 2147483647},
        {"0000000002147483647", 2147483647},
        {"", 0},
        {"12a", 0},
        {"a12", 0},
        {"FT5XK2QA", 0},
        {" 12", 0},
        {"12 ", 0},
        {"+12", 0},
        {"-12", 0},
        {"1.5", 0},
        {"2147483648", 0},
        {"99999999999999999999999", 0},
        {"\xD9" "12", 0},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(serialNumberValue(text), value) << '"' << text << '"';
}

TEST(DeviceInfo, PanelTextNamesTheNumber)
{
    EXPECT_EQ(serialNumberPanelText(2024001), QStringLiteral("S/N: 2024001"));
    EXPECT_EQ(serialNumberPanelText(0), QStringLiteral("S/N: 0"));
    EXPECT_EQ(serialNumberPanelText(serialNumberValue("007")), QStringLiteral("S/N: 7"));
}

TEST(DeviceInfo, VirtualTestSetGivesItsSerialNumberAndDescriptionWhileOpen)
{
    VirtualClock clock;
    VirtualTestSet device(clock);
    // Filled beforehand so that a failed call which leaves its outputs alone is noticed: they must
    // come back empty. Either pointer may be null when that text is not wanted.
    std::string serial = "stale", description = "stale";
    EXPECT_EQ(device.deviceInfo(&serial, &description), FT_INVALID_HANDLE);
    EXPECT_EQ(serial, "");
    EXPECT_EQ(description, "");

    ASSERT_EQ(device.open(), FT_OK);
    EXPECT_EQ(device.deviceInfo(&serial, &description), FT_OK);
    EXPECT_EQ(serial, "2024001");
    EXPECT_EQ(description, "ZEKT-124");
    EXPECT_EQ(device.deviceInfo(nullptr, &description), FT_OK);

    device.unplug();
    EXPECT_EQ(device.deviceInfo(&serial, nullptr), FT_IO_ERROR);
    EXPECT_EQ(serial, "");
}

TEST(DeviceInfo, SerialNumberComesFromTheDeviceSectionOfTheIni)
{
    IniFile ini;
    // An ini without the entry keeps the default number.
    EXPECT_EQ(simulatorConfigFromIni(ini).serialNumber, "2024001");
    ini.WriteString("Device", "SerialNumber", "1999042");
    const SimulatorConfig config = simulatorConfigFromIni(ini);
    EXPECT_EQ(config.serialNumber, "1999042");

    VirtualClock clock;
    VirtualTestSet device(clock, config);
    ASSERT_EQ(device.open(), FT_OK);
    std::string serial;
    ASSERT_EQ(device.deviceInfo(&serial, nullptr), FT_OK);
    EXPECT_EQ(serialNumberPanelText(serialNumberValue(serial)), QStringLiteral("S/N: 1999042"));
}

TEST(DeviceInfo, UsbPortRefusesWhileClosed)
{
    LibFtdiPort port;
    std::string serial = "stale";
    EXPECT_EQ(port.deviceInfo(&serial, nullptr), FT_DEVICE_NOT_OPENED);
    EXPECT_EQ(serial, "");
}

} // namespace

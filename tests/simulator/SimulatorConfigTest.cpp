#include "SimulatorFixture.h"

#include "common/IniFile.h"
#include "common/OutputCodes.h"

#include <QString>

TEST(SimulatorConfig, ReadsTheSampleFile)
{
    SimulatorConfig c;
    ASSERT_TRUE(loadSimulatorConfig(QString(KELVARY_TEST_DATA) + "/simulator/voltage_relay.ini", c));
    EXPECT_EQ(c.voltageFullScale, 300);
    EXPECT_EQ(c.currentFullScale, 40);
    EXPECT_TRUE(c.syncCapable);
    EXPECT_TRUE(c.auxPresent);
    EXPECT_EQ(c.auxVoltage, 24);
    EXPECT_EQ(c.passwords, QStringList{"service"});
    EXPECT_DOUBLE_EQ(c.calibration.AmplitudeCoef[0], 0.95);
    EXPECT_DOUBLE_EQ(c.calibration.TimeFactor, 1.02);
    EXPECT_EQ(c.calibration.PhaseCorrectionCode[0], -17895697); // -1.5 degrees
    EXPECT_EQ(c.calibration.OperateDelay[0], 12);
    EXPECT_EQ(c.calibration.Executor, QByteArray("Factory"));
    // The factory record defaults to the calibration.
    EXPECT_EQ(c.factoryCalibration.bytes(), c.calibration.bytes());

    ASSERT_EQ(c.relays.size(), 2u);
    const RelaySettings& u = c.relays[0];
    EXPECT_EQ(u.kind, RelayKind::OverVoltage);
    EXPECT_EQ(u.input, 1);
    EXPECT_DOUBLE_EQ(u.pickUp, 100.0);
    EXPECT_DOUBLE_EQ(u.dropOut, 95.0);
    EXPECT_DOUBLE_EQ(u.operateMs, 40.0);
    EXPECT_DOUBLE_EQ(u.resetMs, 20.0);
    EXPECT_TRUE(u.normallyOpen);
    const RelaySettings& f = c.relays[1];
    EXPECT_EQ(f.kind, RelayKind::UnderFrequency);
    EXPECT_FALSE(f.normallyOpen);
    EXPECT_EQ(f.frequencyChannel, 0);
}

TEST(SimulatorConfig, MissingFileIsRefusedAndDefaultsStand)
{
    SimulatorConfig c;
    EXPECT_FALSE(loadSimulatorConfig(QString(KELVARY_TEST_DATA) + "/simulator/no_such_file.ini", c));
    EXPECT_EQ(c.voltageFullScale, 300);
    EXPECT_TRUE(c.relays.empty());
}

TEST(SimulatorConfig, RelaySectionsWithUnknownKindOrInputAreSkipped)
{
    IniFile ini;
    ini.loadFromText("[Device]\nVariant=125V\n"
                     "[Relay1]\nKind=overcurrentdc\nInput=8\nPickUp=2\n"
                     "[Relay2]\nKind=Distance\nInput=1\n"
                     "[Relay3]\nKind=OverVoltage\nInput=9\n"
                     "[Relay4]\nKind=UnderVoltage\nInput=2\nPickUp=50\n");
    const SimulatorConfig c = simulatorConfigFromIni(ini);
    EXPECT_EQ(c.voltageFullScale, 125);
    ASSERT_EQ(c.relays.size(), 2u);
    EXPECT_EQ(c.relays[0].kind, RelayKind::OverCurrentDc);
    EXPECT_EQ(c.relays[0].input, 8);
    EXPECT_DOUBLE_EQ(c.relays[0].dropOut, 2.0); // drop-out defaults to pick-up
    EXPECT_EQ(c.relays[1].kind, RelayKind::UnderVoltage);
}

// The sample file as the program would use it. Its under-frequency relay
// sits operated while the output is off (0 Hz) and resets 100 ms after a
// 50 Hz output starts, closing its NC contact on input 2.
TEST(SimulatorConfig, SampleFileMakesAWorkingTestSet)
{
    SimulatorConfig c;
    ASSERT_TRUE(loadSimulatorConfig(QString(KELVARY_TEST_DATA) + "/simulator/voltage_relay.ini", c));
    VirtualClock clock;
    VirtualTestSet device(clock, c);
    ASSERT_EQ(device.open(), FT_OK);
    EXPECT_EQ(device.inputs(), 0x00);
    // 50 Hz as the host codes it for this test set's time factor.
    const uint32_t f50 = frequencyCode(50.0, c.calibration.TimeFactor);
    const Bytes start = cat({{cmdStartAc}, acBlock(0, 0, f50, f50)});
    device.write(start.data(), start.size(), nullptr);
    clock.advanceMs(150);
    EXPECT_EQ(device.inputs(), 0x02);
    const auto events = device.trace().messagesOfType(msgDInEvent);
    ASSERT_EQ(events.size(), 1u);
    // 100 ms of ticks that last 1.02 x 100 us.
    EXPECT_EQ(TDInEvent::decode(events[0].bytes.data()).Tick, 980u);
}

/*
 * Checks how ini text becomes a SimulatorConfig, and how a VirtualTestSet built from such a
 * configuration behaves. Some tests parse text held in the test itself, others load the packaged
 * sample file, and both look at the settings, the defaults of left-out keys and the list of
 * warnings. The parser does not stop at a bad value: it falls back, adds a warning and goes on, so
 * a test that expects good input also expects an empty warning list. The device tests open the
 * test set, write command bytes coded from the file's own calibration, advance a VirtualClock by
 * hand and read the inputs and the traced input events. No real time passes, so ticks and event
 * counts are exact.
 */
#include "SimulatorFixture.h"

#include "common/IniFile.h"
#include "common/OutputCodes.h"
#include "device/DeviceConfig.h"

#include "support/ParamNames.h"

#include <QString>

#include <cmath>
#include <functional>
#include <ostream>

// Pins the packaged file value by value. The device tests further down load the same file and rely
// on these levels and delays, so an edit to the file has to be followed both here and there.
TEST(SimulatorConfig, ReadsTheSampleFile)
{
    SimulatorConfig c;
    // The load must succeed before the rest means anything, hence ASSERT: after a failed load the
    // lines below would only compare defaults.
    ASSERT_TRUE(loadSimulatorConfig(QString(KELVARY_SOURCE_DIR) + "/packaging/virtual-test-set.ini", c));
    EXPECT_EQ(c.voltageFullScale, 300);
    EXPECT_EQ(c.currentFullScale, 40);
    EXPECT_TRUE(c.syncCapable);
    EXPECT_TRUE(c.auxPresent);
    EXPECT_EQ(c.auxVoltage, 24);
    EXPECT_EQ(c.passwords, QStringList{"service"});
    EXPECT_DOUBLE_EQ(c.calibration.AmplitudeCoef[0], 0.95);
    EXPECT_DOUBLE_EQ(c.calibration.TimeFactor, 1.02);
    // The 32-bit phase code spreads one turn over 2^32 steps, so -1.5 / 360 x 4294967296 =
    // -17895697.07, stored as -17895697.
    EXPECT_EQ(c.calibration.PhaseCorrectionCode[0], -17895697); // -1.5 degrees
    EXPECT_EQ(c.calibration.OperateDelay[0], 12);
    EXPECT_EQ(c.calibration.Executor, QByteArray("Factory"));
    // The factory record defaults to the calibration.
    EXPECT_EQ(c.factoryCalibration.bytes(), c.calibration.bytes());

    // The sizes are asserted, not just expected, because the lines after them index into the list
    // and would read past its end if a section had been dropped.
    ASSERT_EQ(c.relays.size(), 2u);
    const RelaySettings& u = c.relays[0];
    EXPECT_EQ(u.kind, RelayKind::OverVoltage);
    EXPECT_EQ(u.input, 1);
    EXPECT_DOUBLE_EQ(u.pickUp, 100.0);
    // For an over-voltage relay the drop-out lies at or below the pick-up. Here 95 V against 100 V
    // leaves a 5 V band in which the relay keeps its state.
    EXPECT_DOUBLE_EQ(u.dropOut, 95.0);
    EXPECT_DOUBLE_EQ(u.operateMs, 40.0);
    EXPECT_DOUBLE_EQ(u.resetMs, 20.0);
    EXPECT_TRUE(u.normallyOpen);
    const RelaySettings& f = c.relays[1];
    EXPECT_EQ(f.kind, RelayKind::UnderFrequency);
    EXPECT_FALSE(f.normallyOpen);
    EXPECT_EQ(f.frequencyChannel, 0);
    // With no minimum voltage the relay judges the frequency even of an output at zero amplitude.
    // SampleFileMakesAWorkingTestSet depends on this, as it starts AC with both amplitude codes at
    // 0.
    EXPECT_DOUBLE_EQ(f.minVoltage, 0.0);

    ASSERT_EQ(c.holdRelays.size(), 1u);
    const HoldRelaySettings& h = c.holdRelays[0];
    EXPECT_EQ(h.input, 3);
    EXPECT_EQ(h.workChannel, 0);
    EXPECT_DOUBLE_EQ(h.pickUp, 110.0);
    EXPECT_DOUBLE_EQ(h.release, 60.0);
    // The parentheses around the array keep the comma in its template arguments from splitting the
    // macro's arguments. Exact comparison works because the file's decimals and these literals
    // convert to the same doubles.
    EXPECT_EQ(h.hold, (std::array<double, 4>{0.20, 0.25, 0.30, 0.35}));
    EXPECT_TRUE(h.contactCircuit);

    ASSERT_EQ(c.powerRelays.size(), 1u);
    const PowerDirectionRelaySettings& p = c.powerRelays[0];
    EXPECT_EQ(p.input, 4);
    EXPECT_DOUBLE_EQ(p.maxSensitivityDeg, 45.0);
    // The file gives a power, and this turns it back into the angle it stands for. At 100 V and 5
    // A the full power is 500, and the relay operates while 500 x cos(angle) reaches the pick-up.
    // The angle to one edge is acos(p / 500); times 360 / pi gives both sides in degrees. A zone
    // of 176 degrees is 88 to each side, so the pick-up is about 500 x cos(88 degrees) = 17.45.
    EXPECT_NEAR(std::acos(p.pickUpPower / 500.0) * 360.0 / 3.141592653589793, 176.0, 0.01); // zone at 100 V, 5 A
    EXPECT_DOUBLE_EQ(p.selfOperationVoltage, 0.0);
    EXPECT_DOUBLE_EQ(p.reverseDropPulseMs, 0.0);

    ASSERT_EQ(c.bistableRelays.size(), 1u);
    const BistableRelaySettings& b = c.bistableRelays[0];
    // This is the input the hold relay above also uses. The bistable test therefore has to show
    // that the hold relay stayed out when input 3 moves.
    EXPECT_EQ(b.input, 3);
    EXPECT_FALSE(b.initiallyClosed);
    EXPECT_DOUBLE_EQ(b.closeVoltage, 24.0);
    EXPECT_DOUBLE_EQ(b.closeMs, 20.0);
    EXPECT_DOUBLE_EQ(b.openVoltage, 18.0);
    EXPECT_DOUBLE_EQ(b.openMs, 15.0);
    EXPECT_FALSE(b.polarized);
}

// The first section sets each key to something other than the default, so a key that is ignored
// shows up as a wrong value. The second gives only Input and PickUp, the two keys a hold relay is
// dropped without, and so shows the defaults of the others.
TEST(SimulatorConfig, HoldRelayReadsEveryKey)
{
    IniFile ini;
    ini.loadFromText("[HoldRelay1]\nInput=6\nWorkChannel=i\nPickUp=1.5\nRelease=0.8\nOperateMs=30\nReleaseMs=20\n"
                     "Hold=100, 90.5\nHoldMs=15, 25\nContactCircuit=1\n"
                     "[HoldRelay2]\nInput=7\nPickUp=110\n");
    const SimulatorConfig c = simulatorConfigFromIni(ini);
    // An empty list proves that the keys were recognised and their values accepted. The joined
    // text is printed only on failure and names the offending key.
    EXPECT_TRUE(c.warnings.isEmpty()) << c.warnings.join("\n").toStdString();
    ASSERT_EQ(c.holdRelays.size(), 2u);
    const HoldRelaySettings& h = c.holdRelays[0];
    EXPECT_EQ(h.input, 6);
    // The channel letter is written in lower case in the text, and still selects channel 1, the
    // current.
    EXPECT_EQ(h.workChannel, 1);
    EXPECT_DOUBLE_EQ(h.pickUp, 1.5);
    EXPECT_DOUBLE_EQ(h.release, 0.8);
    EXPECT_DOUBLE_EQ(h.operateMs, 30);
    EXPECT_DOUBLE_EQ(h.releaseMs, 20);
    // Hold and HoldMs are comma-separated lists matched by position: 90.5 pairs with 25 ms. A list
    // shorter than four leaves the remaining places at their defaults, infinity for a level and 0
    // for a delay.
    EXPECT_DOUBLE_EQ(h.hold[0], 100);
    EXPECT_DOUBLE_EQ(h.hold[1], 90.5);
    EXPECT_TRUE(std::isinf(h.hold[2]) && std::isinf(h.hold[3])); // not listed: never holds
    EXPECT_DOUBLE_EQ(h.holdMs[0], 15);
    EXPECT_DOUBLE_EQ(h.holdMs[1], 25);
    EXPECT_DOUBLE_EQ(h.holdMs[2], 0);
    EXPECT_TRUE(h.contactCircuit);
    // Left out: the U channel, a release equal to the pick-up, no winding holds.
    const HoldRelaySettings& d = c.holdRelays[1];
    EXPECT_EQ(d.workChannel, 0);
    // The default of Release is not a fixed number but follows the PickUp of the same section, 110
    // here. PickUp therefore has to be known before the release can be settled.
    EXPECT_DOUBLE_EQ(d.release, 110);
    EXPECT_TRUE(std::isinf(d.hold[0]));
    EXPECT_FALSE(d.contactCircuit);
}

// As for the hold relay, one full section with values unlike the defaults and one bare section.
// Here Input alone is enough for a relay, since PickUpPower has a default of its own.
TEST(SimulatorConfig, PowerRelayReadsEveryKey)
{
    IniFile ini;
    ini.loadFromText("[PowerRelay1]\nInput=7\nMaxSensitivity=-30\nPickUpPower=12.5\nMinVoltage=2\nMinCurrent=0.1\n"
                     "ReturnRatio=0.8\nOperateMs=25\nReleaseMs=35\nReorientMs=45\nSelfOperationU=80\n"
                     "SelfOperationI=3\nReverseDropPulseMs=15\n"
                     "[PowerRelay2]\nInput=1\n");
    const SimulatorConfig c = simulatorConfigFromIni(ini);
    EXPECT_TRUE(c.warnings.isEmpty()) << c.warnings.join("\n").toStdString();
    ASSERT_EQ(c.powerRelays.size(), 2u);
    const PowerDirectionRelaySettings& p = c.powerRelays[0];
    EXPECT_EQ(p.input, 7);
    // A negative angle is a legal setting, unlike a negative voltage, current or delay, which the
    // table of bad values shows being refused.
    EXPECT_DOUBLE_EQ(p.maxSensitivityDeg, -30);
    EXPECT_DOUBLE_EQ(p.pickUpPower, 12.5);
    EXPECT_DOUBLE_EQ(p.minVoltage, 2);
    EXPECT_DOUBLE_EQ(p.minCurrent, 0.1);
    EXPECT_DOUBLE_EQ(p.returnRatio, 0.8);
    EXPECT_DOUBLE_EQ(p.operateMs, 25);
    EXPECT_DOUBLE_EQ(p.releaseMs, 35);
    EXPECT_DOUBLE_EQ(p.reorientMs, 45);
    // SelfOperationU, SelfOperationI and ReverseDropPulseMs describe a relay with a defect. Their
    // default of 0 switches the defect off, which is what makes the second section a healthy
    // relay.
    EXPECT_DOUBLE_EQ(p.selfOperationVoltage, 80);
    EXPECT_DOUBLE_EQ(p.selfOperationCurrent, 3);
    EXPECT_DOUBLE_EQ(p.reverseDropPulseMs, 15);
    // Left out: the defaults, a healthy relay.
    const PowerDirectionRelaySettings& d = c.powerRelays[1];
    EXPECT_DOUBLE_EQ(d.maxSensitivityDeg, 45);
    EXPECT_DOUBLE_EQ(d.pickUpPower, 20);
    EXPECT_DOUBLE_EQ(d.returnRatio, 0.9);
    EXPECT_DOUBLE_EQ(d.minVoltage, 0);
    EXPECT_DOUBLE_EQ(d.reorientMs, 0);
    EXPECT_DOUBLE_EQ(d.selfOperationCurrent, 0);
    EXPECT_DOUBLE_EQ(d.reverseDropPulseMs, 0);
}

// The two switches are written as 1 in the text. Other spellings such as 2 or yes are refused with
// a warning, as the table of bad values shows.
TEST(SimulatorConfig, BistableRelayReadsEveryKey)
{
    IniFile ini;
    ini.loadFromText("[BistableRelay1]\nInput=8\nInitiallyClosed=1\nCloseVoltage=110\nCloseMs=25\n"
                     "OpenVoltage=88.5\nOpenMs=12\nPolarized=1\n"
                     "[BistableRelay2]\nInput=2\n");
    const SimulatorConfig c = simulatorConfigFromIni(ini);
    EXPECT_TRUE(c.warnings.isEmpty()) << c.warnings.join("\n").toStdString();
    ASSERT_EQ(c.bistableRelays.size(), 2u);
    const BistableRelaySettings& b = c.bistableRelays[0];
    EXPECT_EQ(b.input, 8);
    EXPECT_TRUE(b.initiallyClosed);
    EXPECT_DOUBLE_EQ(b.closeVoltage, 110);
    EXPECT_DOUBLE_EQ(b.closeMs, 25);
    EXPECT_DOUBLE_EQ(b.openVoltage, 88.5);
    EXPECT_DOUBLE_EQ(b.openMs, 12);
    EXPECT_TRUE(b.polarized);
    // Left out: open, 24 V and 18 V without delay, not polarized.
    const BistableRelaySettings& d = c.bistableRelays[1];
    EXPECT_EQ(d.input, 2);
    EXPECT_FALSE(d.initiallyClosed);
    EXPECT_DOUBLE_EQ(d.closeVoltage, 24);
    EXPECT_DOUBLE_EQ(d.closeMs, 0);
    EXPECT_DOUBLE_EQ(d.openVoltage, 18);
    EXPECT_DOUBLE_EQ(d.openMs, 0);
    EXPECT_FALSE(d.polarized);
}

// Three sections cover the three ways to choose a curve: by name, by number and by leaving the key
// out. The first also sets the remaining keys to values other than their defaults.
TEST(SimulatorConfig, OvercurrentRelayReadsEveryKey)
{
    IniFile ini;
    ini.loadFromText("[OvercurrentRelay1]\nInput=6\nCurve=VeryInverse\nIs=2.5\nTMS=0.3\nTime=0.25\nResetMs=40\n"
                     "SlowPercent=20\nNeverTrip=1\n"
                     "[OvercurrentRelay2]\nInput=7\nCurve=3\n"
                     "[OvercurrentRelay3]\nInput=8\n");
    const SimulatorConfig c = simulatorConfigFromIni(ini);
    EXPECT_TRUE(c.warnings.isEmpty()) << c.warnings.join("\n").toStdString();
    ASSERT_EQ(c.overcurrentRelays.size(), 3u);
    const OvercurrentRelaySettings& o = c.overcurrentRelays[0];
    EXPECT_EQ(o.input, 6);
    EXPECT_EQ(o.curve, OvercurrentCurve::VeryInverse);
    EXPECT_DOUBLE_EQ(o.pickUp, 2.5);
    EXPECT_DOUBLE_EQ(o.tms, 0.3);
    EXPECT_DOUBLE_EQ(o.timeS, 0.25);
    EXPECT_DOUBLE_EQ(o.resetMs, 40);
    EXPECT_DOUBLE_EQ(o.slowPercent, 20);
    EXPECT_TRUE(o.neverTrip);
    // Curve also takes a number, and 3 selects the definite-time curve. The numbers are thus part
    // of the file format, and reordering them would silently change the meaning of existing files.
    EXPECT_EQ(c.overcurrentRelays[1].curve, OvercurrentCurve::DefiniteTime);
    // Left out: a healthy IEC standard-inverse relay, Is 1 A, TMS 0.1.
    const OvercurrentRelaySettings& d = c.overcurrentRelays[2];
    EXPECT_EQ(d.curve, OvercurrentCurve::StandardInverse);
    EXPECT_DOUBLE_EQ(d.pickUp, 1.0);
    EXPECT_DOUBLE_EQ(d.tms, 0.1);
    EXPECT_DOUBLE_EQ(d.timeS, 0.0);
    EXPECT_DOUBLE_EQ(d.resetMs, 0.0);
    EXPECT_DOUBLE_EQ(d.slowPercent, 0.0);
    EXPECT_FALSE(d.neverTrip);
}

// The configuration is fresh here, so 300 and the empty relay list are the defaults a caller is
// left with when the load returns false.
TEST(SimulatorConfig, MissingFileIsRefusedAndDefaultsStand)
{
    SimulatorConfig c;
    EXPECT_FALSE(loadSimulatorConfig(QString(KELVARY_TEST_DATA) + "/simulator/no_such_file.ini", c));
    EXPECT_EQ(c.voltageFullScale, 300);
    EXPECT_TRUE(c.relays.empty());
}

// A bad section is left out and the later ones move up: Relay2 has an unknown kind and Relay3 an
// input beyond 8, so Relay4 ends at index 1. An index in the list is therefore not the number of
// the section.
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
    // The kind is written as overcurrentdc in the text, so its letter case does not matter. Input
    // 8 is the highest one accepted.
    EXPECT_EQ(c.relays[0].kind, RelayKind::OverCurrentDc);
    EXPECT_EQ(c.relays[0].input, 8);
    EXPECT_DOUBLE_EQ(c.relays[0].dropOut, 2.0); // drop-out defaults to pick-up
    EXPECT_EQ(c.relays[1].kind, RelayKind::UnderVoltage);
}

// A drop-out of 50.8 Hz under a pick-up of 51 Hz is the right order for an over-frequency relay,
// so the section gives no warning. MinVoltage must keep its fraction.
TEST(SimulatorConfig, FrequencyRelayReadsItsMinimumVoltage)
{
    IniFile ini;
    ini.loadFromText("[Relay1]\nKind=OverFrequency\nInput=1\nPickUp=51\nDropOut=50.8\nMinVoltage=20.5\n");
    const SimulatorConfig c = simulatorConfigFromIni(ini);
    ASSERT_EQ(c.relays.size(), 1u);
    EXPECT_DOUBLE_EQ(c.relays[0].minVoltage, 20.5);
    EXPECT_TRUE(c.warnings.isEmpty());
}

// The sample file as the program would use it. Its under-frequency relay
// has nothing to measure while the output is off and stays reset, its NC
// contact holding input 2 on; a 48 Hz output operates it 100 ms later.
TEST(SimulatorConfig, SampleFileMakesAWorkingTestSet)
{
    SimulatorConfig c;
    ASSERT_TRUE(loadSimulatorConfig(QString(KELVARY_SOURCE_DIR) + "/packaging/virtual-test-set.ini", c));
    EXPECT_TRUE(c.warnings.isEmpty()) << c.warnings.join("\n").toStdString();
    VirtualClock clock;
    VirtualTestSet device(clock, c);
    ASSERT_EQ(device.open(), FT_OK);
    // Input n is bit n - 1, so 0x02 is input 2 alone. The exact comparison also shows that the
    // other relays of the file leave their inputs off at rest.
    EXPECT_EQ(device.inputs(), 0x02);
    // 48 Hz as the host codes it for this test set's time factor.
    const uint32_t f48 = frequencyCode(48.0, c.calibration.TimeFactor);
    // Both amplitudes are 0: the frequency relay of this file has no minimum voltage, so a running
    // output is enough for it, while the voltage and current relays stay out of the way.
    const Bytes start = cat({{cmdStartAc}, acBlock(0, 0, f48, f48)});
    device.write(start.data(), start.size(), nullptr);
    // Long enough for the relay's 100 ms delay to run out, with time to spare.
    clock.advanceMs(150);
    EXPECT_EQ(device.inputs(), 0x00);
    const auto events = device.trace().messagesOfType(msgDInEvent);
    // One event in the whole trace means that the contact already closed at opening was not
    // reported as a change. Only its release by the operating relay was.
    ASSERT_EQ(events.size(), 1u);
    // 100 ms of ticks that last 1.02 x 100 us.
    EXPECT_EQ(TDInEvent::decode(events[0].bytes.data()).Tick, 980u);
}

// The power-direction relay of the sample file, driven as the
// power-direction test drives it at 100 V and 5 A with levels up to 200 V
// and 10 A: input 4 moves with it alone, operating at the working angle and
// letting go when the voltage phase is turned by half a turn.
TEST(SimulatorConfig, SampleFilePowerRelayIsAloneOnItsInput)
{
    SimulatorConfig c;
    ASSERT_TRUE(loadSimulatorConfig(QString(KELVARY_SOURCE_DIR) + "/packaging/virtual-test-set.ini", c));
    const TCalibrationRecord& k = c.calibration;
    // Builds an output block as a host would: volts and amperes become codes through the full
    // scales and the amplitude coefficients, and the frequency goes through the time factor. The
    // phases are passed in as finished codes, so the caller must already have added the phase
    // correction.
    const auto block = [&](double u, double i, uint32_t uPhase, uint32_t iPhase) {
        TOutputBlock b;
        b.Amplitude[0] = amplitudeCode(u, 300.0, 1.0, k.AmplitudeCoef[0]);
        b.Amplitude[1] = amplitudeCode(i, 40.0, 1.0, k.AmplitudeCoef[1]);
        b.Phase[0] = uPhase;
        b.Phase[1] = iPhase;
        b.Frequency[0] = b.Frequency[1] = frequencyCode(50.0, k.TimeFactor);
        return toBytes(b.bytes());
    };
    // pi / 4 is 45 degrees, the file's angle of maximum sensitivity, and has the code 0x20000000.
    // The correction of -1.5 degrees is added on top, with the sum wrapping at a full turn.
    const uint32_t working = addPhase(phaseCodeRounded(3.141592653589793 / 4), k.PhaseCorrectionCode[0]);
    // The current stands at angle 0, so its code is the correction alone. The cast turns a
    // negative correction into the same angle counted from the other side, since 2^32 is one turn.
    const uint32_t currentPhase = uint32_t(k.PhaseCorrectionCode[1]);
    VirtualClock clock;
    VirtualTestSet device(clock, c);
    ASSERT_EQ(device.open(), FT_OK);
    const auto write = [&](const Bytes& bytes) { device.write(bytes.data(), bytes.size(), nullptr); };
    // Counts over the whole trace since opening, so the expected numbers below add up: 1 after
    // operating, still 1 after the level changes, 2 after letting go. Events of other inputs are
    // skipped, because 0x08 is the bit of input 4.
    const auto input4Changes = [&] {
        int n = 0;
        for (const auto& m : device.trace().messagesOfType(msgDInEvent)) {
            const TDInEvent e = TDInEvent::decode(m.bytes.data());
            n += ((e.Before ^ e.After) & 0x08) != 0;
        }
        return n;
    };
    write(cat({{cmdStartAc}, block(100, 5, working, currentPhase)}));
    clock.advanceMs(200);
    EXPECT_EQ(input4Changes(), 1);
    EXPECT_TRUE(device.powerRelayOperated(0));
    // Raising the level at the working angle only adds power: 200 V and 10 A give four times the
    // 500 of the first step. The relay stays operated, and no other relay may show up on input 4.
    for (const auto& [u, i] : {std::pair{200.0, 5.0}, std::pair{100.0, 10.0}, std::pair{200.0, 10.0}}) {
        write(cat({{cmdSetAc}, block(u, i, working, currentPhase)}));
        clock.advanceMs(1000); // past the time relay's delayed contact, were it energised
    }
    EXPECT_EQ(input4Changes(), 1);
    EXPECT_FALSE(device.timeRelayEnergised(0));
    // 0x80000000 is 180 degrees. The voltage thus moves by 135 degrees from the 45 degrees used
    // before, well past the 88 degrees that the zone reaches to either side.
    const uint32_t halfTurn = addPhase(0x80000000u, k.PhaseCorrectionCode[0]);
    write(cat({{cmdUpdateAc}, block(100, 5, halfTurn, 0)}));
    clock.advanceMs(200);
    EXPECT_EQ(input4Changes(), 2);
    EXPECT_FALSE(device.powerRelayOperated(0));
}

// The bistable relay of the sample file, driven with the codes a host
// computes from the file's calibration: its closing coil closes it at 24 V
// DC and its opening coil opens it at 18 V AC, exactly at the levels sent,
// and only input 3 moves.
TEST(SimulatorConfig, SampleFileBistableRelaySwitchesAtTheLevelsSent)
{
    SimulatorConfig c;
    ASSERT_TRUE(loadSimulatorConfig(QString(KELVARY_SOURCE_DIR) + "/packaging/virtual-test-set.ini", c));
    const TCalibrationRecord& k = c.calibration;
    // A DC word is scaled to the peak of the range, sqrt(2) x 300 = 424.26 V, and not to its rms
    // value as the AC amplitude is. The current word 0x8000 is the middle of the range, which is
    // zero output.
    const auto dcLevel = [&](uint8_t code, double u) {
        return cat({{code}, u16le(dcWord(u, std::sqrt(2.0) * 300.0, k.AmplitudeCoef[0])), u16le(0x8000)});
    };
    const uint32_t f50 = frequencyCode(50.0, k.TimeFactor);
    const auto acLevel = [&](uint8_t code, double u) {
        return cat({{code}, acBlock(amplitudeCode(u, 300.0, 1.0, k.AmplitudeCoef[0]), 0, f50, f50)});
    };
    VirtualClock clock;
    VirtualTestSet device(clock, c);
    ASSERT_EQ(device.open(), FT_OK);
    const auto write = [&](const Bytes& bytes) { device.write(bytes.data(), bytes.size(), nullptr); };
    const auto eventCount = [&] { return device.trace().messagesOfType(msgDInEvent).size(); };
    // Only events after this point are judged, so whatever opening the device may have traced does
    // not disturb the count.
    const size_t atRest = eventCount();

    // 0x05 puts the output on the closing coil, and 0x0A further down puts it on the opening coil.
    // The two share no bit, so the coils are not driven together.
    write({cmdSetDOut, 0x05});
    write(dcLevel(cmdStartDc, 0));
    // The first two levels lie below the 24 V threshold and must leave the relay open. The last
    // one lies exactly on it, so the relay has to allow for the rounding of the level to a 16-bit
    // word.
    for (const double u : {20.0, 22.0, 24.0}) {
        write(dcLevel(cmdUpdateDc, u));
        // 50 ms is more than the 20 ms closing time, and also more than the 15 ms opening time in
        // the second loop. A relay still open here has not picked up, rather than being late.
        clock.advanceMs(50);
        EXPECT_EQ(device.bistableRelayClosed(0), u == 24.0) << u << " V DC";
    }
    write({cmdStop});
    // The relay is bistable: with the output stopped its contact stays closed, and input 3, bit
    // 0x04, stays on.
    EXPECT_EQ(device.inputs() & 0x04, 0x04);

    write({cmdSetDOut, 0x0A});
    write(acLevel(cmdStartAc, 0));
    // The expectation is turned round: the relay starts closed and stays so at 14 V and 16 V,
    // opening at 18 V. These are rms values, so the relay is judged on the rms and not on the
    // peak, which is 19.8 V already at 14 V.
    for (const double u : {14.0, 16.0, 18.0}) {
        write(acLevel(cmdUpdateAc, u));
        clock.advanceMs(50);
        EXPECT_EQ(device.bistableRelayClosed(0), u != 18.0) << u << " V AC";
    }
    write({cmdStop});
    const auto events = device.trace().messagesOfType(msgDInEvent);
    // Exactly one closing and one opening. The lower levels, the two stops and the change of
    // outputs must add no event.
    ASSERT_EQ(events.size(), atRest + 2);
    for (size_t n = atRest; n < events.size(); ++n) {
        const TDInEvent e = TDInEvent::decode(events[n].bytes.data());
        // Equality, not a mask: an event in which another input changed along with input 3 fails
        // the test.
        EXPECT_EQ(e.Before ^ e.After, 0x04);
    }
    // The hold relay shares input 3, so its contact could have caused the same events. Its 110 V
    // pick-up is far above the levels used, and this confirms it stayed out.
    EXPECT_FALSE(device.holdRelayOperated(0));
    EXPECT_FALSE(device.timeRelayEnergised(0));
}

// A value no test set can have is not used: the key keeps its default (a
// delay is limited) and one warning names the key, its value and what is used.
struct BadValueCase {
    // The text of a whole file with one bad value in it. The test names are also built from it, so
    // two rows with the same text would clash.
    const char* ini;
    // Only the section, key and value with the colon after them are fixed. What the warning says
    // after that can change without touching the table. A missing key appears with nothing after
    // the equals sign.
    const char* warningStart;
    // True if the configuration holds what should replace the bad value: the default, the limit
    // for a delay, or an empty list where the section cannot be used.
    std::function<bool(const SimulatorConfig&)> holdsDefault;
};

// GoogleTest finds this by argument-dependent lookup when it describes a parameter, so it has to
// stay in the namespace of BadValueCase. It prints the warning start, which is one line, while the
// ini text has several.
void PrintTo(const BadValueCase& k, std::ostream* os)
{
    *os << k.warningStart;
}

class SimulatorConfigBadValues : public ::testing::TestWithParam<BadValueCase> {};

TEST_P(SimulatorConfigBadValues, AreReplacedAndNamed)
{
    IniFile ini;
    ini.loadFromText(GetParam().ini);
    const SimulatorConfig c = simulatorConfigFromIni(ini);
    // Exactly one: a bad value must not bring a second complaint about a key that depends on it.
    // The size is asserted because the next line reads the first entry.
    ASSERT_EQ(c.warnings.size(), 1) << c.warnings.join("\n").toStdString();
    EXPECT_TRUE(c.warnings[0].startsWith(GetParam().warningStart)) << c.warnings[0].toStdString();
    EXPECT_TRUE(GetParam().holdsDefault(c));
}


// The rows show several rules. A bad Input or relay Kind, or a hold relay without a usable PickUp,
// costs the whole section, while other keys fall back. Delays in ms are limited at both ends:
// below 0 to 0, too large to MaxRelayDelayMs. The overcurrent Time is not limited but goes back to
// its default. The text nan parses as a number that fails comparisons, so a range check must
// accept only what is inside. SampleState=261 is 0x105, so checking after narrowing to a byte
// would see 5.
INSTANTIATE_TEST_SUITE_P(
    Keys, SimulatorConfigBadValues,
    ::testing::Values(
        BadValueCase{"[Relay1]\nKind=OverFrequency\nInput=1\nPickUp=51\nMinVoltage=-5\n", "[Relay1] MinVoltage=-5:",
                     [](const SimulatorConfig& c) { return c.relays.size() == 1 && c.relays[0].minVoltage == 0.0; }},
        BadValueCase{"[Device]\nCurrentFullScale=37\n", "[Device] CurrentFullScale=37:",
                     [](const SimulatorConfig& c) { return c.currentFullScale == 40; }},
        BadValueCase{"[Device]\nCurrentFullScale=55\n", "[Device] CurrentFullScale=55:",
                     [](const SimulatorConfig& c) { return c.currentFullScale == 40; }},
        BadValueCase{"[Device]\nCurrentDcRatio=1.2\n", "[Device] CurrentDcRatio=1.2:",
                     [](const SimulatorConfig& c) { return c.currentDcRatio == 1.0; }},
        BadValueCase{"[Device]\nSampleState=7\n", "[Device] SampleState=7:",
                     [](const SimulatorConfig& c) { return c.sampleState == 4; }},
        BadValueCase{"[Device]\nSampleState=261\n", "[Device] SampleState=261:",
                     [](const SimulatorConfig& c) { return c.sampleState == 4; }},
        BadValueCase{"[Device]\nVariant=220V\n", "[Device] Variant=220V:",
                     [](const SimulatorConfig& c) { return c.voltageFullScale == 300; }},
        BadValueCase{"[Device]\nAuxVoltage=300\n", "[Device] AuxVoltage=300:",
                     [](const SimulatorConfig& c) { return c.auxVoltage == 0; }},
        BadValueCase{"[Device]\nKeepAliveMs=-5\n", "[Device] KeepAliveMs=-5:",
                     [](const SimulatorConfig& c) { return c.keepAliveIntervalMs == 1000; }},
        BadValueCase{"[Device]\nMainsFrequency=0\n", "[Device] MainsFrequency=0:",
                     [](const SimulatorConfig& c) { return c.mainsFrequency == 50.0; }},
        BadValueCase{"[Device]\nRmsWindowMs=1e9\n", "[Device] RmsWindowMs=1e9:",
                     [](const SimulatorConfig& c) { return c.rmsWindowMs == 20.0; }},
        BadValueCase{"[Calibration]\nTimeFactor=1e300\n", "[Calibration] TimeFactor=1e300:",
                     [](const SimulatorConfig& c) { return c.calibration.TimeFactor == 1.0; }},
        BadValueCase{"[Calibration]\nDcZeroU=70000\n", "[Calibration] DcZeroU=70000:",
                     [](const SimulatorConfig& c) { return c.calibration.DcZeroCode[0] == 0x8000; }},
        BadValueCase{"[Relay1]\nKind=OverVoltage\nInput=1\nPickUp=100\nDropOut=110\n", "[Relay1] DropOut=110:",
                     [](const SimulatorConfig& c) { return c.relays.size() == 1 && c.relays[0].dropOut == 100.0; }},
        BadValueCase{"[Relay1]\nKind=UnderCurrent\nInput=1\nPickUp=2\nDropOut=1.5\n", "[Relay1] DropOut=1.5:",
                     [](const SimulatorConfig& c) { return c.relays.size() == 1 && c.relays[0].dropOut == 2.0; }},
        BadValueCase{"[Relay1]\nKind=OverVoltage\nInput=1\nPickUp=100\nOperateMs=1e300\n", "[Relay1] OperateMs=1e300:",
                     [](const SimulatorConfig& c) {
                         // The limit, not the default, is used here: a user who asks for a very
                         // long delay gets the longest one there is rather than none.
                         return c.relays.size() == 1 && c.relays[0].operateMs == MaxRelayDelayMs;
                     }},
        BadValueCase{"[Relay1]\nKind=OverVoltage\nInput=1\nPickUp=100\nResetMs=-3\n", "[Relay1] ResetMs=-3:",
                     [](const SimulatorConfig& c) { return c.relays.size() == 1 && c.relays[0].resetMs == 0.0; }},
        BadValueCase{"[Relay1]\nKind=Distance\nInput=1\n", "[Relay1] Kind=Distance:",
                     [](const SimulatorConfig& c) { return c.relays.empty(); }},
        BadValueCase{"[Relay1]\nKind=OverVoltage\nInput=9\n", "[Relay1] Input=9:",
                     [](const SimulatorConfig& c) { return c.relays.empty(); }},
        BadValueCase{"[HoldRelay1]\nInput=0\nPickUp=110\n", "[HoldRelay1] Input=0:",
                     [](const SimulatorConfig& c) { return c.holdRelays.empty(); }},
        BadValueCase{"[HoldRelay1]\nInput=5\nPickUp=abc\n", "[HoldRelay1] PickUp=abc:",
                     [](const SimulatorConfig& c) { return c.holdRelays.empty(); }},
        BadValueCase{"[HoldRelay1]\nInput=5\n", "[HoldRelay1] PickUp=:",
                     [](const SimulatorConfig& c) { return c.holdRelays.empty(); }},
        BadValueCase{"[HoldRelay1]\nInput=5\nWorkChannel=X\nPickUp=110\n", "[HoldRelay1] WorkChannel=X:",
                     [](const SimulatorConfig& c) {
                         // An unknown channel letter keeps the relay and puts it on the voltage
                         // channel, as if the key had been left out.
                         return c.holdRelays.size() == 1 && c.holdRelays[0].workChannel == 0;
                     }},
        BadValueCase{"[HoldRelay1]\nInput=5\nPickUp=110\nRelease=120\n", "[HoldRelay1] Release=120:",
                     [](const SimulatorConfig& c) {
                         // A release above the pick-up would let the relay go at a level that
                         // operates it. It is brought to the pick-up, 110, the same value a
                         // missing key gives.
                         return c.holdRelays.size() == 1 && c.holdRelays[0].release == 110.0;
                     }},
        BadValueCase{"[HoldRelay1]\nInput=5\nPickUp=110\nReleaseMs=1e300\n", "[HoldRelay1] ReleaseMs=1e300:",
                     [](const SimulatorConfig& c) {
                         return c.holdRelays.size() == 1 && c.holdRelays[0].releaseMs == MaxRelayDelayMs;
                     }},
        BadValueCase{"[HoldRelay1]\nInput=5\nPickUp=110\nHold=0.2, -0.25\n", "[HoldRelay1] Hold=0.2, -0.25:",
                     [](const SimulatorConfig& c) {
                         // One bad entry discards the whole list. The valid 0.2 in front is not
                         // kept, so the first level is infinite and not 0.2.
                         return c.holdRelays.size() == 1 && std::isinf(c.holdRelays[0].hold[0]);
                     }},
        BadValueCase{"[HoldRelay1]\nInput=5\nPickUp=110\nHold=1, 2, 3, 4, 5\n", "[HoldRelay1] Hold=1, 2, 3, 4, 5:",
                     [](const SimulatorConfig& c) {
                         // There is room for four levels. A fifth makes the list invalid as a
                         // whole instead of being cut off.
                         return c.holdRelays.size() == 1 && std::isinf(c.holdRelays[0].hold[0]);
                     }},
        BadValueCase{"[HoldRelay1]\nInput=5\nPickUp=110\nHoldMs=10, x\n", "[HoldRelay1] HoldMs=10, x:",
                     [](const SimulatorConfig& c) {
                         // HoldMs follows the same rule as Hold: the valid 10 is dropped with the
                         // x, and the first delay is back at 0.
                         return c.holdRelays.size() == 1 && c.holdRelays[0].holdMs[0] == 0.0;
                     }},
        BadValueCase{"[PowerRelay1]\nInput=9\n", "[PowerRelay1] Input=9:",
                     [](const SimulatorConfig& c) { return c.powerRelays.empty(); }},
        BadValueCase{"[PowerRelay1]\nPickUpPower=20\n", "[PowerRelay1] Input=:",
                     [](const SimulatorConfig& c) { return c.powerRelays.empty(); }},
        BadValueCase{"[PowerRelay1]\nInput=4\nMaxSensitivity=400\n", "[PowerRelay1] MaxSensitivity=400:",
                     [](const SimulatorConfig& c) { return c.powerRelays.at(0).maxSensitivityDeg == 45.0; }},
        BadValueCase{"[PowerRelay1]\nInput=4\nPickUpPower=0\n", "[PowerRelay1] PickUpPower=0:",
                     [](const SimulatorConfig& c) { return c.powerRelays.at(0).pickUpPower == 20.0; }},
        BadValueCase{"[PowerRelay1]\nInput=4\nMinVoltage=-1\n", "[PowerRelay1] MinVoltage=-1:",
                     [](const SimulatorConfig& c) { return c.powerRelays.at(0).minVoltage == 0.0; }},
        BadValueCase{"[PowerRelay1]\nInput=4\nMinCurrent=x\n", "[PowerRelay1] MinCurrent=x:",
                     [](const SimulatorConfig& c) { return c.powerRelays.at(0).minCurrent == 0.0; }},
        BadValueCase{"[PowerRelay1]\nInput=4\nReturnRatio=1.2\n", "[PowerRelay1] ReturnRatio=1.2:",
                     [](const SimulatorConfig& c) { return c.powerRelays.at(0).returnRatio == 0.9; }},
        BadValueCase{"[PowerRelay1]\nInput=4\nReturnRatio=0\n", "[PowerRelay1] ReturnRatio=0:",
                     [](const SimulatorConfig& c) { return c.powerRelays.at(0).returnRatio == 0.9; }},
        BadValueCase{"[PowerRelay1]\nInput=4\nReorientMs=1e300\n", "[PowerRelay1] ReorientMs=1e300:",
                     [](const SimulatorConfig& c) { return c.powerRelays.at(0).reorientMs == MaxRelayDelayMs; }},
        BadValueCase{"[PowerRelay1]\nInput=4\nOperateMs=-2\n", "[PowerRelay1] OperateMs=-2:",
                     [](const SimulatorConfig& c) { return c.powerRelays.at(0).operateMs == 0.0; }},
        BadValueCase{"[PowerRelay1]\nInput=4\nSelfOperationU=-50\n", "[PowerRelay1] SelfOperationU=-50:",
                     [](const SimulatorConfig& c) { return c.powerRelays.at(0).selfOperationVoltage == 0.0; }},
        BadValueCase{"[PowerRelay1]\nInput=4\nSelfOperationI=nan\n", "[PowerRelay1] SelfOperationI=nan:",
                     [](const SimulatorConfig& c) { return c.powerRelays.at(0).selfOperationCurrent == 0.0; }},
        BadValueCase{"[PowerRelay1]\nInput=4\nReverseDropPulseMs=-1\n", "[PowerRelay1] ReverseDropPulseMs=-1:",
                     [](const SimulatorConfig& c) { return c.powerRelays.at(0).reverseDropPulseMs == 0.0; }},
        BadValueCase{"[OvercurrentRelay1]\nInput=0\n", "[OvercurrentRelay1] Input=0:",
                     [](const SimulatorConfig& c) { return c.overcurrentRelays.empty(); }},
        BadValueCase{"[OvercurrentRelay1]\nInput=5\nCurve=Sideways\n", "[OvercurrentRelay1] Curve=Sideways:",
                     [](const SimulatorConfig& c) {
                         return c.overcurrentRelays.at(0).curve == OvercurrentCurve::StandardInverse;
                     }},
        BadValueCase{"[OvercurrentRelay1]\nInput=5\nCurve=5\n", "[OvercurrentRelay1] Curve=5:",
                     [](const SimulatorConfig& c) {
                         // Numbers are accepted for the curve, 3 for example, but 5 names none and
                         // falls back like an unknown word.
                         return c.overcurrentRelays.at(0).curve == OvercurrentCurve::StandardInverse;
                     }},
        BadValueCase{"[OvercurrentRelay1]\nInput=5\nIs=0\n", "[OvercurrentRelay1] Is=0:",
                     [](const SimulatorConfig& c) { return c.overcurrentRelays.at(0).pickUp == 1.0; }},
        BadValueCase{"[OvercurrentRelay1]\nInput=5\nIs=nan\n", "[OvercurrentRelay1] Is=nan:",
                     [](const SimulatorConfig& c) { return c.overcurrentRelays.at(0).pickUp == 1.0; }},
        BadValueCase{"[OvercurrentRelay1]\nInput=5\nTMS=-0.1\n", "[OvercurrentRelay1] TMS=-0.1:",
                     [](const SimulatorConfig& c) { return c.overcurrentRelays.at(0).tms == 0.1; }},
        BadValueCase{"[OvercurrentRelay1]\nInput=5\nTMS=1e300\n", "[OvercurrentRelay1] TMS=1e300:",
                     [](const SimulatorConfig& c) { return c.overcurrentRelays.at(0).tms == 0.1; }},
        BadValueCase{"[OvercurrentRelay1]\nInput=5\nTime=1e9\n", "[OvercurrentRelay1] Time=1e9:",
                     [](const SimulatorConfig& c) { return c.overcurrentRelays.at(0).timeS == 0.0; }},
        BadValueCase{"[OvercurrentRelay1]\nInput=5\nResetMs=1e300\n", "[OvercurrentRelay1] ResetMs=1e300:",
                     [](const SimulatorConfig& c) { return c.overcurrentRelays.at(0).resetMs == MaxRelayDelayMs; }},
        BadValueCase{"[OvercurrentRelay1]\nInput=5\nSlowPercent=-20\n", "[OvercurrentRelay1] SlowPercent=-20:",
                     [](const SimulatorConfig& c) { return c.overcurrentRelays.at(0).slowPercent == 0.0; }},
        BadValueCase{"[OvercurrentRelay1]\nInput=5\nNeverTrip=2\n", "[OvercurrentRelay1] NeverTrip=2:",
                     [](const SimulatorConfig& c) { return !c.overcurrentRelays.at(0).neverTrip; }},
        BadValueCase{"[BistableRelay1]\nInput=9\n", "[BistableRelay1] Input=9:",
                     [](const SimulatorConfig& c) { return c.bistableRelays.empty(); }},
        BadValueCase{"[BistableRelay1]\nCloseVoltage=24\n", "[BistableRelay1] Input=:",
                     [](const SimulatorConfig& c) { return c.bistableRelays.empty(); }},
        BadValueCase{"[BistableRelay1]\nInput=3\nInitiallyClosed=2\n", "[BistableRelay1] InitiallyClosed=2:",
                     [](const SimulatorConfig& c) { return !c.bistableRelays.at(0).initiallyClosed; }},
        BadValueCase{"[BistableRelay1]\nInput=3\nCloseVoltage=0\n", "[BistableRelay1] CloseVoltage=0:",
                     [](const SimulatorConfig& c) { return c.bistableRelays.at(0).closeVoltage == 24.0; }},
        BadValueCase{"[BistableRelay1]\nInput=3\nCloseMs=-5\n", "[BistableRelay1] CloseMs=-5:",
                     [](const SimulatorConfig& c) { return c.bistableRelays.at(0).closeMs == 0.0; }},
        BadValueCase{"[BistableRelay1]\nInput=3\nOpenVoltage=-18\n", "[BistableRelay1] OpenVoltage=-18:",
                     [](const SimulatorConfig& c) { return c.bistableRelays.at(0).openVoltage == 18.0; }},
        BadValueCase{"[BistableRelay1]\nInput=3\nOpenMs=1e300\n", "[BistableRelay1] OpenMs=1e300:",
                     [](const SimulatorConfig& c) { return c.bistableRelays.at(0).openMs == MaxRelayDelayMs; }},
        BadValueCase{"[BistableRelay1]\nInput=3\nPolarized=yes\n", "[BistableRelay1] Polarized=yes:",
                     [](const SimulatorConfig& c) { return !c.bistableRelays.at(0).polarized; }}),
                         [](const auto& info) { return paramName(info.param.ini); });

// Every full scale and DC ratio the file may name reaches the host unchanged
// through the configuration reply, so the host codes for the test set it has.
TEST(SimulatorConfig, AcceptedScalesAndRatiosRoundTripThroughTheReply)
{
    // The current full scales run in steps of 5 A from 15 to 50. That is why the table of bad
    // values can use 37, which is off the steps, and 55, which is above them.
    for (const int amperes : {15, 20, 25, 30, 35, 40, 45, 50}) {
        for (const char* ratio : {"0.5", "0.8", "1.0", "1.4"}) {
            for (const char* variant : {"300V40A", "150V", "125V"}) {
                IniFile ini;
                // Each arg call fills the lowest-numbered marker still left, so the order of the
                // calls must follow the markers. CurrentFullScale is given along with Variant and
                // must win over the 40 A of 300V40A.
                ini.loadFromText(QStringLiteral("[Device]\nVariant=%1\nCurrentFullScale=%2\nCurrentDcRatio=%3\n")
                                     .arg(variant)
                                     .arg(amperes)
                                     .arg(ratio));
                const SimulatorConfig c = simulatorConfigFromIni(ini);
                // A warning would mean that a default had replaced the value, and the comparisons
                // below would then blame the reply for it.
                ASSERT_TRUE(c.warnings.isEmpty()) << c.warnings.join("\n").toStdString();
                const auto reply = c.configurationReply();
                // The scales and the ratio travel in bytes 2 and 3 of the reply. The host's own
                // decoder reads them back, so encoder and decoder have to be changed together.
                const DeviceConfiguration d = decodeConfigurationFlags(reply[2], reply[3]);
                EXPECT_EQ(d.CurrentFullScale, amperes);
                // The expected ratio is narrowed to float first, because 0.8 and 1.4 have no exact
                // binary form and differ between float and double.
                EXPECT_FLOAT_EQ(d.CurrentDcRatio, float(QString(ratio).toDouble()));
                EXPECT_EQ(d.VoltageFullScale, c.voltageFullScale);
                // The scale the simulator calculates its output with must equal the one it
                // reports, otherwise the host's codes would produce the wrong current.
                EXPECT_EQ(c.physics().fullScale[1], amperes);
            }
        }
    }
}

// A negative tick offset counts back from the counter's wrap.
TEST(SimulatorConfig, NegativeTickOffsetSitsBeforeTheWrap)
{
    IniFile ini;
    ini.loadFromText("[Device]\nTickOffset=-1000\n");
    const SimulatorConfig c = simulatorConfigFromIni(ini);
    EXPECT_TRUE(c.warnings.isEmpty());
    // 2^32 - 1000 = 4294966296 = 0xFFFFFC18. A counter starting there passes through 0 after 1000
    // ticks.
    EXPECT_EQ(c.tickOffset, 0xFFFFFC18u);
}

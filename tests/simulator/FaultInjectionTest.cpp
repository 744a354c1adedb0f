/*
 * Arms one fault at a time on the virtual test set, then checks both the bytes that reach the host
 * and the state the device holds. The two are checked apart because a lost, late or silent answer
 * must not undo the command behind it, while a refused command or failed write must change
 * nothing. Many cases end with an ordinary command, to show that the fault has ended or was
 * cleared. The clock is virtual and stands still between commands, so delays and ticks compare
 * exactly.
 */
#include "SimulatorFixture.h"

// Each fault knob does what it says, and nothing else.

namespace {

// The start level of 1000 differs from each level the tests set later, so an output still at 1000
// proves that a change was not applied.
const Bytes StartAc = cat({{cmdStartAc}, acBlock(1000)});

Bytes setAc(uint32_t amplitude)
{
    return cat({{cmdSetAc}, acBlock(amplitude)});
}

} // namespace

TEST_F(SimulatorTest, WithheldEchoIsLostButTheChangeTakesEffect)
{
    send(StartAc);
    device->withholdEchoes(1);
    EXPECT_TRUE(ask(setAc(2000)).empty());
    EXPECT_EQ(device->outputNow().Ac.Amplitude[0], 2000u);
    advanceMs(1);
    // A tick lasts 100 us, so the 1 ms advanced above puts this change at tick 10.
    EXPECT_EQ(ask(setAc(3000)), cat({{msgAcSet}, u32le(10)})); // only the first one was lost
}

TEST_F(SimulatorTest, EchoesLostAfterSomeArriveAreTheChosenOnes)
{
    send(StartAc);
    // Echoes one and two (2000, 3000) pass, three and four (4000, 5000) are lost, and the fifth
    // (6000) passes again.
    device->withholdEchoesAfter(2, 2);
    EXPECT_FALSE(ask(setAc(2000)).empty());
    EXPECT_FALSE(ask(setAc(3000)).empty());
    EXPECT_TRUE(ask(setAc(4000)).empty());
    EXPECT_TRUE(ask(setAc(5000)).empty());
    EXPECT_EQ(device->outputNow().Ac.Amplitude[0], 5000u);
    EXPECT_EQ(ask(setAc(6000)), cat({{msgAcSet}, u32le(0)})); // and the later ones arrive again
}

TEST_F(SimulatorTest, DelayedEchoArrivesLaterWithTheTickOfTheChange)
{
    send(StartAc);
    device->setEchoDelayMs(30);
    advanceMs(5);
    EXPECT_TRUE(ask(setAc(2000)).empty());
    EXPECT_EQ(device->outputNow().Ac.Amplitude[0], 2000u); // in force at once
    // The change was made at 5 ms, tick 50, so its echo is due at 35 ms. It still carries 50, not
    // the 350 of its arrival.
    advanceMs(29);
    EXPECT_TRUE(received().empty());
    advanceMs(1);
    EXPECT_EQ(received(), cat({{msgAcSet}, u32le(50)}));
}

TEST_F(SimulatorTest, RejectedLevelChangeIsRefusedAndNotApplied)
{
    send(StartAc);
    device->rejectNextLevelChange();
    EXPECT_EQ(ask(setAc(2000)), Bytes{msgCommandRejected});
    EXPECT_EQ(device->outputNow().Ac.Amplitude[0], 1000u);
    // The refusal is used up by one change: the same level now goes through.
    EXPECT_EQ(ask(setAc(2000)), cat({{msgAcSet}, u32le(0)}));
}

TEST_F(SimulatorTest, SilentTestSetActsButAnswersNothing)
{
    device->setSilent(true);
    EXPECT_TRUE(ask({cmdPoll}).empty());
    send(StartAc);
    advanceMs(5000);
    EXPECT_TRUE(received().empty());
    // The trace is empty too, so the answers were never sent rather than sent and left unread.
    EXPECT_TRUE(device->trace().deviceBytes().empty());
    device->setSilent(false);
    EXPECT_EQ(ask({cmdPoll}), (Bytes{msgStatus, 0})); // its watchdog stopped the output meanwhile
}

TEST_F(SimulatorTest, SplitMessageDeliversItsRestLaterAndNothingOvertakesIt)
{
    device->splitNextMessage(3, 20, msgCalibration);
    EXPECT_EQ(ask({cmdPoll}), (Bytes{msgStatus, 0})); // not the chosen type: whole
    const Bytes head = ask({cmdCalibration, 0x01});
    EXPECT_EQ(head, (Bytes{msgCalibration, 0x01, 0x00}));
    send({cmdPoll}); // its answer queues behind the rest of the record
    advanceMs(19);
    EXPECT_TRUE(received().empty());
    advanceMs(1);
    const Bytes rest = received();
    // The whole reply is 2 bytes plus a 512-byte record. The head took 3, which leaves 511, and
    // the queued status adds 2. The iterators below rely on this size, hence the assert.
    ASSERT_EQ(rest.size(), 511u + 2u);
    EXPECT_EQ(Bytes(rest.end() - 2, rest.end()), (Bytes{msgStatus, 0}));
    const auto record = device->storedCalibration().bytes();
    // The head's third byte was already the record's first, so the comparison starts one byte in.
    EXPECT_EQ(Bytes(rest.begin(), rest.end() - 2), Bytes(record.begin() + 1, record.end()));
}

TEST_F(SimulatorTest, SwitchedOffTestSetSaysSoStopsAndAnswersNothingUntilSwitchedOn)
{
    send(StartAc);
    // Takes the answer to the start out of the queue, so that the next read shows the switch-off
    // message alone.
    received();
    device->switchOff();
    EXPECT_EQ(received(), Bytes{msgDeviceOff});
    EXPECT_EQ(device->generationState(), 0);
    EXPECT_EQ(device->measure(Quantity::VoltageAc), 0.0);
    EXPECT_TRUE(ask({cmdPoll}).empty());
    advanceMs(5000);
    EXPECT_TRUE(received().empty());
    device->switchOn();
    EXPECT_EQ(ask({cmdPoll}), (Bytes{msgStatus, 0}));
}

TEST_F(SimulatorTest, FailedWriteReachesNothingOnceOrUntilCleared)
{
    device->failNextWrite();
    EXPECT_EQ(write({cmdPoll}), FT_IO_ERROR);
    EXPECT_TRUE(received().empty());
    EXPECT_EQ(write({cmdPoll}), FT_OK);
    EXPECT_EQ(received(), (Bytes{msgStatus, 0}));

    device->setWritesFail(true);
    EXPECT_EQ(write({cmdPoll}), FT_IO_ERROR);
    EXPECT_EQ(write({cmdPoll}), FT_IO_ERROR);
    device->setWritesFail(false);
    EXPECT_EQ(write({cmdPoll}), FT_OK);
    // Of the five writes three failed, and the trace holds just the two that returned FT_OK.
    EXPECT_EQ(device->trace().commandCodes(), (Bytes{cmdPoll, cmdPoll}));
}

TEST_F(SimulatorTest, LateRampReportComesAfterTheRealEnd)
{
    device->setRampReportDelayMs(40);
    TOutputBlock to;
    to.Amplitude[0] = 100; // 100 ticks at rate 40000
    send(cat({{cmdRampAc, 0x01}, acBlock(0, 0, 0, 0), toBytes(to.bytes()), u32le(40000), u32le(0), u32le(0), u32le(0),
              u32le(0), u32le(0)}));
    // The amplitude climbs one code per tick, so 100 codes take 10 ms. The report follows 40 ms
    // after that end, at 50,000 us.
    advanceMs(10);
    EXPECT_EQ(device->outputNow().Ac.Amplitude[0], 100u); // the ramp is over
    EXPECT_TRUE(messages(msgRampProgress).empty());
    const ByteTrace::Message report = waitForMessage(msgRampProgress, 100);
    EXPECT_EQ(report.bytes, (Bytes{msgRampProgress, 0x01, 0x00}));
    EXPECT_EQ(report.timeUs, 50'000u);
}

TEST_F(SimulatorTest, UnpluggedTestSetFailsLikeAGoneUsbDevice)
{
    device->unplug();
    size_t n = 0;
    uint8_t buffer[4];
    EXPECT_EQ(write({cmdPoll}), FT_IO_ERROR);
    EXPECT_EQ(device->read(buffer, 4, &n), FT_IO_ERROR);
    EXPECT_EQ(device->queueStatus(&n), FT_IO_ERROR);
    EXPECT_FALSE(device->waitReceive(100));
    // Closing still succeeds with the device gone, but it cannot be opened again until it is
    // plugged in.
    EXPECT_EQ(device->close(), FT_OK);
    EXPECT_EQ(device->open(), FT_DEVICE_NOT_FOUND);

    device->plugIn();
    EXPECT_EQ(device->open(), FT_OK);
    EXPECT_EQ(ask({cmdPoll}), (Bytes{msgStatus, 0}));
}

TEST_F(SimulatorTest, CalibrationWriteErrorIsAnsweredWithSubCodeThree)
{
    device->setCalibrationWriteFails(true);
    // A copy taken before the write, so that the last check compares the stored bytes from before
    // and after the refusal.
    const TCalibrationRecord before = device->storedCalibration();
    TCalibrationRecord changed;
    changed.AmplitudeCoef[0] = 0.9;
    EXPECT_EQ(ask(cat({{cmdCalibration, 0x02}, toBytes(changed.bytes())})), (Bytes{msgCalibration, 0x03}));
    EXPECT_EQ(toBytes(device->storedCalibration().bytes()), toBytes(before.bytes()));
}

TEST_F(SimulatorTest, InjectedMessageGoesOutAsItIs)
{
    device->injectMessage({msgProtectionTrip, 0x40, 0x30});
    EXPECT_EQ(received(), (Bytes{msgProtectionTrip, 0x40, 0x30}));
}

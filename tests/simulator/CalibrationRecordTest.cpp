#include "SimulatorFixture.h"

#include "common/OutputCodes.h"
#include "device/CalibrationDecode.h"
#include "support/CalibrationRecords.h"

#include <cmath>

using namespace calibration_records;

namespace {

constexpr double PeakU = 1.4142135623730951 * 300.0;
constexpr double PeakI = 1.4142135623730951 * 40.0;

// The user and the factory record, each with its command and its answer.
struct RecordKind {
    const char* name;
    uint8_t command;
    uint8_t reply;
};
const RecordKind User{"user", cmdCalibration, msgCalibration};
const RecordKind Factory{"factory", cmdFactoryCalibration, msgFactoryCalibration};

Bytes writeCommand(const RecordKind& kind, const RecordBytes& record)
{
    return cat({{kind.command, calibWrite}, toBytes(record)});
}

// A record whose fields all differ from the default and from the fixtures,
// to tell which record an answer carries.
TCalibrationRecord ordinaryRecord(uint16_t zeroU = 0x7F18, uint16_t zeroI = 0x8123)
{
    TCalibrationRecord r;
    r.DcZeroCode[0] = zeroU;
    r.DcZeroCode[1] = zeroI;
    r.AmplitudeCoef[0] = 0.93;
    r.AmplitudeCoef[1] = 0.88;
    r.TimeFactor = 1.01;
    r.Date = 45123.25;
    r.OperateDelay[1] = 12;
    r.Executor = "Petrov";
    return r;
}

Bytes dcBlock(uint16_t u, uint16_t i)
{
    TDcBlock b;
    b.Word[0] = u;
    b.Word[1] = i;
    return toBytes(b.bytes());
}

class CalibrationRecordTest : public SimulatorTest {
protected:
    // The test set's answer to a read of the record, the two header bytes dropped.
    Bytes readBack(const RecordKind& kind)
    {
        const Bytes answer = ask({kind.command, calibRead});
        EXPECT_EQ(answer.size(), 2u + TCalibrationRecord::Size);
        if (answer.size() < 2)
            return {};
        EXPECT_EQ(answer[0], kind.reply);
        EXPECT_EQ(answer[1], calibRead);
        return Bytes(answer.begin() + 2, answer.end());
    }
};

} // namespace

// Both records are read back whole behind sub-code 1, each from its own
// store and in the answer of its own kind.
TEST_F(CalibrationRecordTest, ReadingGivesSubCodeOneAndTheWholeRecord)
{
    const TCalibrationRecord user = ordinaryRecord();
    const TCalibrationRecord factory = outOfRange();
    boot(simulatorHolding(user, factory));
    EXPECT_EQ(ask({cmdCalibration, calibRead}), cat({{msgCalibration, calibRead}, toBytes(user.bytes())}));
    EXPECT_EQ(ask({cmdFactoryCalibration, calibRead}),
              cat({{msgFactoryCalibration, calibRead}, toBytes(outOfRangeBytes())}));
}

// A write is kept byte for byte, the filler after the name included, and
// leaves the other record alone; the failure knob answers sub-code 3 and
// keeps nothing.
TEST_F(CalibrationRecordTest, WriteIsStoredByteForByteOrRefusedWhole)
{
    struct Case {
        RecordKind kind;
        RecordKind other;
        bool writeFails;
    };
    for (const Case& c : {Case{User, Factory, false}, Case{Factory, User, false}, Case{User, Factory, true},
                          Case{Factory, User, true}}) {
        SCOPED_TRACE(std::string(c.kind.name) + (c.writeFails ? ", write fails" : ""));
        boot(simulatorHolding(ordinaryRecord()));
        device->setCalibrationWriteFails(c.writeFails);
        const Bytes before = readBack(c.kind);
        const Bytes otherBefore = readBack(c.other);

        EXPECT_EQ(ask(writeCommand(c.kind, erasedBytes())),
                  (Bytes{c.kind.reply, uint8_t(c.writeFails ? calibWriteError : calibSaved)}));
        EXPECT_EQ(readBack(c.kind), c.writeFails ? before : toBytes(erasedBytes()));
        EXPECT_EQ(readBack(c.other), otherBefore);
    }
}

// A write that stops after its header is still one command: the test set
// waits for the record with no time-out, answers nothing meanwhile, and
// stores and answers it once the rest arrives; the next command is then
// answered as usual.
TEST_F(CalibrationRecordTest, WriteCutAfterItsHeaderWaitsForTheRest)
{
    const Bytes before = readBack(User);
    const Bytes record = toBytes(outOfRangeBytes());

    EXPECT_TRUE(ask({cmdCalibration, calibWrite}).empty());
    advanceMs(10000);
    EXPECT_TRUE(received().empty());
    EXPECT_EQ(toBytes(device->storedCalibrationBytes()), before);

    EXPECT_TRUE(ask(Bytes(record.begin(), record.begin() + 300)).empty());
    EXPECT_EQ(toBytes(device->storedCalibrationBytes()), before);
    EXPECT_EQ(ask(Bytes(record.begin() + 300, record.end())), (Bytes{msgCalibration, calibSaved}));
    EXPECT_EQ(readBack(User), record);
}

// What a half-sent record does to the commands after it: their bytes are
// taken as the rest of the record, so a read sent next is never answered
// and ends up inside the stored record. Only a port reset makes the test
// set forget the half-received write; then nothing of it is stored and
// the next command is answered.
TEST_F(CalibrationRecordTest, CommandsAfterAHalfSentRecordBecomeItsBytes)
{
    const Bytes record = toBytes(outOfRangeBytes());
    const Bytes head = cat({{cmdCalibration, calibWrite}, Bytes(record.begin(), record.begin() + 100)});

    device->cutWriteAfter(head.size());
    EXPECT_EQ(write(writeCommand(User, outOfRangeBytes())), FT_IO_ERROR);
    EXPECT_TRUE(ask({cmdCalibration, calibRead}).empty());
    EXPECT_EQ(ask(Bytes(record.begin() + 102, record.end())), (Bytes{msgCalibration, calibSaved}));
    Bytes expected = record;
    expected[100] = cmdCalibration;
    expected[101] = calibRead;
    EXPECT_EQ(readBack(User), expected);

    send(head);
    ASSERT_EQ(device->resetPort(), FT_OK);
    EXPECT_EQ(readBack(User), expected);
    EXPECT_EQ(ask({cmdPoll}), (Bytes{msgStatus, 0}));
}

// The test set applies its stored DC zero codes itself. Left as configured
// they cancel the hardware's true zero, whatever it is, so a host's DC
// words give the levels it asked for.
TEST_F(CalibrationRecordTest, ConfiguredZeroCodesGiveTheLevelsAsked)
{
    const uint16_t zeros[][2] = {{0x8000, 0x8000}, {0x7F18, 0x8123}, {0x7000, 0x9000}};
    for (const auto& zero : zeros) {
        SCOPED_TRACE(testing::Message() << "true zero " << zero[0] << ", " << zero[1]);
        boot(simulatorHolding(ordinaryRecord(zero[0], zero[1])));
        send(cat({{cmdStartDc}, dcBlock(0x8000, 0x8000)}));
        EXPECT_EQ(device->measure(Quantity::VoltageDc), 0.0);
        EXPECT_EQ(device->measure(Quantity::CurrentDc), 0.0);
        send(cat({{cmdUpdateDc}, dcBlock(dcWord(100.0, PeakU, 0.93), dcWord(-2.5, PeakI, 0.88))}));
        EXPECT_NEAR(device->measure(Quantity::VoltageDc), 100.0, 0.01);
        EXPECT_NEAR(device->measure(Quantity::CurrentDc), -2.5, 0.001);
    }
}

// A user record with other zero codes shifts every DC output by the
// difference, at once and in what the relays see; a factory record does
// not, and neither changes the AC response.
TEST_F(CalibrationRecordTest, WrittenZeroCodesShiftTheDcOutputs)
{
    SimulatorConfig c = simulatorHolding(ordinaryRecord(0x8000, 0x8000));
    RelaySettings relay;
    relay.kind = RelayKind::OverVoltageDc;
    relay.input = 1;
    relay.pickUp = 5.0;
    relay.dropOut = 4.5;
    c.relays = {relay};
    boot(c);
    const uint32_t f50 = frequencyCode(50.0, 1.01);
    send(cat({{cmdStartAcDc}, acBlock(0x80000000, 0, f50, f50), dcBlock(dcWord(4.0, PeakU, 0.93), 0x8000)}));
    const double acBefore = device->measure(Quantity::VoltageAc);
    EXPECT_NEAR(device->measure(Quantity::VoltageDc), 4.0, 0.01);
    EXPECT_FALSE(device->relayOperated(0));

    // 100 codes below the true zero on U (a positive shift), 0x40 above on I.
    const TCalibrationRecord shifted = ordinaryRecord(0x8000 - 100, 0x8040);
    const double shiftU = PeakU * 100 / (0.93 * 32768.0);
    const double shiftI = -PeakI * 0x40 / (0.88 * 32768.0);
    EXPECT_EQ(ask(writeCommand(Factory, shifted.bytes())), (Bytes{msgFactoryCalibration, calibSaved}));
    EXPECT_NEAR(device->measure(Quantity::VoltageDc), 4.0, 0.01);
    EXPECT_EQ(device->measure(Quantity::CurrentDc), 0.0);

    // The relay operates on the tick of the write: its input event follows the answer.
    const Bytes answer = ask(writeCommand(User, shifted.bytes()));
    ASSERT_GE(answer.size(), 3u);
    EXPECT_EQ(Bytes(answer.begin(), answer.begin() + 3), (Bytes{msgCalibration, calibSaved, msgDInEvent}));
    EXPECT_NEAR(device->measure(Quantity::VoltageDc), 4.0 + shiftU, 0.01);
    EXPECT_NEAR(device->measure(Quantity::CurrentDc), shiftI, 1e-9);
    EXPECT_TRUE(device->relayOperated(0));
    EXPECT_EQ(device->inputs() & 0x01, 0x01);
    EXPECT_EQ(device->measure(Quantity::VoltageAc), acBefore);
    EXPECT_NEAR(device->measure(Quantity::FrequencyU), 50.0, 1e-3);
}

// The calibration window's test output sends 0x8000 plus the edited minus
// the stored zero code: the DC output is at 0 exactly when the edited code
// is the hardware's true zero.
TEST_F(CalibrationRecordTest, TestOutputIsAtZeroExactlyAtTheTrueZeroCode)
{
    constexpr uint16_t TrueU = 32536; // 0x7F18
    constexpr uint16_t TrueI = 0x8123;
    boot(simulatorHolding(ordinaryRecord(TrueU, TrueI)));
    // The record the engineer starts the adjustment from, its zero codes off.
    TCalibrationRecord stored;
    stored.DcZeroCode[0] = 0x8100;
    stored.DcZeroCode[1] = 0x7F00;
    ASSERT_EQ(ask(writeCommand(User, stored.bytes())), (Bytes{msgCalibration, calibSaved}));
    const auto wordU = [&](uint16_t edited) { return uint16_t(0x8000 + edited - stored.DcZeroCode[0]); };
    const auto wordI = [&](uint16_t edited) { return uint16_t(0x8000 + edited - stored.DcZeroCode[1]); };

    // Edited codes equal to the stored ones send 0x8000 and leave the output off zero.
    send(cat({{cmdStartAcDc}, acBlock(0, 0), dcBlock(wordU(0x8100), wordI(0x7F00))}));
    EXPECT_NE(device->measure(Quantity::VoltageDc), 0.0);
    EXPECT_NE(device->measure(Quantity::CurrentDc), 0.0);

    struct Case {
        uint16_t editedU, editedI;
        double voltage, current; // -peak x (edited - true) / (coef x 32768)
    };
    const Case cases[] = {
        {TrueU, TrueI, 0.0, 0.0},
        {TrueU + 1, TrueI - 2, -PeakU / (0.93 * 32768.0), 2 * PeakI / (0.88 * 32768.0)},
        {0x8000, 0x8000, -PeakU * (0x8000 - TrueU) / (0.93 * 32768.0), -PeakI * (0x8000 - TrueI) / (0.88 * 32768.0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "edited " << c.editedU << ", " << c.editedI);
        send(cat({{cmdUpdateDc}, dcBlock(wordU(c.editedU), wordI(c.editedI))}));
        EXPECT_NEAR(device->measure(Quantity::VoltageDc), c.voltage, 1e-9);
        EXPECT_NEAR(device->measure(Quantity::CurrentDc), c.current, 1e-9);
        if (c.editedU == TrueU) {
            EXPECT_EQ(device->measure(Quantity::VoltageDc), 0.0);
            EXPECT_EQ(device->measure(Quantity::CurrentDc), 0.0);
        }
    }
}

// What the program makes of a record no calibration window would write,
// read from the test set through its own decoder: the clamped values, with
// the zero codes, delays and name taken as they come.
TEST_F(CalibrationRecordTest, DamagedRecordsReadBackAsTheirClampedValues)
{
    struct Case {
        const char* name;
        RecordBytes record;
        double coef[2];
        double timeFactor;
        int32_t phaseCode[2];
        double phaseDegrees[2];
        uint16_t zero[2];
        uint8_t delay;
        QByteArray executor;
    };
    const double minusOneCode = -180.0 / 2147483648.0;
    const Case cases[] = {
        {"erased", erasedBytes(), {1.0, 1.0}, 1.0, {-1, -1}, {minusOneCode, minusOneCode}, {0xFFFF, 0xFFFF}, 255,
         QByteArray(16, '\xFF')},
        {"out of range", outOfRangeBytes(), {0.8, 1.0}, 1.1, {59652323, -59652323}, {5.0, -5.0}, {0x7F00, 0x8123},
         255, outOfRange().Executor},
    };
    const double peak[2] = {PeakU, PeakI};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(ask(writeCommand(User, c.record)), (Bytes{msgCalibration, calibSaved}));
        const Bytes bytes = readBack(User);
        ASSERT_EQ(bytes, toBytes(c.record));
        const CalibrationValues v = decodeCalibration(TCalibrationRecord::decode(bytes.data()), peak);
        for (int ch = 0; ch < 2; ++ch) {
            EXPECT_EQ(v.AmplitudeCoef[ch], c.coef[ch]);
            EXPECT_EQ(v.PhaseCorrectionCode[ch], c.phaseCode[ch]);
            EXPECT_DOUBLE_EQ(v.PhaseCorrection[ch], c.phaseDegrees[ch]);
            EXPECT_EQ(v.DcZeroCode[ch], c.zero[ch]);
            EXPECT_EQ(v.StoredDcZeroCode[ch], c.zero[ch]);
            EXPECT_TRUE(std::isfinite(v.ZeroOffset[ch]));
        }
        EXPECT_EQ(v.TimeFactor, c.timeFactor);
        EXPECT_EQ(v.CalibrationDate, 0.0);
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(v.DOutOperateDelay[k], c.delay);
            EXPECT_EQ(v.DOutReleaseDelay[k], c.delay);
        }
        EXPECT_EQ(v.Executor, c.executor);
        EXPECT_EQ(v.Executor.size(), 16);
    }
}

// A test set configured with a damaged record runs: it answers with the
// record it holds and its outputs follow the sane part of it.
TEST_F(CalibrationRecordTest, TestSetHoldingADamagedRecordAnswersAndRuns)
{
    for (const TCalibrationRecord& record : {erased(), outOfRange()}) {
        boot(simulatorHolding(record));
        const Bytes bytes = readBack(User);
        ASSERT_EQ(bytes.size(), size_t(TCalibrationRecord::Size));
        const RecordBytes held = record.bytes();
        EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 68), Bytes(held.begin(), held.begin() + 68));
        send(cat({{cmdStartDc}, dcBlock(0x8000, 0x8000)}));
        EXPECT_EQ(device->measure(Quantity::VoltageDc), 0.0);
        EXPECT_EQ(ask({cmdPoll}).at(0), msgStatus);
    }
}

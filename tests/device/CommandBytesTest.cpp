/*
 * Pins the exact bytes of commands sent to the test set: service password, surge pulse,
 * calibration read and write, and choice of the watched input. Most tests compare a built command
 * with bytes written by hand. Two others write the built command to an opened VirtualTestSet and
 * look at what it stored or replied, so the builder and the simulator have to agree on the format.
 * Builders that can refuse their argument return a result that must be tested before it is used.
 */
#include "device/CommandBytes.h"

#include "device/Protocol.h"
#include "platform/VirtualClock.h"
#include "simulator/VirtualTestSet.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Copies a command into a plain vector, so that containers of different types can be compared with
// one expected type.
template <typename Container>
Bytes bytesOf(const Container& c)
{
    return Bytes(c.begin(), c.end());
}

struct PasswordCase {
    QString password;
    Bytes want;
};

// The length counts encoded bytes, and in code page 866 each of these characters takes one: "ёЁ№"
// gives length 3 and three bytes. An empty password is still a valid command, with length 0 and
// nothing after it.
TEST(CommandBytes, ServicePasswordIsItsLengthThenItsOemCharacters)
{
    const PasswordCase cases[] = {
        {"service", {0xE3, 7, 's', 'e', 'r', 'v', 'i', 'c', 'e'}},
        {"", {0xE3, 0}},
        {QStringLiteral("Пароль1"), {0xE3, 7, 0x8F, 0xA0, 0xE0, 0xAE, 0xAB, 0xEC, '1'}},
        {QStringLiteral("ёЁ№"), {0xE3, 3, 0xF1, 0xF0, 0xFC}},
    };
    for (const PasswordCase& c : cases) {
        const auto command = servicePasswordCommand(c.password);
        // The result is dereferenced on the next line, so a refusal has to end the test here.
        ASSERT_TRUE(command) << c.password.toStdString();
        EXPECT_EQ(*command, c.want) << c.password.toStdString();
    }
}

// The length travels in one byte. With 255 characters the command is 1 + 1 + 255 = 257 bytes and
// its last index is 256. One character more would wrap the length to 0, so the builder refuses
// instead of cutting the password.
TEST(CommandBytes, ServicePasswordOverTwoHundredFiftyFiveBytesIsRefused)
{
    const auto longest = servicePasswordCommand(QString(255, u'ж'));
    ASSERT_TRUE(longest);
    ASSERT_EQ(longest->size(), 257u);
    EXPECT_EQ((*longest)[1], 255);
    EXPECT_EQ((*longest)[256], 0xA6); // 'ж' in code page 866
    EXPECT_FALSE(servicePasswordCommand(QString(256, u'a')));
}

// The code and the mask take one byte each, then duration and level follow as 32-bit little-endian
// numbers, ten bytes in all. A duration of 5000 is 0x1388 and goes out as 88 13 00 00.
TEST(CommandBytes, SurgePulseIsMaskDurationAndLevel)
{
    EXPECT_EQ(bytesOf(surgePulseCommand(surgeDcVoltage | surgeVoltageAmplitude, 0x00012345, 0x89ABCDEF)),
              (Bytes{0xFD, 0x41, 0x45, 0x23, 0x01, 0x00, 0xEF, 0xCD, 0xAB, 0x89}));
    EXPECT_EQ(bytesOf(surgePulseCommand(surgeDcCurrent, 5000, 0x4000)),
              (Bytes{0xFD, 0x80, 0x88, 0x13, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00}));
    EXPECT_EQ(fixedCommandLength(cmdSurgePulse), 10);
}

// After the command code comes 1 to read or 2 to write. A write adds the 512-byte record, hence
// 514 bytes, and apart from the code byte it is the same for both calibrations.
TEST(CommandBytes, CalibrationFramesCarryTheSubCodeAndTheWholeRecord)
{
    EXPECT_EQ(bytesOf(calibrationReadCommand(cmdCalibration)), (Bytes{0x0B, 0x01}));
    EXPECT_EQ(bytesOf(calibrationReadCommand(cmdFactoryCalibration)), (Bytes{0x0C, 0x01}));

    // Writing does not clamp: 0.5 and 1.25 lie outside the limits applied when a record is
    // decoded, yet the frame must carry them as they are.
    TCalibrationRecord r;
    r.DcZeroCode[0] = 0x8012;
    r.DcZeroCode[1] = 0x7FF0;
    r.AmplitudeCoef[0] = 1.0;   // 3F F0 00 ...
    r.AmplitudeCoef[1] = 0.5;   // 3F E0 00 ...
    r.TimeFactor = 1.25;        // 3F F4 00 ...
    r.Date = 2.0;               // 40 00 00 ...
    r.PhaseCorrectionCode[0] = -2;
    r.PhaseCorrectionCode[1] = 0x01020304;
    for (int i = 0; i < 4; ++i) {
        r.OperateDelay[i] = uint8_t(10 + i);
        r.ReleaseDelay[i] = uint8_t(20 + i);
    }
    r.Executor = "Ivanov";

    for (const uint8_t code : {cmdCalibration, cmdFactoryCalibration}) {
        const auto frame = calibrationWriteCommand(code, r);
        ASSERT_EQ(frame.size(), 514u);
        Bytes want{code, 0x02, 0x12, 0x80, 0xF0, 0x7F};
        const Bytes doubles[] = {{0, 0, 0, 0, 0, 0, 0xF0, 0x3F},
                                 {0, 0, 0, 0, 0, 0, 0xE0, 0x3F},
                                 {0, 0, 0, 0, 0, 0, 0xF4, 0x3F},
                                 {0, 0, 0, 0, 0, 0, 0x00, 0x40}};
        for (const Bytes& d : doubles)
            want.insert(want.end(), d.begin(), d.end());
        // Signed codes go out in two's complement, low byte first, so -2 becomes FE FF FF FF.
        const Bytes rest{0xFE, 0xFF, 0xFF, 0xFF, 0x04, 0x03, 0x02, 0x01, 10, 11, 12, 13, 20, 21, 22, 23,
                         'I',  'v',  'a',  'n',  'o',  'v'};
        want.insert(want.end(), rest.begin(), rest.end());
        want.resize(514, 0x20); // the name field is space-padded to the end of the record
        EXPECT_EQ(bytesOf(frame), want);
    }
}

// The test set takes the frame as one write and stores the record it holds.
TEST(CommandBytes, TestSetStoresTheWrittenRecord)
{
    VirtualClock clock;
    VirtualTestSet device(clock, SimulatorConfig{});
    ASSERT_EQ(device.open(), FT_OK);
    TCalibrationRecord r;
    r.AmplitudeCoef[0] = 0.93;
    r.TimeFactor = 1.01;
    r.Executor = "Petrov";
    for (const uint8_t code : {cmdCalibration, cmdFactoryCalibration}) {
        const auto frame = calibrationWriteCommand(code, r);
        size_t written = 0;
        ASSERT_EQ(device.write(frame.data(), frame.size(), &written), FT_OK);
        EXPECT_EQ(written, frame.size());
    }
    EXPECT_EQ(bytesOf(device.storedCalibration().bytes()), bytesOf(r.bytes()));
    EXPECT_EQ(bytesOf(device.storedFactoryCalibration().bytes()), bytesOf(r.bytes()));
}

// Index 5, for example, gives 1 << 5 = 0x20. Only 0 to 7 fit the one-byte mask; an index outside
// gives no command rather than an empty or wrong mask.
TEST(CommandBytes, WatchedInputIsTheBitOfItsIndex)
{
    for (int input = 0; input < 8; ++input) {
        const auto command = selectWatchedDInCommand(input);
        ASSERT_TRUE(command);
        EXPECT_EQ(bytesOf(*command), (Bytes{0x2F, uint8_t(1u << input)}));
    }
    EXPECT_FALSE(selectWatchedDInCommand(-1));
    EXPECT_FALSE(selectWatchedDInCommand(8));
}

// The password goes out the way the test set compares it.
TEST(CommandBytes, TestSetAcceptsThePasswordAsBuilt)
{
    VirtualClock clock;
    SimulatorConfig config;
    config.passwords << QStringLiteral("Сервис");
    VirtualTestSet device(clock, config);
    ASSERT_EQ(device.open(), FT_OK);
    // The two words differ only in the case of the first letter, so the pair shows that the
    // comparison is case-sensitive: 0x55 answers a match and 0x00 a mismatch.
    for (const auto& [typed, reply] : {std::pair{QStringLiteral("Сервис"), uint8_t(0x55)},
                                       std::pair{QStringLiteral("сервис"), uint8_t(0x00)}}) {
        // Both passwords go to the same device. Without clearing, the second pass would also find
        // the reply to the first one in the trace.
        device.clearTrace();
        const auto command = servicePasswordCommand(typed);
        ASSERT_TRUE(command);
        ASSERT_EQ(device.write(command->data(), command->size(), nullptr), FT_OK);
        EXPECT_EQ(device.trace().deviceBytes(), (Bytes{msgPasswordReply, reply}));
    }
}

} // namespace

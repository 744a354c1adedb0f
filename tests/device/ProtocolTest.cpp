/*
 * Compares the protocol's lookup and decoding functions with tables of expected results written
 * out by hand. Codes are looked up for length and name, in both directions of the link, and the
 * codes left out of the tables must come back as unknown. Status, protection and upload values are
 * turned into display texts, mostly through a local default ProtocolTexts, so those checks do not
 * depend on the process-wide set. Two tests do replace that shared set, and their fixture restores
 * the defaults afterwards. The last test decodes the two flag bytes of the configuration reply.
 */
#include "device/DeviceConfig.h"
#include "device/Protocol.h"
#include "device/ProtocolTexts.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

namespace {

// One catalogue row. The length counts the code byte itself, so a bare one-byte command such as
// cmdPoll has length 1 and a status message of code plus mode has length 2.
struct CodeLength {
    uint8_t code;
    int length; // 0: not fixed by the code
    const char* name;
};

// The catalogue as the test set's documentation lists it.
const CodeLength Messages[] = {
    {0x01, 1, "msgModelNotSupported"}, {0x02, 0, "msgIdentification"}, {0x03, 2, "msgDOutState"},
    {0x04, 1, "msgSamplesStarted"}, {0x05, 0, "msgCalibration"}, {0x07, 1, "msgProgramStarted"},
    {0x08, 5, "msgStopped"}, {0x09, 1, "msgTimeProtection"}, {0x0C, 0, "msgFactoryCalibration"},
    {0x0D, 2, "msgStatus"}, {0x11, 1, "msgCpuNoise"}, {0x12, 5, "msgRunEnded"},
    {0x13, 1, "msgCommandRejected"}, {0x14, 5, "msgRunEndedAlt"}, {0x16, 35, "msgDInEvent"},
    {0x20, 0, "msgDeviceOff"}, {0x21, 2, "msgDOutLinksAck"}, {0x22, 1, "msgDOutProgramAck"},
    {0x23, 1, "msgDInStopMaskAck"}, {0x24, 1, "msgDInStartMaskAck"}, {0x25, 1, "msgKeepAlive"},
    {0x26, 1, "msgSoundOff"}, {0x27, 1, "msgSoundOn"}, {0x28, 1, "msgAmplifierFailure"},
    {0x29, 1, "msgSyncOn"}, {0x2A, 1, "msgSyncOff"}, {0x2B, 5, "msgMainsFrequency"},
    {0x2C, 1, "msgNotGrounded"}, {0x2D, 4, "msgProtections"}, {0x2F, 1, "msgSelectWatchedDInAck"},
    {0x55, 3, "msgProtectionTrip"}, {0xE1, 0, "msgAbout"}, {0xE2, 4, "msgConfiguration"},
    {0xE3, 2, "msgPasswordReply"}, {0xE7, 2, "msgUploadResult"}, {0xED, 6, "msgChannelSwitched"},
    {0xEE, 2, "msgAuxValue"}, {0xEF, 2, "msgAuxApplied"}, {0xF2, 2, "msgDInState"},
    {0xF6, 5, "msgDcUpdated"}, {0xF7, 5, "msgAcUpdated"}, {0xF8, 2, "msgGenerationState"},
    {0xFA, 3, "msgRampProgress"}, {0xFB, 1, "msgUpdateHeaderAck"}, {0xFC, 5, "msgAcSet"},
};

// Messages and commands are separate code spaces, so the same byte may stand in both tables with
// another meaning: 0x2C is a 1-byte msgNotGrounded from the test set but a 4-byte
// cmdSetProtections to it. A row must go into the table of its own direction.
const CodeLength Commands[] = {
    {0x01, 25, "cmdStartAc"}, {0x02, 5, "cmdStartDc"}, {0x0A, 29, "cmdStartAcDc"}, {0x08, 1, "cmdStop"},
    {0xF7, 25, "cmdUpdateAc"}, {0xFC, 25, "cmdSetAc"}, {0xF6, 5, "cmdUpdateDc"}, {0xFB, 5, "cmdUpdateHeader"},
    {0xF8, 14, "cmdRampDc"}, {0xF9, 74, "cmdRampAc"}, {0xFD, 10, "cmdSurgePulse"}, {0xED, 2, "cmdChannelSwitch"},
    {0x03, 2, "cmdSetDOut"}, {0x21, 5, "cmdSetDOutLinks"}, {0x22, 67, "cmdSetDOutProgram"},
    {0x23, 2, "cmdSetDInStopMask"}, {0x24, 2, "cmdSetDInStartMask"}, {0x2F, 2, "cmdSelectWatchedDIn"},
    {0x05, 0, "cmdLoadSamples"}, {0x07, 0, "cmdLoadProgram"}, {0xA5, 1, "cmdProgramEnd"},
    {0xF4, 1, "cmdStartSamples"}, {0xF3, 1, "cmdStartProgram"}, {0x0D, 1, "cmdPoll"}, {0x0F, 1, "cmdIdentify"},
    {0xE2, 1, "cmdQueryConfiguration"}, {0xF2, 1, "cmdQueryDIn"}, {0x0B, 0, "cmdCalibration"},
    {0x0C, 0, "cmdFactoryCalibration"}, {0x2C, 4, "cmdSetProtections"}, {0x2D, 1, "cmdQueryProtections"},
    {0x25, 1, "cmdKeepAlive"}, {0x27, 1, "cmdSoundOn"}, {0x26, 1, "cmdSoundOff"}, {0x29, 1, "cmdSyncOn"},
    {0x2A, 1, "cmdSyncOff"}, {0x2B, 1, "cmdQueryMainsFrequency"}, {0xEE, 1, "cmdQueryAux"}, {0xEF, 2, "cmdSetAux"},
    {0xE1, 1, "cmdQueryAbout"}, {0xE3, 0, "cmdServicePassword"}, {0xE7, 0, "cmdUploadFile"},
};

TEST(ProtocolCatalogue, EveryMessageHasItsLengthAndName)
{
    for (const CodeLength& m : Messages) {
        EXPECT_EQ(fixedMessageLength(m.code), m.length) << m.name;
        // A missing name ends the whole test here, leaving later rows unchecked, while a wrong
        // length is only recorded and the loop goes on.
        ASSERT_NE(messageName(m.code), nullptr) << m.name;
        EXPECT_STREQ(messageName(m.code), m.name);
    }
}

TEST(ProtocolCatalogue, EveryCommandHasItsLengthAndName)
{
    for (const CodeLength& c : Commands) {
        EXPECT_EQ(fixedCommandLength(c.code), c.length) << c.name;
        ASSERT_NE(commandName(c.code), nullptr) << c.name;
        EXPECT_STREQ(commandName(c.code), c.name);
    }
}

TEST(ProtocolCatalogue, CodesOutsideTheCatalogueAreUnknown)
{
    // The table is taken by reference to keep its array type; passed by value it would decay to a
    // pointer and the range loop would not compile.
    auto listed = [](const auto& table, int code) {
        for (const CodeLength& e : table)
            if (e.code == code)
                return true;
        return false;
    };
    // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would not end.
    for (int code = 0; code < 256; ++code) {
        if (!listed(Messages, code)) {
            EXPECT_EQ(messageName(uint8_t(code)), nullptr) << code;
            // Length 0 alone does not mean unknown: 0x02 also gives 0 because its length varies,
            // but it has a name, while 0x06 gives 0 and no name.
            EXPECT_EQ(fixedMessageLength(uint8_t(code)), 0) << code;
        }
        if (!listed(Commands, code)) {
            EXPECT_EQ(commandName(uint8_t(code)), nullptr) << code;
        }
    }
}

// ---- texts ----

struct TextCase {
    uint8_t value;
    const char* text;
};

// Values without a mode text of their own, such as 8, 10 and 0xFF, fall back to the "device on"
// text.
TEST(ProtocolTexts, StatusTextOfEveryMode)
{
    const ProtocolTexts t;
    const TextCase cases[] = {
        {0, "Дежурный режим."},
        {1, "Генерация переменных тока и напряжения."},
        {2, "Генерация постоянных тока и напряжения."},
        {3, "Совмещенный режим (AC+DC)."},
        {4, "Режим Цифрограммы."},
        {5, "Режим Гармоники."},
        {6, "Калибровка прибора."},
        {7, "Составной режим."},
        {8, "Устройство включено."},
        {10, "Устройство включено."},
        {0xFF, "Устройство включено."},
    };
    // toStdString yields UTF-8, so the literals must be compiled as UTF-8 too. The value is cast
    // to int because a uint8_t would be printed as a character.
    for (const TextCase& c : cases)
        EXPECT_EQ(statusTextForMode(t, c.value).toStdString(), c.text) << int(c.value);
}

// Generation states are numbered differently from modes: the combined AC+DC text belongs to state
// 10 but to mode 3, and state 3 gets the general "generation started" text. The two lookups cannot
// be swapped.
TEST(ProtocolTexts, StatusTextOfEveryGenerationState)
{
    const ProtocolTexts t;
    const TextCase cases[] = {
        {0, "Дежурный режим."},
        {1, "Генерация переменных тока и напряжения."},
        {0xF9, "Генерация переменных тока и напряжения."},
        {2, "Генерация постоянных тока и напряжения."},
        {0xF8, "Генерация постоянных тока и напряжения."},
        {10, "Совмещенный режим (AC+DC)."},
        {4, "Режим Цифрограммы."},
        {5, "Режим Гармоники."},
        {7, "Составной режим."},
        {3, "Начата генерация."},
        {6, "Начата генерация."},
        {0xFE, "Начата генерация."},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(statusTextForGenerationState(t, c.value).toStdString(), c.text) << int(c.value);
}

TEST(ProtocolTexts, ProtectionTripLinesInOrder)
{
    struct Case {
        uint8_t a, b;
        const char* text;
    };
    // The two bytes have opposite polarity: in a, a set bit 0x40 or 0x80 reports a trip, while in
    // b a cleared bit 0x20 or 0x10 does. Hence {0x00, 0x30} is silent and {0xC0, 0x00} gives all
    // four lines. The last line carries no newline.
    const Case cases[] = {
        {0x00, 0x30, ""},
        {0x3F, 0xFF, ""},
        {0x40, 0x30, "Перегрев канала напряжения.\n"},
        {0x80, 0x30, "Срабатывание защиты канала тока.\n"},
        {0x00, 0x20, "Закорачивание цепи канала напряжения.\n"},
        {0x00, 0x10, "Разрыв цепи канала тока."},
        {0xC0, 0x00,
         "Перегрев канала напряжения.\nСрабатывание защиты канала тока.\n"
         "Закорачивание цепи канала напряжения.\nРазрыв цепи канала тока."},
    };
    const ProtocolTexts t;
    for (const Case& c : cases)
        EXPECT_EQ(protectionTripText(t, c.a, c.b).toStdString(), c.text) << int(c.a) << " " << int(c.b);
}

TEST(ProtocolTexts, UploadResultBoxes)
{
    struct Case {
        uint8_t result;
        const char* text;
        uint32_t flags;
    };
    // Results above 4 give an empty text and zero flags.
    const Case cases[] = {
        {0, "Файл успешно загружен.", MB_ICONEXCLAMATION},
        {1, "Ошибка при передаче файла", MB_ICONERROR},
        {2, "Ошибка при создании файла", MB_ICONERROR},
        {3, "Ошибка при записи файла", MB_ICONERROR},
        {4, "Ошибка при закрытии файла", MB_ICONERROR},
        {5, "", 0},
        {0xFF, "", 0},
    };
    const ProtocolTexts t;
    for (const Case& c : cases) {
        EXPECT_EQ(uploadResultText(t, c.result).toStdString(), c.text) << int(c.result);
        EXPECT_EQ(uploadResultFlags(c.result), c.flags) << int(c.result);
    }
}

TEST(ProtocolTexts, BoxFlagsHaveTheWindowsValues)
{
    // Bare numbers are used on purpose, since a comparison through the names would not notice a
    // changed constant.
    EXPECT_EQ(MB_ICONERROR, 0x10u);
    EXPECT_EQ(MB_ICONEXCLAMATION, 0x30u);
    EXPECT_EQ(MB_ICONINFORMATION, 0x40u);
    EXPECT_EQ(MB_TASKMODAL, 0x2000u);
}

struct TextsFixture : ::testing::Test {
    // Runs after a failed assertion as well, so replaced texts do not leak into later tests.
    void TearDown() override { setProtocolTexts(ProtocolTexts{}); }
};

TEST_F(TextsFixture, HeldSnapshotSurvivesALanguageSwitch)
{
    // Taken before the switch and held across it; the old texts must stay alive and unchanged for
    // as long as it is held.
    const auto before = protocolTexts();
    ProtocolTexts english;
    english.Standby = QStringLiteral("Standby.");
    english.RZAON = QStringLiteral("Device on.");
    setProtocolTexts(english);
    EXPECT_EQ(before->Standby.toStdString(), "Дежурный режим.");
    EXPECT_EQ(statusTextForMode(0).toStdString(), "Standby.");
    // Mode 9 has no text of its own, so it shows that the fallback follows the new language too.
    EXPECT_EQ(statusTextForMode(9).toStdString(), "Device on.");
}

TEST_F(TextsFixture, ReaderNeverSeesAMixOfTwoLanguages)
{
    ProtocolTexts a, b;
    // Both fields are equal within a set, so a difference seen by the reader can only come from
    // two sets.
    a.Standby = a.GenerACU = QStringLiteral("A");
    b.Standby = b.GenerACU = QStringLiteral("B");
    // Installed before the thread starts, so that even the first snapshot comes from a set whose
    // two fields match.
    setProtocolTexts(a);
    std::atomic<bool> done{false};
    std::thread switcher([&] {
        // Begins with b because a is already installed, which makes each call a real change.
        for (int i = 0; i < 2000; ++i)
            setProtocolTexts(i % 2 ? a : b);
        done = true;
    });
    int mixed = 0;
    while (!done) {
        // Both fields must be read through one snapshot; two calls could straddle a switch and
        // count a false mix.
        const auto t = protocolTexts();
        if (t->Standby != t->GenerACU)
            ++mixed;
    }
    switcher.join();
    EXPECT_EQ(mixed, 0);
}

// ---- configuration reply ----

TEST(DeviceConfiguration, FlagBytesDecode)
{
    struct Case {
        uint8_t a, b;
        int currentFullScale;
        float dcRatio;
        int voltageFullScale;
        bool syncCapable, syncActive, sound, aux;
    };
    // In a, bits 0 to 2 are sync capable, sync active and sound, and bits 3 to 5 select the
    // current scale, not in rising order. In b, bits 1 and 2 select the DC ratio, bit 3 is aux,
    // and bits 4 and 5 the voltage scale. For 0x3F, 0x2E: 0x38 gives 50, 0x06 gives 0.8, 0x08 sets
    // aux and 0x20 gives 300.
    const Case cases[] = {
        {0x00, 0x00, 15, 0.5f, 125, false, false, false, false},
        {0xC0, 0xC1, 15, 0.5f, 125, false, false, false, false}, // uninterpreted bits only
        {0x08, 0x02, 35, 1.0f, 125, false, false, false, false},
        {0x10, 0x04, 20, 1.4f, 125, false, false, false, false},
        {0x20, 0x06, 25, 0.8f, 125, false, false, false, false},
        {0x38, 0x10, 50, 0.5f, 150, false, false, false, false},
        {0x18, 0x20, 40, 0.5f, 300, false, false, false, false},
        {0x01, 0x30, 15, 0.5f, 150, true, false, false, false}, // bit 4 wins over bit 5
        {0x02, 0x08, 15, 0.5f, 125, false, true, false, true},
        {0x04, 0x00, 15, 0.5f, 125, false, false, true, false},
        {0x3F, 0x2E, 50, 0.8f, 300, true, true, true, true},
    };
    for (const Case& c : cases) {
        const DeviceConfiguration d = decodeConfigurationFlags(c.a, c.b);
        // Adds the byte pair to failures below, whose checks carry no message of their own.
        SCOPED_TRACE(testing::Message() << std::hex << int(c.a) << " " << int(c.b));
        EXPECT_EQ(d.CurrentFullScale, c.currentFullScale);
        // The comparison is exact, so the ratio must be the same float as the literal; 1.4 held as
        // a double would not equal 1.4f.
        EXPECT_EQ(d.CurrentDcRatio, c.dcRatio);
        EXPECT_EQ(d.VoltageFullScale, c.voltageFullScale);
        EXPECT_EQ(d.SyncCapable, c.syncCapable);
        EXPECT_EQ(d.SyncActive, c.syncActive);
        EXPECT_EQ(d.SoundActive, c.sound);
        EXPECT_EQ(d.AuxDcPresent, c.aux);
    }
}

} // namespace

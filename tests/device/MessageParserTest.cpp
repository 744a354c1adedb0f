/*
 * Feeds raw link bytes to one message parser and checks, as lines of text, what comes out: the
 * calls it makes on its sink and the shared device flags it changes. A harness ties a fresh device
 * state, a parser and a recording sink together. Each test feeds one or more reads with a tick,
 * then compares the recorded calls in order, often with a printed digest of the state. One table
 * of sample messages drives three tests: as a single read, cut in two at each position, and byte
 * by byte. Other tests cover message lengths, the age limit, dropped input, failed writes and
 * replaced texts.
 */
#include "device/DeviceState.h"
#include "device/MessageParser.h"
#include "device/Protocol.h"
#include "device/ProtocolTexts.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using Calls = std::vector<std::string>;

// The tick of a read unless a test gives its own. The 5000 in expected entries such as
// LifeSignTick=5000 is this value, so the two have to change together.
constexpr uint32_t T0 = 5000;

std::string hex(const uint8_t* p, size_t n)
{
    std::string s;
    // Two hex digits and the terminating zero, rewritten for each byte.
    char b[3];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(b, sizeof b, "%02X", p[i]);
        s += b;
    }
    return s;
}

std::string hex8(uint8_t v) { return hex(&v, 1); }

// Ten significant digits print any uint32_t exactly, since the largest, 4294967295, has ten. With
// fewer digits a large tick would turn into exponent form and no longer match.
std::string num(double v)
{
    char b[32];
    std::snprintf(b, sizeof b, "%.10g", v);
    return b;
}

// The fields each handler reads from the parser, as the handler would see them.
std::string fieldsFor(const MessageParser& p, HandlerId id)
{
    // Handlers that fall to the default are recorded by name alone, so a new handler that reads
    // parser fields needs a case here or its values go unchecked.
    switch (id) {
    case HandlerId::OnDOutState:
    case HandlerId::OnDInState:
        return " bits=" + hex8(p.StateBits);
    case HandlerId::OnDInEvent: {
        uint8_t snapshot[TOutputSnapshot::Size];
        // The decoded snapshot is encoded back to bytes, so that it can be compared with the bytes
        // that were fed and a field lost or misplaced in decoding shows up.
        p.Snapshot.encodeTo(snapshot);
        return " now=" + hex8(p.StateBits) + " before=" + hex8(p.PreviousBits) + " tick=" + num(p.EventTick) + " snapshot=" + hex(snapshot, sizeof snapshot);
    }
    case HandlerId::ShowStatusText:
        return " [" + p.StatusText.toStdString() + "]";
    case HandlerId::ShowGenerationTime:
        return " ticks=" + num(p.RunTicks);
    case HandlerId::BroadcastMainsFrequency:
        return " code=" + num(p.MainsCode);
    case HandlerId::OnOutputApplied:
    case HandlerId::OnChannelSwitched:
        // The suffix appears only when the flag is set, so an expected line without it also
        // asserts that the echo was not taken for a repeat.
        return " time=" + num(p.EchoTime) + (p.EchoRepeated ? " repeated" : "");
    case HandlerId::OnRampProgress:
        return " before=" + hex8(p.RampMaskBefore) + " now=" + hex8(p.RampMaskNow);
    case HandlerId::DecodeCalibrationBlock:
        return " record=" + hex(p.CalibrationBuffer.data(), p.CalibrationBuffer.size());
    default:
        return "";
    }
}

// Keeps every effect of the parser as one line, in order.
struct RecordingSink : ParserSink {
    // Must be set before the first hand-over, which dereferences it; the harness does so in its
    // constructor.
    const MessageParser* parser = nullptr;
    Calls calls;
    // How many of the next writes fail. Each failing write takes one off, and at zero writes
    // succeed again.
    int failWrites = 0;

    // The fields are turned into text during the call, because the parser reuses them for the next
    // message and a later look would show that message's values.
    void handOver(HandlerId id) override { calls.push_back(std::string("hand ") + handlerName(id) + fieldsFor(*parser, id)); }
    FtStatus write(const uint8_t* data, size_t size) override
    {
        // Recorded before the failure is decided, so that a failed attempt is listed too.
        calls.push_back("write " + hex(data, size));
        if (failWrites > 0) {
            --failWrites;
            return FT_IO_ERROR;
        }
        return FT_OK;
    }
    void showBox(const QString& text, uint32_t flags) override
    {
        // Flags are printed in hex without a prefix: MB_ICONEXCLAMATION, 48 in decimal, is listed
        // as "box 30".
        char b[16];
        std::snprintf(b, sizeof b, "%X", flags);
        calls.push_back(std::string("box ") + b + " [" + text.toStdString() + "]");
    }
    void wakeWriter() override { calls.push_back("wake"); }
    void stopGenerationTimer() override { calls.push_back("stopTimer"); }
    void clearUpdateInFlight() override { calls.push_back("clearInFlight"); }
    void sleep(uint32_t ms) override { calls.push_back("sleep " + num(ms)); }
    void echoStep(uint8_t echoCode) override { calls.push_back("echo " + hex8(echoCode)); }
    // Both arguments are ignored: one setting answers for all echoes of a test.
    bool echoRepeated(uint8_t, uint32_t) override { return echoesRepeat; }
    // What the echo step says of every echo: it repeats a confirmation.
    bool echoesRepeat = false;
};

// The shared flags the parser writes, as " Name=value " entries.
std::string stateDigest(const DeviceState& s)
{
    // Packs the eight inputs into one byte, input k as bit k: inputs 0 and 2 on give 05.
    uint8_t din = 0;
    for (int k = 0; k < 8; ++k)
        din |= uint8_t(s.DInState[k] ? 1 << k : 0);
    const TProtectionCommand masks = s.protectionCommand();
    // The digest starts with a space and each entry ends with one, so a search for an entry with a
    // space on both sides matches it whole. Without them "GenerationState=2" would also be found
    // in "GenerationState=248".
    std::string d = " ";
    auto add = [&](const char* name, const std::string& value) { d += std::string(name) + "=" + value + " "; };
    add("DeviceReady", num(s.DeviceReady));
    add("IdentificationPending", num(s.IdentificationPending));
    add("GenerationState", num(s.GenerationState));
    add("ChannelSwitchState", hex8(s.ChannelSwitchState));
    add("DInState", hex8(din));
    add("SoundActive", num(s.SoundActive));
    add("SyncCapable", num(s.SyncCapable));
    add("SyncActive", num(s.SyncActive));
    add("AuxDcPresent", num(s.AuxDcPresent));
    add("AuxVoltage", num(s.AuxVoltage));
    add("ServiceAccess", num(s.ServiceAccess));
    add("FullScaleU", num(s.FullScale[ChU]));
    add("FullScaleI", num(s.FullScale[ChI]));
    char ratio[16];
    // Six significant digits are enough here and hide the rounding of single precision: a float
    // 0.8 printed with ten digits would read 0.8000000119 and miss the expected 0.8.
    std::snprintf(ratio, sizeof ratio, "%g", double(s.DcRatio[ChI]));
    add("DcRatioI", ratio);
    add("Masks", hex(masks.Mask, 3));
    add("StoredDcZeroCode", num(s.StoredDcZeroCode[ChU]) + "," + num(s.StoredDcZeroCode[ChI]));
    add("LifeSignTick", num(s.LifeSignTick));
    add("OutputStartTick", num(s.OutputStartTick));
    add("GenerationStartTick", num(s.GenerationStartTick));
    return d;
}

// Starting conditions of a test. Designated initializers must follow the order of these members,
// so reordering them breaks the tables below.
struct Setup {
    bool ready = false;
    bool pending = false;
    uint8_t generation = 0;
    bool echoesRepeat = false;
};

// One parser on its own device state, as one link would have it.
struct Harness {
    // Puts the state into known values before any byte is fed. The parser already holds the state
    // by then, but has parsed nothing.
    explicit Harness(Setup setup = {})
    {
        state.DeviceReady = setup.ready;
        state.IdentificationPending = setup.pending;
        state.GenerationState = setup.generation;
        // Two different codes, neither equal to the 32768 that an untouched stored code shows. A
        // save that copies them gives StoredDcZeroCode=33059,32512, so both a skipped copy and
        // swapped channels are noticed.
        state.DcZeroCode[ChU] = 0x8123;
        state.DcZeroCode[ChI] = 0x7F00;
        // Three distinct masks, so that a test can tell masks left alone from masks partly
        // overwritten.
        state.setProtectionCommand(TProtectionCommand{{0x01, 0x02, 0x03}});
        // Points at this object's own member, so a harness has to be used where it was built and
        // not copied.
        sink.parser = &parser;
        sink.echoesRepeat = setup.echoesRepeat;
    }
    void feed(const Bytes& bytes, uint32_t tick = T0) { parser.feed(bytes.data(), bytes.size(), tick, sink); }
    std::string digest() const { return stateDigest(state); }

    // Declared before the parser because members are initialized in this order and the parser is
    // built on the state.
    DeviceState state;
    MessageParser parser{state};
    RecordingSink sink;
};

// Takes the first part by value and appends to that copy, so calls can be nested to build a stream
// from several pieces.
Bytes concat(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Lowest byte first, as the messages carry their numbers: 10000 becomes 10 27 00 00.
Bytes u32(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }

// An input event of 35 bytes: the type, the new and the previous input bits, four bytes of tick
// and a snapshot of 28 bytes. The snapshot bytes count up from A0, so a shift by one position
// changes the recorded text.
Bytes dinEvent()
{
    Bytes b{msgDInEvent, 0x05, 0x04};
    b = concat(b, u32(0x12345678));
    for (int i = 0; i < TOutputSnapshot::Size; ++i)
        b.push_back(uint8_t(0xA0 + i));
    return b;
}

// The expected record of that event. The snapshot starts at byte 7, after the type (1), the two
// bit bytes (2) and the tick (4); 0x12345678 is 305419896 in decimal.
std::string dinEventCall()
{
    const Bytes b = dinEvent();
    return "hand OnDInEvent now=05 before=04 tick=305419896 snapshot=" + hex(b.data() + 7, TOutputSnapshot::Size);
}

// Neighbouring bytes differ (03, 0A, 11, ...), so a record stored one byte off does not compare
// equal. It also contains values that are message types, which would cause extra calls if the
// parser left the record too early.
Bytes calibrationRecord()
{
    Bytes r(512);
    for (size_t i = 0; i < r.size(); ++i)
        r[i] = uint8_t(i * 7 + 3);
    return r;
}

// 0x11 (msgCpuNoise) as a payload byte: parsed as a type by mistake, it would
// raise a box.
Bytes noiseBytes(size_t n) { return Bytes(n, msgCpuNoise); }

// One message, or a short run of them, with its effects. The calls are compared completely and in
// order, without the trailer's call. The state lists only the entries worth checking; an empty
// list checks none.
struct Sample {
    const char* name;
    Setup setup;
    Bytes bytes;
    Calls calls;
    std::vector<std::string> state; // entries of the state digest
};

// The catalogue of messages with their expected effects. Some entries matter for what does not
// happen: DInState expects DInState=00 although the message carries 0A, since only the event
// message changes the shared inputs, and ChannelSwitched expects LifeSignTick=0 although it sets
// both start ticks to 5000.
std::vector<Sample> samples()
{
    const std::string standby = "hand ShowStatusText [Дежурный режим.]";
    // Where a count is part of the message, it includes itself: in AboutOemText the 4 stands for
    // the count byte and three characters, so 1 means an empty text. Protection trips depend on
    // both payload bytes: C0 00 gives four lines, 00 30 an empty box. IdentificationPending
    // carries 16 bytes that would each raise a box if read as types.
    return {
        {"ModelNotSupportedPending", {.ready = true, .pending = true}, {0x01},
         {"wake", "hand ShowStatusText []", "hand BroadcastSyncState", "hand UpdateDeviceMenus",
          "box 30 [Эта модель не поддерживается программой.]"},
         {"DeviceReady=0", "IdentificationPending=0"}},
        {"ModelNotSupportedUnasked", {.ready = true}, {0x01}, {}, {"DeviceReady=1"}},
        {"IdentificationPending", {.pending = true}, concat({0x02}, noiseBytes(16)), {},
         {"DeviceReady=1", "IdentificationPending=0"}},
        {"IdentificationUnasked", {}, {0x02}, {}, {"DeviceReady=0"}},
        {"DOutState", {}, {0x03, 0x0B}, {"hand OnDOutState bits=0B"}, {}},
        {"SamplesStarted", {}, {0x04}, {"hand OnPlaybackStarted"},
         {"OutputStartTick=5000", "GenerationStartTick=5000", "LifeSignTick=5000"}},
        {"ProgramStarted", {}, {0x07}, {"hand OnPlaybackStarted"}, {"LifeSignTick=5000"}},
        {"CalibrationRecord", {}, concat({0x05, 0x01}, calibrationRecord()),
         {"hand DecodeCalibrationBlock record=" + hex(calibrationRecord().data(), 512), "hand ShowCalibrationLoadedHint"}, {}},
        {"FactoryCalibrationSaved", {}, {0x0C, 0x02},
         {"hand CalibrationSaved", "box 40 [Калибровка сохранена.]"},
         {"StoredDcZeroCode=33059,32512"}},
        {"CalibrationWriteError", {}, {0x05, 0x03}, {"box 10 [Ошибка записи!]"}, {"StoredDcZeroCode=32768,32768"}},
        {"CalibrationOddSubCode", {}, {0x05, 0x07}, {}, {}},
        {"Stopped", {}, concat({0x08}, u32(10000)),
         {standby, "hand ShowGenerationTime ticks=10000", "hand OnGenerationStopped"}, {}},
        {"TimeProtection", {.ready = true, .generation = 1}, {0x09},
         {"write 08", "stopTimer", "box 30 [Генерация остановлена: защита по времени.]"}, {}},
        {"Status", {}, {0x0D, 0x03}, {"hand ShowStatusText [Совмещенный режим (AC+DC).]"}, {"DeviceReady=1"}},
        {"StatusUnknownMode", {}, {0x0D, 0x08}, {"hand ShowStatusText [Устройство включено.]"}, {"DeviceReady=1"}},
        {"CpuNoise", {}, {0x11}, {"box 30 [Большие импульсные помехи на CPU!!!]"}, {}},
        {"RunEnded", {}, concat({0x12}, u32(0x01020304)),
         {"hand ShowGenerationTime ticks=16909060", "hand OnPlaybackEnded"}, {}},
        {"RunEndedAlt", {}, concat({0x14}, u32(7)), {"hand ShowGenerationTime ticks=7", "hand OnPlaybackEnded"}, {}},
        {"CommandRejected", {}, {0x13}, {"clearInFlight", "box 10 [Команда принята неправильно.]"}, {}},
        {"DInEvent", {}, dinEvent(), {dinEventCall()}, {"DInState=05"}},
        {"DOutLinksAck", {}, {0x21, 0x11}, {}, {}},
        {"Acknowledgements", {}, {0x22, 0x23, 0x24, 0x2F, 0xFB}, {}, {}},
        {"KeepAliveDuringRun", {.ready = true, .generation = 1}, {0x25}, {"write 25"}, {"LifeSignTick=5000"}},
        {"SoundOff", {}, {0x27, 0x26}, {"hand ShowSoundState", "hand ShowSoundState"}, {"SoundActive=0"}},
        {"SoundOn", {}, {0x26, 0x27}, {"hand ShowSoundState", "hand ShowSoundState"}, {"SoundActive=1"}},
        {"AmplifierFailure", {}, {0x28},
         {"hand OnGenerationStopped", "box 2010 [Отказ усилителя напряжения!]", standby}, {}},
        {"SyncOn", {}, {0x29}, {"hand BroadcastSyncState"}, {"SyncActive=1"}},
        {"SyncOff", {}, {0x29, 0x2A}, {"hand BroadcastSyncState", "hand BroadcastSyncState"}, {"SyncActive=0"}},
        {"MainsFrequency", {}, concat({0x2B}, u32(21474836)), {"hand BroadcastMainsFrequency code=21474836"}, {}},
        {"NotGrounded", {}, {0x2C}, {"box 30 [Прибор не заземлён.]"}, {}},
        {"Protections", {}, {0x2D, 0x10, 0x04, 0x40}, {"hand ShowProtectionMasks"}, {"Masks=100440"}},
        {"ProtectionTripAll", {}, {0x55, 0xC0, 0x00},
         {"hand OnGenerationStopped",
          "box 2010 [Перегрев канала напряжения.\nСрабатывание защиты канала тока.\n"
          "Закорачивание цепи канала напряжения.\nРазрыв цепи канала тока.]",
          standby},
         {}},
        {"ProtectionTripNothing", {}, {0x55, 0x00, 0x30}, {"hand OnGenerationStopped", "box 2010 []", standby}, {}},
        {"AboutOemText", {}, {0xE1, 0x04, 0x8F, 0xE0, 0x41}, {"box 40 [ПрA]"}, {}},
        {"AboutEmpty", {}, {0xE1, 0x01}, {"box 40 []"}, {}},
        {"AboutCountZero", {}, {0xE1, 0x00}, {}, {}},
        {"ConfigurationAllSet", {}, {0xE2, 0x99, 0x3F, 0x2E},
         {"hand BroadcastSyncState", "hand ShowSoundState", "hand ApplyDeviceConfiguration", "hand UpdateDeviceMenus"},
         {"SyncCapable=1", "SyncActive=1", "SoundActive=1", "FullScaleI=50", "DcRatioI=0.8", "AuxDcPresent=1", "FullScaleU=300"}},
        {"ConfigurationAllClear", {}, {0xE2, 0xFF, 0x00, 0x00},
         {"hand BroadcastSyncState", "hand ShowSoundState", "hand ApplyDeviceConfiguration", "hand UpdateDeviceMenus"},
         {"SyncCapable=0", "FullScaleI=15", "DcRatioI=0.5", "AuxDcPresent=0", "FullScaleU=125"}},
        {"PasswordAccepted", {}, {0xE3, 0x55}, {"hand ShowServiceCommands"}, {"ServiceAccess=1"}},
        {"PasswordRefused", {}, {0xE3, 0x54}, {"hand ShowServiceCommands", "box 10 [Неправильный пароль!]"}, {"ServiceAccess=0"}},
        {"UploadSucceeded", {}, {0xE7, 0x00}, {"box 30 [Файл успешно загружен.]"}, {}},
        {"UploadCreateFailed", {}, {0xE7, 0x02}, {"box 10 [Ошибка при создании файла]"}, {}},
        {"UploadOddResult", {}, {0xE7, 0x05}, {}, {}},
        {"ChannelSwitched", {}, concat(concat({0xED}, u32(123456)), {0x10}), {"hand OnChannelSwitched time=123456"},
         {"ChannelSwitchState=10", "OutputStartTick=5000", "GenerationStartTick=5000", "LifeSignTick=0"}},
        {"AuxValue", {}, {0xEE, 0x30}, {"hand ShowAuxVoltage"}, {"AuxVoltage=48"}},
        {"AuxApplied", {}, {0xEF, 0x01}, {"hand OnAuxApplied"}, {}},
        {"AuxNotApplied", {}, {0xEF, 0x02}, {}, {}},
        {"DInState", {}, {0xF2, 0x0A}, {"hand OnDInState bits=0A"}, {"DInState=00"}},
        {"DcEcho", {}, concat({0xF6}, u32(99)), {"sleep 10", "echo F6", "hand OnOutputApplied time=99"}, {}},
        {"AcEcho", {}, concat({0xF7}, u32(100)), {"echo F7", "hand OnOutputApplied time=100"}, {}},
        {"AcSetEcho", {}, concat({0xFC}, u32(101)), {"echo FC", "hand OnOutputApplied time=101"}, {}},
        // The echo step's word on a second echo of one update reaches the handler.
        {"DcEchoRepeated", {.echoesRepeat = true}, concat({0xF6}, u32(99)),
         {"sleep 10", "echo F6", "hand OnOutputApplied time=99 repeated"}, {}},
        {"AcEchoRepeated", {.echoesRepeat = true}, concat({0xF7}, u32(100)),
         {"echo F7", "hand OnOutputApplied time=100 repeated"}, {}},
        {"GenerationStarted", {}, {0xF8, 0x01},
         {"hand ShowStatusText [Генерация переменных тока и напряжения.]", "hand OnGenerationStarted"},
         {"GenerationState=1", "OutputStartTick=5000", "GenerationStartTick=5000", "LifeSignTick=5000"}},
        {"GenerationStateDuringRun", {.generation = 1}, {0xF8, 0xF8},
         {"hand ShowStatusText [Генерация постоянных тока и напряжения.]", "hand OnGenerationStarted"},
         {"GenerationState=248", "OutputStartTick=5000", "GenerationStartTick=0"}},
        {"GenerationStateIgnored", {.generation = 2}, {0xF8, 0xFC}, {},
         {"GenerationState=2", "OutputStartTick=5000", "GenerationStartTick=0", "LifeSignTick=5000"}},
        {"GenerationTimingStart", {.generation = 4}, {0xF8, 0xFD}, {"hand StartGenerationTimer"}, {"GenerationState=4"}},
        {"RampProgress", {}, {0xFA, 0x03, 0x01}, {"hand OnRampProgress before=03 now=01"}, {}},
    };
}

// Appended to every sample: it shows that the sample ended exactly where
// the catalogue says, since a byte too many or too few would swallow or
// break it.
const Bytes Trailer{msgDInState, 0x5A};
// What the trailer must produce after any sample that was taken at its right length.
const char* const TrailerCall = "hand OnDInState bits=5A";

// The parameter type alone ties the tests to the catalogue: each TEST_P on this fixture runs once
// for each sample.
class EveryMessage : public ::testing::TestWithParam<Sample> {
};

// The strict check against the table. The call list has to be equal, so an extra call fails as
// well as one left out, and the parser must be between messages at the end.
TEST_P(EveryMessage, OneReadGivesTheCatalogueEffects)
{
    const Sample& s = GetParam();
    Harness h(s.setup);
    h.feed(concat(s.bytes, Trailer));
    Calls expected = s.calls;
    expected.push_back(TrailerCall);
    EXPECT_EQ(h.sink.calls, expected);
    const std::string digest = h.digest();
    // Looks for whole entries by the spaces around them, and prints the full digest when one is
    // not found.
    for (const std::string& entry : s.state)
        EXPECT_NE(digest.find(" " + entry + " "), std::string::npos) << entry << " not in" << digest;
    EXPECT_FALSE(h.parser.inMessage());
}

// The channel switch answer counts as an echo of its own, whatever the
// echo before it was.
TEST(ParserEchoes, AChannelSwitchAfterARepeatedEchoIsNoRepeat)
{
    // The sink goes on saying "repeated" for the whole stream, yet the switch is handed over
    // without that word. So the parser must not carry the flag over from the FC echo, and it makes
    // no echo call for ED either.
    Harness h({.echoesRepeat = true});
    h.feed(concat(concat(concat({0xFC}, u32(101)), concat({0xED}, u32(123456))), {0x10}));
    const Calls expected{"echo FC", "hand OnOutputApplied time=101 repeated", "hand OnChannelSwitched time=123456"};
    EXPECT_EQ(h.sink.calls, expected);
}

// Reads can end anywhere, so the effects must not depend on where. The digest is compared as well:
// F8 01 cut after its type byte still has to store 5000, the tick of the read with the type byte,
// and not the later tick of the second read.
TEST_P(EveryMessage, AnySplitIntoTwoReadsGivesTheSameAsOneRead)
{
    const Sample& s = GetParam();
    const Bytes stream = concat(s.bytes, Trailer);
    Harness whole(s.setup);
    whole.feed(stream);

    // Starts at 1 and stops before the end, so both reads have at least one byte. A cut at 0 would
    // put the whole stream at the later tick, and samples that store ticks would rightly differ
    // from the single read.
    for (size_t cut = 1; cut < stream.size(); ++cut) {
        // A new harness for each cut, since state left by the previous cut would change what the
        // same bytes do.
        Harness split(s.setup);
        split.feed(Bytes(stream.begin(), stream.begin() + cut));
        // The rest comes at the latest moment that still continues the message.
        split.feed(Bytes(stream.begin() + cut, stream.end()), T0 + MessageParser::MessageTimeoutMs);
        // Stops at the first cut that differs; a 514-byte record with its trailer has 515 cuts and
        // would otherwise flood the output.
        ASSERT_EQ(split.sink.calls, whole.sink.calls) << "cut at " << cut;
        ASSERT_EQ(split.digest(), whole.digest()) << "cut at " << cut;
    }
}

// The hardest split: the parser has to keep its place over as many reads as there are bytes. All
// reads carry the same tick, so no age limit comes into play.
TEST_P(EveryMessage, ByteByByteGivesTheSameAsOneRead)
{
    const Sample& s = GetParam();
    const Bytes stream = concat(s.bytes, Trailer);
    Harness whole(s.setup);
    whole.feed(stream);

    Harness bytewise(s.setup);
    for (uint8_t b : stream)
        bytewise.feed({b});
    EXPECT_EQ(bytewise.sink.calls, whole.sink.calls);
    EXPECT_EQ(bytewise.digest(), whole.digest());
}

// The sample's name becomes part of the test name, so names have to be unique in the table and
// made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Catalogue, EveryMessage, ::testing::ValuesIn(samples()),
                         [](const ::testing::TestParamInfo<Sample>& info) { return std::string(info.param.name); });

// ---- how many bytes each message takes ----

struct LengthCase {
    const char* name;
    Setup setup;
    Bytes head; // the bytes that decide the length; 0x99 fills the rest
    // Whole length with the type byte. It must not be less than the size of head, because the
    // resize in the test would then cut the head off.
    size_t length;
};

class MessageLength : public ::testing::TestWithParam<LengthCase> {
};

// Fails in both directions: a parser that takes too few bytes meets a 0x99 as a type, and one that
// takes too many swallows the trailer's type byte, so in neither case is the trailer's call the
// last one.
TEST_P(MessageLength, ParserTakesExactlyTheMessage)
{
    // 0x99 is no message type: taken as one, it would drop the trailer with
    // the rest of the read.
    const LengthCase& c = GetParam();
    Bytes message = c.head;
    // Pads up to the full length; a head that is already the whole message stays as it is.
    message.resize(c.length, 0x99);
    Harness h(c.setup);
    h.feed(concat(message, Trailer));
    // An assertion and not an expectation, because back() on an empty list is undefined.
    ASSERT_FALSE(h.sink.calls.empty());
    EXPECT_EQ(h.sink.calls.back(), TrailerCall);
    EXPECT_EQ(h.parser.discardedBytes(), 0u);
}

// Lengths follow from the parts: 514 is a type, a sub-code and 512 bytes of record, while another
// sub-code ends the message after 2. An about text with count 6 takes 7 bytes, as the count
// includes itself but not the type. Type 02 takes 17 bytes while identification is pending and 1
// otherwise.
INSTANTIATE_TEST_SUITE_P(
    Catalogue, MessageLength,
    ::testing::Values(
        LengthCase{"ModelNotSupported", {}, {0x01}, 1}, LengthCase{"IdentificationPending", {.pending = true}, {0x02}, 17},
        LengthCase{"IdentificationUnasked", {}, {0x02}, 1}, LengthCase{"DOutState", {}, {0x03}, 2},
        LengthCase{"SamplesStarted", {}, {0x04}, 1}, LengthCase{"CalibrationRecord", {}, {0x05, 0x01}, 514},
        LengthCase{"CalibrationSaved", {}, {0x05, 0x02}, 2}, LengthCase{"CalibrationWriteError", {}, {0x05, 0x03}, 2},
        LengthCase{"CalibrationOddSubCode", {}, {0x05, 0x00}, 2}, LengthCase{"ProgramStarted", {}, {0x07}, 1},
        LengthCase{"Stopped", {}, {0x08}, 5}, LengthCase{"TimeProtection", {}, {0x09}, 1},
        LengthCase{"FactoryCalibrationRecord", {}, {0x0C, 0x01}, 514}, LengthCase{"FactoryCalibrationSaved", {}, {0x0C, 0x02}, 2},
        LengthCase{"Status", {}, {0x0D}, 2}, LengthCase{"CpuNoise", {}, {0x11}, 1}, LengthCase{"RunEnded", {}, {0x12}, 5},
        LengthCase{"CommandRejected", {}, {0x13}, 1}, LengthCase{"RunEndedAlt", {}, {0x14}, 5},
        LengthCase{"DInEvent", {}, {0x16}, 35}, LengthCase{"DOutLinksAck", {}, {0x21}, 2},
        LengthCase{"DOutProgramAck", {}, {0x22}, 1}, LengthCase{"DInStopMaskAck", {}, {0x23}, 1},
        LengthCase{"DInStartMaskAck", {}, {0x24}, 1}, LengthCase{"KeepAlive", {}, {0x25}, 1},
        LengthCase{"SoundOff", {}, {0x26}, 1}, LengthCase{"SoundOn", {}, {0x27}, 1},
        LengthCase{"AmplifierFailure", {}, {0x28}, 1}, LengthCase{"SyncOn", {}, {0x29}, 1},
        LengthCase{"SyncOff", {}, {0x2A}, 1}, LengthCase{"MainsFrequency", {}, {0x2B}, 5},
        LengthCase{"NotGrounded", {}, {0x2C}, 1}, LengthCase{"Protections", {}, {0x2D}, 4},
        LengthCase{"SelectWatchedDInAck", {}, {0x2F}, 1}, LengthCase{"ProtectionTrip", {}, {0x55}, 3},
        LengthCase{"AboutFiveCharacters", {}, {0xE1, 0x06}, 7}, LengthCase{"AboutEmpty", {}, {0xE1, 0x01}, 2},
        LengthCase{"AboutCountZero", {}, {0xE1, 0x00}, 2}, LengthCase{"Configuration", {}, {0xE2}, 4},
        LengthCase{"PasswordReply", {}, {0xE3}, 2}, LengthCase{"UploadResult", {}, {0xE7}, 2},
        LengthCase{"ChannelSwitched", {}, {0xED}, 6}, LengthCase{"AuxValue", {}, {0xEE}, 2},
        LengthCase{"AuxApplied", {}, {0xEF}, 2}, LengthCase{"DInState", {}, {0xF2}, 2},
        LengthCase{"DcUpdated", {}, {0xF6}, 5}, LengthCase{"AcUpdated", {}, {0xF7}, 5},
        LengthCase{"GenerationState", {}, {0xF8}, 2}, LengthCase{"RampProgress", {}, {0xFA}, 3},
        LengthCase{"UpdateHeaderAck", {}, {0xFB}, 1}, LengthCase{"AcSet", {}, {0xFC}, 5}),
    [](const ::testing::TestParamInfo<LengthCase>& info) { return std::string(info.param.name); });

// ---- the two time limits ----

struct DropCase {
    const char* name;
    uint32_t firstTick;
    uint32_t secondTick;
    // Whether the second part still belongs to the message begun at firstTick.
    bool completes;
};

class SecondPartAge : public ::testing::TestWithParam<DropCase> {
};

// The first read holds bytes 0 to 9, the second starts at byte 10. If the message goes on, 2C and
// 99 are just snapshot bytes. If it was dropped, 2C is read as a type and raises the box, and 99
// makes the parser drop the rest of the read.
TEST_P(SecondPartAge, MessageOlderThanASecondIsDroppedAndTheByteStartsAfresh)
{
    // The event's byte 10 is 0x2C (msgNotGrounded) and byte 11 an unknown
    // type, so a dropped message shows as exactly one box.
    const DropCase& c = GetParam();
    Bytes event = dinEvent();
    event[10] = msgNotGrounded;
    event[11] = 0x99;
    Harness h;
    h.feed(Bytes(event.begin(), event.begin() + 10), c.firstTick);
    h.feed(Bytes(event.begin() + 10, event.end()), c.secondTick);
    if (c.completes) {
        ASSERT_EQ(h.sink.calls.size(), 1u);
        // Compares only the start of the line, since the two changed snapshot bytes make the usual
        // expected text wrong here.
        EXPECT_EQ(h.sink.calls[0].rfind("hand OnDInEvent ", 0), 0u);
    } else {
        EXPECT_EQ(h.sink.calls, Calls{"box 30 [Прибор не заземлён.]"});
    }
    // The input states came with byte 1 and stay, as they did on the wire.
    EXPECT_TRUE(h.state.DInState[0]);
}

// The limit is inclusive: an age of 1000 completes and 1001 does not. The tick counter wraps, so
// the age is the difference modulo 2^32: from FFFFFE00 to 000001E8 it is 512 + 488 = 1000,
// although the second tick is the smaller number.
INSTANTIATE_TEST_SUITE_P(Ticks, SecondPartAge,
                         ::testing::Values(DropCase{"SameTick", 100, 100, true},
                                           DropCase{"OneSecond", 100, 1100, true},
                                           DropCase{"OneSecondAndOneMs", 100, 1101, false},
                                           DropCase{"OneAndAHalfSeconds", 100, 1600, false},
                                           DropCase{"AcrossTheWrapOneSecond", 0xFFFFFE00u, 0x000001E8u, true},
                                           DropCase{"AcrossTheWrapTooLate", 0xFFFFFE00u, 0x000001E9u, false},
                                           DropCase{"LongAgo", 0x80000000u, 0x80000000u + 0x7FFFFFF0u, false}),
                         [](const ::testing::TestParamInfo<DropCase>& info) { return std::string(info.param.name); });

// Each gap between reads is within a second (900 and 200), but the last part comes 1100 after the
// type byte. A limit restarted by every read would let the event complete. Only the event's
// absence is checked, as the leftover bytes are then read as types.
TEST(MessageParserTimeLimits, AgeCountsFromTheReadOfTheTypeByteNotTheLastRead)
{
    Harness h;
    const Bytes event = dinEvent();
    h.feed(Bytes(event.begin(), event.begin() + 10), 0);
    h.feed(Bytes(event.begin() + 10, event.begin() + 20), 900);
    h.feed(Bytes(event.begin() + 20, event.end()), 1100);
    for (const std::string& call : h.sink.calls)
        EXPECT_EQ(call.find("OnDInEvent"), std::string::npos);
}

// A read without bytes passes size 0 and a data pointer that may be null. It must neither end the
// message nor move its start: the rest at 1000 is exactly at the limit and still completes.
TEST(MessageParserTimeLimits, EmptyReadsDoNotDropAMessage)
{
    Harness h;
    const Bytes event = dinEvent();
    h.feed(Bytes(event.begin(), event.begin() + 10), 0);
    h.feed({}, 400);
    h.feed({}, 999);
    h.feed(Bytes(event.begin() + 10, event.end()), 1000);
    EXPECT_EQ(h.sink.calls, Calls{dinEventCall()});
}

// timeout() ends the message whatever its age. The rest comes only 10 ms after the start and would
// otherwise have continued it; instead its first byte is taken as a new type.
TEST(MessageParserTimeLimits, TimeoutDropsTheMessageInProgress)
{
    Bytes event = dinEvent();
    event[10] = msgNotGrounded;
    event[11] = 0x99;
    Harness h;
    h.feed(Bytes(event.begin(), event.begin() + 10), 0);
    EXPECT_TRUE(h.parser.inMessage());
    h.parser.timeout();
    EXPECT_FALSE(h.parser.inMessage());
    h.feed(Bytes(event.begin() + 10, event.end()), 10);
    EXPECT_EQ(h.sink.calls, Calls{"box 30 [Прибор не заземлён.]"});
}

// The masks are stored together once the last of the three has arrived, so a message cut after two
// leaves all of them at the harness's 01 02 03. Both ways of losing a message are tried: a late
// read and a timeout. The late 40 must not be taken as the third mask.
TEST(MessageParserTimeLimits, CutProtectionsMessageLeavesTheMasksAlone)
{
    Harness late;
    late.feed({msgProtections, 0x10, 0x20}, 0);
    late.feed({0x40}, 1001);
    Harness timedOut;
    timedOut.feed({msgProtections, 0x10, 0x20}, 0);
    timedOut.parser.timeout();
    timedOut.feed({0x40}, 10);

    for (Harness* h : {&late, &timedOut}) {
        EXPECT_EQ(h->state.protectionCommand(), (TProtectionCommand{{0x01, 0x02, 0x03}}));
        EXPECT_TRUE(h->sink.calls.empty());
    }
}

// ---- framing exceptions ----

TEST(MessageParserFraming, IdentificationBytesAreMessagesUnlessAskedFor)
{
    // The same 17 bytes mean one message or seventeen, depending on whether identification was
    // asked for.
    const Bytes stream = concat({msgIdentification}, noiseBytes(16));
    Harness asked({.pending = true});
    asked.feed(stream);
    EXPECT_TRUE(asked.sink.calls.empty());
    EXPECT_TRUE(asked.state.DeviceReady);

    Harness unasked;
    unasked.feed(stream);
    // One box for each of the 16 bytes; the 02 itself adds no call and does not make the device
    // ready.
    EXPECT_EQ(unasked.sink.calls.size(), 16u);
    EXPECT_FALSE(unasked.state.DeviceReady);
}

// After a device-off byte the rest of that read is thrown away, but no later read is. The flags
// are set beforehand so that their clearing can be seen.
TEST(MessageParserFraming, DeviceOffDropsTheRestOfItsReadOnly)
{
    Harness h({.ready = true, .generation = 1});
    h.state.SyncCapable = true;
    h.state.SyncActive = true;
    h.state.AuxDcPresent = true;
    h.feed({msgDeviceOff, msgKeepAlive, msgCpuNoise});
    EXPECT_EQ(h.sink.calls, (Calls{"wake", "hand ShowStatusText [Устройство выключено.]", "hand OnGenerationStopped",
                                   "hand BroadcastSyncState", "hand UpdateDeviceMenus"}));
    // The two bytes after the type count as discarded, the type byte itself does not.
    EXPECT_EQ(h.parser.discardedBytes(), 2u);
    const std::string digest = h.digest();
    for (const char* entry : {"DeviceReady=0", "SyncCapable=0", "SyncActive=0", "AuxDcPresent=0"})
        EXPECT_NE(digest.find(std::string(" ") + entry + " "), std::string::npos) << entry;

    // Empties the record, so that the next comparison shows the second read alone.
    h.sink.calls.clear();
    h.feed({msgCpuNoise});
    EXPECT_EQ(h.sink.calls, Calls{"box 30 [Большие импульсные помехи на CPU!!!]"});
}

// The status message before the unknown byte keeps its effect, and the keep-alive after it gets no
// answer. The next read starts at a message again, so its keep-alive is answered with 08.
TEST(MessageParserFraming, UnknownTypeDropsTheRestOfTheReadAndTheNextReadResyncs)
{
    Harness h({.ready = true});
    h.feed({msgStatus, 0x00, 0x99, msgKeepAlive});
    EXPECT_EQ(h.sink.calls, Calls{"hand ShowStatusText [Дежурный режим.]"});
    EXPECT_EQ(h.parser.discardedBytes(), 1u);
    h.feed({msgKeepAlive});
    EXPECT_EQ(h.sink.calls.back(), "write 08");
}

TEST(MessageParserFraming, EchoIsAnsweredAtItsTypeByte)
{
    struct Case {
        uint8_t type;
        Calls calls;
    };
    for (const Case& c : {Case{msgDcUpdated, {"sleep 10", "echo F6"}}, Case{msgAcUpdated, {"echo F7"}},
                          Case{msgAcSet, {"echo FC"}}}) {
        Harness h;
        // Only the type byte is fed. The echo step has to run already, before the four bytes of
        // the time arrive, while the hand-over that needs the time has to wait; so the parser is
        // still inside the message.
        h.feed({c.type});
        EXPECT_EQ(h.sink.calls, c.calls) << int(c.type);
        EXPECT_TRUE(h.parser.inMessage());
    }
}

// ---- the reader's own answers ----

struct KeepAliveCase {
    bool ready;
    uint8_t generation;
    Calls calls;
};

// A device that is not ready gets no answer, even with a run in progress. A ready one gets 08 when
// idle and 25 in the other generation states listed. The sign of life is stored in all cases, with
// or without an answer.
TEST(MessageParserAnswers, KeepAliveAnswerFollowsReadinessAndRun)
{
    const KeepAliveCase cases[] = {
        {false, genIdle, {}},
        {false, genAc, {}},
        {true, genIdle, {"write 08"}},
        {true, genAc, {"write 25"}},
        {true, genDcRamp, {"write 25"}},
        {true, genWaveformCompound, {"write 25"}},
    };
    for (const KeepAliveCase& c : cases) {
        Harness h({.ready = c.ready, .generation = c.generation});
        // A tick of its own, so that the check shows the tick of this read was stored.
        h.feed({msgKeepAlive}, 77);
        EXPECT_EQ(h.sink.calls, c.calls) << c.ready << " " << int(c.generation);
        EXPECT_EQ(h.state.LifeSignTick, 77u);
    }
}

// A failed write is reported in a box naming the byte that was sent, and is not tried again. It
// does not stop the parser: after the second failure the timer is still stopped and the time
// protection box still shown, in that order.
TEST(MessageParserAnswers, FailedOwnWritesAreReportedWithTheirCode)
{
    Harness run({.ready = true, .generation = genAc});
    run.sink.failWrites = 1;
    run.feed({msgKeepAlive});
    EXPECT_EQ(run.sink.calls, (Calls{"write 25", "box 10 [Error: FT_Write 0x25]"}));

    Harness idle({.ready = true});
    // One failure for each of the two messages, as both send an 08.
    idle.sink.failWrites = 2;
    idle.feed({msgKeepAlive, msgTimeProtection});
    EXPECT_EQ(idle.sink.calls, (Calls{"write 08", "box 10 [Error: FT_Write 0x08]", "write 08", "box 10 [Error: FT_Write 0x08]",
                                      "stopTimer", "box 30 [Генерация остановлена: защита по времени.]"}));
}

// The parser must look the texts up for each message instead of keeping a copy: the same harness
// gives the English text first and the default one after the second replacement.
TEST(MessageParserTexts, ReplacedTextsAreUsedFromTheNextMessage)
{
    ProtocolTexts english;
    english.Standby = QStringLiteral("Standby.");
    setProtocolTexts(english);
    Harness h;
    h.feed({msgStatus, 0x00});
    // The texts are shared by the whole program, so this also restores the defaults that the other
    // tests expect. Nothing before it can leave the test early on a failed check.
    setProtocolTexts(ProtocolTexts{});
    h.feed({msgStatus, 0x00});
    EXPECT_EQ(h.sink.calls, (Calls{"hand ShowStatusText [Standby.]", "hand ShowStatusText [Дежурный режим.]"}));
}

} // namespace

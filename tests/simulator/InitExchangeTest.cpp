/*
 * Replays the host's start-up exchange against a configured virtual test set and compares the
 * answers byte for byte with bytes written out by hand. A configuration with telling values is
 * booted, the commands go out one by one, and the whole answer stream is read at the end, so a
 * missing, extra or misplaced byte fails. Separate cases cover the factory record, an unsupported
 * model and the configuration reply for several hardware variants.
 */
#include "SimulatorFixture.h"

#include "support/ParamNames.h"

#include <cstring>

namespace {

// The record laid out by hand from its field offsets, so the test does
// not lean on the record's own encoder.
Bytes calibrationBytes(uint16_t zeroU, uint16_t zeroI, double coefU, double coefI, double timeFactor, double date,
                       int32_t phaseU, int32_t phaseI, const char* executor)
{
    // The record is 512 bytes, and whatever no field overwrites stays a space, including all that
    // follows the executor's name.
    Bytes b(512, 0x20);
    // Shifting the copied bits puts the low byte first whatever the byte order of the machine
    // running the test.
    auto f64 = [&](size_t at, double v) {
        uint64_t bits;
        std::memcpy(&bits, &v, 8);
        for (int i = 0; i < 8; ++i)
            b[at + i] = uint8_t(bits >> (8 * i));
    };
    auto u32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = uint8_t(v >> (8 * i));
    };
    b[0] = uint8_t(zeroU);
    b[1] = uint8_t(zeroU >> 8);
    b[2] = uint8_t(zeroI);
    b[3] = uint8_t(zeroI >> 8);
    f64(4, coefU);
    f64(12, coefI);
    f64(20, timeFactor);
    f64(28, date);
    // The cast keeps the two's complement bits: -11930465 becomes 0xFF49F49F, stored as 9F F4 49
    // FF.
    u32(36, uint32_t(phaseU));
    u32(40, uint32_t(phaseI));
    for (int i = 0; i < 4; ++i) {
        b[44 + i] = uint8_t(10 + i); // operate delays
        b[48 + i] = uint8_t(20 + i); // release delays
    }
    // Copies the name without its terminating zero, so spaces follow it directly. It must fit in
    // the 460 bytes left after offset 52.
    std::memcpy(b.data() + 52, executor, std::strlen(executor));
    return b;
}

// Paired fields get different values, such as 0.95 and 0.97 or delays from 10 and from 20, so that
// swapped channels or fields show up in the comparison.
SimulatorConfig calibratedSet()
{
    SimulatorConfig c;
    c.syncCapable = true;
    c.soundOn = true;
    c.auxPresent = true;
    c.identification = "ZEKT-124 #000042";
    TCalibrationRecord& r = c.calibration;
    r.DcZeroCode[0] = 0x7F00;
    r.DcZeroCode[1] = 0x8010;
    r.AmplitudeCoef[0] = 0.95;
    r.AmplitudeCoef[1] = 0.97;
    r.TimeFactor = 1.02;
    r.Date = 45000.5;
    r.PhaseCorrectionCode[0] = -11930465; // about -1 degree
    r.PhaseCorrectionCode[1] = 23860929;
    for (int i = 0; i < 4; ++i) {
        r.OperateDelay[i] = uint8_t(10 + i);
        r.ReleaseDelay[i] = uint8_t(20 + i);
    }
    r.Executor = "Petrov";
    // r refers to c.calibration, so this copy has to come after the last field is set.
    c.factoryCalibration = r;
    return c;
}

} // namespace

class InitExchange : public SimulatorTest {
protected:
    void SetUp() override { boot(calibratedSet()); }
};

// The writer's poll and initialisation sequence, and every byte the test set
// answers with, in order.
TEST_F(InitExchange, AnswersPollAndInitialisationByteForByte)
{
    // The default TDOutProgram goes out as it is, with no command code put in front, and gets its
    // own acknowledgement.
    const std::vector<Bytes> commands = {
        {cmdPoll},
        {cmdQueryConfiguration},
        {cmdPoll},
        {cmdIdentify},
        {cmdQueryProtections},
        {cmdCalibration, 0x01},
        {cmdQueryDIn},
        {cmdSetDOut, 0x05},
        {cmdSetDOutLinks, 0x02, 0x00, 0x00, 0x00},
        toBytes(TDOutProgram{}.bytes()),
        {cmdSetDInStopMask, 0x01},
        {cmdSetDInStartMask, 0x00},
    };
    Bytes host;
    for (const Bytes& c : commands) { // one write per command, as the writer thread does
        send(c);
        host.insert(host.end(), c.begin(), c.end());
    }

    const Bytes identification = {'Z', 'E', 'K', 'T', '-', '1', '2', '4', ' ', '#', '0', '0', '0', '0', '4', '2'};
    // Flags A adds up as 0x01 for sync, 0x04 for sound and 0x18 for 40 A, giving 0x1D. The
    // identification text follows its code with neither a length nor a terminator.
    const Bytes expected = cat({
        {msgStatus, 0x00},
        // Flags A: sync capable, sound on, 40 A (15 + 20 + 5: bits 3 and 4).
        // Flags B: current DC ratio 1.0 (bit 1), aux supply (bit 3), 300 V (bit 5).
        {msgConfiguration, 0x00, 0x1D, 0x2A},
        {msgStatus, 0x00},
        cat({{msgIdentification}, identification}),
        {msgProtections, 0x00, 0x00, 0x00},
        cat({{msgCalibration, 0x01},
             calibrationBytes(0x7F00, 0x8010, 0.95, 0.97, 1.02, 45000.5, -11930465, 23860929, "Petrov")}),
        {msgDInState, 0x00},
        {msgDOutState, 0x05},
        {msgDOutLinksAck, 0x00},
        {msgDOutProgramAck},
        {msgDInStopMaskAck},
        {msgDInStartMaskAck},
    });
    EXPECT_EQ(received(), expected) << device->trace().dump();
    EXPECT_EQ(device->trace().hostBytes(), host);
    // The acknowledgements carry no copy of these values, so the device is asked whether it kept
    // them.
    EXPECT_EQ(device->dInStopMask(), 0x01);
    EXPECT_EQ(device->dOutLinks()[0], 0x02);
}

TEST_F(InitExchange, FactoryRecordReadsWithItsOwnMessage)
{
    const Bytes reply = ask({cmdFactoryCalibration, 0x01});
    // Two leading bytes and the 512-byte record. The assert also guards the indexing below.
    ASSERT_EQ(reply.size(), 514u);
    EXPECT_EQ(reply[0], msgFactoryCalibration);
    EXPECT_EQ(reply[1], 0x01);
}

// Builds its own clock and device instead of using the fixture, since it needs another
// configuration and a single write.
TEST(InitExchangeVariants, ModelNotSupportedAnswersIdentifyWithOneByte)
{
    VirtualClock clock;
    SimulatorConfig c;
    c.modelSupported = false;
    VirtualTestSet device(clock, c);
    ASSERT_EQ(device.open(), FT_OK);
    const uint8_t identify = cmdIdentify;
    size_t n = 0;
    device.write(&identify, 1, &n);
    EXPECT_EQ(device.trace().deviceBytes(), Bytes{msgModelNotSupported});
}

struct ConfigCase {
    int volts;
    int amperes;
    double dcRatio;
    bool aux;
    bool sync;
    Bytes reply;
};

void PrintTo(const ConfigCase& k, std::ostream* os)
{
    *os << k.volts << " V, " << k.amperes << " A, DC ratio " << k.dcRatio << (k.aux ? ", aux" : "") << (k.sync ? ", sync" : "");
}

class ConfigurationReply : public ::testing::TestWithParam<ConfigCase> {};

// Full scales, ratios and flags as the host decodes them from the reply.
TEST_P(ConfigurationReply, EncodesTheVariant)
{
    // Needs no device: the reply is computed from the configuration alone.
    const ConfigCase& k = GetParam();
    SimulatorConfig c;
    c.voltageFullScale = k.volts;
    c.currentFullScale = k.amperes;
    c.currentDcRatio = k.dcRatio;
    c.auxPresent = k.aux;
    c.syncCapable = k.sync;
    EXPECT_EQ(c.configurationReply(), k.reply);
}

// In flags A the current starts at 15 A, and bits 3, 4 and 5 add 20, 5 and 10 A: 50 A sets all
// three, 0x38. In flags B, 150 V is 0x10 and a ratio of 0.8 is 0x06, together 0x16.
INSTANTIATE_TEST_SUITE_P(Variants, ConfigurationReply,
                         ::testing::Values(ConfigCase{300, 40, 1.0, false, false, {0xE2, 0x00, 0x18, 0x22}},
                                           ConfigCase{125, 15, 0.5, false, false, {0xE2, 0x00, 0x00, 0x00}},
                                           ConfigCase{125, 40, 1.4, true, true, {0xE2, 0x00, 0x19, 0x0C}},
                                           ConfigCase{150, 50, 0.8, false, false, {0xE2, 0x00, 0x38, 0x16}},
                                           ConfigCase{300, 30, 1.0, false, false, {0xE2, 0x00, 0x30, 0x22}}),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores and must
                             // be unique, so the ratio goes through paramNumber and both full
                             // scales are included.
                             return std::to_string(info.param.volts) + "V" + std::to_string(info.param.amperes)
                                    + "A_DcRatio" + paramNumber(info.param.dcRatio) + (info.param.aux ? "_Aux" : "")
                                    + (info.param.sync ? "_Sync" : "");
                         });

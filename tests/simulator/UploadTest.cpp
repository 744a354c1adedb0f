#include "SimulatorFixture.h"

#include "common/OutputCodes.h"

#include <cmath>

namespace {

Bytes fileUpload(const char* name8, const char* ext3, const Bytes& data, int sumAdjust = 0)
{
    Bytes header(15, ' ');
    header[0] = cmdUploadFile;
    for (int i = 0; name8[i] && i < 8; ++i)
        header[1 + i] = uint8_t(name8[i]);
    header[9] = '.';
    for (int i = 0; ext3[i] && i < 3; ++i)
        header[10 + i] = uint8_t(ext3[i]);
    header[13] = uint8_t(data.size());
    header[14] = uint8_t(data.size() >> 8);
    uint8_t sum = 0;
    for (uint8_t b : data)
        sum = uint8_t(sum + b);
    return cat({header, data, {uint8_t(sum + sumAdjust)}});
}

} // namespace

TEST_F(SimulatorTest, FileUploadIsAcceptedWhenItsSumByteMatches)
{
    Bytes data(300);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(i * 7);
    const Bytes upload = fileUpload("FIRMWARE", "BIN", data);
    // Header and data go out as two writes.
    send(Bytes(upload.begin(), upload.begin() + 15));
    EXPECT_TRUE(received().empty());
    send(Bytes(upload.begin() + 15, upload.end()));
    EXPECT_EQ(received(), (Bytes{msgUploadResult, 0x00}));
    ASSERT_EQ(device->uploadedFiles().size(), 1u);
    EXPECT_EQ(device->uploadedFiles()[0].name, "FIRMWARE.BIN");
    EXPECT_EQ(device->uploadedFiles()[0].data, data);

    EXPECT_EQ(ask(fileUpload("A", "", {1, 2, 3}, +1)), (Bytes{msgUploadResult, 0x01}));
    EXPECT_EQ(device->uploadedFiles().size(), 1u);
}

// The answer knob forces any result byte, whatever the sum says; a file is
// kept only under 0. Back at -1 the sum decides again, over the size the
// header gives (the bytes after the sum byte are a command of their own).
TEST_F(SimulatorTest, ForcedUploadResultIsAnyByteAndMinusOneGoesBackToTheSum)
{
    struct Case {
        int forced;
        int sumAdjust;
        uint8_t answer;
        size_t filesKept;
    };
    const Case cases[] = {
        {0, +1, 0x00, 1}, {1, 0, 0x01, 0}, {2, 0, 0x02, 0}, {3, 0, 0x03, 0}, {4, 0, 0x04, 0},
        {7, 0, 0x07, 0},  {0xFF, 0, 0xFF, 0}, {-1, 0, 0x00, 1}, {-1, +1, 0x01, 0},
        // No byte: answered by the sum, not by a wrapped code.
        {0x107, 0, 0x00, 1}, {-5, +1, 0x01, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "forced " << c.forced << " sum adjust " << c.sumAdjust);
        const size_t before = device->uploadedFiles().size();
        device->setUploadResult(c.forced);
        EXPECT_EQ(ask(fileUpload("F", "BIN", {0x10, 0x20, 0x30}, c.sumAdjust)), (Bytes{msgUploadResult, c.answer}));
        EXPECT_EQ(device->uploadedFiles().size(), before + c.filesKept);
    }
    device->setUploadResult(-1);
    EXPECT_EQ(ask(cat({fileUpload("G", "", {0xFF, 0x01, 0x02}), {cmdPoll}})),
              (Bytes{msgUploadResult, 0x00, msgStatus, 0x00}));
    EXPECT_EQ(device->uploadedFiles().back().name, "G");
    EXPECT_EQ(device->uploadedFiles().back().data, (Bytes{0xFF, 0x01, 0x02}));
}

TEST_F(SimulatorTest, CalibrationWrittenIsReadBackAndTheFactoryRecordIsSeparate)
{
    TCalibrationRecord r;
    r.DcZeroCode[0] = 0x7F00;
    r.AmplitudeCoef[0] = 0.93;
    r.AmplitudeCoef[1] = 0.88;
    r.TimeFactor = 1.01;
    r.Date = 45123.25;
    r.PhaseCorrectionCode[1] = -59652323;
    r.OperateDelay[2] = 55;
    r.Executor = "Sidorov";
    const Bytes record = toBytes(r.bytes());

    EXPECT_EQ(ask(cat({{cmdCalibration, 0x02}, record})), (Bytes{msgCalibration, 0x02}));
    EXPECT_EQ(ask({cmdCalibration, 0x01}), cat({{msgCalibration, 0x01}, record}));
    const Bytes factory = ask({cmdFactoryCalibration, 0x01});
    EXPECT_NE(Bytes(factory.begin() + 2, factory.end()), record);

    // The stored record changed; the hardware did not: a 1.0 code still gives
    // what the test set's true coefficient says.
    send(cat({{cmdStartAc}, acBlock(0x80000000)}));
    EXPECT_NEAR(device->measure(Quantity::VoltageAc), 150.0, 1e-6);
}

TEST_F(SimulatorTest, ServicePasswordIsAcceptedOnlyWhenItMatches)
{
    SimulatorConfig c;
    c.passwords = {"zekt", "Пароль"};
    boot(c);
    EXPECT_EQ(ask({cmdServicePassword, 4, 'z', 'e', 'k', 't'}), (Bytes{msgPasswordReply, 0x55}));
    // Code page 866, as the service window sends it.
    EXPECT_EQ(ask({cmdServicePassword, 6, 0x8F, 0xA0, 0xE0, 0xAE, 0xAB, 0xEC}), (Bytes{msgPasswordReply, 0x55}));
    EXPECT_EQ(ask({cmdServicePassword, 4, 'Z', 'E', 'K', 'T'}), (Bytes{msgPasswordReply, 0x00}));
    EXPECT_EQ(ask({cmdServicePassword, 0}), (Bytes{msgPasswordReply, 0x00}));
}

TEST_F(SimulatorTest, AboutTextCountsItsOwnCountByte)
{
    SimulatorConfig c;
    c.about = "V1";
    boot(c);
    EXPECT_EQ(ask({cmdQueryAbout}), (Bytes{msgAbout, 3, 'V', '1'}));
}

TEST_F(SimulatorTest, ServiceRepliesFollowTheirCommands)
{
    SimulatorConfig c;
    c.auxPresent = true;
    c.syncCapable = true;
    boot(c);
    EXPECT_EQ(ask({cmdSetAux, 48}), (Bytes{msgAuxApplied, 1}));
    EXPECT_EQ(ask({cmdQueryAux}), (Bytes{msgAuxValue, 48}));
    EXPECT_EQ(ask({cmdSoundOn}), Bytes{msgSoundOn});
    EXPECT_EQ(ask({cmdSyncOn}), Bytes{msgSyncOn});
    EXPECT_EQ(ask({cmdQueryMainsFrequency}), cat({{msgMainsFrequency}, u32le(21474836)}));
    EXPECT_EQ(ask({cmdQueryConfiguration})[2] & 0x07, 0x07); // sync capable, active, sound
    EXPECT_EQ(ask({cmdSetProtections, 0x10, 0x04, 0x40}), Bytes{}); // set silently, read back on asking
    EXPECT_EQ(ask({cmdQueryProtections}), (Bytes{msgProtections, 0x10, 0x04, 0x40}));
    EXPECT_EQ(ask(toBytes(amplitudeUpdateHeader())), Bytes{msgUpdateHeaderAck});
}

// A sampled waveform: uploaded in several writes, reported as loaded, played
// one sample per tick and reported at its end, after which it can play again.
TEST_F(SimulatorTest, SamplesPlayForTheirTicksAndStayLoaded)
{
    const uint32_t n = 9999; // one second at a time factor of 1
    Bytes upload = cat({{cmdLoadSamples}, u32le(n)});
    for (uint32_t i = 1; i <= n; ++i) {
        const Bytes pair = cat({u16le(uint16_t(32768 - i % 100)), u16le(32768)});
        upload.insert(upload.end(), pair.begin(), pair.end());
    }
    for (size_t at = 0; at < upload.size(); at += 4096)
        send(Bytes(upload.begin() + at, upload.begin() + std::min(upload.size(), at + 4096)));
    EXPECT_EQ(received(), (Bytes{msgGenerationState, 4}));
    EXPECT_EQ(device->loadedSampleCount(), n);
    EXPECT_EQ(ask({cmdPoll}), (Bytes{msgStatus, 4}));

    for (int run = 0; run < 2; ++run) {
        advanceMs(100); // the count starts again with each playback
        EXPECT_EQ(ask({cmdStartSamples}), Bytes{msgSamplesStarted});
        EXPECT_EQ(device->deviceTick(), 0u);
        advanceToTick(250);
        EXPECT_EQ(device->outputNow().Dc.Word[0], 32768 - 50); // sample 250
        const ByteTrace::Message end = waitForMessage(msgRunEnded, 2000);
        EXPECT_EQ(end.bytes, cat({{msgRunEnded}, u32le(n + 1)}));
        EXPECT_EQ(end.tick, n + 1);
        EXPECT_EQ(device->generationState(), 4);
    }
    // The stop after the run unloads it.
    EXPECT_EQ(ask({cmdStop}), cat({{msgStopped}, u32le(0)}));
    EXPECT_EQ(device->loadedSampleCount(), 0u);
    EXPECT_EQ(ask({cmdStartSamples}), Bytes{msgCommandRejected});
}

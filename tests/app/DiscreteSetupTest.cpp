/*
 * Checks how the discrete input and output setup is written to and read from the Discrete section
 * of an ini file. One sample section matches a golden file, so writing is compared byte for byte
 * and reading field by field. Further tests cover a comma locale, an empty file and damaged
 * values, which must be limited before the configuration is used.
 */
#include "app/DiscreteSetup.h"

#include "common/IniFile.h"

#include "support/ParamNames.h"

#include <QFile>
#include <QLocale>

#include <gtest/gtest.h>

namespace {

// A file that cannot be opened gives an empty array, so an absent golden file fails the comparison
// with the written bytes.
QByteArray readBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

const QString GoldenPath = QStringLiteral(KELVARY_TEST_DATA "/app/discrete.ini");

// What the golden file holds.
DiscreteSection sampleSection()
{
    DiscreteSection s;
    // Empty names, an equals sign and braces are included because they could upset the ini syntax
    // or be lost on the way.
    s.names.DIn = {QStringLiteral("Пуск"), QStringLiteral("KL2"), QString(), QStringLiteral("a=b")};
    s.names.DOut = {QStringLiteral("Выход 1"), QString(), QStringLiteral("{x}"), QString()};
    s.DOut = {true, false, false, true};
    TDiscreteConfig& c = s.config;
    c.DInEnabled = {true, true, false, true};
    c.DInReference[1] = 0;  // input 2 timed from input 1
    c.DInFixedTime[3] = 0.25;
    c.DInMode[0] = 1;
    c.DInMode[3] = 2;
    // The first index is the input, the second the output.
    c.DOutLinks[1][0] = true; // output 1 tied to input 2
    c.DOutDelay[1] = 0.5;
    c.DOutDuration[1] = 0.25;
    c.DOutEdge1Enabled[1] = true;
    c.DOutEdge2Enabled[1] = true;
    c.DOutDuration[2] = 1800;
    c.DOutEdge1Enabled[2] = true; // delay 0: the first edge follows the second
    c.DOutEdge2Enabled[2] = true;
    return s;
}

// Number texts follow the default locale, which is process-wide. It is set to C before each test
// and put back to the system's afterwards, so the comma test cannot affect later ones.
class DiscreteSetup : public ::testing::Test {
protected:
    void SetUp() override { QLocale::setDefault(QLocale::c()); }
    void TearDown() override { QLocale::setDefault(QLocale::system()); }
};

TEST_F(DiscreteSetup, SavedSectionIsTheGoldenFile)
{
    const DiscreteSection s = sampleSection();
    IniFile ini;
    writeDiscreteSection(ini, s.config, s.names, s.DOut);
    EXPECT_EQ(ini.toBytes(), readBytes(GoldenPath));
}

// Load then save gives the file back byte for byte, and save then load the
// configuration, names and states that were saved.
TEST_F(DiscreteSetup, RoundTripsBothWays)
{
    // The golden file is read and written again, which also catches a reader and a writer that
    // agree with each other but not with the file.
    IniFile golden(GoldenPath);
    const DiscreteSection read = readDiscreteSection(golden);
    const DiscreteSection expected = sampleSection();
    EXPECT_EQ(read.config, expected.config);
    EXPECT_EQ(read.names, expected.names);
    EXPECT_EQ(read.DOut, expected.DOut);

    IniFile again;
    writeDiscreteSection(again, read.config, read.names, read.DOut);
    EXPECT_EQ(again.toBytes(), readBytes(GoldenPath));
}

TEST_F(DiscreteSetup, CommaLocaleWritesAndReadsItsSeparator)
{
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    const DiscreteSection s = sampleSection();
    IniFile ini;
    writeDiscreteSection(ini, s.config, s.names, s.DOut);
    // The key's last digit is the zero-based output, so this is DOutDelay[1], 0.5, written with a
    // comma.
    EXPECT_EQ(ini.ReadString(QStringLiteral("Discrete"), QStringLiteral("FixTime2_1"), QString()),
              QStringLiteral("0,5"));
    EXPECT_EQ(readDiscreteSection(ini).config, s.config);
}

// Channels 5 to 8 are never loaded: they keep what the base holds.
TEST_F(DiscreteSetup, MissingSectionResetsShownChannelsOnly)
{
    TDiscreteConfig base = sampleSection().config;
    base.DInMode[6] = 2;
    base.DOutDelay[5] = 3.0;
    IniFile empty;
    const DiscreteSection read = readDiscreteSection(empty, base);
    // Starts from defaults, not from the base: the sample's settings for the first four channels
    // must vanish, while index 5 and 6 survive.
    TDiscreteConfig expected;
    expected.DInMode[6] = 2;
    expected.DOutDelay[5] = 3.0;
    EXPECT_EQ(read.config, expected);
    EXPECT_EQ(read.names, DiscreteNames{});
    EXPECT_EQ(read.DOut, (std::array<bool, 4>{}));
}

// One damaged key with its text, and the values that input 1 and output 1 must then have.
struct DamagedCase {
    const char* key;
    const char* value;
    int reference;   // of input 1
    int mode;        // of input 1
    double fixed;    // of input 1
    double delay;    // of output 1
    double duration; // of output 1
};

class DiscreteSetupDamaged : public DiscreteSetup, public ::testing::WithParamInterface<DamagedCase> {};

// A damaged file cannot give the input timing an index or a time it would
// misuse: bad references are none, bad modes 0, times limited to 0..1800 s.
TEST_P(DiscreteSetupDamaged, ValuesAreLimitedBeforeUse)
{
    const DamagedCase& c = GetParam();
    IniFile ini;
    // Gives the untouched result: fixed time 0.5, delay 1, duration 2, no reference and mode 0.
    // The next statement then overrides or adds a single key, so any other difference comes from
    // that key.
    ini.loadFromText(QStringLiteral("[Discrete]\nFixTime1_0=0.5\nBoolTime1_0=1\nFixTime2_0=1\n"
                                    "BoolTime2_0=1\nFixTime3_0=2\n"));
    ini.WriteString(QStringLiteral("Discrete"), QLatin1String(c.key), QString::fromUtf8(c.value));
    const TDiscreteConfig got = readDiscreteSection(ini).config;
    EXPECT_EQ(got.DInReference[0], c.reference);
    EXPECT_EQ(got.DInMode[0], c.mode);
    EXPECT_DOUBLE_EQ(got.DInFixedTime[0], c.fixed);
    EXPECT_DOUBLE_EQ(got.DOutDelay[0], c.delay);
    EXPECT_DOUBLE_EQ(got.DOutDuration[0], c.duration);
}

// 1e300 still parses and is cut to 1800, whereas 1e400 exceeds the range of a double and falls
// back to 0. Clearing BoolTime2_0 drops the duration to 0 although FixTime3_0 still says 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, DiscreteSetupDamaged,
    ::testing::Values(DamagedCase{"DInDIn0", "9", -1, 0, 0.5, 1, 2}, DamagedCase{"DInDIn0", "-7", -1, 0, 0.5, 1, 2},
                      DamagedCase{"DInDIn0", "0", -1, 0, 0.5, 1, 2}, // its own reference
                      DamagedCase{"DInDIn0", "2", 2, 0, 0, 1, 2},    // a reference: no fixed time
                      DamagedCase{"DInDIn0", "zz", -1, 0, 0.5, 1, 2}, DamagedCase{"DInMode0", "7", -1, 0, 0.5, 1, 2},
                      DamagedCase{"DInMode0", "-1", -1, 0, 0.5, 1, 2}, DamagedCase{"DInMode0", "2", -1, 2, 0.5, 1, 2},
                      DamagedCase{"FixTime1_0", "-3", -1, 0, 0, 1, 2},
                      DamagedCase{"FixTime1_0", "1e300", -1, 0, 1800, 1, 2},
                      DamagedCase{"FixTime2_0", "2000", -1, 0, 0.5, 1800, 2},
                      DamagedCase{"FixTime2_0", "-0.1", -1, 0, 0.5, 0, 2},
                      DamagedCase{"FixTime3_0", "1e400", -1, 0, 0.5, 1, 0}, // does not parse: default 0
                      DamagedCase{"FixTime3_0", "garbage", -1, 0, 0.5, 1, 0},
                      DamagedCase{"BoolTime2_0", "0", -1, 0, 0.5, 1, 0}),
                         [](const auto& info) {
                             // GoogleTest needs unique names and several rows share a key, so the
                             // index goes in as well.
                             return paramIndexed(info.index, std::string(info.param.key) + " " + info.param.value);
                         });

} // namespace

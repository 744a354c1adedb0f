// A recording the program holds never depends on its files staying as they
// were: after the data file is rewritten (cp new.dat rec.dat), truncated or
// cut short (a stick taken out half way), every value and time reads as it
// was read, and the playback builds as it did.

#include "waveforms/ComtradeReader.h"
#include "waveforms/PlaybackSeries.h"

#include "support/TestFiles.h"

#include <QByteArray>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

using Outcome = ComtradeRecording::Outcome;

// At 200 us a record this is one second of recording. The "5000,5000" rate line in the cases below
// counts on this number too.
constexpr int Records = 5000;

// The configuration text shared by all cases: type names the data format and rates is the line of
// sampling rate and last sample. The two analog channels differ in scale, offset and skew, so
// mixing them up would show in the values.
QByteArray configuration(const char* type, const char* rates)
{
    const QStringList lines{"Station,Device,1999",
                            "3,2A,1D",
                            "1,U,A,,kV,0.5,1,0,-32767,32767,1,1,P",
                            "2,I,B,,A,0.01,0,125,-32767,32767,1,1,P",
                            "1,Trip,,,0",
                            "50",
                            "1",
                            rates,
                            "01/01/2020,00:00:00.000000",
                            "01/01/2020,00:00:00.000000",
                            type,
                            "1"};
    return lines.join("\r\n").toUtf8() + "\r\n";
}

// The raw sample k of an analog channel: 100 samples to a period, the channels one radian apart.
// Channel 0 at k = 25 gives sin(pi/2) x 20000 = 20000, well within 16 bits.
int16_t sample(int channel, int k)
{
    return int16_t(std::lround(20000.0 * std::sin(2 * M_PI * 50.0 * k / 5000.0 + channel)));
}

// Appends the low bytes of v, lowest first: 0x1234 in 2 bytes goes out as 34 12. Callers cast a
// negative sample to uint16_t first, which keeps its two's complement bits.
void put(QByteArray& out, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.append(char((v >> (8 * i)) & 0xFF));
}

// Records stamped 200 us apart. float32: the analog words as floats.
QByteArray binaryData(bool float32 = false)
{
    // A record is 4 + 4 + 2 x 2 + 2 = 14 bytes, or 18 with float words, so the whole data is 70000
    // or 90000 bytes.
    QByteArray out;
    for (int k = 0; k < Records; ++k) {
        put(out, uint32_t(k + 1), 4);
        put(out, uint32_t(k * 200), 4);
        for (int c = 0; c < 2; ++c) {
            if (!float32) {
                put(out, uint16_t(sample(c, k)), 2);
                continue;
            }
            // Dividing by 7 gives fractions that a 16-bit word could not hold, so the float path
            // is really exercised.
            const float f = float(sample(c, k)) / 7.0f;
            uint32_t bits = 0;
            std::memcpy(&bits, &f, sizeof bits);
            put(out, bits, 4);
        }
        // The status word carries the one digital channel in its lowest bit, which flips every
        // 1000 records.
        put(out, uint16_t(k / 1000 % 2), 2);
    }
    return out;
}

// The same numbers, stamps and status as the 16-bit binary data, written as text lines.
QByteArray asciiData()
{
    QByteArray out;
    for (int k = 0; k < Records; ++k)
        out += QByteArray::number(k + 1) + ',' + QByteArray::number(k * 200) + ',' + QByteArray::number(sample(0, k))
               + ',' + QByteArray::number(sample(1, k)) + ',' + QByteArray::number(k / 1000 % 2) + "\r\n";
    return out;
}

struct ChangeCase {
    const char* name;
    const char* file; // the configuration's name; a ".cff" holds the data too
    QByteArray cfg;
    QByteArray data;
};

// What a recording reads as: every key and value of every series, and the
// playback of its first channel.
struct Reading {
    std::vector<std::vector<double>> keys, values;
    std::vector<double> played;
};

// Reads a recording by every route and checks that the routes agree. It runs once before the file
// changes and once after on the same object, so whatever is fetched late from the file would show
// as a difference.
Reading readingOf(const ComtradeRecording& r)
{
    Reading out;
    for (const auto& s : r.series) {
        std::vector<double> keys(s->size()), values(s->size());
        s->points(0, s->size(), keys.data(), values.data());
        EXPECT_EQ(s->values(), values);
        // Steps of 997 probe six points of the 5000, the last at 4985. The range after each is cut
        // at the end of the series and must enclose the value it starts from.
        for (size_t i = 0; i < s->size(); i += 997) {
            EXPECT_EQ(s->key(i), keys[i]);
            double lo = 0, hi = 0;
            s->valueRange(i, std::min(s->size(), i + 3000), lo, hi);
            EXPECT_LE(lo, values[i]);
            EXPECT_GE(hi, values[i]);
        }
        out.keys.push_back(std::move(keys));
        out.values.push_back(std::move(values));
    }
    PlaybackSettings settings;
    settings.limit = 1e6;
    // The playback is built anew from the series at each call, so the second reading tests a build
    // made after the file has changed.
    const PlaybackBuild build = buildPlaybackSeries(*r.series.at(0), settings);
    out.played.assign(build.series.setCurve->begin(), build.series.setCurve->end());
    return out;
}

// Each test gets its own temporary directory, so the cases can share the names rec.cfg and
// rec.dat.
class RecordingFileChange : public testing::TestWithParam<ChangeCase> {
protected:
    QString path(const QString& name) const { return dir_.filePath(name); }
    QTemporaryDir dir_;
};

TEST_P(RecordingFileChange, LeavesWhatWasReadAsItWas)
{
    const ChangeCase& c = GetParam();
    const QString file = QString::fromLatin1(c.file);
    const bool single = file.endsWith(QStringLiteral(".cff"));
    const QString dataPath = single ? path(file) : path(QStringLiteral("rec.dat"));
    // In a single file the data follows the configuration under a header that gives its byte
    // count, so the changes below hit the configuration text as well.
    const QByteArray dataBytes =
        single ? "--- file type: CFG ---\r\n" + c.cfg + "--- file type: DAT BINARY: " + QByteArray::number(c.data.size())
                     + " ---\r\n" + c.data
               : c.data;
    // An ASSERT inside these lambdas leaves only the lambda: the failure is recorded, but the test
    // goes on to the second reading.
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"truncated", [&] { ASSERT_TRUE(QFile::resize(dataPath, 0)); }},
        {"cut short", [&] { ASSERT_TRUE(QFile::resize(dataPath, dataBytes.size() / 3)); }},
        // cp other.dat rec.dat: the file truncated, then other bytes written.
        {"rewritten", [&] { ASSERT_TRUE(writeFileBytes(dataPath, QByteArray(dataBytes.size() * 2, '\x7f'))); }},
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        if (!single)
            ASSERT_TRUE(writeFileBytes(path(file), c.cfg));
        // The previous round left the file spoilt, so each round writes it whole again before
        // reading.
        ASSERT_TRUE(writeFileBytes(dataPath, dataBytes));
        const ComtradeRecording r = readComtrade(path(file));
        ASSERT_EQ(r.outcome, Outcome::Read) << r.message.toStdString();
        ASSERT_EQ(r.series.size(), 3u);
        ASSERT_EQ(r.series[0]->size(), size_t(Records));
        const Reading before = readingOf(r);
        // More points than the 5000 records are required, so two empty playbacks cannot pass as
        // equal.
        ASSERT_GT(before.played.size(), 9000u);

        change();
        const Reading after = readingOf(r);
        // The comparison is exact, bit patterns aside: no tolerance, and a NaN in either reading
        // would fail it.
        EXPECT_EQ(after.keys, before.keys);
        EXPECT_EQ(after.values, before.values);
        EXPECT_EQ(after.played, before.played);
    }
}

// The cases vary the data format and where the times come from; 5000 samples a second gives the
// same 200 us step as the stamps. The names become test names, so they hold letters and digits
// only.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecordingFileChange,
    testing::Values(
        // The stamps are the times: read where the values are.
        ChangeCase{"BinaryStampedTimes", "rec.cfg", configuration("BINARY", "0,0"), binaryData()},
        ChangeCase{"BinaryCounted", "rec.cfg", configuration("BINARY", "5000,5000"), binaryData()},
        ChangeCase{"Float32", "rec.cfg", configuration("FLOAT32", "0,0"), binaryData(true)},
        ChangeCase{"SingleFile", "rec.cff", configuration("BINARY", "0,0"), binaryData()},
        ChangeCase{"Ascii", "rec.cfg", configuration("ASCII", "0,0"), asciiData()}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

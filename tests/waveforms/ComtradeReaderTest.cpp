// The COMTRADE reader: configuration lines into the header and channel
// records, ASCII and BINARY data into recorded series, the files it refuses
// and where it stops; small fixtures written here, then the real recordings
// of public projects.

#include "waveforms/ComtradeReader.h"
#include "common/FileReasonTexts.h"
#include "waveforms/PlaybackSeries.h"
#include "waveforms/RecordingData.h"

#include "support/LocaleGuard.h"
#include "support/UnreadableFiles.h"
#include "support/TestFiles.h"
#include "support/Watchdog.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <stdexcept>
#include <thread>
#include <atomic>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <tuple>
#include <string>
#include <vector>

namespace {

using Outcome = ComtradeRecording::Outcome;

std::string text(const QString& s) { return s.toStdString(); }

// A configuration of the 1999 layout around the given count and channel
// lines; the tail after the file type line is optional.
QByteArray configuration(const QString& counts, const QStringList& channels, const QString& type = "ASCII",
                         const QStringList& rates = {"1000,100"}, const QStringList& tail = {})
{
    QStringList lines{"Station,Device,1999", counts};
    lines << channels << "50" << QString::number(rates.size()) << rates << "01/01/2020,00:00:00.000000"
          << "01/01/2020,00:00:00.000000" << type << tail;
    return lines.join("\r\n").toUtf8() + "\r\n";
}

ComtradeRecording read(const QByteArray& cfg, const QByteArray& data)
{
    return readComtradeBytes(cfg, &data, QStringLiteral("/r/rec.dat"));
}

// One analog channel (a 0.5, b 1, skew 0) and one digital channel.
QByteArray oneAndOne(const QString& type = "ASCII", const QStringList& rates = {"1000,100"},
                     const QStringList& tail = {})
{
    return configuration("2,1A,1D", {"1,U,A,,kV,0.5,1,0,-32767,32767", "1,Trip,0"}, type, rates, tail);
}

// BINARY records of the given stamps and 16-bit words (analog values, then
// status words), little-endian.
QByteArray binaryRecords(const std::vector<std::pair<uint32_t, std::vector<uint16_t>>>& records)
{
    QByteArray out;
    uint32_t n = 0;
    const auto put32 = [&out](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.append(char((v >> (8 * i)) & 0xFF));
    };
    for (const auto& [stamp, words] : records) {
        put32(++n);
        put32(stamp);
        for (uint16_t w : words) {
            out.append(char(w & 0xFF));
            out.append(char(w >> 8));
        }
    }
    return out;
}

// BINARY32 and FLOAT32 records: the stamp, 32-bit analog words (integers,
// or the bits of floats), then 16-bit status words.
QByteArray binary32Records(const std::vector<std::tuple<uint32_t, std::vector<uint32_t>, std::vector<uint16_t>>>& records)
{
    QByteArray out;
    uint32_t n = 0;
    const auto put = [&out](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out.append(char((v >> (8 * i)) & 0xFF));
    };
    for (const auto& [stamp, analog, status] : records) {
        put(++n, 4);
        put(stamp, 4);
        for (uint32_t w : analog)
            put(w, 4);
        for (uint16_t w : status)
            put(w, 2);
    }
    return out;
}

uint32_t floatBits(float f)
{
    uint32_t w = 0;
    std::memcpy(&w, &f, sizeof w);
    return w;
}

std::vector<double> keys(const RecordedSeries& s)
{
    std::vector<double> k;
    for (size_t i = 0; i < s.size(); ++i)
        k.push_back(s.key(i));
    return k;
}

std::vector<double> values(const RecordedSeries& s) { return s.values(); }

// The bytes this process has read from files so far (rchar of /proc/self/io).
qint64 bytesReadSoFar()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    return -1;
}

} // namespace

// ---------------------------------------------------------------- header

struct CountCase {
    const char* line;
    int total, analog, digital;
};

class ComtradeCountLine : public testing::TestWithParam<CountCase> {};

TEST_P(ComtradeCountLine, SetsTheCountsByTheLetterOfEachToken)
{
    const CountCase& c = GetParam();
    const ComtradeRecording r = readComtradeBytes(configuration(c.line, {"1,U,A,,V,1,0,0,0,1"}), nullptr, {});
    ASSERT_TRUE(r.ChannelCount && r.AnalogCount && r.DigitalCount);
    EXPECT_EQ(*r.ChannelCount, c.total);
    EXPECT_EQ(*r.AnalogCount, c.analog);
    EXPECT_EQ(*r.DigitalCount, c.digital);
    EXPECT_EQ(r.outcome, Outcome::NoDataFile);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ComtradeCountLine,
    testing::Values(CountCase{"2,1A,1D", 2, 1, 1},
                    // The last token is taken again where the line runs out of commas.
                    CountCase{"3,3A", 3, 3, 0},
                    // The letters in either case.
                    CountCase{"2,1a,1d", 2, 1, 1}, CountCase{"4,2a,2d", 4, 2, 2}, CountCase{"4,2A,2b", 4, 2, 2},
                    CountCase{"4,2A,2B", 4, 2, 2}, CountCase{" 4, 2A, 2D ", 4, 2, 2},
                    CountCase{"+04,002A,02D", 4, 2, 2},
                    // A count that is not a number does not stop the reading.
                    CountCase{"x,1A,1D", 0, 1, 1}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST(ComtradeReader, RefusesCountsThatAreNegativeOrMoreThanTheFileHolds)
{
    for (const char* counts : {"-1,1A,0D", "2,-1A,1D", "2,1A,-1D", "99999999999,1A,1D", "5000,4000A,1000D"}) {
        SCOPED_TRACE(counts);
        const ComtradeRecording r = read(configuration(counts, {"1,U,A,,V,1,0,0,0,1"}), "1,0,5\n");
        EXPECT_EQ(r.outcome, Outcome::Refused);
        EXPECT_EQ(text(r.message), "Неверное число каналов в файле конфигурации: «" + std::string(counts) + "».");
        // What was read before the refusal stays for the window to show.
        EXPECT_EQ(text(*r.StationName), "Station");
        EXPECT_TRUE(r.channels.empty());
        EXPECT_TRUE(r.series.empty());
    }
}

// A configuration of more channels than any recorder has is refused as
// soon as the read meets them, saying why, however many more it lists.
TEST(ComtradeReader, RefusesMoreChannelsThanAnyRecorderHas)
{
    QStringList channels;
    for (qsizetype c = 1; c <= MaxChannels + 1; ++c)
        channels << QString::number(c) + QStringLiteral(",0");
    const ComtradeRecording r =
        read(configuration(QStringLiteral("%1,0A,%1D").arg(MaxChannels + 1), channels), "1,0\n");
    EXPECT_EQ(r.outcome, Outcome::Refused);
    EXPECT_EQ(text(r.message), "В файле конфигурации больше 100000 каналов.");
    EXPECT_TRUE(r.channels.empty());
}

TEST(ComtradeReader, StationLineSplitsAtTheFirstComma)
{
    QByteArray cfg = oneAndOne();
    EXPECT_EQ(text(*readComtradeBytes(cfg, nullptr, {}).StationName), "Station");
    EXPECT_EQ(text(*readComtradeBytes(cfg, nullptr, {}).StationId), "Device,1999");
    cfg.replace("Station,Device,1999", "Lonely");
    EXPECT_EQ(text(*readComtradeBytes(cfg, nullptr, {}).StationName), "");
    EXPECT_EQ(text(*readComtradeBytes(cfg, nullptr, {}).StationId), "Lonely");
}

TEST(ComtradeReader, NamesAreUtf8WhenValidElseCodePage1251)
{
    QByteArray cfg = oneAndOne();
    cfg.replace("Station", "\xCF\xD1-110"); // "ПС" in 1251
    EXPECT_EQ(text(*readComtradeBytes(cfg, nullptr, {}).StationName), "ПС-110");
    cfg.replace("\xCF\xD1", "Подстанция");
    cfg.replace(",U,", ",Фаза А,");
    const ComtradeRecording r = readComtradeBytes(cfg, nullptr, {});
    EXPECT_EQ(text(*r.StationName), "Подстанция-110");
    EXPECT_EQ(text(r.channels[0].Id), "Фаза А");
}

TEST(ComtradeReader, HeaderLinesAfterTheChannelsAreKeptAsText)
{
    const ComtradeRecording r =
        readComtradeBytes(configuration("1,1A,0D", {"1,U,A,,V,1,0,0,0,1"}, "ASCII", {"4000,100", "1000,250"}), nullptr,
                          QStringLiteral("/r/rec.dat"));
    EXPECT_EQ(text(*r.frequencyLine), "50");
    EXPECT_EQ(text(*r.rateCountLine), "2");
    ASSERT_EQ(r.rates.size(), 2u);
    EXPECT_EQ(text(r.rates[1].first), "1000");
    EXPECT_EQ(text(r.rates[1].second), "250");
    EXPECT_EQ(text(*r.startStamp), "01/01/2020,00:00:00.000000");
    EXPECT_EQ(text(*r.triggerStamp), "01/01/2020,00:00:00.000000");
    EXPECT_EQ(text(*r.fileTypeLine), "ASCII");
    EXPECT_EQ(text(r.dataPath), "/r/rec.dat");
    EXPECT_EQ(r.outcome, Outcome::NoDataFile);
    EXPECT_EQ(text(r.chartTitle), "");
}

// ---------------------------------------------------------------- channel lines

struct ChannelCase {
    const char* name;
    const char* counts;
    const char* line; // the last channel line; a first analog line comes before it where the counts say so
    TChannel expected;
};

TChannel analog(int number, const char* id, const char* phase, const char* circuit, const char* units, double a,
                double b, double skew, int min, int max)
{
    TChannel c;
    c.Number = number;
    c.Id = id;
    c.Phase = phase;
    c.Circuit = circuit;
    c.Units = units;
    c.Multiplier = a;
    c.Offset = b;
    c.Skew = skew;
    c.Min = min;
    c.Max = max;
    return c;
}

TChannel digital(int number, const char* id, bool normal)
{
    TChannel c;
    c.Kind = 1;
    c.Number = number;
    c.Id = id;
    c.NormalState = normal;
    return c;
}

void expectSameRecord(const TChannel& got, const TChannel& want)
{
    EXPECT_EQ(got.Kind, want.Kind);
    EXPECT_EQ(got.Number, want.Number);
    EXPECT_EQ(text(got.Id), text(want.Id));
    EXPECT_EQ(text(got.Phase), text(want.Phase));
    EXPECT_EQ(text(got.Circuit), text(want.Circuit));
    EXPECT_EQ(text(got.Units), text(want.Units));
    EXPECT_DOUBLE_EQ(got.Multiplier, want.Multiplier);
    EXPECT_DOUBLE_EQ(got.Offset, want.Offset);
    EXPECT_DOUBLE_EQ(got.Skew, want.Skew);
    EXPECT_EQ(got.Min, want.Min);
    EXPECT_EQ(got.Max, want.Max);
    EXPECT_EQ(got.NormalState, want.NormalState);
}

class ComtradeChannelLine : public testing::TestWithParam<ChannelCase> {};

TEST_P(ComtradeChannelLine, GivesItsRecord)
{
    const ChannelCase& c = GetParam();
    // The point of the decimal fields whatever the user's locale.
    const LocaleGuard guard(QLocale(QLocale::Russian, QLocale::Russia));
    const ComtradeRecording r = readComtradeBytes(configuration(c.counts, {c.line}), nullptr, {});
    ASSERT_EQ(r.channels.size(), 1u);
    expectSameRecord(r.channels[0], c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ComtradeChannelLine,
    testing::Values(
        ChannelCase{"TenFieldsEmptyCircuit", "1,1A,0D", "1,IA,A,,A,0.5,1,250,-32767,32767",
                    analog(1, "IA", "A", "", "A", 0.5, 1, 250, -32767, 32767)},
        // Later revisions add primary, secondary and P/S: not used.
        ChannelCase{"ThirteenFields", "1,1A,0D", "2,VB,B,obj,kV,0.000365758,0.0,0.0,-32767,32767,120.0,1.0,P",
                    analog(2, "VB", "B", "obj", "kV", 0.000365758, 0, 0, -32767, 32767)},
        ChannelCase{"BlanksExponentSignsLeadingZeros", "1,1A,0D",
                    "  9,SRC 1  Vag Mag      ,_,,kV    , 4.028324E-02,+007.5,-1e2,-32767 , 032767",
                    analog(9, "SRC 1  Vag Mag", "_", "", "kV", 0.04028324, 7.5, -100, -32767, 32767)},
        // A real field that is not a number is 0; an integer field takes its leading digits.
        ChannelCase{"FieldsThatAreNotNumbers", "1,1A,0D", "3,X,,,V,abc,1.5.2,,12.7x,99z",
                    analog(3, "X", "", "", "V", 0, 0, 0, 12, 99)},
        // A short analog line repeats its last field into the rest.
        ChannelCase{"ShortAnalogLine", "1,1A,0D", "4,I,C,L,2", analog(4, "I", "C", "L", "2", 2, 2, 2, 2, 2)},
        ChannelCase{"ThreeFieldDigitalClear", "1,0A,1D", "1,Trip,0", digital(1, "Trip", false)},
        ChannelCase{"ThreeFieldDigitalSet", "1,0A,1D", "2,Close,1", digital(2, "Close", true)},
        ChannelCase{"TwoFieldDigital", "1,0A,1D", "3,1", digital(3, "", true)},
        // The 1999 and 2013 digital line n,ch_id,ph,ccbm,y stays digital by its place.
        ChannelCase{"FiveFieldDigital", "1,0A,1D", "5,51A,,Line123,1", digital(5, "51A", true)},
        // Without counts the number of fields decides: five make an analog
        // line whose last field repeats into the multiplier and on.
        ChannelCase{"FiveFieldsWithoutCounts", "1", "5,51A,,Line123,1",
                    analog(5, "51A", "", "Line123", "1", 1, 1, 1, 1, 1)},
        ChannelCase{"ThreeFieldsWithoutCounts", "1", "6,Open,0", digital(6, "Open", false)}),
    [](const auto& info) { return std::string(info.param.name); });

// The records are held packed (the Ids in one text, the repeated texts
// once): each comes back as it went in, an offset's sign and an Id's
// characters outside the basic plane too, and a copy changed apart leaves
// the records it was copied from as they were.
TEST(ComtradeReader, ChannelRecordsGiveEachRecordBackAsItWentIn)
{
    std::vector<TChannel> in;
    ChannelRecords records;
    for (int i = 0; i < 300; ++i) {
        TChannel c = i % 3 == 0 ? digital(i + 1, "", i % 2 == 0) : analog(i + 1, "", "", "", "kV", 0.1 * i, -0.0, i, -i, i);
        c.Id = i % 7 == 0 ? QString() : QStringLiteral("Ввод %1 \U0001D11E").arg(i);
        c.Circuit = i % 2 ? QStringLiteral("Линия %1").arg(i % 5) : QString();
        in.push_back(c);
        records.push_back(c);
    }
    records.squeeze();
    ChannelRecords copy = records;
    copy.push_back(analog(999, "Other", "C", "L", "A", 1, 2, 3, 4, 5));
    ASSERT_EQ(records.size(), in.size());
    ASSERT_EQ(copy.size(), in.size() + 1);
    EXPECT_EQ(text(copy.back().Id), "Other");
    size_t i = 0;
    for (const TChannel& got : records) {
        const TChannel& want = in[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(records.kindOf(i), want.Kind);
        EXPECT_EQ(text(records.numbersOf(i).Id), "");
        expectSameRecord(got, want);
        // The numbers bit for bit: an offset of -0 keeps its sign.
        EXPECT_EQ(std::bit_cast<uint64_t>(got.Offset), std::bit_cast<uint64_t>(want.Offset));
        ++i;
    }
    EXPECT_EQ(i, in.size());
}

// A read's series are made when first asked for: once, whatever threads
// ask at the same moment, each then staying where it is, and a pointer to
// one keeps it after the read is gone. One not asked for is never made.
TEST(ComtradeReader, ASeriesIsMadeOnceWhenFirstAskedForAndStaysWhereItIs)
{
    constexpr size_t Count = 1000;
    std::atomic<int> made{0};
    std::vector<std::atomic<int>> madeOf(Count);
    const auto times = std::make_shared<std::vector<double>>(std::vector<double>{0.0, 0.001});
    SeriesList list(Count, [&](size_t i) {
        ++made;
        ++madeOf[i];
        return RecordedSeries(TimeBase(times), 0.0, std::vector<double>{double(i), -double(i)});
    });
    EXPECT_EQ(list.size(), Count);
    EXPECT_EQ(made.load(), 0);
    EXPECT_THROW(list.at(Count), std::out_of_range);

    std::vector<std::vector<const RecordedSeries*>> seen(8, std::vector<const RecordedSeries*>(Count));
    std::vector<std::thread> threads;
    for (size_t t = 0; t < seen.size(); ++t)
        threads.emplace_back([&, t] {
            for (size_t k = 0; k < Count; ++k) {
                const size_t i = (k * 7 + t * 131) % Count; // each thread in an order of its own
                seen[t][i] = list[i].get();
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(made.load(), int(Count));
    for (size_t i = 0; i < Count; ++i) {
        EXPECT_EQ(madeOf[i].load(), 1) << i;
        for (const auto& s : seen)
            ASSERT_EQ(s[i], seen[0][i]) << i;
        ASSERT_EQ(seen[0][i]->value(0), double(i));
    }

    SeriesList other(3, [&](size_t i) { return RecordedSeries(TimeBase(times), 0.5, std::vector<double>{double(i)}); });
    const SeriesList::Pointer kept = other[2];
    const SeriesList copy = other;
    EXPECT_EQ(copy[2].get(), kept.get());
    other.clear();
    EXPECT_EQ(copy.size(), 3u);
    EXPECT_EQ(kept->value(0), 2.0);
    EXPECT_EQ(kept->key(0), 0.5);
}

TEST(ComtradeReader, ChannelsPastTheCountsAreToldApartByTheirFields)
{
    const ComtradeRecording r =
        readComtradeBytes(configuration("2,1A,0D", {"1,U,A,,V,1,0,0,0,1", "2,Trip,,,1", "3,Open,0"}), nullptr, {});
    ASSERT_EQ(r.channels.size(), 3u);
    EXPECT_EQ(r.channels[0].Kind, 0);
    EXPECT_EQ(r.channels[1].Kind, 0);
    EXPECT_EQ(r.channels[2].Kind, 1);
}

// ---------------------------------------------------------------- file type and outcomes

struct TypeCase {
    const char* line;
    Outcome outcome;
    const char* message;
};

class ComtradeFileType : public testing::TestWithParam<TypeCase> {};

TEST_P(ComtradeFileType, DecidesHowTheDataIsRead)
{
    const TypeCase& c = GetParam();
    const QByteArray data = QString(c.line).trimmed().toUpper() == "ASCII" ? QByteArray("1,0,4,1\n")
                                                                            : binaryRecords({{0, {4, 1}}});
    const ComtradeRecording r = read(oneAndOne(c.line), data);
    EXPECT_EQ(r.outcome, c.outcome);
    EXPECT_EQ(text(r.message), c.message);
    if (c.outcome == Outcome::Refused)
        EXPECT_EQ(r.channels.size(), 2u); // the configuration is still shown
    if (c.outcome == Outcome::Read) {
        ASSERT_EQ(r.series.size(), 2u);
        EXPECT_EQ(values(*r.series[0]), std::vector<double>{3.0}); // 0.5 x 4 + 1
        EXPECT_EQ(values(*r.series[1]), std::vector<double>{1.0});
        EXPECT_EQ(text(r.chartTitle), "/r/rec.dat (" + std::string(c.line) + ")");
    } else {
        EXPECT_TRUE(r.series.empty());
        EXPECT_EQ(text(r.chartTitle), "");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ComtradeFileType,
    testing::Values(TypeCase{"ASCII", Outcome::Read, ""}, TypeCase{"ascii", Outcome::Read, ""},
                    TypeCase{" Binary ", Outcome::Read, ""}, TypeCase{"BINARY", Outcome::Read, ""},
                    TypeCase{"binary64", Outcome::Refused, "Формат данных BINARY64 не поддерживается."},
                    TypeCase{"TEXT", Outcome::UnknownType, ""}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST(ComtradeReader, ConfigurationEndingInsideTheHeaderStopsKeepingWhatWasRead)
{
    EXPECT_EQ(readComtradeBytes("Station,Device\r\n2,1A,1D\r\n", nullptr, {}).outcome, Outcome::Stopped);
    EXPECT_EQ(readComtradeBytes("Station,Device\r\n", nullptr, {}).outcome, Outcome::Stopped);
    EXPECT_EQ(readComtradeBytes({}, nullptr, {}).outcome, Outcome::Stopped);

    QByteArray cfg = oneAndOne();
    cfg.truncate(cfg.indexOf("01/01/2020"));
    const QByteArray data = "1,0,4,1\n";
    const ComtradeRecording r = read(cfg, data);
    EXPECT_EQ(r.outcome, Outcome::Stopped);
    EXPECT_EQ(text(*r.StationName), "Station");
    EXPECT_EQ(r.channels.size(), 2u);
    EXPECT_EQ(text(*r.frequencyLine), "50");
    EXPECT_EQ(r.rates.size(), 1u);
    EXPECT_FALSE(r.startStamp);
    EXPECT_FALSE(r.fileTypeLine);
    EXPECT_TRUE(r.series.empty());
}

// ---------------------------------------------------------------- ASCII data

TEST(ComtradeReader, AsciiRecordGivesScaledAnalogAndRawDigitalPoints)
{
    // 0.5 x 100 + 1 = 51 at 1000 us; the third value of the later record has no series.
    const ComtradeRecording r = read(oneAndOne(), "5,1000,100,1\n6,2000,102,0,77\n");
    EXPECT_EQ(r.outcome, Outcome::Read);
    ASSERT_EQ(r.series.size(), 2u);
    EXPECT_EQ(keys(*r.series[0]), (std::vector<double>{0.001, 0.002}));
    EXPECT_EQ(values(*r.series[0]), (std::vector<double>{51, 52}));
    EXPECT_EQ(keys(*r.series[1]), (std::vector<double>{0.001, 0.002}));
    EXPECT_EQ(values(*r.series[1]), (std::vector<double>{1, 0}));
}

TEST(ComtradeReader, SkewMovesAnalogPointsOnly)
{
    const QByteArray cfg = configuration("2,1A,1D", {"1,U,A,,kV,1,0,250,-32767,32767", "1,Trip,0"});
    const ComtradeRecording r = read(cfg, "1,1000,7,1\n");
    ASSERT_EQ(r.series.size(), 2u);
    EXPECT_DOUBLE_EQ(r.series[0]->key(0), 0.00125); // 0.001 + 250 us
    EXPECT_DOUBLE_EQ(r.series[0]->shift(), 0.00025);
    EXPECT_DOUBLE_EQ(r.series[1]->key(0), 0.001);
}

TEST(ComtradeReader, AsciiLinesToleratedAsRealFilesWriteThem)
{
    // CR LF, blank lines between records, blanks in fields, leading zeros and
    // plus signs, and an end-of-file mark on a line of its own.
    const QByteArray data = "1, 0000,+100 ,1\r\n\r\n   \r\n2,00500, -0100,  0\r\n3,1000,0008,01\r\n\x1a";
    const ComtradeRecording r = read(oneAndOne(), data);
    EXPECT_EQ(r.outcome, Outcome::Read);
    ASSERT_EQ(r.series.size(), 2u);
    EXPECT_EQ(keys(*r.series[0]), (std::vector<double>{0, 0.0005, 0.001}));
    EXPECT_EQ(values(*r.series[0]), (std::vector<double>{51, -49, 5}));
    EXPECT_EQ(values(*r.series[1]), (std::vector<double>{1, 0, 1}));
}

TEST(ComtradeReader, AsciiRecordsAfterALongFirstLineAllArrive)
{
    // The room made from the first line's length runs out and is enlarged.
    QByteArray data = "1," + QByteArray(300, ' ') + "0,0,1\n";
    for (int k = 1; k < 500; ++k)
        data += QByteArray::number(k + 1) + ',' + QByteArray::number(k * 1000) + ',' + QByteArray::number(k) + ",0\n";
    const ComtradeRecording r = read(oneAndOne("ASCII", {"1000,500"}), data);
    EXPECT_EQ(r.outcome, Outcome::Read);
    ASSERT_EQ(r.series.size(), 2u);
    ASSERT_EQ(r.series[0]->size(), 500u);
    for (size_t k = 0; k < 500; ++k) {
        EXPECT_EQ(r.series[0]->value(k), 0.5 * double(k) + 1) << k;
        EXPECT_EQ(r.series[1]->value(k), k == 0 ? 1.0 : 0.0) << k;
        EXPECT_DOUBLE_EQ(r.series[1]->key(k), double(k) * 1e-3) << k;
    }
}

TEST(ComtradeReader, AsciiReadStopsAtAValueThatIsNotANumberOrAShortRecordNamingItsLine)
{
    for (const char* data : {"1,0,4,1\n2,1000,6,1\n3,2000,x,1\n", "1,0,4,1\n2,1000,6,1\n3,2000,7\n4,3000,8,1\n",
                             "1,0,4,1\r2,1000,6,1\r3,2000,7..5,1\r", "1,0,4,1\n2,1000,6,1\n3,2.5.1,7,1\n",
                             "\n1,0,4,1\n2,1000,6,1\n3,2000,1e999,1\n"}) {
        SCOPED_TRACE(data);
        const ComtradeRecording r = read(oneAndOne(), data);
        EXPECT_EQ(r.outcome, Outcome::Stopped);
        EXPECT_EQ(r.stoppedLine, data[0] == '\n' ? 4 : 3);
        ASSERT_EQ(r.series.size(), 2u);
        EXPECT_EQ(values(*r.series[0]), (std::vector<double>{3, 4}));
        EXPECT_EQ(values(*r.series[1]), (std::vector<double>{1, 1}));
        EXPECT_EQ(text(r.chartTitle), "/r/rec.dat (ASCII)");
    }
}

// A value that is no number stops the read naming its line and the value
// as written (a long one cut short); a record cut short names its line
// alone. Neither is told as data that ends before its count.
TEST(ComtradeReader, AStopAtAValueThatIsNoNumberNamesItsLineAndTheValue)
{
    struct Case {
        QByteArray data;
        const char* value; // empty: a short record
    };
    const QByteArray two = "1,0,4,1\n2,1000,6,1\n";
    const Case cases[] = {
        {two + "3,2000,x,1\n", "x"},
        {two + "3,2000, 1e309 ,1\n4,3000,8,1\n", "1e309"},
        {two + "3,2000,nan,1\n", "nan"},
        {two + "3,2000,1.2.3,1\n", "1.2.3"},
        {two + "3,2.5.1,7,1\n", "2.5.1"},
        {two + "3,2000,7,-inf\n", "-inf"},
        {two + "3,2000," + QByteArray(60, '7') + "q,1\n", "7777777777777777777777777777777777777777\u2026"},
        {two + "3,2000,7\n4,3000,8,1\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data.toStdString());
        const ComtradeRecording r = read(oneAndOne("ASCII", {"1000,10"}), c.data);
        ASSERT_EQ(r.outcome, Outcome::Stopped);
        EXPECT_EQ(r.stoppedLine, 3);
        EXPECT_EQ(text(r.stoppedValue), c.value);
        EXPECT_EQ(r.series[0]->size(), 2u);
        EXPECT_EQ(text(comtradeDataWarning(r)),
                  *c.value ? "Чтение остановлено: в строке 3 файла данных значение «" + std::string(c.value)
                                 + "» не является числом."
                           : std::string("Прочитано отсчётов: 2 из 10. Файл данных кончается раньше, чем указано в файле "
                                         "конфигурации."));
    }
}

// Every value of an ASCII recording plays bit for bit as the number its
// text reads as (strtod's reading), whatever the column holds beside it:
// decimals of any number of places, exponents, integers and zeros of
// either sign ("-0" is -0 as "-0.0" is). A channel of a 1 and b -0 plays
// the value itself. Each text is a column of its own, repeated, and all of
// them are one column together.
TEST(ComtradeReader, AsciiValuesPlayAsTheirTextReads)
{
    const std::vector<std::string> texts{
        "0", "-0", "+0", "-00", "0.0", "-0.0", "-0.000", "-0e3", "+0.0", "0.00",
        "123.45", "-123.45", "0.1", "-0.001", "0.30000000000000004", "3.14159", "100.00", "1.5", "-2.25",
        "99999.99", "-32768.5", "42949.67295", "0.000001", "123456.789", "1234567.1", "12345678.12",
        "9007199254740.993", "0.1234567890123", "1e3", "1.5e-3", "-1E+2", "+7.0", "2.5E0", "1e-7", "12e2",
        "32767", "-32768", "40000", "-2147483648", "2147483648", "9007199254740993", "007.50", "-.5", "5."};
    const size_t n = texts.size();
    const size_t records = 3 * n;
    QStringList channels;
    for (size_t c = 0; c <= n; ++c)
        channels << QStringLiteral("%1,C%1,A,,V,1,-0.0,0,-32767,32767").arg(c + 1);
    QByteArray data;
    std::vector<std::vector<std::string>> columns(n + 1);
    for (size_t k = 0; k < records; ++k) {
        data += QByteArray::number(qulonglong(k + 1)) + ',' + QByteArray::number(qulonglong(k * 1000));
        for (size_t c = 0; c <= n; ++c) {
            const std::string& t = c < n ? texts[c] : texts[k % n];
            columns[c].push_back(t);
            data += ',' + QByteArray::fromStdString(t);
        }
        data += '\n';
    }
    const ComtradeRecording r = read(configuration(QStringLiteral("%1,%1A,0D").arg(n + 1), channels, "ASCII",
                                                   {QStringLiteral("1000,%1").arg(records)}),
                                     data);
    ASSERT_EQ(r.outcome, Outcome::Read) << r.stoppedLine << " " << text(r.stoppedValue);
    ASSERT_EQ(r.series.size(), n + 1);
    for (size_t c = 0; c <= n; ++c) {
        ASSERT_EQ(r.series[c]->size(), records);
        for (size_t k = 0; k < records; ++k) {
            const double expected = std::strtod(columns[c][k].c_str(), nullptr);
            const double got = r.series[c]->value(k);
            ASSERT_EQ(std::bit_cast<uint64_t>(got), std::bit_cast<uint64_t>(expected))
                << "channel " << c << " record " << k << ": \"" << columns[c][k] << "\" plays " << got;
        }
    }
}

// A column of decimals is held as integers over a power of ten where that
// gives every value back bit for bit: 16-bit integers while they fit, else
// 32-bit; a column of more decimals than a 32-bit integer holds, or with a
// -0 or a value of many digits beside them, keeps doubles. Exponents are
// held by the value they read as. Each column's texts are repeated over
// many records, the values checked against strtod's reading.
struct DecimalColumnCase {
    const char* name;
    std::vector<std::string> texts;
    size_t bits; // what a value takes
};

class ComtradeDecimalColumn : public testing::TestWithParam<DecimalColumnCase> {};

TEST_P(ComtradeDecimalColumn, IsHeldNarrowAndPlaysTheTextsDoubles)
{
    const DecimalColumnCase& c = GetParam();
    constexpr size_t Records = 2000;
    QByteArray data;
    std::vector<std::string> written;
    for (size_t k = 0; k < Records; ++k) {
        written.push_back(c.texts[k % c.texts.size()]);
        data += QByteArray::number(qulonglong(k + 1)) + ',' + QByteArray::number(qulonglong(k * 1000)) + ','
                + QByteArray::fromStdString(written.back()) + '\n';
    }
    const ComtradeRecording r = read(configuration("1,1A,0D", {"1,C,A,,V,1,-0.0,0,-32767,32767"}, "ASCII",
                                                   {QStringLiteral("1000,%1").arg(Records)}),
                                     data);
    ASSERT_EQ(r.outcome, Outcome::Read) << r.stoppedLine << " " << text(r.stoppedValue);
    ASSERT_EQ(r.series.size(), 1u);
    ASSERT_EQ(r.series[0]->size(), Records);
    EXPECT_EQ(r.series[0]->valueBits(), c.bits);
    std::vector<double> run(Records), keys(Records);
    r.series[0]->points(0, Records, keys.data(), run.data());
    for (size_t k = 0; k < Records; ++k) {
        const double expected = std::strtod(written[k].c_str(), nullptr);
        ASSERT_EQ(std::bit_cast<uint64_t>(r.series[0]->value(k)), std::bit_cast<uint64_t>(expected))
            << k << ": \"" << written[k] << "\" plays " << r.series[0]->value(k);
        ASSERT_EQ(std::bit_cast<uint64_t>(run[k]), std::bit_cast<uint64_t>(expected)) << k;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ComtradeDecimalColumn,
    testing::Values(
        DecimalColumnCase{"TwoDecimals", {"123.45", "-0.07", "300.00", "-327.68", "0.10", "5.5"}, 16},
        DecimalColumnCase{"SignsAndPoints", {"+1.25", ".5", "5.", "-.75", "007.50", "-3"}, 16},
        // More places part way: the column takes them, its values so far rescaled.
        DecimalColumnCase{"MorePlacesLater", {"1", "1.5", "1.25", "1.125", "-2.0625"}, 16},
        DecimalColumnCase{"PastSixteenBits", {"1234.56", "-21474836.48", "0.01"}, 32},
        DecimalColumnCase{"NineDecimals", {"0.000000001", "-2.147483648"}, 32},
        // Exponents hold as the value they read as.
        DecimalColumnCase{"Exponents", {"1e2", "2.5E-1", "-1.5e+2", "12.75"}, 16},
        // -0 is no integer; nor do more places than a 32-bit integer holds.
        DecimalColumnCase{"NegativeZero", {"0.1", "-0.0"}, 64},
        DecimalColumnCase{"TooManyPlaces", {"0.0000000001", "1.5"}, 64},
        DecimalColumnCase{"ManyDigits", {"0.30000000000000004", "3.14159265358979"}, 64},
        DecimalColumnCase{"PastThirtyTwoBits", {"123456789.12", "1.5"}, 64},
        // A float holds these: no decimals needed.
        DecimalColumnCase{"FloatsPastInt32", {"0.5", "1099511627776"}, 32}),
    [](const auto& info) { return std::string(info.param.name); });

// An ASCII recording's size is bound by its file's, not by a count of its
// values: 1000 channels of 67,109 records hold more than 2^26 values (here
// empty fields, missing samples, but for the last channel's 1s).
TEST(ComtradeReader, AsciiRecordingPastTwoToTheTwentySixValuesIsRead)
{
    constexpr size_t Channels = 1000;
    constexpr size_t Records = (size_t(1) << 26) / Channels + 1;
    QStringList channels;
    for (size_t c = 1; c <= Channels; ++c)
        channels << QStringLiteral("%1,C,A,,V,1,0,0,-32767,32767").arg(c);
    const QByteArray line = "1," + QByteArray(Channels, ',') + "1\n";
    QByteArray data;
    data.reserve(line.size() * qsizetype(Records));
    for (size_t k = 0; k < Records; ++k)
        data += line;
    const ComtradeRecording r =
        read(configuration(QStringLiteral("%1,%1A,0D").arg(Channels), channels, "ASCII",
                           {QStringLiteral("1000,%1").arg(Records)}),
             data);
    ASSERT_EQ(r.outcome, Outcome::Read) << text(r.message);
    ASSERT_GT(Channels * Records, size_t(1) << 26);
    ASSERT_EQ(r.series.size(), Channels);
    EXPECT_EQ(r.series[0]->size(), Records);
    EXPECT_EQ(r.missingSamples, (Channels - 1) * Records);
    EXPECT_EQ(r.series[0]->value(Records - 1), 0.0);
    EXPECT_EQ(r.series[Channels - 1]->value(Records - 1), 1.0);
    EXPECT_EQ(r.series[Channels - 1]->valueBits(), 1u);
}

// ---------------------------------------------------------------- BINARY data

TEST(ComtradeReader, BinaryStatusWordsHoldSixteenChannelsEach)
{
    QStringList lines{"1,U,A,,V,1,0,0,-32767,32767"};
    for (int k = 1; k <= 20; ++k)
        lines << QStringLiteral("%1,S%1,0").arg(k);
    // Status channel 17 is bit 0 of the second word, channel 16 bit 15 of the first.
    const ComtradeRecording r =
        read(configuration("21,1A,20D", lines, "BINARY"), binaryRecords({{0, {5, 0x8000, 0x0001}}, {10, {6, 0, 0}}}));
    EXPECT_EQ(r.outcome, Outcome::Read);
    ASSERT_EQ(r.series.size(), 21u);
    for (int k = 1; k <= 20; ++k) {
        SCOPED_TRACE(k);
        const double first = k == 16 || k == 17 ? 1.0 : 0.0;
        EXPECT_EQ(values(*r.series[size_t(k)]), (std::vector<double>{first, 0.0}));
    }
}

TEST(ComtradeReader, BinaryAnalogValuesAreScaled)
{
    const QByteArray cfg =
        configuration("2,2A,0D", {"1,I,A,,A,10,0,0,-32767,32767", "2,U,A,,V,0.1,0,0,-32767,32767"}, "BINARY");
    // 30000 x 10 = 300000 and 7 x 0.1 = 0.7; -2 as a signed word.
    const ComtradeRecording r = read(cfg, binaryRecords({{0, {30000, 7}}, {1000, {uint16_t(-2), 0}}}));
    ASSERT_EQ(r.series.size(), 2u);
    EXPECT_DOUBLE_EQ(r.series[0]->value(0), 300000.0);
    EXPECT_DOUBLE_EQ(r.series[1]->value(0), 0.7);
    EXPECT_DOUBLE_EQ(r.series[0]->value(1), -20.0);
    EXPECT_EQ(keys(*r.series[0]), (std::vector<double>{0, 0.001}));
}

TEST(ComtradeReader, BinarySeriesRangesHoldTheirValues)
{
    // A falling scale (a < 0) and a status bit that changes now and then,
    // over several envelope blocks.
    const QByteArray cfg =
        configuration("2,1A,1D", {"1,U,A,,kV,-0.5,3,0,-32767,32767", "1,Trip,0"}, "BINARY", {"10000,300"});
    std::vector<std::pair<uint32_t, std::vector<uint16_t>>> records;
    for (uint32_t k = 0; k < 300; ++k)
        records.push_back({k * 100, {uint16_t(int16_t((k * 7919) % 2001) - 1000), uint16_t(k % 97 < 5)}});
    const ComtradeRecording r = read(cfg, binaryRecords(records));
    ASSERT_EQ(r.series.size(), 2u);
    for (const auto& s : r.series) {
        const std::vector<double> v = values(*s);
        ASSERT_EQ(v.size(), 300u);
        for (const auto& [first, last] : {std::pair<size_t, size_t>{0, 300}, {10, 200}, {64, 128}, {63, 65}, {0, 5}}) {
            double lo = 0, hi = 0;
            s->valueRange(first, last, lo, hi);
            EXPECT_EQ(lo, *std::min_element(v.begin() + long(first), v.begin() + long(last))) << first << ' ' << last;
            EXPECT_EQ(hi, *std::max_element(v.begin() + long(first), v.begin() + long(last))) << first << ' ' << last;
        }
    }
    EXPECT_EQ(r.series[0]->value(1), -0.5 * double(int16_t(7919 % 2001) - 1000) + 3);
}

TEST(ComtradeReader, TrailingIncompleteBinaryRecordIsNotARecord)
{
    const QByteArray data = binaryRecords({{0, {4, 1}}, {1000, {6, 0}}}) + QByteArray(7, '\x1a');
    const ComtradeRecording r = read(oneAndOne("BINARY"), data);
    EXPECT_EQ(r.outcome, Outcome::Read);
    ASSERT_EQ(r.series.size(), 2u);
    EXPECT_EQ(values(*r.series[0]), (std::vector<double>{3, 4}));
}

TEST(ComtradeReader, RefusesABinaryFileShorterThanOneRecord)
{
    const ComtradeRecording r = read(oneAndOne("BINARY"), QByteArray(11, '\0'));
    EXPECT_EQ(r.outcome, Outcome::Refused);
    EXPECT_EQ(text(r.message), "Файл данных короче одной записи: запись 12 байт, файл 11 байт.");
    // An empty one holds no record at all.
    EXPECT_EQ(read(oneAndOne("BINARY"), QByteArray()).outcome, Outcome::Refused);
}

TEST(ComtradeReader, BinaryRecordingIsNotBoundByItsNumberOfValues)
{
    // 4096 status channels: 4096 values in a 520-byte record, so 16385
    // records hold more than 2^26 values; they stay in the file's bytes.
    QStringList lines;
    for (int k = 1; k <= 4096; ++k)
        lines << QStringLiteral("%1,S,0").arg(k);
    const QByteArray cfg = configuration("4096,0A,4096D", lines, "BINARY", {"1000,16385"});
    QByteArray data(520 * 16385, '\0');
    data[520 * 16384 + 8 + 511] = '\x80'; // status channel 4096 of the last record
    const ComtradeRecording r = read(cfg, data);
    ASSERT_EQ(r.outcome, Outcome::Read) << text(r.message);
    ASSERT_EQ(r.series.size(), 4096u);
    EXPECT_EQ(r.series[4095]->size(), 16385u);
    EXPECT_EQ(r.series[4095]->value(16384), 1.0);
    EXPECT_EQ(r.series[4094]->value(16384), 0.0);
}

// ---------------------------------------------------------------- 2013 data types

struct DataTypeCase {
    const char* type;
    std::vector<uint32_t> words; // the analog words of the two records
    std::vector<double> values;  // a x word + b, a 0.5, b 1
};

class ComtradeDataType : public testing::TestWithParam<DataTypeCase> {};

TEST_P(ComtradeDataType, ReadsFourByteAnalogWords)
{
    const DataTypeCase& c = GetParam();
    const ComtradeRecording r =
        read(oneAndOne(c.type), binary32Records({{0, {c.words[0]}, {1}}, {1000, {c.words[1]}, {0}}}));
    ASSERT_EQ(r.outcome, Outcome::Read) << text(r.message);
    ASSERT_EQ(r.series.size(), 2u);
    EXPECT_EQ(values(*r.series[0]), c.values);
    EXPECT_EQ(values(*r.series[1]), (std::vector<double>{1, 0}));
    EXPECT_EQ(keys(*r.series[0]), (std::vector<double>{0, 0.001}));
    double lo = 0, hi = 0;
    r.series[0]->valueRange(0, 2, lo, hi);
    EXPECT_EQ(lo, std::min(c.values[0], c.values[1]));
    EXPECT_EQ(hi, std::max(c.values[0], c.values[1]));
    EXPECT_EQ(r.missingSamples, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ComtradeDataType,
    testing::Values(
        // 0.5 x 100000 + 1 and 0.5 x -2000000 + 1: beyond any 16-bit word.
        DataTypeCase{"BINARY32", {100000u, uint32_t(-2000000)}, {50001, -999999}},
        DataTypeCase{"binary32", {uint32_t(std::numeric_limits<int32_t>::max()), 0u}, {0.5 * 2147483647.0 + 1, 1}},
        // 0.5 x 2.5 + 1 and 0.5 x -1e6 + 1.
        DataTypeCase{"FLOAT32", {floatBits(2.5f), floatBits(-1e6f)}, {2.25, -499999}}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

// ---------------------------------------------------------------- missing samples

struct MissingCase {
    const char* name;
    const char* type;
    QByteArray data;
    std::vector<double> analog; // the analog series, a 0.5, b 1
    size_t missing;
};

class ComtradeMissingSamples : public testing::TestWithParam<MissingCase> {};

TEST_P(ComtradeMissingSamples, PlayAsTheLastValidValue)
{
    const MissingCase& c = GetParam();
    const ComtradeRecording r = read(oneAndOne(c.type), c.data);
    ASSERT_EQ(r.outcome, Outcome::Read) << text(r.message);
    ASSERT_EQ(r.series.size(), 2u);
    EXPECT_EQ(values(*r.series[0]), c.analog);
    EXPECT_EQ(r.missingSamples, c.missing);
    double lo = 0, hi = 0;
    r.series[0]->valueRange(0, c.analog.size(), lo, hi);
    EXPECT_EQ(lo, *std::min_element(c.analog.begin(), c.analog.end()));
    EXPECT_EQ(hi, *std::max_element(c.analog.begin(), c.analog.end()));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ComtradeMissingSamples,
    testing::Values(
        // 0x8000 is no sample: not 0.5 x -32768 + 1, but the value before it.
        MissingCase{"Binary", "BINARY", binaryRecords({{0, {4, 0}}, {1000, {0x8000, 0}}, {2000, {8, 0}}}), {3, 3, 5}, 1},
        // Before the first valid sample a missing one plays as 0.
        MissingCase{"BinaryFirst", "BINARY", binaryRecords({{0, {0x8000, 0}}, {1000, {0x8000, 0}}, {2000, {8, 0}}}),
                    {0, 0, 5}, 2},
        MissingCase{"Binary32", "BINARY32",
                    binary32Records({{0, {4}, {0}}, {1000, {0x80000000u}, {0}}, {2000, {0x80000000u}, {0}}}), {3, 3, 3},
                    2},
        MissingCase{"Float32NotANumber", "FLOAT32",
                    binary32Records({{0, {floatBits(4)}, {0}}, {1000, {0x7FC00000u}, {0}}, {2000, {floatBits(6)}, {0}}}),
                    {3, 3, 4}, 1},
        // An empty field, the digital one too; blanks are empty.
        MissingCase{"Ascii", "ASCII", "1,0,4,1\n2,1000,,\n3,2000, ,0\n", {3, 3, 3}, 3},
        MissingCase{"AsciiFirst", "ASCII", "1,0,,1\n2,1000,8,1\n", {0, 5}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// A BINARY recording is held at its file's width: a channel with missing
// samples is not widened into doubles, and record times from the rate
// table (the stamps wrap past 2^32 microseconds) are computed, not made
// into a table. What each series makes beside the records stays a small
// part of them, and plays as before.
struct HeldCase {
    const char* name;
    const char* type;
    bool missing;  // channel 0 has missing samples
    bool wrapping; // the stamps wrap
};

class ComtradeHeldAtWidth : public testing::TestWithParam<HeldCase> {};

TEST_P(ComtradeHeldAtWidth, MakesLittleBesideTheRecords)
{
    const HeldCase& c = GetParam();
    const bool wide = std::string(c.type) != "BINARY";
    constexpr uint32_t Records = 20000;
    constexpr uint32_t Start = 0xFFFFFFFFu - 1000u * 100u; // wraps after some 100 records
    std::vector<std::tuple<uint32_t, std::vector<uint32_t>, std::vector<uint16_t>>> wideRecords;
    std::vector<std::pair<uint32_t, std::vector<uint16_t>>> narrowRecords;
    std::vector<double> expected;
    size_t missing = 0;
    double last = 0;
    for (uint32_t k = 0; k < Records; ++k) {
        const uint32_t stamp = c.wrapping ? Start + k * 1000u : k * 1000u;
        const bool gap = c.missing && (k < 3 || k % 97 == 5);
        const int word = int(k % 1000) - 500;
        missing += gap ? 1 : 0;
        last = gap ? (k < 3 ? 0.0 : last) : 0.5 * word + 1;
        expected.push_back(last);
        const uint32_t w32 = std::string(c.type) == "FLOAT32" ? floatBits(gap ? NAN : float(word))
                                                               : (gap ? 0x80000000u : uint32_t(word));
        wideRecords.push_back({stamp, {w32}, {uint16_t(k & 1)}});
        narrowRecords.push_back({stamp, {gap ? uint16_t(0x8000) : uint16_t(int16_t(word)), uint16_t(k & 1)}});
    }
    const QByteArray data = wide ? binary32Records(wideRecords) : binaryRecords(narrowRecords);
    const ComtradeRecording r = read(oneAndOne(c.type, {QStringLiteral("1000,%1").arg(Records)}), data);
    ASSERT_EQ(r.outcome, Outcome::Read) << text(r.message);
    ASSERT_EQ(r.series.size(), 2u);
    EXPECT_EQ(values(*r.series[0]), expected);
    EXPECT_EQ(r.missingSamples, missing);
    EXPECT_EQ(r.stampsOverruled, c.wrapping);
    double lo = 0, hi = 0;
    r.series[0]->valueRange(0, Records, lo, hi);
    EXPECT_EQ(lo, *std::min_element(expected.begin(), expected.end()));
    EXPECT_EQ(hi, *std::max_element(expected.begin(), expected.end()));
    for (const uint32_t k : {0u, 1u, 99u, 100u, 101u, Records - 1})
        EXPECT_DOUBLE_EQ(r.series[1]->key(k), (c.wrapping ? Start * 1e-6 : 0.0) + k * 1e-3) << k;
    for (const auto& series : r.series)
        EXPECT_LE(series->madeBytes(), size_t(data.size()) / 16);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ComtradeHeldAtWidth,
    testing::Values(HeldCase{"BinaryMissing", "BINARY", true, false}, HeldCase{"Binary32Missing", "BINARY32", true, false},
                    HeldCase{"Float32Missing", "FLOAT32", true, false}, HeldCase{"BinaryWrapping", "BINARY", false, true},
                    HeldCase{"Binary32MissingAndWrapping", "BINARY32", true, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The 1999 and 2013 revisions keep ASCII samples within -99999..99998 and
// mark a missing one 99999, as BINARY marks it 0x8000; a 1991 file has no
// such mark and its samples run past that range, so 99999 is a sample there.
// Status channels have no missing mark in any revision.
struct NinesCase {
    const char* name;
    const char* revision; // the third field of the first line
    std::vector<double> analog; // a 0.5, b 1
    std::vector<double> digital;
    size_t missing;
};

class ComtradeAsciiNines : public testing::TestWithParam<NinesCase> {};

TEST_P(ComtradeAsciiNines, AreMissingFromThe1999RevisionOn)
{
    const NinesCase& c = GetParam();
    QByteArray cfg = oneAndOne();
    cfg.replace("Station,Device,1999", QByteArray("Station,Device") + c.revision);
    const ComtradeRecording r = read(cfg, "1,0,4,1\n2,1000,99999,99999\n3,2000,+099999,0\n4,3000,8,1\n");
    ASSERT_EQ(r.outcome, Outcome::Read) << text(r.message);
    ASSERT_EQ(r.series.size(), 2u);
    EXPECT_EQ(values(*r.series[0]), c.analog);
    EXPECT_EQ(values(*r.series[1]), c.digital);
    EXPECT_EQ(r.missingSamples, c.missing);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ComtradeAsciiNines,
    testing::Values(NinesCase{"Revision1999", ",1999", {3, 3, 3, 5}, {1, 99999, 0, 1}, 2},
                    NinesCase{"Revision2013", ",2013", {3, 3, 3, 5}, {1, 99999, 0, 1}, 2},
                    NinesCase{"Revision1991", ",1991", {3, 50000.5, 50000.5, 5}, {1, 99999, 0, 1}, 0},
                    NinesCase{"NoRevision", "", {3, 50000.5, 50000.5, 5}, {1, 99999, 0, 1}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// An ASCII recording's channels are held in the narrowest form that gives
// every value back (16 or 32-bit integers, floats, doubles only where no
// float holds a value, bits for 0 and 1): whatever the values, each plays
// exactly as a x value + b of the number written (the value itself for a
// status channel, a zero's sign too), also where the form changes hundreds
// of records into the file.
struct StorageCase {
    const char* name;
    std::vector<const char*> analog; // the analog fields after 300 records of small integers
    std::vector<const char*> status; // the status fields beside them
};

class ComtradeAsciiStorage : public testing::TestWithParam<StorageCase> {};

TEST_P(ComtradeAsciiStorage, PlaysEveryValueExactly)
{
    const StorageCase& c = GetParam();
    const auto number = [](const char* field) {
        std::string t = field;
        t.erase(0, t.find_first_not_of(' '));
        double v = 0.0;
        std::from_chars(t.data() + (t[0] == '+' ? 1 : 0), t.data() + t.size(), v);
        return v;
    };
    const auto blank = [](const char* field) { return std::string(field).find_first_not_of(' ') == std::string::npos; };
    QByteArray data;
    std::vector<double> analog, status;
    size_t missing = 0;
    double lastAnalog = 0.0, lastStatus = 0.0;
    const size_t records = 300 + c.analog.size() + 100;
    for (size_t k = 0; k < records; ++k) {
        const size_t at = k - 300;
        const bool theirs = k >= 300 && at < c.analog.size();
        const std::string a = theirs ? c.analog[at] : std::to_string(int(k % 101) - 50);
        const std::string s = theirs ? c.status[at] : std::to_string(k % 2);
        data += QByteArray::number(qulonglong(k + 1)) + ',' + QByteArray::number(qulonglong(k * 1000)) + ','
                + QByteArray::fromStdString(a) + ',' + QByteArray::fromStdString(s) + '\n';
        const bool analogMissing = blank(a.c_str()) || number(a.c_str()) == 99999.0;
        lastAnalog = analogMissing ? lastAnalog : 0.5 * number(a.c_str()) + 1;
        lastStatus = blank(s.c_str()) ? lastStatus : number(s.c_str());
        missing += (analogMissing ? 1 : 0) + (blank(s.c_str()) ? 1 : 0);
        analog.push_back(lastAnalog);
        status.push_back(lastStatus);
    }
    const ComtradeRecording r = read(oneAndOne("ASCII", {QStringLiteral("1000,%1").arg(records)}), data);
    ASSERT_EQ(r.outcome, Outcome::Read) << r.stoppedLine;
    ASSERT_EQ(r.series.size(), 2u);
    EXPECT_EQ(r.missingSamples, missing);
    for (const auto& [series, expected] : {std::pair{r.series[0], analog}, std::pair{r.series[1], status}}) {
        const std::vector<double> got = values(*series);
        ASSERT_EQ(got.size(), expected.size());
        for (size_t k = 0; k < got.size(); ++k)
            EXPECT_TRUE(got[k] == expected[k] && std::signbit(got[k]) == std::signbit(expected[k]))
                << k << ": " << got[k] << " for " << expected[k];
        double lo = 0, hi = 0;
        series->valueRange(0, got.size(), lo, hi);
        EXPECT_EQ(lo, *std::min_element(expected.begin(), expected.end()));
        EXPECT_EQ(hi, *std::max_element(expected.begin(), expected.end()));
    }
    EXPECT_DOUBLE_EQ(r.series[0]->key(records - 1), double(records - 1) * 1e-3);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ComtradeAsciiStorage,
    testing::Values(
        StorageCase{"ThirtyTwoBits", {"100000", "-2000000", "2147483647", "-2147483648"}, {"1", "0", "1", "0"}},
        StorageCase{"Fractions", {"0.5", "-2.25", "1e3", "+7.0"}, {"0", "1", "0", "1"}},
        // No float holds these.
        StorageCase{"FractionsNoFloatHolds", {"0.1", "12.345", "-1e-7"}, {"0", "1", "0"}},
        StorageCase{"PastTwoToTheTwentyFourBesideAFraction", {"16777217", "0.5"}, {"0", "1"}},
        StorageCase{"BeyondInt32", {"3000000000", "-1e15", "123456789012345678", "99999999999999999999", "4e300"},
                    {"1", "0", "1", "0", "1"}},
        // Empty fields and 99999 (1999) are missing: the last value again.
        StorageCase{"MissingFields", {"", "  ", "7", "99999", "", "-8"}, {"", "1", " ", "0", "", "1"}},
        // Status channels are numbers too: not only 0 and 1, and -0 keeps its sign.
        StorageCase{"StatusBeyondBits", {"1", "2", "3"}, {"2", "-0.0", "0.5"}},
        StorageCase{"StatusPastInt32", {"1", "2"}, {"5000000000", "1"}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- ASCII lines and fields

struct AsciiCase {
    const char* name;
    QByteArray data;
    std::vector<double> analog; // a 0.5, b 1
    std::vector<double> times;
};

class ComtradeAsciiLines : public testing::TestWithParam<AsciiCase> {};

TEST_P(ComtradeAsciiLines, AreReadWhole)
{
    const AsciiCase& c = GetParam();
    const ComtradeRecording r = read(oneAndOne(), c.data);
    ASSERT_EQ(r.outcome, Outcome::Read) << r.stoppedLine;
    ASSERT_EQ(r.series.size(), 2u);
    EXPECT_EQ(values(*r.series[0]), c.analog);
    const std::vector<double> got = keys(*r.series[0]);
    ASSERT_EQ(got.size(), c.times.size());
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], c.times[i], 1e-12) << i;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ComtradeAsciiLines,
    testing::Values(AsciiCase{"LoneCR", "1,0,4,1\r2,1000,6,0\r3,2000,8,1\r", {3, 4, 5}, {0, 0.001, 0.002}},
                    AsciiCase{"LoneCRNoEnd", "1,0,4,1\r2,1000,6,0", {3, 4}, {0, 0.001}},
                    AsciiCase{"MixedEnds", "1,0,4,1\r\n2,1000,6,0\r3,2000,8,1\n", {3, 4, 5}, {0, 0.001, 0.002}},
                    AsciiCase{"TrailingComma", "1,0,4,1,\r\n2,1000,6,0,\r\n", {3, 4}, {0, 0.001}},
                    // A DOS end mark straight after the last record ends the file there.
                    AsciiCase{"EndMark", "1,0,4,1\r\n2,1000,6,0\x1a", {3, 4}, {0, 0.001}},
                    AsciiCase{"EndMarks", "1,0,4,1\n2,1000,6,0\x1a\x1a\x1a", {3, 4}, {0, 0.001}},
                    AsciiCase{"EndMarkThenLineEnd", "1,0,4,1\n2,1000,6,0\x1a\r\n", {3, 4}, {0, 0.001}},
                    // Wherever the mark stands, the record before it is whole and
                    // nothing after it is read.
                    AsciiCase{"EndMarkThenBlanks", "1,0,4,1\n2,1000,6,0\x1a   \r\n", {3, 4}, {0, 0.001}},
                    AsciiCase{"EndMarkThenBlanksAtTheEnd", "1,0,4,1\n2,1000,6,0 \x1a \t", {3, 4}, {0, 0.001}},
                    AsciiCase{"EndMarkStartsALine", "1,0,4,1\n\x1a" "2,1000,6,0\n3,2000,8,1\n", {3}, {0}},
                    AsciiCase{"EndMarkOnALineOfItsOwn", "1,0,4,1\r\n\x1a\r\n2,1000,6,0\r\n", {3}, {0}},
                    AsciiCase{"EndMarkBeforeMoreRecords", "1,0,4,1\n2,1000,6,0\x1a" "3,2000,8,1\n", {3, 4}, {0, 0.001}},
                    // Values and stamps with a decimal point or an exponent.
                    AsciiCase{"DecimalPoint", "1,0,4.5,1\n2,1000.5,-6.25,0\n3,2e3,1E1,1\n", {3.25, -2.125, 6},
                              {0, 0.0010005, 0.002}},
                    // A one-channel configuration takes one value: extra fields are ignored.
                    AsciiCase{"ExtraFields", "1,0,4,1,9,9,9\n2,1000,6,0,x,y\n", {3, 4}, {0, 0.001}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ComtradeReader, AsciiRecordOfMillionsOfFieldsMakesTheConfigurationsSeries)
{
    // One analog channel and one digital: two series, whatever the record holds.
    QByteArray record = "1,0,4,1";
    record.reserve(4'000'000 * 2 + 16);
    for (int k = 0; k < 4'000'000; ++k)
        record += ",7";
    const ComtradeRecording r = read(oneAndOne(), record + "\n2,1000,6,0\n");
    ASSERT_EQ(r.outcome, Outcome::Read);
    ASSERT_EQ(r.series.size(), 2u);
    EXPECT_EQ(values(*r.series[0]), (std::vector<double>{3, 4}));
}

TEST(ComtradeReader, AsciiRecordWithFewerValuesThanTheConfigurationStopsAtItsLine)
{
    const ComtradeRecording r = read(oneAndOne(), "1,0,4\n2,1000,6,0\n");
    EXPECT_EQ(r.outcome, Outcome::Stopped);
    EXPECT_EQ(r.stoppedLine, 1);
    ASSERT_EQ(r.series.size(), 2u);
    EXPECT_EQ(r.series[0]->size(), 0u);
}

// ---------------------------------------------------------------- record times

struct TimeCase {
    const char* name;
    QStringList rates;
    QStringList tail; // the lines after the file type line
    std::vector<uint32_t> stamps;
    std::vector<double> times;
    bool overruled = false; // the stamps left for the rate table
};

class ComtradeRecordTimes : public testing::TestWithParam<TimeCase> {};

TEST_P(ComtradeRecordTimes, ComeFromTheStampsOrTheRateTable)
{
    const TimeCase& c = GetParam();
    std::vector<std::pair<uint32_t, std::vector<uint16_t>>> records;
    for (uint32_t stamp : c.stamps)
        records.push_back({stamp, {0, 0}});
    const ComtradeRecording r = read(oneAndOne("BINARY", c.rates, c.tail), binaryRecords(records));
    ASSERT_EQ(r.outcome, Outcome::Read) << text(r.message);
    const std::vector<double> got = keys(*r.series[1]);
    ASSERT_EQ(got.size(), c.times.size());
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], c.times[i], 1e-12) << i;
    EXPECT_EQ(r.stampsOverruled, c.overruled);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ComtradeRecordTimes,
    testing::Values(TimeCase{"Stamps", {"1000,3"}, {}, {0, 1000, 3000}, {0, 0.001, 0.003}},
                    // 1999: the line after the file type multiplies the stamps.
                    TimeCase{"TimeMultiplier", {"1000,3"}, {"0.5"}, {0, 1000, 3000}, {0, 0.0005, 0.0015}},
                    TimeCase{"MultiplierNotPositive", {"1000,3"}, {"0"}, {0, 1000}, {0, 0.001}},
                    TimeCase{"MultiplierNotANumber", {"1000,3"}, {"-5h30,-5h30"}, {0, 1000}, {0, 0.001}},
                    TimeCase{"AllZero", {"2000,3"}, {}, {0, 0, 0}, {0, 0.0005, 0.001}, true},
                    TimeCase{"Missing", {"2000,3"}, {}, {0, 0xFFFFFFFF, 1000}, {0, 0.0005, 0.001}, true},
                    TimeCase{"AllMissing", {"2000,3"}, {}, {0xFFFFFFFF, 0xFFFFFFFF}, {0, 0.0005}},
                    // A repeated stamp within a period of the table is kept.
                    TimeCase{"Repeated", {"2000,4"}, {}, {100, 600, 600, 1600}, {0.0001, 0.0006, 0.0006, 0.0016}},
                    TimeCase{"RepeatedWithoutRates", {"0,4"}, {}, {0, 1000, 1000, 2000}, {0, 0.001, 0.001, 0.002}},
                    // A gap or a backward jump: the table from the first stamp on.
                    TimeCase{"Gap", {"2000,4"}, {}, {100, 600, 1100, 9000}, {0.0001, 0.0006, 0.0011, 0.0016}, true},
                    TimeCase{"BackwardJump", {"2000,4"}, {}, {0, 500, 0, 1500}, {0, 0.0005, 0.001, 0.0015}, true},
                    // Two rates: the second's period from the last sample of the first on.
                    TimeCase{"TwoRates", {"1000,2", "500,4"}, {}, {0, 0, 0, 0}, {0, 0.001, 0.003, 0.005}, true},
                    TimeCase{"TwoRatesStamped", {"1000,2", "500,4"}, {}, {0, 1000, 3000, 5000}, {0, 0.001, 0.003, 0.005}},
                    // Samples past the last line's end keep its rate.
                    TimeCase{"PastTheTable", {"1000,2"}, {}, {5, 5, 5}, {5e-6, 0.001005, 0.002005}, true},
                    TimeCase{"OneRecord", {"0,0"}, {}, {0}, {0}}),
    [](const auto& info) { return std::string(info.param.name); });

// Records past the last sample the rate table counts that do not go on as
// samples are none: a recorder's block padding, often zeros, whose numbers
// start again and whose stamps would go back.
struct CountedCase {
    const char* name;
    const char* type;
    QStringList rates;
    QByteArray data;
    std::vector<double> times;
};

class ComtradeCountedRecords : public testing::TestWithParam<CountedCase> {};

TEST_P(ComtradeCountedRecords, AreAllThatIsRead)
{
    const CountedCase& c = GetParam();
    const ComtradeRecording r = read(oneAndOne(c.type, c.rates), c.data);
    ASSERT_EQ(r.outcome, Outcome::Read) << text(r.message);
    EXPECT_FALSE(r.stampsOverruled);
    ASSERT_EQ(r.series.size(), 2u);
    for (const auto& s : r.series) {
        const std::vector<double> got = keys(*s);
        ASSERT_EQ(got.size(), c.times.size());
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], c.times[i], 1e-12) << i;
    }
    EXPECT_EQ(values(*r.series[0]), std::vector<double>(c.times.size(), 3.0));
}

const QByteArray paddedBinary =
    binaryRecords({{0, {4, 1}}, {1000, {4, 1}}, {2000, {4, 1}}}) + QByteArray(2 * 12, '\0');

INSTANTIATE_TEST_SUITE_P(
    Cases, ComtradeCountedRecords,
    testing::Values(CountedCase{"Binary", "BINARY", {"1000,3"}, paddedBinary, {0, 0.001, 0.002}},
                    // No rates, the stamps are the times: the line still counts the samples.
                    CountedCase{"BinaryStampsOnly", "BINARY", {"0,3"}, paddedBinary, {0, 0.001, 0.002}},
                    CountedCase{"TwoRates", "BINARY", {"1000,2", "1000,3"}, paddedBinary, {0, 0.001, 0.002}},
                    CountedCase{"Ascii", "ASCII", {"1000,2"}, "1,0,4,1\n2,1000,4,1\n0,0,0,0\n0,0,0,0\n", {0, 0.001}},
                    // What follows the counted records is not read at all.
                    CountedCase{"AsciiJunkAfter", "ASCII", {"1000,1"}, "1,0,4,1\n2,x,y\n", {0}},
                    // Fewer records than counted: those there are.
                    CountedCase{"FewerThanCounted", "ASCII", {"1000,100"}, "1,0,4,1\n2,1000,4,1\n", {0, 0.001}}),
    [](const auto& info) { return std::string(info.param.name); });

// Recorders in the field write an endsamp one short of the samples they
// hold, numbering them from 0 or from 1. The record past the count that
// goes on as a sample (its number continuing, its stamp not going back, not
// all zero) is read; one that does not is padding and ends the data,
// quietly.
QByteArray asciiSample(int number, int stamp, const char* value = "4,1")
{
    return QByteArray::number(number) + ',' + QByteArray::number(stamp) + ',' + value + '\n';
}

QByteArray binarySample(uint32_t number, uint32_t stamp, uint16_t analog = 4, uint16_t status = 1)
{
    QByteArray record = binaryRecords({{stamp, {analog, status}}});
    for (int i = 0; i < 4; ++i)
        record[i] = char((number >> (8 * i)) & 0xFF);
    return record;
}

// count samples numbered from first, stamped step microseconds apart from 0.
QByteArray samples(bool ascii, int first, int count, int step = 1000)
{
    QByteArray out;
    for (int k = 0; k < count; ++k)
        out += ascii ? asciiSample(first + k, k * step) : binarySample(uint32_t(first + k), uint32_t(k * step));
    return out;
}

struct PastCountCase {
    const char* name;
    bool ascii;
    const char* endsamp;
    QByteArray data;
    size_t records; // read
    bool overruled = false; // stamps all 0: the times come from the table
};

class ComtradePastTheCount : public testing::TestWithParam<PastCountCase> {};

TEST_P(ComtradePastTheCount, ReadsWhatGoesOnAsSamples)
{
    const PastCountCase& c = GetParam();
    const ComtradeRecording r =
        read(oneAndOne(c.ascii ? "ASCII" : "BINARY", {QStringLiteral("1000,") + c.endsamp}), c.data);
    ASSERT_EQ(r.outcome, Outcome::Read) << text(r.message) << " line " << r.stoppedLine;
    EXPECT_EQ(r.stampsOverruled, c.overruled);
    ASSERT_EQ(r.series.size(), 2u);
    for (const auto& s : r.series) {
        const std::vector<double> got = keys(*s);
        ASSERT_EQ(got.size(), c.records);
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], double(i) * 1e-3, 1e-12) << i;
    }
    EXPECT_EQ(values(*r.series[0]), std::vector<double>(c.records, 3.0));
    EXPECT_EQ(values(*r.series[1]), std::vector<double>(c.records, 1.0));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ComtradePastTheCount,
    testing::Values(
        // The two shapes recorders write: 0..4 and 1..5 with endsamp 4.
        PastCountCase{"AsciiFromZero", true, "4", samples(true, 0, 5), 5},
        PastCountCase{"AsciiFromOne", true, "4", samples(true, 1, 5), 5},
        PastCountCase{"BinaryFromZero", false, "4", samples(false, 0, 5), 5},
        PastCountCase{"BinaryFromOne", false, "4", samples(false, 1, 5), 5},
        // More than one past the count: the count stands (see ComtradeBeyondTheCount).
        PastCountCase{"AsciiFarPast", true, "2", samples(true, 1, 40), 2},
        // Padding after them: cut there, the samples kept.
        PastCountCase{"AsciiZeros", true, "4", samples(true, 1, 5) + "0,0,0,0\n0,0,0,0\n", 5},
        PastCountCase{"AsciiNumberRestarts", true, "4", samples(true, 1, 5) + asciiSample(1, 5000), 5},
        PastCountCase{"AsciiNumberSkips", true, "4", samples(true, 1, 5) + asciiSample(7, 5000), 5},
        PastCountCase{"AsciiStampGoesBack", true, "4", samples(true, 1, 5) + asciiSample(6, 3000), 5},
        // Stamps all 0 do not go back; a record of zeros after them is padding.
        PastCountCase{"AsciiStampsZero", true, "4", samples(true, 1, 5, 0), 5, true},
        PastCountCase{"AsciiAllZeroButTheNumber", true, "4", samples(true, 1, 5, 0) + asciiSample(6, 0, "0,0"), 5,
                      true},
        PastCountCase{"AsciiShortRecord", true, "4", samples(true, 1, 5) + "6,5000,4\n", 5},
        PastCountCase{"AsciiNotANumber", true, "4", samples(true, 1, 5) + "6,5000,x,1\n", 5},
        PastCountCase{"BinaryZeroBlock", false, "4", samples(false, 1, 5) + QByteArray(12 * 8, '\0'), 5},
        PastCountCase{"BinaryNumberRestarts", false, "4", samples(false, 0, 5) + binarySample(0, 5000), 5},
        PastCountCase{"BinaryStampGoesBack", false, "4", samples(false, 1, 5) + binarySample(6, 2000), 5},
        PastCountCase{"BinaryStampsZero", false, "4", samples(false, 0, 5, 0), 5, true},
        PastCountCase{"BinaryAllZeroButTheNumber", false, "4", samples(false, 1, 5, 0) + binarySample(6, 0, 0, 0), 5,
                      true},
        // The samples go on after the padding: still padding.
        PastCountCase{"BinarySamplesAfterPadding", false, "4",
                      samples(false, 1, 5) + QByteArray(12, '\0') + binarySample(7, 6000), 5}),
    [](const auto& info) { return std::string(info.param.name); });

// At most one record past the count is read. Where a second goes on as a
// sample too, the file is not a recorder's one-short count (an older,
// longer recording's tail, a wrong count): the count stands, the records
// past it are counted, and the user is told.
struct BeyondCase {
    const char* name;
    bool ascii;
    const char* endsamp;
    QByteArray data;
    size_t records; // read
    size_t beyond;  // told
};

class ComtradeBeyondTheCount : public testing::TestWithParam<BeyondCase> {};

TEST_P(ComtradeBeyondTheCount, ReadsAtMostOneRecordPastIt)
{
    const BeyondCase& c = GetParam();
    const ComtradeRecording r =
        read(oneAndOne(c.ascii ? "ASCII" : "BINARY", {QStringLiteral("1000,") + c.endsamp}), c.data);
    ASSERT_EQ(r.outcome, Outcome::Read) << text(r.message);
    ASSERT_EQ(r.series.size(), 2u);
    EXPECT_EQ(r.series[0]->size(), c.records);
    EXPECT_EQ(r.series[1]->size(), c.records);
    EXPECT_EQ(r.samples, c.records);
    EXPECT_EQ(r.countedSamples, size_t(QByteArray(c.endsamp).toULongLong()));
    EXPECT_EQ(r.recordsBeyond, c.beyond);
    EXPECT_EQ(r.missingSamples, 0u);
    if (c.records > 0)
        EXPECT_NEAR(r.series[0]->key(c.records - 1), double(c.records - 1) * 1e-3, 1e-12);
    EXPECT_EQ(text(comtradeDataWarning(r)),
              c.beyond == 0 ? std::string()
                            : "Файл конфигурации указывает отсчётов: " + std::string(c.endsamp)
                                  + ", а в файле данных после них ещё записей: " + std::to_string(c.beyond)
                                  + ". Они не прочитаны.");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ComtradeBeyondTheCount,
    testing::Values(
        // One short, numbered from 0 and from 1: read whole, nothing to tell.
        BeyondCase{"AsciiOneShortFromZero", true, "4", samples(true, 0, 5), 5, 0},
        BeyondCase{"AsciiOneShortFromOne", true, "4", samples(true, 1, 5), 5, 0},
        BeyondCase{"BinaryOneShortFromZero", false, "4", samples(false, 0, 5), 5, 0},
        BeyondCase{"BinaryOneShortFromOne", false, "4", samples(false, 1, 5), 5, 0},
        BeyondCase{"AsciiExact", true, "5", samples(true, 1, 5), 5, 0},
        BeyondCase{"BinaryExact", false, "5", samples(false, 1, 5), 5, 0},
        // One short, then padding: the padding is no record to tell of.
        BeyondCase{"BinaryOneShortPadded", false, "4", samples(false, 1, 5) + QByteArray(3 * 12, '\0'), 5, 0},
        // Two short and many short.
        BeyondCase{"AsciiTwoShort", true, "4", samples(true, 1, 6), 4, 2},
        BeyondCase{"AsciiTwoShortFromZero", true, "4", samples(true, 0, 6), 4, 2},
        BeyondCase{"BinaryTwoShort", false, "4", samples(false, 1, 6), 4, 2},
        BeyondCase{"BinaryTwoShortFromZero", false, "4", samples(false, 0, 6), 4, 2},
        BeyondCase{"AsciiManyShort", true, "3", samples(true, 1, 1000), 3, 997},
        BeyondCase{"BinaryManyShort", false, "3", samples(false, 1, 1000), 3, 997},
        // What lies past the count is counted up to the end of the records;
        // padding (zeros after the number) and lines that are no record
        // are not records.
        BeyondCase{"AsciiManyThenPadding", true, "3", samples(true, 1, 8) + "0,0,0,0\n0,0,0,0\nend\n9,8000,4,1\n",
                   3, 5},
        BeyondCase{"AsciiTwoThenZeroRecords", true, "3",
                   samples(true, 1, 5) + asciiSample(6, 0, "0,0") + asciiSample(7, 0, "0,0") + asciiSample(8, 0, "0,0"),
                   3, 2},
        BeyondCase{"AsciiManyThenTextWithCommas", true, "3", samples(true, 1, 8) + "end,of,file\n", 3, 5},
        BeyondCase{"AsciiManyThenEndMark", true, "3", samples(true, 1, 8) + "\x1a" + samples(true, 9, 5), 3, 5},
        BeyondCase{"BinaryManyThenPadding", false, "3", samples(false, 1, 8) + QByteArray(2 * 12, '\0'), 3, 5},
        BeyondCase{"BinaryTwoThenZeroRecords", false, "3",
                   samples(false, 1, 5) + binarySample(6, 0, 0, 0) + binarySample(7, 0, 0, 0) + binarySample(8, 0, 0, 0),
                   3, 2}),
    [](const auto& info) { return std::string(info.param.name); });

// Data that ends before the configuration's count is read as far as it
// goes, and the user is told how many samples of how many that is.
struct ShortDataCase {
    const char* name;
    bool ascii;
    QByteArray data;
    Outcome outcome;
    size_t records;
};

class ComtradeShortData : public testing::TestWithParam<ShortDataCase> {};

TEST_P(ComtradeShortData, TellsHowManySamplesOfHowMany)
{
    const ShortDataCase& c = GetParam();
    const ComtradeRecording r = read(oneAndOne(c.ascii ? "ASCII" : "BINARY", {"1000,5"}), c.data);
    ASSERT_EQ(r.outcome, c.outcome) << text(r.message);
    ASSERT_EQ(r.series.size(), 2u);
    EXPECT_EQ(r.series[0]->size(), c.records);
    EXPECT_EQ(r.samples, c.records);
    EXPECT_EQ(r.countedSamples, 5u);
    EXPECT_EQ(text(comtradeDataWarning(r)),
              "Прочитано отсчётов: " + std::to_string(c.records)
                  + " из 5. Файл данных кончается раньше, чем указано в файле конфигурации.");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ComtradeShortData,
    testing::Values(
        // An end mark where a record's line end should be.
        ShortDataCase{"AsciiEndMark", true, samples(true, 1, 2) + "3,2000,4,1\x1a" + samples(true, 4, 2), Outcome::Read,
                      3},
        // An end mark inside a record: the record before it is cut short.
        ShortDataCase{"AsciiEndMarkInsideARecord", true, samples(true, 1, 2) + "3,2000,4\x1a,1\n" + samples(true, 4, 2),
                      Outcome::Stopped, 2},
        ShortDataCase{"AsciiShortFile", true, samples(true, 1, 3), Outcome::Read, 3},
        ShortDataCase{"BinaryShortFile", false, samples(false, 1, 3), Outcome::Read, 3},
        ShortDataCase{"BinaryShortFileWithALastPart", false, samples(false, 1, 4) + QByteArray(5, '\x01'),
                      Outcome::Read, 4}),
    [](const auto& info) { return std::string(info.param.name); });

// A data file without a single record is refused, naming it: there is
// nothing to play. It is found so without reading it whole.
TEST(ComtradeReader, RefusesADataFileWithoutARecord)
{
    for (const auto& [type, data] : std::vector<std::pair<const char*, QByteArray>>{
             {"ASCII", ""},
             {"ASCII", "\r\n  \r\n"},
             {"ASCII", "\x1a"},
             {"ASCII", "end of data\n1,0,4,1\n"},
             {"ASCII", QByteArray(100000, '\0')},
             {"BINARY", ""}}) {
        SCOPED_TRACE(std::string(type) + " " + std::to_string(data.size()));
        const ComtradeRecording r = read(oneAndOne(type, {"1000,5"}), data);
        EXPECT_EQ(r.outcome, Outcome::Refused);
        EXPECT_EQ(text(r.message), "Файл данных " + text(QDir::toNativeSeparators("/r/rec.dat"))
                                       + " не содержит ни одной записи.");
        EXPECT_TRUE(r.series.empty());
        EXPECT_EQ(r.channels.size(), 2u);
    }
}

// The lines of a data file that is no text are never gathered whole: a
// line is handed over cut at the longest a record can be, and the lines end
// there.
TEST(AsciiDataLines, CutALineLongerThanAnyRecordAndEndThere)
{
    // Zero bytes without end, counted as they are read.
    class Zeros : public RecordingData {
    public:
        qint64 size() const override { return qint64(3) << 30; }
        qint64 read(qint64 offset, char* to, qint64 count) const override
        {
            count = std::clamp<qint64>(size() - offset, 0, count);
            std::memset(to, 0, size_t(count));
            taken += count;
            return count;
        }
        mutable qint64 taken = 0;
    } zeros;
    AsciiDataLines lines(zeros);
    AsciiDataLines::Line line;
    ASSERT_TRUE(lines.next(line));
    EXPECT_TRUE(line.cut);
    EXPECT_EQ(size_t(line.end - line.begin), AsciiDataLines::MaxLineBytes);
    EXPECT_FALSE(lines.next(line));
    EXPECT_EQ(zeros.taken, qint64(AsciiDataLines::MaxLineBytes));
}

// Lines end at LF, CR LF and a lone CR wherever the blocks the data is
// read in end: a CR last in one block and its LF first in the next are one
// line end; a CR last in a block without an LF after it is one too.
TEST(AsciiDataLines, EndWhereverTheBlocksEnd)
{
    for (const QByteArray& straddling : {QByteArray("\r\n"), QByteArray("\r")}) {
        SCOPED_TRACE(straddling.size());
        QByteArray text;
        std::vector<QByteArray> expected;
        const auto add = [&](const QByteArray& line, const QByteArray& end) {
            text += line + end;
            expected.push_back(line);
        };
        const char* ends[] = {"\n", "\r\n", "\r"};
        for (int k = 0; text.size() < qsizetype(AsciiDataLines::BlockBytes) - 200; ++k)
            add(QByteArray::number(k) + QByteArray(k % 97, 'x'), ends[k % 3]);
        // The next line's CR last in the first block.
        add(QByteArray(qsizetype(AsciiDataLines::BlockBytes) - 1 - text.size(), 'y'), straddling);
        ASSERT_EQ(text[qsizetype(AsciiDataLines::BlockBytes) - 1], '\r');
        for (int k = 0; k < 100000; ++k)
            add(QByteArray::number(k) + QByteArray(k % 89, 'z'), ends[k % 3]);
        const BytesRecordingData data(text);
        AsciiDataLines lines(data);
        AsciiDataLines::Line line;
        size_t n = 0;
        while (lines.next(line)) {
            ASSERT_LT(n, expected.size());
            ASSERT_FALSE(line.cut);
            ASSERT_EQ(QByteArray(line.begin, qsizetype(line.end - line.begin)), expected[n]) << n;
            ++n;
        }
        EXPECT_EQ(n, expected.size());
    }
}

// The 2013 revision stamps in nanoseconds when the start date carries them
// (ss.sssssssss), in microseconds otherwise; the time multiplier applies on
// top. Earlier revisions stamp in microseconds.
struct StampUnitCase {
    const char* name;
    const char* revision;
    const char* start; // the start date line
    const char* type;
    QStringList rates;
    QStringList tail;
    std::vector<double> times;
};

class ComtradeStampUnit : public testing::TestWithParam<StampUnitCase> {};

TEST_P(ComtradeStampUnit, FollowsTheStartDatesPrecision)
{
    const StampUnitCase& c = GetParam();
    QByteArray cfg = oneAndOne(c.type, c.rates, c.tail);
    cfg.replace("Station,Device,1999", QByteArray("Station,Device,") + c.revision);
    cfg.replace("01/01/2020,00:00:00.000000\r\n01/01/2020", QByteArray(c.start) + "\r\n01/01/2020");
    const bool ascii = QByteArray(c.type) == "ASCII";
    const QByteArray data = ascii ? QByteArray("1,0,4,1\n2,1000000,4,1\n3,2000000,4,1\n")
                                  : binaryRecords({{0, {4, 1}}, {1000000, {4, 1}}, {2000000, {4, 1}}});
    const ComtradeRecording r = read(cfg, data);
    ASSERT_EQ(r.outcome, Outcome::Read) << text(r.message);
    EXPECT_FALSE(r.stampsOverruled);
    const std::vector<double> got = keys(*r.series[0]);
    ASSERT_EQ(got.size(), c.times.size());
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], c.times[i], 1e-12) << i;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ComtradeStampUnit,
    testing::Values(
        StampUnitCase{"Nanoseconds", "2013", "01/01/2020,00:00:00.000000000", "ASCII", {"0,3"}, {}, {0, 0.001, 0.002}},
        StampUnitCase{"NanosecondsBinary", "2013", "01/01/2020,00:00:00.000000000", "BINARY", {"0,3"}, {},
                      {0, 0.001, 0.002}},
        StampUnitCase{"NanosecondsMultiplied", "2013", "01/01/2020,00:00:00.123456789", "BINARY", {"0,3"}, {"2"},
                      {0, 0.002, 0.004}},
        // With a table the stamps in their own unit agree with it.
        StampUnitCase{"NanosecondsWithRates", "2013", "01/01/2020,00:00:00.000000000", "ASCII", {"1000,3"}, {},
                      {0, 0.001, 0.002}},
        StampUnitCase{"Microseconds", "2013", "01/01/2020,00:00:00.000000", "ASCII", {"0,3"}, {}, {0, 1, 2}},
        StampUnitCase{"Revision1999", "1999", "01/01/2020,00:00:00.000000000", "BINARY", {"0,3"}, {}, {0, 1, 2}}),
    [](const auto& info) { return std::string(info.param.name); });

// A 1991 file (no revision year) has no time multiplier: a stray line after
// its file type line leaves the stamps as they are.
TEST(ComtradeReader, StrayLineAfterThe1991FileTypeIsNoMultiplier)
{
    QByteArray cfg = oneAndOne("ASCII", {"1000,3"}, {"0.5"});
    const QByteArray data = "1,0,4,1\n2,1000,6,0\n3,3000,8,1\n";
    EXPECT_EQ(keys(*read(cfg, data).series[0]), (std::vector<double>{0, 0.0005, 0.0015}));
    cfg.replace("Station,Device,1999", "Station,Device");
    EXPECT_EQ(keys(*read(cfg, data).series[0]), (std::vector<double>{0, 0.001, 0.003}));
    cfg.replace("Station,Device", "Station,Device,1991");
    EXPECT_EQ(keys(*read(cfg, data).series[0]), (std::vector<double>{0, 0.001, 0.003}));
}

TEST(ComtradeReader, EmptyAsciiStampsTakeTheRateTable)
{
    const ComtradeRecording r = read(oneAndOne("ASCII", {"4000,3"}), "1,,4,1\n2,,6,0\n3,,8,1\n");
    ASSERT_EQ(r.outcome, Outcome::Read);
    EXPECT_EQ(keys(*r.series[0]), (std::vector<double>{0, 0.00025, 0.0005}));
}

TEST(ComtradeReader, RefusesARecordingWithoutATimeBase)
{
    // A rate so small or so large that the times overflow or stand still is no time base either.
    for (const QStringList& rates : {QStringList{"0,3"}, QStringList{}, QStringList{"x,3"}, QStringList{"-10,3"},
                                     QStringList{"1e-310,3"}, QStringList{"1,2", "1e300,3"}}) {
        SCOPED_TRACE(text(rates.join('|')));
        const ComtradeRecording r = read(oneAndOne("BINARY", rates), binaryRecords({{0, {0, 0}}, {0, {0, 0}}, {0, {0, 0}}}));
        EXPECT_EQ(r.outcome, Outcome::Refused);
        EXPECT_EQ(text(r.message),
                  "В записи нет шкалы времени: метки времени не возрастают, а частоты дискретизации не заданы.");
        EXPECT_TRUE(r.series.empty());
        EXPECT_EQ(r.channels.size(), 2u);
    }
    // Without a table, stamps that go back, or never advance, are no time base either.
    for (const std::vector<std::pair<uint32_t, std::vector<uint16_t>>>& records :
         {std::vector<std::pair<uint32_t, std::vector<uint16_t>>>{{0, {0, 0}}, {1000, {0, 0}}, {500, {0, 0}}},
          std::vector<std::pair<uint32_t, std::vector<uint16_t>>>{{7, {0, 0}}, {7, {0, 0}}}}) {
        const ComtradeRecording r = read(oneAndOne("BINARY", {"0,0"}), binaryRecords(records));
        EXPECT_EQ(r.outcome, Outcome::Refused);
    }
}

// A repeated stamp makes two points at one time: the playback resamples
// across it without a step of zero.
TEST(ComtradeReader, RepeatedStampsPlayWithoutAZeroStep)
{
    std::vector<std::pair<uint32_t, std::vector<uint16_t>>> records;
    for (uint32_t k = 0; k < 40; ++k)
        records.push_back({k == 20 ? 19 * 500 : k * 500, {uint16_t(k), 0}});
    const ComtradeRecording r = read(oneAndOne("BINARY", {"0,0"}), binaryRecords(records));
    ASSERT_EQ(r.outcome, Outcome::Read) << text(r.message);
    PlaybackSettings settings;
    settings.limit = 1000;
    const PlaybackBuild build = buildPlaybackSeries(*r.series[0], settings);
    const ChannelSeries& s = build.series;
    ASSERT_GT(s.setPoints(), 150u);
    for (size_t i = 0; i < s.setPoints(); ++i)
        ASSERT_TRUE(std::isfinite((*s.setCurve)[i])) << i;
}

// ---------------------------------------------------------------- recorded series

TEST(RecordedSeries, FindsKeysWithTheShiftAndRangesOverAnySpan)
{
    auto times = std::make_shared<std::vector<double>>();
    std::vector<double> v;
    for (int i = 0; i < 1000; ++i) {
        times->push_back(i * 0.001);
        v.push_back(std::sin(i * 0.05) * 100.0);
    }
    const RecordedSeries s(times, 0.0005, v);
    EXPECT_EQ(s.lowerBound(-1.0), 0u);
    EXPECT_EQ(s.lowerBound(0.0005), 0u);
    EXPECT_EQ(s.lowerBound(0.0006), 1u);
    EXPECT_EQ(s.lowerBound(0.5), 500u);
    EXPECT_EQ(s.lowerBound(2.0), 1000u);
    for (const auto& [first, last] : {std::pair<size_t, size_t>{0, 1000}, {3, 70}, {63, 65}, {100, 900}, {999, 1000}}) {
        double lo = 0, hi = 0;
        s.valueRange(first, last, lo, hi);
        EXPECT_EQ(lo, *std::min_element(v.begin() + long(first), v.begin() + long(last)));
        EXPECT_EQ(hi, *std::max_element(v.begin() + long(first), v.begin() + long(last)));
    }
    double lo = 0, hi = 0;
    s.valueRange(5, 5, lo, hi);
    EXPECT_TRUE(std::isnan(lo) && std::isnan(hi));
}

// ---------------------------------------------------------------- files

// Whether a configuration's revision marks a missing analog sample 99999
// (1999 on): the third field of its first line.
bool revisionMissing(const QByteArray& cfg)
{
    const QList<QByteArray> first = cfg.left(cfg.indexOf('\n')).split(',');
    return first.size() >= 3 && first[2].trimmed().left(4).toInt() >= 1999;
}

class ComtradeFiles : public testing::Test {
protected:
    QString path(const QString& name) const { return dir_.filePath(name); }
    void write(const QString& name, const QByteArray& bytes) { ASSERT_TRUE(writeFileBytes(path(name), bytes)); }
    QTemporaryDir dir_;
};

TEST_F(ComtradeFiles, MissingConfigurationReadsNothing)
{
    const ComtradeRecording r = readComtrade(path("none.cfg"));
    EXPECT_EQ(r.outcome, Outcome::NoConfiguration);
    EXPECT_FALSE(r.StationName);
}

TEST_F(ComtradeFiles, MissingDataFileKeepsTheConfiguration)
{
    write("rec.cfg", oneAndOne());
    const ComtradeRecording r = readComtrade(path("rec.cfg"));
    EXPECT_EQ(r.outcome, Outcome::NoDataFile);
    EXPECT_EQ(r.channels.size(), 2u);
    EXPECT_EQ(text(r.dataPath), text(path("rec.dat")));
    EXPECT_EQ(text(r.chartTitle), "");
}

TEST_F(ComtradeFiles, DataFileIsFoundWhateverTheCaseOfItsExtension)
{
    for (const char* extension : {".DAT", ".Dat"}) {
        SCOPED_TRACE(extension);
        const QString data = QStringLiteral("rec") + extension;
        write("rec.CFG", oneAndOne());
        write(data, "1,0,4,1\n");
        const ComtradeRecording r = readComtrade(path("rec.CFG"));
        EXPECT_EQ(r.outcome, Outcome::Read);
        EXPECT_EQ(text(r.chartTitle), text(path(data)) + " (ASCII)");
        ASSERT_EQ(r.series.size(), 2u);
        QFile::remove(path(data));
    }
}

// Recordings copied from Windows may name the data file in other letters
// than the configuration: the exact name first, then the same name in any
// letter case, the first of them in sorted order.
TEST_F(ComtradeFiles, DataFileIsFoundWhateverTheCaseOfItsName)
{
    write("Fault1.cfg", oneAndOne());
    write("fault1.dat", "1,0,8,1\n");
    ComtradeRecording r = readComtrade(path("Fault1.cfg"));
    ASSERT_EQ(r.outcome, Outcome::Read) << text(r.message);
    EXPECT_EQ(text(r.chartTitle), text(path("fault1.dat")) + " (ASCII)");
    EXPECT_EQ(r.series[0]->value(0), 5.0);

    write("FAULT1.DAT", "1,0,4,1\n");
    r = readComtrade(path("Fault1.cfg"));
    EXPECT_EQ(text(r.dataPath), text(path("FAULT1.DAT")));
    ASSERT_EQ(r.series.size(), 2u);
    EXPECT_EQ(r.series[0]->value(0), 3.0);

    write("Fault1.DAT", "1,0,6,1\n");
    EXPECT_EQ(text(readComtrade(path("Fault1.cfg")).dataPath), text(path("Fault1.DAT")));
    write("Fault1.dat", "1,0,6,1\n");
    EXPECT_EQ(text(readComtrade(path("Fault1.cfg")).dataPath), text(path("Fault1.dat")));
}

TEST_F(ComtradeFiles, LowerCaseDataFileIsTakenFirst)
{
    write("rec.cfg", oneAndOne());
    write("rec.DAT", "1,0,4,1\n");
    write("rec.dat", "1,0,6,1\n");
    write("Rec.dat", "1,0,8,1\n");
    const ComtradeRecording r = readComtrade(path("rec.cfg"));
    ASSERT_EQ(r.series.size(), 2u);
    EXPECT_EQ(r.series[0]->value(0), 4.0); // 0.5 x 6 + 1
}

// What is no regular file under a recording's names (a FIFO would hold the
// open for ever, a device never ends) is refused at once with a message that
// names it; the configuration stays shown when only its data is refused.
TEST_F(ComtradeFiles, WhatIsNoFileIsRefusedAtOnceAndNamed)
{
    const auto fifo = [this](const QString& name) {
        ASSERT_EQ(::mkfifo(QFile::encodeName(path(name)).constData(), 0600), 0) << text(name);
    };
    const struct {
        const char* name;
        std::function<void()> make;
        const char* opened; // what the reader is given
        const char* refused; // what the message names
        bool configuration;  // read before the refusal
    } cases[] = {
        {"ConfigurationFifo", [&] { fifo("a.cfg"); }, "a.cfg", "a.cfg", false},
        {"DataFifo", [&] { write("b.cfg", oneAndOne()); fifo("b.dat"); }, "b.cfg", "b.dat", true},
        {"DataIsADevice",
         [&] {
             write("d.cfg", oneAndOne("BINARY"));
             ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), path("d.dat")));
         },
         "d.cfg", "d.dat", true},
        {"DataIsAFolder", [&] { write("e.cfg", oneAndOne()); ASSERT_TRUE(QDir(dir_.path()).mkdir("e.dat")); }, "e.cfg",
         "e.dat", true},
        {"SingleFileFifo", [&] { fifo("f.cff"); }, "f.cff", "f.cff", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.make();
        ComtradeRecording r;
        {
            Watchdog watchdog("reading a recording that is no file", std::chrono::seconds(20));
            r = readComtrade(path(c.opened));
        }
        EXPECT_EQ(r.outcome, Outcome::Refused);
        EXPECT_TRUE(r.series.empty());
        EXPECT_EQ(r.channels.size(), c.configuration ? 2u : 0u);
        EXPECT_TRUE(r.message.contains(path(c.refused), Qt::CaseInsensitive)) << text(r.message);
        EXPECT_TRUE(r.message.contains(FileReasonTexts().NotRegularFile)) << text(r.message);
        // The reason's own period ends the message.
        EXPECT_TRUE(r.message.endsWith(u'.') && !r.message.endsWith(QStringLiteral(".."))) << text(r.message);
    }
}

// A file that is there and cannot be read is refused with its name and the
// system's reason, whichever of the two it is.
TEST_F(ComtradeFiles, AnUnreadableFileIsRefusedWithItsNameAndWhy)
{
    ASSERT_TRUE(ReadAsNobody::openToEveryone(dir_.path()));
    for (const char* locked : {"rec.cfg", "rec.dat"}) {
        SCOPED_TRACE(locked);
        write("rec.cfg", oneAndOne());
        write("rec.dat", samples(true, 1, 5));
        ASSERT_TRUE(ReadAsNobody::lock(path(locked)));
        ComtradeRecording r;
        {
            const ReadAsNobody nobody;
            if (!nobody.effective())
                GTEST_SKIP() << "the tests cannot give up root's rights here";
            r = readComtrade(path("rec.cfg"));
        }
        EXPECT_EQ(r.outcome, Outcome::Refused);
        // The reason ends with its own period, which ends the message.
        EXPECT_EQ(text(r.message), "Файл " + text(QDir::toNativeSeparators(path(locked))) + " не прочитан: "
                                       + text(fileErrorText(EACCES)));
        EXPECT_TRUE(r.series.empty());
        // The configuration is shown where only the data was refused.
        EXPECT_EQ(r.channels.size(), QByteArray(locked) == "rec.dat" ? 2u : 0u);
        QFile::remove(path(locked));
    }
}

// A longer recording overwritten in place without truncation keeps the
// older one's tail, whose records go on as samples: they are not read, and
// the user is told how many there are.
TEST_F(ComtradeFiles, AnOlderRecordingsTailIsNotRead)
{
    for (const bool ascii : {true, false}) {
        SCOPED_TRACE(ascii ? "ASCII" : "BINARY");
        write("rec.cfg", oneAndOne(ascii ? "ASCII" : "BINARY", {"1000,5"}));
        write("rec.dat", samples(ascii, 1, 8));
        // The newer one: five samples of another value, written over it.
        QByteArray newer;
        for (int k = 0; k < 5; ++k)
            newer += ascii ? asciiSample(k + 1, k * 1000, "6,0") : binarySample(uint32_t(k + 1), uint32_t(k * 1000), 6, 0);
        QFile file(path("rec.dat"));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_EQ(file.write(newer), newer.size());
        file.close();

        const ComtradeRecording r = readComtrade(path("rec.cfg"));
        ASSERT_EQ(r.outcome, Outcome::Read) << text(r.message);
        ASSERT_EQ(r.series.size(), 2u);
        EXPECT_EQ(values(*r.series[0]), std::vector<double>(5, 4.0)); // 0.5 x 6 + 1
        EXPECT_EQ(values(*r.series[1]), std::vector<double>(5, 0.0));
        EXPECT_EQ(r.recordsBeyond, 3u);
        EXPECT_EQ(text(comtradeDataWarning(r)),
                  "Файл конфигурации указывает отсчётов: 5, а в файле данных после них ещё записей: 3. Они не "
                  "прочитаны.");
    }
}

// A data file of gigabytes of zero bytes holds no record: it is refused,
// and at once, having read at most the longest line a record can be.
TEST_F(ComtradeFiles, AHugeFileOfZeroBytesIsRefusedWithoutReadingItWhole)
{
    for (const char* type : {"ASCII", "BINARY"}) {
        SCOPED_TRACE(type);
        write("zeros.cfg", oneAndOne(type, {"1000,1000"}));
        QFile data(path("zeros.dat"));
        ASSERT_TRUE(data.open(QIODevice::WriteOnly));
        ASSERT_TRUE(data.resize(qint64(3) << 30)); // holes: no disk space taken
        data.close();
        const qint64 before = bytesReadSoFar();
        const ComtradeRecording r = readComtrade(path("zeros.cfg"));
        const qint64 read = bytesReadSoFar() - before;
        if (QByteArray(type) == "ASCII") {
            EXPECT_EQ(r.outcome, Outcome::Refused);
            EXPECT_EQ(text(r.message), "Файл данных " + text(QDir::toNativeSeparators(path("zeros.dat")))
                                           + " не содержит ни одной записи.");
        } else {
            // Zero bytes make BINARY records of zeros: the counted ones are
            // read, and no more.
            EXPECT_EQ(r.outcome, Outcome::Read) << text(r.message);
            EXPECT_EQ(r.samples, 1000u);
        }
        EXPECT_LE(read, qint64(AsciiDataLines::MaxLineBytes) + (qint64(1) << 20));
        QFile::remove(path("zeros.dat"));
    }
}

// Real recordings with the endsamp one short that recorders in the field
// write, with the sample numbers they carry (from 1) and renumbered from 0:
// read whole, as with their own rate line. With a recorder's block of zeros
// after them: cut there.
struct OneShortCase {
    const char* file;
    const char* rateLine; // as the file gives it
    const char* oneShort; // the same with endsamp one less
    int recordSize;       // BINARY; 0: ASCII
};

// The data with its samples numbered from 0.
QByteArray numberedFromZero(const QByteArray& data, int recordSize)
{
    QByteArray out = data;
    if (recordSize > 0) {
        for (qsizetype k = 0; (k + 1) * recordSize <= out.size(); ++k)
            for (int i = 0; i < 4; ++i)
                out[k * recordSize + i] = char((k >> (8 * i)) & 0xFF);
        return out;
    }
    out.clear();
    qsizetype k = 0;
    for (const QByteArray& line : data.split('\n'))
        if (!line.isEmpty())
            out += QByteArray::number(k++) + line.mid(line.indexOf(',')) + '\n';
    return out;
}

class ComtradeRealOneShort : public ComtradeFiles, public testing::WithParamInterface<OneShortCase> {};

TEST_P(ComtradeRealOneShort, IsReadWholeAndItsPaddingCut)
{
    const OneShortCase& c = GetParam();
    const QString source = QStringLiteral(KELVARY_COMTRADE_DIR "/") + c.file;
    const ComtradeRecording whole = readComtrade(source);
    ASSERT_EQ(whole.outcome, Outcome::Read) << text(whole.message);
    QByteArray cfg = readFileBytes(source);
    ASSERT_EQ(cfg.count(c.rateLine), 1);
    cfg.replace(c.rateLine, c.oneShort);
    const QByteArray data = readFileBytes(whole.dataPath);
    // Four records of zeros: the stamp and every value.
    const QByteArray zeroLine = "0,0" + QByteArray(",0").repeated(qsizetype(whole.series.size())) + "\r\n";
    const QByteArray zeros = c.recordSize > 0 ? QByteArray(4 * c.recordSize, '\0') : zeroLine.repeated(4);
    write("rec.cfg", cfg);
    for (const bool fromZero : {false, true})
        for (const bool padded : {false, true}) {
            SCOPED_TRACE(std::string(fromZero ? "from 0" : "from 1") + (padded ? ", padded" : ""));
            const QByteArray samples = fromZero ? numberedFromZero(data, c.recordSize) : data;
            write("rec.dat", samples + (padded ? zeros : QByteArray()));
            const ComtradeRecording r = readComtrade(path("rec.cfg"));
            ASSERT_EQ(r.outcome, Outcome::Read) << text(r.message);
            ASSERT_EQ(r.series.size(), whole.series.size());
            EXPECT_EQ(r.stampsOverruled, whole.stampsOverruled);
            for (size_t s = 0; s < r.series.size(); ++s) {
                ASSERT_EQ(r.series[s]->size(), whole.series[s]->size()) << s;
                const size_t last = whole.series[s]->size() - 1;
                EXPECT_EQ(r.series[s]->key(last), whole.series[s]->key(last)) << s;
                EXPECT_EQ(r.series[s]->value(last), whole.series[s]->value(last)) << s;
            }
        }
}

INSTANTIATE_TEST_SUITE_P(
    Files, ComtradeRealOneShort,
    testing::Values(OneShortCase{"COMTRADE.jl/1999-ascii-pq.cfg", "7678.4833984375,3584", "7678.4833984375,3583", 0},
                    OneShortCase{"COMTRADE.jl/1991-ascii-sel.cfg", "960,480", "960,479", 0},
                    OneShortCase{"COMTRADE.jl/1999-binary-hif-sel.cfg", "0,20700", "0,20699", 8 + 2 * 18 + 2 * 3},
                    OneShortCase{"Wisp.Comtrade/3.cfg", "0,  1360", "0,  1359", 8 + 2 * 24 + 2 * 4}),
    [](const auto& info) { return "File" + std::to_string(info.index); });

// The 2013 single file: the configuration, then the data, each after its
// section line.
struct CffCase {
    const char* name;
    QByteArray file;
    Outcome outcome;
    std::vector<double> analog; // a 0.5, b 1
};

class ComtradeCffFile : public ComtradeFiles, public testing::WithParamInterface<CffCase> {};

TEST_P(ComtradeCffFile, ReadsItsSections)
{
    const CffCase& c = GetParam();
    write("rec.CFF", c.file);
    const ComtradeRecording r = readComtrade(path("rec.CFF"));
    ASSERT_EQ(r.outcome, c.outcome) << text(r.message);
    ASSERT_EQ(r.channels.size(), 2u);
    EXPECT_EQ(text(*r.StationName), "Station");
    if (c.outcome == Outcome::Read) {
        ASSERT_EQ(r.series.size(), 2u);
        EXPECT_EQ(values(*r.series[0]), c.analog);
        EXPECT_EQ(text(r.chartTitle), text(path("rec.CFF")) + " (" + text(*r.fileTypeLine) + ")");
    }
}

QByteArray cff(const QString& type, const QByteArray& datHeader, const QByteArray& data, const QByteArray& end = "")
{
    return "--- file type: CFG ---\r\n" + oneAndOne(type) + "--- file type: INF ---\r\n[Public]\r\n"
           + "--- file type: HDR ---\r\nA fault on line 1\r\n" + datHeader + "\r\n" + data + end;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ComtradeCffFile,
    testing::Values(
        CffCase{"Ascii", cff("ASCII", "--- file type: DAT ASCII ---", "1,0,4,1\r\n2,1000,6,0\r\n"), Outcome::Read, {3, 4}},
        // BINARY data may hold a line of dashes; the header's byte count ends it.
        CffCase{"Binary", cff("BINARY", "--- file type: DAT BINARY: 24 ---", binaryRecords({{0, {4, 1}}, {1000, {6, 0}}}),
                              "\x1a\x1a"),
                Outcome::Read, {3, 4}},
        CffCase{"BinaryLowerCase",
                cff("BINARY", "--- File Type: dat binary : 12 ---", binaryRecords({{0, {0x2d2d, 0x2d2d}}}), "---\r\n"),
                Outcome::Read, {0.5 * 0x2d2d + 1}},
        CffCase{"NoDataSection", cff("ASCII", "", ""), Outcome::NoDataFile, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The texts before the data may be of any length: the data after them is
// read. A configuration larger than any is refused, saying why.
TEST_F(ComtradeFiles, CffDataAfterTextsOfAnyLengthIsRead)
{
    // Past where a first look at the file's start would end, and a line
    // longer than any section header.
    QByteArray texts(qsizetype(40) << 20, 'x');
    for (qsizetype at = 1000; at < texts.size(); at += 1000)
        texts[at] = '\n';
    write("long.cff", "--- file type: CFG ---\r\n" + oneAndOne() + "--- file type: HDR ---\r\n" + texts
                          + "\n--- file type: DAT ASCII ---\r\n1,0,4,1\r\n2,1000,6,0\r\n3,2000,8,0\r\n");
    const ComtradeRecording r = readComtrade(path("long.cff"));
    ASSERT_EQ(r.outcome, Outcome::Read) << text(r.message);
    ASSERT_EQ(r.series.size(), 2u);
    EXPECT_EQ(values(*r.series[0]), (std::vector<double>{3, 4, 5}));

    QByteArray channels;
    while (channels.size() <= MaxConfigurationBytes)
        channels += "1,U,A,,kV,0.5,1,0,-32767,32767,1,1,P\r\n";
    write("huge.cff", "--- file type: CFG ---\r\nStation,Device,1999\r\n" + channels
                          + "--- file type: DAT ASCII ---\r\n1,0,4\r\n");
    const ComtradeRecording huge = readComtrade(path("huge.cff"));
    EXPECT_EQ(huge.outcome, Outcome::Refused);
    EXPECT_TRUE(huge.message.contains(path("huge.cff"))) << text(huge.message);
    EXPECT_TRUE(huge.message.contains(FileReasonTexts().FileTooLarge.chopped(1))) << text(huge.message);
}

// ---------------------------------------------------------------- real recordings

struct ScaledValue {
    size_t series, index;
    double expected; // worked out by hand from the raw value: a x v + b
};

struct RealCase {
    const char* file;
    const char* station;
    const char* id;
    int total, analog, digital;
    size_t channel; // a channel whose name and units are checked
    const char* channelId;
    const char* units;
    size_t samples;
    double firstTime, lastTime;
    std::vector<ScaledValue> values;
};

class ComtradeRealRecording : public testing::TestWithParam<RealCase> {};

TEST_P(ComtradeRealRecording, Opens)
{
    const RealCase& c = GetParam();
    const ComtradeRecording r = readComtrade(QStringLiteral(KELVARY_COMTRADE_DIR "/") + c.file);
    ASSERT_EQ(r.outcome, Outcome::Read) << text(r.message);
    EXPECT_EQ(text(*r.StationName), c.station);
    EXPECT_EQ(text(*r.StationId), c.id);
    EXPECT_EQ(*r.ChannelCount, c.total);
    EXPECT_EQ(*r.AnalogCount, c.analog);
    EXPECT_EQ(*r.DigitalCount, c.digital);
    ASSERT_EQ(r.channels.size(), size_t(c.total));
    for (size_t i = 0; i < r.channels.size(); ++i)
        EXPECT_EQ(r.channels[i].Kind, i < size_t(c.analog) ? 0 : 1) << i;
    EXPECT_EQ(text(r.channels[c.channel].Id), c.channelId);
    EXPECT_EQ(text(r.channels[c.channel].Units), c.units);
    ASSERT_EQ(r.series.size(), size_t(c.total));
    for (const auto& s : r.series)
        ASSERT_EQ(s->size(), c.samples);
    EXPECT_NEAR(r.series[0]->key(0), c.firstTime, 1e-9);
    EXPECT_NEAR(r.series[0]->key(c.samples - 1), c.lastTime, 1e-9);
    for (const ScaledValue& v : c.values)
        EXPECT_NEAR(r.series[v.series]->value(v.index), v.expected, 1e-9 * std::max(1.0, std::abs(v.expected)))
            << "series " << v.series << " point " << v.index;
}

INSTANTIATE_TEST_SUITE_P(
    Files, ComtradeRealRecording,
    testing::Values(
        // 2013 ASCII. IA of record 1: raw -83; 0.1138916015625 x -83 + 0.05694580078125
        // = -9.4530029296875 + 0.05694580078125 = -9.39605712890625. IB of
        // record 40: raw 41; 4.6695556640625 + 0.05694580078125 = 4.72650146484375.
        // 51A (series 4) of record 40 is 1.
        RealCase{"python-comtrade/sample_ascii.cfg", "SMARTSTATION", "IED123,2013", 8, 4, 4, 0, "IA", "A", 40, 0.0725,
                 0.105, {{0, 0, -9.39605712890625}, {1, 39, 4.72650146484375}, {4, 39, 1}, {6, 39, 0}}},
        // The same with a UTF-8 station name.
        RealCase{"python-comtrade/sample_ascii_utf-8.cfg",
                 "SMARTSTATION testing text encoding: hgvcj터파크387", "IED123,2013", 8, 4, 4, 7, "51N", "", 40, 0.0725,
                 0.105, {{0, 0, -9.39605712890625}}},
        // CR LF lines and end-of-file marks after the last header line.
        RealCase{"python-comtrade/sample_sub_char.cfg", "SMARTSTATION", "IED123,2013", 8, 4, 4, 3, "3I0", "A", 40,
                 0.0725, 0.105, {{0, 0, -9.39605712890625}}},
        // 1999 BINARY, every stamp 0: times from 15360 Hz, the 5th at 4 / 15360 s.
        // VA of record 1: raw 0x9E6D = -24979; 0.000361849 x -24979 = -9.038626171.
        RealCase{"python-comtrade/sample_bin.cfg", "station", "equipment,1999", 20, 4, 16, 1, "VB", "kV", 5, 0,
                 4.0 / 15360, {{0, 0, -9.038626171}}},
        // 2013 BINARY in ISO 8859-1, shown as code page 1251. The time multiplier
        // 0.00756699591875076 scales the last stamp 4294967 to 0.0324999978 s.
        // IA of record 1: raw 0xC2CF = -15665; 0.000832454560204436 x -15665
        // + 3.64453125 = -13.04040068560249 + 3.64453125 = -9.39586943560249.
        RealCase{"python-comtrade/sample_iso8859-1_bin.cfg", "Esta\u0437\u0433o de Medi\u0437\u0433o",
                 "Oscil\u0443grafo,2013", 8, 4, 4, 0, "IA", "A", 40, 0, 0.032499997760169194,
                 {{0, 0, -9.39586943560249}}},
        // 1991 ASCII, 616 channels, three-field digital lines. IA of record 1:
        // raw 156550; 0.00079208 x 156550 - 395 = 124.000124 - 395 = -270.999876.
        RealCase{"COMTRADE.jl/1991-ascii-sel.cfg", "FID=SEL-311L-R157-V0-Z009004-D20060929", "0", 616, 24, 592, 5,
                 "VA(kV)", "kV", 480, 0, 0.498958, {{0, 0, -270.999876}}},
        // 1999 ASCII with negative stamps. Ia of record 1: raw 67707;
        // 0.00618221921336894 x 67707 - 317.518127441406 = 418.5795172 - 317.5181274 = 101.0613888.
        RealCase{"COMTRADE.jl/1999-ascii-pq.cfg", "Sub1", ",1999", 6, 6, 0, 3, "Va", "V", 3584, -0.041663, 0.424965,
                 {{0, 0, 101.06138883816476}}},
        // 1999 BINARY, CR LF, 8 bytes of end-of-file padding after the last
        // record. SDIA of record 1: raw -32760; 11.313708 x -32760 + 370716.2864
        // = -370637.07408 + 370716.2864 = 79.21232. IARMS of the last record:
        // raw -32759 + 32767 = 8. Digital channel 41 (EN) is bit 8 of the third word: 256.
        RealCase{"COMTRADE.jl/1999-binary-hif-sel.cfg", "FEEDER 1", "FID=SEL-651R-2-R405-V2-Z005003-D20150722,1999", 66,
                 18, 48, 3, "SDIA", "A", 20700, 0, 689.7858,
                 {{3, 0, 79.21232}, {0, 20699, 8}, {18 + 40, 0, 1}, {18 + 39, 0, 0}}},
        // 1999 BINARY with padded fields and exponent multipliers. F1-IA of
        // record 1: raw 17; 0.001953 x 17 = 0.033201. Vag Mag (the 9th) of
        // record 1: raw 4842; 0.04028324 x 4842 = 195.05144808. Status
        // channel 51 (BREAKER 1 CLOSED) is bit 2 of the fourth word: 4.
        RealCase{"Wisp.Comtrade/3.cfg", "W2D-C60-1    ", "520                 ,1999", 88, 24, 64, 8, "SRC 1  Vag Mag",
                 "kV", 1360, 0, 1.698295, {{0, 0, 0.033201}, {8, 0, 195.05144808}, {24 + 50, 0, 1}, {24 + 49, 0, 0}}}),
    [](const auto& info) { return "File" + std::to_string(info.index); });

// Every value of the ASCII recordings of the field plays bit for bit as
// the number its field reads as (strtod), a x value + b for an analog
// channel: as the recorders wrote them, and with each value written as a
// decimal of two places (67707 as 677.07), the columns then held as
// integers over 100. A missing field plays the channel's last value.
class ComtradeRealAsciiValues : public ComtradeFiles, public testing::WithParamInterface<const char*> {};

TEST_P(ComtradeRealAsciiValues, PlayAsTheirFieldsRead)
{
    const QString source = QStringLiteral(KELVARY_COMTRADE_DIR "/") + GetParam();
    QFile cfgFile(source), datFile(comtradeDataPath(source));
    ASSERT_TRUE(cfgFile.open(QIODevice::ReadOnly) && datFile.open(QIODevice::ReadOnly));
    const QByteArray cfg = cfgFile.readAll(), dat = datFile.readAll();
    // A field with a point put two places before its end.
    const auto decimal = [](QByteArray field) {
        field = field.trimmed();
        if (field.isEmpty() || field == "99999")
            return field;
        const bool negative = field.startsWith('-');
        QByteArray digits = negative ? field.mid(1) : field;
        while (digits.size() < 3)
            digits.prepend('0');
        return (negative ? QByteArray("-") : QByteArray()) + digits.left(digits.size() - 2) + '.' + digits.right(2);
    };
    for (const bool decimals : {false, true}) {
        SCOPED_TRACE(decimals ? "as decimals" : "as written");
        // The record lines, up to the first without a comma.
        std::vector<QList<QByteArray>> records;
        QByteArray data;
        for (QByteArray line : dat.split('\n')) {
            const bool endMark = line.contains('\x1a');
            line = line.left(endMark ? line.indexOf('\x1a') : line.size());
            while (line.endsWith('\r'))
                line.chop(1);
            if (line.trimmed().isEmpty())
                continue;
            if (!line.contains(','))
                break;
            QList<QByteArray> fields = line.split(',');
            if (decimals)
                for (qsizetype f = 2; f < fields.size(); ++f)
                    fields[f] = decimal(fields[f]);
            data += fields.join(',') + "\r\n";
            records.push_back(fields);
            if (endMark)
                break;
        }
        write("rec.cfg", cfg);
        write("rec.dat", data);
        const ComtradeRecording r = readComtrade(path("rec.cfg"));
        ASSERT_EQ(r.outcome, Outcome::Read) << text(r.message);
        ASSERT_EQ(r.series.size(), r.channels.size());
        const bool ninesMissing = revisionMissing(cfg);
        for (size_t s = 0; s < r.series.size(); ++s) {
            const TChannel& c = r.channels[s];
            const RecordedSeries& series = *r.series[s];
            ASSERT_GT(series.size(), 0u);
            ASSERT_LE(series.size(), records.size());
            if (decimals && c.Kind == 0)
                EXPECT_LE(series.valueBits(), 32u) << "channel " << s;
            double last = 0.0;
            for (size_t k = 0; k < series.size(); ++k) {
                const QByteArray field = records[k].value(qsizetype(s) + 2).trimmed();
                const double v = std::strtod(field.constData(), nullptr);
                const bool missing = field.isEmpty() || (ninesMissing && c.Kind == 0 && v == 99999.0);
                if (!missing)
                    last = c.Kind == 0 ? c.Multiplier * v + c.Offset : v;
                ASSERT_EQ(std::bit_cast<uint64_t>(series.value(k)), std::bit_cast<uint64_t>(last))
                    << "channel " << s << " record " << k << ": \"" << field.toStdString() << "\" plays "
                    << series.value(k) << " for " << last;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Files, ComtradeRealAsciiValues,
                         testing::Values("python-comtrade/sample_ascii.cfg", "python-comtrade/sample_ascii_utf-8.cfg",
                                         "python-comtrade/sample_sub_char.cfg", "COMTRADE.jl/1991-ascii-sel.cfg",
                                         "COMTRADE.jl/1999-ascii-pq.cfg"),
                         [](const auto& info) { return "File" + std::to_string(info.index); });

// 2013 FLOAT32, 301 records. The stamps step 10 us while the table says
// 100 Hz and the trigger lies 1.5 s after the start: the table's times,
// 0 to 3 s, moved by the channel's skew of 1 us. The values are the floats'
// own (a 1, b 0): 0x4033D203 = 2.8096930980682373 in the first record,
// 18.185054779052734 in the 151st, 44.93144607543945 in the last.
TEST(ComtradeReader, RealFloat32RecordingIsReadWithItsValues)
{
    const ComtradeRecording r = readComtrade(QStringLiteral(KELVARY_COMTRADE_DIR "/python-comtrade/sample_float32.cfg"));
    ASSERT_EQ(r.outcome, Outcome::Read) << text(r.message);
    ASSERT_EQ(r.channels.size(), 2u);
    ASSERT_EQ(r.series.size(), 2u);
    ASSERT_EQ(r.series[0]->size(), 301u);
    EXPECT_TRUE(r.stampsOverruled);
    EXPECT_EQ(r.missingSamples, 0u);
    EXPECT_NEAR(r.series[0]->key(0), 1e-6, 1e-12);
    EXPECT_NEAR(r.series[0]->key(150), 1.5 + 1e-6, 1e-9);
    EXPECT_NEAR(r.series[0]->key(300), 3.0 + 1e-6, 1e-9);
    EXPECT_EQ(r.series[0]->value(0), 2.8096930980682373);
    EXPECT_EQ(r.series[0]->value(150), 18.185054779052734);
    EXPECT_EQ(r.series[0]->value(300), 44.93144607543945);
    EXPECT_EQ(values(*r.series[1]), std::vector<double>(301, 0.0));
}

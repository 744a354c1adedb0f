// Opening a recording reads its whole data file into the chart's series,
// so the reader has to keep pace with the disk on the large files recorders
// write. Its cost, on files of 120 MB read from the page cache, from the
// files to the finished series with every value decoded once, is counted
// against the least any reader of the same file must do, measured in the
// same run just before each read: for a BINARY file, its bytes read() into
// fresh memory and every sample scaled in a plain loop; for an ASCII one,
// its bytes read() and every field of every line parsed with
// std::from_chars in a plain loop into fresh memory. The limit is on the
// instructions of both (callgrind, on a smaller file of the same layout),
// which a busy machine does not change; their CPU time and MB a second of CPU
// time and on the wall clock are printed beside. A BINARY recording's
// values stay in its records' bytes, read into the program's own memory
// (so that nothing read depends on the file afterwards): the read may grow
// the program's peak memory by no more than the file's size and one series
// shown (a key and a value a record).
//
// Peak memory: reading and holding a BINARY, BINARY32 or FLOAT32 recording,
// also one with a missing sample in every analog channel or with stamps
// that wrap past 2^32 microseconds, may raise the peak by at most 1.2 times
// its data file: a channel decoded into doubles, or record times made into
// a table, fails it. An ASCII recording of 120 MB (its values 16-bit
// integers and status bits), also one with an empty field in every analog
// channel, may raise it by at most 1.2 times its BINARY equivalent's data
// file: its analog channels held as doubles, or its status channels a
// 16-bit word each, fail it. Sixteen users of one recording at once (the regimes of
// a complex-mode program) may raise it by at most 1.2 times what one does:
// a read of its own per user fails it. Long and wide recordings: see
// BM_PeakMemoryOfLongAndWideRecordings. Peaks are counts of memory, which a
// busy machine does not change.

#include "waveforms/ComtradeReader.h"
#include "waveforms/SharedRecordings.h"

#include "BenchChecks.h"
#include "InstructionCount.h"
#include "MemoryFigures.h"
#include "ReferenceWork.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr qint64 DataBytes = 120'000'000;
// The read of a recording, its every value then read as the chart reads it
// (a key and a value each), against its reference in CPU time, moves with
// the machine's load by other amounts than the reference does (BINARY
// 3.4-4.2 times it idle on an 8-core machine, 0.58-0.87 under load; ASCII
// 1.3-2.1 idle, 0.40-0.51 under load), so that ratio is shown and the limit
// is on instructions, counted by callgrind over a recording of the same
// layout of CountedBytes: the read may execute this many times the
// reference's instructions: BINARY 1.50 times them, ASCII 1.46 (the read
// alone; 1.37 before its fields were read as decimals, 1.26 when it
// decoded every value into doubles); a read twice as costly fails.
constexpr double BinaryLimit = 2.4;
constexpr double AsciiLimit = 1.9;
// Every value of what the read made then read as the chart reads it, apart
// from the read (it decodes a BINARY recording's records and an ASCII one's
// columns): 6.40 (BINARY) and 0.177 (ASCII) times the reference's
// instructions.
constexpr double BinaryDecodeLimit = 9.6;
constexpr double AsciiDecodeLimit = 0.24;
constexpr int64_t CountedBytes = 2'000'000;

// A relay's recorder: 24 analog channels (currents and voltages) and 16
// status channels, 1999 layout, 4800 samples per second.
constexpr int Analog = 24;
constexpr int Digital = 16;
// Every analog channel's a and b.
constexpr double Multiplier = 0.0012207;
constexpr double Offset = 0.5;

QByteArray configuration(const char* type)
{
    QStringList lines{QStringLiteral("ПС 110 Северная,Регистратор,1999"),
                      QStringLiteral("%1,%2A,%3D").arg(Analog + Digital).arg(Analog).arg(Digital)};
    for (int a = 1; a <= Analog; ++a)
        lines << QStringLiteral("%1,%2%1,A,Ввод,%3,%5,%6,%4,-32767,32767,1000,1,P")
                     .arg(a)
                     .arg(a <= 12 ? "I" : "U")
                     .arg(a <= 12 ? "A" : "kV")
                     .arg(a * 10)
                     .arg(Multiplier)
                     .arg(Offset);
    for (int d = 1; d <= Digital; ++d)
        lines << QStringLiteral("%1,Вход %1,,,0").arg(d);
    lines << "50" << "1" << "4800,0" << "01/01/2024,00:00:00.000000" << "01/01/2024,00:00:00.100000" << type << "1";
    return lines.join("\r\n").toUtf8() + "\r\n";
}

// The sample of channel a at record k: a few periods of 50 Hz with a step.
int16_t sample(int a, int64_t k)
{
    const double amplitude = (k / 2400) % 2 ? 30000.0 : 9000.0;
    return int16_t(std::lround(amplitude * std::sin(2 * M_PI * 50.0 * double(k) / 4800.0 + a)));
}

uint16_t status(int64_t k) { return uint16_t((k / 100) & 0xFFFF); }

int64_t stamp(int64_t k) { return std::llround(double(k) * 1e6 / 4800.0); }

// The data file written a megabyte at a time, so that making it does not
// raise the program's peak memory.
bool writeBinary(const QString& path, int64_t dataBytes = DataBytes)
{
    std::ofstream out(path.toStdString(), std::ios::binary);
    const int64_t recordSize = 8 + 2 * Analog + 2 * ((Digital + 15) / 16);
    std::string chunk;
    const auto put = [&chunk](uint64_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            chunk.push_back(char((v >> (8 * i)) & 0xFF));
    };
    for (int64_t k = 0; (k + 1) * recordSize <= dataBytes; ++k) {
        put(uint64_t(k + 1), 4);
        put(uint64_t(stamp(k)), 4);
        for (int a = 0; a < Analog; ++a)
            put(uint16_t(sample(a, k)), 2);
        put(status(k), 2);
        if (chunk.size() > (1 << 20)) {
            out.write(chunk.data(), std::streamsize(chunk.size()));
            chunk.clear();
        }
    }
    out.write(chunk.data(), std::streamsize(chunk.size()));
    return bool(out);
}

// No record leaves its analog fields empty.
constexpr int64_t NoneMissing = -1;

// ASCII records of about dataBytes; the record numbered missingAt (from 0)
// leaves every analog field empty. The count of records into records.
bool writeAscii(const QString& path, int64_t dataBytes = DataBytes, int64_t missingAt = NoneMissing,
                int64_t* records = nullptr)
{
    std::ofstream out(path.toStdString(), std::ios::binary);
    std::string chunk;
    int64_t written = 0, k = 0;
    for (; written < dataBytes; ++k) {
        const bool missing = k == missingAt;
        std::string line = std::to_string(k + 1) + ',' + std::to_string(stamp(k));
        for (int a = 0; a < Analog; ++a)
            line += missing ? std::string(",") : ',' + std::to_string(sample(a, k));
        for (int d = 0; d < Digital; ++d)
            line += (status(k) >> d) & 1 ? ",1" : ",0";
        line += "\r\n";
        written += int64_t(line.size());
        chunk += line;
        if (chunk.size() > (1 << 20)) {
            out.write(chunk.data(), std::streamsize(chunk.size()));
            chunk.clear();
        }
    }
    out.write(chunk.data(), std::streamsize(chunk.size()));
    if (records)
        *records = k;
    return bool(out);
}

// The recording written once into a temporary folder; the path of its
// configuration, empty when it could not be written.
QString recording(QTemporaryDir& dir, const char* type, int64_t dataBytes = DataBytes)
{
    const QString cfg = dir.filePath(QStringLiteral("rec-%1.cfg").arg(type));
    const QString dat = dir.filePath(QStringLiteral("rec-%1.dat").arg(type));
    QFile c(cfg);
    if (!c.open(QIODevice::WriteOnly) || c.write(configuration(type)) < 0)
        return {};
    const bool binary = std::string(type) == "BINARY";
    return (binary ? writeBinary(dat, dataBytes) : writeAscii(dat, dataBytes)) ? cfg : QString();
}

// Reads the whole file into fresh memory with read(), as plainly as a file
// is read; empty when it cannot be read.
std::unique_ptr<char[]> plainRead(const QString& path, size_t& size)
{
    size = 0;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    struct stat st {};
    std::unique_ptr<char[]> bytes;
    if (::fstat(fd, &st) == 0 && st.st_size > 0) {
        bytes.reset(new char[size_t(st.st_size)]);
        while (size < size_t(st.st_size)) {
            const ssize_t got = ::read(fd, bytes.get() + size, size_t(st.st_size) - size);
            if (got <= 0)
                break;
            size += size_t(got);
        }
    }
    ::close(fd);
    if (size == 0 || size != size_t(st.st_size))
        return {};
    return bytes;
}

// The CPU time of the least any reader of the BINARY file must do: the file
// read into fresh memory and every sample turned into its value in a plain
// loop on one thread (a x word + b for an analog word, a bit for a status
// channel, the stamp into seconds), each channel's values summed apart so
// that no one chain of additions sets the pace. Negative when the file
// cannot be read.
double plainBinarySeconds(const QString& dataPath)
{
    const double cpuStart = processCpuSeconds();
    size_t size = 0;
    const std::unique_ptr<char[]> bytes = plainRead(dataPath, size);
    if (!bytes)
        return -1.0;
    const size_t recordSize = 8 + 2 * Analog + 2 * ((Digital + 15) / 16);
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.get());
    double sums[Analog] = {};
    uint64_t ones[Digital] = {};
    double time = 0.0;
    for (size_t k = 0; k + recordSize <= size; k += recordSize) {
        const uint8_t* r = p + k;
        time += double(uint32_t(r[4]) | uint32_t(r[5]) << 8 | uint32_t(r[6]) << 16 | uint32_t(r[7]) << 24) * 1e-6;
        for (int a = 0; a < Analog; ++a)
            sums[a] += Multiplier * double(int16_t(uint16_t(r[8 + 2 * a] | r[9 + 2 * a] << 8))) + Offset;
        const unsigned word = unsigned(r[8 + 2 * Analog] | r[9 + 2 * Analog] << 8);
        for (int d = 0; d < Digital; ++d)
            ones[d] += (word >> d) & 1u;
    }
    benchmark::DoNotOptimize(sums);
    benchmark::DoNotOptimize(ones);
    benchmark::DoNotOptimize(time);
    return processCpuSeconds() - cpuStart;
}

// The CPU time of the least any reader of the ASCII file must do: the file
// read into fresh memory and every field of every line parsed as a number
// with std::from_chars in a plain loop on one thread, into fresh memory.
// Negative when the file cannot be read or a field is no number.
double plainAsciiSeconds(const QString& dataPath)
{
    const double cpuStart = processCpuSeconds();
    size_t size = 0;
    const std::unique_ptr<char[]> bytes = plainRead(dataPath, size);
    if (!bytes)
        return -1.0;
    // A field and its comma take two bytes at the least: room for them all,
    // of which only what is written is ever touched.
    const std::unique_ptr<double[]> values(new double[size / 2 + 1]);
    size_t n = 0;
    const char* p = bytes.get();
    const char* const end = p + size;
    while (p < end) {
        const auto [next, error] = std::from_chars(p, end, values[n]);
        if (error != std::errc())
            return -1.0;
        ++n;
        p = next;
        if (p < end && *p == ',')
            ++p;
        else
            while (p < end && (*p == '\r' || *p == '\n'))
                ++p;
    }
    benchmark::DoNotOptimize(values.get());
    benchmark::ClobberMemory();
    return processCpuSeconds() - cpuStart;
}

struct Reading {
    double seconds = 0.0;          // CPU time
    double referenceSeconds = 0.0; // CPU time of the plain reference just before
    double readSeconds = 0.0;      // of seconds the read, before the values are decoded
    double wallSeconds = 0.0;
    int64_t peakGrowth = 0;
    size_t records = 0;
    bool whole = false;
};

// Every value of the recording read as the chart reads it: a run of points
// at a time, every series' run of the same records in turn (the records'
// bytes are then read from memory once).
void decodeEveryValue(const ComtradeRecording& r)
{
    constexpr size_t Run = 4096;
    std::vector<double> keys(Run), values(Run);
    double sum = 0.0;
    const size_t n = r.series.empty() ? 0 : r.series[0]->size();
    for (size_t first = 0; first < n; first += Run) {
        const size_t last = std::min(n, first + Run);
        for (const auto& s : r.series) {
            s->points(first, std::min(last, s->size()), keys.data(), values.data());
            for (size_t i = 0; first + i < std::min(last, s->size()); ++i)
                sum += values[i] + keys[i];
        }
    }
    benchmark::DoNotOptimize(sum);
}

// The plain reference, then one read, every value decoded by a pass over
// every series. The reference's memory is given back before the read, so
// that the peak memory measured is the read's.
Reading readOnce(const QString& cfg, const QString& dataPath, bool binary)
{
    Reading out;
    out.referenceSeconds = binary ? plainBinarySeconds(dataPath) : plainAsciiSeconds(dataPath);
    resetPeakMemory();
    const int64_t before = peakMemory();
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = processCpuSeconds();
    {
        const ComtradeRecording r = readComtrade(cfg);
        out.readSeconds = processCpuSeconds() - cpuStart;
        decodeEveryValue(r);
        out.seconds = processCpuSeconds() - cpuStart;
        out.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        out.peakGrowth = peakMemory() - before;
        out.records = r.series.empty() ? 0 : r.series[0]->size();
        out.whole = r.outcome == ComtradeRecording::Outcome::Read && r.series.size() == size_t(Analog + Digital);
    }
    return out;
}

void measure(benchmark::State& state, const char* type, double limitRatio)
{
    const bool binary = std::string(type) == "BINARY";
    QTemporaryDir dir;
    const QString cfg = recording(dir, type);
    const QString dataPath = dir.filePath(QStringLiteral("rec-%1.dat").arg(type));
    const qint64 size = QFile(dataPath).size();
    if (cfg.isEmpty() || size < 100'000'000) {
        failBenchmarkCheck(state, std::string("the ") + type + " recording could not be written");
        return;
    }
    std::vector<Reading> readings;
    std::vector<double> mbPerS, readMs, wallMbPerS;
    int64_t peakGrowth = 0;
    size_t records = 0;
    bool whole = true, referenceDone = true;
    for (auto _ : state) {
        const Reading r = readOnce(cfg, dataPath, binary);
        readings.push_back(r);
        mbPerS.push_back(double(size) / 1e6 / r.seconds);
        wallMbPerS.push_back(double(size) / 1e6 / r.wallSeconds);
        readMs.push_back(r.readSeconds * 1e3);
        peakGrowth = std::max(peakGrowth, r.peakGrowth);
        records = r.records;
        whole = whole && r.whole;
        referenceDone = referenceDone && r.referenceSeconds > 0.0;
    }
    if (!referenceDone) {
        failBenchmarkCheck(state, std::string("the plain reference could not read the ") + type + " recording");
        return;
    }
    // The run of the median ratio, its read beside the reference measured
    // just before it: the first run also pays for the pages it touches
    // first, the best one may have found the caches warm, and a pair shares
    // whatever load the machine had at its moment.
    std::sort(readings.begin(), readings.end(), [](const Reading& x, const Reading& y) {
        return x.seconds / x.referenceSeconds < y.seconds / y.referenceSeconds;
    });
    const Reading& middle = readings[readings.size() / 2];
    const double rate = median(mbPerS);
    state.SetBytesProcessed(int64_t(state.iterations()) * size);
    state.counters["MB_per_cpu_s"] = rate;
    std::printf("%s recording: %.0f MB a second of CPU time, %.0f MB/s on the wall clock\n", type, rate,
                median(wallMbPerS));
    state.counters["MB_per_s"] = median(wallMbPerS);
    state.counters["read_cpu_ms"] = median(readMs);
    state.counters["file_MB"] = double(size) / 1e6;
    state.counters["records"] = double(records);
    state.counters["peak_growth_MB"] = double(peakGrowth) / 1e6;
    if (!whole)
        failBenchmarkCheck(state, std::string("the ") + type + " recording was not read whole");
    const std::string referenceWhat = binary
                                          ? "its file read() and every sample scaled in a plain loop"
                                          : "its file read() and every field parsed with std::from_chars in a plain loop";
    std::printf("reading the %s recording: %.4g s of CPU; the reference, %s, %.4g s in the same run: %.2f times it "
                "(shown only)\n",
                type, middle.seconds, referenceWhat.c_str(), middle.referenceSeconds,
                middle.seconds / middle.referenceSeconds);
    state.counters["read_cpu_s"] = middle.seconds;
    state.counters["read_cpu_s_reference"] = middle.referenceSeconds;
    checkInstructionsAgainstReference(state, "read", binary ? "binary" : "ascii",
                                      std::string("reading a 2 MB ") + type + " recording", referenceWhat,
                                      limitRatio);
    checkInstructionsAgainstReference(state, "decode", binary ? "binary" : "ascii",
                                      std::string("every value of a 2 MB ") + type + " recording read as the chart does",
                                      referenceWhat, binary ? BinaryDecodeLimit : AsciiDecodeLimit, "decode");
    // A key and a value a record: one series shown.
    const double allowed = double(size) + 16.0 * double(records);
    if (binary && double(peakGrowth) > allowed)
        failBenchmarkCheck(state, "reading the BINARY recording grows the peak memory by "
                                      + std::to_string(double(peakGrowth) / 1e6) + " MB, more than "
                                      + std::to_string(allowed / 1e6) + " MB");
}

// The recordings whose peak memory is measured: their data files' size,
// and how much more than it reading and holding one may raise the peak.
constexpr qint64 MemoryDataBytes = 60'000'000;
constexpr double PeakLimit = 1.2;

enum class Variant { Plain, Missing, Wrapping };

// A recording of the relay's channels in a BINARY, BINARY32 or FLOAT32
// file: Missing marks one sample of every analog channel missing, Wrapping
// starts the stamps a second before they wrap past 2^32 microseconds.
QString memoryRecording(QTemporaryDir& dir, const char* type, Variant variant)
{
    const QString name = QStringLiteral("mem-%1-%2").arg(type).arg(int(variant));
    const QString cfg = dir.filePath(name + QStringLiteral(".cfg"));
    QFile c(cfg);
    if (!c.open(QIODevice::WriteOnly) || c.write(configuration(type)) < 0)
        return {};
    c.close();
    const bool narrow = std::string(type) == "BINARY";
    const bool floats = std::string(type) == "FLOAT32";
    std::ofstream out((dir.filePath(name + QStringLiteral(".dat"))).toStdString(), std::ios::binary);
    const int64_t recordSize = 8 + (narrow ? 2 : 4) * Analog + 2 * ((Digital + 15) / 16);
    const uint64_t start = variant == Variant::Wrapping ? 0x100000000ull - 1'000'000ull : 0;
    std::string chunk;
    const auto put = [&chunk](uint64_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            chunk.push_back(char((v >> (8 * i)) & 0xFF));
    };
    for (int64_t k = 0; (k + 1) * recordSize <= MemoryDataBytes; ++k) {
        put(uint64_t(k + 1), 4);
        put((start + uint64_t(stamp(k))) & 0xFFFFFFFFu, 4);
        const bool missing = variant == Variant::Missing && k == 1000;
        for (int a = 0; a < Analog; ++a) {
            const int16_t v = sample(a, k);
            if (narrow) {
                put(missing ? 0x8000u : uint16_t(v), 2);
            } else if (floats) {
                const float f = missing ? std::numeric_limits<float>::quiet_NaN() : float(v);
                uint32_t bits = 0;
                std::memcpy(&bits, &f, sizeof bits);
                put(bits, 4);
            } else {
                put(missing ? 0x80000000u : uint32_t(int32_t(v)), 4);
            }
        }
        put(status(k), 2);
        if (chunk.size() > (1 << 20)) {
            out.write(chunk.data(), std::streamsize(chunk.size()));
            chunk.clear();
        }
    }
    out.write(chunk.data(), std::streamsize(chunk.size()));
    return out ? cfg : QString();
}

// The ASCII recording of the same records and channels, of about
// AsciiMemoryBytes: Missing leaves one field of every analog channel empty.
// The size of its BINARY equivalent's data file (the records' count times
// a BINARY record) into binaryBytes.
constexpr qint64 AsciiMemoryBytes = 120'000'000;

QString asciiMemoryRecording(QTemporaryDir& dir, Variant variant, double& binaryBytes)
{
    const QString name = QStringLiteral("mem-ASCII-%1").arg(int(variant));
    const QString cfg = dir.filePath(name + QStringLiteral(".cfg"));
    QFile c(cfg);
    if (!c.open(QIODevice::WriteOnly) || c.write(configuration("ASCII")) < 0)
        return {};
    c.close();
    int64_t records = 0;
    const bool written = writeAscii(dir.filePath(name + QStringLiteral(".dat")), AsciiMemoryBytes,
                                    variant == Variant::Missing ? 1000 : NoneMissing, &records);
    binaryBytes = double(records) * double(8 + 2 * Analog + 2 * ((Digital + 15) / 16));
    return written ? cfg : QString();
}

// How much reading and holding the recording raises the peak, by users
// reading it at once and holding it until all have read it; -1 where it
// was not read whole.
int64_t peakGrowthOfUsers(const QString& cfg, int users, int series = Analog + Digital)
{
    // What the allocator keeps of earlier cases is handed back first: the
    // read then takes its memory afresh, whatever ran before it.
    malloc_trim(0);
    resetPeakMemory();
    const int64_t before = peakMemory();
    std::vector<ComtradeRecording> held(static_cast<size_t>(users));
    std::vector<std::thread> threads;
    for (int u = 0; u < users; ++u)
        threads.emplace_back([&held, &cfg, u] { held[size_t(u)] = readSharedComtrade(cfg); });
    for (std::thread& t : threads)
        t.join();
    const int64_t growth = peakMemory() - before;
    for (const ComtradeRecording& r : held)
        if (r.outcome != ComtradeRecording::Outcome::Read || r.series.size() != size_t(series))
            return -1;
    return growth;
}

// A recording of the same layout of CountedBytes read and decoded, and its
// reference, for callgrind to count.
void countReader(const char* type)
{
    const bool binary = std::string(type) == "BINARY";
    QTemporaryDir dir;
    const QString cfg = recording(dir, type, CountedBytes);
    const QString dataPath = dir.filePath(QStringLiteral("rec-%1.dat").arg(type));
    if (cfg.isEmpty())
        return;
    countedPart("reference", [&] { binary ? plainBinarySeconds(dataPath) : plainAsciiSeconds(dataPath); });
    ComtradeRecording read;
    countedPart("program", [&] { read = readComtrade(cfg); });
    countedPart("decode", [&] { decodeEveryValue(read); });
}

} // namespace

static void BM_PeakMemoryOfRecordings(benchmark::State& state)
{
    QTemporaryDir dir;
    // An ASCII recording is held against the data file of its BINARY
    // equivalent: every value here is a 16-bit integer or a status bit.
    const struct {
        const char* type;
        Variant variant;
        const char* name;
    } cases[] = {{"BINARY", Variant::Plain, "binary"},       {"BINARY", Variant::Missing, "binary_missing"},
                 {"BINARY", Variant::Wrapping, "binary_wrapping"}, {"BINARY32", Variant::Missing, "binary32_missing"},
                 {"FLOAT32", Variant::Missing, "float32_missing"}, {"ASCII", Variant::Plain, "ascii"},
                 {"ASCII", Variant::Missing, "ascii_missing"}};
    for (auto _ : state) {
        for (const auto& c : cases) {
            const bool ascii = std::string(c.type) == "ASCII";
            double size = 0.0;
            const QString cfg = ascii ? asciiMemoryRecording(dir, c.variant, size) : memoryRecording(dir, c.type, c.variant);
            const double fileSize = double(QFileInfo(QString(cfg).replace(QStringLiteral(".cfg"), QStringLiteral(".dat"))).size());
            if (!ascii)
                size = fileSize;
            const int64_t growth = cfg.isEmpty() ? -1 : peakGrowthOfUsers(cfg, 1);
            if (growth < 0) {
                failBenchmarkCheck(state, std::string("the ") + c.name + " recording was not written or read whole");
                continue;
            }
            const std::string against = ascii ? "its BINARY equivalent's data file" : "its data file";
            state.counters[std::string(c.name) + (ascii ? "_peak_x_binary_file" : "_peak_x_file")] = double(growth) / size;
            std::printf("%s recording: the peak grows by %.0f MB reading and holding a %.0f MB data file (%.2f times %s "
                        "of %.0f MB)\n",
                        c.name, double(growth) / 1e6, fileSize / 1e6, double(growth) / size, against.c_str(), size / 1e6);
            if (double(growth) > PeakLimit * size)
                failBenchmarkCheck(state, std::string("reading the ") + c.name + " recording grows the peak by "
                                              + std::to_string(double(growth) / size) + " times " + against
                                              + ", more than " + std::to_string(PeakLimit));
            if (c.variant != Variant::Plain || ascii)
                continue;
            // Sixteen users at once, against one just before.
            const int64_t many = peakGrowthOfUsers(cfg, 16);
            state.counters["sixteen_users_x_one"] = double(many) / double(growth);
            std::printf("sixteen users of one recording: the peak grows by %.0f MB, one user's by %.0f MB\n",
                        double(many) / 1e6, double(growth) / 1e6);
            if (many < 0 || double(many) > PeakLimit * double(growth))
                failBenchmarkCheck(state, "sixteen users of one recording grow the peak by "
                                              + std::to_string(double(many) / double(growth))
                                              + " times what one does, more than " + std::to_string(PeakLimit));
        }
    }
}
BENCHMARK(BM_PeakMemoryOfRecordings)->Unit(benchmark::kMillisecond)->Iterations(1);

namespace {

// Long and wide recordings, each read and held against the data file of
// its BINARY equivalent: a recorder's 140 s at 20 kHz of 24 analog
// channels (2,797,000 records, past the 2^26 values an ASCII recording was
// once refused at), as BINARY, as ASCII integers and as ASCII decimals
// ("-123.45"), and 100,000 analog channels of 600 records, as BINARY and
// as ASCII integers. The growth of the peak, against the BINARY
// equivalent's data file, measured before the ASCII count bound went, the
// decimals were held as scaled integers and the channels' bookkeeping was
// cut down: BINARY 2,797,000 records 1.06; ASCII integers and decimals
// refused at that length (of 2,796,000 records: 0.99 and 3.58, the
// decimals held as doubles); 100,000 channels BINARY 1.85, ASCII 1.89,
// some 850 bytes of bookkeeping per channel. With channel records of four
// texts and six numbers each (some 190 bytes with the Id's text), the
// configuration's bytes held through the data's read and every series
// made with the read (some 200 bytes each, with its pointers in the read
// and in each user's copy), the wide ones took 1.35-1.37 and 1.38-1.45.
// Since the records are packed (64 bytes and the Id's characters), the
// configuration goes first and a series is made when first asked for:
// 1.02-1.06, 0.97-0.98, 0.93-0.98, 1.08-1.10 and 1.19 (the lower figures
// with the other benchmarks of this program run first, which leave the
// allocator's heap laid out otherwise). The long ones and the wide BINARY
// one may take 1.2 times the BINARY file: decimals held as doubles again
// (3.6) fail, as does every series made with the read (1.24-1.28). The
// wide ASCII one, whose own data file is three times that size, may take
// 1.35 times it: each channel's bookkeeping doubled (1.38) fails.
constexpr double WideAsciiLimit = 1.35;

enum class Written { Binary, AsciiIntegers, AsciiDecimals };

struct LongWide {
    const char* name;
    int analog;
    int64_t records;
    Written written;
};

// The recording's configuration and data file in dir: value k of channel a
// is sample(a, k), as a 16-bit word, an integer, or that divided by 100
// with two decimals. The size of its BINARY equivalent's data file.
QString longWideRecording(QTemporaryDir& dir, const LongWide& c, double& binaryBytes)
{
    const bool binary = c.written == Written::Binary;
    const QString cfg = dir.filePath(QStringLiteral("%1.cfg").arg(c.name));
    QStringList lines{QStringLiteral("Bench,Recorder,1999"), QStringLiteral("%1,%1A,0D").arg(c.analog)};
    for (int a = 1; a <= c.analog; ++a)
        lines << QStringLiteral("%1,U%1,A,,V,0.01,0,0,-32767,32767,1,1,P").arg(a);
    lines << "50" << "1" << QStringLiteral("20000,%1").arg(c.records) << "01/01/2024,00:00:00.000000"
          << "01/01/2024,00:00:00.100000" << (binary ? "BINARY" : "ASCII") << "1";
    QFile cf(cfg);
    if (!cf.open(QIODevice::WriteOnly) || cf.write(lines.join("\r\n").toUtf8() + "\r\n") < 0)
        return {};
    cf.close();
    binaryBytes = double(c.records) * double(8 + 2 * c.analog);
    std::ofstream out(dir.filePath(QStringLiteral("%1.dat").arg(c.name)).toStdString(), std::ios::binary);
    std::string chunk;
    const auto put = [&chunk](uint64_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            chunk.push_back(char((v >> (8 * i)) & 0xFF));
    };
    char text[32];
    for (int64_t k = 0; k < c.records; ++k) {
        const int64_t microseconds = k * 50;
        if (binary) {
            put(uint64_t(k + 1), 4);
            put(uint64_t(microseconds), 4);
        } else {
            chunk += std::to_string(k + 1) + ',' + std::to_string(microseconds);
        }
        for (int a = 0; a < c.analog; ++a) {
            const int v = sample(a % 24, k);
            if (binary) {
                put(uint16_t(v), 2);
                continue;
            }
            if (c.written == Written::AsciiIntegers) {
                chunk += ',' + std::to_string(v);
                continue;
            }
            std::snprintf(text, sizeof text, ",%s%d.%02d", v < 0 ? "-" : "", std::abs(v) / 100, std::abs(v) % 100);
            chunk += text;
        }
        if (!binary)
            chunk += "\r\n";
        if (chunk.size() > (1 << 20)) {
            out.write(chunk.data(), std::streamsize(chunk.size()));
            chunk.clear();
        }
    }
    out.write(chunk.data(), std::streamsize(chunk.size()));
    return out ? cfg : QString();
}

} // namespace

static void BM_PeakMemoryOfLongAndWideRecordings(benchmark::State& state)
{
    constexpr int64_t Long = 2'797'000;
    const LongWide cases[] = {{"long_binary", 24, Long, Written::Binary},
                              {"long_ascii_integers", 24, Long, Written::AsciiIntegers},
                              {"long_ascii_decimals", 24, Long, Written::AsciiDecimals},
                              {"wide_binary", 100'000, 600, Written::Binary},
                              {"wide_ascii_integers", 100'000, 600, Written::AsciiIntegers}};
    for (auto _ : state) {
        for (const LongWide& c : cases) {
            // Each recording in a folder of its own, gone before the next
            // is written.
            QTemporaryDir dir;
            double binaryBytes = 0.0;
            const QString cfg = longWideRecording(dir, c, binaryBytes);
            const int64_t growth = cfg.isEmpty() ? -1 : peakGrowthOfUsers(cfg, 1, c.analog);
            if (growth < 0) {
                const QString why = cfg.isEmpty() ? QString() : readComtrade(cfg).message;
                failBenchmarkCheck(state, std::string("the ") + c.name + " recording was not written or read whole "
                                              + why.toStdString());
                continue;
            }
            const double ratio = double(growth) / binaryBytes;
            const double limit = c.analog > 1000 && c.written != Written::Binary ? WideAsciiLimit : PeakLimit;
            state.counters[std::string(c.name) + "_peak_x_binary_file"] = ratio;
            std::printf("%s recording (%d channels, %lld records): the peak grows by %.0f MB, %.2f times its BINARY "
                        "equivalent's data file of %.0f MB\n",
                        c.name, c.analog, static_cast<long long>(c.records), double(growth) / 1e6, ratio,
                        binaryBytes / 1e6);
            if (ratio > limit)
                failBenchmarkCheck(state, std::string("reading the ") + c.name + " recording grows the peak by "
                                              + std::to_string(ratio)
                                              + " times its BINARY equivalent's data file, more than "
                                              + std::to_string(limit));
        }
    }
}
BENCHMARK(BM_PeakMemoryOfLongAndWideRecordings)->Unit(benchmark::kMillisecond)->Iterations(1);

KELVARY_INSTRUCTION_CASE(binary)
{
    countReader("BINARY");
}

KELVARY_INSTRUCTION_CASE(ascii)
{
    countReader("ASCII");
}

static void BM_ReadBinaryRecording120MB(benchmark::State& state)
{
    measure(state, "BINARY", BinaryLimit);
}
BENCHMARK(BM_ReadBinaryRecording120MB)->Unit(benchmark::kMillisecond)->Iterations(7);

static void BM_ReadAsciiRecording120MB(benchmark::State& state)
{
    measure(state, "ASCII", AsciiLimit);
}
BENCHMARK(BM_ReadAsciiRecording120MB)->Unit(benchmark::kMillisecond)->Iterations(5);

KELVARY_BENCHMARK_MAIN()

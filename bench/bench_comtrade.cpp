// Opening a recording reads its whole data file into the chart's series,
// so the reader has to keep pace with the disk on the large files recorders
// write. Its cost is counted in plain passes over the same file (its bytes
// read into fresh memory and summed once, in the same run): a BINARY
// recording in at most 2, an ASCII one in at most 4, on files of 120 MB
// read from the page cache, from the files to the finished series with
// every value decoded once. Both are CPU time of every thread; a busy
// machine slows memory for the read and the plain pass alike, so the ratio
// is the program's own. MB a second of CPU time (about 200 and 100 on an
// idle machine) and on the wall clock are printed beside. A BINARY
// recording's values stay in its file's bytes: the read may grow the
// program's peak memory by no more than the file's size and one series
// shown (a key and a value a record).

#include "waveforms/ComtradeReader.h"

#include "BenchChecks.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr qint64 DataBytes = 120'000'000;
constexpr double BinaryLimitPasses = 2.0;
constexpr double AsciiLimitPasses = 4.0;

// A relay's recorder: 24 analog channels (currents and voltages) and 16
// status channels, 1999 layout, 4800 samples per second.
constexpr int Analog = 24;
constexpr int Digital = 16;

QByteArray configuration(const char* type)
{
    QStringList lines{QStringLiteral("ПС 110 Северная,Регистратор,1999"),
                      QStringLiteral("%1,%2A,%3D").arg(Analog + Digital).arg(Analog).arg(Digital)};
    for (int a = 1; a <= Analog; ++a)
        lines << QStringLiteral("%1,%2%1,A,Ввод,%3,0.0012207,0.5,%4,-32767,32767,1000,1,P")
                     .arg(a)
                     .arg(a <= 12 ? "I" : "U")
                     .arg(a <= 12 ? "A" : "kV")
                     .arg(a * 10);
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
bool writeBinary(const QString& path)
{
    std::ofstream out(path.toStdString(), std::ios::binary);
    const int64_t recordSize = 8 + 2 * Analog + 2 * ((Digital + 15) / 16);
    std::string chunk;
    const auto put = [&chunk](uint64_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            chunk.push_back(char((v >> (8 * i)) & 0xFF));
    };
    for (int64_t k = 0; (k + 1) * recordSize <= DataBytes; ++k) {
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

bool writeAscii(const QString& path)
{
    std::ofstream out(path.toStdString(), std::ios::binary);
    std::string chunk;
    int64_t written = 0;
    for (int64_t k = 0; written < DataBytes; ++k) {
        std::string line = std::to_string(k + 1) + ',' + std::to_string(stamp(k));
        for (int a = 0; a < Analog; ++a)
            line += ',' + std::to_string(sample(a, k));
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
    return bool(out);
}

// The recording written once into a temporary folder; the path of its
// configuration, empty when it could not be written.
QString recording(QTemporaryDir& dir, const char* type)
{
    const QString cfg = dir.filePath(QStringLiteral("rec-%1.cfg").arg(type));
    const QString dat = dir.filePath(QStringLiteral("rec-%1.dat").arg(type));
    QFile c(cfg);
    if (!c.open(QIODevice::WriteOnly) || c.write(configuration(type)) < 0)
        return {};
    const bool binary = std::string(type) == "BINARY";
    return (binary ? writeBinary(dat) : writeAscii(dat)) ? cfg : QString();
}

// The program's peak resident memory (VmHWM) in bytes, and its reset to
// what it holds now.
int64_t peakMemory()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        int64_t kb = 0;
        if (key == "VmHWM:" && status >> kb)
            return kb * 1024;
        status.ignore(1 << 16, '\n');
    }
    return -1;
}

void resetPeakMemory()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

struct Reading {
    double seconds = 0.0;     // CPU time
    double plainSeconds = 0.0; // CPU time of the plain pass over the file
    double readSeconds = 0.0; // of them the read, before the values are decoded
    double wallSeconds = 0.0;
    int64_t peakGrowth = 0;
    size_t records = 0;
    bool whole = false;
};

// The CPU time of the plainest work on the data file: its bytes read into
// fresh memory and summed once. A busy machine slows memory for both alike,
// so the read's cost in these units is the program's own.
double plainPassSeconds(const QString& dataPath)
{
    const double cpuStart = processCpuSeconds();
    QFile file(dataPath);
    if (!file.open(QIODevice::ReadOnly))
        return 0.0;
    const QByteArray bytes = file.readAll();
    uint64_t sum = 0;
    for (qsizetype i = 0; i + 8 <= bytes.size(); i += 8) {
        uint64_t word;
        std::memcpy(&word, bytes.constData() + i, 8);
        sum += word;
    }
    benchmark::DoNotOptimize(sum);
    return processCpuSeconds() - cpuStart;
}

// One read, every value decoded by a pass over every series.
Reading readOnce(const QString& cfg, const QString& dataPath)
{
    Reading out;
    resetPeakMemory();
    const int64_t before = peakMemory();
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = processCpuSeconds();
    {
        const ComtradeRecording r = readComtrade(cfg);
        out.readSeconds = processCpuSeconds() - cpuStart;
        // A run of points at a time, as the chart reads them, every
        // series' run of the same records in turn (the records' bytes are
        // then read from memory once).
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
        out.seconds = processCpuSeconds() - cpuStart;
        out.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        out.peakGrowth = peakMemory() - before;
        out.records = r.series.empty() ? 0 : r.series[0]->size();
        out.whole = r.outcome == ComtradeRecording::Outcome::Read && r.series.size() == size_t(Analog + Digital);
    }
    out.plainSeconds = plainPassSeconds(dataPath);
    return out;
}

void measure(benchmark::State& state, const char* type, double limitPasses)
{
    QTemporaryDir dir;
    const QString cfg = recording(dir, type);
    const QString dataPath = dir.filePath(QStringLiteral("rec-%1.dat").arg(type));
    const qint64 size = QFile(dataPath).size();
    if (cfg.isEmpty() || size < 100'000'000) {
        failBenchmarkCheck(state, std::string("the ") + type + " recording could not be written");
        return;
    }
    std::vector<double> mbPerS, readMs, wallMbPerS, plainRatios;
    int64_t peakGrowth = 0;
    size_t records = 0;
    bool whole = true;
    for (auto _ : state) {
        const Reading r = readOnce(cfg, dataPath);
        plainRatios.push_back(r.seconds / std::max(r.plainSeconds, 1e-6));
        mbPerS.push_back(double(size) / 1e6 / r.seconds);
        wallMbPerS.push_back(double(size) / 1e6 / r.wallSeconds);
        readMs.push_back(r.readSeconds * 1e3);
        peakGrowth = std::max(peakGrowth, r.peakGrowth);
        records = r.records;
        whole = whole && r.whole;
    }
    // The median run: the first one also pays for the pages it touches
    // first, the best one may have found the caches warm.
    const double rate = median(mbPerS);
    state.SetBytesProcessed(int64_t(state.iterations()) * size);
    state.counters["MB_per_cpu_s"] = rate;
    const double plainRatio = median(plainRatios);
    state.counters["plain_passes"] = plainRatio;
    std::printf("%s recording: %.0f MB a second of CPU time, %.2f plain passes over its file, %.0f MB/s on the "
                "wall clock\n",
                type, rate, plainRatio, median(wallMbPerS));
    state.counters["MB_per_s"] = median(wallMbPerS);
    state.counters["read_cpu_ms"] = median(readMs);
    state.counters["file_MB"] = double(size) / 1e6;
    state.counters["records"] = double(records);
    state.counters["peak_growth_MB"] = double(peakGrowth) / 1e6;
    if (!whole)
        failBenchmarkCheck(state, std::string("the ") + type + " recording was not read whole");
    if (plainRatio > limitPasses)
        failBenchmarkCheck(state, std::string("reading the ") + type + " recording costs " + std::to_string(plainRatio)
                                      + " plain passes over its file, not " + std::to_string(limitPasses)
                                      + " or fewer (" + std::to_string(rate) + " MB a second of CPU time)");
    // A key and a value a record: one series shown.
    const double allowed = double(size) + 16.0 * double(records);
    if (std::string(type) == "BINARY" && double(peakGrowth) > allowed)
        failBenchmarkCheck(state, "reading the BINARY recording grows the peak memory by "
                                      + std::to_string(double(peakGrowth) / 1e6) + " MB, more than "
                                      + std::to_string(allowed / 1e6) + " MB");
}

} // namespace

static void BM_ReadBinaryRecording120MB(benchmark::State& state)
{
    measure(state, "BINARY", BinaryLimitPasses);
}
BENCHMARK(BM_ReadBinaryRecording120MB)->Unit(benchmark::kMillisecond)->Iterations(7);

static void BM_ReadAsciiRecording120MB(benchmark::State& state)
{
    measure(state, "ASCII", AsciiLimitPasses);
}
BENCHMARK(BM_ReadAsciiRecording120MB)->Unit(benchmark::kMillisecond)->Iterations(5);

KELVARY_BENCHMARK_MAIN()

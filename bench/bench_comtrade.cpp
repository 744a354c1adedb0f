// Opening a recording reads its whole data file into the chart's series on
// the main thread, so the reader has to keep pace with the disk: a 6 MB
// BINARY recording at 200 MB/s or more, a 6 MB ASCII one at 50 MB/s or more
// (from the files to the channel records and finished series).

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
#include <string>
#include <vector>

namespace {

constexpr qint64 DataBytes = 6 * 1024 * 1024;
constexpr double BinaryLimitMbPerS = 200.0;
constexpr double AsciiLimitMbPerS = 50.0;

// A relay's recorder: 16 analog channels (currents and voltages) and 32
// status channels, 1999 layout, 4800 samples per second.
constexpr int Analog = 16;
constexpr int Digital = 32;

QByteArray configuration(const char* type)
{
    QStringList lines{QStringLiteral("ПС 110 Северная,Регистратор,1999"),
                      QStringLiteral("%1,%2A,%3D").arg(Analog + Digital).arg(Analog).arg(Digital)};
    for (int a = 1; a <= Analog; ++a)
        lines << QStringLiteral("%1,%2%1,A,Ввод,%3,0.0012207,0.5,%4,-32767,32767,1000,1,P")
                     .arg(a)
                     .arg(a <= 8 ? "I" : "U")
                     .arg(a <= 8 ? "A" : "kV")
                     .arg(a * 10);
    for (int d = 1; d <= Digital; ++d)
        lines << QStringLiteral("%1,Вход %1,,,0").arg(d);
    lines << "50" << "1" << "4800,0" << "01/01/2024,00:00:00.000000" << "01/01/2024,00:00:00.100000" << type << "1";
    return lines.join("\r\n").toUtf8() + "\r\n";
}

// The sample of channel a at record k: a few periods of 50 Hz with a step.
int16_t sample(int a, int64_t k)
{
    const double amplitude = k > 2400 ? 30000.0 : 9000.0;
    return int16_t(std::lround(amplitude * std::sin(2 * M_PI * 50.0 * double(k) / 4800.0 + a)));
}

uint16_t status(int word, int64_t k) { return uint16_t((k / 100 + word) & 0xFFFF); }

QByteArray binaryData()
{
    const int64_t recordSize = 8 + 2 * Analog + 2 * (Digital / 16);
    QByteArray out;
    out.reserve(DataBytes);
    const auto put = [&out](uint64_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out.append(char((v >> (8 * i)) & 0xFF));
    };
    for (int64_t k = 0; (k + 1) * recordSize <= DataBytes; ++k) {
        put(uint64_t(k + 1), 4);
        put(uint64_t(std::llround(double(k) * 1e6 / 4800.0)), 4);
        for (int a = 0; a < Analog; ++a)
            put(uint16_t(sample(a, k)), 2);
        for (int w = 0; w < Digital / 16; ++w)
            put(status(w, k), 2);
    }
    return out;
}

QByteArray asciiData()
{
    QByteArray out;
    out.reserve(DataBytes + 1024);
    for (int64_t k = 0; out.size() < DataBytes; ++k) {
        out += QByteArray::number(k + 1) + ',' + QByteArray::number(std::llround(double(k) * 1e6 / 4800.0));
        for (int a = 0; a < Analog; ++a)
            out += ',' + QByteArray::number(sample(a, k));
        for (int d = 0; d < Digital; ++d)
            out += (status(d / 16, k) >> (d % 16)) & 1 ? ",1" : ",0";
        out += "\r\n";
    }
    return out;
}

// The recording written once into a temporary folder.
QString recording(QTemporaryDir& dir, const char* type, const QByteArray& data)
{
    const QString cfg = dir.filePath(QStringLiteral("rec-%1.cfg").arg(type));
    QFile c(cfg), d(dir.filePath(QStringLiteral("rec-%1.dat").arg(type)));
    if (!c.open(QIODevice::WriteOnly) || c.write(configuration(type)) < 0 || !d.open(QIODevice::WriteOnly)
        || d.write(data) != data.size())
        return {};
    return cfg;
}

void measure(benchmark::State& state, const char* type, const QByteArray& data, double limitMbPerS)
{
    QTemporaryDir dir;
    const QString cfg = recording(dir, type, data);
    std::vector<double> mbPerS;
    size_t points = 0;
    bool read = true;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const ComtradeRecording r = readComtrade(cfg);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        mbPerS.push_back(double(data.size()) / (1024.0 * 1024.0) / seconds);
        read = read && r.outcome == ComtradeRecording::Outcome::Read && r.series.size() == size_t(Analog + Digital);
        points = r.series.empty() ? 0 : r.series[0]->size();
        benchmark::DoNotOptimize(r.series.data());
    }
    // The median run, so one that another process delayed does not decide.
    std::nth_element(mbPerS.begin(), mbPerS.begin() + long(mbPerS.size() / 2), mbPerS.end());
    const double median = mbPerS[mbPerS.size() / 2];
    state.SetBytesProcessed(int64_t(state.iterations()) * data.size());
    state.counters["MB_per_s"] = median;
    state.counters["records"] = double(points);
    if (!read)
        failBenchmarkCheck(state, std::string("the ") + type + " recording was not read whole");
    if (median < limitMbPerS)
        failBenchmarkCheck(state, std::string("reading the ") + type + " recording runs at " + std::to_string(median)
                                      + " MB/s, not " + std::to_string(limitMbPerS) + " MB/s or more");
}

} // namespace

static void BM_ReadBinaryRecording6MB(benchmark::State& state)
{
    static const QByteArray data = binaryData();
    measure(state, "BINARY", data, BinaryLimitMbPerS);
}
BENCHMARK(BM_ReadBinaryRecording6MB)->Unit(benchmark::kMillisecond)->Iterations(15);

static void BM_ReadAsciiRecording6MB(benchmark::State& state)
{
    static const QByteArray data = asciiData();
    measure(state, "ASCII", data, AsciiLimitMbPerS);
}
BENCHMARK(BM_ReadAsciiRecording6MB)->Unit(benchmark::kMillisecond)->Iterations(9);

KELVARY_BENCHMARK_MAIN()

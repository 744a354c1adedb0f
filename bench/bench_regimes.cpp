#include "../tests/waveforms/RegimeHostFake.h"

#include "waveforms/Regime.h"

#include "BenchChecks.h"

#include <QByteArray>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <numbers>
#include <string>

namespace {

constexpr double Seconds = 60.0;
constexpr uint32_t Ticks = 600'000;

// Building must take less than this share of the upload.
constexpr double RequiredSpeedUp = 100.0;

// What the line needs for the regime's record: type, duration, stop mask
// and the payload.
double uploadSeconds(const TRegime& r)
{
    return transferSeconds(6.0 + double(r.PayloadLength()));
}

// Times every rebuild of the regime for 60 s (an edit of its time, a new
// calibration) and checks it against the upload of what it built.
void measureRebuilds(benchmark::State& state, TRegime& regime)
{
    double builtSeconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        regime.SetTime(Seconds);
        benchmark::DoNotOptimize(regime.Payload.data());
        benchmark::ClobberMemory();
        builtSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double perBuild = builtSeconds / double(state.iterations());
    const double line = uploadSeconds(regime);
    state.counters["ticks"] = double(regime.DurationTicks);
    state.counters["ms_per_build"] = perBuild * 1e3;
    state.counters["speed_up"] = line / perBuild;
    if (regime.DurationTicks != Ticks || regime.PayloadLength() != 4 * Ticks)
        failBenchmarkCheck(state, "the regime has " + std::to_string(regime.DurationTicks) + " ticks and "
                                      + std::to_string(regime.PayloadLength()) + " bytes, not 600,000 and 2,400,000");
    else if (perBuild * RequiredSpeedUp >= line)
        failBenchmarkCheck(state, "building the regime takes " + std::to_string(perBuild * 1e3) + " ms, not under 1/"
                                      + std::to_string(int(RequiredSpeedUp)) + " of the " + std::to_string(line * 1e3)
                                      + " ms the upload needs");
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
}

// A 60 s recording of a 10 kV line and its current at 1 kHz, 1999 BINARY:
// 50 Hz with a third harmonic, tripled from 20 s on.
void writeRecording(const QString& folder)
{
    constexpr int Rate = 1000;
    const QStringList cfg{"Substation,Recorder,1999",
                          "2,2A,0D",
                          "1,Ua,A,,V,1,0,0,-32767,32767,1,1,P",
                          "2,Ia,A,,A,0.01,0,0,-32767,32767,1,1,P",
                          "50",
                          "1",
                          QStringLiteral("%1,%2").arg(Rate).arg(int(Seconds) * Rate + 1),
                          "01/01/2024,00:00:00.000000",
                          "01/01/2024,00:00:00.000000",
                          "BINARY",
                          "1"};
    writeFile(folder + "/rec.cfg", cfg.join("\r\n").toUtf8() + "\r\n");

    QByteArray data;
    const auto put = [&data](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            data.append(char((v >> (8 * i)) & 0xFF));
    };
    for (int k = 0; k <= int(Seconds) * Rate; ++k) {
        const double t = double(k) / Rate;
        const double w = 2.0 * std::numbers::pi * 50.0 * t;
        const double wave = (t < 20.0 ? 1.0 : 3.0) * (std::sin(w) + 0.1 * std::sin(3.0 * w));
        put(uint32_t(k + 1), 4);
        put(uint32_t(k * 1000), 4);
        put(uint32_t(uint16_t(int16_t(std::lround(100.0 * wave)))), 2);
        put(uint32_t(uint16_t(int16_t(std::lround(1000.0 * wave)))), 2);
    }
    writeFile(folder + "/rec.dat", data);
}

} // namespace

// A 60 s harmonics regime: 600,000 ticks, 2.4 MB of sample pairs that take
// 31 s on the line. Three components a channel, rebuilt with every edit of
// the regime's time and every calibration.
static void BM_HarmonicsRegimeOf60s(benchmark::State& state)
{
    RegimeHostFake host;
    TRegime regime(host);
    QString text = QStringLiteral("[Head]\nUnit=Harmonics\n[Parameters]\nTestTime=60\nAC0=100\nAC1=5\n"
                                  "HarmonicsCount0=3\nHarmonicsCount1=3\n");
    for (int c = 0; c < 2; ++c)
        for (int k = 0; k < 3; ++k)
            text += QStringLiteral("[Harmonica%1_%2]\nA=%3\nN=%4\nPhi=30\nk=0.01\n")
                        .arg(c)
                        .arg(k)
                        .arg(100 / (k + 1))
                        .arg(2 * k + 1);
    regime.LoadFromSetup(setupText(text), 0);
    measureRebuilds(state, regime);
}
BENCHMARK(BM_HarmonicsRegimeOf60s)->Unit(benchmark::kMillisecond);

// A 60 s digigram regime from a 1 kHz recording: the files read again and
// both outputs resampled (one interpolator window per recorded sample) at
// every rebuild.
static void BM_DigigramRegimeOf60s(benchmark::State& state)
{
    QTemporaryDir folder;
    writeRecording(folder.path());
    RegimeHostFake host;
    TRegime regime(host);
    regime.LoadFromSetup(setupText("[Head]\nUnit=Comtrade\n[Parameters]\nChNumber1=0\nChNumber2=1\nFilePath="
                                   + folder.filePath("rec.cfg")),
                         0);
    measureRebuilds(state, regime);
}
BENCHMARK(BM_DigigramRegimeOf60s)->Unit(benchmark::kMillisecond);

KELVARY_BENCHMARK_MAIN()

#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>

inline void writeBenchFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
}

// A recording of a 10 kV line and its current, 1999 BINARY, of seconds at
// rate samples a second: 50 Hz with a third harmonic, tripled from a third
// of the way on. cfg names its configuration file; the data file lies
// beside it, written a megabyte at a time, so that a recording of hundreds
// of megabytes does not raise the program's peak memory. analog 1 records
// the voltage alone.
inline void writeBenchRecording(const QString& cfg, double seconds, int rate, int analog = 2)
{
    const int64_t samples = int64_t(std::llround(seconds * rate)) + 1;
    QStringList lines{"Substation,Recorder,1999", QStringLiteral("%1,%1A,0D").arg(analog),
                      "1,Ua,A,,V,1,0,0,-32767,32767,1,1,P"};
    if (analog > 1)
        lines << "2,Ia,A,,A,0.01,0,0,-32767,32767,1,1,P";
    lines << "50" << "1" << QStringLiteral("%1,%2").arg(rate).arg(samples) << "01/01/2024,00:00:00.000000"
          << "01/01/2024,00:00:00.000000" << "BINARY" << "1";
    writeBenchFile(cfg, lines.join("\r\n").toUtf8() + "\r\n");

    QString dat = cfg;
    dat.replace(dat.size() - 3, 3, QStringLiteral("dat"));
    QFile file(dat);
    if (!file.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(dat));
        return;
    }
    QByteArray data;
    data.reserve(1 << 21);
    const auto put = [&data](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            data.append(char((v >> (8 * i)) & 0xFF));
    };
    bool written = true;
    for (int64_t k = 0; k < samples; ++k) {
        const double t = double(k) / rate;
        const double w = 2.0 * std::numbers::pi * 50.0 * t;
        const double wave = (t < seconds / 3.0 ? 1.0 : 3.0) * (std::sin(w) + 0.1 * std::sin(3.0 * w));
        put(uint32_t(k + 1), 4);
        put(uint32_t(std::llround(t * 1e6)), 4);
        put(uint32_t(uint16_t(int16_t(std::lround(100.0 * wave)))), 2);
        if (analog > 1)
            put(uint32_t(uint16_t(int16_t(std::lround(1000.0 * wave)))), 2);
        if (data.size() >= (1 << 20) || k + 1 == samples) {
            written = written && file.write(data) == data.size();
            data.clear();
        }
    }
    if (!written)
        std::fprintf(stderr, "cannot write %s\n", qPrintable(dat));
}

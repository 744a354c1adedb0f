#pragma once

// Setup files of the three kinds a complex-mode program is made of, written
// into a folder, and the complex-mode window with the sub-mode dialog
// answered by the test.

#include "waveforms/TFormComplexMode.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QThread>

#include <cmath>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

// Writes text (code page 1251 is not needed: the names are ASCII) as
// dir/name and gives its path.
inline QString writeSetup(const QDir& dir, const QString& name, const QString& text)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(text.toUtf8());
    return path;
}

// Manual control: an AC level on U (an amplitude code), 50 Hz.
inline QString manualAcSetup(int32_t amplitudeCode = 100000000)
{
    return QStringLiteral("[Head]\nUnit=ManualMode\n[VectorDiagram]\nAC_or_DC=0\nAC0=%1\nf0=21474836\n")
        .arg(amplitudeCode);
}

// Harmonics: a sine of `volts` rms on U for `seconds`.
inline QString harmonicSetup(double volts = 100.0, double seconds = 2.0)
{
    return QStringLiteral("[Head]\nUnit=Harmonics\n[Parameters]\nTestTime=%1\nAC0=%2\nf0=50\nHarmonicsCount0=1\n"
                          "[Harmonica0_0]\nVisible=1\nA=100\nN=1\nPhi=0\nk=0\n")
        .arg(seconds)
        .arg(volts);
}

// Manual control: a DC ramp on U from 0 V to `to` V at `rate` V/s.
inline QString dcRampSetup(double to = 10.0, double rate = 2.0)
{
    return QStringLiteral("[Head]\nUnit=ManualMode\n[VectorDiagram]\nAC_or_DC=1\n[Coordinates]\nDC0=0\nDC2=%1\nDC4=%2\n")
        .arg(to)
        .arg(rate);
}

// Digigrams: a recording "long.cfg" with its "long.dat" in folder, two
// channels at 1 kHz for 250 s: some 7 MB, read off the window's thread,
// and resampled to the 0.1 ms tick, millions of values a channel, built
// off it too. The configuration's path.
inline QString writeLongRecording(const QDir& folder)
{
    QByteArray data;
    const int records = 250'000;
    data.reserve(records * 28);
    for (int k = 0; k < records; ++k)
        data += QByteArray::number(k + 1) + ',' + QByteArray::number(qint64(k) * 1000) + ','
                + QByteArray::number(int(1000.0 * std::sin(0.1 * k))) + ','
                + QByteArray::number(int(500.0 * std::cos(0.1 * k))) + "\r\n";
    const QByteArray cfg = "Sub,Rec,1999\r\n2,2A,0D\r\n1,Ua,A,,V,0.1,0,0,-32767,32767,1,1,P\r\n"
                           "2,Ia,A,,A,0.01,0,0,-32767,32767,1,1,P\r\n50\r\n1\r\n1000,"
                           + QByteArray::number(records)
                           + "\r\n01/01/2024,00:00:00.000000\r\n01/01/2024,00:00:00.000000\r\nASCII\r\n1\r\n";
    for (const auto& [name, bytes] : {std::pair{"long.dat", data}, std::pair{"long.cfg", cfg}}) {
        QFile file(folder.filePath(QString::fromLatin1(name)));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return QString();
    }
    return folder.filePath(QStringLiteral("long.cfg"));
}

// Digigrams: channels 0 and 1 of the recording cfgPath on U and I.
inline QString digigramSetup(const QString& cfgPath)
{
    return QStringLiteral("[Head]\nUnit=Comtrade\n[Parameters]\nChNumber1=0\nScale1=1\nSkew1=0\n"
                          "ChNumber2=1\nScale2=1\nSkew2=0\nFilePath=%1\n")
        .arg(cfgPath);
}

// The window, its sub-mode dialog answered by the test: by default with the
// item the file proposes.
class ComplexWindow : public TFormComplexMode {
public:
    using TFormComplexMode::TFormComplexMode;
    std::function<std::optional<int>(int)> subModeAnswer = [](int proposed) { return std::optional<int>(proposed); };
    int subModeAsked = 0;
    std::optional<int> chooseSubMode(int proposed) override
    {
        ++subModeAsked;
        return subModeAnswer(proposed);
    }
    // The thread each box about a recording was shown on.
    std::vector<QThread*> toldOn;
    void showDataFileMissing() override
    {
        toldOn.push_back(QThread::currentThread());
        TFormComplexMode::showDataFileMissing();
    }
    // Every input change the link reported during runs, in order.
    std::vector<DIn_Time> recorded;
    void AddDInTime(int input, double seconds) override
    {
        recorded.push_back({input, seconds});
        TFormComplexMode::AddDInTime(input, seconds);
    }
};

#pragma once

#include "common/IniFile.h"
#include "device/UploadBytes.h"
#include "waveforms/ModeListFile.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstdio>

inline void writeBenchFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
}

// The complex-mode window's largest program: 256 harmonics regimes of
// 65,534 ticks, as much as the test set's 64 MiB hold with the regimes'
// heads.
constexpr int MostRegimes = ModeListLimits::Modes;
constexpr double RegimeSeconds = 6.5534;

// A folder of count harmonics setups of RegimeSeconds and the mode list
// that names them all.
class ModeListFolder {
public:
    explicit ModeListFolder(int count)
    {
        ModeList list;
        for (int k = 0; k < count; ++k) {
            const QString path = setupPath(k);
            writeBenchFile(path, QStringLiteral("[Head]\nUnit=Harmonics\n[Parameters]\nTestTime=%1\nAC0=%2\nAC1=5\n"
                                                "HarmonicsCount0=2\nHarmonicsCount1=1\n"
                                                "[Harmonica0_0]\nA=100\nN=1\nPhi=0\nk=0\n"
                                                "[Harmonica0_1]\nA=20\nN=3\nPhi=30\nk=0\n"
                                                "[Harmonica1_0]\nA=100\nN=1\nPhi=-30\nk=0.01\n")
                                     .arg(RegimeSeconds)
                                     .arg(50 + k % 100)
                                     .toUtf8());
            ModeListEntry entry;
            entry.Path = path;
            entry.Type = regimeSampled;
            entry.Time = RegimeSeconds;
            list.Modes.push_back(entry);
        }
        IniFile ini;
        writeModeList(ini, list);
        writeBenchFile(listPath(), ini.toText().toUtf8());
    }
    QString listPath() const { return dir_.filePath("list.ini"); }
    QString setupPath(int k) const { return dir_.filePath(QStringLiteral("regime%1.ini").arg(k)); }

private:
    QTemporaryDir dir_;
};

#pragma once

#include "common/IniFile.h"
#include "device/UploadBytes.h"
#include "waveforms/ModeListFile.h"

#include "BenchFiles.h"
#include "ThousandComponents.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// The complex-mode window's largest program: 256 regimes of 65,534 ticks,
// as much as the test set's 64 MiB hold with the regimes' heads.
constexpr int MostRegimes = ModeListLimits::Modes;
constexpr double RegimeSeconds = 6.5534;

// What the regimes of a mode list are built from.
enum class RegimeSource {
    Harmonics,          // a few components over RegimeSeconds
    Recording,          // a 4.8 kHz COMTRADE recording of RegimeSeconds
    ThousandComponents, // the largest harmonics setup: 1000 components a channel over 1000 s
};

// A folder of count setups of one source and the mode list that names
// them all; with times, each entry carries its Mode<k>_Time as the program
// writes it for a regime given a time, without, none does (the program
// leaves it out when a mode has none).
class ModeListFolder {
public:
    explicit ModeListFolder(int count, RegimeSource source = RegimeSource::Harmonics, bool withTimes = true)
    {
        if (source == RegimeSource::Recording)
            writeBenchRecording(recordingPath(), RegimeSeconds, 4800);
        ModeList list;
        for (int k = 0; k < count; ++k) {
            const QString path = setupPath(k);
            writeBenchFile(path, setupText(source, k));
            ModeListEntry entry;
            entry.Path = path;
            entry.Type = regimeSampled;
            if (withTimes)
                entry.Time = RegimeSeconds;
            list.Modes.push_back(entry);
        }
        IniFile ini;
        writeModeList(ini, list);
        writeBenchFile(listPath(), ini.toText().toUtf8());
    }
    QString listPath() const { return dir_.filePath("list.ini"); }
    QString setupPath(int k) const { return dir_.filePath(QStringLiteral("regime%1.ini").arg(k)); }
    QString recordingPath() const { return dir_.filePath("recording.cfg"); }

private:
    QByteArray setupText(RegimeSource source, int k) const
    {
        switch (source) {
        case RegimeSource::Recording:
            return QStringLiteral("[Head]\nUnit=Comtrade\n[Parameters]\nChNumber1=0\nScale1=1\nChNumber2=1\n"
                                  "Scale2=%1\nFilePath=%2\n")
                .arg(1.0 + 0.001 * (k % 100))
                .arg(recordingPath())
                .toUtf8();
        case RegimeSource::ThousandComponents:
            return thousandComponentSetup(false);
        case RegimeSource::Harmonics:
            break;
        }
        return QStringLiteral("[Head]\nUnit=Harmonics\n[Parameters]\nTestTime=%1\nAC0=%2\nAC1=5\n"
                              "HarmonicsCount0=2\nHarmonicsCount1=1\n"
                              "[Harmonica0_0]\nA=100\nN=1\nPhi=0\nk=0\n"
                              "[Harmonica0_1]\nA=20\nN=3\nPhi=30\nk=0\n"
                              "[Harmonica1_0]\nA=100\nN=1\nPhi=-30\nk=0.01\n")
            .arg(RegimeSeconds)
            .arg(50 + k % 100)
            .toUtf8();
    }

    QTemporaryDir dir_;
};

#pragma once

#include "waveforms/WaveformSetupHead.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

class IniFile;

// One regime of a saved complex-mode program: the setup file it is built
// from again, and what the user set for it in the mode grid.
struct ModeListEntry {
    QString Path;                // Mode<k>: the setup file as the regime opened it
    std::optional<QString> Name; // Mode<k>_Name; none keeps the name the builder gave
    uint8_t Type = 0;            // Mode<k>_Type: a regime type, else 0
    std::optional<double> Time;  // Mode<k>_Time, s; none keeps the time the builder gave
    bool Stops[4] = {};          // Mode<k>_DIn0 .. Mode<k>_DIn3: DIn1 .. DIn4 end the regime
    bool operator==(const ModeListEntry&) const = default;
};

// The complex-mode window's setup file ("ComplexMode"): the waveform
// windows' frame and the program in [Parameters] ModesCount and [Modes].
// The regimes themselves are not stored; loading builds them again from
// their setup files.
struct ModeList : WaveformSetupHead {
    std::vector<ModeListEntry> Modes;
    bool operator==(const ModeList&) const = default;
};

namespace ModeListLimits {
// Regimes read from a file: far more than a program built by hand in the
// grid holds, few enough that a damaged count neither fills memory nor
// makes saving what was read slow.
inline constexpr int Modes = 256;
// The longest name of a regime, in characters. The file keeps it at no
// more than one byte a character (code page 1251), and so Modes regimes
// with names this long, the longest paths (4095 bytes) and header fields
// of their editors' longest (32,767 characters each) come to some 2.3 MB:
// a file every setup reader takes back whole (IniFile::MaxFileBytes).
inline constexpr int NameLength = 4096;
} // namespace ModeListLimits

// [Head] (Unit "ComplexMode"), [Maximums], [Parameters] ModesCount and the
// [Modes] keys of every regime in order. Keys already in ini stay, also
// those of a longer program saved there before. [Discrete] is the program
// frame's.
void writeModeList(IniFile& ini, const ModeList& list);

// Reads ModesCount entries (held to 0..Modes) with the frame's defaults
// and ranges; an entry's missing or damaged keys give the defaults above.
// Keys beyond ModesCount are not read.
ModeList readModeList(const IniFile& ini);

// The setup file a stored path names: the path itself when a file is there;
// otherwise, for a path written on another machine (the Windows program's
// drive letters and backslashes), a file in the list file's folder whose
// name is the stored path's last part, in any case. Empty when neither
// exists.
QString findModeSource(const QString& stored, const QString& listFile);

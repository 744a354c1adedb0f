#pragma once

#include "waveforms/WaveformSetupHead.h"

#include <QString>

class IniFile;

// One output of a digigrams setup: the recorded channel it plays and how.
struct DigigramSetupChannel {
    int ChNumber = -1;  // the recorded channel (analog channels first), -1 none
    double Scale = 1.0; // factor on the recorded values
    double Skew = 0.0;  // s, added to the recorded times; may be negative
    bool operator==(const DigigramSetupChannel&) const = default;
};

// The digigrams window's whole setup as its file ("Comtrade") keeps it;
// complex mode builds its sampled regimes from the same files.
struct DigigramSetup : WaveformSetupHead {
    DigigramSetupChannel channels[2]; // 0 U (ChNumber1...), 1 I (ChNumber2...)
    QString FilePath;                 // the COMTRADE configuration file
    bool operator==(const DigigramSetup&) const = default;
};

namespace DigigramSetupLimits {
// The shift of an output, s. Real recordings last seconds; a thousand
// seconds either way is already more than any test plays, and it keeps a
// damaged file from asking for a lead-in of years (one point per tick).
inline constexpr double MaxSkew = 1000.0;
} // namespace DigigramSetupLimits

// [Head] (Unit "Comtrade" first), [Maximums], then [Parameters] ChNumber1,
// Scale1, Skew1, ChNumber2, Scale2, Skew2 and FilePath. The Windows program
// wrote [Discrete] before FilePath; the window writes [Discrete] after this,
// which gives the same file: FilePath joins the [Parameters] section the
// channel keys have already made. Sections and keys already in ini stay.
void writeDigigramSetup(IniFile& ini, const DigigramSetup& setup);

// Reads every key with its default and holds what a damaged file could
// carry: the maxima and ratios as the setup-file frame holds them, ChNumber
// to -1 or above (the window checks it against the recording's channels),
// Skew to -MaxSkew..MaxSkew; Scale and Skew that are not finite take their
// defaults. A missing FilePath gives filePath, the name the window holds.
// Unit and [Discrete] are not read.
DigigramSetup readDigigramSetup(const IniFile& ini, const QString& filePath = QString());

#pragma once

#include "waveforms/WaveformSetupHead.h"

#include <QString>

#include <optional>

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

// What the scale and shift table's cells take, from the keys and from a
// setup file alike.
namespace DigigramSetupLimits {
// The shift of an output, s. Real recordings last seconds; a thousand
// seconds either way is already more than any test plays, and it keeps a
// damaged file from asking for a lead-in of years (one point per tick).
inline constexpr double MaxSkew = 1000.0;
// The scale: its cell takes no minus, and shows six significant digits in
// fixed notation; a larger value would show in exponent form, which no cell
// takes.
inline constexpr double MaxScale = 999999.0;

// A scale (column 1) or shift (column 2) held within its cell's range.
double held(int column, double value);
// The number a cell's text gives: digits, one decimal separator and, in the
// shift's column only, a leading minus, as the fields take them; held as
// held() holds it. Nothing for any other text (the stored value stays).
std::optional<double> cellValue(int column, const QString& text);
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
// Scale to 0..MaxScale and Skew to -MaxSkew..MaxSkew as their cells hold
// them; Scale and Skew that are not finite take their defaults. A missing
// FilePath gives filePath, the name the window holds. Unit and [Discrete]
// are not read.
DigigramSetup readDigigramSetup(const IniFile& ini, const QString& filePath = QString());

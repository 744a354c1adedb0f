#pragma once

#include <QString>

class IniFile;

// What the harmonics and digigrams setup files share: the header fields in
// [Head] and one maximum and one ratio per output in [Maximums]. The
// windows have one maximum per output; the Windows program kept it under
// the DC key names (DC_Umax, DC_Imax), and complex mode reads it from there.
struct WaveformSetupHead {
    QString header[5]; // Organization, Station, Connection, Device, Tester
    // The output maxima (V, A), single precision as the windows hold them.
    float Maxima[2] = {300.0f, 40.0f};
    double Ratios[2] = {1.0, 1.0};
    bool operator==(const WaveformSetupHead&) const = default;
};

// [Head] with Unit unit first, then [Maximums] DC_Umax, DC_Imax, kU, kI.
void writeWaveformSetupHead(IniFile& ini, const QString& unit, const WaveformSetupHead& head);

// The header fields (missing ones empty) and the maxima and ratios held by
// the setup-file frame: the ratios to their fields' ranges (U 0.1..10,
// I 0.05..10), the maxima to a positive range (the test set caps them
// further once it is known). Unit is not read.
WaveformSetupHead readWaveformSetupHead(const IniFile& ini, const QString& unit);

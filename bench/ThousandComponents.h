#pragma once

#include "common/IniFile.h"
#include "waveforms/HarmonicSetupFile.h"
#include "waveforms/HarmonicSynthesis.h"

#include <QByteArray>

#include <vector>

// The most a harmonics setup file holds: a thousand components a channel,
// as a file may hold them: orders up to 40, some fractional, every phase,
// a few decaying or growing.
inline std::vector<THarmonic> thousandComponents(bool shown)
{
    std::vector<THarmonic> many;
    for (int h = 0; h < HarmonicSetupLimits::Components; ++h)
        many.push_back(THarmonic{shown, 0.1, 1.0 + h % 40 + (h % 7 == 0 ? 0.5 : 0.0), double(h % 360),
                                 h % 5 == 0 ? 0.01 : (h % 11 == 0 ? -0.001 : 0.0)});
    return many;
}

// The text of a harmonics setup file of a thousand components on both
// channels at the longest test time; the last hiddenOfCurrent components
// of the current are hidden whatever shown says.
inline QByteArray thousandComponentSetup(bool shown, int hiddenOfCurrent = 0)
{
    HarmonicSetup setup;
    setup.TestTime = HarmonicSetupLimits::MaxTestTime;
    setup.channels[0].Amplitude = 100.0;
    setup.channels[1].Amplitude = 5.0;
    for (HarmonicSetupChannel& channel : setup.channels)
        channel.Harmonics = thousandComponents(shown);
    std::vector<THarmonic>& current = setup.channels[1].Harmonics;
    for (int k = 0; k < hiddenOfCurrent; ++k)
        current[current.size() - 1 - size_t(k)].Visible = false;
    IniFile ini;
    writeHarmonicSetup(ini, setup);
    return ini.toText().toUtf8();
}

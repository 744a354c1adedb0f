// The harmonics window's setup file: load and save.

#include "waveforms/TFormHarmonic.h"

#include "common/IniFile.h"
#include "device/DeviceState.h"
#include "app/TDFrameProgram.h"
#include "waveforms/HarmonicSetupFile.h"

#include <QLineEdit>
#include <QTableWidget>

#include <algorithm>

void TFormHarmonic::readSetup(const IniFile& ini)
{
    // Every value as its field or cell would take it.
    HarmonicSetup setup = readHarmonicSetup(ini, deviceState().MaxFrequency.load());

    showHeader(setup.header);
    for (int c = 0; c < 2; ++c) {
        Maxima[c] = setup.Maxima[c];
        Ratios[c] = setup.Ratios[c];
    }
    TestTime = setup.TestTime;
    showField(QStringLiteral("LabeledEditT"));
    for (int c = 0; c < 2; ++c) {
        HarmonicSetupChannel& channel = setup.channels[c];
        Amplitudes[c] = channel.Amplitude;
        Phases[c] = channel.Phase;
        Frequencies[c] = channel.Frequency;
        Harmonics[c] = std::move(channel.Harmonics);
    }
    for (int c = 0; c < 2; ++c) {
        // One empty row stands for a channel without components.
        QTableWidget* g = grid(c);
        g->clearContents();
        g->setRowCount(std::max<int>(int(Harmonics[c].size()), 1));
        for (int row = 1; row <= int(Harmonics[c].size()); ++row)
            fillGridRow(c, row);
        BuildChannelSeries(c);
        showField(QLatin1String(c == 0 ? "LabeledEditUf" : "LabeledEditIf"));
        showField(QLatin1String(c == 0 ? "LabeledEditFazU" : "LabeledEditFazI"));
    }
    // The maxima within the test set's, the amplitudes within maximum x
    // ratio; it shows them with the ratios.
    ApplyDeviceLimits();
}

void TFormHarmonic::writeSetup(IniFile& ini) const
{
    HarmonicSetup setup;
    takeHeader(setup.header);
    for (int c = 0; c < 2; ++c) {
        setup.Maxima[c] = Maxima[c];
        setup.Ratios[c] = Ratios[c];
        setup.channels[c] = {Amplitudes[c], Phases[c], Frequencies[c], Harmonics[c]};
    }
    setup.TestTime = TestTime;
    writeHarmonicSetup(ini, setup);
    // Written for manual control and the Windows program; this window does
    // not read it back.
    DFrameProgram->SaveDiscreteSettings(ini);
}

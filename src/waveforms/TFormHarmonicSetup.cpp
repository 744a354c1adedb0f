// The harmonics window's setup file: load and save.

#include "waveforms/TFormHarmonic.h"

#include "app/SaveFailureBox.h"
#include "common/FileSave.h"
#include "common/IniFile.h"
#include "common/SetupFileFrame.h"
#include "device/DeviceState.h"
#include "manual/ManualSetupFile.h"
#include "manual/TDFrameProgram.h"
#include "platform/Dialogs.h"
#include "waveforms/HarmonicSetupFile.h"

#include <QLineEdit>
#include <QTableWidget>

#include <algorithm>

namespace {

SetupDialogTexts dialogTexts(const TFormHarmonic& window)
{
    return {window.OpenIniDialogTitle, window.SaveIniDialogTitle, window.IniDialogFilter, window.IniDialogFilter};
}

} // namespace

void TFormHarmonic::ButtonLoadClick()
{
    const QString path = dialogs().openFileName(this, dialogTexts(*this).openDialog(setupPath_));
    if (!path.isEmpty())
        LoadSetupFileFrom(path);
}

void TFormHarmonic::ButtonSaveClick()
{
    const QString path = dialogs().saveFileName(this, dialogTexts(*this).saveDialog(setupPath_));
    SaveFailure failure;
    if (path.isEmpty() || SaveSetupFileTo(path, &failure))
        return;
    openSaveFailureBox(this, path, failure, QStringLiteral("SaveSetupErrorBox"));
}

void TFormHarmonic::LoadSetupFile()
{
    IniFile ini;
    if (!SetupFileFrame::openForRead(ini, setupPath_))
        return;
    // Every value as its field or cell would take it.
    HarmonicSetup setup = readHarmonicSetup(ini, deviceState().MaxFrequency.load());

    for (int i = 0; i < 5; ++i)
        field(QString::fromLatin1(HeaderFields[i]))->setText(setup.header[i]);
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

bool TFormHarmonic::SaveSetupFileTo(const QString& path, SaveFailure* failure)
{
    HarmonicSetup setup;
    for (int i = 0; i < 5; ++i)
        setup.header[i] = field(QString::fromLatin1(HeaderFields[i]))->text();
    for (int c = 0; c < 2; ++c) {
        setup.Maxima[c] = Maxima[c];
        setup.Ratios[c] = Ratios[c];
        setup.channels[c] = {Amplitudes[c], Phases[c], Frequencies[c], Harmonics[c]};
    }
    setup.TestTime = TestTime;

    IniFile ini;
    if (!SetupFileFrame::openForSave(ini, path, failure))
        return false;
    writeHarmonicSetup(ini, setup);
    // Written for manual control and the Windows program; this window does
    // not read it back.
    DFrameProgram->SaveDiscreteSettings(ini);
    if (!SetupFileFrame::save(ini, path, failure))
        return false;
    setupPath_ = path;
    return true;
}

void TFormHarmonic::LoadSetupFileFrom(const QString& path)
{
    setupPath_ = path;
    LoadSetupFile();
}

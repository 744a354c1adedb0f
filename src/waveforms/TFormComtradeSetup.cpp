// The digigrams window's setup file: load and save.

#include "waveforms/TFormComtrade.h"

#include "app/SaveFailureBox.h"
#include "common/FileSave.h"
#include "common/IniFile.h"
#include "common/SetupFileFrame.h"
#include "manual/ManualSetupFile.h"
#include "manual/TDFrameProgram.h"
#include "platform/Dialogs.h"
#include "waveforms/DigigramSetupFile.h"

#include <QFileInfo>
#include <QLineEdit>

namespace {

SetupDialogTexts dialogTexts(const TFormComtrade& window)
{
    return {window.OpenIniDialogTitle, window.SaveIniDialogTitle, window.IniDialogFilter, window.IniDialogFilter};
}

} // namespace

void TFormComtrade::ButtonLoadClick()
{
    const QString path = dialogs().openFileName(this, dialogTexts(*this).openDialog(setupPath_));
    if (!path.isEmpty())
        LoadSetupFileFrom(path);
}

void TFormComtrade::ButtonSaveClick()
{
    const QString path = dialogs().saveFileName(this, dialogTexts(*this).saveDialog(setupPath_));
    SaveFailure failure;
    if (path.isEmpty() || SaveSetupFileTo(path, &failure))
        return;
    openSaveFailureBox(this, path, failure, QStringLiteral("SaveSetupErrorBox"));
}

void TFormComtrade::LoadSetupFile()
{
    IniFile ini;
    if (!SetupFileFrame::openForRead(ini, setupPath_))
        return;
    // A file without FilePath keeps the recording the window names now.
    const DigigramSetup setup = readDigigramSetup(ini, comtradePath());

    for (int i = 0; i < 5; ++i)
        field(QString::fromLatin1(HeaderFields[i]))->setText(setup.header[i]);
    for (int c = 0; c < 2; ++c) {
        Maximum[c] = setup.Maxima[c];
        Ratio[c] = setup.Ratios[c];
    }
    setComtradePath(setup.FilePath);
    // The maxima within the test set's; it shows them with the ratios.
    ApplyDeviceLimits();
    // The channel numbers name series of the setup's own recording. When it
    // cannot be read the one shown before stays, and choosing its series by
    // those numbers would play channels of another recording: both outputs
    // stay unchosen instead.
    const bool read = applyRecording(readComtrade(comtradePath()));
    if (!read) {
        if (!comtradePath().isEmpty() && !QFileInfo::exists(comtradePath()))
            dialogs().showError(this, QString(), NoComtradeFileText + QLatin1Char('\n') + comtradePath(),
                                QStringLiteral("NoComtradeFileBox"));
        ButtonNoneClick();
    }

    for (int c = 0; c < 2; ++c) {
        ChNumber[c] = setup.channels[c].ChNumber;
        Scale[c] = setup.channels[c].Scale;
        Skew[c] = setup.channels[c].Skew;
        showScaleCell(1, c + 1);
        showScaleCell(2, c + 1);
    }
    // The channel numbers name the recording's series; one it does not have
    // leaves its output unchosen.
    for (int c = 0; c < 2; ++c) {
        if (!read || ChNumber[c] < 0 || ChNumber[c] >= dataSeriesCount())
            ChNumber[c] = -1;
        else
            BuildChannelSeries(c, ChNumber[c]);
    }
}

bool TFormComtrade::SaveSetupFileTo(const QString& path, SaveFailure* failure)
{
    DigigramSetup setup;
    for (int i = 0; i < 5; ++i)
        setup.header[i] = field(QString::fromLatin1(HeaderFields[i]))->text();
    for (int c = 0; c < 2; ++c) {
        setup.Maxima[c] = Maximum[c];
        setup.Ratios[c] = Ratio[c];
        setup.channels[c] = {ChNumber[c], Scale[c], Skew[c]};
    }
    setup.FilePath = comtradePath();

    IniFile ini;
    if (!SetupFileFrame::openForSave(ini, path, failure))
        return false;
    writeDigigramSetup(ini, setup);
    // Written for manual control and the Windows program; this window does
    // not read it back.
    DFrameProgram->SaveDiscreteSettings(ini);
    if (!SetupFileFrame::save(ini, path, failure))
        return false;
    setupPath_ = path;
    return true;
}

void TFormComtrade::LoadSetupFileFrom(const QString& path)
{
    // OpenIniDialog's file name, and SaveIniDialog's proposal afterwards.
    setupPath_ = path;
    LoadSetupFile();
}

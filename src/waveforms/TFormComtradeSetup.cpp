// The digigrams window's setup file: load and save.

#include "waveforms/TFormComtrade.h"

#include "common/IniFile.h"
#include "app/TDFrameProgram.h"
#include "platform/Dialogs.h"
#include "waveforms/ComtradeTexts.h"
#include "waveforms/DigigramSetupFile.h"

#include <QFileInfo>

void TFormComtrade::readSetup(const IniFile& ini)
{
    // A file without FilePath keeps the recording the window names now.
    const DigigramSetup setup = readDigigramSetup(ini, comtradePath());

    showHeader(setup.header);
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
    // The file names the program shown once its channels are chosen.
    readingForSetup_ = true;
    readRecordingThen(comtradePath(), [this, setup, path = setupPath_](bool read) {
        readingForSetup_ = false;
        setupShown(path);
        if (!read) {
            if (!comtradePath().isEmpty() && !QFileInfo::exists(comtradePath()))
                dialogs().showError(this, QString(),
                                    comtradeTexts()->NoComtradeFile + QLatin1Char('\n') + comtradePath(),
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
        // The channel numbers name the recording's series; one it does not
        // have leaves its output unchosen.
        for (int c = 0; c < 2; ++c) {
            if (!read || ChNumber[c] < 0 || ChNumber[c] >= dataSeriesCount())
                ChNumber[c] = -1;
            else
                BuildChannelSeries(c, ChNumber[c]);
        }
    });
}

void TFormComtrade::writeSetup(IniFile& ini) const
{
    DigigramSetup setup;
    takeHeader(setup.header);
    for (int c = 0; c < 2; ++c) {
        setup.Maxima[c] = Maximum[c];
        setup.Ratios[c] = Ratio[c];
        setup.channels[c] = {ChNumber[c], Scale[c], Skew[c]};
    }
    setup.FilePath = comtradePath();
    writeDigigramSetup(ini, setup);
    // Written for manual control and the Windows program; this window does
    // not read it back.
    DFrameProgram->SaveDiscreteSettings(ini);
}

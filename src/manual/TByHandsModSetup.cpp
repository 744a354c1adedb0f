// The manual-control window's setup file: what it saves and how a loaded
// file comes back onto the pages.

#include "manual/TByHandsMod.h"

#include "app/SaveFailureBox.h"
#include "app/SetupModuleWindow.h"
#include "common/IniFile.h"
#include "device/DeviceState.h"
#include "manual/ManualVectorFields.h"
#include "widgets/SetupFileBox.h"
#include "app/TDFrameProgram.h"
#include "platform/Dialogs.h"

#include <QLineEdit>
#include <QSlider>

ManualSetup TByHandsMod::currentSetup() const
{
    ManualSetup s;
    QString* header[5] = {&s.header.Organization, &s.header.Station, &s.header.Connection, &s.header.Device,
                          &s.header.Tester};
    for (int i = 0; i < 5; ++i)
        *header[i] = field(QString::fromLatin1(SetupModuleWindow::HeaderFields[i]))->text();
    s.maximums = {Limits.acMax[0], Limits.acMax[1], Limits.dcMax[0], Limits.dcMax[1], Limits.ratio[0], Limits.ratio[1]};
    s.generationMode = generationMode();
    Vectors.store(s);
    for (int ch = 0; ch < 2; ++ch) {
        ManualVector& v = s.vector[ch];
        v.x = PaintBoxVD->picture().end[ch].x();
        v.y = PaintBoxVD->picture().end[ch].y();
        v.dc = ManualVectorFields::dcValueAt((ch == 0 ? TrackBarU : TrackBarI)->value(), ch);
    }
    s.ramp.tab = rampDcChosen() ? 1 : 0;
    Ramp.store(s);
    return s;
}

void TByHandsMod::ButtonSaveClick()
{
    const QString path = dialogs().saveFileName(this, manualSaveDialog(setupPath_));
    if (path.isEmpty())
        return;
    // The file is read first: another module's sections in it stay.
    IniFile ini;
    SaveFailure failure;
    bool saved = SetupFileFrame::openForSave(ini, path, &failure);
    if (saved) {
        writeManualSetup(ini, currentSetup());
        DFrameProgram->SaveDiscreteSettings(ini);
        saved = SetupFileFrame::save(ini, path, &failure);
    }
    // Only a file that holds the setup becomes the module's last one (the
    // default setup the main window remembers).
    if (saved)
        setupPath_ = path;
    if (!saved)
        openSaveFailureBox(this, path, failure, QStringLiteral("SaveSetupErrorBox"));
}

void TByHandsMod::ButtonLoadClick()
{
    const QString path = dialogs().openFileName(this, manualOpenDialog(openPath_));
    if (path.isEmpty())
        return;
    openPath_ = path;
    LoadSetupFile();
}

void TByHandsMod::LoadSetupFileFrom(const QString& path)
{
    openPath_ = path;
    LoadSetupFile();
}

void TByHandsMod::LoadSetupFile()
{
    // A missing or unreadable file loads every default; nothing is reported.
    IniFile ini;
    SetupFileFrame::openForRead(ini, openPath_);
    const DeviceState& state = deviceState();
    ManualSetupBounds bounds;
    bounds.diagramWidth = PaintBoxVD->math().width();
    bounds.maxFrequency = state.MaxFrequency;
    bounds.fullScale[0] = state.FullScale[0];
    bounds.fullScale[1] = state.FullScale[1];
    const ManualSetup s = readManualSetup(ini, bounds);

    const QString header[5] = {s.header.Organization, s.header.Station, s.header.Connection, s.header.Device,
                               s.header.Tester};
    for (int i = 0; i < 5; ++i)
        field(QString::fromLatin1(SetupModuleWindow::HeaderFields[i]))->setText(header[i]);

    const double acMax[2] = {s.maximums.AC_Umax, s.maximums.AC_Imax};
    const double dcMax[2] = {s.maximums.DC_Umax, s.maximums.DC_Imax};
    const double ratio[2] = {s.maximums.kU, s.maximums.kI};
    LoadLimits(acMax, dcMax, ratio);

    Vectors.load(s);
    computePageSizes();
    for (int ch = 0; ch < 2; ++ch)
        PaintBoxVD->picture().end[ch] = QPoint(s.vector[ch].x, s.vector[ch].y);
    setGenerationMode(s.generationMode);

    Ramp.load(s);
    setRampDcChosen(s.ramp.tab == 1);

    // Also sends the discrete configuration while the test set is connected.
    DFrameProgram->LoadDiscreteSettings(ini);

    ApplyDeviceLimits();
    // A file's amplitude above the maximum now in force (the file's own,
    // lowered to the test set's) would start the output above what the
    // engineer allows: it comes down to that maximum.
    for (int ch = 0; ch < 2; ++ch) {
        Vectors.holdAmplitudeCode(ch);
        UpdateVector(0, 0, ch, true);
    }
    // As the engineer's moves, so the value fields show the loaded levels;
    // nothing goes out, as no output runs while a file loads.
    for (int ch = 0; ch < 2; ++ch)
        (ch == 0 ? TrackBarU : TrackBarI)->setValue(DcSliders.positionOf(ch, s.vector[ch].dc));
    PMV_UClick(Vectors.selected);
    for (int ch = 0; ch < 2; ++ch)
        field(ch == 0 ? "LabeledEditUf" : "LabeledEditIf")->setText(Vectors.frequencyText(ch));
    setupPath_ = openPath_;
}


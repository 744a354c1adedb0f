// The current-protection window's setup file: load and save.

#include "curpro/TFormCurPro.h"

#include "app/SaveFailureBox.h"
#include "common/FileSave.h"
#include "common/IniFile.h"
#include "common/SetupFileFrame.h"
#include "curpro/CurProChart.h"
#include "curpro/CurProSetupFile.h"
#include "manual/ManualSetupFile.h"
#include "platform/Dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTableWidget>

#include <algorithm>

namespace {

SetupDialogTexts dialogTexts(const TFormCurPro& window)
{
    return {window.OpenIniDialogTitle, window.SaveIniDialogTitle, window.IniDialogFilter, window.IniDialogFilter};
}

} // namespace

void TFormCurPro::ButtonLoadClick()
{
    const QString path = dialogs().openFileName(this, dialogTexts(*this).openDialog(setupPath_));
    if (!path.isEmpty())
        LoadSetupFileFrom(path);
}

void TFormCurPro::ButtonSaveClick()
{
    const QString path = dialogs().saveFileName(this, dialogTexts(*this).saveDialog(setupPath_));
    SaveFailure failure;
    if (path.isEmpty() || SaveSetupFileTo(path, &failure))
        return;
    openSaveFailureBox(this, path, failure, QStringLiteral("SaveSetupErrorBox"));
}

void TFormCurPro::LoadSetupFile()
{
    IniFile ini;
    if (!SetupFileFrame::openForRead(ini, setupPath_))
        return;
    CurProSetup current;
    current.bError = CheckBoxChyba->isChecked();
    current.curDIn = std::max(ComboBoxDIn->currentIndex(), 0);
    CurProSetup setup = readCurProSetup(ini, current, deviceLimits());

    for (int i = 0; i < 5; ++i)
        field(QString::fromLatin1(HeaderFields[i]))->setText(setup.header[i]);
    Params = setup.params;
    CheckBoxChyba->setChecked(setup.bError);
    CheckBoxChybaClick();
    ComboBoxDIn->setCurrentIndex(setup.curDIn);
    ComboBoxDInSelect();

    CharList = std::move(setup.chars);
    StringGridCharType->clearContents();
    StringGridCharType->setRowCount(std::max<int>(int(CharList.size()), 1));
    for (int row = 1; row <= int(CharList.size()); ++row)
        fillCharGridRow(row);

    ApplyDeviceLimits();
    // The points of the previous setup belong to other characteristics; a
    // setup that gives none (no characteristic, no step) leaves none.
    TestPoints.clear();
    ChartChar->clearMeasuredPoints();
    showTestPoints();
    DrawCharacteristic();
    ButtonAcceptClick();
}

bool TFormCurPro::SaveSetupFileTo(const QString& path, SaveFailure* failure)
{
    CurProSetup setup;
    for (int i = 0; i < 5; ++i)
        setup.header[i] = field(QString::fromLatin1(HeaderFields[i]))->text();
    setup.params = Params;
    setup.bError = CheckBoxChyba->isChecked();
    // The window's own input: WatchedDIn belongs to whichever module was
    // shown last.
    setup.curDIn = ComboBoxDIn->currentIndex();
    setup.chars = CharList;

    IniFile ini;
    if (!SetupFileFrame::openForSave(ini, path, failure))
        return false;
    writeCurProSetup(ini, setup);
    if (!SetupFileFrame::save(ini, path, failure))
        return false;
    setupPath_ = path;
    return true;
}

void TFormCurPro::LoadSetupFileFrom(const QString& path)
{
    setupPath_ = path;
    LoadSetupFile();
}

// The current-protection window's setup file: load and save.

#include "curpro/TFormCurPro.h"

#include "common/IniFile.h"
#include "curpro/CurProChart.h"
#include "curpro/CurProSetupFile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QTableWidget>

#include <algorithm>

void TFormCurPro::readSetup(const IniFile& ini)
{
    CurProSetup current;
    current.bError = CheckBoxChyba->isChecked();
    current.curDIn = std::max(ComboBoxDIn->currentIndex(), 0);
    CurProSetup setup = readCurProSetup(ini, current, deviceLimits());

    showHeader(setup.header);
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

void TFormCurPro::writeSetup(IniFile& ini) const
{
    CurProSetup setup;
    takeHeader(setup.header);
    setup.params = Params;
    setup.bError = CheckBoxChyba->isChecked();
    // The window's own input: WatchedDIn belongs to whichever module was
    // shown last.
    setup.curDIn = ComboBoxDIn->currentIndex();
    setup.chars = CharList;
    writeCurProSetup(ini, setup);
}

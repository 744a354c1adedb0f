// The current-protection window's setup file: load and save.

#include "curpro/TFormCurPro.h"

void TFormCurPro::ButtonLoadClick() {}

void TFormCurPro::ButtonSaveClick() {}

void TFormCurPro::LoadSetupFile() {}

bool TFormCurPro::SaveSetupFileTo(const QString&, SaveFailure*)
{
    return false;
}

void TFormCurPro::LoadSetupFileFrom(const QString& path)
{
    setupPath_ = path;
    LoadSetupFile();
}

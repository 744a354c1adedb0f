// The digigrams window's setup file.

#include "waveforms/TFormComtrade.h"

void TFormComtrade::ButtonLoadClick() {}
void TFormComtrade::ButtonSaveClick() {}
void TFormComtrade::LoadSetupFile() {}
bool TFormComtrade::SaveSetupFileTo(const QString& path, SaveFailure*)
{
    setupPath_ = path;
    return false;
}
void TFormComtrade::LoadSetupFileFrom(const QString& path) { setupPath_ = path; }

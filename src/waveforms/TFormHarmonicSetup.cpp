// The harmonics window's setup file.

#include "waveforms/TFormHarmonic.h"

void TFormHarmonic::ButtonLoadClick() {}
void TFormHarmonic::ButtonSaveClick() {}
void TFormHarmonic::LoadSetupFile() {}
bool TFormHarmonic::SaveSetupFileTo(const QString&, SaveFailure*) { return false; }
void TFormHarmonic::LoadSetupFileFrom(const QString&) {}

// Regimes from manual control's setup files: AC, DC, AC+DC and the two ramps.

#include "waveforms/Regime.h"

uint8_t TRegime::chooseManualType()
{
    return 0;
}

void TRegime::BuildAc() {}
void TRegime::BuildDc() {}
void TRegime::BuildAcDc() {}
void TRegime::BuildAcRamp(double t)
{
    (void)t;
}
void TRegime::BuildDcRamp(double t)
{
    (void)t;
}

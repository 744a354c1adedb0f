// Sampled regimes from harmonics and digigram setups.

#include "waveforms/Regime.h"

void TRegime::BuildFromHarmonics(double t)
{
    (void)t;
}

void TRegime::BuildFromComtrade(double t)
{
    (void)t;
}

void TRegime::BuildSampledPayload() {}

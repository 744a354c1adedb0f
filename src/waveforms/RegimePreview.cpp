// The curves a regime draws into the complex-mode chart.

#include "waveforms/Regime.h"

void TRegime::DrawPreview() {}

// The harmonics window's protocol.

#include "waveforms/TFormHarmonic.h"

void TFormHarmonic::CreateProtocol() {}

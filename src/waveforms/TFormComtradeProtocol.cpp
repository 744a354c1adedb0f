// The digigrams window's protocol.

#include "waveforms/TFormComtrade.h"

void TFormComtrade::CreateProtocol() {}

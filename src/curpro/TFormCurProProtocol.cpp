// The current-protection window's protocol.

#include "curpro/TFormCurPro.h"

void TFormCurPro::CreateProtocol() {}

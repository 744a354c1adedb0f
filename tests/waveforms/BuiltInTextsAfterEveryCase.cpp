// A waveform window's LoadLanguage writes texts that every window reading a
// recording or holding a discrete frame shares (the COMTRADE messages, the
// frame's texts, the shared texts): after each case they are the built-in
// ones again.

#include "app/SharedTexts.h"
#include "app/TDFrameProgram.h"
#include "waveforms/ComtradeTexts.h"

#include "support/AfterEveryCase.h"

namespace {

void restoreBuiltInTexts()
{
    sharedTexts().resetToBuiltIn();
    setComtradeTexts(ComtradeTexts());
    dFrameProgramTexts() = DFrameProgramTexts();
}

[[maybe_unused]] const bool registered = AfterEveryCase::add(restoreBuiltInTexts);

} // namespace

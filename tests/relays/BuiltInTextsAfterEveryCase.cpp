// Every relay window's LoadLanguage writes the texts all relay windows share
// (the setup dialogs' titles and filters, the protocol words, the shared
// texts): after each case they are the built-in ones again.

#include "app/AuxSupplyTexts.h"
#include "app/SharedTexts.h"
#include "relays/PowerRelayTexts.h"
#include "relays/SimpleRelayProtocol.h"
#include "relays/SimpleRelaySetupFile.h"

#include "support/AfterEveryCase.h"

namespace {

void restoreBuiltInTexts()
{
    sharedTexts().resetToBuiltIn();
    auxSupplyTexts() = AuxSupplyTexts{};
    simpleRelayDialogTexts() = SimpleRelayDialogTexts();
    simpleRelayTexts() = SimpleRelayTexts();
    powerRelayTexts() = PowerRelayTexts();
}

[[maybe_unused]] const bool registered = AfterEveryCase::add(restoreBuiltInTexts);

} // namespace

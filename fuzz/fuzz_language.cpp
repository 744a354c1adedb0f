// Language files come from users and translators, so every text a language
// file gives (the shared texts, the main window's and the modules' dialog
// texts, the file filters Qt gets from them, the language menu's caption and
// the help path) must be taken from any bytes; a key the file lacks keeps
// the text that was there.

#include "FuzzCheck.h"

#include "app/LanguageFiles.h"
#include "app/MainWindowTexts.h"
#include "app/SharedTexts.h"
#include "common/IniFile.h"
#include "manual/ManualSetupFile.h"
#include "platform/Dialogs.h"
#include "relays/SimpleRelaySetupFile.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 64 * 1024)
        return 0;
    IniFile language;
    language.loadFromBytes(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));

    SharedTexts& shared = sharedTexts();
    shared.resetToBuiltIn();
    shared.loadLanguage(language);
    CHECK(shared.Sharp == (SharedTexts::sharpSelected(language) ? QStringLiteral("#") : QString(QChar(0x2116))));
    CHECK(shared.protocol() != nullptr);
    statusLineText(*shared.protocol(), 1, true, true);
    // Loading the same file again changes nothing.
    const QString start = shared.Start;
    shared.loadLanguage(language);
    CHECK(shared.Start == start);

    MainWindowTexts main;
    main.loadDialogs(language);
    for (const QString& filter : {main.OpenDialogFilter, main.SaveDialogFilter, main.SaveAsOneDialogFilter})
        QtDialogs::qtFilter(filter);

    ManualDialogTexts manual;
    manual.load(language);
    QtDialogs::qtFilter(manual.openDialog(QStringLiteral("a.ini")).filter);
    QtDialogs::qtFilter(manual.saveDialog(QStringLiteral("a.ini")).filter);
    loadRelayDialogTexts(language);
    QtDialogs::qtFilter(simpleRelayOpenDialog(QStringLiteral("a.ini")).filter);

    CHECK(!LanguageFiles::captionOf(language, QStringLiteral("Русский.ini")).isNull());
    LanguageFiles::helpPath(language);
    shared.resetToBuiltIn();
    return 0;
}

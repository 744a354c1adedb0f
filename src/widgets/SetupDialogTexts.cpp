/*
 * Reads the captions and filters of a module's setup-file dialogs from a language file and packs
 * them, with a proposed file name, into dialog requests.
 */
#include "widgets/SetupDialogTexts.h"

#include "common/IniFile.h"

void SetupDialogTexts::load(const IniFile& language)
{
    const QString strings = QStringLiteral("Strings");
    OpenIniDialog = language.ReadString(strings, QStringLiteral("OpenIniDialog"), OpenIniDialog);
    SaveIniDialog = language.ReadString(strings, QStringLiteral("SaveIniDialog"), SaveIniDialog);
    OpenIniFilter = language.ReadString(strings, QStringLiteral("IniDialogFilter"), OpenIniFilter);
    SaveIniFilter = language.ReadString(strings, QStringLiteral("IniDialogFilter"), SaveIniFilter);
}

void SetupDialogTexts::load(const IniFile& language, const QString& ownSection)
{
    // Taken before the shared load, which may overwrite SaveIniDialog with the text from
    // [Strings]; it is the fallback when ownSection lacks the key.
    const QString ownTitle = SaveIniDialog;
    load(language);
    SaveIniDialog = language.ReadString(ownSection, QStringLiteral("SaveIniDialog"), ownTitle);
}

Dialogs::FileRequest SetupDialogTexts::openDialog(const QString& fileName) const
{
    return {QStringLiteral("OpenIniDialog"), OpenIniDialog, OpenIniFilter, fileName, QString()};
}

Dialogs::FileRequest SetupDialogTexts::saveDialog(const QString& fileName) const
{
    return {QStringLiteral("SaveIniDialog"), SaveIniDialog, SaveIniFilter, fileName, QStringLiteral("ini")};
}

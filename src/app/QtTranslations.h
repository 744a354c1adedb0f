#pragma once

#include <QLocale>
#include <QString>

// Qt's own texts (the buttons of boxes, file and print dialogs) in the
// language of the program's texts, from Qt's translation files (Debian's
// qt6-translations-l10n).

// The language a language file speaks, read from its name: "Russian.ini" and
// "Русский.ini" speak Russian. AnyLanguage when the name is no language.
QLocale::Language languageOfFile(const QString& path);

// Puts Qt's translations for language in force in place of those before;
// English, AnyLanguage or a language without a translation file leave Qt's
// built-in English. folder: where the .qm files are (Qt's own folder unless
// given). True when a translation is in force.
bool useQtTranslations(QLocale::Language language, const QString& folder = QString());

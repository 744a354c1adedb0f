/*
 * Matches a language file's name to a Qt language and swaps in Qt's own translation for a
 * language. The one translator in force is held by a static pointer, because QCoreApplication does
 * not take ownership of it. Each switch drops the old translator before trying the new one, so a
 * failed load leaves Qt's built-in texts.
 */
#include "app/QtTranslations.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>

namespace {

std::unique_ptr<QTranslator>& installed()
{
    static std::unique_ptr<QTranslator> translator;
    return translator;
}

} // namespace

QLocale::Language languageOfFile(const QString& path)
{
    // Only the last suffix goes: "a.b.ini" gives "a.b", and ".ini" gives an empty name.
    const QString name = QFileInfo(path).completeBaseName();
    if (name.isEmpty())
        return QLocale::AnyLanguage;
    // Starting after C keeps AnyLanguage and C from matching. Case is ignored, so "russian.ini" is
    // found here without the locale scan.
    for (int value = QLocale::C + 1; value <= QLocale::LastLanguage; ++value) {
        const auto language = static_cast<QLocale::Language>(value);
        if (name.compare(QLocale::languageToString(language), Qt::CaseInsensitive) == 0)
            return language;
    }
    // A file named in its own language ("Русский.ini").
    for (const QLocale& locale : QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript,
                                                           QLocale::AnyTerritory)) {
        if (name.compare(locale.nativeLanguageName(), Qt::CaseInsensitive) == 0)
            return locale.language();
    }
    return QLocale::AnyLanguage;
}

bool useQtTranslations(QLocale::Language language, const QString& folder)
{
    if (std::unique_ptr<QTranslator>& old = installed()) {
        QCoreApplication::removeTranslator(old.get());
        old.reset();
    }
    if (language == QLocale::AnyLanguage || language == QLocale::C || language == QLocale::English)
        return false;
    const QString where = folder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : folder;
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QLocale(language), QStringLiteral("qtbase"), QStringLiteral("_"), where))
        return false;
    QCoreApplication::installTranslator(translator.get());
    installed() = std::move(translator);
    return true;
}

/*
 * Decides whether a start goes on, and tells the user when it cannot. Both public functions return
 * nothing to let the start continue, or the exit code it must end with. Names are tested as raw
 * bytes before the single-instance guard is asked, so a name that would be damaged is never handed
 * over. Failures go to standard error first, then to a box in the saved language, with Russian
 * texts built in as the fallback.
 */
#include "program/SecondStart.h"

#include "app/AppPaths.h"
#include "app/LanguageFiles.h"
#include "app/OptionsIni.h"
#include "common/IniFile.h"
#include "platform/Dialogs.h"
#include "platform/SingleInstance.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>

namespace {

QString notOpenedText(const QString& message)
{
    const IniFile language = savedLanguageFile();
    const QString strings = QStringLiteral("Strings");
    QString text = language.ReadString(strings, QStringLiteral("RunningNotAnswering"),
                                       QStringLiteral("Программа уже запущена, но не отвечает."));
    if (!message.isEmpty()) {
        const QString notOpened =
            language.ReadString(strings, QStringLiteral("FileNotOpened"), QStringLiteral("Файл не открыт:"));
        text += u'\n' + notOpened + u' ' + QDir::toNativeSeparators(message);
    }
    return text;
}

QString notWholeText(const QString& name)
{
    return savedLanguageFile()
        .ReadString(QStringLiteral("Strings"), QStringLiteral("NameNotWhole"),
                    QStringLiteral("Имя «%1» нельзя передать программе целиком: в нём есть байты, которые не "
                                   "составляют символов UTF-8. Переименуйте файл или папку."))
        .arg(QDir::toNativeSeparators(name));
}

bool isWhole(const QByteArray& name)
{
    // The round trip shows whether decoding lost anything: a lone byte CF decodes to U+FFFD, which
    // encodes back as the three bytes EF BF BD, so the name differs and is not whole. An empty
    // name passes.
    return QFile::encodeName(QFile::decodeName(name)) == name;
}

// Prints a line for each name but gathers the texts into one box, so several bad arguments need
// only one answer.
int refuseNamesNotWhole(const QStringList& notWhole)
{
    QStringList texts;
    for (const QString& name : notWhole) {
        std::fprintf(stderr, "kelvary: \"%s\" is not a name the system can give whole (bytes that are no UTF-8); "
                     "nothing was opened\n", qPrintable(name));
        texts << notWholeText(name);
    }
    std::fflush(stderr);
    dialogs().showBoxAndWait(nullptr, Dialogs::Icon::Critical, QCoreApplication::applicationName(),
                             texts.join(QLatin1Char('\n')));
    return 1;
}

} // namespace

std::optional<int> refuseArgumentsNotWhole(const QList<QByteArray>& rawArguments)
{
    QStringList notWhole;
    // The program's own name is no argument the user gave.
    for (qsizetype i = 1; i < rawArguments.size(); ++i) {
        if (!isWhole(rawArguments[i]))
            notWhole << QFile::decodeName(rawArguments[i]);
    }
    if (notWhole.isEmpty())
        return std::nullopt;
    return refuseNamesNotWhole(notWhole);
}

std::optional<int> handOverOrRun(SingleInstance& instance, const QString& commandLineFile)
{
    const QByteArray path = SingleInstance::messageForArgument(commandLineFile);
    // A whole name in a folder whose name is not (a stray byte, CP1251): no
    // name the program holds can reach the file from another folder, nor
    // from this one once made absolute.
    if (!isWhole(path))
        return refuseNamesNotWhole({QFile::decodeName(path)});
    const QString message = QFile::decodeName(path);
    // Hands over the bytes, not the decoded message, which serves only for the texts shown below.
    const bool runs = instance.startOrHandOver(path);
    for (const QString& warning : instance.warnings())
        std::fprintf(stderr, "kelvary: %s\n", qPrintable(warning));
    if (runs)
        return std::nullopt;
    // Not running here has two meanings: the call was taken, which ends this start quietly with 0,
    // or it failed and the user must be told.
    if (!instance.handOverFailed())
        return 0;
    if (message.isEmpty())
        std::fprintf(stderr, "kelvary: the running program does not answer\n");
    else
        std::fprintf(stderr, "kelvary: the running program does not answer; \"%s\" was not opened\n",
                     qPrintable(message));
    // Flushed before the box, which holds this process until it is answered.
    std::fflush(stderr);
    dialogs().showBoxAndWait(nullptr, Dialogs::Icon::Critical, QCoreApplication::applicationName(),
                             notOpenedText(message));
    return 1;
}

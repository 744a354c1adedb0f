#include "program/SecondStart.h"

#include "app/AppPaths.h"
#include "app/LanguageFiles.h"
#include "app/OptionsIni.h"
#include "common/IniFile.h"
#include "platform/Dialogs.h"
#include "platform/SingleInstance.h"

#include <QCoreApplication>
#include <QDir>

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

} // namespace

std::optional<int> handOverOrRun(SingleInstance& instance, const QString& commandLineFile)
{
    const QString message = SingleInstance::messageForArgument(commandLineFile);
    const bool runs = instance.startOrHandOver(message);
    for (const QString& warning : instance.warnings())
        std::fprintf(stderr, "kelvary: %s\n", qPrintable(warning));
    if (runs)
        return std::nullopt;
    if (!instance.handOverFailed())
        return 0;
    if (message.isEmpty())
        std::fprintf(stderr, "kelvary: the running program does not answer\n");
    else
        std::fprintf(stderr, "kelvary: the running program does not answer; \"%s\" was not opened\n",
                     qPrintable(message));
    std::fflush(stderr);
    dialogs().showBoxAndWait(nullptr, Dialogs::Icon::Critical, QCoreApplication::applicationName(),
                             notOpenedText(message));
    return 1;
}

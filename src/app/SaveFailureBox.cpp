/*
 * Builds the messages for files that could not be saved or opened through one helper, and shows
 * the save message in an error box.
 */
#include "app/SaveFailureBox.h"

#include "app/SharedTexts.h"
#include "platform/Dialogs.h"

#include <QDir>

QString saveFailureText(const QString& path, const SaveFailure& failure)
{
    // On a full disk the shared text replaces failure.text, which is then not shown.
    return saveFailureText(path, failure.diskFull() ? sharedTexts().DiskFull : failure.text);
}

namespace {

QString failureText(const QString& what, const QString& path, const QString& reason)
{
    QString text = what + QLatin1Char('\n') + QDir::toNativeSeparators(path);
    // With an empty reason the text ends at the path, without a dangling line break.
    if (!reason.isEmpty())
        text += QLatin1Char('\n') + reason;
    return text;
}

} // namespace

QString saveFailureText(const QString& path, const QString& reason)
{
    return failureText(sharedTexts().SaveError, path, reason);
}

QString openFailureText(const QString& path, const QString& reason)
{
    return failureText(sharedTexts().FileError, path, reason);
}

void openSaveFailureBox(QWidget* parent, const QString& path, const SaveFailure& failure,
                        const QString& objectName)
{
    dialogs().showError(parent, QString(), saveFailureText(path, failure), objectName);
}

#include "app/SaveFailureBox.h"

#include "app/SharedTexts.h"
#include "platform/Dialogs.h"

#include <QDir>

QString saveFailureText(const QString& path, const SaveFailure& failure)
{
    return saveFailureText(path, failure.diskFull() ? sharedTexts().DiskFull : failure.text);
}

QString saveFailureText(const QString& path, const QString& reason)
{
    QString text = sharedTexts().SaveError + QLatin1Char('\n') + QDir::toNativeSeparators(path);
    if (!reason.isEmpty())
        text += QLatin1Char('\n') + reason;
    return text;
}

void openSaveFailureBox(QWidget* parent, const QString& path, const SaveFailure& failure,
                        const QString& objectName)
{
    dialogs().showError(parent, QString(), saveFailureText(path, failure), objectName);
}

#pragma once

#include "common/FileSave.h"

#include <QString>

class QWidget;

// What the user is told about a file that could not be saved, whichever
// window saved it: the shared text SaveError, the file and the reason, the
// reason of a full disk being the shared text DiskFull.
QString saveFailureText(const QString& path, const SaveFailure& failure);
QString saveFailureText(const QString& path, const QString& reason);

// What the user is told about a file that could not be opened: the shared
// text FileError, the file and the reason.
QString openFailureText(const QString& path, const QString& reason);

// The error box with the save-failure text, shown without waiting.
void openSaveFailureBox(QWidget* parent, const QString& path, const SaveFailure& failure,
                        const QString& objectName = QString());

#pragma once

#include <QString>

#include <memory>

// The reasons the program itself gives for not taking a file (as against
// the system's, which are shown as the system words them), in the
// interface's language. Each member is named after its language-file key in
// [Strings] and holds its built-in Russian text until a language file
// replaces it. The main window installs a new set whole at a language
// switch; a refusal on any thread picks its text from the set in force.
struct FileReasonTexts {
    // A FIFO, a device or a folder under the name of a file to read or save.
    QString NotRegularFile = QStringLiteral("Это не обычный файл (папка, канал или устройство).");
    // A file larger than the program reads (or would read back).
    QString FileTooLarge = QStringLiteral("Файл больше, чем программа может прочитать.");
};

// The texts in force; the snapshot stays as it is while the caller holds it.
std::shared_ptr<const FileReasonTexts> fileReasonTexts();
void setFileReasonTexts(const FileReasonTexts& texts);

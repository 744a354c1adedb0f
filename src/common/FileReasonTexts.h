#pragma once

#include <QString>

#include <memory>
#include <span>

// Every reason the user reads for a file not read or not saved, in the
// interface's language: the program's own refusals and the system errors
// the readers and saves meet. Each member is named after its language-file
// key in [Strings] and holds its built-in Russian text until a language file
// replaces it. The main window installs a new set whole at a language
// switch; a refusal on any thread picks its text from the set in force.
struct FileReasonTexts {
    // A FIFO, a device or a folder under the name of a file to read or save.
    QString NotRegularFile = QStringLiteral("Это не обычный файл (папка, канал или устройство).");
    // A file larger than the program reads (or would read back).
    QString FileTooLarge = QStringLiteral("Файл больше, чем программа может прочитать.");

    // The system's errors, by error number (see fileErrorText).
    QString NoSuchFile = QStringLiteral("Файл или папка не существует.");                  // ENOENT
    QString AccessDenied = QStringLiteral("Нет доступа.");                                  // EACCES, EPERM
    QString IsFolder = QStringLiteral("Это папка.");                                        // EISDIR
    QString NotFolder = QStringLiteral("Часть пути не является папкой.");                   // ENOTDIR
    QString DiskFull = QStringLiteral("Недостаточно места на диске.");                      // ENOSPC, EDQUOT
    QString ReadOnlyFileSystem = QStringLiteral("Файловая система доступна только для чтения."); // EROFS
    QString InputOutputError = QStringLiteral("Ошибка ввода-вывода.");                      // EIO
    QString TooManyOpenFiles = QStringLiteral("Открыто слишком много файлов.");             // EMFILE, ENFILE
    QString NameTooLong = QStringLiteral("Слишком длинное имя файла.");                     // ENAMETOOLONG
    QString TooManyLinks = QStringLiteral("Слишком много символических ссылок в пути.");    // ELOOP
    QString FileBusy = QStringLiteral("Файл занят.");                                       // EBUSY, ETXTBSY
    QString OutOfMemory = QStringLiteral("Недостаточно памяти.");                           // ENOMEM
    QString FileTooLargeForFileSystem = QStringLiteral("Файл слишком велик для файловой системы."); // EFBIG
    QString FileSystemGone = QStringLiteral("Файл на сетевом диске больше недоступен.");   // ESTALE

    // Each text with its key, for the language files.
    struct Key {
        const char* name;
        QString FileReasonTexts::*text;
    };
    static std::span<const Key> keys();
};

// The texts in force; the snapshot stays as it is while the caller holds it.
std::shared_ptr<const FileReasonTexts> fileReasonTexts();
void setFileReasonTexts(const FileReasonTexts& texts);

// The reason to show for a system error number: its text in force, or, for
// an error no text is given for, the system's own description of it.
QString fileErrorText(int error);

#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <memory>
#include <optional>

// Why a file was not read: an error number and the reason to show the user.
//
// text is ready to be shown after the file's name, as it is, in the
// interface's language at the refusal: for the program's own refusals,
// EINVAL (no regular file: a FIFO, a device, a folder) and EFBIG (larger
// than the reader takes), the text of FileReasonTexts (NotRegularFile,
// FileTooLarge); for every other error fileErrorText(systemError).
struct ReadFailure {
    int systemError = 0;
    QString text;
};

// Every file the program reads is opened by the two calls below, and only a
// regular file of at most maxBytes is taken. A FIFO or a device under the
// name would block the open or the read for ever (/dev/zero never ends), so
// what is no regular file is refused before it is opened, the open itself
// does not wait, and the opened file is looked at again, in case the name
// changed in between.

// The bytes of a file the program takes in whole (a setup, its settings, a
// protocol), or nothing with failure saying why.
std::optional<QByteArray> readWholeFile(const QString& path, qint64 maxBytes, ReadFailure* failure = nullptr);

// A regular file opened to be read in parts (a recording's data, of which
// only what is used is taken). What is read is copied into the caller's
// memory: nothing the program keeps depends on the file staying as it was,
// whereas a mapping faults (SIGBUS) once the file is truncated or its disk
// goes away.
class ReadOnlyFile {
public:
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
    ~ReadOnlyFile();

    // The size when it was opened.
    qint64 size() const { return size_; }
    // Up to count bytes from offset into to: how many were read, fewer only
    // where the file ends (it may have shrunk since it was opened); -1 with
    // failure saying why.
    qint64 read(qint64 offset, char* to, qint64 count, ReadFailure* failure = nullptr) const;

private:
    friend std::unique_ptr<ReadOnlyFile> openReadOnly(const QString&, qint64, ReadFailure*);
    ReadOnlyFile(int fd, qint64 size) : fd_(fd), size_(size) {}

    int fd_ = -1;
    qint64 size_ = 0;
};

// The file opened, or nothing with failure saying why.
std::unique_ptr<ReadOnlyFile> openReadOnly(const QString& path, qint64 maxBytes, ReadFailure* failure = nullptr);

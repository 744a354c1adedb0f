#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <memory>
#include <optional>

// Why a file was not read: the system's error number and what it means.
// EINVAL: no regular file (a FIFO, a device, a folder); EFBIG: larger than
// the reader takes.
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

// A file too large to copy (a recording's data): its bytes mapped read-only
// for as long as this lives.
class MappedFile {
public:
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    ~MappedFile();

    const char* bytes() const { return bytes_; } // nullptr for an empty file
    size_t size() const { return size_; }

private:
    friend std::shared_ptr<const MappedFile> mapWholeFile(const QString&, qint64, ReadFailure*);
    MappedFile(const char* bytes, size_t size) : bytes_(bytes), size_(size) {}

    const char* bytes_ = nullptr;
    size_t size_ = 0;
};

// The file mapped, or nothing with failure saying why.
std::shared_ptr<const MappedFile> mapWholeFile(const QString& path, qint64 maxBytes, ReadFailure* failure = nullptr);

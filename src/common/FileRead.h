#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Why a file was not read: the system's error number and what it means.
// EINVAL: no regular file (a FIFO, a device, a folder); EFBIG: larger than
// the reader takes.
struct ReadFailure {
    int systemError = 0;
    QString text;
};

// The bytes of a file the program takes in whole (a setup, its settings, a
// protocol), or nothing with failure saying why.
//
// Only a regular file of at most maxBytes is read. A FIFO or a device under
// the name would block the open or the read for ever (/dev/zero never
// ends), so what is no regular file is refused before it is opened, and the
// open itself does not wait, in case the name changed in between.
std::optional<QByteArray> readWholeFile(const QString& path, qint64 maxBytes, ReadFailure* failure = nullptr);

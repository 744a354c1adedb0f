#include "common/FileRead.h"

#include <QFile>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::optional<QByteArray> fail(ReadFailure* failure, int error)
{
    if (failure) {
        failure->systemError = error;
        failure->text = error == EINVAL ? QStringLiteral("Not a regular file") : qt_error_string(error);
    }
    return std::nullopt;
}

// Refuses what is no regular file or too large; 0 when it may be read.
int refusal(const struct stat& info, qint64 maxBytes)
{
    if (!S_ISREG(info.st_mode))
        return EINVAL;
    return info.st_size > maxBytes ? EFBIG : 0;
}

// Reads into bytes, growing it, until the end of the file; done: how many.
int readAll(int fd, QByteArray& bytes, qsizetype* done, qint64 maxBytes)
{
    for (;;) {
        if (*done == bytes.size()) {
            if (*done > maxBytes)
                return EFBIG;
            bytes.resize(std::min<qint64>(qint64(bytes.size()) * 2, maxBytes + 1));
        }
        const ssize_t got = ::read(fd, bytes.data() + *done, size_t(bytes.size() - *done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return errno;
        if (got == 0)
            return 0;
        *done += got;
    }
}

} // namespace

std::optional<QByteArray> readWholeFile(const QString& path, qint64 maxBytes, ReadFailure* failure)
{
    if (failure)
        *failure = {};
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    if (::stat(name.constData(), &info) != 0)
        return fail(failure, errno);
    if (const int error = refusal(info, maxBytes))
        return fail(failure, error);
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return fail(failure, errno);
    int error = ::fstat(fd, &info) != 0 ? errno : refusal(info, maxBytes);
    QByteArray bytes;
    qsizetype done = 0;
    if (error == 0) {
        // One byte more than its size shows a file that grew since.
        bytes.resize(qsizetype(info.st_size) + 1);
        error = readAll(fd, bytes, &done, maxBytes);
    }
    ::close(fd);
    if (error != 0)
        return fail(failure, error);
    bytes.truncate(done);
    return bytes;
}

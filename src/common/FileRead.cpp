#include "common/FileRead.h"

#include "common/FileReasonTexts.h"
#include "platform/MemoryPolicy.h"

#include <QFile>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int fail(ReadFailure* failure, int error)
{
    if (failure) {
        failure->systemError = error;
        failure->text = fileErrorText(error);
    }
    return -1;
}

// A refusal of the program's own (see refusal), told in the interface's
// language.
int refuse(ReadFailure* failure, int error)
{
    if (failure) {
        const std::shared_ptr<const FileReasonTexts> texts = fileReasonTexts();
        failure->systemError = error;
        failure->text = error == EFBIG ? texts->FileTooLarge : texts->NotRegularFile;
    }
    return -1;
}

// The program's own refusals: what is no regular file (EINVAL) or is too
// large (EFBIG); 0 when it may be read.
int refusal(const struct stat& info, qint64 maxBytes)
{
    if (!S_ISREG(info.st_mode))
        return EINVAL;
    return info.st_size > maxBytes ? EFBIG : 0;
}

// The descriptor of the regular file under path, with its size in info; -1
// with failure saying why.
int openRegularFile(const QString& path, qint64 maxBytes, struct stat& info, ReadFailure* failure)
{
    if (failure)
        *failure = {};
    const QByteArray name = QFile::encodeName(path);
    if (::stat(name.constData(), &info) != 0)
        return fail(failure, errno);
    if (const int error = refusal(info, maxBytes))
        return refuse(failure, error);
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return fail(failure, errno);
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        ::close(fd);
        return fail(failure, error);
    }
    if (const int error = refusal(info, maxBytes)) {
        ::close(fd);
        return refuse(failure, error);
    }
    return fd;
}

// Reads into bytes, growing it, until the end of the file; done: how many.
// EFBIG (the program's own refusal) when it grew past maxBytes meanwhile.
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
    struct stat info {};
    const int fd = openRegularFile(path, maxBytes, info, failure);
    if (fd < 0)
        return std::nullopt;
    // One byte more than its size shows a file that grew since.
    QByteArray bytes;
    bytes.resize(qsizetype(info.st_size) + 1);
    touchPages(bytes.data(), size_t(bytes.size()));
    qsizetype done = 0;
    const int error = readAll(fd, bytes, &done, maxBytes);
    ::close(fd);
    if (error == EFBIG) {
        refuse(failure, error);
        return std::nullopt;
    }
    if (error != 0) {
        fail(failure, error);
        return std::nullopt;
    }
    bytes.truncate(done);
    return bytes;
}

ReadOnlyFile::~ReadOnlyFile()
{
    ::close(fd_);
}

qint64 ReadOnlyFile::read(qint64 offset, char* to, qint64 count, ReadFailure* failure) const
{
    qint64 done = 0;
    while (done < count) {
        const ssize_t got = ::pread(fd_, to + done, size_t(count - done), off_t(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            fail(failure, errno);
            return -1;
        }
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

std::unique_ptr<ReadOnlyFile> openReadOnly(const QString& path, qint64 maxBytes, ReadFailure* failure)
{
    struct stat info {};
    const int fd = openRegularFile(path, maxBytes, info, failure);
    if (fd < 0)
        return nullptr;
    return std::unique_ptr<ReadOnlyFile>(new ReadOnlyFile(fd, qint64(info.st_size)));
}

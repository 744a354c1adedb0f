#include "common/FileSave.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Linux follows at most this many links in one path.
constexpr int MaxSymLinks = 40;
constexpr int RandomLetters = 6;

bool fail(SaveFailure* failure, int error, const QString& text = QString())
{
    if (failure) {
        failure->systemError = error;
        failure->text = text.isEmpty() ? qt_error_string(error) : text;
    }
    return false;
}

bool isRandomLetters(QStringView text)
{
    if (text.size() != RandomLetters)
        return false;
    for (const QChar c : text)
        if (c.unicode() > 0x7F || !c.isLetterOrNumber())
            return false;
    return true;
}

QString randomLetters()
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString text;
    for (int i = 0; i < RandomLetters; ++i)
        text += QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof(letters) - 1))]);
    return text;
}

// The file a save replaces: the target itself, or the file its symbolic
// links lead to, so the link stays a link. Empty for a loop of links.
QString finalTarget(const QString& path)
{
    QString target = QFileInfo(path).absoluteFilePath();
    for (int depth = 0; depth < MaxSymLinks; ++depth) {
        const QFileInfo info(target);
        if (!info.isSymLink())
            return target;
        target = info.symLinkTarget();
    }
    return QString();
}

bool writeAll(int fd, const QByteArray& bytes, int* error)
{
    const char* data = bytes.constData();
    size_t left = size_t(bytes.size());
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            *error = written < 0 ? errno : EIO;
            return false;
        }
        data += written;
        left -= size_t(written);
    }
    return true;
}

// After the rename, so the new name itself survives a power cut. A folder
// that cannot be synced costs durability only, not the save.
void syncFolder(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

bool SaveFailure::diskFull() const
{
    return systemError == ENOSPC || systemError == EDQUOT;
}

namespace FileSave {

namespace {

const QString Marker = QStringLiteral(".kelvary-save-");

// "<a target's name>.kelvary-save-" and six random letters.
bool isTemporaryName(const QString& name)
{
    const qsizetype letters = name.size() - RandomLetters;
    const qsizetype marker = letters - Marker.size();
    return marker > 0 && QStringView(name).mid(marker, Marker.size()) == Marker
        && isRandomLetters(QStringView(name).mid(letters));
}

// Whether the temporary at path (st: its lstat) was left by a save that is
// no longer running.
bool isLeftOver(const QByteArray& path, const struct stat& st, qint64 now)
{
    const qint64 age = now - qint64(st.st_mtime);
    if (age < UnlockedTemporarySeconds)
        return false;
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return age >= StaleTemporarySeconds;
    struct stat opened {};
    bool leftOver = false;
    if (::fstat(fd, &opened) == 0 && opened.st_dev == st.st_dev && opened.st_ino == st.st_ino) {
        // Shared, so it needs no more than reading; a save's own lock is
        // exclusive and refuses it.
        if (::flock(fd, LOCK_SH | LOCK_NB) == 0)
            leftOver = true;
        else
            leftOver = errno != EWOULDBLOCK && age >= StaleTemporarySeconds;
    }
    ::close(fd);
    return leftOver;
}

} // namespace

QString temporaryPrefix(const QString& targetName)
{
    return targetName + Marker;
}

int removeStaleTemporaries(const QString& folder)
{
    const QDir dir(folder);
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    int removed = 0;
    const QStringList names = dir.entryList({QLatin1Char('*') + Marker + QLatin1Char('*')},
                                            QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QString& name : names) {
        if (!isTemporaryName(name))
            continue;
        const QByteArray path = QFile::encodeName(dir.filePath(name));
        struct stat st {};
        if (::lstat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()
            || !isLeftOver(path, st, now))
            continue;
        if (::unlink(path.constData()) == 0)
            ++removed;
    }
    return removed;
}

} // namespace FileSave

bool saveWholeFile(const QString& path, const QByteArray& bytes, SaveFailure* failure)
{
    if (failure)
        *failure = {};
    if (path.isEmpty())
        return fail(failure, ENOENT);
    const QString target = finalTarget(path);
    if (target.isEmpty())
        return fail(failure, ELOOP);
    const QByteArray targetName = QFile::encodeName(target);

    struct stat old {};
    const bool exists = ::stat(targetName.constData(), &old) == 0;
    if (!exists && errno != ENOENT)
        return fail(failure, errno);
    if (exists) {
        if (S_ISDIR(old.st_mode))
            return fail(failure, EISDIR);
        // A FIFO or a device is nothing a save may replace.
        if (!S_ISREG(old.st_mode))
            return fail(failure, EINVAL, QStringLiteral("Not a regular file"));
        // A file the user made read-only is not replaced behind its back.
        if (::access(targetName.constData(), W_OK) != 0)
            return fail(failure, errno);
    }

    const QFileInfo info(target);
    FileSave::removeStaleTemporaries(info.absolutePath());

    const QString prefix = QDir(info.absolutePath()).filePath(FileSave::temporaryPrefix(info.fileName()));
    QByteArray temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0; ++attempt) {
        temporary = QFile::encodeName(prefix + randomLetters());
        // 0666 less the umask, as any new file; an old file's mode below.
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && (errno != EEXIST || attempt == 100))
            return fail(failure, errno);
    }
    // Tells a later save that this one is still running. A file system
    // without locks saves all the same; its leftovers only wait longer.
    ::flock(fd, LOCK_EX | LOCK_NB);

    if (exists) {
        ::fchmod(fd, old.st_mode & 07777);
        // The group too where the user may give it; the owner cannot be.
        if (::fchown(fd, uid_t(-1), old.st_gid) != 0) {
        }
    }
    int error = 0;
    writeAll(fd, bytes, &error);
    if (error == 0 && ::fsync(fd) != 0 && errno != EINVAL)
        error = errno;
    // Some file systems (NFS) report a failed write only here.
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && ::rename(temporary.constData(), targetName.constData()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(temporary.constData());
        return fail(failure, error);
    }
    syncFolder(info.absolutePath());
    return true;
}

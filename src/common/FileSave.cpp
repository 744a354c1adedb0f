#include "common/FileSave.h"

#include "common/FileReasonTexts.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Linux follows at most this many links in one path.
constexpr int MaxSymLinks = 40;
constexpr int RandomLetters = 12;
constexpr int CheckLetters = 4;
// Lowercase only, so a file system that ignores case keeps them apart.
constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr int LetterCount = int(sizeof(Letters) - 1);

bool fail(SaveFailure* failure, int error, const QString& text = QString())
{
    if (failure) {
        failure->systemError = error;
        failure->text = text.isEmpty() ? fileErrorText(error) : text;
    }
    return false;
}

bool isLetters(QStringView text)
{
    for (const QChar c : text)
        if (!std::memchr(Letters, c.unicode() < 0x80 ? char(c.unicode()) : '\0', LetterCount))
            return false;
    return true;
}

QString randomLetters()
{
    QString text;
    for (int i = 0; i < RandomLetters; ++i)
        text += QLatin1Char(Letters[QRandomGenerator::global()->bounded(LetterCount)]);
    return text;
}

// Four letters that tie the random ones to the target's name (FNV-1a), so
// that a name typed by hand is taken for a temporary once in 1.7 million.
QString checkLetters(QStringView targetName, QStringView random)
{
    uint32_t hash = 2166136261u;
    for (const char byte : targetName.toUtf8() + '/' + random.toLatin1()) {
        hash ^= uint8_t(byte);
        hash *= 16777619u;
    }
    QString text;
    for (int i = 0; i < CheckLetters; ++i) {
        text += QLatin1Char(Letters[hash % LetterCount]);
        hash /= LetterCount;
    }
    return text;
}

// The mode of a new file: 0666 less the umask. The kernel shows the umask
// without changing it; setting it to read it would race other threads'
// new files.
mode_t newFileMode()
{
    mode_t mask = 022;
    const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    bool found = false;
    if (fd >= 0) {
        char text[4096];
        const ssize_t size = ::read(fd, text, sizeof(text) - 1);
        ::close(fd);
        if (size > 0) {
            text[size] = '\0';
            if (const char* line = std::strstr(text, "\nUmask:")) {
                mask = mode_t(std::strtoul(line + 7, nullptr, 8));
                found = true;
            }
        }
    }
    if (!found) {
        mask = ::umask(022);
        ::umask(mask);
    }
    return 0666 & ~mask;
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

// The part of a temporary's name that names its target: the target's name,
// less its end where that is needed to leave room for the rest within the
// file system's longest name.
QString stemOf(const QString& targetName)
{
    constexpr qsizetype nameMax = 255;
    const qsizetype room = nameMax - Marker.size() - RandomLetters - CheckLetters;
    QString stem = targetName;
    while (QFile::encodeName(stem).size() > room) {
        stem.chop(1);
        // Never half a character.
        if (!stem.isEmpty() && stem.back().isHighSurrogate())
            stem.chop(1);
    }
    return stem;
}

} // namespace

bool isTemporaryName(const QString& name)
{
    constexpr int tail = RandomLetters + CheckLetters;
    const qsizetype marker = name.size() - tail - Marker.size();
    if (marker <= 0 || QStringView(name).mid(marker, Marker.size()) != Marker)
        return false;
    const QStringView letters = QStringView(name).right(tail);
    return isLetters(letters)
        && letters.right(CheckLetters) == checkLetters(QStringView(name).left(marker), letters.left(RandomLetters));
}

int createTemporary(const QString& target, QByteArray* temporary)
{
    const QFileInfo info(target);
    const QString stem = stemOf(info.fileName());
    const QString prefix = QDir(info.absolutePath()).filePath(stem + Marker);
    for (int attempt = 0;; ++attempt) {
        const QString random = randomLetters();
        *temporary = QFile::encodeName(prefix + random + checkLetters(stem, random));
        const int fd = ::open(temporary->constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, TemporaryMode);
        if (fd < 0) {
            if (errno == EEXIST && attempt < 100)
                continue;
            return -1;
        }
        // Exactly this mode, whatever the umask took away: it marks the
        // file as a save's.
        ::fchmod(fd, TemporaryMode);
        // Tells a later save that this one is still running. A file system
        // without locks saves all the same; its leftovers only wait longer.
        ::flock(fd, LOCK_EX | LOCK_NB);
        return fd;
    }
}

namespace {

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
    return stemOf(targetName) + Marker;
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
        // Whatever its mode: a save killed after its temporary took the
        // mode of the file it was to be still left it.
        if (::lstat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()
            || !isLeftOver(path, st, now))
            continue;
        if (::unlink(path.constData()) == 0)
            ++removed;
    }
    return removed;
}

} // namespace FileSave

namespace {
bool writeWholeFile(const QString& path, const QByteArray& bytes, SaveFailure* failure);
} // namespace

struct SaveTurn::Order {
    // Held while one of the file's saves writes.
    std::mutex writing;
    // Under writing: the newest turn tried so far.
    uint64_t tried = 0;
};

SaveTurn::SaveTurn(const QString& path) : path_(path)
{
    // One order per file the program saved to in this run: a few dozen.
    static std::mutex lock;
    static std::map<QString, std::pair<std::shared_ptr<Order>, uint64_t>> orders;
    const QString target = finalTarget(path);
    std::lock_guard<std::mutex> guard(lock);
    auto& [order, asked] = orders[target.isEmpty() ? path : target];
    if (!order)
        order = std::make_shared<Order>();
    order_ = order;
    number_ = ++asked;
}

bool saveWholeFile(const SaveTurn& turn, const QByteArray& bytes, SaveFailure* failure, bool* superseded)
{
    if (superseded)
        *superseded = false;
    std::lock_guard<std::mutex> writing(turn.order_->writing);
    if (turn.number_ < turn.order_->tried) {
        if (failure)
            *failure = {};
        if (superseded)
            *superseded = true;
        return true;
    }
    turn.order_->tried = turn.number_;
    return writeWholeFile(turn.path(), bytes, failure);
}

bool saveWholeFile(const QString& path, const QByteArray& bytes, SaveFailure* failure)
{
    return saveWholeFile(SaveTurn(path), bytes, failure);
}

namespace {
bool writeWholeFile(const QString& path, const QByteArray& bytes, SaveFailure* failure)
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
            return fail(failure, EINVAL, fileReasonTexts()->NotRegularFile);
        // A file the user made read-only is not replaced behind its back.
        if (::access(targetName.constData(), W_OK) != 0)
            return fail(failure, errno);
    }

    const QFileInfo info(target);
    FileSave::removeStaleTemporaries(info.absolutePath());

    QByteArray temporary;
    const int fd = FileSave::createTemporary(target, &temporary);
    if (fd < 0)
        return fail(failure, errno);
    int error = 0;
    writeAll(fd, bytes, &error);
    if (error == 0 && ::fsync(fd) != 0 && errno != EINVAL)
        error = errno;
    // The saved file's mode only now: a save killed before this leaves a
    // temporary that still shows it was one. The old file's mode, or that
    // of any new file.
    if (error == 0) {
        // The group too where the user may give it (the owner cannot be);
        // before the mode, which a change of group may strip of its
        // set-id bits.
        if (exists && ::fchown(fd, uid_t(-1), old.st_gid) != 0) {
        }
        ::fchmod(fd, exists ? old.st_mode & 07777 : newFileMode());
        // Its age from now: between the close, which lets go of its lock,
        // and the rename, a temporary whose sync took long must not look
        // like a killed save's to another save in the folder.
        ::futimens(fd, nullptr);
    }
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
} // namespace

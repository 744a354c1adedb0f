/*
 * Gives a test a small file system of its own, so that running out of room is a real ENOSPC from
 * the kernel. The constructor mounts a tmpfs or an ext4 image over a temporary folder, or records
 * in skipReason_ why it could not. Filling, freeing and emptying all work through one filler file
 * beside the test's own files, and the destructor detaches the mount.
 */
#include "support/FullDisk.h"
#include "support/TestFiles.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString FillerName = QStringLiteral("filler");

} // namespace

FullDisk::FullDisk(int sizeKiB, Kind kind)
{
    if (!dir_.isValid()) {
        skipReason_ = QStringLiteral("no temporary folder to mount on");
        return;
    }
    if (geteuid() != 0) {
        skipReason_ = QStringLiteral("mounting a small file system to fill needs root (CI runs as root)");
        return;
    }
    if (kind == Kind::Ext4) {
        mounted_ = mountExt4(sizeKiB);
        return;
    }
    const QByteArray target = QFile::encodeName(dir_.path());
    const QByteArray options = "size=" + QByteArray::number(sizeKiB) + "k,mode=0700";
    if (::mount("tmpfs", target.constData(), "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC, options.constData()) != 0) {
        skipReason_ = QStringLiteral("cannot mount a tmpfs on %1: %2")
                          .arg(dir_.path(), QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    mounted_ = true;
}

bool FullDisk::mountExt4(int sizeKiB)
{
    const QString image = imageDir_.filePath(QStringLiteral("disk.img"));
    QFile file(image);
    if (!imageDir_.isValid() || !file.open(QIODevice::WriteOnly) || !file.resize(qint64(sizeKiB) * 1024)) {
        skipReason_ = QStringLiteral("no room for a disk image");
        return false;
    }
    file.close();
    // No journal and no blocks kept for root, so what the test leaves free
    // is what a write finds.
    const auto run = [](const QString& program, const QStringList& arguments) {
        QProcess process;
        process.start(program, arguments);
        // A program that cannot be started, runs past 30 seconds, crashes or exits with a nonzero
        // code counts as failed.
        return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit
            && process.exitCode() == 0;
    };
    if (!run(QStringLiteral("mkfs.ext4"), {"-q", "-F", "-m", "0", "-b", "4096", "-O", "^has_journal", image})) {
        skipReason_ = QStringLiteral("mkfs.ext4 cannot make a disk image");
        return false;
    }
    if (!run(QStringLiteral("mount"), {"-o", "loop,nosuid,nodev,noexec", image, dir_.path()})) {
        skipReason_ = QStringLiteral("cannot mount a disk image on a loop device");
        return false;
    }
    return true;
}

// The body runs before the members are destroyed, so the mount is detached before dir_ goes.
// MNT_DETACH works even while a file on it is still open.
FullDisk::~FullDisk()
{
    if (mounted_)
        ::umount2(QFile::encodeName(dir_.path()).constData(), MNT_DETACH);
}

QString FullDisk::path(const QString& name) const
{
    return QDir(dir_.path()).filePath(name);
}

bool FullDisk::writeFile(const QString& name, const QByteArray& bytes) const
{
    QFile file(path(name));
    // Unbuffered, so a lack of room shows in the result of write() itself.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    return file.write(bytes) == bytes.size() && file.flush();
}

QByteArray FullDisk::readFile(const QString& name) const
{
    return readFileBytes(path(name));
}

bool FullDisk::fill() const
{
    const int fd = ::open(QFile::encodeName(path(FillerName)).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC,
                          0600);
    if (fd < 0)
        return false;
    const QByteArray block(4096, 'F');
    // Whole blocks first, then single bytes into the last partial page.
    for (const qsizetype size : {block.size(), qsizetype(1)}) {
        // Each pass ends at the first short or failed write; the single bytes then use up what a
        // whole block could not.
        while (::write(fd, block.constData(), size_t(size)) == size) {
        }
    }
    // Read before close(), which may change errno. Any error other than a lack of room means the
    // disk was not filled.
    const bool full = errno == ENOSPC;
    ::close(fd);
    return full;
}

bool FullDisk::leaveFree(qint64 bytes) const
{
    // Filled, then as much given back: the file system's own count of free
    // room is not exact while writes wait to be placed on the disk.
    unfill();
    if (!fill())
        return false;
    const QByteArray filler = QFile::encodeName(path(FillerName));
    struct stat info {};
    if (::stat(filler.constData(), &info) != 0 || info.st_size < bytes)
        return false;
    // Rounded down to a whole block, so at least the bytes asked for are given back: a filler of
    // 1000000 with 10000 asked keeps 987136 and frees 12864.
    const qint64 kept = (info.st_size - bytes) / 4096 * 4096;
    const int fd = ::open(filler.constData(), O_WRONLY | O_CLOEXEC);
    const bool done = fd >= 0 && ::ftruncate(fd, kept) == 0 && ::fsync(fd) == 0;
    if (fd >= 0)
        ::close(fd);
    return done;
}

void FullDisk::unfill() const
{
    QFile::remove(path(FillerName));
}

bool FullDisk::makeReadOnly() const
{
    // A remount goes by the target alone, so source and type stay null. The kernel refuses it
    // while a file there is open for writing.
    return mounted_
        && ::mount(nullptr, QFile::encodeName(dir_.path()).constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

#include "support/FullDisk.h"
#include "support/TestFiles.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {

const QString FillerName = QStringLiteral("filler");

} // namespace

FullDisk::FullDisk(int sizeKiB)
{
    if (!dir_.isValid()) {
        skipReason_ = QStringLiteral("no temporary folder to mount on");
        return;
    }
    if (geteuid() != 0) {
        skipReason_ = QStringLiteral("mounting a small tmpfs to fill needs root (CI runs as root)");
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
        while (::write(fd, block.constData(), size_t(size)) == size) {
        }
    }
    const bool full = errno == ENOSPC;
    ::close(fd);
    return full;
}

void FullDisk::unfill() const
{
    QFile::remove(path(FillerName));
}

bool FullDisk::makeReadOnly() const
{
    return mounted_
        && ::mount(nullptr, QFile::encodeName(dir_.path()).constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

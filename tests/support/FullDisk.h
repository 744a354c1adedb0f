#pragma once

#include <QString>
#include <QTemporaryDir>

// A small file system of its own mounted on a temporary folder for the life
// of the object, so a test can fill it and see what a save does when the
// disk is full. Mounting needs root (as in CI); elsewhere isMounted() is
// false and skipReason() says why.
class FullDisk {
public:
    enum class Kind {
        Tmpfs,
        // A disk's file system on a loop device: unlike tmpfs it may refuse
        // a write that does not fit whole while room for smaller ones is
        // left. Needs mkfs.ext4 and a loop device besides root.
        Ext4,
    };

    // sizeKiB: the size of the file system.
    explicit FullDisk(int sizeKiB = 64, Kind kind = Kind::Tmpfs);
    ~FullDisk();
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    bool isMounted() const { return mounted_; }
    const QString& skipReason() const { return skipReason_; }

    // A path inside the mounted folder.
    QString path(const QString& name) const;
    // Writes a file of exactly these bytes (false when it does not fit).
    bool writeFile(const QString& name, const QByteArray& bytes) const;
    // The bytes of a file in it (empty when there is none).
    QByteArray readFile(const QString& name) const;
    // Fills every free byte, so that the next write of any size fails.
    bool fill() const;
    // Fills all but bytes (whole 4 KiB blocks) of the free room.
    bool leaveFree(qint64 bytes) const;
    // Frees what fill() took.
    void unfill() const;
    // Mounts the file system again read-only: nothing in it can change.
    bool makeReadOnly() const;

private:
    bool mountExt4(int sizeKiB);

    QTemporaryDir dir_;
    QTemporaryDir imageDir_;
    bool mounted_ = false;
    QString skipReason_;
};

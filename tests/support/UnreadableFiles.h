#pragma once

// Files that the program is not allowed to read, also where the tests run
// as root, whom a file's mode does not bind: while a ReadAsNobody lives, the
// calling thread opens files as the user "nobody" (its file-system user id;
// the rest of the process is untouched), so a mode of 0 refuses it as it
// refuses a user. The folders on the way must be open to everyone
// meanwhile (openToEveryone).

#include <QFile>
#include <QString>

#include <sys/fsuid.h>
#include <unistd.h>

class ReadAsNobody {
public:
    static constexpr uid_t Nobody = 65534;

    ReadAsNobody()
    {
        if (::geteuid() == 0) {
            previous_ = uid_t(::setfsuid(Nobody));
            changed_ = true;
        }
    }
    ~ReadAsNobody()
    {
        if (changed_)
            ::setfsuid(previous_);
    }
    ReadAsNobody(const ReadAsNobody&) = delete;
    ReadAsNobody& operator=(const ReadAsNobody&) = delete;

    // False where the thread could not give up root's rights (a container
    // without them): no file is unreadable to it then.
    bool effective() const { return !changed_ || uid_t(::setfsuid(uid_t(-1))) == Nobody; }

    // A file made unreadable: no one may read or write it.
    static bool lock(const QString& path) { return QFile::setPermissions(path, QFileDevice::Permissions()); }
    // A folder everyone may list and enter (a temporary folder is its owner's only).
    static bool openToEveryone(const QString& folder)
    {
        return QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                 | QFileDevice::ReadOther | QFileDevice::ExeOther
                                                 | QFileDevice::ReadGroup | QFileDevice::ExeGroup);
    }

private:
    uid_t previous_ = 0;
    bool changed_ = false;
};

#include "platform/SingleInstance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Whether the other end of a connected local socket runs as this user.
// Where the socket's name lies in a folder every user may write to (no
// runtime folder), another user may have taken it first; a path is handed
// to, and taken from, no one else.
bool peerIsThisUser(qintptr descriptor)
{
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (descriptor < 0 || getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return false;
    return credentials.uid == getuid();
}

// Whether the file at the path is a socket of this user's: one we may take
// over when nobody listens on it, and whose silent listener is an instance
// of ours, not a stranger's.
bool isThisUsersSocket(const QByteArray& path)
{
    struct stat file {};
    return ::lstat(path.constData(), &file) == 0 && S_ISSOCK(file.st_mode) && file.st_uid == getuid();
}

// The caller checks that the path fits.
sockaddr_un addressOf(const QByteArray& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), std::min(size_t(path.size()), sizeof(address.sun_path) - 1));
    return address;
}

// Bounds a blocking connect (on a local socket it waits for room in the
// listener's queue) and a blocking write.
void setSendTimeout(int descriptor, qint64 ms)
{
    ms = std::max<qint64>(ms, 1); // zero would mean no limit
    timeval limit{};
    limit.tv_sec = time_t(ms / 1000);
    limit.tv_usec = suseconds_t(ms % 1000 * 1000);
    ::setsockopt(descriptor, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
}

// What lies at a path, for a message: "a FIFO", "a regular file of user 65534".
QString whatLiesThere(const struct stat& file)
{
    const mode_t mode = file.st_mode;
    const char* kind = S_ISREG(mode)                    ? "a regular file"
                       : S_ISDIR(mode)                  ? "a folder"
                       : S_ISFIFO(mode)                 ? "a FIFO"
                       : S_ISLNK(mode)                  ? "a symbolic link"
                       : S_ISSOCK(mode)                 ? "a socket"
                       : S_ISCHR(mode) || S_ISBLK(mode) ? "a device"
                                                        : "a special file";
    QString text = QString::fromLatin1(kind);
    if (file.st_uid != getuid())
        text += QStringLiteral(" of user %1").arg(file.st_uid);
    return text;
}

bool isRegularFileOfThisUser(const struct stat& file)
{
    return S_ISREG(file.st_mode) && file.st_uid == getuid();
}

// Why the lock file at path was not taken: what lies there (opened: what
// the open gave, else what the name shows), or the system's reason.
QString lockRefusal(const QByteArray& path, int openError, const struct stat* opened)
{
    struct stat named {};
    QString why;
    if (opened)
        why = QStringLiteral("it is %1, not a regular file of this user's").arg(whatLiesThere(*opened));
    else if (::lstat(path.constData(), &named) == 0 && !isRegularFileOfThisUser(named))
        why = QStringLiteral("it is %1, not a regular file of this user's").arg(whatLiesThere(named));
    else
        why = QString::fromLocal8Bit(std::strerror(openError));
    return QStringLiteral("the start-up lock \"%1\" was left alone (%2); this start goes on without it")
        .arg(QFile::decodeName(path), why);
}

// Held while a start looks for a running instance and, finding none, starts
// listening, so that of two starts at the same moment the second looks only
// once the first listens. It is an exclusive flock on a file beside the
// socket; the system drops it when its holder dies, so a crashed start never
// blocks the next. The holder removes the file before it lets go, and a start
// that got the lock of a file no longer there tries the one there now: so
// nothing is left in the folder, and no two starts hold the lock at once.
// Where the file cannot be ours (a stranger's in the shared temporary
// folder) or the holder keeps it past the patience, the lock is not held and
// the start goes on without it. What is there and no regular file of this
// user's is never waited on (a FIFO's open would wait for a writer for
// ever) nor changed, and the refusal goes to warnings.
class StartLock {
public:
    StartLock(QByteArray path, int patienceMs, QStringList& warnings) : path_(std::move(path)), warnings_(warnings)
    {
        const QDeadlineTimer deadline(patienceMs);
        while (tryFile(deadline) == Try::Again) {
        }
    }
    ~StartLock()
    {
        if (descriptor_ < 0)
            return;
        ::unlink(path_.constData());
        ::close(descriptor_);
    }
    StartLock(const StartLock&) = delete;
    StartLock& operator=(const StartLock&) = delete;

private:
    enum class Try { Held, Again, GiveUp };

    Try tryFile(const QDeadlineTimer& deadline)
    {
        const int descriptor =
            ::open(path_.constData(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
        if (descriptor < 0) {
            refuse(lockRefusal(path_, errno, nullptr));
            return Try::GiveUp;
        }
        struct stat opened {};
        const bool known = ::fstat(descriptor, &opened) == 0;
        if (!known || !isRegularFileOfThisUser(opened)) {
            const int error = errno;
            ::close(descriptor);
            refuse(lockRefusal(path_, error, known ? &opened : nullptr));
            return Try::GiveUp;
        }
        while (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
            const bool held = errno == EWOULDBLOCK || errno == EINTR;
            if (!held || deadline.hasExpired()) {
                ::close(descriptor);
                return Try::GiveUp;
            }
            ::usleep(2000);
        }
        struct stat named {};
        if (::lstat(path_.constData(), &named) != 0 || named.st_dev != opened.st_dev
            || named.st_ino != opened.st_ino) {
            // Its holder removed it before we got the lock.
            ::close(descriptor);
            return deadline.hasExpired() ? Try::GiveUp : Try::Again;
        }
        descriptor_ = descriptor;
        return Try::Held;
    }

    void refuse(const QString& warning)
    {
        if (!warnings_.contains(warning))
            warnings_ << warning;
    }

    QByteArray path_;
    QStringList& warnings_;
    int descriptor_ = -1;
};

} // namespace

QString SingleInstance::defaultName()
{
    return defaultName(qEnvironmentVariable("XDG_RUNTIME_DIR"));
}

QString SingleInstance::defaultName(const QString& runtimeDir)
{
    const QString name = QStringLiteral("Kelvary") + QString::number(getuid());
    if (runtimeDir.isEmpty() || !QDir::isAbsolutePath(runtimeDir))
        return name;
    const QString path = QDir(runtimeDir).filePath(name);
    struct stat folder {};
    const QByteArray folderPath = QFile::encodeName(runtimeDir);
    if (::stat(folderPath.constData(), &folder) != 0 || !S_ISDIR(folder.st_mode) || folder.st_uid != getuid()
        || (folder.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return name;
    // One we may not make the socket in (read-only, mode 0500) would leave
    // every start running alone: as good as none. The mode counts even
    // where a privilege would let us write.
    if ((folder.st_mode & (S_IWUSR | S_IXUSR)) != (S_IWUSR | S_IXUSR)
        || ::access(folderPath.constData(), W_OK | X_OK) != 0)
        return name;
    // Room for the path and its terminating zero in the socket's address.
    if (size_t(QFile::encodeName(path).size()) >= sizeof(sockaddr_un::sun_path))
        return name;
    return path;
}

QByteArray SingleInstance::messageForArgument(const QString& argument)
{
    if (argument.isEmpty())
        return {};
    QByteArray path = QFile::encodeName(argument);
    if (!path.startsWith('/')) {
        char* here = ::getcwd(nullptr, 0);
        if (!here)
            return QFile::encodeName(QFileInfo(argument).absoluteFilePath());
        path = QByteArray(here) + '/' + path;
        std::free(here);
    }
    // Latin-1 gives each byte a character of its own and back, so the path
    // is cleaned of "." and ".." without a byte changed.
    return QDir::cleanPath(QString::fromLatin1(path)).toLatin1();
}

SingleInstance::SingleInstance(QString name, QObject* parent) : QObject(parent), name_(std::move(name)) {}

SingleInstance::~SingleInstance()
{
    if (server_)
        server_->close();
}

void SingleInstance::setMessageHandler(std::function<void(const QString&)> handler)
{
    handler_ = std::move(handler);
}

QString SingleInstance::socketPath() const
{
    // Where QLocalServer and QLocalSocket put a bare name.
    return name_.startsWith(u'/') ? name_ : QDir::cleanPath(QDir::tempPath()) + u'/' + name_;
}

QString SingleInstance::lockPath() const
{
    return socketPath() + QStringLiteral(".lock");
}

bool SingleInstance::startOrHandOver(const QByteArray& bytes)
{
    handOverFailed_ = false;
    warnings_.clear();
    const QByteArray path = QFile::encodeName(socketPath());
    const QDeadlineTimer patience(answerPatienceMs);
    for (;;) {
        Answer answer = takeTurn(bytes);
        if (answer == Answer::Busy && isThisUsersSocket(path)) {
            answer = waitForRoom(bytes, patience);
            if (answer == Answer::Busy || (answer != Answer::HandedOver && patience.hasExpired())) {
                // Not doubled, but the user is to know the file went nowhere.
                handOverFailed_ = true;
                return false;
            }
            if (answer != Answer::HandedOver)
                continue; // It has ended meanwhile: this start may be the one to run.
        }
        if (answer == Answer::Listening)
            return true;
        if (answer == Answer::HandedOver)
            return false;
        // The name is another user's, or cannot be had at all: run alone
        // rather than not at all.
        return true;
    }
}

SingleInstance::Answer SingleInstance::takeTurn(const QByteArray& message)
{
    const QByteArray path = QFile::encodeName(socketPath());
    const StartLock lock(QFile::encodeName(lockPath()), lockPatienceMs, warnings_);
    Answer answer = offer(message, callPatienceMs);
    if (answer == Answer::Stale && isThisUsersSocket(path)) {
        // Nobody listens on it: a crashed instance left it.
        ::unlink(path.constData());
        answer = Answer::Nobody;
    }
    if (answer == Answer::Nobody) {
        if (listen())
            return Answer::Listening;
        // A start that went on without the lock may have listened first.
        answer = offer(message, callPatienceMs);
    }
    return answer;
}

SingleInstance::Answer SingleInstance::waitForRoom(const QByteArray& message, const QDeadlineTimer& patience) const
{
    // An instance of ours listens with its queue full. The lock is not
    // held: nothing here decides who runs, and other starts need not wait
    // behind this one. A call waits in the system for room in the queue; the
    // pause only keeps a call that comes back at once from spinning.
    for (;;) {
        const Answer answer = offer(message, int(std::max<qint64>(patience.remainingTime(), 1)));
        if (answer != Answer::Busy || patience.hasExpired())
            return answer;
        ::usleep(20000);
    }
}

SingleInstance::Answer SingleInstance::offer(const QByteArray& message, int patienceMs) const
{
    const QByteArray path = QFile::encodeName(socketPath());
    const sockaddr_un address = addressOf(path);
    if (size_t(path.size()) >= sizeof address.sun_path)
        return Answer::Nobody;
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (descriptor < 0)
        return Answer::Nobody;
    const QDeadlineTimer deadline(patienceMs);
    int result;
    do {
        setSendTimeout(descriptor, deadline.remainingTime());
        result = ::connect(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    } while (result != 0 && errno == EINTR && !deadline.hasExpired());
    if (result != 0) {
        const int error = errno;
        ::close(descriptor);
        if (error == EAGAIN || error == EINTR)
            return Answer::Busy;
        return error == ECONNREFUSED ? Answer::Stale : Answer::Nobody;
    }
    if (!peerIsThisUser(descriptor)) {
        ::close(descriptor);
        return Answer::Stranger;
    }
    // The running instance reads until the connection closes, so the
    // message needs no framing. It has taken the call: whether or not the
    // write gets through (it may be ending), this start is not to run.
    const QDeadlineTimer writing(callPatienceMs);
    setSendTimeout(descriptor, writing.remainingTime());
    qsizetype written = 0;
    while (written < message.size()) {
        const ssize_t n = ::send(descriptor, message.constData() + written, size_t(message.size() - written),
                                 MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR && !writing.hasExpired())
            continue;
        if (n <= 0)
            break;
        written += n;
    }
    ::close(descriptor);
    return Answer::HandedOver;
}

bool SingleInstance::listen()
{
    // Bound here rather than by QLocalServer::listen, which puts its socket
    // in place by renaming it over whatever is at the path, a live socket
    // included; bind fails when the path is taken.
    const QByteArray path = QFile::encodeName(socketPath());
    const sockaddr_un address = addressOf(path);
    if (size_t(path.size()) >= sizeof address.sun_path)
        return false;
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (descriptor < 0)
        return false;
    if (::bind(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(descriptor);
        return false;
    }
    // Only this user may connect (the peer check on every call stands for
    // the moment before the chmod); a queue of 50 calls, as QLocalServer's
    // own listen keeps.
    auto* server = new QLocalServer(this);
    if (::chmod(path.constData(), S_IRWXU) != 0 || ::listen(descriptor, 50) != 0 || !server->listen(descriptor)) {
        delete server;
        ::close(descriptor);
        ::unlink(path.constData());
        return false;
    }
    server_ = server;
    connect(server_, &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
    return true;
}

void SingleInstance::acceptConnections()
{
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        if (!peerIsThisUser(socket->socketDescriptor())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
            const QString message = QFile::decodeName(socket->readAll());
            socket->deleteLater();
            if (handler_)
                handler_(message);
        });
        // The sender may have finished before we got here.
        if (socket->state() == QLocalSocket::UnconnectedState) {
            disconnect(socket, nullptr, this, nullptr);
            const QString message = QFile::decodeName(socket->readAll());
            socket->deleteLater();
            if (handler_)
                handler_(message);
        }
    }
}

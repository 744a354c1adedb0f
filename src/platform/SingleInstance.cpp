#include "platform/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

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
    if (::stat(QFile::encodeName(runtimeDir).constData(), &folder) != 0 || !S_ISDIR(folder.st_mode)
        || folder.st_uid != getuid() || (folder.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return name;
    // Room for the path and its terminating zero in the socket's address.
    if (size_t(QFile::encodeName(path).size()) >= sizeof(sockaddr_un::sun_path))
        return name;
    return path;
}

QString SingleInstance::messageForArgument(const QString& argument)
{
    if (argument.isEmpty())
        return {};
    return QFileInfo(argument).absoluteFilePath();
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

bool SingleInstance::startOrHandOver(const QString& message, int timeoutMs)
{
    if (sendTo(message, timeoutMs))
        return false;
    if (listen())
        return true;
    // Another start may have won the race to listen between our attempts.
    if (sendTo(message, timeoutMs))
        return false;
    // No server and none to be had (no writable socket folder, or the name
    // is another user's): run alone rather than not at all.
    return true;
}

bool SingleInstance::sendTo(const QString& message, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(name_, QIODevice::WriteOnly);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    if (!peerIsThisUser(socket.socketDescriptor())) {
        socket.abort();
        return false;
    }
    // The first instance reads until the connection closes, so the message
    // needs no framing.
    socket.write(message.toUtf8());
    if (!socket.waitForBytesWritten(timeoutMs) && socket.bytesToWrite() > 0)
        return false;
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(timeoutMs);
    return true;
}

bool SingleInstance::listen()
{
    auto* server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(name_)) {
        // Nobody answered on the name, so a socket file that is there was
        // left by an instance that did not end cleanly.
        QLocalServer::removeServer(name_);
        if (!server->listen(name_)) {
            delete server;
            return false;
        }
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
            const QString message = QString::fromUtf8(socket->readAll());
            socket->deleteLater();
            if (handler_)
                handler_(message);
        });
        // The sender may have finished before we got here.
        if (socket->state() == QLocalSocket::UnconnectedState) {
            disconnect(socket, nullptr, this, nullptr);
            const QString message = QString::fromUtf8(socket->readAll());
            socket->deleteLater();
            if (handler_)
                handler_(message);
        }
    }
}

#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QLocalServer;

// One running program per user. The first start listens on a local socket
// that only this user can reach; a later start connects to it, hands over
// its file argument and exits, so the file opens in the window the user
// already has. Both ends check that the other runs as the same user: a
// socket of the name that another user holds gets nothing, and this
// program then runs on its own.
//
// The message is a path made absolute in the sending process, because the
// receiving one runs in another working folder; an empty message only asks
// the first instance to come to the front.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // "Kelvary" followed by the user's id, so two users never meet, in the
    // user's runtime folder (XDG_RUNTIME_DIR), which no other user can
    // enter, so nobody can take the name first. Only where the session has
    // no such folder, the bare name, which Qt puts in the temporary folder.
    static QString defaultName();
    // The same for a runtime folder given (empty: none): it is used when it
    // is an absolute path to a folder of this user's that others cannot
    // write to, and the socket's path fits a local socket address.
    static QString defaultName(const QString& runtimeDir);
    // The text a second start sends for its first argument: the absolute
    // path, resolved in this process's working folder; empty for none.
    static QString messageForArgument(const QString& argument);

    explicit SingleInstance(QString name = defaultName(), QObject* parent = nullptr);
    ~SingleInstance() override;

    // Called on the main thread with each message from a later start.
    void setMessageHandler(std::function<void(const QString& message)> handler);

    // True when this process is the first: it now listens. False when
    // another instance answered and received the message. A socket left
    // behind by a crashed instance is removed and taken over.
    bool startOrHandOver(const QString& message, int timeoutMs = 2000);

    bool isPrimary() const { return server_ != nullptr; }
    const QString& name() const { return name_; }

private:
    bool sendTo(const QString& message, int timeoutMs);
    bool listen();
    void acceptConnections();

    QString name_;
    QLocalServer* server_ = nullptr;
    std::function<void(const QString&)> handler_;
};

#pragma once

#include <QByteArray>
#include <QFile>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QDeadlineTimer;
class QLocalServer;

// One running program per user. The first start listens on a local socket
// that only this user can reach; a later start connects to it, hands over
// its file argument and exits, so the file opens in the window the user
// already has. Both ends check that the other runs as the same user: a
// socket of the name that another user holds gets nothing, and this
// program then runs on its own.
//
// The message is a path made absolute in the sending process, because the
// receiving one runs in another working folder, and it travels as the file
// system's bytes; an empty message only asks the first instance to come to
// the front.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // "Kelvary" followed by the user's id, so two users never meet, in the
    // user's runtime folder (XDG_RUNTIME_DIR), which no other user can
    // enter, so nobody can take the name first. Only where the session has
    // no such folder, the bare name, which Qt puts in the temporary folder.
    static QString defaultName();
    // The same for a runtime folder given (empty: none): it is used when it
    // is an absolute path to a folder of this user's that this user may
    // write to and others cannot, and the socket's path fits a local socket
    // address.
    static QString defaultName(const QString& runtimeDir);
    // What a second start sends for its first argument: the absolute path,
    // resolved in this process's working folder, in the file system's bytes
    // (the folder's own bytes, not a text decoded from them, which loses
    // what is no UTF-8); empty for none.
    static QByteArray messageForArgument(const QString& argument);

    explicit SingleInstance(QString name = defaultName(), QObject* parent = nullptr);
    ~SingleInstance() override;

    // Called on the main thread with each message from a later start, as a
    // file name decoded from its bytes.
    void setMessageHandler(std::function<void(const QString& message)> handler);

    // True when this process is to run: it is the first and now listens, or
    // another user holds the name and it runs alone without listening.
    // False when this start is to end: a running instance took the message,
    // or one of this user's listens but takes no call within
    // answerPatienceMs (handOverFailed then tells); that one is neither
    // doubled nor robbed of its name. A socket left behind by a crashed
    // instance is removed and taken over. Of starts at the same moment one
    // at a time looks and listens (see lockPath), so exactly one becomes the
    // first.
    bool startOrHandOver(const QByteArray& message);
    bool startOrHandOver(const QString& message) { return startOrHandOver(QFile::encodeName(message)); }

    // The last start was to end, but the running instance never took its
    // message: the user is to hear that it went nowhere.
    bool handOverFailed() const { return handOverFailed_; }
    // What the last start met on its way that the user should hear of, one
    // line each, the start having gone on all the same (a lock file it had
    // to leave alone).
    const QStringList& warnings() const { return warnings_; }

    // How long a start waits, in all, for a running instance of this user's
    // to take its call. One that runs takes it at once even while its main
    // thread is busy, as the system queues the call for it; only a full
    // queue makes a start wait, that is an instance behind a flood of starts
    // or one that has stopped. Long enough for an instance that is only
    // catching up, short enough that the start does not seem to hang.
    static constexpr int answerPatienceMs = 3000;
    // How long one call waits for room in the queue while the start holds
    // the lock; it waits out the rest of its patience without the lock.
    // Another user's squatter in the shared temporary folder, whose queue
    // may be full for ever, holds a start up only this long.
    static constexpr int callPatienceMs = 200;
    // How long a start waits for the lock that another start holds. A turn
    // with the lock makes at most two calls (once more when it cannot
    // listen), each within callPatienceMs, and the system drops the lock of
    // a process that dies. So only a holder that has stopped keeps it
    // longer, and then the start goes on without the lock.
    static constexpr int lockPatienceMs = 1000;

    // The file beside the socket whose lock a start holds while it looks for
    // a running instance and, finding none, starts listening.
    QString lockPath() const;

    bool isPrimary() const { return server_ != nullptr; }
    const QString& name() const { return name_; }

private:
    enum class Answer { Listening, HandedOver, Busy, Stranger, Stale, Nobody };
    Answer takeTurn(const QByteArray& message);
    Answer waitForRoom(const QByteArray& message, const QDeadlineTimer& patience) const;
    Answer offer(const QByteArray& message, int patienceMs) const;
    QString socketPath() const;
    bool listen();
    void acceptConnections();

    QString name_;
    QLocalServer* server_ = nullptr;
    std::function<void(const QString&)> handler_;
    bool handOverFailed_ = false;
    QStringList warnings_;
};

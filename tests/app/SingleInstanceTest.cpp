#include "platform/SingleInstance.h"

#include "support/HangGuard.h"
#include "support/ThreadTimes.h"
#include "support/WidgetApp.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace {

// A name of its own per test, so a running program or another test run
// never answers.
QString uniqueName()
{
    static int counter = 0;
    return QStringLiteral("KelvaryTest%1-%2").arg(QCoreApplication::applicationPid()).arg(++counter);
}

struct Received {
    std::optional<QString> message;
};

sockaddr_un addressOf(const QByteArray& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), std::min(size_t(path.size()), sizeof(address.sun_path) - 1));
    return address;
}

long long monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000000000LL + now.tv_nsec;
}

// A folder of the test's own where another user (uid 65534) may make a
// socket too, as in the shared temporary folder: the session's temporary
// folder may be private to this user. Made where the other user can reach
// it; empty path when there is no such place.
class FolderForAnotherUser {
public:
    FolderForAnotherUser()
    {
        for (const QString& base : {QDir::tempPath(), QStringLiteral("/tmp")}) {
            if (!othersCanReach(base))
                continue;
            dir_ = std::make_unique<QTemporaryDir>(base + QStringLiteral("/kelvary-shared-XXXXXX"));
            if (dir_->isValid() && ::chmod(QFile::encodeName(dir_->path()).constData(), 01777) == 0)
                return;
            dir_.reset();
        }
    }
    QString path() const { return dir_ ? dir_->path() : QString(); }

private:
    static bool othersCanReach(const QString& folder)
    {
        QString path = QDir(folder).canonicalPath();
        if (path.isEmpty())
            return false;
        for (;;) {
            struct stat info {};
            if (::stat(QFile::encodeName(path).constData(), &info) != 0 || !(info.st_mode & S_IXOTH))
                return false;
            if (path == QLatin1String("/"))
                return true;
            path = QFileInfo(path).path();
        }
    }
    std::unique_ptr<QTemporaryDir> dir_;
};

// A start of the program in a process of its own (tests/app/probe), which
// plays the rounds it is given on a name.
class Probe {
public:
    explicit Probe(const QString& name)
    {
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QStringLiteral(KELVARY_SINGLE_INSTANCE_PROBE), {name});
    }
    ~Probe()
    {
        process_.closeWriteChannel();
        if (!process_.waitForFinished(HangGuardMs)) {
            process_.kill();
            process_.waitForFinished(HangGuardMs);
        }
    }
    bool started() { return process_.waitForStarted(HangGuardMs); }
    // The probe starts with the message when the monotonic clock reaches the deadline.
    void play(long long deadlineNs, const QString& message)
    {
        process_.write(QStringLiteral("%1 %2\n").arg(deadlineNs).arg(message).toUtf8());
        process_.waitForBytesWritten(HangGuardMs);
    }
    QString answer()
    {
        while (!process_.canReadLine())
            if (!process_.waitForReadyRead(HangGuardMs))
                return QStringLiteral("no answer");
        return QString::fromUtf8(process_.readLine()).trimmed();
    }

private:
    QProcess process_;
};

} // namespace

TEST(SingleInstanceTest, TheFirstBecomesPrimaryWhenNoServerRuns)
{
    widgetApplication();
    SingleInstance first(uniqueName());
    EXPECT_TRUE(first.startOrHandOver(QString()));
    EXPECT_TRUE(first.isPrimary());
}

TEST(SingleInstanceTest, ASecondStartHandsItsPathToTheFirstAsAnAbsolutePath)
{
    widgetApplication();
    const QString name = uniqueName();
    SingleInstance first(name);
    Received received;
    first.setMessageHandler([&](const QString& message) { received.message = message; });
    ASSERT_TRUE(first.startOrHandOver(QString()));

    // The second start runs in a folder of its own; the path it hands over
    // must name the file there, not in the first instance's folder.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(folder.path()));
    const QByteArray message = SingleInstance::messageForArgument(QStringLiteral("reports/test.xq1"));
    QDir::setCurrent(previous);

    SingleInstance second(name);
    EXPECT_FALSE(second.startOrHandOver(message));
    EXPECT_FALSE(second.isPrimary());

    ASSERT_TRUE(QTest::qWaitFor([&] { return received.message.has_value(); }, HangGuardMs));
    EXPECT_EQ(*received.message, QDir(folder.path()).absoluteFilePath(QStringLiteral("reports/test.xq1")));
}

TEST(SingleInstanceTest, ASecondStartWithoutArgumentSendsAnEmptyMessage)
{
    widgetApplication();
    const QString name = uniqueName();
    SingleInstance first(name);
    QStringList messages;
    first.setMessageHandler([&](const QString& message) { messages << message; });
    ASSERT_TRUE(first.startOrHandOver(QString()));

    SingleInstance second(name);
    EXPECT_FALSE(second.startOrHandOver(SingleInstance::messageForArgument(QString())));
    // A later start's path arrives too: by then the empty message has come,
    // and once.
    SingleInstance third(name);
    EXPECT_FALSE(third.startOrHandOver(QStringLiteral("/later.rtf")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return messages.size() >= 2; }, HangGuardMs));
    messages.sort();
    EXPECT_EQ(messages, QStringList({QString(), QStringLiteral("/later.rtf")}));
}

TEST(SingleInstanceTest, NonLatinPathsArriveUnchanged)
{
    widgetApplication();
    const QString name = uniqueName();
    SingleInstance first(name);
    std::optional<QString> received;
    first.setMessageHandler([&](const QString& message) { received = message; });
    ASSERT_TRUE(first.startOrHandOver(QString()));

    const QString path = QStringLiteral("/tmp/Протоколы/реле №1.rtf");
    SingleInstance second(name);
    EXPECT_FALSE(second.startOrHandOver(path));
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.has_value(); }, HangGuardMs));
    EXPECT_EQ(*received, path);
}

TEST(SingleInstanceTest, ASocketLeftByACrashedInstanceIsTakenOver)
{
    widgetApplication();
    const QString name = uniqueName();
    const QByteArray socketPath = QFile::encodeName(QDir::tempPath() + QLatin1Char('/') + name);

    // A bound socket that nobody listens on any more, as a killed program
    // leaves it, and the file of the lock it held while it started (the
    // system dropped the lock with the program).
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(static_cast<size_t>(socketPath.size()), sizeof(address.sun_path));
    std::memcpy(address.sun_path, socketPath.constData(), socketPath.size());
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    close(fd);
    ASSERT_TRUE(QFile::exists(QFile::decodeName(socketPath)));

    SingleInstance first(name);
    QFile lockFile(first.lockPath());
    ASSERT_TRUE(lockFile.open(QIODevice::WriteOnly));
    lockFile.close();

    std::optional<QString> received;
    first.setMessageHandler([&](const QString& message) { received = message; });
    EXPECT_TRUE(first.startOrHandOver(QString()));
    EXPECT_TRUE(first.isPrimary());
    // Nothing of it is left in the shared temporary folder.
    EXPECT_FALSE(lockFile.exists());
    lockFile.remove();

    // And it really listens now.
    SingleInstance second(name);
    EXPECT_FALSE(second.startOrHandOver(QStringLiteral("/a.rtf")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.has_value(); }, HangGuardMs));
    EXPECT_EQ(*received, QStringLiteral("/a.rtf"));
}

TEST(SingleInstanceTest, ArgumentsBecomeAbsolutePathsInTheSendersFolder)
{
    const QString here = QDir::currentPath();
    struct Case {
        QString argument;
        QString expected;
    };
    const Case cases[] = {
        {QString(), QString()},
        {QStringLiteral("a.rtf"), here + QStringLiteral("/a.rtf")},
        {QStringLiteral("/x/y.CFG"), QStringLiteral("/x/y.CFG")},
        {QStringLiteral("sub/../b.xq1"), here + QStringLiteral("/b.xq1")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SingleInstance::messageForArgument(c.argument), QFile::encodeName(c.expected))
            << c.argument.toStdString();
}

// The socket lives in the user's runtime folder, which no other user can
// enter, so nobody can take its name first; only a session without a
// usable runtime folder falls back to the bare name in the temporary folder.
TEST(SingleInstanceTest, TheNameLiesInTheUsersRuntimeFolder)
{
    const QString bare = QStringLiteral("Kelvary%1").arg(getuid());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString runtime = dir.filePath(QStringLiteral("runtime"));
    const QString open = dir.filePath(QStringLiteral("open"));
    const QString foreign = dir.filePath(QStringLiteral("foreign"));
    ASSERT_TRUE(QDir().mkdir(runtime) && QDir().mkdir(open) && QDir().mkdir(foreign));
    ASSERT_EQ(chmod(QFile::encodeName(runtime).constData(), 0700), 0);
    ASSERT_EQ(chmod(QFile::encodeName(open).constData(), 0777), 0);
    // Where the socket could never be made, every start would run alone.
    const QString readOnly = dir.filePath(QStringLiteral("read-only"));
    ASSERT_TRUE(QDir().mkdir(readOnly));
    ASSERT_EQ(chmod(QFile::encodeName(readOnly).constData(), 0500), 0);
    QFile(dir.filePath(QStringLiteral("file"))).open(QIODevice::WriteOnly);
    const QString deep = dir.filePath(QString(120, QLatin1Char('d')));
    ASSERT_TRUE(QDir().mkdir(deep));

    struct Case {
        const char* what;
        QString runtimeDir;
        QString expected;
    };
    const Case cases[] = {
        {"a runtime folder", runtime, runtime + u'/' + bare},
        {"none", QString(), bare},
        {"a relative path", QStringLiteral("run/user"), bare},
        {"a missing folder", dir.filePath(QStringLiteral("missing")), bare},
        {"a file", dir.filePath(QStringLiteral("file")), bare},
        {"a folder others may write to", open, bare},
        {"a folder of ours we may not write to", readOnly, bare},
        {"a path too long for a socket", deep, bare},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SingleInstance::defaultName(c.runtimeDir), c.expected) << c.what;

    // Another user's folder is none of ours (needs root to give it away).
    if (geteuid() == 0) {
        ASSERT_EQ(chown(QFile::encodeName(foreign).constData(), 65534, 65534), 0);
        EXPECT_EQ(SingleInstance::defaultName(foreign), bare);
    }

    // The program's name follows the session's XDG_RUNTIME_DIR.
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    const bool wasSet = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    EXPECT_EQ(SingleInstance::defaultName(), runtime + u'/' + bare);
    qunsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(SingleInstance::defaultName(), bare);
    if (wasSet)
        qputenv("XDG_RUNTIME_DIR", saved);
}

// A name in the runtime folder works as the bare one did: the socket is
// made there, and nothing of ours appears in the temporary folder.
TEST(SingleInstanceTest, TheInstancesMeetInTheRuntimeFolder)
{
    widgetApplication();
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    const QString name = SingleInstance::defaultName(runtime.path());
    ASSERT_EQ(name, runtime.filePath(QStringLiteral("Kelvary%1").arg(getuid())));
    const QString inTemp = QDir::tempPath() + QLatin1Char('/') + QFileInfo(name).fileName();
    const bool tempHadOne = QFileInfo::exists(inTemp);

    SingleInstance first(name);
    std::optional<QString> received;
    first.setMessageHandler([&](const QString& message) { received = message; });
    ASSERT_TRUE(first.startOrHandOver(QString()));
    EXPECT_TRUE(QFileInfo(name).exists());
    struct stat socketFile {};
    ASSERT_EQ(lstat(QFile::encodeName(name).constData(), &socketFile), 0);
    EXPECT_TRUE(S_ISSOCK(socketFile.st_mode));
    EXPECT_EQ(QFileInfo::exists(inTemp), tempHadOne);

    SingleInstance second(name);
    EXPECT_FALSE(second.startOrHandOver(QStringLiteral("/b.xq1")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.has_value(); }, HangGuardMs));
    EXPECT_EQ(*received, QStringLiteral("/b.xq1"));
}

// Another local user who takes the name first learns nothing: the later
// start of ours hands it no path and runs rather than exits. Needs the
// privilege to run a process as another user.
TEST(SingleInstanceTest, ASocketOfAnotherUserGetsNoPath)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    widgetApplication();
    const FolderForAnotherUser shared;
    ASSERT_FALSE(shared.path().isEmpty());
    const QString name = shared.path() + QLatin1Char('/') + uniqueName();
    const QByteArray socketPath = QFile::encodeName(name);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(static_cast<size_t>(socketPath.size()), sizeof(address.sun_path));
    std::memcpy(address.sun_path, socketPath.constData(), socketPath.size());

    int ready[2], report[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(report), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The other user: listens on the name and counts what reaches it.
        // Only system calls here, as the child of a threaded process.
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(2);
        const int server = socket(AF_UNIX, SOCK_STREAM, 0);
        if (server < 0 || bind(server, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            listen(server, 4) != 0)
            _exit(3);
        char one = 1;
        (void)!write(ready[1], &one, 1);
        long received = 0;
        pollfd waiting{server, POLLIN, 0};
        if (poll(&waiting, 1, 5000) == 1) {
            const int peer = accept(server, nullptr, nullptr);
            char buffer[256];
            pollfd reading{peer, POLLIN, 0};
            while (poll(&reading, 1, 3000) == 1) {
                const ssize_t n = read(peer, buffer, sizeof buffer);
                if (n <= 0)
                    break;
                received += n;
            }
        }
        (void)!write(report[1], &received, sizeof received);
        unlink(address.sun_path);
        _exit(0);
    }
    close(ready[1]);
    close(report[1]);
    char one = 0;
    ASSERT_EQ(read(ready[0], &one, 1), 1);

    SingleInstance ours(name);
    EXPECT_TRUE(ours.startOrHandOver(QStringLiteral("/home/user/Протоколы/секрет.rtf")));

    long received = -1;
    EXPECT_EQ(read(report[0], &received, sizeof received), ssize_t(sizeof received));
    EXPECT_EQ(received, 0);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    close(ready[0]);
    close(report[0]);
}

// Two starts at the same moment, again and again: each time exactly one
// becomes the program and the other hands it its file. In each round the
// two processes wake at the same instant of the monotonic clock, so that
// both look for a running program before either listens. Every other round
// begins with the socket a crashed program left, which both find dead and
// one of them clears away.
TEST(SingleInstanceTest, OfTwoStartsAtOnceOneRunsAndGetsTheOthersFile)
{
    widgetApplication();
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    const QString name = SingleInstance::defaultName(runtime.path());
    const sockaddr_un address = addressOf(QFile::encodeName(name));
    Probe first(name);
    Probe second(name);
    ASSERT_TRUE(first.started() && second.started());

    constexpr int rounds = 40;
    // Time for both probes to read their line before the moment comes.
    constexpr long long leadNs = 30'000'000;
    // A wrong round costs the probes a long wait for a file, so one is
    // enough to tell.
    constexpr int enoughWrong = 1;
    QStringList wrong;
    int round = 0;
    for (; round < rounds && wrong.size() < enoughWrong; ++round) {
        const bool crashed = round % 2 == 1;
        if (crashed) {
            const int dead = socket(AF_UNIX, SOCK_STREAM, 0);
            ASSERT_EQ(bind(dead, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
            close(dead);
        }
        const QString firstFile = QStringLiteral("/first/%1.rtf").arg(round);
        const QString secondFile = QStringLiteral("/second/%1.rtf").arg(round);
        const long long deadline = monotonicNs() + leadNs;
        first.play(deadline, firstFile);
        second.play(deadline, secondFile);
        const QString firstAnswer = first.answer();
        const QString secondAnswer = second.answer();
        const bool one = (firstAnswer == QStringLiteral("primary ") + secondFile && secondAnswer == "handed")
                         || (secondAnswer == QStringLiteral("primary ") + firstFile && firstAnswer == "handed");
        if (!one)
            wrong << QStringLiteral("round %1%2: %3 / %4")
                         .arg(round)
                         .arg(crashed ? QStringLiteral(" (crashed before)") : QString())
                         .arg(firstAnswer, secondAnswer);
        // The round's program has ended: neither its socket nor a lock is left.
        QDir folder(runtime.path());
        const QStringList left =
            folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
        if (!left.isEmpty())
            wrong << QStringLiteral("round %1 left %2").arg(round).arg(left.join(u' '));
        for (const QString& file : left)
            folder.remove(file);
    }
    EXPECT_TRUE(wrong.isEmpty()) << wrong.size() << " of " << round << " rounds wrong:\n"
                                 << wrong.join(u'\n').toStdString();
}

// A socket on the name that someone listens on but takes no call from, its
// queue full: another user squatting the name in the shared temporary
// folder, or a program of ours stuck behind a flood of starts. A start waits
// for it no longer than its patience and never takes the name over. A
// program of ours that does not answer is not doubled: the start ends, as
// when a running program cannot be reached. Another user's squatter does not
// keep the program from running: it runs alone, without later starts' files.
TEST(SingleInstanceTest, AListenerThatTakesNoCallHoldsAStartUpOnlyForItsPatience)
{
    SKIP_WITHOUT_THREAD_TIMES();
    widgetApplication();
    struct Case {
        const char* what;
        bool anotherUser;
        bool runs;
    };
    const Case cases[] = {
        {"a program of ours", false, false},
        {"another user's squatter", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.anotherUser && geteuid() != 0) {
            std::printf("[ SKIPPED  ] %s: needs root to act as another user\n", c.what);
            continue;
        }
        const FolderForAnotherUser shared;
        ASSERT_FALSE(shared.path().isEmpty());
        const QString name = shared.path() + QLatin1Char('/') + uniqueName();
        const sockaddr_un address = addressOf(QFile::encodeName(name));
        int ready[2], done[2];
        ASSERT_EQ(pipe(ready), 0);
        ASSERT_EQ(pipe(done), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Only system calls here, as the child of a threaded process.
            if (c.anotherUser && (setgid(65534) != 0 || setuid(65534) != 0))
                _exit(2);
            const int server = socket(AF_UNIX, SOCK_STREAM, 0);
            if (server < 0 || bind(server, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0
                || listen(server, 0) != 0)
                _exit(3);
            // Calls that nobody takes, until the queue has no room.
            int queued = 0;
            while (queued < 64) {
                const int caller = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
                if (connect(caller, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
                    break;
                ++queued;
            }
            if (queued == 64)
                _exit(4);
            char one = 1;
            (void)!write(ready[1], &one, 1);
            (void)!read(done[0], &one, 1);
            unlink(address.sun_path);
            _exit(0);
        }
        close(ready[1]);
        close(done[0]);
        char one = 0;
        ASSERT_EQ(read(ready[0], &one, 1), 1);

        SingleInstance start(name);
        const ThreadTimes times;
        EXPECT_EQ(start.startOrHandOver(QStringLiteral("/x.rtf")), c.runs);
        EXPECT_FALSE(start.isPrimary());
        // What it spent waiting (not running, nor waiting for a core on a
        // busy machine): its patience and a last call's, never for ever.
        EXPECT_LT(times.blockedMs().count(), SingleInstance::answerPatienceMs + SingleInstance::callPatienceMs + 500);

        (void)!write(done[1], &one, 1);
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        close(ready[0]);
        close(done[1]);
        EXPECT_FALSE(QFileInfo::exists(start.lockPath()));
    }
}

// A start waits while another start holds the lock, that is while the other
// looks for a running program and starts listening. A holder that has
// stopped (a dead one has no lock: the system drops it) holds it up no
// longer than the lock's patience; then it goes on without the lock.
TEST(SingleInstanceTest, AStartWaitsForAnotherStartsTurnButNotForever)
{
    SKIP_WITHOUT_THREAD_TIMES();
    widgetApplication();
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    SingleInstance start(SingleInstance::defaultName(runtime.path()));
    const int held = open(QFile::encodeName(start.lockPath()).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);

    QElapsedTimer clock;
    clock.start();
    const ThreadTimes times;
    EXPECT_TRUE(start.startOrHandOver(QString()));
    EXPECT_TRUE(start.isPrimary());
    EXPECT_GE(clock.elapsed(), SingleInstance::lockPatienceMs - 10);
    // Then no longer: what it spent waiting, not running nor waiting for a
    // core on a busy machine, is the lock's patience.
    EXPECT_LT(times.blockedMs().count(), SingleInstance::lockPatienceMs + 300);
    close(held);
}

#include "platform/SingleInstance.h"

#include "support/WidgetApp.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cstring>
#include <optional>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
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
    const QString message = SingleInstance::messageForArgument(QStringLiteral("reports/test.xq1"));
    QDir::setCurrent(previous);

    SingleInstance second(name);
    EXPECT_FALSE(second.startOrHandOver(message));
    EXPECT_FALSE(second.isPrimary());

    ASSERT_TRUE(QTest::qWaitFor([&] { return received.message.has_value(); }, 3000));
    EXPECT_EQ(*received.message, QDir(folder.path()).absoluteFilePath(QStringLiteral("reports/test.xq1")));
}

TEST(SingleInstanceTest, ASecondStartWithoutArgumentSendsAnEmptyMessage)
{
    widgetApplication();
    const QString name = uniqueName();
    SingleInstance first(name);
    int calls = 0;
    QString last = QStringLiteral("unset");
    first.setMessageHandler([&](const QString& message) {
        ++calls;
        last = message;
    });
    ASSERT_TRUE(first.startOrHandOver(QString()));

    SingleInstance second(name);
    EXPECT_FALSE(second.startOrHandOver(SingleInstance::messageForArgument(QString())));
    ASSERT_TRUE(QTest::qWaitFor([&] { return calls > 0; }, 3000));
    QTest::qWait(50);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(last.isEmpty());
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
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.has_value(); }, 3000));
    EXPECT_EQ(*received, path);
}

TEST(SingleInstanceTest, ASocketLeftByACrashedInstanceIsTakenOver)
{
    widgetApplication();
    const QString name = uniqueName();
    const QByteArray socketPath = QFile::encodeName(QDir::tempPath() + QLatin1Char('/') + name);

    // A bound socket that nobody listens on any more, as a killed program leaves it.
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
    std::optional<QString> received;
    first.setMessageHandler([&](const QString& message) { received = message; });
    EXPECT_TRUE(first.startOrHandOver(QString()));

    // And it really listens now.
    SingleInstance second(name);
    EXPECT_FALSE(second.startOrHandOver(QStringLiteral("/a.rtf")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.has_value(); }, 3000));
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
        EXPECT_EQ(SingleInstance::messageForArgument(c.argument), c.expected) << c.argument.toStdString();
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
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.has_value(); }, 3000));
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
    const QString name = uniqueName();
    const QByteArray socketPath = QFile::encodeName(QDir::tempPath() + QLatin1Char('/') + name);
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
    EXPECT_TRUE(ours.startOrHandOver(QStringLiteral("/home/user/Протоколы/секрет.rtf"), 2000));

    long received = -1;
    EXPECT_EQ(read(report[0], &received, sizeof received), ssize_t(sizeof received));
    EXPECT_EQ(received, 0);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    close(ready[0]);
    close(report[0]);
}

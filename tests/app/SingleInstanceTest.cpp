#include "platform/SingleInstance.h"

#include "support/WidgetApp.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cstring>
#include <optional>

#include <poll.h>
#include <sys/socket.h>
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

TEST(SingleInstanceTest, TheNameBelongsToTheUser)
{
    EXPECT_EQ(SingleInstance::defaultName(), QStringLiteral("Kelvary%1").arg(getuid()));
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

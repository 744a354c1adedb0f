#include "platform/SingleInstance.h"

#include "support/FullQueueListener.h"
#include "support/HangGuard.h"
#include "support/QtApp.h"
#include "support/ThreadTimes.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// A user id that is not ours; files are given to it where the test may.
constexpr uid_t otherUser = 65534;

QString uniqueName()
{
    static int counter = 0;
    return QStringLiteral("KelvaryObstacle%1-%2").arg(QCoreApplication::applicationPid()).arg(++counter);
}

// A start that hangs in the open of a FIFO is let go after the hang guard,
// by a writer opening it, so that it fails the test instead of holding it.
class FifoRelease {
public:
    explicit FifoRelease(QByteArray path)
        : path_(std::move(path)), thread_([this] {
              std::unique_lock<std::mutex> lock(mutex_);
              if (returned_.wait_for(lock, HangGuard, [this] { return done_; }))
                  return;
              released_ = true;
              const int writer = ::open(path_.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
              // Until the start has come back: it may open the FIFO once more.
              returned_.wait(lock, [this] { return done_; });
              if (writer >= 0)
                  ::close(writer);
          })
    {
    }
    ~FifoRelease() { finish(); }
    FifoRelease(const FifoRelease&) = delete;
    FifoRelease& operator=(const FifoRelease&) = delete;

    // The start has come back; whether it had to be let go.
    bool finish()
    {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        returned_.notify_one();
        if (thread_.joinable())
            thread_.join();
        return released_;
    }

private:
    QByteArray path_;
    std::mutex mutex_;
    std::condition_variable returned_;
    bool done_ = false;
    std::atomic<bool> released_{false};
    std::thread thread_;
};

bool makeSocketFile(const QByteArray& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (size_t(path.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const bool made = fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0)
        ::close(fd);
    return made;
}

bool makeFileOf(const QByteArray& path, uid_t owner)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    ::close(fd);
    return ::chown(path.constData(), owner, owner) == 0;
}

void removeAnything(const QByteArray& path)
{
    if (::unlink(path.constData()) != 0)
        ::rmdir(path.constData());
}

} // namespace

// Whatever lies where the start's lock file goes that is no regular file of
// this user's is left alone, and the start goes on at once without the lock:
// a FIFO, which another user may make in the shared temporary folder, would
// otherwise hold every start in its open for ever. The start still becomes
// the program, and a later start still hands its file to it.
TEST(SingleInstanceObstaclesTest, ALockFileThatIsNoRegularFileOfOursIsRefusedAndTheStartRuns)
{
    SKIP_WITHOUT_THREAD_TIMES();
    testApplication();
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    const QByteArray target = QFile::encodeName(runtime.filePath(QStringLiteral("target")));
    ASSERT_TRUE(makeFileOf(target, getuid()));

    struct Case {
        const char* what;
        bool sharedFolder;  // the temporary folder every user may write to
        bool needsRoot;     // to give a file to another user
        std::function<bool(const QByteArray& lock)> make;
        const char* reason;
    };
    const Case cases[] = {
        {"a FIFO of ours", false, false, [](const QByteArray& lock) { return ::mkfifo(lock.constData(), 0600) == 0; },
         "FIFO"},
        {"a FIFO of another user in the shared folder", true, true,
         [](const QByteArray& lock) {
             return ::mkfifo(lock.constData(), 0666) == 0 && ::chmod(lock.constData(), 0666) == 0
                    && ::chown(lock.constData(), otherUser, otherUser) == 0;
         },
         "FIFO"},
        {"a regular file of another user in the shared folder", true, true,
         [](const QByteArray& lock) { return makeFileOf(lock, otherUser); }, "user 65534"},
        {"a symbolic link to a file of ours", false, false,
         [&target](const QByteArray& lock) { return ::symlink(target.constData(), lock.constData()) == 0; },
         "symbolic link"},
        {"a folder", false, false, [](const QByteArray& lock) { return ::mkdir(lock.constData(), 0700) == 0; },
         "folder"},
        {"a socket", false, false, [](const QByteArray& lock) { return makeSocketFile(lock); }, "socket"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsRoot && geteuid() != 0) {
            std::printf("[ SKIPPED  ] %s: needs root to give a file to another user\n", c.what);
            continue;
        }
        const QString name = c.sharedFolder ? uniqueName() : SingleInstance::defaultName(runtime.path());
        std::optional<QString> received;
        {
            SingleInstance start(name);
            const QByteArray lock = QFile::encodeName(start.lockPath());
            ASSERT_TRUE(c.make(lock));
            struct stat before {};
            ASSERT_EQ(::lstat(lock.constData(), &before), 0);

            const ThreadTimes times;
            FifoRelease release(lock);
            const bool runs = start.startOrHandOver(QString());
            const bool released = release.finish();
            EXPECT_FALSE(released) << "the start hung in the open of the lock file";
            // At once: not after the lock's patience.
            EXPECT_LT(times.blockedMs().count(), SingleInstance::lockPatienceMs / 2);
            EXPECT_TRUE(runs);
            EXPECT_TRUE(start.isPrimary());
            // Said once, with the file and why.
            ASSERT_EQ(start.warnings().size(), 1);
            const QString warning = start.warnings().constFirst();
            EXPECT_TRUE(warning.contains(QStringLiteral("\"%1\"").arg(start.lockPath()))) << warning.toStdString();
            EXPECT_TRUE(warning.contains(QLatin1String(c.reason))) << warning.toStdString();

            // Left as it was.
            struct stat after {};
            EXPECT_EQ(::lstat(lock.constData(), &after), 0);
            EXPECT_EQ(after.st_ino, before.st_ino);
            EXPECT_EQ(after.st_mode, before.st_mode);
            EXPECT_EQ(after.st_uid, before.st_uid);

            // The program it started is still the one a later start meets.
            start.setMessageHandler([&](const QString& message) { received = message; });
            SingleInstance later(name);
            FifoRelease laterRelease(lock);
            EXPECT_FALSE(later.startOrHandOver(QStringLiteral("/later.rtf")));
            EXPECT_FALSE(laterRelease.finish()) << "the later start hung in the open of the lock file";
            EXPECT_TRUE(processEventsUntil([&] { return received.has_value(); }, HangGuardMs));
            removeAnything(lock);
        }
        EXPECT_EQ(received.value_or(QString()), QStringLiteral("/later.rtf"));
    }
    struct stat kept {};
    EXPECT_EQ(::lstat(target.constData(), &kept), 0);
    EXPECT_EQ(kept.st_size, 0);
}

// A running program of ours whose queue of calls is full (its main thread
// behind a flood of starts) is waited for: the start hands its file over
// once the program takes calls again, rather than drop it.
TEST(SingleInstanceObstaclesTest, AStartWaitsForRoomInTheRunningProgramsQueue)
{
    testApplication();
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    const QString name = SingleInstance::defaultName(runtime.path());
    FullQueueListener program(name);
    ASSERT_TRUE(program.full());
    // Well within the start's patience, however long a busy machine keeps
    // the listener's thread from taking calls after that.
    QElapsedTimer clock;
    clock.start();
    program.acceptAfter(std::chrono::milliseconds(SingleInstance::answerPatienceMs / 6));

    SingleInstance start(name);
    EXPECT_FALSE(start.startOrHandOver(QStringLiteral("/home/u/отчёт.rtf")));
    EXPECT_GE(clock.elapsed(), SingleInstance::answerPatienceMs / 6);
    EXPECT_FALSE(start.handOverFailed());
    EXPECT_FALSE(start.isPrimary());
    EXPECT_TRUE(processEventsUntil([&] { return !program.received().isEmpty(); }, HangGuardMs));
    EXPECT_EQ(program.received(), QByteArrayList{QStringLiteral("/home/u/отчёт.rtf").toUtf8()});
}

// One that never takes a call again holds the start up for its patience,
// then the start ends without running a second program, and knows that its
// file went nowhere.
TEST(SingleInstanceObstaclesTest, AStartThatCannotHandOverWithinItsPatienceEnds)
{
    SKIP_WITHOUT_THREAD_TIMES();
    testApplication();
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    const QString name = SingleInstance::defaultName(runtime.path());
    FullQueueListener program(name);
    ASSERT_TRUE(program.full());

    SingleInstance start(name);
    QElapsedTimer clock;
    clock.start();
    const ThreadTimes times;
    EXPECT_FALSE(start.startOrHandOver(QStringLiteral("/x.rtf")));
    EXPECT_GE(clock.elapsed(), SingleInstance::answerPatienceMs - 50);
    // Then no longer: what it spent waiting (not running, nor waiting for a
    // core on a busy machine) is its patience.
    EXPECT_LT(times.blockedMs().count(), SingleInstance::answerPatienceMs + 500);
    EXPECT_TRUE(start.handOverFailed());
    EXPECT_FALSE(start.isPrimary());
    EXPECT_FALSE(QFile::exists(start.lockPath()));
}

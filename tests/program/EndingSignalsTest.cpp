// Every signal that ends the program from outside (kill, a closed terminal
// or a log-off, Ctrl+C in the terminal that started it) ends it through its
// own close: nothing asked, the unsaved protocols kept for the next start.

#include "ProgramRig.h"

#include "app/ProtocolRecovery.h"
#include "app/ProtocolTabs.h"
#include "common/IniFile.h"
#include "platform/TerminationSignals.h"
#include "common/RtfReader.h"
#include "support/HangGuard.h"
#include "support/RecordingDialogs.h"
#include "support/SignalAction.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextDocument>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

TEST(EndingSignalsTest, EachEndsTheProgramKeepingItsUnsavedProtocols)
{
    for (const int signalNumber : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(signalNumber);
        const ScopedSignalAction notIgnored(signalNumber);
        ProgramRig rig;
        rig.start();
        RecordingDialogs dialogs;
        ProtocolTabs& tabs = rig.mainWindow().protocols();
        tabs.RichEditReport->writeProtocol(
            QByteArray("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Tahoma;}}\\pard\\f0\\fs20 unsaved\\par}"));
        tabs.AddCreatedProtocol();
        tabs.settle();
        {
            TerminationSignals termination;
            ASSERT_TRUE(termination.isInstalled());
            endOnTerminationSignals(termination);
            QTimer::singleShot(0, [signalNumber] { ::raise(signalNumber); });
            QTimer guard;
            guard.setSingleShot(true);
            QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
            guard.start(30000);
            EXPECT_EQ(QApplication::exec(), 0);
        }
        EXPECT_TRUE(dialogs.questions.empty());
        const std::vector<KeptProtocol> kept = ProtocolRecovery(AppPaths::recoveryDir(rig.optionsPath())).kept();
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(kept[0].caption, QStringLiteral("Протокол №1"));
        EXPECT_TRUE(IniFile(rig.optionsPath()).SectionExists(OptionsKeys::Checkmarks));
    }
}

namespace {

// What the case below tells the program it starts.
const char* const FolderVariable = "KELVARY_HELD_END_FOLDER";
const char* const HoldVariable = "KELVARY_HELD_END_HOLD";
// The descriptor the started program says "ready" on.
constexpr int ReadyDescriptor = 100;

QByteArray rtfText(const char* text)
{
    return QByteArray("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Tahoma;}}\\pard\\f0\\fs20 ") + text + "\\par}";
}

// A run of the case DISABLED_HeldProgram in a process of its own: its
// folder, whether its window's thread is held, and what it printed. Through
// posix_spawn, as every start of a child of the test programs is (see
// SanitizerProbe.h); the three signals are at their defaults in it whatever
// the test program was started with.
class HeldProgram {
public:
    explicit HeldProgram(bool held)
    {
        int ready[2];
        if (::pipe2(ready, O_CLOEXEC) != 0)
            return;
        readyRead_ = ready[0];
        const std::string program = QCoreApplication::applicationFilePath().toStdString();
        std::string disabled = "--gtest_also_run_disabled_tests";
        std::string filter = "--gtest_filter=EndingSignalsTest.DISABLED_HeldProgram";
        char* argv[] = {const_cast<char*>(program.c_str()), disabled.data(), filter.data(), nullptr};
        std::vector<std::string> variables{std::string(FolderVariable) + '=' + folder().toStdString(),
                                           std::string(HoldVariable) + '=' + (held ? "1" : "0")};
        std::vector<char*> environment;
        for (char** variable = environ; *variable; ++variable)
            environment.push_back(*variable);
        for (std::string& variable : variables)
            environment.push_back(variable.data());
        environment.push_back(nullptr);

        const std::string output = outputPath().toStdString();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        posix_spawn_file_actions_adddup2(&actions, ready[1], ReadyDescriptor);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t defaults;
        sigemptyset(&defaults);
        for (const int signalNumber : {SIGTERM, SIGHUP, SIGINT})
            sigaddset(&defaults, signalNumber);
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
        if (posix_spawn(&pid_, program.c_str(), &actions, &attributes, argv, environment.data()) != 0)
            pid_ = -1;
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        ::close(ready[1]);
    }
    ~HeldProgram()
    {
        if (pid_ > 0 && !ended_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (readyRead_ >= 0)
            ::close(readyRead_);
    }
    HeldProgram(const HeldProgram&) = delete;
    HeldProgram& operator=(const HeldProgram&) = delete;

    QString folder() const { return dir_.path(); }
    QString recoveryFolder() const { return AppPaths::recoveryDir(dir_.filePath(QStringLiteral("options.ini"))); }

    // Its protocols are made and its window's thread is in the step that
    // holds it (or idle); false when it ended first or the guard ran out.
    bool waitUntilReady()
    {
        if (pid_ <= 0)
            return false;
        pollfd ready{readyRead_, POLLIN, 0};
        char byte = 0;
        return ::poll(&ready, 1, HangGuardMs) == 1 && ::read(readyRead_, &byte, 1) == 1;
    }

    // The status it ended with; false when the guard ran out first.
    bool waitForEnd(int* status)
    {
        const bool ended = waitUntil([&] { return ::waitpid(pid_, status, WNOHANG) == pid_; });
        ended_ = ended;
        return ended;
    }

    void send(int signalNumber) const { ::kill(pid_, signalNumber); }

    std::string output() const
    {
        QFile file(outputPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
    }

private:
    QString outputPath() const { return dir_.filePath(QStringLiteral("output.txt")); }

    QTemporaryDir dir_;
    pid_t pid_ = -1;
    int readyRead_ = -1;
    bool ended_ = false;
};

QString plainText(const QByteArray& rtf)
{
    QTextDocument document;
    return readRtf(rtf, &document) ? document.toPlainText().trimmed() : QString();
}

size_t occurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

} // namespace

// Run only by the case below, as a program of its own: the program as it
// runs, its termination signals bound as in the program, two unsaved
// protocols around a saved one; then its window's thread, told so, is held
// in a step of ten minutes, from which nothing but the signal's watchdog
// can end it.
TEST(EndingSignalsTest, DISABLED_HeldProgram)
{
    const char* folder = std::getenv(FolderVariable);
    const char* hold = std::getenv(HoldVariable);
    ASSERT_TRUE(folder && hold);
    ProgramRig rig;
    setOptionsIniPath(QDir(QString::fromLocal8Bit(folder)).filePath(QStringLiteral("options.ini")));
    rig.start();
    RecordingDialogs dialogs;
    ProtocolTabs& tabs = rig.mainWindow().protocols();
    tabs.RichEditReport->writeProtocol(rtfText("first"));
    tabs.AddCreatedProtocol();
    ASSERT_TRUE(tabs.OpenProtocolFile(QStringLiteral(KELVARY_TEST_DATA "/app/protocols/relay-k1.rtf")));
    tabs.RichEditReport->writeProtocol(rtfText("third"));
    tabs.AddCreatedProtocol();
    tabs.settle();

    TerminationSignals termination;
    ASSERT_TRUE(termination.isInstalled());
    endOnTerminationSignals(termination);
    boundTheEndOnTerminationSignals(termination);
    const bool held = std::string(hold) == "1";
    QTimer::singleShot(0, [held] {
        const char byte = 'r';
        EXPECT_EQ(::write(ReadyDescriptor, &byte, 1), 1);
        ::close(ReadyDescriptor);
        if (held)
            std::this_thread::sleep_for(std::chrono::minutes(10));
    });
    QApplication::exec();
    EXPECT_FALSE(held) << "the held step ended";
}

// SIGTERM, SIGHUP or SIGINT while the window's thread is held in a long
// step still ends the program, and every unsaved protocol is kept, once:
// the end comes from the watchdog (its log line and its status, 128 plus the
// signal), whose bound, well under a second, is what ends the program, not
// the wall clock of this test, which only guards against an end that never
// comes. A window's thread that answers in time keeps them itself, and
// whichever end comes first, they are kept once.
TEST(EndingSignalsTest, AHeldWindowThreadStillEndsTheProgramKeepingItsProtocols)
{
    static_assert(EndBound < std::chrono::seconds(1));
    widgetApplication(); // the program's own path
    struct Case {
        int signalNumber;
        bool held;
    };
    for (const Case c : {Case{SIGTERM, true}, Case{SIGHUP, true}, Case{SIGINT, true}, Case{SIGTERM, false}}) {
        SCOPED_TRACE(testing::Message() << "signal " << c.signalNumber << (c.held ? ", held" : ", idle"));
        HeldProgram program(c.held);
        ASSERT_TRUE(program.waitUntilReady()) << program.output();
        program.send(c.signalNumber);
        int status = 0;
        ASSERT_TRUE(program.waitForEnd(&status)) << "not ended\n" << program.output();
        ASSERT_TRUE(WIFEXITED(status)) << program.output();
        const std::string output = program.output();
        const bool byWatchdog = output.find("did not end the program within") != std::string::npos;
        if (c.held) {
            EXPECT_TRUE(byWatchdog) << output;
            EXPECT_EQ(WEXITSTATUS(status), 128 + c.signalNumber) << output;
        } else {
            // The window's own end, or the watchdog cutting short what
            // follows it on a slow machine.
            EXPECT_EQ(WEXITSTATUS(status), byWatchdog ? 128 + c.signalNumber : 0) << output;
        }
        EXPECT_EQ(occurrences(output, "unsaved report(s) kept in"), 1u) << output;

        const QDir recovered(program.recoveryFolder());
        const QStringList ends = recovered.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        ASSERT_EQ(ends.size(), 1) << output;
        // Whole files, no save's temporary beside them.
        EXPECT_EQ(QDir(recovered.filePath(ends[0])).entryList(QDir::Files | QDir::Hidden, QDir::Name),
                  (QStringList{QStringLiteral("01 Протокол №1.xq1"), QStringLiteral("02 Протокол №3.xq1")}));
        const std::vector<KeptProtocol> kept = ProtocolRecovery(program.recoveryFolder()).kept();
        ASSERT_EQ(kept.size(), 2u);
        EXPECT_EQ(plainText(kept[0].rtf), QStringLiteral("first"));
        EXPECT_EQ(plainText(kept[1].rtf), QStringLiteral("third"));
    }
}

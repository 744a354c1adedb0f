#pragma once

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>

extern char** environ;

// Whether this test program is the ThreadSanitizer build: only it can tell
// whether a race is reported.
#if defined(__SANITIZE_THREAD__)
constexpr bool kUnderThreadSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr bool kUnderThreadSanitizer = true;
#else
constexpr bool kUnderThreadSanitizer = false;
#endif
#else
constexpr bool kUnderThreadSanitizer = false;
#endif

struct SanitizerProbeRun {
    int exitCode = -1; // 66: the sanitizer reported something
    std::string output;

    bool reportedRace() const { return output.find("ThreadSanitizer: data race") != std::string::npos; }
};

// Runs one disabled case of this same test program in a process of its own
// (a probe with a deliberate race must not fail the whole program) and
// returns what it printed. Through posix_spawn, not QProcess: the
// sanitizer's runtime (LLVM 14) stops in the child of a fork made while
// other threads run.
inline SanitizerProbeRun runSanitizerProbe(const std::string& disabledCase)
{
    QTemporaryDir dir;
    const std::string outputPath = (dir.path() + QStringLiteral("/probe.txt")).toStdString();
    const std::string program = QCoreApplication::applicationFilePath().toStdString();
    std::string disabled = "--gtest_also_run_disabled_tests";
    std::string filter = "--gtest_filter=" + disabledCase;
    char* argv[] = {const_cast<char*>(program.c_str()), disabled.data(), filter.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    SanitizerProbeRun run;
    if (spawned != 0)
        return run;
    int status = 0;
    if (waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        run.exitCode = WEXITSTATUS(status);
    QFile output(QString::fromStdString(outputPath));
    if (output.open(QIODevice::ReadOnly))
        run.output = output.readAll().toStdString();
    return run;
}

#pragma once

#include <csignal>

// The signal's action set to the handler given (the system's default
// unless told) while this lives, then put back. A test that raises a
// signal at the program's handler must not inherit an ignored one (a shell
// has its background jobs ignore SIGINT), which the program would leave
// ignored; a test that sees the program give a signal back sets a handler
// of its own first.
class ScopedSignalAction {
public:
    explicit ScopedSignalAction(int signalNumber, void (*handler)(int) = SIG_DFL) : signalNumber_(signalNumber)
    {
        struct sigaction action {};
        action.sa_handler = handler;
        sigemptyset(&action.sa_mask);
        ::sigaction(signalNumber_, &action, &previous_);
    }
    ~ScopedSignalAction() { ::sigaction(signalNumber_, &previous_, nullptr); }
    ScopedSignalAction(const ScopedSignalAction&) = delete;
    ScopedSignalAction& operator=(const ScopedSignalAction&) = delete;

private:
    int signalNumber_;
    struct sigaction previous_ {};
};

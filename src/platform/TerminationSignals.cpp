#include "platform/TerminationSignals.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The write end of the pipe of the object in force; -1 while there is none.
std::atomic<int> signalPipe{-1};

void onSignal(int signalNumber)
{
    // Only what is safe in a signal handler: one write, errno kept. A full
    // pipe drops the byte; the ones already in it end the program anyway.
    const int saved = errno;
    const char byte = char(signalNumber);
    const int fd = signalPipe.load();
    if (fd >= 0 && ::write(fd, &byte, 1) < 0) {
    }
    errno = saved;
}

} // namespace

const int TerminationSignals::Signals[SignalCount] = {SIGTERM, SIGHUP, SIGINT};

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent)
{
    if (signalPipe.load() >= 0)
        return;
    if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
        pipe_[0] = pipe_[1] = -1;
        return;
    }
    signalPipe.store(pipe_[1]);

    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < SignalCount; ++i) {
        ::sigaction(Signals[i], nullptr, &previous_[i]);
        if (previous_[i].sa_handler != SIG_IGN)
            ::sigaction(Signals[i], &action, nullptr);
    }

    notifier_ = new QSocketNotifier(pipe_[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignals::readPipe);
    installed_ = true;
}

TerminationSignals::~TerminationSignals()
{
    if (!installed_)
        return;
    for (int i = 0; i < SignalCount; ++i)
        ::sigaction(Signals[i], &previous_[i], nullptr);
    signalPipe.store(-1);
    delete notifier_;
    ::close(pipe_[0]);
    ::close(pipe_[1]);
}

void TerminationSignals::endByDefault(int signalNumber)
{
    ::signal(signalNumber, SIG_DFL);
    ::raise(signalNumber);
    // A signal the process blocks, or one whose default is not to end it.
    std::_Exit(128 + signalNumber);
}

void TerminationSignals::readPipe()
{
    char bytes[16];
    ssize_t count;
    while ((count = ::read(pipe_[0], bytes, sizeof bytes)) > 0)
        for (ssize_t i = 0; i < count; ++i)
            emit received(int(static_cast<unsigned char>(bytes[i])));
}

#include "platform/TerminationSignals.h"

#include "platform/Clock.h"
#include "platform/WorkerThread.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The write end of the pipe of the object in force; -1 while there is none.
std::atomic<int> signalPipe{-1};
// The write end of its watchdog's pipe; -1 while the end is not bound.
std::atomic<int> watchdogPipe{-1};

void writeSignal(const std::atomic<int>& pipe, char byte)
{
    const int fd = pipe.load();
    if (fd >= 0 && ::write(fd, &byte, 1) < 0) {
    }
}

void onSignal(int signalNumber)
{
    // Only what is safe in a signal handler: a write to each pipe, errno
    // kept. A full pipe drops the byte; the ones already in it end the
    // program anyway.
    const int saved = errno;
    writeSignal(signalPipe, char(signalNumber));
    writeSignal(watchdogPipe, char(signalNumber));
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
    if (watchdog_) {
        // The end came in time: the watchdog, waiting for a signal or for
        // its bound, goes without a word.
        gone_.set();
        watchdogPipe.store(-1);
        ::close(watchdogPipe_[1]);
        watchdog_->join();
        ::close(watchdogPipe_[0]);
    }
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

void TerminationSignals::boundTheEnd(std::chrono::milliseconds bound, std::function<void()> lastResort)
{
    if (!installed_ || watchdog_)
        return;
    if (::pipe2(watchdogPipe_, O_CLOEXEC) != 0) {
        watchdogPipe_[0] = watchdogPipe_[1] = -1;
        return;
    }
    // The handler never waits in its write; the watchdog waits in its read.
    ::fcntl(watchdogPipe_[1], F_SETFL, O_NONBLOCK);
    bound_ = bound;
    lastResort_ = std::move(lastResort);
    watchdog_ = std::make_unique<WorkerThread>([this] { watchEnd(); });
    watchdog_->start();
    watchdogPipe.store(watchdogPipe_[1]);
}

void TerminationSignals::watchEnd()
{
    char byte = 0;
    ssize_t count;
    do
        count = ::read(watchdogPipe_[0], &byte, 1);
    while (count < 0 && errno == EINTR);
    // The pipe closed: this object goes, no signal came.
    if (count != 1)
        return;
    if (systemClock().wait(gone_, uint32_t(bound_.count())))
        return;
    lastResort_();
    ::_exit(128 + int(static_cast<unsigned char>(byte)));
}

void TerminationSignals::readPipe()
{
    char bytes[16];
    ssize_t count;
    while ((count = ::read(pipe_[0], bytes, sizeof bytes)) > 0)
        for (ssize_t i = 0; i < count; ++i)
            emit received(int(static_cast<unsigned char>(bytes[i])));
}

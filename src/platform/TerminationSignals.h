#pragma once

#include "platform/WaitEvent.h"

#include <QObject>

#include <chrono>
#include <csignal>
#include <functional>
#include <memory>

class QSocketNotifier;
class WorkerThread;

// SIGTERM, SIGHUP and SIGINT (log-off under a display manager without a
// session manager, a closed terminal, kill, Ctrl+C in the terminal that
// started the program) as a Qt signal of the thread that made this object,
// so the program ends through its own close path instead of being cut off
// mid-way with its work unsaved.
//
// A signal the program was started to ignore stays ignored: nohup's
// SIGHUP, and the SIGINT a shell has its background jobs ignore so that
// Ctrl+C reaches only the job in the foreground.
//
// The system's handler only writes the signal's number into a pipe; the
// event loop reads it there. One object at a time; the handlers in force
// before it come back when it goes.
//
// A thread whose event loop is held (a long step, a stuck wait) would never
// read the pipe, so the end can be bound: a watchdog thread, which waits
// for nothing of the event loop's, ends the process itself when this object
// has not gone within the bound after the first signal.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // False when the handlers could not be set up (another object holds
    // them, no pipe): the signals then end the process as they would
    // without us.
    bool isInstalled() const { return installed_; }

    // Ends the process as the signal would have without us: the system's
    // default action, taken at once.
    [[noreturn]] static void endByDefault(int signalNumber);

    // From the first signal on, the process ends within bound: unless this
    // object has gone by then (the program ended in its own time),
    // lastResort runs on the watchdog's thread and the process ends at once
    // with the status a shell gives an end by that signal, 128 plus its
    // number. lastResort must not wait for the thread of the event loop.
    // The watchdog's thread is started here, not at the signal (nothing
    // safe in a signal handler starts a thread); it sleeps until a signal.
    // Once per object; nothing when the handlers are not installed.
    void boundTheEnd(std::chrono::milliseconds bound, std::function<void()> lastResort);

signals:
    void received(int signalNumber);

private:
    void readPipe();
    void watchEnd();

    bool installed_ = false;
    int pipe_[2] = {-1, -1};
    // The watchdog's own pipe, which the system's handler writes too.
    int watchdogPipe_[2] = {-1, -1};
    std::chrono::milliseconds bound_{0};
    std::function<void()> lastResort_;
    // Set when this object goes: the end came in time.
    WaitEvent gone_;
    std::unique_ptr<WorkerThread> watchdog_;
    QSocketNotifier* notifier_ = nullptr;
    static constexpr int SignalCount = 3;
    static const int Signals[SignalCount];
    struct sigaction previous_[SignalCount] {};
};

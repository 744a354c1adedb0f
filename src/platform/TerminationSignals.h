#pragma once

#include <QObject>

#include <csignal>

class QSocketNotifier;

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

signals:
    void received(int signalNumber);

private:
    void readPipe();

    bool installed_ = false;
    int pipe_[2] = {-1, -1};
    QSocketNotifier* notifier_ = nullptr;
    static constexpr int SignalCount = 3;
    static const int Signals[SignalCount];
    struct sigaction previous_[SignalCount] {};
};

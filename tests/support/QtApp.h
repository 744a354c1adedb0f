#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>

#include <functional>

// The one application object of a test program, made on first use on the
// test's main thread, so queued calls to the main thread have a loop to run in.
inline QCoreApplication& testApplication()
{
    static int argc = 1;
    static char name[] = "kelvary-tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv); // lives for the whole test program
    return *QCoreApplication::instance();
}

// Runs the main thread's event loop until the condition holds or the time
// is up; returns the condition.
inline bool processEventsUntil(const std::function<bool()>& condition, int timeoutMs)
{
    testApplication();
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

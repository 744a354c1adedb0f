#pragma once

#include "support/WidgetApp.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <functional>

// The one application object of a test program, made on first use on the
// test's main thread, so queued calls to the main thread have a loop to run in.
// Qt allows one per process and a program's window tests need a widget
// application, so it is always that one, whichever test comes first.
inline QCoreApplication& testApplication()
{
    return widgetApplication();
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

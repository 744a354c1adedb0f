#pragma once

#include <QApplication>

// The one widget application of a window-test program, made on first use
// (offscreen under ctest), kept for the whole program.
inline QApplication& widgetApplication()
{
    static int argc = 1;
    static char name[] = "kelvary-window-tests";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) {
        qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
        new QApplication(argc, argv);
    }
    return *qobject_cast<QApplication*>(QApplication::instance());
}

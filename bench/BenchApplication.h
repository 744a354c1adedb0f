#pragma once

#include <QApplication>
#include <QByteArray>

// The widget application a benchmark of windows needs, made on first use and
// kept for the whole program; off screen unless QT_QPA_PLATFORM says where.
inline QApplication& application()
{
    static int argc = 1;
    static char name[] = "kelvary_bench";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) {
        if (qgetenv("QT_QPA_PLATFORM").isEmpty())
            qputenv("QT_QPA_PLATFORM", "offscreen");
        new QApplication(argc, argv); // lives for the whole program
    }
    return *qobject_cast<QApplication*>(QApplication::instance());
}

// A waveform window at the size of a large screen, its test page with both
// charts in front and painted.
template <class Window>
void showTestPage(Window& window)
{
    window.resize(1600, 900);
    window.show();
    window.PageControlMain->setCurrentWidget(window.TabSheetTest);
    QApplication::processEvents();
}

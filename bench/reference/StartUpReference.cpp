// The plainest program of the kind Kelvary is: a Qt widgets application that
// shows a main window with a menu, a few pages and buttons, then quits as a
// measuring run of the program does, printing its CPU time at the shown
// window in the program's own form. bench_startup counts its instructions
// beside the program's: loading the libraries, the platform plugin and the
// fonts costs both alike.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>
#include <time.h>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.menuBar()->addMenu(QStringLiteral("Файл"))->addAction(QStringLiteral("Выход"));
    auto* pages = new QTabWidget;
    for (int k = 0; k < 4; ++k) {
        auto* page = new QWidget;
        auto* layout = new QVBoxLayout(page);
        layout->addWidget(new QLabel(QStringLiteral("Страница %1").arg(k + 1)));
        layout->addWidget(new QPushButton(QStringLiteral("Пуск")));
        pages->addTab(page, QStringLiteral("%1").arg(k + 1));
    }
    window.setCentralWidget(pages);
    window.resize(800, 600);
    window.show();
    // Once the shown window has been through the event loop.
    QTimer::singleShot(0, &app, [] {
        timespec cpu{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
        std::printf("startup_cpu_ms=%.1f\n", double(cpu.tv_sec) * 1e3 + double(cpu.tv_nsec) / 1e6);
        std::fflush(stdout);
        QApplication::quit();
    });
    return app.exec();
}

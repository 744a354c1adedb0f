#include "platform/MemoryPolicy.h"
#include "platform/QtFillPool.h"
#include "program/ProgramStartUp.h"

#include <QApplication>
#include <QElapsedTimer>

int main(int argc, char* argv[])
{
    QElapsedTimer sinceStart;
    sinceStart.start();
    holdLargeBlocksMapped();
    holdQtFillsToOneThread();
    // Qt decodes the arguments with a loss where their bytes are no UTF-8;
    // the start needs them as they came to tell such a name.
    QList<QByteArray> rawArguments;
    for (int i = 0; i < argc; ++i)
        rawArguments << QByteArray(argv[i]);
    QApplication app(argc, argv);
    return runKelvary(app, sinceStart, rawArguments);
}

/*
 * Caps the process-wide Qt thread pool, so its tasks run singly.
 */
#include "platform/QtFillPool.h"

#include <QThreadPool>

void holdQtFillsToOneThread()
{
    QThreadPool::globalInstance()->setMaxThreadCount(1);
}

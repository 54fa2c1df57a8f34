#include "common/workers.h"

#include <QThreadPool>

Q_GLOBAL_STATIC(QThreadPool, g_workers)

QThreadPool *workers()
{
    return g_workers();
}

#include "common/workers.h"

#include <QCoreApplication>
#include <QThreadPool>

Q_GLOBAL_STATIC(QThreadPool, g_workers)

QThreadPool *workers()
{
    // Work still running when the application object goes must end while it
    // is there: a continuation given the application as its context asserts
    // once that context is gone. Qt waits for its own pool the same way.
    static const bool waitsAtTheEnd = [] {
        qAddPostRoutine([] { g_workers()->waitForDone(); });
        return true;
    }();
    Q_UNUSED(waitsAtTheEnd);
    return g_workers();
}

#include "core/utils/LongJobs.h"

#include <algorithm>
#include <atomic>
#include <thread>

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QThreadPool>

#include "core/utils/AppError.h"

namespace {
struct LongJobPool {
    QThreadPool pool;
    LongJobPool()
    {
        // Long jobs mostly wait on files, the database or the cloud: a backup
        // should not queue behind a long document on a one-core machine.
        pool.setMaxThreadCount(std::max(QThread::idealThreadCount(), 4));
    }
};

std::atomic<bool> ending = false;
} // namespace

QThreadPool *longJobThreads()
{
    static LongJobPool threads;
    return &threads.pool;
}

void endLongJobs()
{
    ending = true;
    QThreadPool *pool = longJobThreads();
    // An answer handled during the wait may start one more job (a backup's
    // archive after its read): the wait ends only once the pool is still idle
    // after the answers that came before its end.
    do {
        QEventLoop loop;
        // A job's last step may hand another to the pool, so the wait is the pool's own.
        std::thread waiter([pool, &loop] {
            pool->waitForDone();
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
        loop.exec();
        waiter.join();
        QCoreApplication::sendPostedEvents();
    } while (pool->activeThreadCount() > 0);
}

bool longJobsEnding()
{
    return ending;
}

void stopIfEnding()
{
    if (ending)
        throw AppError(QStringLiteral("The program is closing."));
}

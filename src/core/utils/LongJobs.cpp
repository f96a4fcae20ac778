#include "core/utils/LongJobs.h"

#include <algorithm>

#include <QThread>
#include <QThreadPool>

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
} // namespace

QThreadPool *longJobThreads()
{
    static LongJobPool threads;
    return &threads.pool;
}

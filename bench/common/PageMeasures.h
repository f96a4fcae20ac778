#pragma once

// What a list page costs beyond its time: the memory it takes while it
// loads, and the longest the UI thread goes without running its events.
// Header-only; Linux figures (/proc/self), zero elsewhere.

#include <algorithm>
#include <ctime>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include "common/BenchMemory.h"

inline qint64 threadCpuNs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// Serves this thread's events until done() holds, then once more (the
// paint it queued); the longest gap between two of its turns, in ms. With
// `ownCpuMs`, the longest gap's own CPU time on this thread too (the rest of
// it was a wait for a CPU another job held).
template<class Done>
double longestUiStall(Done done, double *ownCpuMs = nullptr)
{
    qint64 longest = 0;
    qint64 longestCpu = 0;
    qint64 cpuAtTick = threadCpuNs();
    QElapsedTimer sinceTick;
    QTimer ticker;
    ticker.setInterval(2);
    const auto tick = [&] {
        const qint64 gap = sinceTick.nsecsElapsed();
        const qint64 cpu = threadCpuNs();
        if (gap > longest) {
            longest = gap;
            longestCpu = cpu - cpuAtTick;
        }
        cpuAtTick = cpu;
        sinceTick.restart();
    };
    QObject::connect(&ticker, &QTimer::timeout, tick);
    sinceTick.start();
    ticker.start();
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QCoreApplication::processEvents();
    tick();
    if (ownCpuMs)
        *ownCpuMs = double(longestCpu) / 1e6;
    return double(longest) / 1e6;
}

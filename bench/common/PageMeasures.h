#pragma once

// What a list page costs beyond its time: the memory it takes while it
// loads, and the longest the UI thread goes without running its events.
// Header-only; Linux figures (/proc/self), zero elsewhere.

#include <algorithm>
#include <functional>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

inline double procStatusMiB(const QByteArray &field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(field.size()).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}

// The peak resident set fn adds above what the process held before it, in
// MiB: freed heap goes back first and the peak mark is reset, so one side's
// figure does not start from what the other left behind.
inline double peakAboveMiB(const std::function<void()> &fn)
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
    {
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        if (clear.open(QIODevice::WriteOnly))
            clear.write("5");
    }
    const double before = procStatusMiB("VmRSS:");
    fn();
    return procStatusMiB("VmHWM:") - before;
}

// Serves this thread's events until done() holds, then once more (the
// paint it queued); the longest gap between two of its turns, in ms.
template<class Done>
double longestUiStall(Done done)
{
    qint64 longest = 0;
    QElapsedTimer sinceTick;
    QTimer ticker;
    ticker.setInterval(2);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longest = std::max(longest, sinceTick.nsecsElapsed());
        sinceTick.restart();
    });
    sinceTick.start();
    ticker.start();
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QCoreApplication::processEvents();
    longest = std::max(longest, sinceTick.nsecsElapsed());
    return double(longest) / 1e6;
}

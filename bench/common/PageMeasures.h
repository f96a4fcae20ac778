#pragma once

// What a list page costs beyond its time: the memory it takes while it
// loads, and the longest the UI thread goes without running its events.
// Header-only; Linux figures (/proc/self), zero elsewhere.

#include <algorithm>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include "common/BenchMemory.h"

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

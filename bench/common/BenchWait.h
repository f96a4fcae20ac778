#pragma once

// Waits that block in an event loop until the awaited thing happens, so the
// waiting thread takes no CPU from the worker it waits on. A loop of
// processEvents() with a timeout returns at once when nothing is queued and
// spins: on one CPU that alone doubled the program's side. Header-only.

#include <thread>
#include <utility>

#include <QCoreApplication>
#include <QEventLoop>
#include <QFuture>
#include <QFutureWatcher>
#include <QMetaObject>
#include <QTimer>

// Until future is finished, failed or cancelled; then once more through what
// its finishing queued (a controller's own continuations), without waiting.
template<class T>
void blockOn(const QFuture<T> &future)
{
    if (!future.isFinished()) {
        QEventLoop loop;
        QFutureWatcher<T> watcher;
        // The watcher reports through this thread's queue, also for a future
        // that finished before it was set, so the signal cannot be missed.
        QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
        watcher.setFuture(future);
        loop.exec();
    }
    QCoreApplication::processEvents();
}

// The future's value once waited for.
template<class T>
T resultOf(const QFuture<T> &future)
{
    blockOn(future);
    return future.result();
}

// Until done() holds, asked again after each time sender emits one of the
// signals to watch: queued, so what the emitting code does next (a reload a save
// starts) is done before it is asked.
template<class Sender, class Done, class... Signals>
void blockUntil(const Sender *sender, Done done, Signals... signalsToWatch)
{
    if (done())
        return;
    QEventLoop loop;
    const auto check = [&loop, &done] {
        if (done())
            loop.quit();
    };
    (QObject::connect(sender, signalsToWatch, &loop, check, Qt::QueuedConnection), ...);
    loop.exec();
}

// Until done() holds, for a state no signal announces (a first paint): looked
// at every few milliseconds from an event loop that sleeps in between.
template<class Done>
void blockUntilHolds(Done done)
{
    if (done())
        return;
    QEventLoop loop;
    QTimer look;
    look.setInterval(2);
    QObject::connect(&look, &QTimer::timeout, &loop, [&loop, &done] {
        if (done())
            loop.quit();
    });
    look.start();
    loop.exec();
}

// Runs fn on a thread of its own while this thread serves its events (what
// fn's blocking calls wait on), until fn returns.
template<class F>
void runOnOwnThread(F fn)
{
    QEventLoop loop;
    std::thread worker([&] {
        fn();
        // Queued: delivered once the loop below runs, however soon fn returns.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
}

#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include <QCoreApplication>
#include <QFuture>
#include <QFutureWatcher>
#include <QPromise>
#include <QThread>
#include <QThreadPool>

// Continues a future on the UI thread, however and wherever it finishes.
//
//     onUi(db.run(read)).then(whileAlive(this, [this](const Rows &rows) { ... }))
//                       .onFailed(whileAlive(this, [this](const std::exception &e) { ... }));
//
// Never attach a continuation to a future another thread finishes (then(qApp,
// fn), then(fn), then(pool, fn), onFailed(qApp, fn)): Qt 6.4 marks a future
// finished before it runs the continuation stored on it, and one attached in
// between runs at once and is stored too, so it runs twice, the second time
// with its promise moved away (a crash in the event loop). A QFutureWatcher is
// told of the finish under the future's own lock, exactly once; onUi() hands
// the outcome (results, exception or cancel) to a future of its own that the
// UI thread finishes, and every step of the chain is attached to that one and
// runs on the UI thread. The future itself is left as it was: a caller may
// still wait for it, and an exception still reaches the steps.
//
// The watcher starts once the chain's statement ends (its last handle goes),
// so a chain built on another thread is attached whole before the UI thread
// can finish it. Steps attached later must be attached on the UI thread.
template<class T>
class UiFuture;

namespace UiFutureDetail {

template<class>
struct ValueOf {
    using type = void;
};
template<class R>
struct ValueOf<QFuture<R>> {
    using type = R;
};

// Starts the watcher when the chain's last handle goes.
class Start {
public:
    template<class Fn>
    explicit Start(Fn fn) : m_start(std::move(fn)) {}
    ~Start() { m_start(); }
    Start(const Start &) = delete;
    Start &operator=(const Start &) = delete;

private:
    std::function<void()> m_start;
};

template<class T>
void relay(QFuture<T> source, QPromise<T> &promise)
{
    try {
        source.waitForFinished();
    } catch (...) {
        promise.setException(std::current_exception());
        promise.finish();
        return;
    }
    if (source.isCanceled()) {
        promise.future().cancel();
    } else if constexpr (!std::is_void_v<T>) {
        for (int i = 0; i < source.resultCount(); ++i)
            promise.addResult(source.resultAt(i), i);
    }
    promise.finish();
}

// Hands source's outcome to promise on the UI thread, once source finishes.
template<class T>
void watch(QFuture<T> source, std::shared_ptr<QPromise<T>> promise)
{
    QCoreApplication *app = QCoreApplication::instance();
    Q_ASSERT(app);
    auto *watcher = new QFutureWatcher<T>();
    if (QThread::currentThread() == app->thread())
        watcher->setParent(app);
    else
        watcher->moveToThread(app->thread());
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [watcher, promise] {
        relay(watcher->future(), *promise);
        watcher->deleteLater();
    });
    watcher->setFuture(source);
}

} // namespace UiFutureDetail

template<class T>
class UiFuture {
public:
    UiFuture(QFuture<T> future, std::shared_ptr<UiFutureDetail::Start> start)
        : m_future(std::move(future)), m_start(std::move(start))
    {
    }

    // fn runs on the UI thread, as QFuture::then(fn) reads it.
    template<class F>
    auto then(F &&fn)
    {
        auto next = m_future.then(QtFuture::Launch::Sync, std::forward<F>(fn));
        return UiFuture<typename UiFutureDetail::ValueOf<decltype(next)>::type>(std::move(next), m_start);
    }

    // Hands the value to a pool thread; the future it gives is finished
    // there, so continue it with onUi() again.
    template<class F>
    auto then(QThreadPool *pool, F &&fn)
    {
        return m_future.then(pool, std::forward<F>(fn));
    }

    template<class F>
    UiFuture<T> onFailed(F &&fn)
    {
        return UiFuture<T>(m_future.onFailed(std::forward<F>(fn)), m_start);
    }

    template<class F>
    UiFuture<T> onCanceled(F &&fn)
    {
        return UiFuture<T>(m_future.onCanceled(std::forward<F>(fn)), m_start);
    }

    // For a step that gives a future: its outcome, on the UI thread.
    template<class U = typename UiFutureDetail::ValueOf<T>::type>
    UiFuture<U> unwrap();

    QFuture<T> future() const { return m_future; }
    operator QFuture<T>() const { return m_future; }

private:
    QFuture<T> m_future;
    std::shared_ptr<UiFutureDetail::Start> m_start;
};

template<class T>
UiFuture<T> onUi(QFuture<T> source)
{
    auto promise = std::make_shared<QPromise<T>>();
    promise->start();
    QFuture<T> relayed = promise->future();
    auto start = std::make_shared<UiFutureDetail::Start>(
        [source, promise] { UiFutureDetail::watch(source, promise); });
    return UiFuture<T>(std::move(relayed), std::move(start));
}

template<class T>
template<class U>
UiFuture<U> UiFuture<T>::unwrap()
{
    auto promise = std::make_shared<QPromise<U>>();
    promise->start();
    QFuture<U> out = promise->future();
    m_future.then(QtFuture::Launch::Sync, [promise](QFuture<T> outer) {
        QFuture<U> inner;
        try {
            outer.waitForFinished();
            if (outer.isCanceled() || outer.resultCount() == 0) {
                promise->future().cancel();
                promise->finish();
                return;
            }
            inner = outer.result();
        } catch (...) {
            promise->setException(std::current_exception());
            promise->finish();
            return;
        }
        UiFutureDetail::watch(std::move(inner), promise);
    });
    return UiFuture<U>(std::move(out), m_start);
}

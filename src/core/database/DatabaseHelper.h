#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>

#include <QFuture>
#include <QPromise>
#include <QString>

#include "core/database/SqlConnection.h"
#include "core/utils/AppError.h"

// The one holder of the local database. A single worker thread owns the
// connection and runs every job in order; callers get a QFuture and continue
// on their own thread (the UI uses onUi(future).then(whileAlive(this, ...)),
// see core/utils/UiFuture.h). A job is plain
// synchronous code given the connection, so repositories can share one
// transaction by running inside one job.
//
// Thread-safe: every public member may be called from any thread.
class DatabaseHelper {
public:
    // The process-wide helper on kolvane.db in the application-data folder.
    static DatabaseHelper &instance();

    // A helper on a file of the caller's choice (tests, tools). The first
    // opening of any helper runs the once-per-run background jobs.
    explicit DatabaseHelper(QString path);
    ~DatabaseHelper();
    DatabaseHelper(const DatabaseHelper &) = delete;
    DatabaseHelper &operator=(const DatabaseHelper &) = delete;

    static QString defaultDatabasePath();
    QString getDatabasePath() const { return m_path; }

    // Runs fn(SqlConnection&) on the worker, opening the database first when
    // this is the first job of the run. An exception thrown by fn (or by the
    // opening) is carried into the future.
    template<class F>
    auto run(F &&fn) -> QFuture<std::invoke_result_t<std::decay_t<F> &, SqlConnection &>>;

    // As run(), inside BEGIN IMMEDIATE ... COMMIT; any exception rolls back.
    template<class F>
    auto transaction(F &&fn) -> QFuture<std::invoke_result_t<std::decay_t<F> &, SqlConnection &>>;

    // Lets go of what a job read (rows a page replaces) on the worker. The
    // memory goes back where the next read takes it from, and the caller's
    // thread does no freeing that grows with the school's rows. Completes
    // once it is gone; a copy the caller still holds stays valid.
    template<class T>
    QFuture<void> release(T value);

    // Completes once the database is open (the first opening of the run).
    QFuture<void> open();

    // Closes the connection; every later job fails with "The database is closed.".
    QFuture<void> close();

    // Runs the queued jobs, then ends the worker and waits for it; a job
    // handed over afterwards fails at once with "The database is closed.".
    // The program calls it before Qt's own objects go, so no job is still
    // reading when they do.
    void stop();

    // Deletes audit rows older than 90 days; errors are logged, never thrown.
    // The program queues it after its first screen is shown.
    QFuture<void> performMaintenance();

    // Whether the first opening should queue its background job (the
    // first-opening step). Tests of the raw schema turn it off.
    void setFirstOpenJobsEnabled(bool enabled);

    // Work the features want done once per run after the first opening (the
    // default fee categories), handed over by the program's entry before the
    // first job. Runs on the worker, in its own transaction; an exception it
    // throws rolls it back and is written to the console, never passed on.
    void setFirstOpenStep(std::function<void(SqlConnection &)> step);

private:
    using Job = std::function<void(SqlConnection *connection, const std::exception_ptr &openError)>;

    void post(Job job);
    void workerLoop();
    // On the worker: opens on first use; returns the open error, if any.
    std::exception_ptr ensureOpen();
    void openDatabase();
    void queueFirstOpenJobs();
    void maintenanceJob(SqlConnection &connection);

    template<class R, class F>
    static void complete(QPromise<R> &promise, F &fn, SqlConnection &connection);

    const QString m_path;

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_jobs;
    bool m_stopping = false;
    bool m_finished = false;
    bool m_firstOpenJobsEnabled = true;
    std::function<void(SqlConnection &)> m_firstOpenStep;

    // Worker-owned.
    std::unique_ptr<SqlConnection> m_connection;
    bool m_closed = false;
    bool m_firstOpenJobsQueued = false;

    std::thread m_worker;
};

// Begins an IMMEDIATE transaction and rolls back unless commit() was called.
// Inside a transaction already (a repository called within another's job) it
// becomes a savepoint, so its work still goes all or nothing within the outer one.
// Runs on the database worker.
class SqlTransaction {
public:
    explicit SqlTransaction(SqlConnection &connection, bool exclusive = false);
    ~SqlTransaction();
    SqlTransaction(const SqlTransaction &) = delete;
    SqlTransaction &operator=(const SqlTransaction &) = delete;
    void commit();

private:
    SqlConnection &m_connection;
    QString m_savepoint;
    bool m_done = false;
};

template<class R, class F>
void DatabaseHelper::complete(QPromise<R> &promise, F &fn, SqlConnection &connection)
{
    if constexpr (std::is_void_v<R>) {
        fn(connection);
    } else {
        promise.addResult(fn(connection));
    }
}

template<class F>
auto DatabaseHelper::run(F &&fn) -> QFuture<std::invoke_result_t<std::decay_t<F> &, SqlConnection &>>
{
    using R = std::invoke_result_t<std::decay_t<F> &, SqlConnection &>;
    auto promise = std::make_shared<QPromise<R>>();
    auto callable = std::make_shared<std::decay_t<F>>(std::forward<F>(fn));
    QFuture<R> future = promise->future();
    promise->start();
    post([promise, callable](SqlConnection *connection, const std::exception_ptr &openError) {
        try {
            if (openError)
                std::rethrow_exception(openError);
            complete<R>(*promise, *callable, *connection);
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    return future;
}

template<class T>
QFuture<void> DatabaseHelper::release(T value)
{
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> future = promise->future();
    promise->start();
    // The job holds the only reference, so the last one goes on the worker.
    post([promise, held = std::make_shared<T>(std::move(value))](SqlConnection *,
                                                                 const std::exception_ptr &) mutable {
        held.reset();
        promise->finish();
    });
    return future;
}

template<class F>
auto DatabaseHelper::transaction(F &&fn) -> QFuture<std::invoke_result_t<std::decay_t<F> &, SqlConnection &>>
{
    using R = std::invoke_result_t<std::decay_t<F> &, SqlConnection &>;
    return run([inner = std::forward<F>(fn)](SqlConnection &connection) mutable -> R {
        SqlTransaction tx(connection);
        if constexpr (std::is_void_v<R>) {
            inner(connection);
            tx.commit();
        } else {
            R result = inner(connection);
            tx.commit();
            return result;
        }
    });
}

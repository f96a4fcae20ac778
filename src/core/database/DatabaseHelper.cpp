#include "core/database/DatabaseHelper.h"

#include <filesystem>
#include <system_error>

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QResource>
#include <QStandardPaths>

#include "core/database/AccountFigures.h"
#include "core/database/DatabaseSchema.h"
#include "core/database/PaymentFigures.h"
#include "core/database/PushOperations.h"
#include "core/database/RecordConventions.h"
#include "core/database/SqlPageCache.h"
#include "core/utils/WholeFile.h"

namespace {
constexpr int kSchemaVersion = 1;
const auto kAuditRetention = std::chrono::seconds(7'776'000);
// A new file's console lines, whether it was copied or made here.
const QString kCreating = QStringLiteral("⚡ onCreate: Creating all tables...");
const QString kCreated = QStringLiteral("✅ Database Schema initialized successfully");

// A new file starts as a copy of the empty file that this helper made at
// build time (tools/empty-schema): making the tables and indexes here cost
// the worker about 7 ms of the first start. The copy is written whole and
// synced under another name, then renamed into a place that must still be
// free, so a program opening the same new file at that moment keeps its own.
// Without the carried file, or when it cannot be written, the file is made
// as before.
bool startFromEmptyFile(const QString &path)
{
    const QResource empty(QStringLiteral(":/database/empty-schema.db"));
    if (!empty.isValid())
        return false;
    const QByteArray bytes = empty.uncompressedData();
    const QString staging = path + QStringLiteral(".new");
    try {
        WholeFile::save(staging, bytes);
    } catch (const AppError &e) {
        qWarning().noquote() << QStringLiteral("The new database could not be written from the empty file: ") + e.message();
        return false;
    }
    if (!QFile::rename(staging, path)) {
        QFile::remove(staging);
        return false;
    }
    return true;
}

// Makes a new file's schema, or completes an existing file of this version.
void completeSchema(SqlConnection &connection)
{
    const int openedVersion = connection.scalar(QStringLiteral("PRAGMA user_version")).toInt();
    // One transaction for the tables and the indexes: on a new file each
    // index was a commit of its own, with its own journal and disk syncs.
    const bool current = openedVersion == kSchemaVersion;
    SqlTransaction tx(connection, /*exclusive=*/!current);
    if (!current) {
        const int version = connection.scalar(QStringLiteral("PRAGMA user_version")).toInt();
        if (version == 0) {
            qInfo().noquote() << kCreating;
            DatabaseSchema::create(connection);
            qInfo().noquote() << kCreated;
        } else if (version < 0) {
            qInfo().noquote() << QStringLiteral("🔄 Upgrading from %1 to %2...").arg(version).arg(kSchemaVersion);
        }
        connection.execScript(QStringLiteral("PRAGMA user_version = %1").arg(kSchemaVersion));
    } else {
        // Only a file of this version is completed; another layout is left as it came.
        DatabaseSchema::upgrade(connection);
    }
    DatabaseSchema::createIndexes(connection);
    PaymentFigures::ensure(connection);
    AccountFigures::ensure(connection);
    tx.commit();
}
} // namespace

DatabaseHelper &DatabaseHelper::instance()
{
    static DatabaseHelper helper(defaultDatabasePath());
    return helper;
}

QString DatabaseHelper::defaultDatabasePath()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return QDir(folder).filePath(QStringLiteral("kolvane.db"));
}

DatabaseHelper::DatabaseHelper(QString path) : m_path(std::move(path))
{
    m_worker = std::thread([this] { workerLoop(); });
}

DatabaseHelper::~DatabaseHelper()
{
    stop();
}

void DatabaseHelper::stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_worker.joinable() && m_worker.get_id() != std::this_thread::get_id())
        m_worker.join();
}

void DatabaseHelper::setFirstOpenJobsEnabled(bool enabled)
{
    std::lock_guard lock(m_mutex);
    m_firstOpenJobsEnabled = enabled;
}

void DatabaseHelper::setFirstOpenStep(std::function<void(SqlConnection &)> step)
{
    std::lock_guard lock(m_mutex);
    m_firstOpenStep = std::move(step);
}

void DatabaseHelper::post(Job job)
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_finished) {
            m_jobs.push_back(std::move(job));
            m_wake.notify_one();
            return;
        }
    }
    // No worker is left to run it; its caller hears so rather than wait.
    job(nullptr, std::make_exception_ptr(AppError(QStringLiteral("The database is closed."))));
}

void DatabaseHelper::workerLoop()
{
    for (;;) {
        Job job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
            // Queued work still runs on shutdown, so nothing a caller handed over is lost.
            if (m_jobs.empty()) {
                m_finished = true;
                break;
            }
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        const std::exception_ptr openError = ensureOpen();
        job(m_connection.get(), openError);
        // Writes a job made outside a transaction of its own are still one operation.
        if (m_connection && PushOperations::hasChanges(*m_connection) && !m_connection->inTransaction()) {
            try {
                SqlTransaction tx(*m_connection);
                tx.commit();
            } catch (const std::exception &e) {
                qWarning().noquote() << QStringLiteral("Could not note the job's changes for the sync: ") + QString::fromUtf8(e.what());
                PushOperations::discard(*m_connection);
            }
        }
    }
    m_connection.reset();
}

std::exception_ptr DatabaseHelper::ensureOpen()
{
    if (m_closed)
        return std::make_exception_ptr(AppError(QStringLiteral("The database is closed.")));
    if (m_connection)
        return {};
    try {
        openDatabase();
    } catch (...) {
        return std::current_exception();
    }
    queueFirstOpenJobs();
    return {};
}

void DatabaseHelper::openDatabase()
{
    qInfo().noquote() << "--- DATABASE DEBUG INFO ---";
    qInfo().noquote() << QStringLiteral("DATABASE LOCATION: ") + m_path;
    const QString folder = QFileInfo(m_path).absolutePath();
    std::error_code made;
    std::filesystem::create_directories(std::filesystem::path(folder.toStdU16String()), made);
    if (made) {
        const QString text = QStringLiteral("Could not make the folder of the database %1: %2")
                                 .arg(folder, QString::fromLocal8Bit(made.message()));
        qWarning().noquote() << QStringLiteral("error ") + text + QStringLiteral(" during open, closing...");
        throw AppError(text);
    }
    const bool fromEmptyFile = !QFileInfo::exists(m_path) && startFromEmptyFile(m_path);

    std::unique_ptr<SqlConnection> connection;
    try {
        connection = std::make_unique<SqlConnection>(m_path);
        connection->execScript(QStringLiteral("PRAGMA foreign_keys = ON"));
        // Savepoint journals in memory rather than temporary files (an import
        // takes one per row), and a page cache above SQLite's 2 MiB yet small
        // enough that a page's scan over years of payments stays light.
        connection->execScript(
            QStringLiteral("PRAGMA temp_store = MEMORY; PRAGMA cache_size = -%1").arg(SqlPageCache::kKiB));
        qInfo().noquote() << QStringLiteral("⚙️ Foreign Keys Enabled");

        if (fromEmptyFile) {
            // This build's own complete schema: nothing to add or check.
            qInfo().noquote() << kCreating;
            qInfo().noquote() << kCreated;
        } else {
            completeSchema(*connection);
        }
        PushOperations::startTracking(*connection);
    } catch (const std::exception &e) {
        const QString what = QString::fromUtf8(e.what());
        qWarning().noquote() << QStringLiteral("error ") + what + QStringLiteral(" during open, closing...");
        // The start-up page shows it: which file, and why.
        if (what.contains(m_path))
            throw;
        throw AppError(QStringLiteral("Could not open the database %1: %2").arg(m_path, what));
    }
    m_connection = std::move(connection);
}

void DatabaseHelper::queueFirstOpenJobs()
{
    if (m_firstOpenJobsQueued)
        return;
    m_firstOpenJobsQueued = true;
    std::function<void(SqlConnection &)> step;
    {
        std::lock_guard lock(m_mutex);
        if (!m_firstOpenJobsEnabled)
            return;
        step = m_firstOpenStep;
    }
    // The audit clean-up is not among them: it scans the audit table, so the
    // program queues it once the first screen is up (performMaintenance).
    if (!step)
        return;
    post([step = std::move(step)](SqlConnection *connection, const std::exception_ptr &openError) {
        if (openError)
            return;
        try {
            SqlTransaction tx(*connection);
            step(*connection);
            tx.commit();
        } catch (const std::exception &e) {
            qWarning().noquote() << QStringLiteral("❌ First-opening step failed: ") + QString::fromUtf8(e.what());
        }
    });
}

void DatabaseHelper::maintenanceJob(SqlConnection &connection)
{
    try {
        const QString cutoff = RecordConventions::timestamp(Clock::now() - kAuditRetention);
        const int removed = connection.exec(QStringLiteral("DELETE FROM audit_logs WHERE timestamp < ?"), {cutoff});
        if (removed > 0)
            qInfo().noquote() << QStringLiteral("🧹 Database Maintenance: Cleaned up %1 old audit logs.").arg(removed);
    } catch (const std::exception &e) {
        qWarning().noquote() << QStringLiteral("⚠️ Maintenance Error: ") + QString::fromUtf8(e.what());
    }
}

QFuture<void> DatabaseHelper::open()
{
    return run([](SqlConnection &) {});
}

QFuture<void> DatabaseHelper::close()
{
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> future = promise->future();
    promise->start();
    post([this, promise](SqlConnection *, const std::exception_ptr &) {
        m_connection.reset();
        m_closed = true;
        promise->finish();
    });
    return future;
}

QFuture<void> DatabaseHelper::performMaintenance()
{
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> future = promise->future();
    promise->start();
    post([this, promise](SqlConnection *connection, const std::exception_ptr &openError) {
        if (openError)
            qWarning().noquote() << QStringLiteral("⚠️ Maintenance Error: ") + errorText(openError);
        else
            maintenanceJob(*connection);
        promise->finish();
    });
    return future;
}

SqlTransaction::SqlTransaction(SqlConnection &connection, bool exclusive) : m_connection(connection)
{
    if (m_connection.inTransaction()) {
        // One name serves every level: savepoints nest strictly here, and SQLite
        // releases or rolls back to the innermost of that name, which is ours.
        // A constant text also keeps the three statements prepared once.
        m_savepoint = QStringLiteral("kolvane_sp");
        m_connection.exec(QStringLiteral("SAVEPOINT kolvane_sp"));
        return;
    }
    m_connection.exec(exclusive ? QStringLiteral("BEGIN EXCLUSIVE") : QStringLiteral("BEGIN IMMEDIATE"));
}

SqlTransaction::~SqlTransaction()
{
    if (m_done)
        return;
    try {
        if (m_savepoint.isEmpty()) {
            PushOperations::discard(m_connection);
            m_connection.exec(QStringLiteral("ROLLBACK"));
        } else {
            m_connection.exec(QStringLiteral("ROLLBACK TO kolvane_sp"));
            m_connection.exec(QStringLiteral("RELEASE kolvane_sp"));
        }
    } catch (...) {
        // The engine may already have rolled back after an error.
    }
}

void SqlTransaction::commit()
{
    // What the transaction changed is one operation for the sync, stored with it.
    if (m_savepoint.isEmpty())
        PushOperations::record(m_connection);
    m_connection.exec(m_savepoint.isEmpty() ? QStringLiteral("COMMIT") : QStringLiteral("RELEASE kolvane_sp"));
    m_done = true;
}

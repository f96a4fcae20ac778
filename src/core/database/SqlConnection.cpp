#include "core/database/SqlConnection.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include <sqlite3.h>

#include "core/database/PushOperations.h"
#include "core/database/RepeatedTexts.h"
#include "core/database/SqliteErrors.h"
#include "core/utils/AppError.h"
#include "core/utils/DecimalSql.h"
#include "core/utils/NepalDay.h"

namespace {
// How long a statement waits for another connection's lock on the file.
constexpr int kBusyWaitMs = 10 * 60 * 1000;

// Text built from data (filters, upserts of many shapes) must not grow the cache without bound.
constexpr size_t kCachedStatements = 256;

// A cell of a list read: a text its column repeats comes out shared once the
// column has its cache of repeated texts.
QVariant cellValue(const SqlStatement &statement, int column, std::vector<RepeatedTexts> &texts)
{
    if (texts.empty() || !statement.isText(column))
        return statement.value(column);
    const QUtf8StringView utf8 = statement.utf8(column);
    return QVariant(texts[size_t(column)].take(utf8.data(), utf8.size()));
}

int countRow(unsigned, void *context, void *, void *)
{
    ++*static_cast<qint64 *>(context);
    return 0;
}
} // namespace

SqlConnection::SqlConnection(const QString &path) : m_path(path)
{
    const QByteArray utf8 = path.toUtf8();
    // No connection mutex: one thread at a time uses a connection (the
    // worker's, or a test's or tool's own), and the lock on every column
    // read cost a tenth of a full read.
    const int rc = sqlite3_open_v2(utf8.constData(), &m_db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // The system's own reason ("Permission denied") says more than SQLite's "unable to open".
        const int cause = m_db ? sqlite3_system_errno(m_db) : 0;
        const QString message = cause != 0 ? QString::fromLocal8Bit(std::strerror(cause))
            : m_db                         ? QString::fromUtf8(sqlite3_errmsg(m_db))
                                           : QStringLiteral("out of memory");
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        throw AppError(QStringLiteral("Could not open the database %1: %2").arg(path, message));
    }
    sqlite3_extended_result_codes(m_db, 1);
    // Another connection on the file (a backup's copy, a tool) may hold it for
    // as long as one of the program's longest writes (an import of the whole
    // school); a job waits that out rather than failing as "locked".
    sqlite3_busy_timeout(m_db, kBusyWaitMs);
    // A row that INSERT OR REPLACE deletes fires the delete triggers, so the
    // running figures (PaymentFigures) take it out as any delete would.
    sqlite3_exec(m_db, "PRAGMA recursive_triggers = ON", nullptr, nullptr, nullptr);
    NepalDay::registerSql(m_db);
    DecimalSql::registerSql(m_db);
}

SqlConnection::~SqlConnection()
{
    PushOperations::stopTracking(m_db);
    for (auto &entry : m_cache)
        sqlite3_finalize(entry.second->stmt);
    if (m_db)
        sqlite3_close_v2(m_db);
}

SqlStatement SqlConnection::prepare(const QString &sql)
{
    if (!m_db)
        throw AppError(QStringLiteral("The database is closed."));
    const auto found = m_cache.find(sql);
    if (found != m_cache.end()) {
        Cached &entry = *found->second;
        if (!entry.lent) {
            entry.lastUse = ++m_useClock;
            return SqlStatement(m_db, entry.stmt, &entry.lent);
        }
        ++m_prepared;
        return SqlStatement(m_db, sql);
    }
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt *stmt = nullptr;
    ++m_prepared;
    if (sqlite3_prepare_v3(m_db, utf8.constData(), int(utf8.size()), SQLITE_PREPARE_PERSISTENT, &stmt, nullptr)
        != SQLITE_OK) {
        sqlite3_finalize(stmt);
        throw AppError(QStringLiteral("Database error: ") + errorText());
    }
    if (m_cache.size() >= kCachedStatements)
        evictOne();
    auto entry = std::make_unique<Cached>();
    entry->stmt = stmt;
    entry->lastUse = ++m_useClock;
    Cached &kept = *entry;
    m_cache.emplace(sql, std::move(entry));
    return SqlStatement(m_db, kept.stmt, &kept.lent);
}

void SqlConnection::evictOne()
{
    auto oldest = m_cache.end();
    for (auto it = m_cache.begin(); it != m_cache.end(); ++it) {
        if (!it->second->lent && (oldest == m_cache.end() || it->second->lastUse < oldest->second->lastUse))
            oldest = it;
    }
    if (oldest == m_cache.end())
        return;
    sqlite3_finalize(oldest->second->stmt);
    m_cache.erase(oldest);
}

void SqlConnection::setRowCounting(bool on)
{
    m_rowsReturned = 0;
    sqlite3_trace_v2(m_db, on ? SQLITE_TRACE_ROW : 0, on ? countRow : nullptr, on ? &m_rowsReturned : nullptr);
}

void SqlConnection::execScript(const QString &sql)
{
    char *error = nullptr;
    if (sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
        const QString message = error ? QString::fromUtf8(error) : errorText();
        sqlite3_free(error);
        throw AppError(QStringLiteral("Database error: ") + message);
    }
}

int SqlConnection::exec(const QString &sql, const QVariantList &params)
{
    SqlStatement statement = prepare(sql);
    statement.bindAll(params);
    statement.exec();
    return changes();
}

QList<QVariantMap> SqlConnection::query(const QString &sql, const QVariantList &params)
{
    SqlStatement statement = prepare(sql);
    statement.bindAll(params);
    QList<QVariantMap> rows;
    if (!statement.step())
        return rows;
    // The keys in map order, each with the column it takes (of two equal names
    // the later column wins), worked out once per read.
    const int n = statement.columnCount();
    QStringList names;
    std::vector<int> order;
    for (int i = 0; i < n; ++i) {
        names << statement.columnName(i);
        order.push_back(i);
    }
    std::stable_sort(order.begin(), order.end(), [&names](int a, int b) { return names.at(a) < names.at(b); });
    std::vector<int> columns;
    for (size_t k = 0; k < order.size(); ++k)
        if (k + 1 == order.size() || names.at(order[k]) != names.at(order[k + 1]))
            columns.push_back(order[k]);
    // Every row starts as a copy of one map holding the keys: a copy clones
    // the tree as it is, where inserting compared names and rebalanced per cell.
    QVariantMap shape;
    for (int column : columns)
        shape.insert(shape.cend(), names.at(column), QVariant());
    // Made at the second row, so a one-row read does not pay for them.
    std::vector<RepeatedTexts> texts;
    do {
        QVariantMap row = shape;
        auto cell = row.begin();
        for (int column : columns) {
            cell.value() = cellValue(statement, column, texts);
            ++cell;
        }
        rows.append(std::move(row));
        if (texts.empty())
            texts.resize(size_t(n));
    } while (statement.step());
    return rows;
}

QList<SqlRow> SqlConnection::queryRows(const QString &sql, const QVariantList &params)
{
    SqlStatement statement = prepare(sql);
    statement.bindAll(params);
    QList<SqlRow> rows;
    if (!statement.step())
        return rows;
    const int n = statement.columnCount();
    auto columns = std::make_shared<SqlRow::Columns>();
    for (int i = 0; i < n; ++i) {
        columns->names << statement.columnName(i);
        columns->index.insert(columns->names.last(), i);
    }
    const std::shared_ptr<const SqlRow::Columns> shared = std::move(columns);
    // Made at the second row, so a one-row read does not pay for them.
    std::vector<RepeatedTexts> texts;
    do {
        QVariantList values;
        values.reserve(n);
        for (int i = 0; i < n; ++i)
            values.append(cellValue(statement, i, texts));
        rows.append(SqlRow(shared, std::move(values)));
        if (texts.empty())
            texts.resize(size_t(n));
    } while (statement.step());
    return rows;
}

QVariantMap SqlConnection::queryOne(const QString &sql, const QVariantList &params)
{
    SqlStatement statement = prepare(sql);
    statement.bindAll(params);
    return statement.step() ? statement.row() : QVariantMap();
}

QVariant SqlConnection::scalar(const QString &sql, const QVariantList &params)
{
    SqlStatement statement = prepare(sql);
    statement.bindAll(params);
    return statement.step() ? statement.value(0) : QVariant();
}

int SqlConnection::changes() const
{
    return sqlite3_changes(m_db);
}

qint64 SqlConnection::lastInsertId() const
{
    return sqlite3_last_insert_rowid(m_db);
}

QString SqlConnection::errorText() const
{
    return sqliteErrorText(m_db);
}

bool SqlConnection::inTransaction() const
{
    return sqlite3_get_autocommit(m_db) == 0;
}

QStringList SqlConnection::tableColumns(const QString &table)
{
    // Asked for every stored row by the generic writers: kept until the
    // schema changes (either schema's version moves on any CREATE or ALTER).
    const qint64 version = (scalar(QStringLiteral("PRAGMA main.schema_version")).toLongLong() << 32)
        + scalar(QStringLiteral("PRAGMA temp.schema_version")).toLongLong();
    if (version != m_columnsVersion) {
        m_columns.clear();
        m_columnsVersion = version;
    }
    if (const auto it = m_columns.constFind(table); it != m_columns.constEnd())
        return *it;
    QStringList columns;
    // table_info as a table-valued function takes the name as a bound value.
    SqlStatement statement = prepare(QStringLiteral("SELECT name FROM pragma_table_info(?) ORDER BY cid"));
    statement.bind(1, table);
    while (statement.step())
        columns << statement.text(0);
    m_columns.insert(table, columns);
    return columns;
}

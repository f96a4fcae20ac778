#pragma once

#include <memory>
#include <unordered_map>

#include <QHash>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include "core/database/SqlRow.h"
#include "core/database/SqlStatement.h"

struct sqlite3;
struct sqlite3_stmt;

// An open SQLite connection; closed by its destructor. It belongs to the
// database worker: use it only inside a job running there.
class SqlConnection {
public:
    explicit SqlConnection(const QString &path);
    ~SqlConnection();
    SqlConnection(const SqlConnection &) = delete;
    SqlConnection &operator=(const SqlConnection &) = delete;

    // The statement for this SQL text, prepared on first use and kept by the
    // connection, so a repository's constant SQL is compiled once per run.
    // When the kept one is in use (a query inside another's loop) a fresh one
    // is prepared for the caller.
    SqlStatement prepare(const QString &sql);

    // Runs one or more statements without parameters (schema, pragmas).
    void execScript(const QString &sql);
    // One statement with bound values; returns the number of changed rows.
    int exec(const QString &sql, const QVariantList &params = {});
    QList<QVariantMap> query(const QString &sql, const QVariantList &params = {});
    // The same rows with their column names held once: for reads of many rows.
    QList<SqlRow> queryRows(const QString &sql, const QVariantList &params = {});
    // The first row, or an empty map when there is none.
    QVariantMap queryOne(const QString &sql, const QVariantList &params = {});
    // First column of the first row, or an invalid QVariant when there is none.
    QVariant scalar(const QString &sql, const QVariantList &params = {});

    int changes() const;
    qint64 lastInsertId() const;
    QString errorText() const;
    bool inTransaction() const;

    // Column names of a table in their order, or empty when the table is unknown.
    QStringList tableColumns(const QString &table);

    sqlite3 *handle() const { return m_db; }

    // How often SQL text was compiled on this connection (cache misses).
    qint64 preparedCount() const { return m_prepared; }
    // Counts the rows every statement returns while on; for tests that prove
    // a path reads only the rows it needs.
    void setRowCounting(bool on);
    qint64 rowsReturned() const { return m_rowsReturned; }

private:
    struct Cached {
        sqlite3_stmt *stmt = nullptr;
        bool lent = false;
        quint64 lastUse = 0;
    };
    // A statement's text runs to hundreds of characters and each use looks it
    // up: three short stretches of it (start, middle, end) and its length pick
    // the bucket, and the key's equality still compares the whole text.
    struct TextHash {
        size_t operator()(const QString &text) const noexcept
        {
            constexpr qsizetype kStretch = 16;
            const QStringView view(text);
            if (view.size() <= 3 * kStretch)
                return qHash(view);
            return qHashMulti(0, view.size(), view.first(kStretch),
                              view.sliced(view.size() / 2 - kStretch / 2, kStretch), view.last(kStretch));
        }
    };
    void evictOne();

    sqlite3 *m_db = nullptr;
    QString m_path;
    std::unordered_map<QString, std::unique_ptr<Cached>, TextHash> m_cache;
    quint64 m_useClock = 0;
    qint64 m_prepared = 0;
    qint64 m_rowsReturned = 0;
    QHash<QString, QStringList> m_columns;
    qint64 m_columnsVersion = -1;
};

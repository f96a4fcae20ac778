#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include "core/database/SqlStatement.h"

struct sqlite3;

// An open SQLite connection; closed by its destructor. It belongs to the
// database worker: use it only inside a job running there.
class SqlConnection {
public:
    explicit SqlConnection(const QString &path);
    ~SqlConnection();
    SqlConnection(const SqlConnection &) = delete;
    SqlConnection &operator=(const SqlConnection &) = delete;

    SqlStatement prepare(const QString &sql);

    // Runs one or more statements without parameters (schema, pragmas).
    void execScript(const QString &sql);
    // One statement with bound values; returns the number of changed rows.
    int exec(const QString &sql, const QVariantList &params = {});
    QList<QVariantMap> query(const QString &sql, const QVariantList &params = {});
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

private:
    sqlite3 *m_db = nullptr;
    QString m_path;
};

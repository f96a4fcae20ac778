#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

class SqlConnection;

// "Store this row, replacing any row with the same key" without deleting the
// old row first. INSERT OR REPLACE deletes, and with foreign keys on that
// cascades to the rows that point at it (a subject's class links, a vehicle's
// stops); an upsert updates in place and keeps them.
// Runs on the database worker.
namespace SqlUpsert {

// INSERT INTO "table"(columns) VALUES(?, ...) ON CONFLICT(keys) DO UPDATE SET
// c = excluded.c for every other column of the row. The table, the row's
// columns and the key columns must exist in the schema (AppError otherwise);
// the key columns must be in the row. Returns the number of changed rows.
int upsert(SqlConnection &connection, const QString &table, const QVariantMap &row,
           const QStringList &conflictColumns = {QStringLiteral("id")});

// The row without the keys the table has no column for (rows from the cloud
// may carry columns this version does not know). AppError for an unknown table.
QVariantMap filterToTable(SqlConnection &connection, const QString &table, const QVariantMap &row);

// The identifier in double quotes, inner quotes doubled. Only for names that
// were checked against the schema.
QString quoted(const QString &identifier);

} // namespace SqlUpsert

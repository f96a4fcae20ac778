/*
 * Stores row maps through one INSERT … ON CONFLICT statement and trims rows to the columns a table
 * has. Both public entry points first ask the connection for the table's columns. Names go into
 * the SQL text while values are bound, so upsert() checks table, columns and keys before any text
 * is built. That text comes from a cache each thread keeps for itself.
 */
#include "core/database/SqlUpsert.h"

#include <QHash>

#include "core/database/SqlConnection.h"
#include "core/utils/AppError.h"

namespace SqlUpsert {

namespace {

QStringList columnsOf(SqlConnection &connection, const QString &table)
{
    // An empty column list is taken as an unknown table, so callers always get at least one column
    // back.
    const QStringList columns = connection.tableColumns(table);
    if (columns.isEmpty())
        throw AppError(QStringLiteral("Unknown table \"%1\".").arg(table));
    return columns;
}

// For table t, columns a and id, and key id this gives INSERT INTO "t"("a","id") VALUES(?,?) ON
// CONFLICT("id") DO UPDATE SET "a" = excluded."a".
QString buildText(const QString &table, const QStringList &columns, const QStringList &conflictColumns)
{
    QStringList names;
    QStringList marks;
    QStringList updates;
    for (const QString &column : columns) {
        const QString name = quoted(column);
        names << name;
        marks << QStringLiteral("?");
        if (!conflictColumns.contains(column))
            updates << name + QStringLiteral(" = excluded.") + name;
    }
    QStringList keys;
    for (const QString &key : conflictColumns)
        keys << quoted(key);
    // The four texts go in with one arg() call, so a "%1" inside a name is not replaced in turn.
    QString sql = QStringLiteral("INSERT INTO %1(%2) VALUES(%3) ON CONFLICT(%4) DO ")
                      .arg(quoted(table), names.join(u','), marks.join(u','), keys.join(u','));
    // A row of key columns only leaves nothing to set, and an empty SET list is not valid SQL; an
    // existing row then stays as it is.
    sql += updates.isEmpty() ? QStringLiteral("NOTHING") : QStringLiteral("UPDATE SET ") + updates.join(QStringLiteral(", "));
    return sql;
}

// An import or a pull stores thousands of rows with the same columns: their
// statement text is written once per worker thread. Names are checked
// against the schema before they get here.
QString statementText(const QString &table, const QStringList &columns, const QStringList &conflictColumns)
{
    thread_local QHash<QString, QString> texts;
    // The key columns are part of the key because the same table and columns give another text
    // under another conflict target.
    const QString key = table + u'\n' + columns.join(u',') + u'\n' + conflictColumns.join(u',');
    if (const auto it = texts.constFind(key); it != texts.constEnd())
        return *it;
    // Bounds the cache at 512 texts by dropping them all; callers hold their own QString, so a
    // text already returned stays valid.
    if (texts.size() >= 512)
        texts.clear();
    return *texts.insert(key, buildText(table, columns, conflictColumns));
}

} // namespace

QString quoted(const QString &identifier)
{
    QString text = identifier;
    text.replace(u'"', QStringLiteral("\"\""));
    return u'"' + text + u'"';
}

int upsert(SqlConnection &connection, const QString &table, const QVariantMap &row, const QStringList &conflictColumns)
{
    const QStringList known = columnsOf(connection, table);
    if (row.isEmpty())
        throw AppError(QStringLiteral("Nothing to store in \"%1\".").arg(table));
    if (conflictColumns.isEmpty())
        throw AppError(QStringLiteral("No key given for storing into \"%1\".").arg(table));
    for (auto it = row.cbegin(); it != row.cend(); ++it) {
        if (!known.contains(it.key()))
            throw AppError(QStringLiteral("Unknown column \"%1\" in \"%2\".").arg(it.key(), table));
    }
    // The row's columns passed the schema check above, so a key found in the row is known to the
    // table too.
    for (const QString &key : conflictColumns) {
        if (!row.contains(key))
            throw AppError(QStringLiteral("The key column \"%1\" of \"%2\" is missing from the row.").arg(key, table));
    }

    // The map iterates in key order, the order row.keys() gives as well, so each value lands on
    // its own column's mark.
    QVariantList values;
    values.reserve(row.size());
    for (auto it = row.cbegin(); it != row.cend(); ++it)
        values << it.value();
    return connection.exec(statementText(table, row.keys(), conflictColumns), values);
}

QVariantMap filterToTable(SqlConnection &connection, const QString &table, const QVariantMap &row)
{
    const QStringList known = columnsOf(connection, table);
    // A row with no known column comes out empty, which upsert() refuses.
    QVariantMap filtered;
    for (auto it = row.cbegin(); it != row.cend(); ++it) {
        if (known.contains(it.key()))
            filtered.insert(it.key(), it.value());
    }
    return filtered;
}

} // namespace SqlUpsert

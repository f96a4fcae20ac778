#include "core/database/SqlUpsert.h"

#include "core/database/SqlConnection.h"
#include "core/utils/AppError.h"

namespace SqlUpsert {

namespace {
QStringList columnsOf(SqlConnection &connection, const QString &table)
{
    const QStringList columns = connection.tableColumns(table);
    if (columns.isEmpty())
        throw AppError(QStringLiteral("Unknown table \"%1\".").arg(table));
    return columns;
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
    for (const QString &key : conflictColumns) {
        if (!row.contains(key))
            throw AppError(QStringLiteral("The key column \"%1\" of \"%2\" is missing from the row.").arg(key, table));
    }

    QStringList names;
    QStringList marks;
    QStringList updates;
    QVariantList values;
    for (auto it = row.cbegin(); it != row.cend(); ++it) {
        const QString name = quoted(it.key());
        names << name;
        marks << QStringLiteral("?");
        values << it.value();
        if (!conflictColumns.contains(it.key()))
            updates << name + QStringLiteral(" = excluded.") + name;
    }
    QStringList keys;
    for (const QString &key : conflictColumns)
        keys << quoted(key);

    QString sql = QStringLiteral("INSERT INTO %1(%2) VALUES(%3) ON CONFLICT(%4) DO ")
                      .arg(quoted(table), names.join(u','), marks.join(u','), keys.join(u','));
    sql += updates.isEmpty() ? QStringLiteral("NOTHING") : QStringLiteral("UPDATE SET ") + updates.join(QStringLiteral(", "));
    return connection.exec(sql, values);
}

QVariantMap filterToTable(SqlConnection &connection, const QString &table, const QVariantMap &row)
{
    const QStringList known = columnsOf(connection, table);
    QVariantMap filtered;
    for (auto it = row.cbegin(); it != row.cend(); ++it) {
        if (known.contains(it.key()))
            filtered.insert(it.key(), it.value());
    }
    return filtered;
}

} // namespace SqlUpsert

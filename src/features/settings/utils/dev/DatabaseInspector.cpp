/*
 * Reads any listed table into memory as plain values and turns such a result into an Excel
 * workbook. readTable checks the name against tableNames, drops the columns isSecretColumn picks
 * out and fills a TableRows. exportWorkbook takes that result without touching the database again,
 * so what was left out of the read cannot reach the file.
 */
#include "features/settings/utils/dev/DatabaseInspector.h"

#include <QDir>

#include "core/database/SqlConnection.h"
#include "core/database/SqlStatement.h"
#include "core/database/SqlUpsert.h"
#include "core/export/TableExportWriter.h"
#include "core/utils/AppError.h"
#include "core/utils/FileNames.h"
#include "core/utils/WholeFile.h"

namespace DatabaseInspector {

QStringList tableNames(SqlConnection &connection)
{
    QStringList names;
    SqlStatement statement = connection.prepare(
        QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%' "
                       "AND name NOT LIKE 'android_%'"));
    while (statement.step())
        names.append(statement.text(0));
    return names;
}

// Looks for the words anywhere in the lower-cased name, so "password_hash" and "Client_Secret"
// both count.
bool isSecretColumn(const QString &column)
{
    const QString name = column.toLower();
    return name.contains(QStringLiteral("password")) || name.contains(QStringLiteral("secret"));
}

TableRows readTable(SqlConnection &connection, const QString &table)
{
    // The comparison is exact and case-sensitive, although SQLite ignores case in table names:
    // "Staff" is refused when the list holds "staff".
    if (!tableNames(connection).contains(table))
        throw AppError(QStringLiteral("No such table: ") + table);
    QStringList shown;
    for (const QString &column : connection.tableColumns(table)) {
        if (!isSecretColumn(column))
            shown.append(column);
    }
    TableRows result;
    result.columns = shown;
    // Without columns the SELECT below would be a syntax error, so such a table gives no columns
    // and no rows.
    if (shown.isEmpty())
        return result;
    // Naming the columns instead of using "*" keeps secret values out of the statement and makes
    // result column i belong to shown[i].
    QStringList quotedColumns;
    for (const QString &column : shown)
        quotedColumns.append(SqlUpsert::quoted(column));
    SqlStatement statement = connection.prepare(QStringLiteral("SELECT ") + quotedColumns.join(QStringLiteral(", "))
                                                + QStringLiteral(" FROM ") + SqlUpsert::quoted(table));
    const int count = static_cast<int>(shown.size());
    while (statement.step()) {
        QVariantList row;
        row.reserve(count);
        for (int i = 0; i < count; ++i)
            row.append(statement.value(i));
        result.rows.append(std::move(row));
    }
    return result;
}

QString viewText(const QVariant &value)
{
    return value.isNull() ? QStringLiteral("-") : value.toString();
}

QString workbookText(const QVariant &value)
{
    return value.isNull() ? QStringLiteral("null") : value.toString();
}

QString exportFileName(const QString &table, qint64 epochMs)
{
    QString stem = FileNames::safePart(table);
    // Replaces in place, one for one: a stem "fee.items" becomes "fee_items", and with
    // 1700000000000 the name is "fee_items_1700000000000.xlsx".
    for (QChar &c : stem) {
        const bool plain = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')
                           || c == u'_' || c == u'-';
        if (!plain)
            c = u'_';
    }
    return stem + QStringLiteral("_") + QString::number(epochMs) + QStringLiteral(".xlsx");
}

QString exportWorkbook(const TableRows &data, const QString &table, const QString &baseFolder, qint64 epochMs)
{
    const QString folder = QDir(baseFolder).filePath(QStringLiteral("exports"));
    // mkpath also succeeds when the folder is already there, so false means a real failure.
    if (!QDir().mkpath(folder))
        throw AppError(QStringLiteral("Could not create the folder ") + QDir::toNativeSeparators(folder));
    QList<QStringList> cells;
    cells.reserve(data.rows.size());
    for (const QVariantList &row : data.rows) {
        QStringList line;
        line.reserve(row.size());
        for (const QVariant &value : row)
            line.append(workbookText(value));
        cells.append(std::move(line));
    }
    const QByteArray bytes = TableExportWriter::xlsxBytes(data.columns, cells);
    const QString path = QDir(folder).filePath(exportFileName(table, epochMs));
    WholeFile::save(path, bytes);
    return path;
}

} // namespace DatabaseInspector

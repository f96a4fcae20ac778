#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

class SqlConnection;

// The developer's raw view of the local tables. Table names come from the
// database file itself (a restored archive decides them), so a table is read
// only when it is on the file's own list, and its name is quoted, never
// spliced. Secret columns are never read. Reading runs on the database
// worker; the rest is safe on any thread.
namespace DatabaseInspector {

// The rows of one table: column names and, per row, values in that order
// (null stays a null QVariant).
struct TableRows {
    QStringList columns;
    QList<QVariantList> rows;
};

// Tables of sqlite_master, in its order, without SQLite's and Android's own
// ("_" matches any one character, as in the LIKE patterns).
QStringList tableNames(SqlConnection &connection);

// Every row of a listed table, without secret columns. Throws AppError for a
// table that is not listed.
TableRows readTable(SqlConnection &connection, const QString &table);

// Columns that hold a password hash or another secret.
bool isSecretColumn(const QString &column);

// A cell as the view shows it: "-" for null.
QString viewText(const QVariant &value);
// A cell as the workbook holds it: "null" for null.
QString workbookText(const QVariant &value);

// table (every character other than a letter, a digit, "_" or "-" made "_")
// + "_" + ms + ".xlsx".
QString exportFileName(const QString &table, qint64 epochMs);

// Writes the workbook under baseFolder/exports (made when absent) and gives
// the file's path. Throws AppError with the reason when it cannot.
QString exportWorkbook(const TableRows &data, const QString &table, const QString &baseFolder, qint64 epochMs);

} // namespace DatabaseInspector

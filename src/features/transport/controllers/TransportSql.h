#pragma once

#include <QString>
#include <QVariantList>
#include <QVariantMap>

class SqlConnection;

// Writes of a row given as a map of column to value. The map's keys become
// column names in the SQL, so each is checked against the table's columns
// first; values are always bound. Runs on the database worker.
namespace TransportSql {

// AppError when a key is not a column of the table.
void insertRow(SqlConnection &c, const QString &table, const QVariantMap &values);
int updateRow(SqlConnection &c, const QString &table, const QVariantMap &values, const QString &where,
              const QVariantList &whereParams);

} // namespace TransportSql

#pragma once

#include <functional>

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

class SqlConnection;

// The rows a clerk ticked in a list, kept on the connection rather than in
// the page: a list shown whole can have every one of its rows ticked at no
// cost to the window. A temporary table, never stored in the school's file
// and never synced; each list holds its own set under a key from newKey(),
// in the order ticked. Runs on the database worker (newKey: any thread).
namespace TickedRows {
qint64 newKey();
// Appends the ids not ticked yet, in the order given.
void add(SqlConnection &db, qint64 list, const QStringList &ids);
// Appends every id a query gives, in its order: `selectIds` is constant SQL
// "SELECT <id> FROM …" with its one column the id, its values in `params`.
void addQuery(SqlConnection &db, qint64 list, const QString &selectIds, const QVariantList &params);
void remove(SqlConnection &db, qint64 list, const QStringList &ids);
void clear(SqlConnection &db, qint64 list);
int count(SqlConnection &db, qint64 list);
// Which of these ids, or of these rows' ids, are ticked.
QSet<QString> among(SqlConnection &db, qint64 list, const QStringList &ids);
QSet<QString> among(SqlConnection &db, qint64 list, const QList<QVariantMap> &rows);
// The ticked ids in the order ticked.
QStringList ids(SqlConnection &db, qint64 list);
} // namespace TickedRows

#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The fixed facts of the sync: which tables, in which order, under which
// names, and how their rows and files map to the cloud. Any thread.
namespace SyncTables {

// Every table of a run, in order: parents before their children.
const QStringList &order();
// Names shown on screens; empty for a table that has none.
QString displayName(const QString &table);
// The display name, or the table name with each word capitalised.
QString formatName(const QString &table);

QString cloudTable(const QString &table);
// The columns that name one row: the table's primary key.
QStringList keyColumns(const QString &table);
// The column whose value names a row in error texts.
QString keyColumn(const QString &table);
// The columns of a table's other unique rule, by which the same record made
// on two machines (with two ids) is one row; empty for most tables.
QStringList naturalKey(const QString &table);

// Which of two versions of one record a merge keeps, as an SQL condition
// that SQLite and PostgreSQL read alike over two row names: true when the
// stored version stays against the proposed one. The only such case: a mark
// the result lock froze is never replaced by one without the lock. Otherwise
// the version that reaches the cloud last is the cloud's, and an office keeps
// its own change until it has pushed it; no machine's clock decides.
// The cloud, the stand-in and the pull all merge by it.
QString keepsStored(const QString &table, const QString &stored, const QString &proposed);
// The columns that condition reads; empty for a table it never holds a row for.
QStringList mergeColumns(const QString &table);
// Whether the condition can hold for a table of these columns.
bool canMerge(const QString &table, const QStringList &columns);
// The same rule as ORDER BY terms, the version kept first, for making one
// row of several at once; the latest to arrive follows them.
QString keptFirst(const QString &table);
// Columns whose value, once a row holds one, no later version changes: a
// bill's raising stamp (an office on an older program sends none, and one
// estimated for a bill from before the column may differ between offices).
// The pull, the cloud and the stand-in all keep it.
QStringList keptOnceSet(const QString &table);

// Roles that may look after the school's accounts: their pull brings every
// profile of the school, so an offline sign-in on any office knows the latest.
bool pullsSchoolProfiles(const QString &role);

// The tables whose figures the settling after a pull derives from the
// payments and wallet movements, in push order.
const QStringList &settledTables();

bool isPulled(const QString &table);
bool isPushed(const QString &table);

// A file column of a table and its folder under the media root and in the bucket.
struct MediaColumn {
    QString column;
    QString folder;
};
QList<MediaColumn> mediaColumns(const QString &table);

// Columns the cloud keeps as true/false and this machine as 1/0.
const QStringList &booleanColumns();

// The part of a stored path after its last forward or backward slash.
QString baseName(const QString &path);

} // namespace SyncTables

#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class SqlConnection;

// The cloud's copy of the program's schema: which local tables and columns
// the cloud keeps, under which names, and the PostgreSQL file a school applies
// to its own cloud project (cloud/schema.sql). The stand-in builds its tables
// by the same rules, so the two cannot drift apart. Any thread.
namespace CloudSchema {

// "profiles" for the local users, otherwise the local name.
QString cloudName(const QString &localTable);
// The local bookkeeping table and is_synced stay on the machine; the sign-in
// hash, e-mail and login time never leave it.
bool isCloudTable(const QString &localTable);
bool keptInCloud(const QString &localTable, const QString &column);
// full_name stands for the local username in profiles.
QString cloudColumn(const QString &localTable, const QString &column);
// A column whose store keeps figures and texts alike (a mark: 45, the blank
// of an empty cell, a grade letter): text in the cloud, each value as sent.
bool holdsTextAndFigures(const QString &cloudTable, const QString &column);
// The PostgreSQL type of a cloud column, from the local column's declared type.
QString cloudType(const QString &cloudTable, const QString &cloudColumn, const QString &localType);
// A text column sent a JSON array or object is refused, as push_rows refuses
// it, in these words ("array" or "object").
QString notTextRefusal(const QString &cloudTable, const QString &column, const QString &jsonKind);
// The column that names a cloud row's school: id for schools, school_id for
// every other table; empty for a table that has neither (closed to users).
QString schoolColumn(const QString &cloudTable, const QStringList &columns);

// The refusals the service gives when a row or an object crosses the school
// boundary, word for word, so that the stand-in and the schema file agree.
inline constexpr const char *kOwnProfileRefusal = "A user may not change their own role, school or active flag";
// Who manages whom inside a school: a principal every user, an admin the
// users whose role is neither principal nor admin, anybody else nobody. Adding
// a profile, or changing its role, active flag or permissions, needs it.
inline constexpr const char *kManageRefusal = "Insufficient permissions to modify this user.";
// The refusal of a row that breaks a rule of the program's stores (see
// RowRules), as the stand-in and the project's trigger both word it.
QString rowRefusal(const QString &cloudTable, const QString &why);

// Roles that may write the profiles of their school at all, lower case.
const QStringList &managerRoles();
// The rule above, both roles in any case; an empty target role is "staff".
bool mayManage(const QString &viewerRole, const QString &targetRole);

// A unique rule of a local table that the cloud keeps (every column of it is
// kept), in the cloud's column names. A NULL matches a NULL in it: a mark of a
// student without a batch is one record however often it is sent.
// A rule holds within one school: the school's column leads it wherever the
// table has one, so another school's row at the same key is another record.
struct UniqueRule {
    QStringList columns;
    QStringList nullable; // the columns of it that may hold NULL
    QStringList local;    // the columns as the program's own table holds the rule
};
QList<UniqueRule> uniqueRules(SqlConnection &schema, const QString &localTable);

// The whole PostgreSQL file: tables, arrival stamps, the bucket and the
// row-level security of every table. Safe to apply again.
QString postgresSchema();

} // namespace CloudSchema

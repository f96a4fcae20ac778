#pragma once

#include <optional>

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

// Who may see and do what: the one reader of the users row's stored
// permission map and one function per rule. Pages call a rule here rather
// than testing a role or a key themselves. The rules differ on purpose
// (the shell compares the role as stored, the record pages and the sync
// compare it lower-cased); keep each as it is. Pure; any thread.
namespace AccessRules {

// Only the boolean true grants: 1 or the text "true" do not.
bool isGranted(const QVariant &value);

// The stored permission map: a map, the JSON text of an object, or that text
// encoded once more as a JSON string. Anything else (a list, a number, a
// third level) gives an empty map; null or empty text too. Throws AppError
// on text that is not JSON.
QVariantMap decodePermissions(const QVariant &raw);

// A sidebar section's key and the entry keys that open it, in the order they apply.
struct SectionRule {
    QString section;
    QStringList entries;
};
const QList<SectionRule> &sectionRules();

// Grants a section key when some entry key of it is granted; a granted
// section is never switched off.
void addSectionKeys(QVariantMap &permissions);

// The shell's rule (sidebar, home quick actions, page router): the role
// exactly "principal" or "developer" sees everything; anyone else needs the
// key granted.
bool canSee(const QString &role, const QVariantMap &permissions, const QString &key);

// The role the record pages test: the users row's role lower-cased, "staff"
// when there is no user or no role.
QString pageRole(const std::optional<QVariantMap> &user);

// The record pages' permission test, given pageRole(): "developer" and
// "principal" pass every key; anyone else needs the key granted. No section
// keys are implied here.
bool hasPermission(const QString &pageRole, const QVariantMap &permissions, const QString &key);

// Who may send and fetch the school's data: the role, lower-cased, is
// "admin", "developer" or "principal"; nobody signed in may not.
bool maySync(const std::optional<QVariantMap> &user);

// Who may replace the whole database with a backup: the role, lower-cased,
// is "developer", the one role whose tools held the restore before it had a
// page of its own. Making a backup needs only the page's key.
bool mayRestore(const std::optional<QVariantMap> &user);

} // namespace AccessRules

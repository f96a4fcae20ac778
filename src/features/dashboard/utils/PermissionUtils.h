#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

// The current user's permission map: parsing what the users row stores, the
// section keys implied by their entry keys, and the one visibility check that
// the sidebar, the home page and the page router share. Pure; any thread.
namespace PermissionUtils {

struct ParentRule {
    QString parent;
    QStringList children;
};

// Section keys and the entry keys that grant them, in the order they apply.
const QList<ParentRule> &parentRules();

// Only the boolean true grants: 1 or the text "true" do not.
bool isGranted(const QVariant &value);

// Sets map[parent] = true when it is not already true and some child is.
void ensureParent(QVariantMap &map, const QString &parent, const QStringList &children);

// Accepts a map, the JSON text of an object, or that text encoded once more
// as a JSON string; anything else gives an empty map. Parent keys are added.
// A decode failure writes a console line and keeps what was parsed so far.
QVariantMap parsePermissions(const QVariant &raw);

// "principal" and "developer" (exactly so written) see everything; anyone
// else needs the boolean true under the key.
bool canSee(const QString &role, const QVariantMap &permissions, const QString &key);

} // namespace PermissionUtils

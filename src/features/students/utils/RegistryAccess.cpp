/*
 * Turns a user's row into a role and permission map and answers permission checks from the two.
 */
#include "features/students/utils/RegistryAccess.h"

#include <QDebug>

#include "core/utils/AccessRules.h"

using namespace Qt::StringLiterals;

RegistryAccess RegistryAccess::fromUserRow(const std::optional<QVariantMap> &row)
{
    RegistryAccess access;
    access.m_loaded = true;
    access.m_role = AccessRules::pageRole(row);
    if (!row)
        return access;
    // Undecodable permissions leave the map empty, but the object still counts as loaded and keeps
    // its role.
    try {
        access.m_permissions = AccessRules::decodePermissions(row->value(u"permissions"_s));
    } catch (const std::exception &e) {
        qWarning().noquote() << u"❌ StudentList Permission Error: "_s + QString::fromUtf8(e.what());
    }
    return access;
}

bool RegistryAccess::has(const QString &key) const
{
    return AccessRules::hasPermission(m_role, m_permissions, key);
}

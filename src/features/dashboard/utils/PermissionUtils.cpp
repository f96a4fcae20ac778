/*
 * Decodes stored permissions and adds section keys in place; a std::exception from either step
 * gives an empty map, not a half-filled one.
 */
#include "features/dashboard/utils/PermissionUtils.h"

#include <QDebug>

namespace PermissionUtils {

QVariantMap parsePermissions(const QVariant &raw)
{
    try {
        QVariantMap permissions = AccessRules::decodePermissions(raw);
        AccessRules::addSectionKeys(permissions);
        return permissions;
    } catch (const std::exception &e) {
        qInfo().noquote() << QStringLiteral("❌ Permission decode error: ") + QString::fromUtf8(e.what());
        return {};
    }
}

} // namespace PermissionUtils

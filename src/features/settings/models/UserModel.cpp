/*
 * Turns a raw users row into the typed values the access tab shows. fromMap overwrites a default
 * only where the column holds a value, and hands the permissions column to fromRaw, which decodes
 * it and reduces each entry to granted or not.
 */
#include "features/settings/models/UserModel.h"

#include <QDebug>

#include "core/utils/AccessRules.h"

namespace {

// The type decides before the value does, because QVariant::toBool would also accept 2 or the text
// "true". Here 1 and 1.0 grant, and 2 does not.
bool grantsInEditor(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return value.toDouble() == 1.0;
    default:
        return false;
    }
}

// A column missing from the row is invalid and an SQL NULL is null; both count as absent.
bool present(const QVariant &value)
{
    return value.isValid() && !value.isNull();
}

} // namespace

UserPermissions UserPermissions::fromRaw(const QVariant &raw)
{
    UserPermissions out;
    QVariantMap decoded;
    try {
        decoded = AccessRules::decodePermissions(raw);
    } catch (const std::exception &e) {
        qInfo().noquote() << QStringLiteral("UserPermissions: unreadable permissions: ") + QString::fromUtf8(e.what());
        // The user still loads, with nothing granted.
        return out;
    }
    // Refused keys are kept as false, so map() lists them although can() answers the same for a
    // key that is not there.
    for (auto it = decoded.cbegin(); it != decoded.cend(); ++it)
        out.m_map.insert(it.key(), grantsInEditor(it.value()));
    return out;
}

UserModel UserModel::fromMap(const QVariantMap &row)
{
    UserModel user;
    const QVariant id = row.value(QStringLiteral("id"));
    user.id = present(id) ? id.toString() : QString();
    const QVariant username = row.value(QStringLiteral("username"));
    if (present(username))
        user.username = username.toString();
    const QVariant role = row.value(QStringLiteral("role"));
    if (present(role))
        user.role = role.toString();
    const QVariant email = row.value(QStringLiteral("email"));
    if (present(email))
        user.email = email.toString();
    user.permissions = UserPermissions::fromRaw(row.value(QStringLiteral("permissions")));
    return user;
}

bool UserModel::isAdmin() const
{
    return role.toLower() == QLatin1String("principal");
}

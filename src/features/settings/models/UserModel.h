#pragma once

#include <optional>

#include <QMap>
#include <QString>
#include <QVariant>
#include <QVariantMap>

// A user's permission map as the access editor reads it: the boolean true or
// the number 1 grants, anything else (the texts "1" and "true" included) does
// not. The screens elsewhere grant on true only. Pure; any thread.
class UserPermissions {
public:
    // Never fails: NULL, empty or undecodable values give an empty map.
    static UserPermissions fromRaw(const QVariant &raw);

    bool can(const QString &key) const { return m_map.value(key, false); }
    const QMap<QString, bool> &map() const { return m_map; }

private:
    QMap<QString, bool> m_map;
};

// One users row as the access tab shows it. Pure; any thread.
struct UserModel {
    QString id;
    QString username = QStringLiteral("Unknown");
    QString role = QStringLiteral("staff");
    std::optional<QString> email;
    UserPermissions permissions;

    static UserModel fromMap(const QVariantMap &row);
    // Only "principal", in any case; "admin" is not.
    bool isAdmin() const;
};

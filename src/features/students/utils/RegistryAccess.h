#pragma once

#include <optional>

#include <QString>
#include <QVariantMap>

// The current user's role and permission map as a record page holds them
// once loaded; has() is AccessRules::hasPermission. Until loaded, a page
// refuses every key itself. Safe on any thread.
class RegistryAccess {
public:
    RegistryAccess() = default;
    // From the users row (none when nobody is signed in). The permissions
    // column may hold a map or JSON text, even JSON text encoded twice.
    static RegistryAccess fromUserRow(const std::optional<QVariantMap> &row);

    bool isLoaded() const { return m_loaded; }
    const QString &role() const { return m_role; }
    const QVariantMap &permissions() const { return m_permissions; }
    bool has(const QString &key) const;

private:
    bool m_loaded = false;
    QString m_role;
    QVariantMap m_permissions;
};

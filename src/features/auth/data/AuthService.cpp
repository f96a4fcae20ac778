#include "features/auth/data/AuthService.h"

#include <QFuture>

#include "core/database/DatabaseHelper.h"

AuthService::AuthService(CloudClient *cloud, DatabaseHelper &db) : m_cloud(cloud), m_db(db) {}

QFuture<QString> AuthService::login(const QString &, const QString &)
{
    return QtFuture::makeReadyFuture(QStringLiteral("An unexpected error occurred."));
}

QFuture<bool> AuthService::reAuthenticate(const QString &)
{
    return QtFuture::makeReadyFuture(false);
}

QFuture<std::optional<QVariantMap>> AuthService::getCurrentUser()
{
    return m_db.run([](SqlConnection &c) -> std::optional<QVariantMap> {
        const QVariantMap row = c.queryOne(QStringLiteral(
            "SELECT * FROM users WHERE last_login IS NOT NULL AND last_login != '' ORDER BY last_login DESC LIMIT 1"));
        if (row.isEmpty())
            return std::nullopt;
        return row;
    });
}

QFuture<void> AuthService::logout()
{
    return m_db.run([](SqlConnection &c) { c.exec(QStringLiteral("UPDATE users SET last_login = NULL")); });
}

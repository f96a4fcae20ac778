#pragma once

#include <optional>

#include <QFuture>
#include <QPointer>
#include <QString>
#include <QVariantMap>

class CloudClient;
class DatabaseHelper;

// Sign-in, the current user and re-authentication for the sync. A plain
// object that keeps no state between calls: a call keeps running after the
// service that started it is gone. UI thread only (its futures finish on the
// UI thread).
class AuthService {
public:
    // The cloud client may be null (tests without a cloud); every cloud step
    // then fails as an unexpected error.
    AuthService(CloudClient *cloud, DatabaseHelper &db);

    // A null text on success, otherwise the message to show. Never fails.
    QFuture<QString> login(const QString &email, const QString &password);

    // Signs the current user in to the cloud again; false on any failure.
    QFuture<bool> reAuthenticate(const QString &password);

    // The users row with the latest last_login; none when there is none or the query fails.
    QFuture<std::optional<QVariantMap>> getCurrentUser();

    // Local logout: every last_login cleared and the stored cloud session
    // removed; the cloud sign-out is tried, but its failure changes nothing.
    QFuture<void> logout();

    // The messages that login() gives.
    static QString invalidCredentialsMessage() { return QStringLiteral("Invalid login credentials."); }
    static QString userNotFoundMessage() { return QStringLiteral("User not found."); }
    static QString profileNotFoundMessage() { return QStringLiteral("Profile not found."); }
    static QString noConnectionMessage()
    {
        return QStringLiteral("No internet connection. Please try again with a connection.");
    }
    static QString unexpectedErrorMessage() { return QStringLiteral("An unexpected error occurred."); }

private:
    QPointer<CloudClient> m_cloud;
    DatabaseHelper &m_db;
};

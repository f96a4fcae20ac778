#pragma once

#include <optional>

#include <QJsonObject>
#include <QString>

// The signed-in account as the auth service describes it.
struct CloudUser {
    QString id;
    QString email;
    QJsonObject raw; // the service's whole user object
};

// A session of the auth service, in the service's own JSON form (the answer
// of the token endpoint); that form is also what the session store keeps.
struct CloudSession {
    QString accessToken;
    QString refreshToken;
    QString tokenType;
    qint64 expiresIn = 0; // lifetime in seconds, as issued
    qint64 expiresAt = 0; // seconds since 1970-01-01 UTC
    CloudUser user;

    QJsonObject toJson() const;
    // Fills expires_at from expires_in and issuedAt when the service left it out.
    // None when the object holds no access or refresh token.
    static std::optional<CloudSession> fromJson(const QJsonObject &json, qint64 issuedAt);
};

/*
 * Converts a session to and from the auth service's JSON. The user is written as its raw object,
 * and id and email are taken from it again on reading, so a change to those two fields alone is
 * not saved.
 */
#include "core/cloud/CloudSession.h"

QJsonObject CloudSession::toJson() const
{
    return QJsonObject{
        {QStringLiteral("access_token"), accessToken},
        {QStringLiteral("refresh_token"), refreshToken},
        {QStringLiteral("token_type"), tokenType},
        {QStringLiteral("expires_in"), expiresIn},
        {QStringLiteral("expires_at"), expiresAt},
        {QStringLiteral("user"), user.raw},
    };
}

std::optional<CloudSession> CloudSession::fromJson(const QJsonObject &json, qint64 issuedAt)
{
    CloudSession session;
    session.accessToken = json.value(QStringLiteral("access_token")).toString();
    session.refreshToken = json.value(QStringLiteral("refresh_token")).toString();
    if (session.accessToken.isEmpty() || session.refreshToken.isEmpty())
        return std::nullopt;
    session.tokenType = json.value(QStringLiteral("token_type")).toString(QStringLiteral("bearer"));
    session.expiresIn = json.value(QStringLiteral("expires_in")).toInteger();
    session.expiresAt = json.value(QStringLiteral("expires_at")).toInteger();
    // With issuedAt 1000 and expires_in 3600, the expiry becomes 4600.
    if (session.expiresAt == 0)
        session.expiresAt = issuedAt + session.expiresIn;
    // The reverse case: expires_at 4600 read at 1000 gives 3600, and a past expiry gives 0. With
    // neither field sent, the session counts as expiring at issuedAt.
    if (session.expiresIn <= 0)
        session.expiresIn = qMax<qint64>(0, session.expiresAt - issuedAt);
    session.user.raw = json.value(QStringLiteral("user")).toObject();
    session.user.id = session.user.raw.value(QStringLiteral("id")).toString();
    session.user.email = session.user.raw.value(QStringLiteral("email")).toString();
    return session;
}

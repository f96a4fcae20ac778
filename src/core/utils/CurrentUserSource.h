#pragma once

#include <optional>

#include <QFuture>
#include <QString>
#include <QVariantMap>

class DatabaseHelper;

// Who is signed in, as the sign-in feature knows it. Start-up hands one to
// AppRoot so that core's controllers reach the current user without
// depending on a feature. UI thread only (its futures finish on the UI thread).
class CurrentUserSource {
public:
    virtual ~CurrentUserSource() = default;

    // The users row of the signed-in user; none when nobody is signed in.
    virtual QFuture<std::optional<QVariantMap>> currentUser(DatabaseHelper &db) = 0;

    // Signs the current user in to the cloud again; false on any failure.
    virtual QFuture<bool> reauthenticate(DatabaseHelper &db, const QString &password) = 0;
};

#pragma once

#include <optional>

#include <QFuture>
#include <QString>

// Where the cloud client keeps its session between runs: one text value.
// UI thread only; every operation completes on the UI thread.
class SessionStore {
public:
    virtual ~SessionStore() = default;

    virtual QFuture<void> initialize() = 0;
    virtual QFuture<bool> hasAccessToken() = 0;
    // The stored session text, or none.
    virtual QFuture<std::optional<QString>> accessToken() = 0;
    virtual QFuture<void> persistSession(const QString &session) = 0;
    virtual QFuture<void> removePersistedSession() = 0;
};

#pragma once

#include "core/cloud/SessionStore.h"

// The session store over the operating system's keychain (QtKeychain): one
// entry, "supabase.auth.token", under the given service name. Where no
// keychain service runs (headless machines, CI) the session lives in memory
// for this run only and one console line says so; it is never written to a
// clear-text file. UI thread only.
class SecureSupabaseStorage : public SessionStore {
public:
    static inline const QString kKey = QStringLiteral("supabase.auth.token");

    explicit SecureSupabaseStorage(QString service = QStringLiteral("Kolvane"));

    // Probes the keychain with a read; settles whether memory is used.
    QFuture<void> initialize() override;
    QFuture<bool> hasAccessToken() override;
    QFuture<std::optional<QString>> accessToken() override;
    QFuture<void> persistSession(const QString &session) override;
    QFuture<void> removePersistedSession() override;

    // True once the keychain proved unusable in this run.
    bool inMemory() const { return m_inMemory; }

private:
    void switchToMemory(const QString &reason);

    QString m_service;
    bool m_inMemory = false;
    std::optional<QString> m_memory;
};

#pragma once

#include <QObject>

#include "core/cloud/SessionStore.h"

class KeychainModule;

// The session store over the operating system's keychain (QtKeychain, in its
// own module): one entry, "supabase.auth.token", under the given service
// name. Where no keychain service runs (headless machines, CI) the session
// lives in memory for this run only and one console line says so; it is never
// written to a clear-text file. Whether the keychain holds this store's entry
// is noted in the settings (a yes or no, never the session), so a start that
// knows it holds none neither asks the keychain nor loads its module. UI
// thread only.
class SecureSupabaseStorage : public SessionStore {
public:
    static inline const QString kKey = QStringLiteral("supabase.auth.token");

    // `keychain` stands in for the module (tests); by default the module is
    // loaded at the first question for the keychain.
    explicit SecureSupabaseStorage(QString service = QStringLiteral("Kolvane"), KeychainModule *keychain = nullptr);

    // Reads the entry unless it is known to hold none; settles whether memory is used.
    QFuture<void> initialize() override;
    QFuture<bool> hasAccessToken() override;
    QFuture<std::optional<QString>> accessToken() override;
    QFuture<void> persistSession(const QString &session) override;
    QFuture<void> removePersistedSession() override;

    // True once the keychain proved unusable in this run.
    bool inMemory() const { return m_inMemory; }

private:
    enum class Held { Unknown, No, Yes };
    // The setting that notes it, per service.
    QString heldKey() const;
    Held held() const;
    void noteHeld(Held held);
    // The keychain, or nullptr once it proved unusable (memory from then on).
    KeychainModule *keychain();
    // The keychain unless it is known to hold nothing of this store's.
    KeychainModule *keychainThatMayHold();
    void switchToMemory(const QString &reason);
    // Reads the entry (or memory) and finishes a future with what `make`
    // gives for it, on this thread, so no step is ever attached to a future
    // another thread finishes.
    template<class R, class Make>
    QFuture<R> readEntry(Make make);

    QString m_service;
    KeychainModule *m_keychain = nullptr;
    bool m_inMemory = false;
    std::optional<QString> m_memory;
    // Answers for a store that is gone are dropped with it.
    QObject m_guard;
};

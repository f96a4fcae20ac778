/*
 * Serves one session text from either the keychain or m_memory, and keeps a yes/no note in the
 * settings so that a start can skip the keychain. Reads and removal consult that note first, while
 * a write asks for the keychain whatever the note says. The outcome of each keychain job then
 * corrects the note. A failed load or job sets m_inMemory, and from then on every operation of
 * this run works on m_memory alone.
 */
#include "core/cloud/SecureSupabaseStorage.h"

#include <memory>
#include <type_traits>

#include <QDebug>
#include <QPromise>
#include <QSettings>

#include "core/cloud/KeychainModule.h"

using Outcome = KeychainModule::Answer::Outcome;

SecureSupabaseStorage::SecureSupabaseStorage(QString service, KeychainModule *keychain)
    : m_service(std::move(service)), m_keychain(keychain)
{
}

QString SecureSupabaseStorage::heldKey() const
{
    return QStringLiteral("keychain/%1/holdsSession").arg(m_service);
}

SecureSupabaseStorage::Held SecureSupabaseStorage::held() const
{
    // A missing setting means Unknown, which is different from a stored false: Unknown still sends
    // a read to the keychain, false does not.
    const QVariant value = QSettings().value(heldKey());
    if (!value.isValid())
        return Held::Unknown;
    return value.toBool() ? Held::Yes : Held::No;
}

void SecureSupabaseStorage::noteHeld(Held held)
{
    QSettings settings;
    // Unknown is stored as the absence of the setting, which is how held() recognises it.
    if (held == Held::Unknown)
        settings.remove(heldKey());
    else
        settings.setValue(heldKey(), held == Held::Yes);
}

KeychainModule *SecureSupabaseStorage::keychain()
{
    if (m_inMemory)
        return nullptr;
    if (!m_keychain) {
        QString why;
        m_keychain = KeychainModule::load(&why);
        if (!m_keychain)
            switchToMemory(why);
    }
    return m_keychain;
}

KeychainModule *SecureSupabaseStorage::keychainThatMayHold()
{
    // Nothing was left in the keychain: this run's session, if any, is in memory.
    if (m_inMemory || held() == Held::No)
        return nullptr;
    return keychain();
}

void SecureSupabaseStorage::switchToMemory(const QString &reason)
{
    // Several pending jobs may fail one after another; only the first reason is logged.
    if (m_inMemory)
        return;
    m_inMemory = true;
    qInfo().noquote() << QStringLiteral("🔐 No keychain service available (%1); the cloud session is kept in memory for this run only.")
                             .arg(reason);
}

template<class R, class Make>
QFuture<R> SecureSupabaseStorage::readEntry(Make make)
{
    auto promise = std::make_shared<QPromise<R>>();
    promise->start();
    // Shared by the immediate and the asynchronous path, so that both finish the promise exactly
    // once. A void promise takes no result, hence the split.
    auto settle = [promise, make](const std::optional<QString> &value) {
        if constexpr (std::is_void_v<R>)
            make(value);
        else
            promise->addResult(make(value));
        promise->finish();
    };
    KeychainModule *store = keychainThatMayHold();
    if (!store) {
        // m_memory is filled only after the switch to memory, so when the note alone ruled the
        // keychain out this settles with none.
        settle(m_memory);
        return promise->future();
    }
    store->read(m_service, kKey, &m_guard, [this, settle](const KeychainModule::Answer &answer) {
        if (answer.outcome == Outcome::Failed) {
            switchToMemory(answer.errorText);
            // A session stored there is asked for again next time; where none
            // is known, nothing could be stored either, and a later write asks.
            if (held() != Held::Yes)
                noteHeld(Held::No);
            settle(m_memory);
        } else if (answer.outcome == Outcome::NotFound) {
            noteHeld(Held::No);
            settle(std::nullopt);
        } else {
            noteHeld(Held::Yes);
            settle(answer.text);
        }
    });
    return promise->future();
}

QFuture<void> SecureSupabaseStorage::initialize()
{
    return readEntry<void>([](const std::optional<QString> &) {});
}

QFuture<bool> SecureSupabaseStorage::hasAccessToken()
{
    return readEntry<bool>([](const std::optional<QString> &value) { return value.has_value(); });
}

QFuture<std::optional<QString>> SecureSupabaseStorage::accessToken()
{
    return readEntry<std::optional<QString>>([](const std::optional<QString> &value) { return value; });
}

QFuture<void> SecureSupabaseStorage::persistSession(const QString &session)
{
    // Not keychainThatMayHold(): a note of No says that nothing is stored, not that nothing can
    // be.
    KeychainModule *store = keychain();
    if (!store) {
        m_memory = session;
        return QtFuture::makeReadyFuture();
    }
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    // Unknown until the write ends: a run that stops half-way reads the entry next time.
    noteHeld(Held::Unknown);
    // The session is captured by value because the caller's reference may be gone when the job
    // ends, and a failed write still needs the text for m_memory.
    store->write(m_service, kKey, session, &m_guard, [this, promise, session](const KeychainModule::Answer &answer) {
        if (answer.outcome == Outcome::Done) {
            noteHeld(Held::Yes);
        } else {
            switchToMemory(answer.errorText);
            m_memory = session;
            noteHeld(Held::No);
        }
        promise->finish();
    });
    return promise->future();
}

QFuture<void> SecureSupabaseStorage::removePersistedSession()
{
    // Cleared before the keychain is chosen, since the in-memory path returns straight away.
    m_memory.reset();
    KeychainModule *store = keychainThatMayHold();
    if (!store)
        return QtFuture::makeReadyFuture();
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    store->remove(m_service, kKey, &m_guard, [this, promise](const KeychainModule::Answer &answer) {
        // An entry that was not found counts as removed. A failure leaves the note as it was, so
        // the next start does not take the entry for gone.
        if (answer.outcome == Outcome::Failed)
            switchToMemory(answer.errorText);
        else
            noteHeld(Held::No);
        promise->finish();
    });
    return promise->future();
}

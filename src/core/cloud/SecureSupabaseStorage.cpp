#include "core/cloud/SecureSupabaseStorage.h"

#include <memory>

#include <qt6keychain/keychain.h>

#include <QDebug>
#include <QPromise>

namespace {

bool keychainUnusable(QKeychain::Error error)
{
    return error != QKeychain::NoError && error != QKeychain::EntryNotFound;
}

template<class Job>
Job *newJob(const QString &service)
{
    auto *job = new Job(service);
    job->setAutoDelete(true);
    // QtKeychain may otherwise fall back to a plain settings file.
    job->setInsecureFallback(false);
    job->setKey(SecureSupabaseStorage::kKey);
    return job;
}

} // namespace

SecureSupabaseStorage::SecureSupabaseStorage(QString service) : m_service(std::move(service)) {}

void SecureSupabaseStorage::switchToMemory(const QString &reason)
{
    if (m_inMemory)
        return;
    m_inMemory = true;
    qInfo().noquote() << QStringLiteral("🔐 No keychain service available (%1); the cloud session is kept in memory for this run only.")
                             .arg(reason);
}

QFuture<void> SecureSupabaseStorage::initialize()
{
    return accessToken().then([](const std::optional<QString> &) {});
}

QFuture<bool> SecureSupabaseStorage::hasAccessToken()
{
    return accessToken().then([](const std::optional<QString> &value) { return value.has_value(); });
}

QFuture<std::optional<QString>> SecureSupabaseStorage::accessToken()
{
    if (m_inMemory)
        return QtFuture::makeReadyFuture(m_memory);
    auto promise = std::make_shared<QPromise<std::optional<QString>>>();
    promise->start();
    auto *job = newJob<QKeychain::ReadPasswordJob>(m_service);
    QObject::connect(job, &QKeychain::Job::finished, job, [this, promise, job](QKeychain::Job *) {
        if (keychainUnusable(job->error())) {
            switchToMemory(job->errorString());
            promise->addResult(m_memory);
        } else if (job->error() == QKeychain::EntryNotFound) {
            promise->addResult(std::nullopt);
        } else {
            promise->addResult(job->textData());
        }
        promise->finish();
    });
    job->start();
    return promise->future();
}

QFuture<void> SecureSupabaseStorage::persistSession(const QString &session)
{
    if (m_inMemory) {
        m_memory = session;
        return QtFuture::makeReadyFuture();
    }
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    auto *job = newJob<QKeychain::WritePasswordJob>(m_service);
    job->setTextData(session);
    QObject::connect(job, &QKeychain::Job::finished, job, [this, promise, job, session](QKeychain::Job *) {
        if (job->error() != QKeychain::NoError) {
            switchToMemory(job->errorString());
            m_memory = session;
        }
        promise->finish();
    });
    job->start();
    return promise->future();
}

QFuture<void> SecureSupabaseStorage::removePersistedSession()
{
    m_memory.reset();
    if (m_inMemory)
        return QtFuture::makeReadyFuture();
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    auto *job = newJob<QKeychain::DeletePasswordJob>(m_service);
    QObject::connect(job, &QKeychain::Job::finished, job, [this, promise, job](QKeychain::Job *) {
        if (keychainUnusable(job->error()))
            switchToMemory(job->errorString());
        promise->finish();
    });
    job->start();
    return promise->future();
}

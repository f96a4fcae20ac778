/*
 * Finds the key pair by trying three sources in order: the configured pair, a pair kept in memory
 * for this run, then the system keychain. When none has one, a backup gets a new random pair,
 * while a restore gets an error, since a new key could not open an existing archive. The keychain
 * is read and written by asynchronous jobs, so keys() returns a future that the last job
 * completes. The three globals are shared without a lock, which relies on all calls coming from
 * one thread.
 */
#include "core/backup/BackupKeyStore.h"

#include <memory>
#include <optional>

#include <openssl/rand.h>
#include <qt6keychain/keychain.h>

#include <QDebug>
#include <QPromise>

#include "core/utils/AppError.h"

namespace {

const QString kService = QStringLiteral("Kolvane");
const QString kEntry = QStringLiteral("backup-key-pair");

std::optional<BackupKeys> g_configured;
std::optional<BackupKeys> g_runOnly;
bool g_secureStorage = true;

// Accepts 0x21 to 0x7e, so spaces and control characters are refused as well as non-ASCII ones.
bool isAscii(const QString &text)
{
    for (QChar c : text) {
        if (c.unicode() < 0x21 || c.unicode() > 0x7e)
            return false;
    }
    return true;
}

// Printable, so the pair can be copied by hand into another installation's configuration.
QString randomText(int length)
{
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    constexpr int kAlphabetSize = 62;
    QString out;
    while (out.size() < length) {
        unsigned char byte = 0;
        if (RAND_bytes(&byte, 1) != 1)
            throw AppError(QStringLiteral("No random numbers for a new backup key."));
        // Bytes 248 to 255 are thrown away and drawn again; keeping them would favour the first
        // eight letters. Byte 130, for example, gives 130 % 62 = 6, the letter G.
        if (byte < 248) // 248 = 4 * 62: keeps the choice uniform
            out.append(QLatin1Char(kAlphabet[byte % kAlphabetSize]));
    }
    return out;
}

std::optional<BackupKeys> parsePair(const QString &stored)
{
    // The stored form is key, colon, vector: 32 + 1 + 16 = 49 characters. Generated pairs hold
    // only letters and digits, so the split gives exactly two parts.
    const QStringList parts = stored.split(QLatin1Char(':'));
    if (parts.size() != 2 || parts[0].size() != 32 || parts[1].size() != 16 || !isAscii(parts[0]) || !isAscii(parts[1]))
        return std::nullopt;
    return BackupKeys{parts[0].toLatin1(), parts[1].toLatin1()};
}

BackupKeys newPair()
{
    return BackupKeys{randomText(32).toLatin1(), randomText(16).toLatin1()};
}

BackupKeys newRunOnlyPair()
{
    // Remembered so that later calls in this run, a restore included, get the same pair instead of
    // another random one.
    g_runOnly = newPair();
    return *g_runOnly;
}

const QString kNoKeyForRestore = QStringLiteral(
    "No backup key is set on this installation; set the same key as the installation that wrote the archive.");

} // namespace

void BackupKeyStore::setConfigured(const QString &key, const QString &iv)
{
    if (key.isEmpty() && iv.isEmpty()) {
        g_configured.reset();
        return;
    }
    // A half-set pair fails here or at the next check, as an empty text has the wrong length. The
    // stored pair is assigned last, so a throw leaves the previous one in force.
    if (key.size() != 32 || !isAscii(key))
        throw AppError(QStringLiteral("The backup key must be 32 ASCII characters."));
    if (iv.size() != 16 || !isAscii(iv))
        throw AppError(QStringLiteral("The backup initialisation vector must be 16 ASCII characters."));
    g_configured = BackupKeys{key.toLatin1(), iv.toLatin1()};
}

void BackupKeyStore::setSecureStorageEnabled(bool enabled)
{
    g_secureStorage = enabled;
}

void BackupKeyStore::resetForTests()
{
    g_configured.reset();
    g_runOnly.reset();
}

QFuture<BackupKeys> BackupKeyStore::keys(bool createIfMissing)
{
    if (g_configured)
        return QtFuture::makeReadyFuture(*g_configured);
    if (g_runOnly)
        return QtFuture::makeReadyFuture(*g_runOnly);
    if (!g_secureStorage) {
        if (!createIfMissing)
            return QtFuture::makeExceptionalFuture<BackupKeys>(std::make_exception_ptr(AppError(kNoKeyForRestore)));
        qWarning().noquote() << "Backup key: no secure storage; the new key pair is kept for this run only.";
        return QtFuture::makeReadyFuture(newRunOnlyPair());
    }

    auto promise = std::make_shared<QPromise<BackupKeys>>();
    promise->start();
    QFuture<BackupKeys> future = promise->future();

    auto *read = new QKeychain::ReadPasswordJob(kService);
    // The job deletes itself after finishing, so nothing here owns the pointer.
    read->setAutoDelete(true);
    read->setKey(kEntry);
    QObject::connect(read, &QKeychain::Job::finished, read, [promise, createIfMissing](QKeychain::Job *job) {
        auto *readJob = static_cast<QKeychain::ReadPasswordJob *>(job);
        if (job->error() == QKeychain::NoError) {
            if (auto pair = parsePair(readJob->textData())) {
                promise->addResult(*pair);
                promise->finish();
                return;
            }
        }
        // Reached when the entry is missing, unreadable or not in the expected form; a restore
        // stops here in all three cases.
        if (!createIfMissing) {
            promise->setException(std::make_exception_ptr(AppError(kNoKeyForRestore)));
            promise->finish();
            return;
        }
        // The keychain itself failed, so no write is attempted. A missing or malformed entry goes
        // on to the code below, which stores a new pair in its place.
        if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound) {
            qWarning().noquote() << QStringLiteral("Backup key: secure storage unavailable (") + job->errorString()
                    + QStringLiteral("); the new key pair is kept for this run only.");
            try {
                promise->addResult(newRunOnlyPair());
            } catch (...) {
                promise->setException(std::current_exception());
            }
            promise->finish();
            return;
        }
        BackupKeys pair;
        // Exceptions must not leave a slot, so a failure of the random source is passed on through
        // the future.
        try {
            pair = newPair();
        } catch (...) {
            promise->setException(std::current_exception());
            promise->finish();
            return;
        }
        auto *write = new QKeychain::WritePasswordJob(kService);
        write->setAutoDelete(true);
        write->setKey(kEntry);
        write->setTextData(QString::fromLatin1(pair.key) + QLatin1Char(':') + QString::fromLatin1(pair.iv));
        QObject::connect(write, &QKeychain::Job::finished, write, [promise, pair](QKeychain::Job *writeJob) {
            if (writeJob->error() != QKeychain::NoError) {
                qWarning().noquote() << QStringLiteral("Backup key: could not be kept in secure storage (") + writeJob->errorString()
                        + QStringLiteral("); it is kept for this run only.");
                // Without this the next call would find nothing in the keychain and make a
                // different pair.
                g_runOnly = pair;
            }
            promise->addResult(pair);
            promise->finish();
        });
        write->start();
    });
    read->start();
    return future;
}

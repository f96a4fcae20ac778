/*
 * Runs one backup at a time and reports its outcome twice, as signals and as the value of the
 * returned future. A run checks the key pair, asks for the school code, hands both to
 * BackupService::generateBackup and ends in finish(). The collaborators are stored as functions,
 * so the defaults set in the constructor are only called once a backup needs them.
 */
#include "core/backup/BackupController.h"

#include <memory>

#include <QDebug>
#include <QPromise>
#include <QStandardPaths>

#include "core/media/StudentMediaService.h"
#include "core/backup/BackupKeys.h"
#include "core/backup/BackupService.h"
#include "core/database/DatabaseHelper.h"
#include "core/utils/AppError.h"
#include "core/utils/AppRoot.h"
#include "core/utils/CurrentUserSource.h"
#include "core/utils/WhileAlive.h"

BackupController::BackupController(QObject *parent) : QObject(parent)
{
    // Media files and backups live under the media store's root.
    m_mediaRoot = [] { return StudentMediaService::baseDataFolder(); };
    m_keys = [] { return BackupKeys::packaged(); };
    // Dereferences m_db, so it may only be called once a database is set; runManualBackup() sees
    // to that first.
    m_schoolCode = [this]() -> QFuture<QString> {
        CurrentUserSource *source = AppRoot::instance().currentUserSource();
        if (!source)
            return QtFuture::makeReadyFuture(QString());
        return onUi(source->currentUser(*m_db)).then([](const std::optional<QVariantMap> &user) {
            return user ? user->value(QStringLiteral("school_id")).toString() : QString();
        });
    };
}

QFuture<bool> BackupController::runManualBackup()
{
    // Shared because QPromise cannot be copied, while the callbacks below are copied and each may
    // have to complete it.
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    QFuture<bool> result = promise->future();
    // A second request during a run gets false at once and emits nothing; the run in progress is
    // untouched.
    if (m_isBackingUp) {
        promise->addResult(false);
        promise->finish();
        return result;
    }
    if (!m_db)
        m_db = &DatabaseHelper::instance();
    m_isBackingUp = true;
    // Drops the reason an earlier failure may have added.
    m_failureMessage = failureText();
    emit changed();

    // finish() comes first, so whoever receives the future's value already sees isBackingUp() as
    // false.
    auto done = [this, promise](bool success) {
        finish(success);
        promise->addResult(success);
        promise->finish();
    };
    auto fail = [done](const QString &why) {
        qWarning().noquote() << QStringLiteral("Backup failed: ") + why;
        done(false);
    };

    // A missing pair is for the school to mend in its configuration, so the bar names it.
    const BackupKeys keys = m_keys();
    try {
        keys.check();
    } catch (const AppError &e) {
        m_failureMessage = failureText() + QStringLiteral(": ") + e.message();
        fail(e.message());
        return result;
    }

    // School code, then archive; a failure at either step lands in one place.
    onUi(m_schoolCode())
        .then(whileAlive(this, [this, keys](const QString &schoolId) {
            const QString code = schoolId.isEmpty() ? QStringLiteral("unknown_school") : schoolId;
            return BackupService::generateBackup(*m_db, m_mediaRoot(), code, keys);
        }))
        .unwrap()
        .then(whileAlive(this, [this, done](const QString &path) {
            m_lastPath = path;
            done(true);
        }))
        .onFailed(whileAlive(this, [this, fail](const std::exception &e) {
            // A copy that failed its check left the earlier archive: the bar says so.
            const QString why = QString::fromUtf8(e.what());
            // Only this reason, recognised by its opening words, reaches the message; others go to
            // the log alone.
            if (why.startsWith(BackupService::earlierKeptText()))
                m_failureMessage = failureText() + QStringLiteral(": ") + why;
            fail(why);
        }))
        .onFailed(whileAlive(this, [fail] { fail(QStringLiteral("unknown error")); }));
    return result;
}

void BackupController::finish(bool success)
{
    // Cleared before the signals, so a slot that starts another backup is not turned away.
    m_isBackingUp = false;
    emit changed();
    emit backupFinished(success);
}

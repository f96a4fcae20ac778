#pragma once

#include <functional>

#include <QFuture>
#include <QObject>
#include <QString>

#include "core/backup/BackupKeys.h"

class DatabaseHelper;

// The long-lived backup controller; one per run, created by AppRoot when
// first asked for. UI thread only.
class BackupController : public QObject {
    Q_OBJECT
public:
    explicit BackupController(QObject *parent = nullptr);

    bool isBackingUp() const { return m_isBackingUp; }

    // One backup of the current database under the media root. Never fails:
    // the outcome comes as backupFinished (the screen shows its message bar)
    // and as the future's value.
    QFuture<bool> runManualBackup();

    // Where its collaborators come from; start-up or tests may replace them.
    void setDatabase(DatabaseHelper *db) { m_db = db; }
    void setMediaRootProvider(std::function<QString()> provider) { m_mediaRoot = std::move(provider); }
    // The current user's school_id, or an empty text when there is none.
    void setSchoolCodeProvider(std::function<QFuture<QString>()> provider) { m_schoolCode = std::move(provider); }
    // The key pair, read again for every backup (by default from the packaged configuration).
    void setKeysProvider(std::function<BackupKeys()> provider) { m_keys = std::move(provider); }

    // The last archive written in this run (for tests and the console).
    QString lastBackupPath() const { return m_lastPath; }

    static QString successText() { return QStringLiteral("Backup Secured Successfully"); }
    static QString failureText() { return QStringLiteral("Backup Protocol Failed"); }
    // What the console shows for the last failed backup: failureText(), with
    // the reason added when the key pair is missing from the configuration or
    // the database failed its integrity check (the earlier archive kept).
    QString failureMessage() const { return m_failureMessage; }

signals:
    void changed();
    void backupFinished(bool success);

private:
    void finish(bool success);

    bool m_isBackingUp = false;
    DatabaseHelper *m_db = nullptr;
    std::function<QString()> m_mediaRoot;
    std::function<QFuture<QString>()> m_schoolCode;
    std::function<BackupKeys()> m_keys;
    QString m_failureMessage = failureText();
    QString m_lastPath;
};

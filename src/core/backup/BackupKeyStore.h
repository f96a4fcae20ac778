#pragma once

#include <QByteArray>
#include <QFuture>
#include <QString>

// The key (32 bytes) and initialisation vector (16 bytes) every backup
// archive of this installation shares.
struct BackupKeys {
    QByteArray key;
    QByteArray iv;
};

// Where the backup key pair comes from: the program's configuration when it
// sets one, otherwise the system's secure storage, where the first backup
// puts a new random pair. Without secure storage the new pair lives for this
// run only (and a console line says so); it is never written to a plain file.
// UI thread only (the secure-storage jobs need its event loop).
class BackupKeyStore {
public:
    // From the configuration: 32 and 16 ASCII characters. An empty pair
    // clears it. Throws AppError for texts of the wrong form.
    static void setConfigured(const QString &key, const QString &iv);

    // The pair to use. With createIfMissing false (restore) a missing pair
    // fails with a message; with true (backup) a new pair is made and stored.
    static QFuture<BackupKeys> keys(bool createIfMissing);

    // Tests: no secure storage, and forget every pair held in memory.
    static void setSecureStorageEnabled(bool enabled);
    static void resetForTests();
};

#pragma once

#include <QByteArray>
#include <QString>

struct CloudConfig;

// The key (32 bytes) and initialisation vector (16 bytes) every backup
// archive shares. They come from the program's packaged configuration
// (BACKUP_KEY, BACKUP_IV), so every installation built with the school's
// configuration restores every other's archives. Safe on any thread.
struct BackupKeys {
    QByteArray key;
    QByteArray iv;

    // The pair as the configuration names it; not checked yet.
    static BackupKeys fromConfig(const CloudConfig &config);

    // The pair of the packaged configuration; a configuration that cannot be
    // read leaves it empty, and check() then says what is missing.
    static BackupKeys packaged();

    // Throws AppError naming what is missing or malformed: the key must be
    // 32 printable ASCII characters and the vector 16.
    void check() const;
};

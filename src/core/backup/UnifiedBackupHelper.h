#pragma once

#include <QByteArray>
#include <QString>

// Snapshots of a registry table, written before an import changes it, so the
// state before the import can be looked at later. Never throws: an import
// goes on without its snapshot when the file cannot be written.
// Safe on any thread (touches only the file system and the clock).
class UnifiedBackupHelper {
public:
    // Writes <baseFolder>/backups/<module>/pre_import_<ms>.bak holding the
    // Base64 of the UTF-8 bytes of csvText. Returns the file's path, or an
    // empty text when it failed (the failure is written to the console).
    static QString createAutomaticBackup(const QString &module, const QString &csvText,
                                         const QString &baseFolder);
    // The same for a CSV text already in UTF-8 bytes.
    static QString createAutomaticBackup(const QString &module, const QByteArray &csvUtf8,
                                         const QString &baseFolder);
};

#pragma once

#include <QByteArray>
#include <QDate>
#include <QFuture>
#include <QString>

#include "core/backup/BackupKeys.h"

class DatabaseHelper;

// Writes encrypted backup archives of the whole database file and puts one
// back in place of it. The archive: a ZIP with the one entry
// "Bak_vault.kolvane", itself a ZIP with the one entry "data.bin", the
// database padded and encrypted by BackupCipher.
// The pure functions are safe on any thread; the futures finish off the UI thread.
class BackupService {
public:
    // "BAK_" + the first three letters of the school code in capitals + "_" + MMddyyyy + ".zip".
    static QString backupFileName(const QString &schoolCode, const QDate &date);

    static QByteArray buildArchive(const QByteArray &database, const BackupKeys &keys);

    // The database bytes inside an archive, checked to be a sound SQLite
    // database; throws AppError with the reason otherwise.
    static QByteArray openArchive(const QByteArray &archive, const BackupKeys &keys);

    // Copies the open database through SQLite on the database worker (whole
    // whatever else writes the file), checks the copy's integrity, writes the
    // archive under baseFolder/backups/database, replacing one of the same
    // name, and gives its path. A copy that fails its check replaces nothing
    // and fails with earlierKeptText(). A pair that fails BackupKeys::check()
    // fails it before any file or folder is made.
    static QFuture<QString> generateBackup(DatabaseHelper &db, const QString &baseFolder, const QString &schoolCode,
                                           const BackupKeys &keys);
    // How a backup refused for a failed integrity check begins; the problems follow.
    static QString earlierKeptText()
    {
        return QStringLiteral("The database failed its integrity check, so no backup was written and the earlier one "
                              "was kept");
    }

    // Checks the key pair and the whole archive first, then keeps a copy of
    // the current file beside it (see keptAsidePrefix); only then closes the
    // connection and replaces the database file. On any failure before that
    // the file is untouched.
    static QFuture<void> restoreFromBackup(DatabaseHelper &db, const QString &archivePath, const BackupKeys &keys);
    // The copy a restore keeps is the database's file name, this, and the
    // local time as yyyyMMdd-HHmmss: "kolvane.db.before-restore-20250112-101500".
    static QString keptAsidePrefix() { return QStringLiteral(".before-restore-"); }

    // The school a database belongs to: its row under the program's school
    // key, else its first; empty texts when it holds none.
    struct School {
        QString id;
        QString name;
        QString code;
        QString registrationNo;
    };
    static School schoolOf(const QByteArray &database);
    // The school inside an archive, checked as a restore checks it, off the UI thread.
    static QFuture<School> archiveSchool(const QString &archivePath, const BackupKeys &keys);
    // The school of the open database, on the database worker.
    static QFuture<School> currentSchool(DatabaseHelper &db);
    // The same school only when the key and every identifying detail (name,
    // school code, registration number) agree, compared as a person reads
    // them, ignoring case and outer spaces: two schools may share a name.
    static bool sameSchool(const School &a, const School &b);

    // What a page asks before a restore: both schools, read off the UI thread,
    // and whether they are one school.
    struct RestoreCheck {
        School current;
        School archived;
        bool sameSchool = false;
    };
    static QFuture<RestoreCheck> checkRestore(DatabaseHelper &db, const QString &archivePath, const BackupKeys &keys);
    // The question asked when the schools differ, naming both with their details.
    static QString otherSchoolQuestion(const School &current, const School &archived);
};

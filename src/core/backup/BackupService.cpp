/*
 * Writes the database into an encrypted archive, and reads such an archive back to restore it or
 * to see whose school it holds. A backup takes a checked copy through SQLite, encrypts it, wraps
 * it in two nested ZIP files and saves it under a dated name. A restore undoes those layers and
 * checks the result before the current file is touched, then keeps that file aside, closes the
 * connection and replaces the file. Work on the open connection goes through DatabaseHelper::run,
 * while archive reading runs on the long-job threads; failures reach the caller through the
 * futures.
 */
#include "core/backup/BackupService.h"

#include <sqlite3.h>

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QtConcurrent/QtConcurrentRun>

#include "core/backup/BackupCipher.h"
#include "core/database/DatabaseHelper.h"
#include "core/database/RecordConventions.h"
#include "core/database/SqlConnection.h"
#include "core/utils/AppError.h"
#include "core/utils/Clock.h"
#include "core/utils/LongJobs.h"
#include "core/utils/NepaliDateTime.h"
#include "core/utils/ZipArchive.h"

namespace {

// buildArchive() and openArchive() share these two names; changing either makes existing archives
// unreadable.
const QString kOuterEntry = QStringLiteral("Bak_vault.kolvane");
const QString kInnerEntry = QStringLiteral("data.bin");
// A school's database is tens of megabytes; a restore holds a few copies of
// it, so anything past this is refused before it is read (a crafted entry of
// a few kilobytes can inflate to gigabytes).
constexpr qint64 kMaxRestoreBytes = 512 * 1024 * 1024;

QString tooLargeText(const QString &what)
{
    return QStringLiteral("The backup is too large to restore: %1 holds more than %L2 MB.")
        .arg(what)
        .arg(kMaxRestoreBytes / (1024 * 1024));
}

QByteArray zipOne(const QString &entry, const QByteArray &content)
{
    try {
        return ZipArchive::pack({{entry, content}}, Clock::nowDateTime());
    } catch (const AppError &e) {
        throw AppError(QStringLiteral("Could not build the backup archive: ") + e.message());
    }
}

// The entry's content; an empty optional when the archive has no such entry.
std::optional<QByteArray> unzipOne(const QByteArray &archive, const QString &entry)
{
    const ZipArchive::Reader zip = ZipArchive::Reader::fromBytes(archive);
    if (!zip.isOpen())
        throw AppError(QStringLiteral("The file is not a ZIP archive."));
    const auto found = zip.find(entry);
    if (!found)
        return std::nullopt;
    if (found->declaredSize < 0)
        throw AppError(QStringLiteral("The archive entry %1 could not be read.").arg(entry));
    // Tested before anything is inflated. The limit applies to each layer in turn, so the inner
    // entry is measured again on its own.
    if (found->declaredSize > kMaxRestoreBytes)
        throw AppError(tooLargeText(entry));
    const auto file = zip.open(*found);
    if (!file)
        throw AppError(QStringLiteral("The archive entry %1 could not be read.").arg(entry));
    // Read in slices and stop at the declared size: an entry that inflates
    // past what it declares is damaged or crafted.
    QByteArray content;
    constexpr qint64 kSlice = 1024 * 1024;
    while (true) {
        const QByteArray slice = file->read(kSlice);
        if (slice.isEmpty())
            break;
        // With 1.5 MB declared, an entry that really inflates to 3 MB is stopped at the second
        // slice (2 MB > 1.5 MB), and the rest is never read.
        if (content.size() + slice.size() > found->declaredSize)
            throw AppError(QStringLiteral("The archive entry %1 is damaged: it inflates past its declared size.").arg(entry));
        content += slice;
    }
    // An empty slice ends the loop both at the end of the data and on a read error, so the two are
    // told apart here. An entry shorter than declared is refused too.
    if (file->failed() || content.size() != found->declaredSize)
        throw AppError(QStringLiteral("The archive entry %1 is damaged.").arg(entry));
    return content;
}

using MemoryDatabase = std::unique_ptr<sqlite3, int (*)(sqlite3 *)>;

// A read-only connection on a copy of the bytes.
MemoryDatabase openInMemory(const QByteArray &bytes)
{
    sqlite3 *raw = nullptr;
    if (sqlite3_open_v2(":memory:", &raw, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        // SQLite usually hands back a handle even when opening fails, and it still has to be
        // closed; closing null does nothing.
        sqlite3_close(raw);
        throw AppError(QStringLiteral("The backup could not be checked."));
    }
    MemoryDatabase db(raw, sqlite3_close);
    // Must come from SQLite's own allocator, because SQLite frees it. A request for zero bytes
    // gives null, so empty input is refused here.
    auto *copy = static_cast<unsigned char *>(sqlite3_malloc64(static_cast<sqlite3_uint64>(bytes.size())));
    if (!copy)
        throw AppError(QStringLiteral("The backup could not be checked."));
    memcpy(copy, bytes.constData(), static_cast<size_t>(bytes.size()));
    const auto size = static_cast<sqlite3_int64>(bytes.size());
    // Ownership of the buffer passes to SQLite with this call, even when it fails, so it must not
    // be freed here on either path.
    if (sqlite3_deserialize(db.get(), "main", copy, size, size,
                            SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_READONLY) != SQLITE_OK)
        throw AppError(QStringLiteral("The decrypted backup is not a readable database."));
    return db;
}

// What PRAGMA integrity_check finds wrong; empty for a sound database.
// Throws with `unreadable` and SQLite's reason when the check cannot run.
QStringList integrityProblems(sqlite3 *db, const QString &unreadable)
{
    sqlite3_stmt *raw_stmt = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &raw_stmt, nullptr) != SQLITE_OK)
        throw AppError(unreadable + QString::fromUtf8(sqlite3_errmsg(db)));
    // Finalizes the statement on every way out, the throws included; sqlite3_close() refuses a
    // connection that still has open statements.
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt *)> stmt(raw_stmt, sqlite3_finalize);
    QStringList problems;
    int rc;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW)
        problems << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt.get(), 0)));
    // Any other code means the check broke off part-way, so the rows gathered so far prove
    // nothing.
    if (rc != SQLITE_DONE)
        throw AppError(unreadable + QString::fromUtf8(sqlite3_errmsg(db)));
    // A sound database answers with exactly one row, "ok"; anything else is a list of problems.
    if (problems == QStringList{QStringLiteral("ok")})
        return {};
    return problems;
}

// A wrong key or a damaged archive must never reach the school's database file.
void checkDatabase(const QByteArray &bytes)
{
    // The length is given because the header ends in a zero byte, at which a plain C string would
    // stop after 15 characters.
    static const QByteArray kHeader("SQLite format 3\0", 16);
    if (!bytes.startsWith(kHeader))
        throw AppError(QStringLiteral("The decrypted backup is not a database: the backup key does not match or the archive is damaged."));
    const MemoryDatabase db = openInMemory(bytes);
    const QStringList problems =
        integrityProblems(db.get(), QStringLiteral("The decrypted backup is not a readable database: "));
    if (!problems.isEmpty())
        throw AppError(QStringLiteral("The backup database failed its integrity check: ") + problems.join(u"; "));
}

// A copy of the open database made through SQLite, so it is whole whatever
// else writes the file meanwhile (another program on the same folder, the
// sqlite3 shell), then checked before anything is replaced with it.
QByteArray consistentCopy(SqlConnection &c)
{
    const QString cannotCopy = QStringLiteral("Could not copy the database for the backup: ");
    sqlite3 *raw = nullptr;
    if (sqlite3_open_v2(":memory:", &raw, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(raw);
        throw AppError(cannotCopy + QStringLiteral("out of memory"));
    }
    const MemoryDatabase copy(raw, sqlite3_close);
    // An in-memory target takes only the source's page size, set while it is empty.
    const int pageSize = c.scalar(QStringLiteral("PRAGMA main.page_size")).toInt();
    // With a different page size the copy step would return SQLITE_READONLY, as an in-memory
    // target cannot change its own during the copy.
    sqlite3_exec(copy.get(), QStringLiteral("PRAGMA page_size = %1").arg(pageSize).toLatin1().constData(), nullptr,
                 nullptr, nullptr);

    // The target comes first and the source second. Errors of this call are recorded on the
    // target, which is why the message is read from there.
    sqlite3_backup *backup = sqlite3_backup_init(copy.get(), "main", c.handle(), "main");
    if (!backup)
        throw AppError(cannotCopy + QString::fromUtf8(sqlite3_errmsg(copy.get())));
    // One step copies every page under one read lock; a writer elsewhere
    // holding the file is waited for by the connection's busy handler, and
    // a few more times after that before giving up.
    constexpr int kBusyTries = 5;
    int rc = SQLITE_OK;
    // Five tries with 200 ms after each add up to one second of waiting, besides the busy
    // handler's own. If the file is still locked then, rc keeps the busy code and is reported
    // below as a failed copy.
    for (int tries = 0; tries < kBusyTries; ++tries) {
        rc = sqlite3_backup_step(backup, -1);
        if (rc != SQLITE_BUSY && rc != SQLITE_LOCKED)
            break;
        sqlite3_sleep(200);
    }
    // Released before rc is judged, so none of the throws below leaves the backup open.
    sqlite3_backup_finish(backup);
    // The text must start with earlierKeptText(): BackupController matches that beginning to
    // decide whether to show the reason.
    const auto damaged = [](const QString &problems) {
        return AppError(BackupService::earlierKeptText() + QStringLiteral(": ") + problems);
    };
    // Damage met while copying is reported like damage found by the check, unlike locks or other
    // copy errors.
    if (rc == SQLITE_CORRUPT || rc == SQLITE_NOTADB)
        throw damaged(QString::fromUtf8(sqlite3_errstr(rc)));
    if (rc != SQLITE_DONE)
        throw AppError(cannotCopy + QString::fromUtf8(sqlite3_errstr(rc)));

    // A check that cannot even run on the copy found it damaged.
    QStringList problems;
    try {
        // No prefix is passed, since damaged() puts its own in front of the reason.
        problems = integrityProblems(copy.get(), QString());
    } catch (const AppError &e) {
        throw damaged(e.message());
    }
    if (!problems.isEmpty())
        throw damaged(problems.join(u"; "));

    // serialize allocates a buffer that belongs to the caller: its content is copied into the
    // QByteArray, then it is released with sqlite3_free().
    sqlite3_int64 size = 0;
    unsigned char *bytes = sqlite3_serialize(copy.get(), "main", &size, 0);
    if (!bytes)
        throw AppError(cannotCopy + QStringLiteral("out of memory"));
    QByteArray database(reinterpret_cast<const char *>(bytes), static_cast<qsizetype>(size));
    sqlite3_free(bytes);
    return database;
}

// The checked database inside the archive file.
QByteArray readArchive(const QString &archivePath, const BackupKeys &keys)
{
    // A missing or malformed key is reported before the file is opened.
    keys.check();
    QFile file(archivePath);
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("Could not read the backup file: ") + file.errorString());
    // Measured before readAll(), which would load the whole file into memory.
    if (file.size() > kMaxRestoreBytes)
        throw AppError(tooLargeText(QStringLiteral("the file")));
    return BackupService::openArchive(file.readAll(), keys);
}

// The program's own school row first, as every page reads it.
const char *const kSchoolSql =
    "SELECT id, name, school_code, registration_no FROM schools ORDER BY (id = ?) DESC, rowid LIMIT 1";

QString detail(const QString &text)
{
    // Makes " Sunrise School" and "SUNRISE SCHOOL" equal; spaces inside the text still count.
    return text.trimmed().toCaseFolded();
}

// The current file, copied beside itself on the worker, so no write lands
// half-way through the copy and a failed copy leaves the connection open.
QFuture<void> keepAside(DatabaseHelper &db)
{
    const QString dbPath = db.getDatabasePath();
    return db.run([dbPath](SqlConnection &) {
        // Without a current file there is nothing to keep, and the restore goes on.
        if (!QFile::exists(dbPath))
            return;
        const QString kept = dbPath + BackupService::keptAsidePrefix()
                             + Clock::nowDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
        QFile::remove(kept); // a second restore within the same second
        QFile source(dbPath);
        // QFile::copy() never overwrites, so a leftover of the same name would make it fail if it
        // were not removed above.
        if (!source.copy(kept))
            throw AppError(QStringLiteral("The current database could not be kept aside, so it was not replaced: ")
                           + source.errorString());
        qInfo().noquote() << QStringLiteral("Current database kept aside as ") + kept;
    });
}

} // namespace

// For "unknown_school" on 31 January 2025 this gives BAK_UNK_01312025.zip. The name carries no
// time, so a second backup on the same day under the same code replaces the first.
QString BackupService::backupFileName(const QString &schoolCode, const QDate &date)
{
    const QString code = schoolCode.left(3).toUpper();
    return QStringLiteral("BAK_") + code + QLatin1Char('_') + date.toString(QStringLiteral("MMddyyyy"))
           + QStringLiteral(".zip");
}

// Encryption comes first, so both ZIP layers hold only ciphertext. The keys are not checked here;
// generateBackup() does so beforehand.
QByteArray BackupService::buildArchive(const QByteArray &database, const BackupKeys &keys)
{
    const QByteArray encrypted = BackupCipher::encrypt(database, keys.key, keys.iv);
    return zipOne(kOuterEntry, zipOne(kInnerEntry, encrypted));
}

// Peels the layers in the reverse order of buildArchive(). A missing outer entry means a foreign
// file, a missing inner one a damaged archive. Whatever is returned has passed checkDatabase().
QByteArray BackupService::openArchive(const QByteArray &archive, const BackupKeys &keys)
{
    const auto inner = unzipOne(archive, kOuterEntry);
    if (!inner)
        throw AppError(QStringLiteral("Exception: Invalid Kolvane Backup Format"));
    const auto data = unzipOne(*inner, kInnerEntry);
    if (!data)
        throw AppError(QStringLiteral("Exception: Corruption: Encrypted data missing"));
    QByteArray database = BackupCipher::decrypt(*data, keys.key, keys.iv);
    checkDatabase(database);
    return database;
}

QFuture<QString> BackupService::generateBackup(DatabaseHelper &db, const QString &baseFolder,
                                               const QString &schoolCode, const BackupKeys &keys)
{
    // The values are captured by copy because the job may run after the caller has returned.
    // Checking the keys inside it turns a bad pair into a failed future instead of a throw at the
    // call.
    return db.run([baseFolder, schoolCode, keys](SqlConnection &c) {
        keys.check();
        const QString folder = QDir(baseFolder).filePath(QStringLiteral("backups/database"));
        if (!QDir().mkpath(folder))
            throw AppError(QStringLiteral("Could not create the backup folder ") + folder);
        // Copied and checked before the output file is opened, so a damaged database cannot
        // replace an earlier archive of the same name.
        const QByteArray database = consistentCopy(c);

        const QByteArray archive = buildArchive(database, keys);
        const QString path = QDir(folder).filePath(backupFileName(schoolCode, NepaliDateTime::now().toGregorianDate()));
        QSaveFile out(path);
        // QSaveFile writes to a temporary file and replaces the target only on commit. The
        // conditions run left to right, so a short write never reaches the commit and the earlier
        // archive stays.
        if (!out.open(QIODevice::WriteOnly) || out.write(archive) != archive.size() || !out.commit())
            throw AppError(QStringLiteral("Could not write the backup: ") + out.errorString());
        return path;
    });
}

// The order protects the current data: the archive is fully read and checked, then the present
// file is kept aside, and only then is it replaced. db is captured by reference and must outlive
// the job.
QFuture<void> BackupService::restoreFromBackup(DatabaseHelper &db, const QString &archivePath, const BackupKeys &keys)
{
    // The promise form carries our own exception type unchanged to the caller.
    return QtConcurrent::run(longJobThreads(), [&db, archivePath, keys](QPromise<void> &promise) {
        try {
            const QByteArray database = readArchive(archivePath, keys);
            // Waiting rethrows an exception stored in the future, so a failed copy goes straight
            // to the catch block with the connection still open.
            keepAside(db).waitForFinished();

            const QString dbPath = db.getDatabasePath();
            // Closed before the swap, so no open connection goes on working with the replaced
            // file. If the write below fails, QSaveFile leaves the old file in place.
            db.close().waitForFinished();
            QSaveFile out(dbPath);
            if (!out.open(QIODevice::WriteOnly) || out.write(database) != database.size() || !out.commit())
                throw AppError(QStringLiteral("Could not write the database file: ") + out.errorString());
            qInfo().noquote() << QStringLiteral("✅ Database Restored Successfully. Restart app recommended.");
        } catch (...) {
            qWarning().noquote() << QStringLiteral("❌ Restore Protocol Failed: ") + errorText(std::current_exception());
            promise.setException(std::current_exception());
        }
    });
}

// Returns an empty School when the table is missing or has no rows, but throws when the bytes
// cannot be loaded at all.
BackupService::School BackupService::schoolOf(const QByteArray &database)
{
    const MemoryDatabase db = openInMemory(database);
    sqlite3_stmt *raw = nullptr;
    // A database without the table holds no school.
    if (sqlite3_prepare_v2(db.get(), kSchoolSql, -1, &raw, nullptr) != SQLITE_OK)
        return {};
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt *)> stmt(raw, sqlite3_finalize);
    const QByteArray key = RecordConventions::kSchoolKey.toUtf8();
    // The comparison in ORDER BY is 1 for the row with this id and 0 for others, so that row sorts
    // first; without one, the lowest rowid is taken. SQLITE_TRANSIENT makes SQLite keep its own
    // copy of the text.
    sqlite3_bind_text(stmt.get(), 1, key.constData(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(stmt.get()) != SQLITE_ROW)
        return {};
    const auto text = [&stmt](int column) {
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt.get(), column)));
    };
    // The column numbers follow the SELECT list, and their order must match the fields of School.
    // A NULL column becomes an empty text.
    return {text(0), text(1), text(2), text(3)};
}

// Goes through the same reading and checking as a restore, so an archive refused there is refused
// here too.
QFuture<BackupService::School> BackupService::archiveSchool(const QString &archivePath, const BackupKeys &keys)
{
    return QtConcurrent::run(longJobThreads(), [archivePath, keys](QPromise<School> &promise) {
        try {
            promise.addResult(schoolOf(readArchive(archivePath, keys)));
        } catch (...) {
            promise.setException(std::current_exception());
        }
    });
}

QFuture<BackupService::School> BackupService::currentSchool(DatabaseHelper &db)
{
    return db.run([](SqlConnection &c) {
        // Uses the same query and key as schoolOf(), so the current and the archived school are
        // picked by one rule and can be compared.
        const QVariantMap row = c.queryOne(QString::fromLatin1(kSchoolSql), {RecordConventions::kSchoolKey});
        return School{row.value(QStringLiteral("id")).toString(), row.value(QStringLiteral("name")).toString(),
                      row.value(QStringLiteral("school_code")).toString(),
                      row.value(QStringLiteral("registration_no")).toString()};
    });
}

// The id must match exactly, the other details apart from case and outer spaces. One differing
// detail is enough to make it another school, and two empty records count as the same.
bool BackupService::sameSchool(const School &a, const School &b)
{
    return a.id == b.id && detail(a.name) == detail(b.name) && detail(a.code) == detail(b.code)
           && detail(a.registrationNo) == detail(b.registrationNo);
}

// Only reads: the caller decides from sameSchool whether to ask first, as restoreFromBackup() does
// not repeat the comparison. db must outlive the job.
QFuture<BackupService::RestoreCheck> BackupService::checkRestore(DatabaseHelper &db, const QString &archivePath,
                                                                 const BackupKeys &keys)
{
    return QtConcurrent::run(longJobThreads(), [&db, archivePath, keys](QPromise<RestoreCheck> &promise) {
        try {
            RestoreCheck check;
            check.archived = schoolOf(readArchive(archivePath, keys));
            // Blocks this thread until the query has run, and rethrows its failure into the catch
            // block.
            check.current = currentSchool(db).result();
            check.sameSchool = sameSchool(check.current, check.archived);
            promise.addResult(check);
        } catch (...) {
            promise.setException(std::current_exception());
        }
    });
}

QString BackupService::otherSchoolQuestion(const School &current, const School &archived)
{
    const auto described = [](const School &school) {
        // The id is left out of this test, so a record with nothing but an id is also described as
        // not recorded.
        if (school.name.trimmed().isEmpty() && school.code.trimmed().isEmpty()
            && school.registrationNo.trimmed().isEmpty())
            return QStringLiteral("(no school recorded)");
        const auto orNone = [](const QString &text) {
            return text.trimmed().isEmpty() ? QStringLiteral("none") : text.trimmed();
        };
        // An empty code with registration number 77 reads: "Sunrise", school code none,
        // registration no. 77. The name is joined outside arg(), so a percent sign in it is not
        // taken for a placeholder.
        return QLatin1Char('"') + school.name.trimmed() + QLatin1Char('"')
               + QStringLiteral(", school code %1, registration no. %2")
                     .arg(orNone(school.code), orNone(school.registrationNo));
    };
    // The archived school fills the first place, the reverse of the parameter order. Both go into
    // one arg() call, so a %2 inside the first text is not replaced by the second.
    return QStringLiteral("This backup belongs to another school than the one signed in.\n\n"
                          "Backup: %1\nThis computer: %2\n\n"
                          "Restoring it replaces every record of this school with the records of the backup.")
        .arg(described(archived), described(current));
}

/*
 * Checks backup and restore from the cipher up to moving an archive between two installations. An
 * archive is a zip holding Bak_vault.kolvane, itself a zip whose data.bin is the encrypted
 * database. The tests make small SQLite files in temporary folders, back them up through
 * BackupController or BackupService, and compare files byte for byte or tables row by row. The
 * controller works asynchronously, so its results are read after backupFinished has arrived; the
 * service returns futures that rethrow its errors. The clock override is shared by the whole
 * process and is taken back after each test.
 */
#include <atomic>
#include <thread>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "common/TestMain.h"
#include "core/backup/BackupCipher.h"
#include "core/backup/BackupController.h"
#include "core/backup/BackupKeys.h"
#include "core/backup/BackupService.h"
#include "core/cloud/CloudConfig.h"
#include "core/database/DatabaseHelper.h"
#include "core/utils/AppError.h"
#include "core/utils/Clock.h"
#include "core/utils/ZipArchive.h"

namespace {

// What the database in tests/data/backup/BAK_BAD_earlier.zip hashes to.
constexpr char kEarlierDatabaseSha256[] = "8a7b4d434f90517b584ba984eb2437620e9c79959ce6ff9cf46fb7a42220a474";

// 32 bytes of key and 16 of initial vector, the lengths that BackupKeys::check asks for.
const BackupKeys kKeys{QByteArray("0123456789abcdef0123456789ABCDEF"), QByteArray("fedcba9876543210")};

// A call may be nested as the content of an entry, which is how the refusal cases build the
// two-layer layout with one part wrong.
QByteArray zipEntries(const QList<std::pair<QString, QByteArray>> &entries)
{
    QList<ZipArchive::Entry> zipped;
    for (const auto &[name, content] : entries)
        zipped.append({name, content});
    return ZipArchive::pack(zipped);
}

QStringList entryNames(const QByteArray &archive)
{
    return ZipArchive::Reader::fromBytes(archive).names();
}

// Gives empty bytes when the name is not found, so callers compare entryNames first to tell a
// missing entry from an empty one.
QByteArray entry(const QByteArray &archive, const QString &name)
{
    const ZipArchive::Reader zip = ZipArchive::Reader::fromBytes(archive);
    const auto found = zip.find(name);
    if (!found)
        return {};
    return zip.open(*found)->readAll();
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// QVERIFY contains a bare return, so this helper has to return void. A failed open marks the test
// as failed and leaves the helper, but the caller carries on. The file is flushed and closed when
// f goes out of scope.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// A small real database with a few rows, closed again.
QString makeDatabase(const QString &dir, const QString &name, int rows)
{
    const QString path = QDir(dir).filePath(name);
    SqlConnection c(path);
    // The ids are stored as text, and the values hold Devanagari so that a round trip also covers
    // text outside ASCII.
    c.execScript(QStringLiteral("CREATE TABLE t (id TEXT PRIMARY KEY, v TEXT)"));
    for (int i = 0; i < rows; ++i)
        c.exec(QStringLiteral("INSERT INTO t VALUES (?, ?)"), {QString::number(i), QStringLiteral("नमस्ते %1").arg(i)});
    return path;
}

// Every row of the table makeDatabase fills, in order.
QStringList rowsOf(const QString &path)
{
    SqlConnection c(path);
    QStringList rows;
    // The cast gives numeric order; sorted as text, "10" would come before "2".
    for (const QVariantMap &row : c.query(QStringLiteral("SELECT id, v FROM t ORDER BY CAST(id AS INTEGER)")))
        rows << row.value(QStringLiteral("id")).toString() + QLatin1Char('=') + row.value(QStringLiteral("v")).toString();
    return rows;
}

} // namespace

class TestBackup : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this after each test function, also a failed one, so a fixed clock does not
    // reach the tests that follow.
    void cleanup() { Clock::setOverride({}); }

    // NIST SP 800-38A F.5.5 / F.5.6: CTR-AES256 encrypt and decrypt.
    void nistCtrAes256()
    {
        const QByteArray key = QByteArray::fromHex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
        const QByteArray counter = QByteArray::fromHex("f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff");
        const QByteArray plain = QByteArray::fromHex(
            "6bc1bee22e409f96e93d7e117393172a" "ae2d8a571e03ac9c9eb76fac45af8e51"
            "30c81c46a35ce411e5fbc1191a0a52ef" "f69f2445df4f9b17ad2b417be66c3710");
        const QByteArray cipher = QByteArray::fromHex(
            "601ec313775789a5b7a7f504bbf3d228" "f443e3ca4d62b59aca84e990cacaf5c5"
            "2b0930daa23de94ce87017ba2d84988d" "dfc9c58db67aada613c2dd08457941a6");
        // Counter mode XORs the data with a key stream, so one function serves both directions.
        QCOMPARE(BackupCipher::ctrTransform(plain, key, counter).toHex(), cipher.toHex());
        QCOMPARE(BackupCipher::ctrTransform(cipher, key, counter).toHex(), plain.toHex());
        // Block by block the counter counts up, so a later block alone needs the later counter.
        const QByteArray counter3 = QByteArray::fromHex("f0f1f2f3f4f5f6f7f8f9fafbfcfdff02");
        // Byte 48 begins the fourth block of 16, so its counter is the first one plus 3: the last
        // two bytes go from feff to ff02, with a carry into the higher byte.
        QCOMPARE(BackupCipher::ctrTransform(plain.mid(48), key, counter3).toHex(), cipher.mid(48).toHex());
    }

    void paddingIsPkcs7()
    {
        // A full block still gets padding, a whole block of it, so 16 bytes become 32 while 5
        // become 16.
        QCOMPARE(BackupCipher::encrypt(QByteArray(16, 'a'), kKeys.key, kKeys.iv).size(), 32);
        QCOMPARE(BackupCipher::encrypt(QByteArray(5, 'a'), kKeys.key, kKeys.iv).size(), 16);
        // Running the cipher a second time without decrypt's unpadding lays the padding bare: 3
        // bytes of text leave 13 to fill, and each of those holds the value 13.
        const QByteArray padded = BackupCipher::ctrTransform(BackupCipher::encrypt("abc", kKeys.key, kKeys.iv), kKeys.key, kKeys.iv);
        QCOMPARE(padded, QByteArray("abc") + QByteArray(13, char(13)));
        QCOMPARE(BackupCipher::decrypt(BackupCipher::encrypt("abc", kKeys.key, kKeys.iv), kKeys.key, kKeys.iv), QByteArray("abc"));
        // Padded data comes in whole blocks of 16, so 15 bytes cannot be a valid cipher text and
        // must be refused.
        QVERIFY_THROWS_EXCEPTION(AppError, BackupCipher::decrypt(QByteArray(15, 'x'), kKeys.key, kKeys.iv));
    }

    // The name takes up to three leading letters of the code in upper case: "Badr_qkldie_10" gives
    // BAD, and "ab", being shorter, gives AB without any filler.
    void fileName_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("expected");
        QTest::newRow("school key") << QStringLiteral("Badr_qkldie_10") << QStringLiteral("BAK_BAD_01122025.zip");
        QTest::newRow("two letters") << QStringLiteral("ab") << QStringLiteral("BAK_AB_01122025.zip");
        QTest::newRow("no user") << QStringLiteral("unknown_school") << QStringLiteral("BAK_UNK_01122025.zip");
    }
    void fileName()
    {
        QFETCH(QString, code);
        QFETCH(QString, expected);
        // The month comes first in the name: 12 January 2025 is written 01122025.
        QCOMPARE(BackupService::backupFileName(code, QDate(2025, 1, 12)), expected);
    }

    void archiveHasTheTwoEntries()
    {
        // The length is passed because the text has a zero byte inside, where a plain C string
        // would end. The 20 bytes are padded to 32, the size expected of data.bin below.
        const QByteArray archive = BackupService::buildArchive(QByteArray("SQLite format 3\0xxxx", 20), kKeys);
        QCOMPARE(entryNames(archive), QStringList{QStringLiteral("Bak_vault.kolvane")});
        const QByteArray inner = entry(archive, QStringLiteral("Bak_vault.kolvane"));
        QCOMPARE(entryNames(inner), QStringList{QStringLiteral("data.bin")});
        QCOMPARE(entry(inner, QStringLiteral("data.bin")).size(), 32);
    }

    // Written through the controller, restored through the service: every row comes back.
    void roundTripThroughController()
    {
        // Declared first and so destroyed last: the folder outlives the database and the
        // controller, whose providers also capture it by reference.
        QTemporaryDir dir;
        const QString dbPath = makeDatabase(dir.path(), QStringLiteral("kolvane.db"), 200);
        DatabaseHelper db(dbPath);
        db.setFirstOpenJobsEnabled(false);
        db.open().waitForFinished();
        // Read before the backup through a connection of its own, to have something to compare
        // with after the restore.
        const QStringList original = rowsOf(dbPath);
        BackupController controller;
        controller.setDatabase(&db);
        controller.setKeysProvider([] { return kKeys; });
        controller.setMediaRootProvider([&] { return dir.path() + QStringLiteral("/media"); });
        controller.setSchoolCodeProvider([] { return QtFuture::makeReadyFuture(QStringLiteral("Badr_qkldie_10")); });
        // This is noon UTC, so the local date is 12 January from UTC-12 up to just short of
        // UTC+12, and the file name expected below holds there.
        Clock::setOverride([] { return Clock::TimePoint(std::chrono::seconds(1736683200)); }); // 2025-01-12
        QSignalSpy finished(&controller, &BackupController::backupFinished);
        controller.runManualBackup();
        // Already true when runManualBackup returns, before the event loop has had a turn.
        QVERIFY(controller.isBackingUp());
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(finished.at(0).at(0).toBool(), true);
        QVERIFY(!controller.isBackingUp());
        const QString expected = dir.path() + QStringLiteral("/media/backups/database/BAK_BAD_01122025.zip");
        QCOMPARE(controller.lastBackupPath(), expected);

        // A second backup the same day replaces the first.
        controller.runManualBackup();
        QTRY_COMPARE(finished.size(), 2);
        // The name carries the date but no time, so both backups have the same target and one file
        // remains.
        QCOMPARE(QDir(dir.path() + QStringLiteral("/media/backups/database")).entryList(QDir::Files).size(), 1);

        // Change the live database, then restore.
        db.run([](SqlConnection &c) { c.exec(QStringLiteral("DELETE FROM t")); }).waitForFinished();
        // The database is still open here. waitForFinished runs no event loop, so the restore must
        // not need one on this thread.
        BackupService::restoreFromBackup(db, expected, kKeys).waitForFinished();
        QCOMPARE(rowsOf(dbPath), original);
        // Guards against a comparison that passes because both lists are empty.
        QCOMPARE(original.size(), 200);
    }

    // The file as it was is kept beside it before a restore replaces it; when
    // it cannot be kept, nothing is replaced and the connection stays open.
    void restoreKeepsTheCurrentFileAside()
    {
        QTemporaryDir dir;
        const QString dbPath = makeDatabase(dir.path(), QStringLiteral("kolvane.db"), 7);
        const QString archive = dir.filePath(QStringLiteral("BAK_OTH_01122025.zip"));
        // makeDatabase closes its connection before it returns, so the bytes read here are the
        // finished file.
        writeFile(archive, BackupService::buildArchive(readFile(makeDatabase(dir.path(), QStringLiteral("other.db"), 3)),
                                                       kKeys));
        DatabaseHelper db(dbPath);
        db.setFirstOpenJobsEnabled(false);
        db.open().waitForFinished();
        const QByteArray original = readFile(dbPath);
        // With the clock stopped, the time in the kept file's name is known beforehand and can be
        // built in the same way here.
        Clock::setOverride([] { return Clock::TimePoint(std::chrono::seconds(1736683200)); });
        const QString kept =
            dbPath + BackupService::keptAsidePrefix() + Clock::nowDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));

        // A folder with something in it now stands exactly where the copy should go, and a file
        // cannot take its place.
        QVERIFY(QDir().mkpath(kept + QStringLiteral("/in-the-way")));
        QVERIFY_THROWS_EXCEPTION(AppError, BackupService::restoreFromBackup(db, archive, kKeys).waitForFinished());
        QCOMPARE(readFile(dbPath), original);
        // Asked through db itself, so the answer of 7 shows both that the rows are intact and that
        // the connection still works.
        QCOMPARE(db.run([](SqlConnection &c) { return c.scalar(QStringLiteral("SELECT COUNT(*) FROM t")); })
                     .result()
                     .toInt(),
                 7);

        // With the path cleared and the clock still stopped, the same restore uses the same name
        // and must now succeed.
        QVERIFY(QDir(kept).removeRecursively());
        BackupService::restoreFromBackup(db, archive, kKeys).waitForFinished();
        QCOMPARE(readFile(kept), original);
        // The kept copy matches the old file, and the live one must differ from it, or nothing
        // would have been restored.
        QVERIFY(readFile(dbPath) != original);
    }

    void failedBackupIsReported()
    {
        QTemporaryDir dir;
        const QString dbPath = makeDatabase(dir.path(), QStringLiteral("kolvane.db"), 1);
        DatabaseHelper db(dbPath);
        db.setFirstOpenJobsEnabled(false);
        // A regular file stands where the media root should be, so the folders below it cannot be
        // created.
        writeFile(dir.path() + QStringLiteral("/blocked"), "a file where the folder should be");
        BackupController controller;
        controller.setDatabase(&db);
        controller.setMediaRootProvider([&] { return dir.path() + QStringLiteral("/blocked"); });
        controller.setSchoolCodeProvider([] { return QtFuture::makeReadyFuture(QString()); });
        QSignalSpy finished(&controller, &BackupController::backupFinished);
        controller.runManualBackup();
        // The test asks for the signal with false and an idle controller afterwards, whatever the
        // error text may be.
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(finished.at(0).at(0).toBool(), false);
        QVERIFY(!controller.isBackingUp());
    }

    // Each kind picks a case of the switch that builds the archive. The message is a fragment that
    // the error has to contain, not the whole text.
    void restoreRefusals_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("not a zip") << 0 << QStringLiteral("The file is not a ZIP archive.");
        QTest::newRow("no vault entry") << 1 << QStringLiteral("Exception: Invalid Kolvane Backup Format");
        QTest::newRow("no data entry") << 2 << QStringLiteral("Exception: Corruption: Encrypted data missing");
        QTest::newRow("wrong key") << 3 << QStringLiteral("");
        QTest::newRow("encrypted garbage") << 4 << QStringLiteral("not a database");
        QTest::newRow("damaged database") << 5 << QStringLiteral("database");
        QTest::newRow("no key pair configured") << 6 << QStringLiteral("BACKUP_KEY and BACKUP_IV are missing");
    }
    // Every refusal leaves the live database file byte-identical and the connection open.
    void restoreRefusals()
    {
        QFETCH(int, kind);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString dbPath = makeDatabase(dir.path(), QStringLiteral("kolvane.db"), 20);
        DatabaseHelper db(dbPath);
        db.setFirstOpenJobsEnabled(false);
        db.open().waitForFinished();
        const QByteArray before = readFile(dbPath);
        // This one has 300 rows against 20 in the live database, so a restore that slipped through
        // would show in the count as well as in the bytes.
        const QByteArray other = readFile(makeDatabase(dir.path(), QStringLiteral("other.db"), 300));

        QByteArray archive;
        switch (kind) {
        // It starts with the signature of a zip entry, so looking at the first four bytes is not
        // enough to refuse it.
        case 0: archive = "PK\x03\x04 this is not really a zip"; break;
        case 1: archive = zipEntries({{QStringLiteral("other.txt"), "x"}}); break;
        // The outer entry has the right name, but the zip inside it holds x.bin where data.bin is
        // expected.
        case 2: archive = zipEntries({{QStringLiteral("Bak_vault.kolvane"), zipEntries({{QStringLiteral("x.bin"), "x"}})}}); break;
        // A sound database under another pair. Counter mode turns out bytes for any key, so the
        // refusal has to come from the padding or from checks on the result.
        case 3: archive = BackupService::buildArchive(other, {QByteArray(32, 'k'), QByteArray(16, 'i')}); break;
        case 4: {
            // Encrypted with the right pair, so decryption and padding succeed and the content
            // itself must be found not to be a database.
            const QByteArray garbage = BackupCipher::encrypt(QByteArray(4096, 'g'), kKeys.key, kKeys.iv);
            archive = zipEntries({{QStringLiteral("Bak_vault.kolvane"), zipEntries({{QStringLiteral("data.bin"), garbage}})}});
            break;
        }
        case 5: {
            // Bytes 4104 to 4295 are overwritten, inside the second page of 4096. The file still
            // begins like a database, so the damage shows only when its pages are examined.
            QByteArray damaged = other;
            // Scribble over the second page (a b-tree page), keeping the header sound.
            for (int i = 4096 + 8; i < 4096 + 200; ++i)
                damaged[i] = char(0x5a);
            const QByteArray enc = BackupCipher::encrypt(damaged, kKeys.key, kKeys.iv);
            archive = zipEntries({{QStringLiteral("Bak_vault.kolvane"), zipEntries({{QStringLiteral("data.bin"), enc}})}});
            break;
        }
        // The archive is sound; the refusal comes from the empty BackupKeys passed to the restore
        // below.
        case 6: archive = BackupService::buildArchive(other, kKeys); break;
        }
        const QString archivePath = dir.path() + QStringLiteral("/in.zip");
        writeFile(archivePath, archive);

        QCOMPARE(db.run([](SqlConnection &c) { return c.scalar(QStringLiteral("SELECT COUNT(*) FROM t")).toInt(); }).result(), 20);
        QString error;
        try {
            // waitForFinished rethrows what the restore threw. Only AppError is caught, so an
            // exception of another type fails the test.
            BackupService::restoreFromBackup(db, archivePath, kind == 6 ? BackupKeys{} : kKeys).waitForFinished();
        } catch (const AppError &e) {
            error = e.message();
        }
        // Checked first because an empty error means that the restore went through.
        QVERIFY2(!error.isEmpty(), "the restore must fail");
        QVERIFY2(error.contains(message), qPrintable(error));
        QCOMPARE(readFile(dbPath), before);
        // The same query as before the attempt: it shows that the connection was kept open or
        // opened again.
        QCOMPARE(db.run([](SqlConnection &c) { return c.scalar(QStringLiteral("SELECT COUNT(*) FROM t")).toInt(); }).result(), 20);
    }

    // Each row is the text of a configuration file, built from one common line plus the key lines
    // under test. The row without a message is the pair that must pass.
    void keyPairChecks_data()
    {
        QTest::addColumn<QByteArray>("env");
        QTest::addColumn<QString>("message");
        const QByteArray url("SUPABASE_URL=https://x.test\n");
        QTest::newRow("sound pair") << url + "BACKUP_KEY=0123456789abcdef0123456789ABCDEF\nBACKUP_IV=fedcba9876543210\n" << QString();
        QTest::newRow("neither") << url << QStringLiteral("BACKUP_KEY and BACKUP_IV are missing");
        QTest::newRow("no key") << url + "BACKUP_IV=fedcba9876543210\n" << QStringLiteral("BACKUP_KEY is missing");
        QTest::newRow("no vector") << url + "BACKUP_KEY=0123456789abcdef0123456789ABCDEF\n" << QStringLiteral("BACKUP_IV is missing");
        QTest::newRow("key too short") << url + "BACKUP_KEY=0123456789abcdef\nBACKUP_IV=fedcba9876543210\n"
                                       << QStringLiteral("BACKUP_KEY in the program's configuration (.env) must be 32");
        QTest::newRow("vector too long") << url + "BACKUP_KEY=0123456789abcdef0123456789ABCDEF\nBACKUP_IV=fedcba9876543210x\n"
                                         << QStringLiteral("BACKUP_IV in the program's configuration (.env) must be 16");
        // 31 characters but 32 bytes in UTF-8: the cipher takes bytes, so it is refused by name.
        QTest::newRow("key not ASCII") << url + "BACKUP_KEY=0123456789abcdef0123456789ABCD\xc3\xa9\nBACKUP_IV=fedcba9876543210\n"
                                       << QStringLiteral("must be 32 ASCII characters");
    }
    void keyPairChecks()
    {
        QFETCH(QByteArray, env);
        QFETCH(QString, message);
        // Outside the try block on purpose of the check: reading a bad pair must not throw, and
        // only check() may refuse it.
        const BackupKeys keys = BackupKeys::fromConfig(CloudConfig::parse(env));
        QString error;
        try {
            keys.check();
        } catch (const AppError &e) {
            error = e.message();
        }
        // The sound pair needs an exact comparison, since contains() with an empty text would
        // accept whatever error came.
        if (message.isEmpty())
            QCOMPARE(error, QString());
        else
            QVERIFY2(error.contains(message), qPrintable(error));
    }

    // Without a pair the console names what is missing and no archive (not even its folder) is written.
    void backupWithoutKeyPair()
    {
        QTemporaryDir dir;
        const QString dbPath = makeDatabase(dir.path(), QStringLiteral("kolvane.db"), 3);
        DatabaseHelper db(dbPath);
        db.setFirstOpenJobsEnabled(false);
        db.open().waitForFinished();
        const QString media = dir.path() + QStringLiteral("/media");

        BackupController controller;
        controller.setDatabase(&db);
        controller.setMediaRootProvider([&] { return media; });
        controller.setSchoolCodeProvider([] { return QtFuture::makeReadyFuture(QStringLiteral("Badr_qkldie_10")); });
        // The key is good and only the vector is empty, so the message must name BACKUP_IV alone.
        controller.setKeysProvider([] { return BackupKeys{QByteArray("0123456789abcdef0123456789ABCDEF"), QByteArray()}; });
        QSignalSpy finished(&controller, &BackupController::backupFinished);
        controller.runManualBackup();
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(finished.at(0).at(0).toBool(), false);
        QVERIFY(!controller.isBackingUp());
        QCOMPARE(controller.failureMessage(), QStringLiteral("Backup Protocol Failed: No backup key is configured: BACKUP_IV is "
                                                             "missing from the program's configuration (.env)."));
        QVERIFY(controller.lastBackupPath().isEmpty());

        // The service itself refuses as well, for callers other than the console.
        QVERIFY_THROWS_EXCEPTION(AppError, BackupService::generateBackup(db, media, QStringLiteral("x"), {}).waitForFinished());
        // Neither attempt may have created the media folder, so the pair has to be checked before
        // any folder is made.
        QVERIFY(!QFileInfo::exists(media));

        // A later failure of another kind shows the plain text again.
        controller.setKeysProvider([] { return kKeys; });
        // dbPath is a regular file, so no folder can be created beneath it and the backup fails
        // with a good pair.
        controller.setMediaRootProvider([&] { return dbPath + QStringLiteral("/under-a-file"); });
        controller.runManualBackup();
        QTRY_COMPARE(finished.size(), 2);
        // Compared for equality, so nothing of the earlier message about the missing vector may
        // remain.
        QCOMPARE(controller.failureMessage(), BackupController::failureText());
    }

    // Another connection (another program on the same folder, the sqlite3
    // shell) writes in a loop while backups are taken: every archive opens
    // back to a sound database holding whole transactions only.
    void backupWhileAnotherConnectionWrites()
    {
        QTemporaryDir dir;
        const QString dbPath = dir.filePath(QStringLiteral("kolvane.db"));
        {
            // The inner block closes this connection before the helper and the writer open theirs.
            // Table n holds a single row, the count of transactions.
            SqlConnection c(dbPath);
            c.execScript(QStringLiteral("CREATE TABLE a (id INTEGER PRIMARY KEY, blob BLOB);"
                                        "CREATE TABLE b (id INTEGER PRIMARY KEY, blob BLOB);"
                                        "CREATE TABLE n (done INTEGER); INSERT INTO n VALUES (0);"));
        }
        DatabaseHelper db(dbPath);
        db.setFirstOpenJobsEnabled(false);
        db.open().waitForFinished();

        // Each transaction adds a row to both tables, drops their oldest
        // beyond 40 (so pages are freed and reused) and counts itself.
        constexpr int kMaxWrites = 100000;
        // Both are touched by the writer and by the test thread, hence atomic.
        std::atomic<int> written{0};
        std::atomic<bool> stop{false};
        const auto writeInLoop = [&] {
            // The writer has its own connection, made on its own thread, so it competes with the
            // backup through the file and not through db.
            SqlConnection c(dbPath);
            // Without waiting for the disk at each commit the writer gets through many more
            // transactions while a backup runs.
            c.execScript(QStringLiteral("PRAGMA synchronous = OFF"));
            for (int i = 1; i <= kMaxWrites && !stop; ++i) {
                // IMMEDIATE takes the write lock at the start. The row in b reuses the id just
                // given in a, so the two tables stay paired. After transaction 41 the highest id
                // is 41 and id 1 is dropped, which leaves 40 rows, and the count in n equals the
                // highest id.
                c.execScript(QStringLiteral(
                    "BEGIN IMMEDIATE;"
                    "INSERT INTO a (blob) VALUES (randomblob(3000));"
                    "INSERT INTO b (id, blob) VALUES (last_insert_rowid(), randomblob(1500));"
                    "DELETE FROM a WHERE id <= (SELECT MAX(id) FROM a) - 40;"
                    "DELETE FROM b WHERE id <= (SELECT MAX(id) FROM b) - 40;"
                    "UPDATE n SET done = done + 1;"
                    "COMMIT;"));
                // Set after COMMIT, so it counts only transactions that are complete.
                written = i;
            }
        };
        QString writerError;
        std::thread writer([&] {
            try {
                writeInLoop();
            } catch (const std::exception &e) {
                writerError = QString::fromUtf8(e.what());
            }
        });
        // May be called twice: the second time the thread is no longer joinable and nothing
        // happens.
        const auto stopWriter = [&] {
            stop = true;
            if (writer.joinable())
                writer.join();
        };
        // A failed check returns early, and destroying a thread that is still joinable ends the
        // program. The guard is declared after writer, so it runs before writer is destroyed.
        const auto stopOnReturn = qScopeGuard(stopWriter);

        const QString media = dir.filePath(QStringLiteral("media"));
        constexpr int kBackups = 12;
        for (int taken = 0; taken < kBackups; ++taken) {
            const int before = written;
            QTRY_VERIFY(written > before); // the writer is at work between any two backups
            // Backups taken on the same day share one file name, so each archive is read back
            // before the next round replaces it.
            const QString path =
                BackupService::generateBackup(db, media, QStringLiteral("Badr_qkldie_10"), kKeys).result();
            QByteArray database;
            try {
                database = BackupService::openArchive(readFile(path), kKeys); // integrity_check inside
            } catch (const AppError &e) {
                QFAIL(qPrintable(e.message()));
            }
            const QString copy = dir.filePath(QStringLiteral("copy-%1.db").arg(taken));
            writeFile(copy, database);
            SqlConnection c(copy);
            const int done = c.scalar(QStringLiteral("SELECT done FROM n")).toInt();
            QVERIFY(done > 0);
            // Both numbers change in the same transaction, so a difference would mean that the
            // copy caught half of one.
            QCOMPARE(c.scalar(QStringLiteral("SELECT MAX(id) FROM a")).toInt(), done);
            // Every row of a must find its partner in b; a page copied from another moment would
            // break the pairing.
            QCOMPARE(c.scalar(QStringLiteral("SELECT COUNT(*) FROM a JOIN b USING (id)")).toInt(),
                     c.scalar(QStringLiteral("SELECT COUNT(*) FROM a")).toInt());
            // With 3 transactions done there are 3 rows; with 57 done, the 40 newest.
            QCOMPARE(c.scalar(QStringLiteral("SELECT COUNT(*) FROM b")).toInt(), qMin(done, 40));
        }
        // The join comes first: only then may writerError be read without a lock.
        stopWriter();
        QVERIFY2(writerError.isEmpty(), qPrintable(writerError));
    }

    // A database that fails its integrity check is not archived: the day's
    // earlier archive stays as it was and the bar says why.
    void failedCheckKeepsTheEarlierArchive()
    {
        QTemporaryDir dir;
        const QString dbPath = makeDatabase(dir.path(), QStringLiteral("kolvane.db"), 300);
        DatabaseHelper db(dbPath);
        db.setFirstOpenJobsEnabled(false);
        db.open().waitForFinished();
        // The root page is looked up in the schema, so the damage below hits the table wherever
        // SQLite has put it.
        const int root = db.run([](SqlConnection &c) {
                               return c.scalar(QStringLiteral("SELECT rootpage FROM sqlite_schema WHERE name = 't'"));
                           })
                             .result()
                             .toInt();
        BackupController controller;
        controller.setDatabase(&db);
        controller.setKeysProvider([] { return kKeys; });
        controller.setMediaRootProvider([&] { return dir.path() + QStringLiteral("/media"); });
        controller.setSchoolCodeProvider([] { return QtFuture::makeReadyFuture(QStringLiteral("Badr_qkldie_10")); });
        // Both backups must aim at the same file name; across midnight the second would get a name
        // of its own and the earlier archive would prove nothing.
        Clock::setOverride([] { return Clock::TimePoint(std::chrono::seconds(1736683200)); });
        QSignalSpy finished(&controller, &BackupController::backupFinished);
        controller.runManualBackup();
        QTRY_COMPARE(finished.size(), 1);
        QVERIFY(finished.at(0).at(0).toBool());
        const QString archive = controller.lastBackupPath();
        // The first backup has to succeed, since its bytes are the reference for the check at the
        // end.
        const QByteArray earlier = readFile(archive);

        // Scribble over the table's root page and count a change in the
        // header, so the connection reads the file again.
        {
            QFile file(dbPath);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QByteArray bytes = file.readAll();
            const int pageSize = 4096;
            // SQLite numbers its pages from 1, so root page 2 starts at byte 4096 and bytes 4104
            // to 4295 are overwritten. The first 8 bytes of the page stay as they were.
            for (int i = (root - 1) * pageSize + 8; i < (root - 1) * pageSize + 200; ++i)
                bytes[i] = char(0x5a);
            // Bytes 24 to 27 of the header hold the file change counter with the highest byte
            // first, so 27 is the lowest. A connection compares the counter before it trusts its
            // cached pages.
            bytes[27] = char(bytes[27] + 1);
            QVERIFY(file.seek(0));
            QCOMPARE(file.write(bytes), bytes.size());
        }

        controller.runManualBackup();
        QTRY_COMPARE(finished.size(), 2);
        QCOMPARE(finished.at(1).at(0).toBool(), false);
        // Only the beginning is compared: the plain failure text, then the note that the earlier
        // archive was kept. What follows may vary.
        QVERIFY2(controller.failureMessage().startsWith(BackupController::failureText() + QStringLiteral(": ")
                                                        + BackupService::earlierKeptText()),
                 qPrintable(controller.failureMessage()));
        QCOMPARE(readFile(archive), earlier);
        // One file in the folder also means that the failed attempt left no partial archive
        // behind.
        QCOMPARE(QDir(dir.path() + QStringLiteral("/media/backups/database")).entryList(QDir::Files).size(), 1);
    }

    // An archive written by an earlier version of the program, with its own
    // zip library, restores the database it holds byte for byte.
    void earlierArchiveRestoresUnchanged()
    {
        const QString fixture =
            qEnvironmentVariable("KOLVANE_SOURCE_DIR") + QStringLiteral("/tests/data/backup/BAK_BAD_earlier.zip");
        // The path is the message, so a wrong or unset KOLVANE_SOURCE_DIR can be seen from the
        // failure.
        QVERIFY2(QFileInfo::exists(fixture), qPrintable(fixture));
        QTemporaryDir dir;
        const QString dbPath = makeDatabase(dir.path(), QStringLiteral("kolvane.db"), 2);
        DatabaseHelper db(dbPath);
        db.setFirstOpenJobsEnabled(false);
        db.open().waitForFinished();
        QCOMPARE(BackupService::checkRestore(db, fixture, kKeys).result().archived.name, QString());

        BackupService::restoreFromBackup(db, fixture, kKeys).waitForFinished();
        // Hashing the whole file would show even one changed header byte, which a comparison of
        // rows would miss.
        QCOMPARE(QCryptographicHash::hash(readFile(dbPath), QCryptographicHash::Sha256).toHex(),
                 QByteArray(kEarlierDatabaseSha256));
        const QStringList rows = rowsOf(dbPath);
        QCOMPARE(rows.size(), 40);
        // rowsOf sorts by number, so id 39 is last; in text order it would be 9.
        QCOMPARE(rows.last(), QStringLiteral("39=नमस्ते 39"));
    }

    // Two installations with their own data folders and the same packaged
    // configuration: one's archive restores into the other row for row; an
    // archive made with another pair is refused and changes nothing.
    void archiveMovesBetweenInstallations()
    {
        // Checked first, because without a usable packaged pair the backup below would fail for a
        // reason this test is not about.
        QVERIFY_THROWS_NO_EXCEPTION(BackupKeys::packaged().check()); // the build packages a pair
        QTemporaryDir first;
        QTemporaryDir second;
        const QString firstDb = makeDatabase(first.path(), QStringLiteral("kolvane.db"), 120);
        const QString secondDb = makeDatabase(second.path(), QStringLiteral("kolvane.db"), 4);
        DatabaseHelper writer(firstDb);
        writer.setFirstOpenJobsEnabled(false);
        writer.open().waitForFinished();
        DatabaseHelper reader(secondDb);
        reader.setFirstOpenJobsEnabled(false);
        reader.open().waitForFinished();

        BackupController controller; // keys from the packaged configuration
        controller.setDatabase(&writer);
        controller.setMediaRootProvider([&] { return first.path() + QStringLiteral("/media"); });
        controller.setSchoolCodeProvider([] { return QtFuture::makeReadyFuture(QStringLiteral("Badr_qkldie_10")); });
        QSignalSpy finished(&controller, &BackupController::backupFinished);
        controller.runManualBackup();
        QTRY_COMPARE(finished.size(), 1);
        QVERIFY(finished.at(0).at(0).toBool());
        // The clock runs freely here, so the path is taken from the controller instead of being
        // built from a fixed date.
        const QString archive = controller.lastBackupPath();

        // Another school's pair: refused, the second database untouched.
        const QByteArray before = readFile(secondDb);
        // 32 and 16 characters, so the pair has the right form and the refusal must come from
        // trying it on the archive.
        const BackupKeys otherPair{QByteArray("ZYXWVUTSRQPONMLKJIHGFEDCBA012345"), QByteArray("0011223344556677")};
        QVERIFY_THROWS_EXCEPTION(AppError, BackupService::restoreFromBackup(reader, archive, otherPair).waitForFinished());
        QCOMPARE(readFile(secondDb), before);

        // The pair is read again from the packaged configuration, as a second installation would
        // do, instead of being handed over from the first.
        BackupService::restoreFromBackup(reader, archive, BackupKeys::packaged()).waitForFinished();
        QCOMPARE(rowsOf(secondDb), rowsOf(firstDb));
        // The reader began with 4 rows, so 120 shows that its content was replaced and not added
        // to.
        QCOMPARE(rowsOf(secondDb).size(), 120);
    }
};

KOLVANE_TEST_MAIN(TestBackup)
#include "tst_backup.moc"

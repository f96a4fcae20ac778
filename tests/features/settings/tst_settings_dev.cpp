#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QTemporaryDir>
#include <QTest>

#include "SettingsFixture.h"
#include "common/CloudStandin.h"
#include "common/TestDatabase.h"
#include "common/TestMain.h"
#include "core/database/RecordConventions.h"
#include "core/utils/AppError.h"
#include "core/utils/XlsxReader.h"
#include "features/settings/utils/dev/BackupSnapshots.h"
#include "features/settings/utils/dev/DatabaseInspector.h"
#include "features/settings/utils/dev/MediaRepair.h"

using namespace SettingsFixture;

namespace {

// The quote and the blank make this name wrong in SQL unless it is quoted with the inner quote
// doubled, and neither may reach a file name.
const QString kWeird = QStringLiteral("we\"ird name");

// Creates the folders first, since opening a file for writing does not make them. An existing file
// is replaced.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A file's time can be set only while it is open. ReadWrite keeps the content, where WriteOnly
// alone would empty the file.
void touch(const QString &path, const QDateTime &when)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(when, QFileDevice::FileModificationTime));
}

} // namespace

class TestSettingsDev : public QObject {
    Q_OBJECT

private slots:
    void inspectorListsAndReadsTablesByTheirOwnNames()
    {
        TestDatabase db;
        // Inside a quoted SQL name a doubled quote stands for one, so this table is the one kWeird
        // names.
        db.exec(QStringLiteral("CREATE TABLE \"we\"\"ird name\" (a TEXT, \"b c\" INTEGER)"));
        db.exec(QStringLiteral("INSERT INTO \"we\"\"ird name\" VALUES ('x', NULL), (NULL, 7)"));
        db.exec(QStringLiteral("CREATE TABLE androidXmeta (k TEXT)"));
        db.exec(QStringLiteral("CREATE TABLE android_metadata (k TEXT)"));

        const QStringList names = db.run([](SqlConnection &c) { return DatabaseInspector::tableNames(c); });
        QVERIFY(names.contains(kWeird));
        QVERIFY(names.contains(QStringLiteral("students")));
        QVERIFY(!names.contains(QStringLiteral("androidXmeta"))); // "_" matches any one character
        QVERIFY(!names.contains(QStringLiteral("android_metadata")));
        for (const QString &name : names)
            QVERIFY2(!name.startsWith(QStringLiteral("sqlite_")), qPrintable(name));

        const auto rows = db.run([](SqlConnection &c) { return DatabaseInspector::readTable(c, kWeird); });
        QCOMPARE(rows.columns, (QStringList{QStringLiteral("a"), QStringLiteral("b c")}));
        QCOMPARE(rows.rows.size(), 2);
        // Null is shown in two ways: "-" on the page and "null" in the workbook. The rows come
        // back as inserted, so row 0 has its null in the second column and row 1 in the first.
        QCOMPARE(DatabaseInspector::viewText(rows.rows[0][1]), QStringLiteral("-"));
        QCOMPARE(DatabaseInspector::workbookText(rows.rows[1][0]), QStringLiteral("null"));
        QCOMPARE(DatabaseInspector::viewText(rows.rows[1][1]), QStringLiteral("7"));

        // A name off the file's own list is refused, however it is spelt.
        for (const QString &bad : {QStringLiteral("students; DROP TABLE users"), QStringLiteral("androidXmeta"),
                                   QStringLiteral("sqlite_master")}) {
            // Only an AppError counts as a refusal. An error of another type, such as one from
            // running the name as SQL, is not caught here and fails the test.
            bool refused = false;
            try {
                db.run([bad](SqlConnection &c) { return DatabaseInspector::readTable(c, bad); });
            } catch (const AppError &) {
                refused = true;
            }
            QVERIFY2(refused, qPrintable(bad));
        }
        QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM users")).toInt(), 0); // still there
    }

    void inspectorNeverReadsSecrets()
    {
        TestDatabase db;
        addUser(db, QStringLiteral("u1"), QStringLiteral("ram"), QStringLiteral("admin"));
        // addUser() leaves this column unset. It needs a value here, or the search for it in the
        // rows below would prove nothing.
        db.exec(QStringLiteral("UPDATE users SET password_hash = '$2b$10$secret'"));
        const auto rows = db.run([](SqlConnection &c) { return DatabaseInspector::readTable(c, QStringLiteral("users")); });
        QVERIFY(rows.columns.contains(QStringLiteral("username")));
        QVERIFY(!rows.columns.contains(QStringLiteral("password_hash")));
        // The values are checked apart from the column names, because a column dropped from the
        // heading alone would still carry its text in the rows.
        for (const QVariant &value : rows.rows.first())
            QVERIFY(!value.toString().contains(QStringLiteral("secret")));

        QTemporaryDir base;
        const QString path = DatabaseInspector::exportWorkbook(rows, QStringLiteral("users"), base.path(), 1);
        // Goes through every line of the sheet, heading included, so neither the column name nor
        // its value may turn up in the file.
        for (const QVariantList &line : XlsxReader::readFirstSheet(path).rows) {
            for (const QVariant &cell : line)
                QVERIFY(!cell.toString().contains(QStringLiteral("password")) && !cell.toString().contains(QStringLiteral("secret")));
        }
    }

    // Letters, digits, "_" and "-" stay and each other character becomes one "_", dots and slashes
    // too. In "../../x" six characters stand before the x, which gives six underscores and no way
    // out of the folder.
    void workbookNameStaysInTheExportsFolder_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("fileName");
        QTest::newRow("quote and blank") << kWeird << QStringLiteral("we_ird_name_42.xlsx");
        QTest::newRow("climbing") << QStringLiteral("../../x") << QStringLiteral("______x_42.xlsx");
        QTest::newRow("backslash and colon") << QStringLiteral("C:\\t") << QStringLiteral("C__t_42.xlsx");
        QTest::newRow("plain") << QStringLiteral("marks_entry-2") << QStringLiteral("marks_entry-2_42.xlsx");
    }

    void workbookNameStaysInTheExportsFolder()
    {
        QFETCH(QString, table);
        QFETCH(QString, fileName);
        QCOMPARE(DatabaseInspector::exportFileName(table, 42), fileName);
    }

    // Exports two rows and reads them back. The heading makes a third line, so the data starts at
    // index 1.
    void workbookHoldsTextCellsAndNull()
    {
        QTemporaryDir base;
        DatabaseInspector::TableRows data{{QStringLiteral("a"), QStringLiteral("b")},
                                          {{QVariant(), QStringLiteral("0981")}, {1.5, QStringLiteral("x")}}};
        const QString path = DatabaseInspector::exportWorkbook(data, kWeird, base.path(), 7);
        QCOMPARE(QFileInfo(path).absolutePath(), QDir(base.filePath(QStringLiteral("exports"))).absolutePath());
        const auto sheet = XlsxReader::readFirstSheet(path);
        QCOMPARE(sheet.rows.size(), 3);
        QCOMPARE(sheet.rows[1][0].toString(), QStringLiteral("null"));
        // The cell must hold text. Stored as a number, 0981 would come back as 981 and a phone
        // number would lose its first digit.
        QCOMPARE(sheet.rows[1][1], QVariant(QStringLiteral("0981")));

        // An exports folder that cannot be made is an error, not silence.
        const QString blocked = base.filePath(QStringLiteral("blocked"));
        // A plain file already has the name "exports", so the folder cannot be created there.
        writeFile(blocked + QStringLiteral("/exports"), "a file where the folder belongs");
        QVERIFY_THROWS_EXCEPTION(AppError, DatabaseInspector::exportWorkbook(data, kWeird, blocked, 8));
    }

    // The module is the name of the folder that directly holds the file, however deep: "er" for
    // staff/deep/er, and "backups" for a file at the top. The .zip and the .BAK file must be left
    // out, since the ending is matched with its case.
    void snapshotsListedNewestFirstAtAnyDepth()
    {
        QTemporaryDir root;
        const QString backups = root.filePath(QStringLiteral("backups"));
        const QDateTime now = QDateTime::currentDateTime();
        writeFile(backups + QStringLiteral("/students/pre_import_1.bak"), "YQ==");
        writeFile(backups + QStringLiteral("/staff/deep/er/pre_import_2.bak"), "YQ==");
        writeFile(backups + QStringLiteral("/other.bak"), "YQ==");
        writeFile(backups + QStringLiteral("/database/BAK_TES_01012026.zip"), "zip");
        writeFile(backups + QStringLiteral("/students/notes.BAK"), "case as written");
        // Files written one after another could share a time, so each gets its own: 10, 100 and
        // 300 seconds back. That order, newest first, differs from both the order of writing and
        // the alphabet.
        touch(backups + QStringLiteral("/students/pre_import_1.bak"), now.addSecs(-300));
        touch(backups + QStringLiteral("/staff/deep/er/pre_import_2.bak"), now.addSecs(-10));
        touch(backups + QStringLiteral("/other.bak"), now.addSecs(-100));

        const auto entries = BackupSnapshots::list(root.path());
        QStringList names;
        for (const auto &entry : entries)
            names << entry.module + QLatin1Char('/') + entry.fileName;
        QCOMPARE(names, (QStringList{QStringLiteral("er/pre_import_2.bak"), QStringLiteral("backups/other.bak"),
                                     QStringLiteral("students/pre_import_1.bak")}));
        // The file has 4 bytes, and 4 / 1024 rounds to 0.0.
        QCOMPARE(BackupSnapshots::describe(entries.last()), QStringLiteral("STUDENTS • 0.0 KB"));
        // A folder that does not exist gives an empty list, not an error.
        QVERIFY(BackupSnapshots::list(root.filePath(QStringLiteral("nowhere"))).isEmpty());
    }

    // rowCount includes the heading, and a line end after the last row adds no further one. An
    // empty error means that decoding must succeed; otherwise the message must contain that word.
    void snapshotDecodes_data()
    {
        QTest::addColumn<QByteArray>("fileBytes");
        QTest::addColumn<int>("rowCount");
        QTest::addColumn<QString>("checkCell");
        QTest::addColumn<QString>("error");
        const QByteArray nepali = QStringLiteral("name,phone\r\nराम बहादुर,0981234567\r\n").toUtf8();
        QTest::newRow("devanagari and leading zero") << nepali.toBase64() << 2 << QStringLiteral("राम बहादुर|0981234567")
                                                     << QString();
        QTest::newRow("header only") << QByteArray("name,phone").toBase64() << 1 << QString() << QString();
        QTest::newRow("not base64") << QByteArray("this is *not* base64!") << 0 << QString()
                                    << QStringLiteral("Base64");
        // The Base64 is valid here, so the failure has to come from the second step: the bytes FF
        // and FE never occur in UTF-8.
        QTest::newRow("not utf-8") << QByteArray("a,b\r\n\xff\xfe,c").toBase64() << 0 << QString()
                                   << QStringLiteral("UTF-8");
    }

    void snapshotDecodes()
    {
        QFETCH(QByteArray, fileBytes);
        QFETCH(int, rowCount);
        QFETCH(QString, checkCell);
        QFETCH(QString, error);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("pre_import_1.bak"));
        writeFile(path, fileBytes);
        try {
            const auto snapshot = BackupSnapshots::decode(path);
            // Reached only when decode() did not throw, so a row that expects an error fails here.
            QVERIFY2(error.isEmpty(), "decoding should have failed");
            QCOMPARE(snapshot.rows.size(), rowCount);
            if (!checkCell.isEmpty())
                QCOMPARE(snapshot.rows[1].join(QLatin1Char('|')), checkCell);
            // Encoding the text again must give the file's bytes, so the line ends and the
            // Devanagari letters went through unchanged.
            QCOMPARE(snapshot.csvText.toUtf8().toBase64(), fileBytes);
        } catch (const AppError &e) {
            QVERIFY2(!error.isEmpty() && e.message().contains(error), qPrintable(e.message()));
        }
    }

    // What counts is the part after the last slash or backslash. It is refused, as an empty name,
    // when it is empty, "." or "..", or contains a colon. So a full Windows path still gives
    // a.dat, since its colon stands in an earlier part, while "C:" and "a.dat:evil" give nothing.
    void repairRefusesValuesThatLeaveTheFolder_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("name");
        QTest::newRow("bare") << QStringLiteral("1a2b3c4d_profiles.dat") << QStringLiteral("1a2b3c4d_profiles.dat");
        QTest::newRow("windows full path") << QStringLiteral("C:\\Users\\Public\\KolvaneApp\\profiles\\a.dat")
                                           << QStringLiteral("a.dat");
        QTest::newRow("climbing") << QStringLiteral("../../x") << QStringLiteral("x");
        QTest::newRow("absolute") << QStringLiteral("/etc/x") << QStringLiteral("x");
        QTest::newRow("dot dot") << QStringLiteral("a/..") << QString();
        QTest::newRow("dot") << QStringLiteral(".") << QString();
        QTest::newRow("drive only") << QStringLiteral("C:") << QString();
        QTest::newRow("stream") << QStringLiteral("a.dat:evil") << QString();
        QTest::newRow("trailing slash") << QStringLiteral("profiles/") << QString();
    }

    void repairRefusesValuesThatLeaveTheFolder()
    {
        QFETCH(QString, stored);
        QFETCH(QString, name);
        QCOMPARE(MediaRepair::safeFileName(stored), name);
    }

    // The bucket of the stand-in holds every file; locally some are missing.
    void repairFetchesOnlyMissingFilesFromTheCloud()
    {
        CloudStandin standin;
        QVERIFY2(standin.start(), qPrintable(standin.errorString()));
        CloudClient cloud(standin.clientOptions(), nullptr);
        auto signIn = cloud.signInWithPassword(CloudStandin::seedEmail(), CloudStandin::seedPassword());
        QVERIFY(waitFor(signIn));
        // waitFor() only tells that the future ended. This call throws the error of a failed
        // sign-in, so the test stops here and not at a later upload.
        signIn.waitForFinished();

        TestDatabase db;
        const QString key = RecordConventions::kSchoolKey;
        db.exec(QStringLiteral("UPDATE schools SET logo_path = 'Badr_qkl_school.dat'"));
        // s1 has one file in place and one missing. s2 is marked deleted and still gets its photo
        // back. The paths of s3 point outside the folder, so only their last part may be used.
        db.exec(QStringLiteral("INSERT INTO students (id, school_id, first_name, photo_path, dob_doc_path, is_deleted) "
                               "VALUES ('s1', ?, 'Ram', 'here.dat', 'gone_doc.dat', 0), "
                               "('s2', ?, 'Sita', 'C:\\old\\profiles\\gone.dat', NULL, 1), "
                               "('s3', ?, 'Hari', '../../escape.dat', '/etc/abs.dat', 0)"),
                {key, key, key});
        // The document value ".." has no usable file name. It must be counted as failed without
        // any request to the cloud.
        db.exec(QStringLiteral("INSERT INTO staff (id, school_id, first_name, photo_path, doc_path) "
                               "VALUES ('t1', ?, 'Gita', 'staff_gone.dat', '..')"),
                {key});

        QTemporaryDir media;
        writeFile(media.filePath(QStringLiteral("profiles/here.dat")), "local, even if damaged");
        // here.dat has to stay first, because the expected requests are built from this list
        // without its first entry.
        const QStringList uploaded = {QStringLiteral("/profiles/here.dat"), QStringLiteral("/documents/gone_doc.dat"),
                                      QStringLiteral("/profiles/gone.dat"), QStringLiteral("/profiles/escape.dat"),
                                      QStringLiteral("/documents/abs.dat"), QStringLiteral("/staff_photos/staff_gone.dat"),
                                      QStringLiteral("/school/Badr_qkl_school.dat")};
        for (const QString &path : uploaded) {
            // Each file's content names its own path, so a restored file shows which key it was
            // fetched from.
            auto upload = cloud.upload(key + path, (QStringLiteral("cloud ") + path).toUtf8());
            QVERIFY(waitFor(upload));
            upload.waitForFinished();
        }

        QStringList asked;
        QMutex mutex;
        // The repair may call this from another thread, so the list is filled under a lock. The
        // lock ends before the download, as result() blocks until it is done, and throws if it
        // failed.
        auto fetch = [&cloud, &asked, &mutex](const QString &k) {
            {
                QMutexLocker lock(&mutex);
                asked << k;
            }
            return cloud.download(k).result();
        };
        auto run = MediaRepair::run(db.helper(), media.path(), fetch);
        QVERIFY(waitFor(run));
        const MediaRepair::Result result = run.result();
        // Seven files were uploaded and here.dat is already on disk, which leaves six.
        QCOMPARE(result.restored, 6);
        QCOMPARE(result.failed, 1); // the staff document ".."
        // Both lists are sorted because the order of the requests is not part of the rule. A
        // repeated request would still show as an extra entry.
        asked.sort();
        QStringList expected;
        for (const QString &path : uploaded.mid(1))
            expected << key + path;
        expected.sort();
        QCOMPARE(asked, expected);
        // The local text has 22 bytes and the cloud copy 24, so the size alone tells that the file
        // was not replaced.
        QCOMPARE(QFile(media.filePath(QStringLiteral("profiles/here.dat"))).size(), qint64(22)); // untouched
        QFile restored(media.filePath(QStringLiteral("school/Badr_qkl_school.dat")));
        QVERIFY(restored.open(QIODevice::ReadOnly));
        QCOMPARE(restored.readAll(), QByteArray("cloud /school/Badr_qkl_school.dat"));
        QVERIFY(QFile::exists(media.filePath(QStringLiteral("profiles/escape.dat"))));
        // Nothing was written beside or above the media folder.
        QDir parent(QFileInfo(media.path()).absolutePath());
        // Joined as it stands to the profiles folder, "../../escape.dat" would end up right here,
        // beside the media folder.
        QVERIFY(!parent.exists(QStringLiteral("escape.dat")));
        QVERIFY(!QFile::exists(media.filePath(QStringLiteral("../escape.dat"))));

        // A second run finds nothing missing.
        auto again = MediaRepair::run(db.helper(), media.path(), fetch);
        QVERIFY(waitFor(again));
        QCOMPARE(again.result().restored, 0);
        // The one failure is the ".." value again: it can never be fetched, so each run counts it.
        QCOMPARE(MediaRepair::summary(again.result()), QStringLiteral("Repair complete! Restored 0 missing files. 1 could not be fetched."));

        // With the cloud gone, every missing file counts as not fetched.
        standin.stop();
        // With an empty folder here.dat is missing too. After the two deletions that leaves both
        // files of s1 and the school logo, which makes three.
        QTemporaryDir empty;
        db.exec(QStringLiteral("DELETE FROM staff"));
        db.exec(QStringLiteral("DELETE FROM students WHERE id IN ('s2', 's3')"));
        auto offline = MediaRepair::run(db.helper(), empty.path(), fetch);
        QVERIFY(waitFor(offline));
        // result() would throw if the run itself had failed, so this also shows that failed
        // downloads are counted and do not end the repair.
        QCOMPARE(MediaRepair::summary(offline.result()),
                 QStringLiteral("Repair complete! Restored 0 missing files. 3 could not be fetched."));
    }
};

KOLVANE_TEST_MAIN(TestSettingsDev)
#include "tst_settings_dev.moc"

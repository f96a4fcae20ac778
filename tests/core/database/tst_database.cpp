/*
 * Runs the database layer against real SQLite files in a temporary folder. A test usually opens a
 * DatabaseHelper, hands lambdas to its worker thread through run() or transaction(), and checks on
 * its own thread what the returned future carries. Tests about existing files open the same path
 * twice, with the first helper ended by an inner scope. A message handler copies the log lines
 * into one shared list, so a test empties that list with takeLog() before the step whose lines it
 * checks. The jobs that follow a first opening are switched off except in the test that checks
 * them, and this has to be done before the first job, which opens the file.
 */
#include <algorithm>
#include <ctime>
#include <mutex>
#include <thread>

#include <sqlite3.h>

#include <QFile>
#include <QResource>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>
#include <QtConcurrent>

#include "common/TestMain.h"
#include "core/database/AuditService.h"
#include "core/database/DatabaseHelper.h"
#include "core/database/DatabaseSchema.h"
#include "core/database/AccountFigures.h"
#include "core/database/PaymentFigures.h"
#include "core/database/RecordConventions.h"
#include "core/database/RowTexts.h"
#include "core/database/RowsById.h"
#include "core/database/SqlUpsert.h"
#include "core/utils/PlainStamps.h"
#include "features/auth/data/CoreServices.h"
#include "features/finance/data/FeeRepository.h"
#include "ExpectedSchema.h"

using namespace Qt::StringLiterals;

namespace {
// Console lines written by the worker, for the tests that check them.
std::mutex g_logMutex;
// Guarded by g_logMutex, since the database worker logs from its own thread. Reach it only through
// captureMessage() and takeLog(), which take the lock.
QStringList g_log;
// Stays null until initTestCase() has stored the handler that was active before, which is why
// captureMessage() tests it before the call.
QtMessageHandler g_previousHandler = nullptr;

// Runs on whichever thread writes the message. It keeps a copy for takeLog() and then passes the
// message on, so the lines still reach the output they went to before.
void captureMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    {
        // The lock covers just the append and is gone before the message is passed on. If the
        // previous handler itself logged something, this function would be entered again on the
        // same thread and would block on a mutex that thread already holds.
        std::lock_guard lock(g_logMutex);
        g_log << message;
    }
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

// Hands out the lines gathered since the last call and leaves the list empty. Tests also call it
// without using the result, to throw away lines from earlier steps.
QStringList takeLog()
{
    std::lock_guard lock(g_logMutex);
    // The list is read and emptied under one lock, so a line that the worker writes at the same
    // moment ends up either in this result or in the next one and is not lost.
    return std::exchange(g_log, {});
}

// Rebuilds the column notation of ExpectedTable from SQLite's own description of the table. For a
// column declared status TEXT DEFAULT 'active' it gives "status TEXT ='active'".
QStringList describeColumns(SqlConnection &c, const QString &table)
{
    QStringList out;
    for (const QVariantMap &col : c.query(QStringLiteral("SELECT * FROM pragma_table_info(?) ORDER BY cid"), {table})) {
        QString d = col.value(QStringLiteral("name")).toString() + u' ' + col.value(QStringLiteral("type")).toString();
        if (col.value(QStringLiteral("notnull")).toInt())
            d += QStringLiteral(" NN");
        // pk is 0 for a column outside the primary key and otherwise its place in the key, counted
        // from 1. For sync_info this gives PK1 on school_id and PK2 on table_name.
        if (const int pk = col.value(QStringLiteral("pk")).toInt())
            d += QStringLiteral(" PK%1").arg(pk);
        // NULL here means that the column has no default. A default of empty text is not NULL:
        // SQLite returns the two quote characters, which gives "remarks TEXT =''".
        if (!col.value(QStringLiteral("dflt_value")).isNull())
            d += QStringLiteral(" =") + col.value(QStringLiteral("dflt_value")).toString();
        out << d;
    }
    return out;
}

// Rebuilds the foreign key notation, one entry per key. An action is written only where it differs
// from SQLite's default.
QStringList describeForeignKeys(SqlConnection &c, const QString &table)
{
    QStringList out;
    // SQLite gives id 0 to the key declared last, so reading the ids downwards restores the order
    // of the CREATE statement: for students, parent_id first and then school_id.
    for (const QVariantMap &fk : c.query(QStringLiteral("SELECT * FROM pragma_foreign_key_list(?) ORDER BY id DESC"), {table})) {
        QString d = fk.value(QStringLiteral("from")).toString() + u'>' + fk.value(QStringLiteral("table")).toString()
            + u'.' + fk.value(QStringLiteral("to")).toString();
        const QString onDelete = fk.value(QStringLiteral("on_delete")).toString();
        // NO ACTION is what SQLite reports when the key names no action, so a plain key stays
        // short and only CASCADE, SET NULL and the like are spelled out.
        if (onDelete != QLatin1String("NO ACTION"))
            d += QStringLiteral(" ON DELETE ") + onDelete;
        // The expected lists hold no ON UPDATE entry, so a key that gains such an action shows up
        // as a difference.
        if (fk.value(QStringLiteral("on_update")).toString() != QLatin1String("NO ACTION"))
            d += QStringLiteral(" ON UPDATE ") + fk.value(QStringLiteral("on_update")).toString();
        out << d;
    }
    return out;
}

// Lists each UNIQUE constraint as its columns joined by commas. SQLite keeps such a constraint as
// an index, so the function first finds the indexes and then reads the columns of each.
QStringList describeUniques(SqlConnection &c, const QString &table)
{
    QStringList out;
    // Origin 'u' stands for a UNIQUE constraint. Indexes behind a primary key have the origin 'pk'
    // and those made by CREATE INDEX have 'c', and both are left out.
    for (const QVariantMap &index : c.query(QStringLiteral("SELECT name FROM pragma_index_list(?) WHERE origin = 'u'"), {table})) {
        QStringList cols;
        for (const QVariantMap &col : c.query(QStringLiteral("SELECT name FROM pragma_index_info(?) ORDER BY seqno"),
                                              {index.value(QStringLiteral("name"))}))
            cols << col.value(QStringLiteral("name")).toString();
        out << cols.join(u',');
    }
    // The index list does not follow the order of declaration, so the result is sorted, and
    // schemaMatchesLayout() sorts the expected side in the same way.
    out.sort();
    return out;
}

// The schema's tables; the office's own running figures are not among them.
QStringList tablesInCreationOrder(SqlConnection &c)
{
    // Sorting by the rowid of sqlite_master gives the order in which the tables of a new file were
    // made. In LIKE an underscore matches any one character, so a new schema table called, say,
    // "offices" would be left out here as well.
    QStringList names;
    for (const QVariantMap &row : c.query(QStringLiteral(
             "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' "
             "AND name NOT LIKE 'office_%' ORDER BY rowid")))
        names << row.value(QStringLiteral("name")).toString();
    return names;
}
} // namespace

// QTest runs the slots in the order declared here and feeds a test from the slot of the same name
// ending in _data. The database files of all tests lie in one folder, so a new test has to pick a
// file name that no other test uses.
class DatabaseTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void newFileGetsSchemaOnce();
    void newFileIsTheSchemaMadeInPlace();
    void openingExistingFiles_data();
    void openingExistingFiles();
    void schemaMatchesLayout_data();
    void schemaMatchesLayout();
    void uniqueKeysReplaceOrRefuse_data();
    void uniqueKeysReplaceOrRefuse();
    void foreignKeysRefuseOrphans_data();
    void foreignKeysRefuseOrphans();
    void upsertKeepsReferencingRows_data();
    void upsertKeepsReferencingRows();
    void upsertChecksNamesAgainstSchema();
    void softDeleteMarksForSync();
    void auditRowNamesUserAndDetails();
    void auditRowFollowsCallersTransaction();
    void auditFailureStaysWithTheService();
    void maintenanceKeepsRowsAtCutoff();
    void defaultCategories_data();
    void defaultCategories();
    void concurrentFirstCallersShareOneOpening();
    void timestampFormat_data();
    void timestampFormat();
    void timestampIsLocalTime_data();
    void timestampIsLocalTime();
    void jobsRunInOrderAndCarryErrors();
    void idsReadASliceAJobFromAPoolThread();
    void stoppedWorkerFinishesItsQueueThenRefuses();
    void transactionRollsBack();
    void closedDatabaseFailsClearly();
    void releasedValuesGoOnTheWorker();
    void nestedTransactionIsAllOrNothing();
    void nullAndEmptyTextStayApart();
    void cellsReadAlikeWithOrWithoutTheConnectionLock();
    void storedFiguresReadExactly_data();
    void storedFiguresReadExactly();
    void decimalSumAddsAsCellsRead();
    void listReadGivesEachRowsOwnValues();
    void rowTextsGoWithTheirLastString();
    void statementsArePreparedOnce();
    void deepSavepointsUnwindTheirOwnLevel();
    void openingAddsMissingIndexes();
    void openingMakesGradingSymbolsUnique();
    void openingAddsMissingTablesAndColumns();
    void billsOfAnOlderFileKeepWhenTheyWereRaised();
    void hotLookupsSearchTheirIndexes_data();
    void hotLookupsSearchTheirIndexes();
    void writeWaitsOutAnotherConnection();
    void figuredRowsKeepTheirIds_data();
    void figuredRowsKeepTheirIds();

private:
    // A fresh database with the schema and one school row under the school key.
    std::unique_ptr<DatabaseHelper> freshDatabase(const QString &name);

    // Removed with everything in it when the test object ends. It stands before m_layoutDb because
    // members are destroyed in reverse order: the database has to be gone before its folder is
    // deleted.
    QTemporaryDir m_dir;
    // Shared by the rows of schemaMatchesLayout(), which only read from it. The first row to run
    // makes it.
    std::unique_ptr<DatabaseHelper> m_layoutDb;
};

// QTest calls this once before the first test, so the capture is in place before any database is
// opened and the lines of every opening can be checked.
void DatabaseTest::initTestCase()
{
    g_previousHandler = qInstallMessageHandler(captureMessage);
}

// Returns once the school row is stored; an error in the opening or in the insert is thrown from
// the wait. The name has to be new for each call: on a file that already has this school, the
// insert would break the primary key.
std::unique_ptr<DatabaseHelper> DatabaseTest::freshDatabase(const QString &name)
{
    auto db = std::make_unique<DatabaseHelper>(m_dir.filePath(name));
    db->setFirstOpenJobsEnabled(false);
    // Users, parents and staff refer to schools.id, so tests that add such rows need this school
    // to exist. Where their SQL spells the school's id out, it has to be the value of kSchoolKey.
    db->run([](SqlConnection &c) {
          c.exec(QStringLiteral("INSERT INTO schools (id, name) VALUES (?, ?)"),
                 {RecordConventions::kSchoolKey, QStringLiteral("Test School")});
      }).waitForFinished();
    return db;
}

// Opens one path twice. The first opening has to make the tables and mark the file with version 1;
// the second has to find both and leave the stored row alone.
void DatabaseTest::newFileGetsSchemaOnce()
{
    const QString path = m_dir.filePath(QStringLiteral("new.db"));
    QStringList expected;
    for (const ExpectedTable &t : ExpectedSchema::tables())
        expected << t.name;
    // A table removed from both the schema and the expected list would pass the comparisons below.
    // The fixed number makes that show.
    QCOMPARE(expected.size(), 34);
    QCOMPARE(DatabaseSchema::tableNames(), expected);

    // Drops the lines of earlier tests, so that firstLog holds only what this opening wrote.
    takeLog();
    {
        DatabaseHelper db(path);
        db.setFirstOpenJobsEnabled(false);
        // The version and the table list are read in the same job as the insert. The row named
        // 'Kept' is the mark that the second opening has to find again.
        auto state = db.run([](SqlConnection &c) {
            c.exec(QStringLiteral("INSERT INTO schools (id, name) VALUES ('s', 'Kept')"));
            return std::make_pair(c.scalar(QStringLiteral("PRAGMA user_version")).toInt(), tablesInCreationOrder(c));
        });
        QCOMPARE(state.result().first, 1);
        QCOMPARE(state.result().second, expected);
        // SQLite keeps this setting per connection and has it off by default, so it is asked
        // through a job, on the connection that the program's own statements use.
        QVERIFY(db.run([](SqlConnection &c) { return c.scalar(QStringLiteral("PRAGMA foreign_keys")).toInt(); }).result() == 1);
    }
    const QStringList firstLog = takeLog();
    QVERIFY(firstLog.contains(QStringLiteral("⚡ onCreate: Creating all tables...")));
    QVERIFY(firstLog.contains(QStringLiteral("✅ Database Schema initialized successfully")));
    QVERIFY(firstLog.contains(QStringLiteral("DATABASE LOCATION: ") + path));

    DatabaseHelper again(path);
    again.setFirstOpenJobsEnabled(false);
    // If the second opening made the schema anew, the row would be gone.
    QCOMPARE(again.run([](SqlConnection &c) { return c.scalar(QStringLiteral("SELECT name FROM schools")).toString(); }).result(),
             QStringLiteral("Kept"));
    // The second opening sets up its connection, which the foreign key line shows, but must not
    // log that it creates the tables.
    const QStringList secondLog = takeLog();
    QVERIFY(secondLog.contains(QStringLiteral("⚙️ Foreign Keys Enabled")));
    QVERIFY(!secondLog.contains(QStringLiteral("⚡ onCreate: Creating all tables...")));
}

// A new file is copied from the empty file the build carries; it must be the
// file these statements make, whatever a crash left beside it.
void DatabaseTest::newFileIsTheSchemaMadeInPlace()
{
    // Checked first because the comparison below would say nothing about a copied file if the
    // build carried none to copy.
    QVERIFY(QResource(QStringLiteral(":/database/empty-schema.db")).isValid());
    const QString path = m_dir.filePath(QStringLiteral("copied.db"));
    {
        // Stands for a copy broken off halfway, lying under the name that the new file has before
        // it is complete. The inner scope closes it, so its bytes are on disk before the opening
        // starts.
        QFile leftOver(path + QStringLiteral(".new"));
        QVERIFY(leftOver.open(QIODevice::WriteOnly));
        leftOver.write("half a file from a crash");
    }
    // Turns the schema into one line per object, sorted by type and name, so the order of creation
    // does not count but the SQL text has to match to the letter. Indexes that SQLite makes for
    // its own use have no SQL and end in an empty part. The same lambda runs on the worker and,
    // further down, on a connection of this thread.
    const auto schema = [](SqlConnection &c) {
        QStringList rows;
        for (const QVariantMap &row : c.query(QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY type, name")))
            rows << QStringList{row.value(QStringLiteral("type")).toString(), row.value(QStringLiteral("name")).toString(),
                                row.value(QStringLiteral("tbl_name")).toString(), row.value(QStringLiteral("sql")).toString()}
                        .join(QLatin1Char('|'));
        return rows;
    };
    QStringList copied;
    {
        DatabaseHelper db(path);
        db.setFirstOpenJobsEnabled(false);
        copied = db.run(schema).result();
        QCOMPARE(db.run([](SqlConnection &c) { return c.scalar(QStringLiteral("PRAGMA user_version")).toInt(); }).result(), 1);
        // Rows that only this file has. If the next opening put the empty file in place again, the
        // count at the end would be 0.
        db.run([](SqlConnection &c) {
              c.exec(QStringLiteral("INSERT INTO schools (id, name) VALUES ('s', 'Copied')"));
              c.exec(QStringLiteral("INSERT INTO users (id, school_id, email, username, password_hash, role) "
                                    "VALUES ('u', 's', 'a@b.np', 'A', 'x', 'principal')"));
          }).waitForFinished();
    }
    // The unfinished copy was used up or replaced, and no such file may stay beside a database
    // that has opened.
    QVERIFY(!QFile::exists(path + QStringLiteral(".new")));

    SqlConnection inPlace(QStringLiteral(":memory:"));
    // The order counts: the indexes need the tables, and the running figures with their triggers
    // are built on top of those. All four steps are needed, since the copied file already holds
    // the result of each.
    DatabaseSchema::create(inPlace);
    DatabaseSchema::createIndexes(inPlace);
    PaymentFigures::ensure(inPlace);
    AccountFigures::ensure(inPlace);
    QCOMPARE(copied, schema(inPlace));
    // Two empty lists would be equal too. The 34 tables together with their indexes and triggers
    // have to come to more than 60 entries.
    QVERIFY(copied.size() > 60);
    // The readers use the figures the opening made, and not once a trigger
    // that keeps them, the one the others hand their rows to, is gone.
    QVERIFY(PaymentFigures::takenBefore(inPlace, QStringLiteral("s"), QStringLiteral("9999")));
    inPlace.execScript(QStringLiteral("DROP TRIGGER office_payment_moved"));
    QVERIFY(!PaymentFigures::takenBefore(inPlace, QStringLiteral("s"), QStringLiteral("9999")));

    DatabaseHelper again(path);
    again.setFirstOpenJobsEnabled(false);
    QCOMPARE(again.run([](SqlConnection &c) { return c.scalar(QStringLiteral("SELECT count(*) FROM users WHERE school_id = 's'")).toInt(); }).result(), 1);
}

// "before" is SQL run on the file before the program sees it, "tables" the number of schema tables
// expected afterwards, and "line" the end of a log line that has to appear, or empty where no line
// is checked.
void DatabaseTest::openingExistingFiles_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<int>("tables");
    QTest::addColumn<QString>("line");
    // The file has a version but no tables. The opening adds none, because it makes the schema
    // only for a file whose version is still 0.
    QTest::newRow("newer version opens unchanged")
        << QStringLiteral("PRAGMA user_version = 5") << true << 0 << QString();
    QTest::newRow("negative version is only marked")
        << QStringLiteral("PRAGMA user_version = -1") << true << 0 << QStringLiteral("🔄 Upgrading from -1 to 1...");
    // Version 0 with one table already present: creating the schema has to accept the existing
    // sync_info and add the other 33.
    QTest::newRow("an existing sync_info is kept")
        << QStringLiteral("CREATE TABLE sync_info (school_id TEXT, table_name TEXT, last_pulled_at TEXT, last_pushed_at TEXT)")
        << true << 34 << QStringLiteral("✅ Database Schema initialized successfully");
    // Here students has the wrong columns. The creation fails and is undone as a whole, so the
    // file is left with this one table and with version 0.
    QTest::newRow("a clashing table leaves nothing half-made")
        << QStringLiteral("CREATE TABLE students (x)") << false << 1 << QStringLiteral(" during open, closing...");
}

// Prepares a file by hand, opens it through the program and then looks at it through a separate
// connection, so the last checks read what is really on disk.
void DatabaseTest::openingExistingFiles()
{
    QFETCH(QString, before);
    QFETCH(bool, opens);
    QFETCH(int, tables);
    QFETCH(QString, line);
    // Each data row gets a file of its own, since an earlier row leaves its changes behind.
    const QString path = m_dir.filePath(QStringLiteral("existing-%1.db").arg(RecordConventions::newUuid()));
    // The connection is a temporary and ends with this statement, so the file is closed again
    // before the helper opens it.
    SqlConnection(path).execScript(before);
    takeLog();
    {
        DatabaseHelper db(path);
        db.setFirstOpenJobsEnabled(false);
        auto first = db.open();
        if (opens) {
            first.waitForFinished();
        } else {
            QVERIFY_THROWS_EXCEPTION(AppError, first.waitForFinished());
            // Nothing was cached: the next job tries the opening again.
            QVERIFY_THROWS_EXCEPTION(AppError, db.open().waitForFinished());
        }
    }
    const QStringList log = takeLog();
    // Only the end of the line is compared, because the text in front of " during open,
    // closing..." is not part of what the data row gives.
    if (!line.isEmpty())
        QVERIFY2(std::any_of(log.cbegin(), log.cend(), [&](const QString &l) { return l.endsWith(line); }), qPrintable(log.join(u'\n')));
    // An attempt to open writes this header once. Two headers show that the second open() really
    // tried again and did not just repeat a stored error.
    if (!opens)
        QCOMPARE(log.count(QStringLiteral("--- DATABASE DEBUG INFO ---")), 2);

    SqlConnection check(path);
    QCOMPARE(tablesInCreationOrder(check).size(), tables);
    // A file that opens ends at version 1 whatever it held before. One that fails stays at 0, so a
    // later opening still treats it as a file without the schema.
    QCOMPARE(check.scalar(QStringLiteral("PRAGMA user_version")).toInt(), opens ? 1 : 0);
}

// One row per table, named after it, so that a failure says which table drifted and the others are
// still checked.
void DatabaseTest::schemaMatchesLayout_data()
{
    QTest::addColumn<ExpectedTable>("expected");
    for (const ExpectedTable &t : ExpectedSchema::tables())
        QTest::newRow(qPrintable(t.name)) << t;
}

void DatabaseTest::schemaMatchesLayout()
{
    QFETCH(ExpectedTable, expected);
    // Made by the first row and reused by the rest, which saves creating a new file for each of
    // the 34 tables.
    if (!m_layoutDb) {
        m_layoutDb = std::make_unique<DatabaseHelper>(m_dir.filePath(QStringLiteral("layout.db")));
        m_layoutDb->setFirstOpenJobsEnabled(false);
    }
    // The three descriptions are gathered on the worker and compared here, because a failed
    // QCOMPARE inside a job would only leave the job. The name is copied into the lambda, as it
    // runs on another thread.
    const auto actual = m_layoutDb->run([name = expected.name](SqlConnection &c) {
                              return ExpectedTable{name, describeColumns(c, name), describeForeignKeys(c, name),
                                                   describeUniques(c, name)};
                          }).result();
    QCOMPARE(actual.columns, expected.columns);
    QCOMPARE(actual.foreignKeys, expected.foreignKeys);
    // describeUniques() returns its entries sorted, so the expected ones are sorted as well; the
    // order in ExpectedSchema is free.
    QStringList uniques = expected.uniques;
    uniques.sort();
    QCOMPARE(actual.uniques, uniques);
}

// "replaces" says what the second insert of the same key does: true where the new row takes the
// place of the old one without an error, false where the statement fails.
void DatabaseTest::uniqueKeysReplaceOrRefuse_data()
{
    QTest::addColumn<QString>("insert");
    QTest::addColumn<QString>("table");
    QTest::addColumn<bool>("replaces");
    // Each insert is run twice with a new id; ? is that id.
    QTest::newRow("exam_schedules triple replaces")
        << QStringLiteral("INSERT INTO exam_schedules (id, school_id, exam_id, subject_id, grade_level) VALUES (?, 's', 'e1', 'sub', '5')")
        << QStringLiteral("exam_schedules") << true;
    QTest::newRow("promotion settings per class replace")
        << QStringLiteral("INSERT INTO result_promotion_settings (id, school_id, target_grade) VALUES (?, 's', 'Grade 1')")
        << QStringLiteral("result_promotion_settings") << true;
    // The batch is filled in on purpose. The column may be NULL, and SQLite treats NULLs in a
    // unique key as different from each other, so without a batch both rows would be accepted.
    QTest::newRow("marks_entry refuses")
        << QStringLiteral("INSERT INTO marks_entry (id, school_id, student_id, subject_id, exam_id, grade_level, batch) VALUES (?, 's', 'st', 'sub', 'e1', '5', '2081')")
        << QStringLiteral("marks_entry") << false;
    QTest::newRow("exam_results_final refuses")
        << QStringLiteral("INSERT INTO exam_results_final (id, school_id, exam_id, student_id, grade_level, section, batch) VALUES (?, 's', 'e1', 'st', '5', 'A', '2081')")
        << QStringLiteral("exam_results_final") << false;
    QTest::newRow("staff_attendance refuses")
        << QStringLiteral("INSERT INTO staff_attendance (id, school_id, staff_type, shift, date) VALUES (?, 's', 'Teaching', 'Morning', '2024-01-01')")
        << QStringLiteral("staff_attendance") << false;
    QTest::newRow("student_credits refuses")
        << QStringLiteral("INSERT INTO student_credits (id, school_id, student_id) VALUES (?, 's', 'st')")
        << QStringLiteral("student_credits") << false;
    // The school has to be one that exists. With an unknown one the insert would be refused by the
    // foreign key, and the unique e-mail would not be tested.
    QTest::newRow("users e-mail refuses")
        << QStringLiteral("INSERT INTO users (id, school_id, email) VALUES (?, 'Badr_qkldie_10', 'a@b.np')")
        << QStringLiteral("users") << false;
    // The id of this table is an INTEGER key that SQLite hands out itself, so the placeholder
    // fills feature_value instead and the two inserts differ there.
    QTest::newRow("feature_overrides refuses")
        << QStringLiteral("INSERT INTO feature_overrides (school_id, feature_key, feature_value) VALUES ('s', 'k', ?)")
        << QStringLiteral("feature_overrides") << false;
}

// Runs the same insert twice and reports two things from the job: whether the second run threw,
// and how many rows the table holds afterwards.
void DatabaseTest::uniqueKeysReplaceOrRefuse()
{
    QFETCH(QString, insert);
    QFETCH(QString, table);
    QFETCH(bool, replaces);
    auto db = freshDatabase(QStringLiteral("unique-%1.db").arg(table));
    auto outcome = db->run([insert, table](SqlConnection &c) {
        // The exam and the student that the inserts refer to. Without them a foreign key would
        // refuse even the first insert.
        c.execScript(QStringLiteral(
            "INSERT INTO exam_types (id, school_id, name) VALUES ('t1', 's', 'Terminal');"
            "INSERT INTO exams (id, school_id, exam_type_id, session_id) VALUES ('e1', 's', 't1', '2081');"
            "INSERT INTO students (id, first_name) VALUES ('st', 'Asha');"));
        c.exec(insert, {QStringLiteral("first")});
        // The error is caught inside the job, so the same job can go on and count the rows.
        bool refused = false;
        try {
            c.exec(insert, {QStringLiteral("second")});
        } catch (const AppError &) {
            refused = true;
        }
        // Table names come from the test table, not from outside input.
        const QString sql = QStringLiteral("SELECT count(*) FROM \"%1\"").arg(table);
        return std::make_pair(refused, c.scalar(sql).toInt());
    });
    // Both outcomes leave exactly one row, either the new one or the old one, so the count alone
    // could not tell them apart; the thrown error does.
    QCOMPARE(outcome.result().first, !replaces);
    QCOMPARE(outcome.result().second, 1);
}

// Each refused row breaks one reference only; whatever else it points to exists. That way the
// result speaks for the key that the row is named after.
void DatabaseTest::foreignKeysRefuseOrphans_data()
{
    QTest::addColumn<QString>("insert");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("user of unknown school")
        << QStringLiteral("INSERT INTO users (id, school_id) VALUES ('u', 'nowhere')") << false;
    QTest::newRow("parent of unknown school")
        << QStringLiteral("INSERT INTO parents (id, school_id) VALUES ('p', 'nowhere')") << false;
    QTest::newRow("staff of unknown school")
        << QStringLiteral("INSERT INTO staff (id, school_id, first_name) VALUES ('x', 'nowhere', 'Ram')") << false;
    QTest::newRow("student of unknown school")
        << QStringLiteral("INSERT INTO students (id, school_id, first_name) VALUES ('x', 'nowhere', 'Sita')") << false;
    // The school id is the stored one, so parent_id alone is at fault here.
    QTest::newRow("student of unknown family")
        << QStringLiteral("INSERT INTO students (id, school_id, parent_id, first_name) VALUES ('x', 'Badr_qkldie_10', 'nobody', 'Sita')") << false;
    // Both references are left NULL. A foreign key does not check NULL, so a student may be stored
    // before the school or family is known.
    QTest::newRow("student without school or family")
        << QStringLiteral("INSERT INTO students (id, first_name) VALUES ('x', 'Sita')") << true;
    QTest::newRow("parent of the school")
        << QStringLiteral("INSERT INTO parents (id, school_id) VALUES ('p', 'Badr_qkldie_10')") << true;
    // The student 'st' is stored by the test before this insert, which leaves the category as the
    // one thing missing.
    QTest::newRow("invoice of unknown category")
        << QStringLiteral("INSERT INTO fee_invoices (id, school_id, student_id, category_id, fee_name, billing_month, amount_due, remaining_balance)"
                          " VALUES ('i', 's', 'st', 'nothing', 'Tuition', '2024-01', 100, 100)") << false;
}

// Runs one insert on a fresh file. A refusal has to come from a foreign key and not from some
// other rule.
void DatabaseTest::foreignKeysRefuseOrphans()
{
    QFETCH(QString, insert);
    QFETCH(bool, accepted);
    auto db = freshDatabase(QStringLiteral("fk-%1.db").arg(RecordConventions::newUuid()));
    auto result = db->run([insert](SqlConnection &c) {
        // Needed by the invoice row of the data. It has no school itself, which the students table
        // allows.
        c.exec(QStringLiteral("INSERT INTO students (id, first_name) VALUES ('st', 'Asha')"));
        c.exec(insert);
    });
    if (accepted) {
        result.waitForFinished();
    } else {
        // Caught by hand rather than with the macro, because the message is checked as well: a row
        // refused for a missing value or a repeated key must not pass as a refused reference.
        try {
            result.waitForFinished();
            QFAIL("the engine accepted a row that points nowhere");
        } catch (const AppError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("FOREIGN KEY")), qPrintable(e.message()));
        }
    }
}

// "restored" is the parent row as it comes in again, with a changed name, and "childTable" holds
// the rows that point to it. Both child tables are declared ON DELETE CASCADE.
void DatabaseTest::upsertKeepsReferencingRows_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("parentTable");
    QTest::addColumn<QVariantMap>("restored");
    QTest::addColumn<QString>("childTable");
    QTest::newRow("subject keeps its class links")
        << QStringLiteral("INSERT INTO subjects (id, school_id, name) VALUES ('sub', 's', 'Maths');"
                          "INSERT INTO class_subjects (id, school_id, grade_level, subject_id) VALUES ('cs', 's', '5', 'sub');")
        << QStringLiteral("subjects")
        << QVariantMap{{QStringLiteral("id"), QStringLiteral("sub")}, {QStringLiteral("school_id"), QStringLiteral("s")},
                       {QStringLiteral("name"), QStringLiteral("Mathematics")}, {QStringLiteral("is_synced"), 1}}
        << QStringLiteral("class_subjects");
    QTest::newRow("vehicle keeps its stops")
        << QStringLiteral("INSERT INTO transport_vehicles (id, school_id, vehicle_name) VALUES ('v', 's', 'Bus 1');"
                          "INSERT INTO transport_stops (id, school_id, vehicle_id, stop_name) VALUES ('st1', 's', 'v', 'Chowk');"
                          "INSERT INTO transport_stops (id, school_id, vehicle_id, stop_name) VALUES ('st2', 's', 'v', 'Bazar');")
        << QStringLiteral("transport_vehicles")
        << QVariantMap{{QStringLiteral("id"), QStringLiteral("v")}, {QStringLiteral("school_id"), QStringLiteral("s")},
                       {QStringLiteral("vehicle_name"), QStringLiteral("Bus One")}, {QStringLiteral("is_synced"), 1}}
        << QStringLiteral("transport_stops");
}

// Storing an existing parent again must update it in place. A statement such as INSERT OR REPLACE
// would delete the old row first, and the cascade would then take its class links or stops along.
// The number of children before and after shows the difference.
void DatabaseTest::upsertKeepsReferencingRows()
{
    QFETCH(QString, setup);
    QFETCH(QString, parentTable);
    QFETCH(QVariantMap, restored);
    QFETCH(QString, childTable);
    auto db = freshDatabase(QStringLiteral("upsert-%1.db").arg(parentTable));
    // The lambda may use the test's variables by reference because result() waits for the job
    // before any of them goes away.
    const auto outcome = db->run([&](SqlConnection &c) {
                              c.execScript(setup);
                              const int before = c.scalar(QStringLiteral("SELECT count(*) FROM \"%1\"").arg(childTable)).toInt();
                              // No key columns are passed, and the row is matched by its id. The
                              // returned number is that of the rows changed, 1 here.
                              const int changed = SqlUpsert::upsert(c, parentTable, restored);
                              // A new row goes in through the same call.
                              QVariantMap fresh = restored;
                              // The same values under an id that is not stored yet, so the call
                              // has to insert. The parent table then holds two rows.
                              fresh[QStringLiteral("id")] = QStringLiteral("other");
                              SqlUpsert::upsert(c, parentTable, fresh);
                              return QVariantList{
                                  before, changed,
                                  c.scalar(QStringLiteral("SELECT count(*) FROM \"%1\"").arg(childTable)),
                                  c.scalar(QStringLiteral("SELECT count(*) FROM \"%1\"").arg(parentTable)),
                                  c.queryOne(QStringLiteral("SELECT * FROM \"%1\" WHERE id = ?").arg(parentTable), {restored.value(QStringLiteral("id"))})};
                          }).result();
    // Without a child row to begin with, the comparison of the two counts would prove nothing.
    QVERIFY(outcome[0].toInt() > 0);
    QCOMPARE(outcome[1].toInt(), 1);
    QCOMPARE(outcome[2].toInt(), outcome[0].toInt());
    QCOMPARE(outcome[3].toInt(), 2);
    const QVariantMap row = outcome[4].toMap();
    // Compared as text, since a number that was bound as an int may be read back as a wider
    // integer type.
    for (auto it = restored.cbegin(); it != restored.cend(); ++it)
        QCOMPARE(row.value(it.key()).toString(), it.value().toString());
}

// Table and column names cannot be bound as values and become part of the SQL text, so upsert()
// has to check them against the schema first. The test gathers one message per attempt and
// compares them at the end.
void DatabaseTest::upsertChecksNamesAgainstSchema()
{
    auto db = freshDatabase(QStringLiteral("upsert-names.db"));
    const auto errors = db->run([](SqlConnection &c) {
                             QStringList messages;
                             // Adds exactly one entry per call: the error text, or an empty string
                             // when the row was stored. The positions in the list therefore follow
                             // the order of the calls below.
                             const auto attempt = [&](const QString &table, const QVariantMap &row, const QStringList &keys) {
                                 try {
                                     SqlUpsert::upsert(c, table, row, keys);
                                     messages << QString();
                                 } catch (const AppError &e) {
                                     messages << e.message();
                                 }
                             };
                             const QString id = QStringLiteral("id");
                             attempt(QStringLiteral("subjects; DROP TABLE schools"), {{id, 1}}, {id});
                             attempt(QStringLiteral("subjects"), {{id, 1}, {QStringLiteral("name) VALUES(1); --"), 2}}, {id});
                             // The row has no id although id is the key, so there is nothing to
                             // match a stored row by.
                             attempt(QStringLiteral("subjects"), {{QStringLiteral("name"), QStringLiteral("x")}}, {id});
                             // A composite key: the second store updates the first row.
                             const QVariantMap sync{{QStringLiteral("school_id"), QStringLiteral("s")},
                                                    {QStringLiteral("table_name"), QStringLiteral("students")},
                                                    {QStringLiteral("last_pulled_at"), QStringLiteral("a")}};
                             // sync_info has no id column; its primary key is made of these two.
                             const QStringList syncKey{QStringLiteral("school_id"), QStringLiteral("table_name")};
                             attempt(QStringLiteral("sync_info"), sync, syncKey);
                             QVariantMap later = sync;
                             later[QStringLiteral("last_pulled_at")] = QStringLiteral("b");
                             // Such a column would be refused as unknown, as in the second
                             // attempt. filterToTable() takes it out of the row first, so the rest
                             // is stored.
                             later[QStringLiteral("column_from_a_newer_cloud")] = 1;
                             attempt(QStringLiteral("sync_info"), SqlUpsert::filterToTable(c, QStringLiteral("sync_info"), later), syncKey);
                             // "b" alone shows two things: there is one row and not "a,b", and it
                             // took the later value. The count of schools read after it shows that
                             // the SQL hidden in the table name had no effect.
                             messages << c.scalar(QStringLiteral("SELECT group_concat(last_pulled_at) FROM sync_info")).toString();
                             messages << c.scalar(QStringLiteral("SELECT count(*) FROM schools")).toString();
                             return messages;
                         }).result();
    QCOMPARE(errors.value(0), QStringLiteral("Unknown table \"subjects; DROP TABLE schools\"."));
    QCOMPARE(errors.value(1), QStringLiteral("Unknown column \"name) VALUES(1); --\" in \"subjects\"."));
    QCOMPARE(errors.value(2), QStringLiteral("The key column \"id\" of \"subjects\" is missing from the row."));
    QCOMPARE(errors.value(3), QString());
    QCOMPARE(errors.value(4), QString());
    QCOMPARE(errors.value(5), QStringLiteral("b"));
    QCOMPARE(errors.value(6), QStringLiteral("1"));
}

// The row starts as already synced and with an old stamp. After softDelete() it has to be marked
// as deleted, as not synced so that the sync carries the deletion on, and with a newer stamp.
void DatabaseTest::softDeleteMarksForSync()
{
    auto db = freshDatabase(QStringLiteral("soft-delete.db"));
    const auto outcome = db->run([](SqlConnection &c) {
                              c.exec(QStringLiteral("INSERT INTO parents (id, school_id, is_synced, updated_at) VALUES ('p', ?, 1, '2000-01-01T00:00:00.000')"),
                                     {RecordConventions::kSchoolKey});
                              const int marked = RecordConventions::softDelete(c, QStringLiteral("parents"), QStringLiteral("p"));
                              bool refused = false;
                              try {
                                  // sync_info has neither an id nor an is_deleted column, so there
                                  // is nothing to mark and the call has to throw.
                                  RecordConventions::softDelete(c, QStringLiteral("sync_info"), QStringLiteral("p"));
                              } catch (const AppError &) {
                                  refused = true;
                              }
                              QVariantMap row = c.queryOne(QStringLiteral("SELECT * FROM parents WHERE id = 'p'"));
                              // The results that are not columns travel in the same map. Their
                              // names must not be those of columns in parents, or they would
                              // overwrite what was read.
                              row[QStringLiteral("marked")] = marked;
                              row[QStringLiteral("refused")] = refused;
                              row[QStringLiteral("live")] = c.scalar(QStringLiteral("SELECT count(*) FROM parents WHERE ") + RecordConventions::kLiveRows);
                              return row;
                          }).result();
    QCOMPARE(outcome.value(QStringLiteral("marked")).toInt(), 1);
    QCOMPARE(outcome.value(QStringLiteral("is_deleted")).toInt(), 1);
    QCOMPARE(outcome.value(QStringLiteral("is_synced")).toInt(), 0);
    // The stamps run from the year down to the fraction at fixed widths, so comparing them as text
    // compares them in time.
    QVERIFY(outcome.value(QStringLiteral("updated_at")).toString() > QStringLiteral("2000-01-01T00:00:00.000"));
    QCOMPARE(outcome.value(QStringLiteral("live")).toInt(), 0);
    QVERIFY(outcome.value(QStringLiteral("refused")).toBool());
}

// Writes one audit row with nobody signed in and one with users present, then checks what each row
// says about the user, the record and the details.
void DatabaseTest::auditRowNamesUserAndDetails()
{
    auto db = freshDatabase(QStringLiteral("audit.db"));
    const QString auditSql = QStringLiteral(
        "SELECT user_id, user_name, user_role, table_name, record_id, action, details, school_id, is_synced "
        "FROM audit_logs WHERE record_id = ?");
    // Nobody signed in.
    AuditService::log(QStringLiteral("INSERT"), QStringLiteral("r1"), QStringLiteral("students"), {}, db.get()).waitForFinished();
    // Two signed-in users; the later sign-in is the current one.
    db->run([](SqlConnection &c) {
          // u2 has the latest sign-in but neither a name nor a role, so this row also tests what
          // is put in their place. u3 has no sign-in time and must not be chosen.
          c.execScript(QStringLiteral(
              "INSERT INTO users (id, school_id, email, username, role, last_login) VALUES "
              "('u1', 'Badr_qkldie_10', 'a@x.np', 'Anita', 'admin', '2024-05-01T09:00:00.000'),"
              "('u2', 'Badr_qkldie_10', 'b@x.np', NULL, NULL, '2024-05-02T09:00:00.000'),"
              "('u3', 'Badr_qkldie_10', 'c@x.np', 'Gone', 'admin', NULL)"));
      }).waitForFinished();
    AuditService::log(QStringLiteral("STATUS_CHANGE"), QStringLiteral("r2"), QStringLiteral("staff"),
                      {{QStringLiteral("from"), QStringLiteral("active")}, {QStringLiteral("to"), QStringLiteral("left")}},
                      db.get()).waitForFinished();
    const auto rows = db->run([auditSql](SqlConnection &c) {
                           return QList<QVariantMap>{c.queryOne(auditSql, {QStringLiteral("r1")}), c.queryOne(auditSql, {QStringLiteral("r2")})};
                       }).result();
    // Without a user the id stays NULL while the name and the role are filled with "System" and
    // "staff". An empty set of details is stored as NULL and not as an empty JSON object.
    const QVariantMap anonymous = rows[0];
    QVERIFY(anonymous.value(QStringLiteral("user_id")).isNull());
    QCOMPARE(anonymous.value(QStringLiteral("user_name")).toString(), QStringLiteral("System"));
    QCOMPARE(anonymous.value(QStringLiteral("user_role")).toString(), QStringLiteral("staff"));
    QVERIFY(anonymous.value(QStringLiteral("details")).isNull());
    QCOMPARE(anonymous.value(QStringLiteral("action")).toString(), QStringLiteral("INSERT"));
    QCOMPARE(anonymous.value(QStringLiteral("table_name")).toString(), QStringLiteral("students"));
    QCOMPARE(anonymous.value(QStringLiteral("school_id")).toString(), RecordConventions::kSchoolKey);
    QCOMPARE(anonymous.value(QStringLiteral("is_synced")).toInt(), 0);

    // The id is that of u2, the later sign-in. Its missing name and role take the same words as
    // with no user at all, so the id is the only thing that tells the two cases apart.
    const QVariantMap signedIn = rows[1];
    QCOMPARE(signedIn.value(QStringLiteral("user_id")).toString(), QStringLiteral("u2"));
    QCOMPARE(signedIn.value(QStringLiteral("user_name")).toString(), QStringLiteral("System"));
    QCOMPARE(signedIn.value(QStringLiteral("user_role")).toString(), QStringLiteral("staff"));
    // The details are stored as compact JSON. The map keeps its keys sorted, which makes the text
    // the same on every run.
    QCOMPARE(signedIn.value(QStringLiteral("details")).toString(), QStringLiteral(R"({"from":"active","to":"left"})"));
}

// The form of log() that takes a connection writes inside the caller's transaction, so the audit
// row shares the fate of the change it describes.
void DatabaseTest::auditRowFollowsCallersTransaction()
{
    auto db = freshDatabase(QStringLiteral("audit-tx.db"));
    // The audit row is written before the error is thrown. The rollback has to remove it along
    // with the parent row.
    auto failed = db->transaction([](SqlConnection &c) {
        c.exec(QStringLiteral("INSERT INTO parents (id, school_id) VALUES ('p', 'Badr_qkldie_10')"));
        AuditService::log(c, QStringLiteral("INSERT"), QStringLiteral("p"), QStringLiteral("parents"));
        throw AppError(QStringLiteral("validation failed"));
    });
    QVERIFY_THROWS_EXCEPTION(AppError, failed.waitForFinished());
    db->transaction([](SqlConnection &c) {
          c.exec(QStringLiteral("INSERT INTO parents (id, school_id) VALUES ('q', 'Badr_qkldie_10')"));
          AuditService::log(c, QStringLiteral("INSERT"), QStringLiteral("q"), QStringLiteral("parents"));
      }).waitForFinished();
    const auto ids = db->run([](SqlConnection &c) {
                          return c.scalar(QStringLiteral("SELECT group_concat(record_id) FROM audit_logs")).toString();
                      }).result();
    // Only the committed record is left. An audit row for 'p' would describe a change that did not
    // happen.
    QCOMPARE(ids, QStringLiteral("q"));
}

// A failed audit entry is logged and does not disturb the work it belongs to. This is checked
// first inside a transaction and then with calls queued on a closed database.
void DatabaseTest::auditFailureStaysWithTheService()
{
    DatabaseHelper db(m_dir.filePath(QStringLiteral("audit-missing.db")));
    db.setFirstOpenJobsEnabled(false);
    takeLog();
    // The audit table is dropped within the same transaction, so the log() call after it has to
    // fail. The job still goes on to its own result, 42.
    auto job = db.transaction([](SqlConnection &c) {
        c.execScript(QStringLiteral("DROP TABLE audit_logs"));
        AuditService::log(c, QStringLiteral("DELETE"), QStringLiteral("x"), QStringLiteral("students"));
        return c.scalar(QStringLiteral("SELECT 42")).toInt();
    });
    QCOMPARE(job.result(), 42);
    const QStringList log = takeLog();
    QVERIFY(std::any_of(log.cbegin(), log.cend(), [](const QString &l) { return l.startsWith(QStringLiteral("Audit Log Error: ")); }));

    // Queued on a database that cannot be used: the caller's future ends
    // without an error and the service reports it, many times over, with no
    // step left to run on whichever thread ends the work.
    db.close().waitForFinished();
    QList<QFuture<void>> queued;
    for (int i = 0; i < 50; ++i)
        queued << AuditService::log(QStringLiteral("INSERT"), QString::number(i), QStringLiteral("students"), {}, &db);
    for (QFuture<void> &f : queued) {
        f.waitForFinished(); // rethrows a carried error
        // A future that ends with an exception counts as cancelled too, so this also shows that no
        // error was carried over to the caller.
        QVERIFY(f.isFinished() && !f.isCanceled());
    }
    const QStringList closed = takeLog();
    // Exactly 50: every call reports its failure, and reports it once.
    QCOMPARE(std::count(closed.cbegin(), closed.cend(), QStringLiteral("Audit Log Error: The database is closed.")), 50);
}

// Clearing old audit rows keeps a row that is exactly at the cutoff and removes one that is a
// single microsecond older. The clock is fixed, so the test and the maintenance work out the same
// cutoff.
void DatabaseTest::maintenanceKeepsRowsAtCutoff()
{
    const Clock::TimePoint now{std::chrono::microseconds(1'717'000'000'000'000)};
    Clock::setOverride([now] { return now; });
    // Gives the real clock back on every way out, including the early return of a failed check;
    // later tests would otherwise run at the fixed time.
    const auto guard = qScopeGuard([] { Clock::setOverride({}); });
    // 7,776,000 seconds are 90 days of 86,400 seconds, the age up to which an audit row is kept.
    const Clock::TimePoint cutoff = now - std::chrono::seconds(7'776'000);

    auto db = freshDatabase(QStringLiteral("maintenance.db"));
    // Stores the time through the program's own timestamp(), so the text has the form that the
    // maintenance compares with.
    const auto insertAudit = [&db](const QString &id, Clock::TimePoint t) {
        db->run([id, t](SqlConnection &c) {
              c.exec(QStringLiteral("INSERT INTO audit_logs (id, school_id, table_name, record_id, action, timestamp) "
                                    "VALUES (?, 's', 'students', 'r', 'INSERT', ?)"),
                     {id, RecordConventions::timestamp(t)});
          }).waitForFinished();
    };
    insertAudit(QStringLiteral("at-cutoff"), cutoff);
    insertAudit(QStringLiteral("recent"), now);
    takeLog();
    // The oldest row lies exactly on the cutoff, so nothing may go and no line about cleaning may
    // be written.
    db->performMaintenance().waitForFinished();
    QVERIFY(!takeLog().join(u'\n').contains(QStringLiteral("Cleaned up")));

    // The cutoff falls on a whole second, so one microsecond less gives a stamp in the second
    // before it, ending in .999999, which sorts below the cutoff as text.
    insertAudit(QStringLiteral("older"), cutoff - std::chrono::microseconds(1));
    db->performMaintenance().waitForFinished();
    QVERIFY(takeLog().contains(QStringLiteral("🧹 Database Maintenance: Cleaned up 1 old audit logs.")));
    // The inner query sorts the ids, since group_concat simply joins the rows in the order they
    // arrive.
    const auto left = db->run([](SqlConnection &c) {
                           return c.scalar(QStringLiteral("SELECT group_concat(id) FROM (SELECT id FROM audit_logs ORDER BY id)")).toString();
                       }).result();
    QCOMPARE(left, QStringLiteral("at-cutoff,recent"));
}

// "existing" is an insert made before the seeding, or empty. "expected" lists name and frequency
// in the order the rows were stored.
void DatabaseTest::defaultCategories_data()
{
    QTest::addColumn<QString>("existing");
    QTest::addColumn<QStringList>("expected");
    const QStringList defaults{QStringLiteral("Admission|One-Time"), QStringLiteral("Exam Fees|Event-Based"),
                               QStringLiteral("Fine/Penalty|Event-Based"), QStringLiteral("Transport|Monthly")};
    QTest::newRow("new database") << QString() << defaults;
    // One live category of this school is enough to stop the seeding. The insert sets no
    // frequency, so nothing stands after the bar.
    QTest::newRow("a live category")
        << QStringLiteral("INSERT INTO fee_categories (id, school_id, name, amount) VALUES ('c', 'Badr_qkldie_10', 'Tuition', 1500)")
        << QStringList{QStringLiteral("Tuition|")};
    // A deleted category does not count as one the school has: the four defaults are added and the
    // deleted row stays where it is.
    QTest::newRow("only deleted categories")
        << QStringLiteral("INSERT INTO fee_categories (id, school_id, name, amount, is_deleted) VALUES ('c', 'Badr_qkldie_10', 'Tuition', 1500, 1)")
        << QStringList{QStringLiteral("Tuition|")} + defaults;
    // Categories of another school do not count either, so this school still gets its own four.
    QTest::newRow("another school's category")
        << QStringLiteral("INSERT INTO fee_categories (id, school_id, name, amount) VALUES ('c', 'elsewhere', 'Tuition', 1500)")
        << QStringList{QStringLiteral("Tuition|")} + defaults;
}

// Seeds the default categories into a school and checks both which rows are there and how the
// seeded ones are filled in.
void DatabaseTest::defaultCategories()
{
    QFETCH(QString, existing);
    QFETCH(QStringList, expected);
    auto db = freshDatabase(QStringLiteral("categories-%1.db").arg(RecordConventions::newUuid()));
    const auto rows = db->run([existing](SqlConnection &c) {
                           if (!existing.isEmpty())
                               c.exec(existing);
                           // The repository works on the connection of the job, so it is made and
                           // used inside it. The second call finds the live rows of the first and
                           // must add nothing.
                           FeeRepository repository(c, RecordConventions::kSchoolKey);
                           repository.ensureDefaultCategoriesExist();
                           repository.ensureDefaultCategoriesExist();
                           return c.query(QStringLiteral("SELECT * FROM fee_categories ORDER BY rowid"));
                       }).result();
    QStringList names;
    for (const QVariantMap &row : rows) {
        names << row.value(QStringLiteral("name")).toString() + u'|' + row.value(QStringLiteral("frequency")).toString();
        // 'c' is the row that the data inserted by hand. It counts in the list of names, but the
        // checks on seeded rows do not apply to it.
        if (row.value(QStringLiteral("id")) == QStringLiteral("c"))
            continue;
        QCOMPARE(row.value(QStringLiteral("amount")).toDouble(), 0.0);
        QCOMPARE(row.value(QStringLiteral("applied_to_grade")).toString(), QStringLiteral("All"));
        QCOMPARE(row.value(QStringLiteral("school_id")).toString(), RecordConventions::kSchoolKey);
        // Name-based, so every machine seeding this school makes the same rows.
        QCOMPARE(row.value(QStringLiteral("id")).toString(),
                 FeeRepository::defaultCategoryId(RecordConventions::kSchoolKey, row.value(QStringLiteral("name")).toString()));
        // Sha1 is the kind of UUID worked out from a name, so the same school and category give
        // the same id anywhere. A random id would make a second row on each machine.
        QCOMPARE(QUuid::fromString(row.value(QStringLiteral("id")).toString()).version(), QUuid::Sha1);
        QVERIFY(!row.value(QStringLiteral("updated_at")).toString().isEmpty());
        // The machine's own rows: the school's stored ones win over them.
        QCOMPARE(row.value(QStringLiteral("is_synced")).toInt(), RecordConventions::kSeededNotSynced);
        QCOMPARE(row.value(QStringLiteral("is_deleted")).toInt(), 0);
    }
    QCOMPARE(names, expected);
}

// Eight threads ask a database that is not open yet. The file must be opened, created and seeded
// once, and all eight get their answer.
void DatabaseTest::concurrentFirstCallersShareOneOpening()
{
    const QString path = m_dir.filePath(QStringLiteral("concurrent.db"));
    takeLog();
    {
        DatabaseHelper db(path);
        // The program's own first-opening step, as start-up hands it over.
        CoreServices::install(db);
        // A pool of its own with eight threads, so that all callers can be waiting at the same
        // moment; the shared pool may have fewer. It is declared after the database and therefore
        // ends before it.
        QThreadPool pool;
        pool.setMaxThreadCount(8);
        QList<QFuture<int>> callers;
        for (int i = 0; i < 8; ++i) {
            // Each caller blocks in result() until the worker has run its job, so these are real
            // waits on the same opening.
            callers << QtConcurrent::run(&pool, [&db] {
                return db.run([](SqlConnection &c) { return c.scalar(QStringLiteral("PRAGMA user_version")).toInt(); }).result();
            });
        }
        for (auto &caller : callers)
            QCOMPARE(caller.result(), 1);
        // A further open() must not start a second opening. By the time the categories are counted
        // the seeding has to be done, and four rows mean that it ran once.
        db.open().waitForFinished();
        db.performMaintenance().waitForFinished();
        QCOMPARE(db.run([](SqlConnection &c) { return c.scalar(QStringLiteral("SELECT count(*) FROM fee_categories")).toInt(); }).result(), 4);
    }
    const QStringList log = takeLog();
    // One header, one creation and one seeding line for eight callers: the later ones joined the
    // opening in progress.
    QCOMPARE(log.count(QStringLiteral("--- DATABASE DEBUG INFO ---")), 1);
    QCOMPARE(log.count(QStringLiteral("⚡ onCreate: Creating all tables...")), 1);
    QCOMPARE(log.count(QStringLiteral("🌱 Initializing default fee categories in background...")), 1);
}

// "suffix" is the fraction of a second that the stamp must end in: three digits for whole
// milliseconds, zero included, and six when there are microseconds left over.
void DatabaseTest::timestampFormat_data()
{
    QTest::addColumn<qint64>("micros");
    QTest::addColumn<QString>("suffix");
    QTest::newRow("whole millisecond") << qint64(1'700'000'000'123'000) << QStringLiteral(".123");
    QTest::newRow("microseconds") << qint64(1'700'000'000'123'456) << QStringLiteral(".123456");
    QTest::newRow("zero") << qint64(1'700'000'000'000'000) << QStringLiteral(".000");
}

// Checks only the shape of the stamp. The hour depends on the zone of the machine, which
// timestampIsLocalTime() covers.
void DatabaseTest::timestampFormat()
{
    QFETCH(qint64, micros);
    QFETCH(QString, suffix);
    const Clock::TimePoint t{std::chrono::microseconds(micros)};
    const QString text = RecordConventions::timestamp(t);
    QVERIFY2(text.endsWith(suffix), qPrintable(text));
    // The date in front, yyyy-MM-dd, takes the positions 0 to 9, so the T stands at 10.
    QCOMPARE(text.indexOf(QLatin1Char('T')), 10);
    // Date, T and time make 10 + 1 + 8 = 19 characters. With ".123456" the stamp has 26, which
    // leaves no room for a zone mark at the end.
    QCOMPARE(text.size(), 19 + suffix.size());
}

// The stamp keeps the zone's offset for the rest of a minute: on both sides
// of a clock change, and at an offset of quarter hours, it still reads as
// the local time of that instant.
void DatabaseTest::timestampIsLocalTime_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<qint64>("micros");
    QTest::newRow("Kathmandu, +05:45") << QByteArray("Asia/Kathmandu") << qint64(1'700'000'600'123'456);
    QTest::newRow("Kathmandu, a day later") << QByteArray("Asia/Kathmandu") << qint64(1'700'086'400'000'000);
    // London went to summer time at 2024-03-31 01:00 UTC.
    QTest::newRow("London, a second before the change") << QByteArray("Europe/London") << qint64(1'711'846'799'999'000);
    // One millisecond after the row above. Local time goes from 00:59:59.999 straight to
    // 02:00:00.000, so an offset kept from the minute before would be an hour out.
    QTest::newRow("London, at the change") << QByteArray("Europe/London") << qint64(1'711'846'800'000'000);
    // Falls on 02:01:00 local time with half a second and one microsecond, so the fraction reads
    // .500001 and the zeros in the middle must not be lost.
    QTest::newRow("London, the minute after") << QByteArray("Europe/London") << qint64(1'711'846'860'500'001);
    // 400 days before 1970 plus 7 milliseconds, which is 1968-11-27T00:00:00.007. The count is
    // negative, so rounding towards zero would give a wrong fraction.
    QTest::newRow("UTC, before 1970") << QByteArray("UTC") << qint64(-86'400'000'000 * 400 + 7'000);
}

// Sets the zone of the whole process, takes one stamp and compares it with the text that QDateTime
// makes for the same instant.
void DatabaseTest::timestampIsLocalTime()
{
    QFETCH(QByteArray, zone);
    QFETCH(qint64, micros);
    // Kept so that the zone can be put back. A null result means that the variable was not set at
    // all, which is not the same as being empty.
    const QByteArray before = qgetenv("TZ");
    qputenv("TZ", zone);
    // The C library reads TZ when tzset() is called, so a change to the variable needs this call
    // to take effect, here and again after it is put back.
    tzset();
    const Clock::TimePoint t{std::chrono::microseconds(micros)};
    // Rounds down for negative values too, since C++ division rounds towards zero. For -1
    // microsecond this gives (-1 - 999) / 1000 = -1, and the rest below is -1 + 1000 = 999, so the
    // rest stays between 0 and 999.
    const qint64 ms = micros >= 0 ? micros / 1000 : (micros - 999) / 1000;
    const qint64 micro = micros - ms * 1000;
    QString expected = QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    // QDateTime ends at milliseconds, so the rest is added by hand, filled up to three digits: 1
    // becomes "001".
    if (micro != 0)
        expected += QStringLiteral("%1").arg(micro, 3, 10, QLatin1Char('0'));
    const QString text = RecordConventions::timestamp(t);
    // The zone goes back before the comparison, because a failed QCOMPARE returns at once and
    // would leave later tests in the wrong zone.
    if (before.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", before);
    tzset();
    QCOMPARE(text, expected);
}

// Jobs run one after the other in the order they were queued, and an error inside a job reaches
// whoever waits for it.
void DatabaseTest::jobsRunInOrderAndCarryErrors()
{
    DatabaseHelper db(m_dir.filePath(QStringLiteral("order.db")));
    db.setFirstOpenJobsEnabled(false);
    // The future is dropped here and in the loop. The jobs run all the same, and the inserts need
    // this table, so they rely on the order of the queue.
    db.run([](SqlConnection &c) { c.execScript(QStringLiteral("CREATE TABLE t (v INTEGER)")); });
    for (int i = 0; i < 50; ++i)
        db.run([i](SqlConnection &c) { c.exec(QStringLiteral("INSERT INTO t VALUES (?)"), {i}); });
    const auto sum = db.run([](SqlConnection &c) { return c.scalar(QStringLiteral("SELECT sum(v) FROM t")).toInt(); });
    // 0 + 1 + ... + 49 = 49 * 50 / 2 = 1225. A smaller sum would mean that the last job ran before
    // some insert.
    QCOMPARE(sum.result(), 1225);

    auto failing = db.run([](SqlConnection &c) { return c.scalar(QStringLiteral("SELECT * FROM missing")); });
    QVERIFY_THROWS_EXCEPTION(AppError, failing.waitForFinished());
}

// A long list of ids read from a pool thread (a PDF being drawn): the rows
// in the list's order, ids without a row skipped, each slice a job on the
// worker, and a slice's error reaching the caller.
void DatabaseTest::idsReadASliceAJobFromAPoolThread()
{
    DatabaseHelper db(m_dir.filePath(QStringLiteral("slices.db")));
    db.setFirstOpenJobsEnabled(false);
    QStringList ids;
    // The job fills a list of this thread by reference, which works because the wait below keeps
    // the test here until the job is done.
    db.run([&ids](SqlConnection &c) {
          c.execScript(QStringLiteral("CREATE TABLE t (id TEXT PRIMARY KEY, v INTEGER)"));
          for (int i = 0; i < 450; ++i) {
              // 7 and 450 have no common factor, so i * 7 % 450 meets each number from 0 to 449
              // once, but not in order: i = 1 gives r007 and i = 65 gives r005. With the prepend
              // below, the list follows neither the ids nor the order of storing, so rows in list
              // order cannot come about by chance.
              const QString id = QStringLiteral("r%1").arg((i * 7) % 450, 3, 10, QLatin1Char('0'));
              c.exec(QStringLiteral("INSERT INTO t VALUES (?, ?)"), {id, i});
              ids.prepend(id);
          }
      }).waitForFinished();
    // Two ids without a row, one near the start and one further on, bring the list to 452. They
    // have to be skipped without shifting the rows around them.
    ids.insert(5, QStringLiteral("gone-1"));
    ids.insert(300, QStringLiteral("gone-2"));
    QStringList expected = ids;
    expected.removeAll(QStringLiteral("gone-1"));
    expected.removeAll(QStringLiteral("gone-2"));

    // Both are changed by the slices on the worker, one after the other, and are read here only
    // after the wait.
    int jobs = 0;
    bool onWorker = true;
    // Called once per slice, so the counter gives the number of jobs. "WHERE 1" is true for every
    // row, which leaves the ids of the slice to decide what is read.
    const RowsById::SliceRead read = [&](SqlConnection &c, const QStringList &slice) {
        ++jobs;
        onWorker = onWorker && QThread::currentThread() != QCoreApplication::instance()->thread();
        return RowsById::read(c, QStringLiteral("SELECT id, v FROM t WHERE 1"), {}, QStringLiteral("id"), slice);
    };
    QStringList seen;
    QtConcurrent::run([&] {
        RowsById::visitInJobs(db, ids, read, [&seen](const QVariantMap &row) { seen << row.value(QStringLiteral("id")).toString(); });
    }).waitForFinished();
    QCOMPARE(seen, expected);
    // 452 ids in three jobs, so other jobs can get their turn between the slices of a long read.
    QCOMPARE(jobs, 3);
    QVERIFY(onWorker);

    const RowsById::SliceRead broken = [](SqlConnection &c, const QStringList &) {
        return c.query(QStringLiteral("SELECT * FROM missing"));
    };
    // The error is put into the promise as it is, so the waiting side catches the AppError itself
    // and not a wrapper that QtConcurrent might put around it.
    auto failing = QtConcurrent::run([&](QPromise<void> &promise) {
        try {
            RowsById::visitInJobs(db, ids, broken, [](const QVariantMap &) {});
        } catch (...) {
            promise.setException(std::current_exception());
        }
    });
    QVERIFY_THROWS_EXCEPTION(AppError, failing.waitForFinished());
}

// stop() lets the queued jobs finish and returns after that. Work handed in later is refused at
// once, so that no caller waits for a thread that is gone.
void DatabaseTest::stoppedWorkerFinishesItsQueueThenRefuses()
{
    DatabaseHelper db(m_dir.filePath(QStringLiteral("stop.db")));
    db.setFirstOpenJobsEnabled(false);
    // The short sleep makes it likely that stop() is called while this job is running and the next
    // one is still waiting.
    const auto running = db.run([](SqlConnection &c) {
        QThread::msleep(30);
        return c.scalar(QStringLiteral("SELECT 1")).toInt();
    });
    const auto queued = db.run([](SqlConnection &c) { return c.scalar(QStringLiteral("SELECT 2")).toInt(); });
    db.stop();
    // Checked without waiting: both jobs must already be done when stop() returns.
    QVERIFY(running.isFinished());
    QVERIFY(queued.isFinished());
    QCOMPARE(running.result(), 1);
    QCOMPARE(queued.result(), 2);
    auto late = db.run([](SqlConnection &c) { return c.scalar(QStringLiteral("SELECT 3")).toInt(); });
    // The future has to be finished from the start. One left open would block its caller for good,
    // as no worker remains to end it.
    QVERIFY(late.isFinished());
    QVERIFY_THROWS_EXCEPTION(AppError, late.waitForFinished());
    // A second stop() on a stopped worker has to return as well.
    db.stop();
}

// An error thrown inside transaction() undoes what the job wrote and still reaches the caller.
void DatabaseTest::transactionRollsBack()
{
    DatabaseHelper db(m_dir.filePath(QStringLiteral("tx.db")));
    db.setFirstOpenJobsEnabled(false);
    // The table is made in a job of its own, outside the transaction, so the rollback cannot take
    // it away and the count at the end can be read.
    db.run([](SqlConnection &c) { c.execScript(QStringLiteral("CREATE TABLE t (v INTEGER)")); }).waitForFinished();
    auto tx = db.transaction([](SqlConnection &c) {
        c.exec(QStringLiteral("INSERT INTO t VALUES (1)"));
        throw AppError(QStringLiteral("stop"));
    });
    QVERIFY_THROWS_EXCEPTION(AppError, tx.waitForFinished());
    QCOMPARE(db.run([](SqlConnection &c) { return c.scalar(QStringLiteral("SELECT count(*) FROM t")).toInt(); }).result(), 0);
}

// A job handed in after close() fails with a message that says so. The file is opened first, so
// this covers a database that was closed and not one that was still unopened.
void DatabaseTest::closedDatabaseFailsClearly()
{
    DatabaseHelper db(m_dir.filePath(QStringLiteral("closed.db")));
    db.setFirstOpenJobsEnabled(false);
    db.open().waitForFinished();
    db.close().waitForFinished();
    auto after = db.run([](SqlConnection &c) { return c.scalar(QStringLiteral("SELECT 1")); });
    try {
        after.waitForFinished();
        QFAIL("a statement after close() must fail");
    } catch (const AppError &e) {
        QCOMPARE(e.message(), QStringLiteral("The database is closed."));
    }
}

namespace {
// Notes the thread its last copy dies on.
struct Witness {
    // Shared, so the test can keep a copy and read the thread id after the object itself is gone.
    std::shared_ptr<std::thread::id> diedOn = std::make_shared<std::thread::id>();
    // Serves as a mark of life: null in an object that was moved from, and with a count of one in
    // the last holder.
    std::shared_ptr<int> alive = std::make_shared<int>(1);
    Witness() = default;
    // Declaring the move leaves the struct without a copy, so there is one live object at a time.
    // Both pointers are empty in the source of a move.
    Witness(Witness &&) = default;
    // The first test skips an object that was moved from; its diedOn is empty as well, so writing
    // through it would crash. Only the object that still holds both pointers notes its thread.
    ~Witness()
    {
        if (alive && alive.use_count() == 1)
            *diedOn = std::this_thread::get_id();
    }
};
} // namespace

// release() takes values over and lets them be destroyed on the worker thread, so that dropping a
// long list does not hold up the caller.
void DatabaseTest::releasedValuesGoOnTheWorker()
{
    DatabaseHelper db(m_dir.filePath(QStringLiteral("release.db")));
    db.setFirstOpenJobsEnabled(false);
    // Found by asking a job for its own thread. The check below makes sure that it is another
    // thread than this one, or the comparisons would prove nothing.
    const std::thread::id worker = db.run([](SqlConnection &) { return std::this_thread::get_id(); }).result();
    QVERIFY(worker != std::this_thread::get_id());

    // Rows a job read: the last hold goes on the worker, and the caller's
    // own copy stays whole.
    Witness rows;
    // Taken before the move, since rows.diedOn is empty afterwards.
    const auto diedOn = rows.diedOn;
    QList<QString> list{QStringLiteral("राम"), QStringLiteral("Sita")};
    // Shares its data with the list that is released. The worker may drop only one of the two
    // holds, so this copy has to read the same afterwards.
    const QList<QString> kept = list;
    db.release(std::move(rows)).waitForFinished();
    db.release(std::move(list)).waitForFinished();
    QCOMPARE(*diedOn, worker);
    QCOMPARE(kept, QList<QString>({QStringLiteral("राम"), QStringLiteral("Sita")}));

    // A closed database still lets go of what it is handed.
    db.close().waitForFinished();
    Witness late;
    // After close() a job is refused, but release() must still end without an error and destroy
    // the value on the same worker.
    const auto lateDiedOn = late.diedOn;
    db.release(std::move(late)).waitForFinished();
    QCOMPARE(*lateDiedOn, worker);
}

// Stores NULL and empty text side by side and then texts of many lengths, and reads them back to
// see that neither kind nor content has changed.
void DatabaseTest::nullAndEmptyTextStayApart()
{
    DatabaseHelper db(m_dir.filePath(QStringLiteral("null.db")));
    db.setFirstOpenJobsEnabled(false);
    const auto rows = db.run([](SqlConnection &c) {
        c.execScript(QStringLiteral("CREATE TABLE t (n INTEGER, v TEXT)"));
        // A null QString is bound as NULL and an empty one as text of length zero. Both look empty
        // when printed, so the column is_null asks SQLite which is which.
        c.exec(QStringLiteral("INSERT INTO t VALUES (1, ?), (2, ?)"), {QString(), QStringLiteral("")});
        return c.query(QStringLiteral("SELECT v, v IS NULL AS is_null FROM t ORDER BY n"));
    }).result();
    QCOMPARE(rows.at(0).value(QStringLiteral("is_null")).toInt(), 1);
    QVERIFY(rows.at(0).value(QStringLiteral("v")).toString().isNull());
    QCOMPARE(rows.at(1).value(QStringLiteral("is_null")).toInt(), 0);
    QVERIFY(!rows.at(1).value(QStringLiteral("v")).toString().isNull());

    // Texts come back as bound, short and long, in any script: each byte
    // length SQLite stores is the text's own UTF-8 length.
    const QString devanagari = QStringLiteral("श्री जनप्रिय");
    // The lengths test both sides of a limit: क takes three bytes in UTF-8, so 85 of them are 255
    // bytes and 86 are 258. The emoji takes four bytes and two UTF-16 units, and the last two
    // texts are far longer.
    const QStringList texts{QStringLiteral("Sita"), QStringLiteral("आयुष श्रेष्ठ"), QStringLiteral("😀 x"),
                            QString(85, u'क'), QString(86, u'क'), devanagari.repeated(40),
                            QStringLiteral("a").repeated(5000)};
    const auto back = db.run([texts](SqlConnection &c) {
                            c.execScript(QStringLiteral("CREATE TABLE texts (n INTEGER, v TEXT)"));
                            for (int i = 0; i < texts.size(); ++i)
                                c.exec(QStringLiteral("INSERT INTO texts VALUES (?, ?)"), {i, texts.at(i)});
                            // length() counts characters for a text but bytes for a blob, hence
                            // the cast. typeof() shows that the value was stored as text.
                            return c.query(QStringLiteral("SELECT v, length(CAST(v AS BLOB)) AS bytes, typeof(v) AS kind "
                                                          "FROM texts ORDER BY n"));
                        }).result();
    QCOMPARE(back.size(), texts.size());
    for (int i = 0; i < texts.size(); ++i) {
        QCOMPARE(back.at(i).value(QStringLiteral("v")).toString(), texts.at(i));
        // Fails if a closing zero byte was stored with the text or a length was counted in UTF-16
        // units.
        QCOMPARE(back.at(i).value(QStringLiteral("bytes")).toLongLong(), texts.at(i).toUtf8().size());
        QCOMPARE(back.at(i).value(QStringLiteral("kind")).toString(), QStringLiteral("text"));
    }
}

// A cell's kind and bytes in one look, through the program's connection
// (opened without its own lock) and through one that has a lock, which takes
// the plain column calls: each stored kind the same on both.
void DatabaseTest::cellsReadAlikeWithOrWithoutTheConnectionLock()
{
    using Kind = SqlStatement::Cell::Kind;
    const QString path = m_dir.filePath(QStringLiteral("cells.db"));
    const QString devanagari = QStringLiteral("आयुष श्रेष्ठ");
    const QString longText = QStringLiteral("क").repeated(3000);
    {
        // The inner scope closes this connection before the two that are compared open the file.
        SqlConnection c(path);
        // The second column has no type, so SQLite stores each value in the kind it was given:
        // 2081 stays an integer and 5.5 a real.
        c.execScript(QStringLiteral("CREATE TABLE cells (n INTEGER, v)"));
        c.exec(QStringLiteral("INSERT INTO cells VALUES (1, NULL), (2, ''), (3, 'Sita'), (4, ?), (5, ?), (6, 2081), "
                              "(7, 5.5), (8, x'00ff')"),
               {devanagari, longText});
    }
    // In the order of n. Numbers and blobs count as Other and carry no text, and the empty text in
    // the second place must not turn into NULL.
    const QList<std::pair<Kind, QString>> expected{{Kind::Null, QString()},    {Kind::Text, QStringLiteral("")},
                                                   {Kind::Text, QStringLiteral("Sita")},   {Kind::Text, devanagari},
                                                   {Kind::Text, longText},     {Kind::Other, QString()},
                                                   {Kind::Other, QString()},   {Kind::Other, QString()}};
    const char *sql = "SELECT v FROM cells ORDER BY n";

    SqlConnection program(path);
    // sqlite3_db_mutex() returns null for a connection opened without a lock of its own. This
    // makes sure that the program's connection is of that kind; otherwise both rounds of the loop
    // would take the same path.
    QVERIFY(!sqlite3_db_mutex(program.handle()));
    sqlite3 *locked = nullptr;
    // The full mutex flag asks for the opposite kind, a connection with its own lock, which the
    // check further down confirms.
    QCOMPARE(sqlite3_open_v2(QFile::encodeName(path).constData(), &locked,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr),
             SQLITE_OK);
    const auto closeLocked = qScopeGuard([locked] { sqlite3_close_v2(locked); });
    QVERIFY(sqlite3_db_mutex(locked));

    // The same statement and the same checks run on both connections, so a difference between the
    // two ways of reading shows in one of the rounds.
    for (sqlite3 *db : {program.handle(), locked}) {
        SqlStatement statement(db, QString::fromLatin1(sql));
        for (const auto &[kind, text] : expected) {
            QVERIFY(statement.step());
            const SqlStatement::Cell cell = statement.cell(0);
            QCOMPARE(cell.kind, kind);
            // A text is not null even when it is empty; the other kinds have none. toString()
            // alone would show an empty string in both cases.
            QCOMPARE(cell.text.isNull(), kind != Kind::Text);
            QCOMPARE(cell.text.toString(), text);
            // The value read after the cell is still the stored one.
            QCOMPARE(statement.value(0).isNull(), kind == Kind::Null);
        }
        QVERIFY(!statement.step());
    }
}

// A stored figure read straight from its cell is the one its QVariant gives,
// in every form a file can hold it: REAL with four places, an INTEGER, a
// numeric text or blob, and none for NULL and text that is no number.
void DatabaseTest::storedFiguresReadExactly_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("expected"); // the exact text; empty for none

    QTest::newRow("real, four places") << QVariant(1234.5678) << QStringLiteral("1234.5678");
    QTest::newRow("real, negative") << QVariant(-0.0045) << QStringLiteral("-0.0045");
    // More than four places after the point have to come through unrounded.
    QTest::newRow("real, past four places") << QVariant(0.123456789) << QStringLiteral("0.123456789");
    QTest::newRow("real, whole") << QVariant(500.0) << QStringLiteral("500");
    QTest::newRow("integer") << QVariant(qint64(2081)) << QStringLiteral("2081");
    // This is -(2^53 + 1), the first whole number that a double cannot hold. Read through a double
    // it would come back as -9007199254740992.
    QTest::newRow("integer, beyond a double's") << QVariant(qint64(-9007199254740993)) << QStringLiteral("-9007199254740993");
    // The spaces are ignored and the closing zero is dropped, so " 12.50 " and 12.5 are the same
    // figure.
    QTest::newRow("text, numeric") << QVariant(QStringLiteral(" 12.50 ")) << QStringLiteral("12.5");
    // A comma does not separate decimals here, so the text counts as no number at all and is not
    // read as 12 or 1250.
    QTest::newRow("text, not a number") << QVariant(QStringLiteral("12,50")) << QString();
    QTest::newRow("text, empty") << QVariant(QStringLiteral("")) << QString();
    QTest::newRow("blob, numeric") << QVariant(QByteArray("7.25")) << QStringLiteral("7.25");
    QTest::newRow("null") << QVariant() << QString();
}

// Stores one value and reads it in two ways, straight from the cell and through a QVariant, and
// expects the same figure from both.
void DatabaseTest::storedFiguresReadExactly()
{
    QFETCH(QVariant, stored);
    QFETCH(QString, expected);
    SqlConnection c(m_dir.filePath(QStringLiteral("figures.db")));
    // All rows of the data use the same file, so the table may already be there and is emptied
    // first. The column has no type, which keeps a text a text and a blob a blob.
    c.execScript(QStringLiteral("CREATE TABLE IF NOT EXISTS figures (v)"));
    c.exec(QStringLiteral("DELETE FROM figures"));
    c.exec(QStringLiteral("INSERT INTO figures VALUES (?)"), {stored});
    SqlStatement read = c.prepare(QStringLiteral("SELECT v FROM figures"));
    QVERIFY(read.step());
    const std::optional<Decimal> figure = read.decimal(0);
    // An empty expected text stands for no figure at all, which is something else than zero.
    QCOMPARE(figure.has_value(), !expected.isEmpty());
    if (figure)
        QCOMPARE(figure->toPlainText(), expected);
    // Programs may use either way of reading, so they also have to agree when there is no figure.
    QCOMPARE(figure, Decimal::fromVariant(read.value(0)));
}

// decimal_sum adds each cell as SqlStatement::decimal reads it, one total
// per group: 0.1 + 0.2 is 0.3, text that is no number adds nothing, NULL is
// skipped, no value at all gives NULL, and a total past Decimal's range
// fails the statement rather than wrapping.
void DatabaseTest::decimalSumAddsAsCellsRead()
{
    SqlConnection c(m_dir.filePath(QStringLiteral("sums.db")));
    // Group a adds up to 0.1 + 0.2 + 3 + 1.05 + 7.25 = 11.6; the text with a comma and the NULL
    // add nothing. As doubles, 0.1 + 0.2 alone would already miss 0.3. Group c holds only NULL.
    c.execScript(QStringLiteral("CREATE TABLE sums (g, v); "
                                "INSERT INTO sums VALUES ('a', 0.1), ('a', 0.2), ('a', 3), ('a', ' 1.05 '), "
                                "('a', CAST('7.25' AS BLOB)), ('a', '12,50'), ('a', NULL), ('b', -0.3), ('c', NULL)"));
    QList<std::pair<QString, QVariant>> totals;
    for (const QVariantMap &row : c.query(QStringLiteral("SELECT g, decimal_sum(v) AS t FROM sums GROUP BY g ORDER BY g")))
        totals.append({row.value(QStringLiteral("g")).toString(), row.value(QStringLiteral("t"))});
    // The totals come back as text, which keeps them exact, so the expected values are strings.
    // Group c has no value to add and gives NULL, not "0".
    const QList<std::pair<QString, QVariant>> expected{
        {QStringLiteral("a"), QStringLiteral("11.6")}, {QStringLiteral("b"), QStringLiteral("-0.3")}, {QStringLiteral("c"), QVariant()}};
    QCOMPARE(totals, expected);
    // With no rows and no GROUP BY an aggregate still returns one row, and its total has to be
    // NULL.
    QVERIFY(c.scalar(QStringLiteral("SELECT decimal_sum(v) FROM sums WHERE 0")).isNull());
    QVERIFY_THROWS_EXCEPTION(AppError, c.scalar(QStringLiteral("SELECT decimal_sum(v) FROM (SELECT 9e19 AS v UNION ALL SELECT 9e19)")));
}

// A transaction inside another one can fail on its own: its rows go, while those before and after
// it stay and are stored with the outer one.
void DatabaseTest::nestedTransactionIsAllOrNothing()
{
    DatabaseHelper db(m_dir.filePath(QStringLiteral("nested.db")));
    db.setFirstOpenJobsEnabled(false);
    const auto values = db.transaction([](SqlConnection &c) {
                              c.execScript(QStringLiteral("CREATE TABLE t (v INTEGER)"));
                              c.exec(QStringLiteral("INSERT INTO t VALUES (1)"));
                              try {
                                  // It is left by the error without a commit, so its end takes
                                  // back the 2 but not the 1 written before it.
                                  SqlTransaction inner(c);
                                  c.exec(QStringLiteral("INSERT INTO t VALUES (2)"));
                                  throw AppError(QStringLiteral("inner step failed"));
                              } catch (const AppError &) {
                              }
                              {
                                  // This one commits, yet its row becomes final only with the
                                  // outer transaction.
                                  SqlTransaction inner(c);
                                  c.exec(QStringLiteral("INSERT INTO t VALUES (3)"));
                                  inner.commit();
                              }
                              // Neither the failed inner transaction nor the committed one may end
                              // the outer one, which has to be open still.
                              return c.inTransaction();
                          }).result();
    QVERIFY(values);
    QCOMPARE(db.run([](SqlConnection &c) { return c.scalar(QStringLiteral("SELECT group_concat(v) FROM t")).toString(); }).result(),
             QStringLiteral("1,3"));
}

// Watches the shared block through its reference count: how many holds are taken, which are given
// back, and that the last string to go is the one that frees it.
void DatabaseTest::rowTextsGoWithTheirLastString()
{
    // A row's texts share one block, its references taken at once for all the
    // texts room was made for. Those the row did not use (an empty text) must
    // be given back, or the block would never be freed; and the strings must
    // outlive the rows and the reader.
    const auto references = [](QString &s) { return s.data_ptr().d_ptr()->ref_.loadRelaxed(); };
    const QByteArray devanagari = QStringLiteral("सीता").toUtf8();
    QString first, second, third;
    {
        RowTexts texts;
        // Room for 3 + 12 bytes and for three texts. The word has four letters of three bytes
        // each, and the third text is the empty one.
        texts.start(3 + devanagari.size(), 3);
        first = texts.add("Ram", 3);
        second = texts.add(devanagari.constData(), devanagari.size());
        QVERIFY(texts.add("", 0).isEmpty());
        // The empty text took no hold on the block, so the one set aside for it is given back
        // here. That leaves two, for "Ram" and the second word.
        texts.finish();
        // Starts the next row, with a block of its own; the strings of the first row must stay as
        // they are.
        texts.start(5, 1);
        third = texts.add("Hari!", 5);
        // Left without finish(): the reader's end lets go of the block.
    }
    QCOMPARE(first, QStringLiteral("Ram"));
    QCOMPARE(second, QStringLiteral("सीता"));
    QCOMPARE(third, QStringLiteral("Hari!"));
    // Both texts lie in the same block: "Ram" takes three characters and its closing zero one, so
    // the next text begins four further on.
    QCOMPARE(first.constData() + 4, second.constData());
    QCOMPARE(references(first), 2);
    QCOMPARE(references(third), 1);
    // Letting go of one string lowers the count by one, and the other still holds the block.
    second = QString();
    QCOMPARE(references(first), 1);
    // Changing a shared text copies it first.
    QString copy = first;
    // The write has to go to a block of its own. If it changed the shared one, first would read
    // "Pam" too.
    copy[0] = u'P';
    QCOMPARE(first, QStringLiteral("Ram"));
    QCOMPARE(copy, QStringLiteral("Pam"));
}

// Reads the same 700 rows in three ways, with query(), with queryRows() and step by step, and
// takes the last as the measure for the other two.
void DatabaseTest::listReadGivesEachRowsOwnValues()
{
    // A list read shares the texts a column repeats and builds rows from one
    // keyed map (or holds the names once for all rows); every row must still
    // equal the statement's own row, past the point where a column of mostly
    // unique texts stops being shared.
    DatabaseHelper db(m_dir.filePath(QStringLiteral("listread.db")));
    db.setFirstOpenJobsEnabled(false);
    const auto [listed, shared, stepped] = db.run([](SqlConnection &c) {
        c.execScript(QStringLiteral("CREATE TABLE t (n INTEGER, kind TEXT, code TEXT, note TEXT, amount REAL)"));
        SqlTransaction tx(c);
        // Four values that repeat over the rows, NULL and empty text among them, so the sharing of
        // equal texts must not mix up those two. The code column differs in each row instead.
        const QStringList kinds{QStringLiteral("Canteen"), QStringLiteral("बस शुल्क"), QString(), QStringLiteral("")};
        for (int i = 0; i < 700; ++i)
            c.exec(QStringLiteral("INSERT INTO t VALUES (?, ?, ?, ?, ?)"),
                   {i, kinds.at(i % kinds.size()), QStringLiteral("R-%1").arg(i),
                    i % 3 ? QVariant(QStringLiteral("note")) : QVariant(i), 100.5 + i});
        tx.commit();
        // Two columns named alike: the later one is the row's value.
        const QString sql = QStringLiteral("SELECT n, kind, code, note, amount, code AS dup, kind AS dup FROM t ORDER BY n");
        QList<QVariantMap> rows;
        // Statements are kept by their text. The added space makes this a different text, so the
        // reading below does not use the same kept statement as query(sql).
        SqlStatement statement = c.prepare(sql + QStringLiteral(" "));
        while (statement.step())
            rows << statement.row();
        return std::tuple(c.query(sql), c.queryRows(sql), rows);
    }).result();
    QCOMPARE(listed.size(), 700);
    QCOMPARE(listed.size(), stepped.size());
    QCOMPARE(shared.size(), stepped.size());
    for (qsizetype i = 0; i < listed.size(); ++i) {
        // The maps are compared key by key and not just as a whole, so a failure shows which value
        // differs.
        QCOMPARE(listed.at(i).keys(), stepped.at(i).keys());
        QCOMPARE(shared.at(i).toMap(), stepped.at(i));
        QCOMPARE(shared.at(i).value(QStringLiteral("dup")), stepped.at(i).value(QStringLiteral("dup")));
        // A name that is not among the columns gives an invalid value rather than that of some
        // other column.
        QVERIFY(!shared.at(i).value(QStringLiteral("missing")).isValid());
        for (const QString &key : listed.at(i).keys()) {
            const QVariant got = listed.at(i).value(key);
            const QVariant want = stepped.at(i).value(key);
            // The type is compared as well, since values of different number types can compare as
            // equal.
            QCOMPARE(got.typeId(), want.typeId());
            QCOMPARE(got, want);
            // A null and an empty QString compare as equal, so the difference has to be checked
            // separately.
            QCOMPARE(got.toString().isNull(), want.toString().isNull());
        }
    }
    // Row 3 has the empty text and row 2 has NULL, as the kinds repeat every four rows. "dup" is
    // kind here and not code, because the later of two columns with the same name wins.
    QCOMPARE(listed.at(3).value(QStringLiteral("dup")).toString(), QStringLiteral(""));
    QVERIFY(!listed.at(3).value(QStringLiteral("dup")).toString().isNull());
    QVERIFY(!listed.at(2).value(QStringLiteral("dup")).isValid());
}

// A connection keeps its prepared statements and uses them again for the same SQL text, which
// preparedCount() makes visible.
void DatabaseTest::statementsArePreparedOnce()
{
    DatabaseHelper db(m_dir.filePath(QStringLiteral("cache.db")));
    db.setFirstOpenJobsEnabled(false);
    db.run([](SqlConnection &c) {
          // The primary key is there to make the second insert of 2 fail further down.
          c.execScript(QStringLiteral("CREATE TABLE t (v INTEGER PRIMARY KEY)"));
          const QString insert = QStringLiteral("INSERT INTO t VALUES (?)");
          // Measured from here, so that statements prepared during the opening do not count.
          const qint64 before = c.preparedCount();
          c.exec(insert, {1});
          c.exec(insert, {2});
          QCOMPARE(c.preparedCount() - before, 1);

          // A failed run leaves the kept statement usable for the next values.
          QVERIFY_THROWS_EXCEPTION(AppError, c.exec(insert, {2}));
          // The statement that has just failed must have been reset, or it could not take the new
          // value. The count below shows that it was not prepared again.
          c.exec(insert, {3});
          QCOMPARE(c.preparedCount() - before, 1);

          // The same text asked for while the kept one is mid-loop gets its own
          // statement, and neither disturbs the other's rows.
          const QString select = QStringLiteral("SELECT v FROM t ORDER BY v");
          // Remains in the middle of its rows while query() runs the same SQL. If both used one
          // statement, the inner read would move or end the outer loop.
          SqlStatement outer = c.prepare(select);
          QStringList seen;
          while (outer.step()) {
              seen << outer.text(0);
              QCOMPARE(c.query(select).size(), 3);
          }
          QCOMPARE(seen, (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
          // Handed back reset: no statement still reads the table being dropped.
          c.execScript(QStringLiteral("DROP TABLE t"));
      }).waitForFinished();
}

// Checks transactions three levels deep: a rollback undoes its own level and what is inside it,
// and nothing outside.
void DatabaseTest::deepSavepointsUnwindTheirOwnLevel()
{
    DatabaseHelper db(m_dir.filePath(QStringLiteral("deep.db")));
    db.setFirstOpenJobsEnabled(false);
    db.run([](SqlConnection &c) { c.execScript(QStringLiteral("CREATE TABLE t (v INTEGER)")); }).waitForFinished();
    db.transaction([](SqlConnection &c) {
          c.exec(QStringLiteral("INSERT INTO t VALUES (1)"));
          {
              // Its own row 2 has to survive although the transaction inside it fails and takes
              // back row 3.
              SqlTransaction kept(c);
              c.exec(QStringLiteral("INSERT INTO t VALUES (2)"));
              try {
                  SqlTransaction failed(c);
                  c.exec(QStringLiteral("INSERT INTO t VALUES (3)"));
                  throw AppError(QStringLiteral("row failed"));
              } catch (const AppError &) {
              }
              kept.commit();
          }
          {
              // This one is left without a commit. The inner transaction has committed its row 5
              // by then, but that commit only joins it to this level, so 4 and 5 go together.
              SqlTransaction dropped(c);
              c.exec(QStringLiteral("INSERT INTO t VALUES (4)"));
              SqlTransaction inner(c);
              c.exec(QStringLiteral("INSERT INTO t VALUES (5)"));
              inner.commit();
          }
      }).waitForFinished();
    QCOMPARE(db.run([](SqlConnection &c) { return c.scalar(QStringLiteral("SELECT group_concat(v) FROM t")).toString(); }).result(),
             QStringLiteral("1,2"));
}

// An opening also brings the indexes of an existing file up to date: one that is missing is made,
// and one that is no longer needed is removed.
void DatabaseTest::openingAddsMissingIndexes()
{
    const QString path = m_dir.filePath(QStringLiteral("indexes.db"));
    {
        DatabaseHelper db(path);
        db.setFirstOpenJobsEnabled(false);
        // Turns the new file into an old one, without the index on the phone numbers and with an
        // index that the present schema does not have.
        db.run([](SqlConnection &c) {
              c.execScript(QStringLiteral("DROP INDEX idx_parents_phone; "
                                          "CREATE INDEX idx_students_class ON students (grade)"));
          }).waitForFinished();
    }
    DatabaseHelper again(path);
    again.setFirstOpenJobsEnabled(false);
    // The query plan names the index only if it exists and fits the expression trim(phone). The
    // value bound has no bearing on that, as the query is only explained.
    const QString plan = again.run([](SqlConnection &c) {
                                  QStringList steps;
                                  for (const QVariantMap &row : c.query(QStringLiteral(
                                           "EXPLAIN QUERY PLAN SELECT id FROM parents WHERE trim(phone) = ?"), {QStringLiteral("98")}))
                                      steps << row.value(QStringLiteral("detail")).toString();
                                  return steps.join(u'|');
                              }).result();
    QVERIFY2(plan.contains(QStringLiteral("idx_parents_phone")), qPrintable(plan));
    // An index that a longer one took over is dropped, so writes stop paying for it.
    QVERIFY(!again.run([](SqlConnection &c) {
                      // No row gives an invalid value, so this stays false once the index is gone.
                      return c.scalar(QStringLiteral("SELECT 1 FROM sqlite_master WHERE name = 'idx_students_class'"))
                          .isValid();
                  }).result());
}

// The import's duplicate check and the tabulation's marks read search their
// index on every key column instead of stepping the class or the exam.
void DatabaseTest::hotLookupsSearchTheirIndexes_data()
{
    // "keys" is the number of index columns matched by equality, which SQLite shows in its plan as
    // "=?".
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("index");
    QTest::addColumn<int>("keys");
    // Five columns are matched: class, section, roll number, first name and last name. The index
    // has to be built on the same ifnull() and lower() expressions as the query, or SQLite cannot
    // use it for them.
    QTest::newRow("a stored student by class, roll and name")
        << QStringLiteral("SELECT id FROM students WHERE grade = ? AND ifnull(section, '') = ? "
                          "AND ifnull(roll_no, '') = ifnull(?, '') AND lower(first_name) = lower(?) "
                          "AND lower(ifnull(last_name, '')) = lower(ifnull(?, '')) "
                          "AND is_deleted = 0 AND school_id = ? ORDER BY rowid LIMIT 1")
        << QStringLiteral("idx_students_import_key") << 5;
    // Both the exam and the class narrow the search, so only the marks of that class are visited.
    QTest::newRow("a class's marks of an exam")
        << QStringLiteral("SELECT student_id, subject_id, marks_obtained FROM marks_entry "
                          "WHERE exam_id = ? AND grade_level = ? AND is_deleted = 0 ORDER BY rowid")
        << QStringLiteral("idx_marks_entry_exam_class") << 2;
    // One column is matched. The condition on the class cannot be a key, as "All" has to let every
    // class through.
    QTest::newRow("a day's attendance records of every class")
        << QStringLiteral("SELECT a.updated_at FROM student_attendance a WHERE a.school_id = ? AND a.date = ? "
                          "AND a.is_deleted = 0 AND (? = 'All' OR a.grade = ?) ORDER BY a.rowid DESC LIMIT 1")
        << QStringLiteral("idx_student_attendance_date") << 1;
    // No column is matched by equality: the day is an upper limit, which the plan writes with a
    // less-than sign. It still has to be a search and not a pass over the whole table.
    QTest::newRow("the payments of no plain stamp before a day")
        << QStringLiteral("SELECT SUM(cash_amount) FROM fee_transactions WHERE school_id = ? AND is_deleted = 0 "
                          "AND payment_date < ? AND NOT ") + PlainStamps::sql(QStringLiteral("payment_date"))
        << QStringLiteral("idx_fee_transactions_odd_money") << 0;
    // Month, school and is_deleted are all keys. The plan writes the fixed 0 of is_deleted as "=?"
    // too, which makes three.
    QTest::newRow("one billing month's bills")
        << QStringLiteral("SELECT id FROM fee_invoices WHERE billing_month = ? AND school_id = ? AND is_deleted = 0")
        << QStringLiteral("idx_fee_invoices_month") << 3;
}

// Asks SQLite how it would run a query and reads the answer as text; the query itself is not run.
void DatabaseTest::hotLookupsSearchTheirIndexes()
{
    QFETCH(QString, sql);
    QFETCH(QString, index);
    QFETCH(int, keys);
    // The rows of the data share this file, which works because they only explain queries and
    // change nothing.
    DatabaseHelper db(m_dir.filePath(QStringLiteral("lookups.db")));
    db.setFirstOpenJobsEnabled(false);
    // The placeholders stay without values, since planning does not need them.
    const QString plan = db.run([sql](SqlConnection &c) {
                               QStringList steps;
                               for (const QVariantMap &row : c.query(QStringLiteral("EXPLAIN QUERY PLAN ") + sql))
                                   steps << row.value(QStringLiteral("detail")).toString();
                               return steps.join(u'|');
                           }).result();
    QVERIFY2(plan.contains(QStringLiteral("SEARCH")) && plan.contains(index), qPrintable(plan));
    // Counting the keys catches an index that is still used but by fewer columns, which would
    // visit many more rows.
    QCOMPARE(plan.count(QStringLiteral("=?")), keys);
    QVERIFY2(!plan.contains(QStringLiteral("TEMP B-TREE")), qPrintable(plan)); // no sort of the rows found
}

// A file made before a class's symbol was unique may hold it twice: the live,
// latest row stays, and the rule holds from then on.
void DatabaseTest::openingMakesGradingSymbolsUnique()
{
    const QString path = m_dir.filePath(QStringLiteral("grading.db"));
    {
        DatabaseHelper db(path);
        db.setFirstOpenJobsEnabled(false);
        // Builds the table as an older file has it, without the UNIQUE constraint, since otherwise
        // the double rows could not be stored at all.
        db.run([](SqlConnection &c) {
              // g1, g2 and g3 share the school, the class and the symbol. g3 is the latest but
              // deleted, and of the two live ones g2 is later than g1. g4 has another symbol and
              // is not affected.
              c.execScript(QStringLiteral(
                  "DROP INDEX IF EXISTS idx_grading_systems_symbol; ALTER TABLE grading_systems RENAME TO old_grading; "
                  "CREATE TABLE grading_systems (id TEXT PRIMARY KEY, school_id TEXT NOT NULL, target_grade TEXT NOT NULL, "
                  "grade_name TEXT NOT NULL, min_percentage REAL NOT NULL, max_percentage REAL NOT NULL, gpa_point REAL NOT NULL, "
                  "updated_at TEXT, is_synced INTEGER DEFAULT 0, is_deleted INTEGER DEFAULT 0); DROP TABLE old_grading; "
                  "INSERT INTO grading_systems VALUES ('g1', 's', '5', 'A+', 90, 100, 4, '2025-01-01T00:00:00.000', 1, 0), "
                  "('g2', 's', '5', 'A+', 91, 100, 4, '2025-02-01T00:00:00.000', 1, 0), "
                  "('g3', 's', '5', 'A+', 92, 100, 4, '2025-03-01T00:00:00.000', 1, 1), "
                  "('g4', 's', '5', 'A', 80, 90, 3.6, '2025-01-01T00:00:00.000', 1, 0)"));
          }).waitForFinished();
    }
    DatabaseHelper again(path);
    again.setFirstOpenJobsEnabled(false);
    // g1 has gone as the older one and g3 because it was deleted, although it had the latest
    // stamp.
    QCOMPARE(again.run([](SqlConnection &c) {
                      return c.scalar(QStringLiteral("SELECT group_concat(id, ',') FROM (SELECT id FROM grading_systems ORDER BY id)")).toString();
                  }).result(),
             QStringLiteral("g2,g4"));
    // g5 uses the symbol of g4 in the same class. Its refusal shows that the rule now holds for
    // new rows and that the opening did more than remove the old doubles.
    QVERIFY_THROWS_EXCEPTION(std::exception, again.run([](SqlConnection &c) {
                                                  c.exec(QStringLiteral("INSERT INTO grading_systems (id, school_id, target_grade, grade_name, "
                                                                        "min_percentage, max_percentage, gpa_point) VALUES ('g5', 's', '5', 'A', 1, 2, 3)"));
                                              }).waitForFinished());
}

// An opening completes an older file: it makes the tables that are missing and adds the missing
// columns to those that hold rows.
void DatabaseTest::openingAddsMissingTablesAndColumns()
{
    // A file from an older program: a table it never had, and a table that
    // lacks a column (with and without a default) that rows already fill.
    const QString path = m_dir.filePath(QStringLiteral("older.db"));
    {
        DatabaseHelper db(path);
        db.setFirstOpenJobsEnabled(false);
        // CREATE TABLE AS copies just the three columns named, without keys or defaults, which
        // leaves exam_types as an older program might have made it. Foreign keys are off
        // meanwhile, as exams refers to this table.
        db.run([](SqlConnection &c) {
              c.execScript(QStringLiteral(
                  "PRAGMA foreign_keys = OFF;"
                  "DROP TABLE transport_stops;"
                  "CREATE TABLE exam_types_old AS SELECT id, school_id, name FROM exam_types;"
                  "DROP TABLE exam_types;"
                  "ALTER TABLE exam_types_old RENAME TO exam_types;"
                  "INSERT INTO exam_types (id, school_id, name) VALUES ('t1', 'Badr_qkldie_10', 'Terminal');"
                  "PRAGMA foreign_keys = ON;"));
          }).waitForFinished();
    }
    DatabaseHelper again(path);
    again.setFirstOpenJobsEnabled(false);
    const auto [stops, typeColumns, synced] = again.run([](SqlConnection &c) {
                                                       return std::make_tuple(c.tableColumns(QStringLiteral("transport_stops")),
                                                                              c.tableColumns(QStringLiteral("exam_types")),
                                                                              c.scalar(QStringLiteral("SELECT is_synced FROM exam_types WHERE id = 't1'")));
                                                   }).result();
    // tableColumns() gives nothing for a table that does not exist, so this shows that
    // transport_stops was made again.
    QVERIFY(!stops.isEmpty());
    // updated_at has no default and is_deleted has 0, so both kinds of added column are covered.
    QVERIFY(typeColumns.contains(QStringLiteral("updated_at")));
    QVERIFY(typeColumns.contains(QStringLiteral("is_deleted")));
    // The stored row takes the column's default, as a new row would.
    QCOMPARE(synced.toInt(), 0);
}

// A file from before bills kept when they were raised: each bill takes the
// earliest of its last write and the first payment on it (a payment made
// later moved its last write past the month it belongs to).
void DatabaseTest::billsOfAnOlderFileKeepWhenTheyWereRaised()
{
    const QString path = m_dir.filePath(QStringLiteral("older-bills.db"));
    {
        DatabaseHelper db(path);
        db.setFirstOpenJobsEnabled(false);
        // Foreign keys are off because the students and categories named in these rows do not
        // exist.
        db.run([](SqlConnection &c) {
              // The bill 'paid' was last written on 5 September and has payments of 20 August and
              // 5 September, so it takes 20 August. The entry on 'open' is older than that bill
              // but names no transaction, so it is not a payment and must not count. 'no stamp'
              // has neither a last write nor a payment.
              c.execScript(QStringLiteral(
                  "PRAGMA foreign_keys = OFF;"
                  "ALTER TABLE fee_invoices DROP COLUMN raised_at;"
                  "INSERT INTO fee_invoices (id, school_id, student_id, category_id, fee_name, billing_month, amount_due, "
                  "remaining_balance, status, updated_at) VALUES "
                  "('paid', 'Badr_qkldie_10', 's1', 'c1', 'Tuition', '2024-07', 1000, 0, 'Paid', '2024-09-05T10:00:00.000'), "
                  "('open', 'Badr_qkldie_10', 's1', 'c1', 'Tuition', '2024-08', 1000, 1000, 'Unpaid', '2024-08-01T09:00:00.000'), "
                  "('no stamp', 'Badr_qkldie_10', 's1', 'c1', 'Tuition', '2024-08', 1000, 1000, 'Unpaid', NULL);"
                  "INSERT INTO fee_payment_allocations (id, school_id, transaction_id, invoice_id, student_id, paid_amount, updated_at) "
                  "VALUES ('a1', 'Badr_qkldie_10', 'p1', 'paid', 's1', 400, '2024-08-20T10:00:00.000'), "
                  "('a2', 'Badr_qkldie_10', 'p2', 'paid', 's1', 600, '2024-09-05T10:00:00.000'), "
                  "('OPEN-open', 'Badr_qkldie_10', NULL, 'open', 's1', 0, '2024-07-01T10:00:00.000');"
                  "PRAGMA foreign_keys = ON;"));
          }).waitForFinished();
    }
    DatabaseHelper again(path);
    again.setFirstOpenJobsEnabled(false);
    const QList<QVariantMap> rows =
        again.run([](SqlConnection &c) { return c.query(QStringLiteral("SELECT id, raised_at FROM fee_invoices ORDER BY id")); })
            .result();
    QCOMPARE(rows.size(), 3);
    // The rows are sorted by id: 'no stamp', 'open', 'paid'. With nothing to go by, the first
    // stays NULL and gets no invented date.
    QCOMPARE(rows[0].value(QStringLiteral("raised_at")), QVariant());
    QCOMPARE(rows[1].value(QStringLiteral("raised_at")).toString(), QStringLiteral("2024-08-01T09:00:00.000"));
    // The first payment and not the last write, which would put a bill of July into September.
    QCOMPARE(rows[2].value(QStringLiteral("raised_at")).toString(), QStringLiteral("2024-08-20T10:00:00.000"));
}

// Another connection on the file (a backup's copy, the sqlite3 shell) holds
// its write lock: the program's write waits for it, however long the other
// takes, instead of failing as "database is locked".
void DatabaseTest::writeWaitsOutAnotherConnection()
{
    const auto db = freshDatabase(u"busy.db"_s);
    // A plain SQLite connection, opened without any of the program's own settings, plays the other
    // program.
    sqlite3 *other = nullptr;
    QCOMPARE(sqlite3_open_v2(db->getDatabasePath().toUtf8().constData(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    const auto closeOther = qScopeGuard([&] { sqlite3_close_v2(other); });
    // The worker may still be noting the school row's change for the sync.
    sqlite3_busy_timeout(other, 60'000);
    // BEGIN IMMEDIATE takes the write lock at once rather than at the first write, and the
    // transaction is left open so that the lock stays held.
    QCOMPARE(sqlite3_exec(other, "BEGIN IMMEDIATE; INSERT INTO audit_logs (id, school_id, table_name, record_id, action, timestamp) VALUES ('other', 'S', 't', 'r', 'X', '2024-01-01')", nullptr,
                          nullptr, nullptr),
             SQLITE_OK);

    // Shared by the test and the job, so it lives as long as either of them still uses it.
    auto entered = std::make_shared<QSemaphore>();
    QFuture<void> write = db->run([entered](SqlConnection &c) {
        entered->release();
        c.exec(u"INSERT INTO audit_logs (id, school_id, table_name, record_id, action, timestamp) VALUES ('mine', 'S', 't', 'r', 'Y', '2024-01-01')"_s);
    });
    // Waits until the job has really started. Without this, the check below would also pass for a
    // job that was still in the queue.
    entered->acquire();
    // Held here, the write cannot have ended.
    QVERIFY(!write.isFinished());
    // Ends the other transaction and gives the lock back, which lets the waiting write go through.
    QCOMPARE(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    write.waitForFinished();
    // One row from each connection: the write was delayed and not lost.
    QCOMPARE(db->run([](SqlConnection &c) { return c.scalar(u"SELECT COUNT(*) FROM audit_logs"_s).toInt(); }).result(), 2);

    // A wait that does run out says so in words, not as SQLite's "locked".
    QCOMPARE(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    QFuture<void> refused = db->run([](SqlConnection &c) {
        c.execScript(u"PRAGMA busy_timeout = 0"_s);
        c.exec(u"INSERT INTO audit_logs (id, school_id, table_name, record_id, action, timestamp) VALUES ('late', 'S', 't', 'r', 'Z', '2024-01-01')"_s);
    });
    // Stays empty if nothing is thrown, and the check below then fails because "busy" is missing.
    QString text;
    try {
        refused.waitForFinished();
    } catch (const AppError &e) {
        text = e.message();
    }
    QVERIFY2(text.contains(u"busy"_s) && !text.contains(u"locked"_s), qPrintable(text));
    // Gives the lock back before the connections are closed.
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
}

// "%1" stands for the table and is filled in by the test. Each "rows" script stores the ids 'a'
// and 'b', and each statement in "refused" has to fail and leave both where they are.
void DatabaseTest::figuredRowsKeepTheirIds_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("rows"); // two rows, ids 'a' and 'b'
    QTest::addColumn<QStringList>("refused");
    QTest::addColumn<QString>("allowed"); // from another connection, the figures kept

    // The first update moves 'a' onto the id of 'b', and OR REPLACE would remove 'b' without a
    // word. The second takes a free id, which is refused for these tables as well.
    const QStringList ids{u"UPDATE OR REPLACE %1 SET id = 'b' WHERE id = 'a'"_s, u"UPDATE %1 SET id = 'c' WHERE id = 'a'"_s};
    QTest::newRow("fee payments") << u"fee_transactions"_s << u"INSERT INTO fee_transactions (id, school_id, student_id, total_amount, cash_amount, "
                                     "paid_amount, payment_date) VALUES ('a', 'S', 's', 10, 10, 10, '2024-08-01'), "
                                     "('b', 'S', 's', 20, 20, 20, '2024-08-01')"_s
                                  << ids << QString();
    // The shares need their payment 't' in place, so it is stored first. The invoice 'i' does not
    // exist, which works because a plain SQLite connection does not check foreign keys by default.
    QTest::newRow("payment shares") << u"fee_payment_allocations"_s
                                    << u"INSERT INTO fee_transactions (id, school_id, student_id, total_amount, "
                                       "cash_amount, paid_amount, payment_date) VALUES ('t', 'S', 's', 30, 30, 30, "
                                       "'2024-08-01'); INSERT INTO fee_payment_allocations (id, school_id, transaction_id, invoice_id, "
                                       "student_id, paid_amount) VALUES ('a', 'S', 't', 'i', 's', 10), "
                                       "('b', 'S', 't', 'i', 's', 20)"_s
                                    << ids << QString();
    QTest::newRow("expenses") << u"expenses"_s << u"INSERT INTO expenses (id, category_id, school_id, amount, payment_method, expense_date) "
                                 "VALUES ('a', 'c', 'S', 10, 'Cash', '2024-08-01'), ('b', 'c', 'S', 20, 'Cash', '2024-08-01')"_s
                              << ids << QString();
    QTest::newRow("other income") << u"other_income"_s << u"INSERT INTO other_income (id, school_id, category, amount, income_date) "
                                     "VALUES ('a', 'S', 'Misc', 10, '2024-08-01'), ('b', 'S', 'Misc', 20, '2024-08-01')"_s
                                  << ids << QString();
    // The sync moves a sheet onto the cloud's id of the same day and sheet.
    QTest::newRow("staff sheets") << u"staff_attendance"_s << u"INSERT INTO staff_attendance (id, school_id, staff_type, shift, date, attendance_data) "
                                     "VALUES ('a', 'S', 'All', 'Morning', '2081-03-05', '{\"m\": \"present\"}'), "
                                     "('b', 'S', 'All', 'Morning', '2081-03-06', '{\"m\": \"present\"}')"_s
                                  << QStringList{ids.first(),
                                                 u"UPDATE OR REPLACE %1 SET date = '2081-03-06' WHERE id = 'a'"_s}
                                  << u"UPDATE %1 SET id = 'c' WHERE id = 'a'"_s;
}

// Through a plain connection, as the sqlite3 shell opens the file (its
// REPLACE deletes fire no trigger): an update that would carry a row onto
// another's id or key is refused, on a file opened before the guard too.
void DatabaseTest::figuredRowsKeepTheirIds()
{
    QFETCH(QString, table);
    QFETCH(QString, rows);
    QFETCH(QStringList, refused);
    QFETCH(QString, allowed);
    const QString path = m_dir.filePath(u"ids-"_s + table + u".db"_s);
    // Adds up the number of rows in the three tables of running figures. Each data row fills only
    // the ones that its table feeds, so one number serves them all.
    const QString figures = u"SELECT (SELECT COUNT(*) FROM office_payment_days) + (SELECT COUNT(*) FROM office_money_days) "
                            "+ (SELECT COUNT(*) FROM office_staff_days)"_s;
    // Opens the file as the program does and ends the helper again. That puts the tables of
    // figures and their triggers into the file, where they also act on the raw connection.
    const auto openedByProgram = [&] {
        DatabaseHelper db(path);
        db.setFirstOpenJobsEnabled(false);
        db.open().waitForFinished();
    };
    openedByProgram();

    // Stays open through both rounds, while the program opens and leaves the same file beside it.
    sqlite3 *raw = nullptr;
    QCOMPARE(sqlite3_open_v2(path.toUtf8().constData(), &raw, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    const auto closeRaw = qScopeGuard([&] { sqlite3_close_v2(raw); });
    // Returns SQLite's result code, so the test can expect a failure as easily as a success.
    const auto exec = [&](const QString &sql) {
        return sqlite3_exec(raw, sql.toUtf8().constData(), nullptr, nullptr, nullptr);
    };
    // Gives -1 when there is no row or the statement cannot be prepared. The counts compared below
    // are zero or more, so such a failure cannot pass for one of them.
    const auto scalar = [&](const QString &sql) {
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(raw, sql.toUtf8().constData(), -1, &st, nullptr);
        const qint64 value = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
        sqlite3_finalize(st);
        return value;
    };
    QCOMPARE(exec(rows), SQLITE_OK);
    // The triggers must have kept figures for the rows just stored. With 0 here, the later
    // comparisons would hold even if nothing were kept.
    const qint64 counted = scalar(figures);
    QVERIFY(counted > 0);

    // The first round tests the guards of a new file. The triggers are then dropped and the file
    // is opened again, so the second round tests the guards that an opening adds to an existing
    // file.
    for (int round = 0; round < 2; ++round) {
        for (const QString &update : refused) {
            // Any error code will do. What counts is that the statement fails and that both rows
            // are there afterwards.
            QVERIFY2(exec(update.arg(table)) != SQLITE_OK, qPrintable(update));
            QCOMPARE(scalar(u"SELECT COUNT(*) FROM "_s + table + u" WHERE id IN ('a', 'b')"_s), 2);
        }
        // The refused updates must leave no trace in the figures either.
        QCOMPARE(scalar(figures), counted);
        // A file opened by an earlier build has none of the guards: the next opening adds them.
        QCOMPARE(exec(u"DROP TRIGGER IF EXISTS office_payment_figures_id; DROP TRIGGER IF EXISTS office_payment_shares_id; "
                      "DROP TRIGGER IF EXISTS office_income_figures_id; DROP TRIGGER IF EXISTS office_expense_figures_id; "
                      "DROP TRIGGER IF EXISTS office_staff_figures_moved"_s),
                 SQLITE_OK);
        openedByProgram();
    }
    // Runs after the last opening has put the guards back, so it shows that they let a harmless
    // change of id through: 'a' becomes 'c', 'b' stays, and the number of figures is the same.
    if (!allowed.isEmpty()) {
        QCOMPARE(exec(allowed.arg(table)), SQLITE_OK);
        QCOMPARE(scalar(u"SELECT COUNT(*) FROM "_s + table + u" WHERE id IN ('b', 'c')"_s), 2);
        QCOMPARE(scalar(figures), counted);
    }
}

// The class with Q_OBJECT is defined in a .cpp, so the code that moc makes for it has to be
// included below, after the class is complete.
KOLVANE_TEST_MAIN(DatabaseTest)
#include "tst_database.moc"

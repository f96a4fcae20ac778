/*
 * Exercises synchronisation between local school databases and a fake cloud, checking what both
 * sides hold after pulls, pushes, refused rows, lost connections and clock changes. A typical test
 * builds a FakeRemote, connects one or two Office objects to it, seeds rows by SQL or straight
 * into the cloud, runs the controller or provider, and then compares tables, request lists and
 * messages. Rows carry is_synced: 0 is waiting to go up, 1 is in step with the cloud, and 2 is a
 * default made on this machine. Time comes from one clock override, which init() sets and
 * cleanup() removes; Office::run() moves it on, so a test that needs exact times installs its own
 * after init().
 */
#include <atomic>
#include <ctime>
#include <limits>
#include <thread>
#include <tuple>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <QTemporaryDir>

#include "FakeRemote.h"
#include "common/QuickCommits.h"
#include "common/SalaryBalance.h"
#include "common/TestMain.h"
#include "core/database/DatabaseHelper.h"
#include "core/database/RecordConventions.h"
#include "core/sync/SyncController.h"
#include "core/sync/SyncPrompter.h"
#include "core/sync/SyncProvider.h"
#include "core/sync/SetAsideRows.h"
#include "core/sync/SyncReconciler.h"
#include "core/sync/SyncTables.h"

using RecordConventions::kSchoolKey;

namespace {

// The tests' clock: each run starts an hour after the last, so the automatic
// sync always finds the data stale.
std::atomic<qint64> g_nowUs{0};

// One school office: its own database and media folder, and a sync
// controller wired to the shared fake cloud.
struct Office {
    // Declared first so that it is destroyed last: the controller goes, then the database, and
    // only then the folder that holds the database file.
    QTemporaryDir dir;
    std::unique_ptr<DatabaseHelper> db;
    // Keeps the bare pointer from db.get() and callbacks that capture this. It must therefore be
    // destroyed before db, and an Office has to stay at one address for its whole life.
    std::unique_ptr<SyncController> sync;
    // Read each time the controller asks for the current user, so a test can change it after
    // construction. It is separate from the role column of the users row, which
    // profilesPulledByRole changes instead.
    QString role = QStringLiteral("principal");

    // Leaves an office with one school and one principal, both marked as synced, so the rows a
    // test adds are the ones waiting to go up. Offices built on the same remote share its tables,
    // which is how two of them meet.
    explicit Office(std::shared_ptr<FakeRemote> remote)
    {
        db = std::make_unique<DatabaseHelper>(dir.filePath(QStringLiteral("kolvane.db")));
        db->setFirstOpenJobsEnabled(false);
        commitWithoutWaitingForDisk(*db);
        // The stamp of 1 January 2025 is older than kT1, so a school row stamped kT1 counts as the
        // newer one. The colour and media folder belong to this machine; twoOfficesConverge checks
        // that they neither reach the cloud nor change at the other office.
        exec(QStringLiteral("INSERT INTO schools (id, name, media_root_path, report_color, updated_at, is_synced) VALUES (?, 'Shree School', ?, '#111111', '2025-01-01T08:00:00.000', 1)"),
             {kSchoolKey, mediaRoot()});
        // The e-mail, password hash and last login have no counterpart in the cloud profiles the
        // tests put up. cloudValuesStoredAsLocalForms checks that the first two outlive a pull of
        // the same user.
        exec(QStringLiteral("INSERT INTO users (id, school_id, email, username, password_hash, role, is_active, last_login, updated_at, is_synced) "
                            "VALUES ('u-principal', ?, 'p@school.np', 'Principal', '$2b$hash', 'principal', 1, '2025-01-01T08:00:00.000', '2025-01-01T08:00:00.000', 1)"),
             {kSchoolKey});
        sync = std::make_unique<SyncController>();
        sync->setRemote(remote);
        sync->setDatabase(db.get());
        sync->setMediaRootProvider([this] { return mediaRoot(); });
        // The future is finished when it is returned, so signing in adds no waiting of its own.
        // The map holds the role alone, which is what the access check in roles() turns on.
        sync->setCurrentUserProvider([this] {
            return QtFuture::makeReadyFuture(std::optional<QVariantMap>(QVariantMap{{QStringLiteral("role"), role}}));
        });
        // Accepts whatever password is given; passwordPrompt puts a refusing one in its place.
        sync->setReauthenticator([](const QString &) { return QtFuture::makeReadyFuture(true); });
    }

    // Only names the folder. mediaUpload has to create it before it can put a file there.
    QString mediaRoot() const { return dir.filePath(QStringLiteral("media")); }

    // Blocks until the database has done the work, so the change is in place for the next line of
    // the test. Each call counts as a write operation of its own: in operationsGoWhole, five calls
    // make five entries in sync_operations.
    int exec(const QString &sql, const QVariantList &params = {})
    {
        return db->run([sql, params](SqlConnection &c) { return c.exec(sql, params); }).result();
    }
    // Gives each row as a map from column name to value. Callers that take first() rely on at
    // least one row having matched.
    QList<QVariantMap> query(const QString &sql, const QVariantList &params = {})
    {
        return db->run([sql, params](SqlConnection &c) { return c.query(sql, params); }).result();
    }
    // Where no row matches, the value reads as an empty string; cloudTimesInLocalText and
    // markWaitsForItsPaper use that to check that nothing is there.
    QVariant scalar(const QString &sql, const QVariantList &params = {})
    {
        return db->run([sql, params](SqlConnection &c) { return c.scalar(sql, params); }).result();
    }

    // A full run through the controller, as the automatic sync starts it, an hour after the last.
    void run()
    {
        // The step is 61 * 60 * 1000000 = 3,660,000,000 microseconds, too much for a 32-bit int,
        // hence the qint64 at the start of the product. It lies just past the 60 minutes at which
        // autoStaleness sees the automatic sync start.
        g_nowUs += qint64(61) * 60 * 1000000;
        autoRun();
    }
    // Starts the automatic sync at the clock's present time without moving it, which autoStaleness
    // needs because it sets the age of the last pull itself. The wait keeps the event loop
    // turning, so continuations that belong to this thread can run. On a timeout the macro leaves
    // this function only, and the calling test goes on to its own checks.
    void autoRun()
    {
        auto future = sync->autoSyncIfStale();
        QTRY_VERIFY_WITH_TIMEOUT(future.isFinished(), 60000);
    }

    // Every synced table as the school sees it: local-only columns left out.
    QMap<QString, QList<QVariantMap>> content()
    {
        QMap<QString, QList<QVariantMap>> all;
        for (const QString &table : SyncTables::order()) {
            // Audit rows go up but do not come down: twoOfficesConverge finds none at the second
            // office. Comparing them would make two offices in step look different.
            if (table == QStringLiteral("audit_logs") || table == QStringLiteral("feature_overrides"))
                continue;
            // Ordered by key because two offices receive the same rows in different order, and the
            // lists are compared position by position.
            QList<QVariantMap> rows = query(QStringLiteral("SELECT * FROM \"%1\" ORDER BY %2").arg(table, SyncTables::keyColumn(table)));
            for (QVariantMap &r : rows) {
                // Removed by name from every table compared, so a column with one of these names
                // is left out wherever it occurs. Removing a name that a row lacks does nothing.
                for (const char *c : {"is_synced", "email", "password_hash", "last_login", "media_root_path", "report_color"})
                    r.remove(QString::fromLatin1(c));
            }
            all.insert(table, rows);
        }
        return all;
    }
};

// Answers the controller's questions without a window. A test sets the password beforehand and
// reads afterwards which messages would have been shown.
class FakePrompter : public SyncPrompter {
public:
    // Empty means that the user closed the prompt without an answer; passwordPrompt gets the
    // "cancelled" message for it.
    std::optional<QString> password;
    // Kept in the order shown. manualThrottle compares the whole list, so a message too many fails
    // as surely as one missing.
    QStringList messages;
    QFuture<std::optional<QString>> askPassword() override { return QtFuture::makeReadyFuture(password); }
    void showMessage(const QString &text, int) override { messages << text; }
};

// Later than the stamps of the rows Office makes, and earlier than the test clock's start in 2026.
// It has no zone: updated_at is stored as local text, unlike the UTC stamps in sync_info.
const QString kT1 = QStringLiteral("2025-01-05T10:00:00.000");
// No bookkeeping row at all.
constexpr int kNoPull = std::numeric_limits<int>::min();

// Inserts a small set of rows that refer to one another: the income and the vehicle name asset a1,
// and the stop names vehicle v1, so the order of the statements matters. The inserts leave
// is_synced out, and its default makes the rows wait for the next push.
void seedSchoolData(Office &o)
{
    o.exec(QStringLiteral("INSERT INTO parents (id, school_id, father_name, updated_at) VALUES ('p1', ?, 'Ram Bahadur', ?)"), {kSchoolKey, kT1});
    // The price has a fraction, so a value cut to a whole number on its way through the cloud
    // would show up when the offices' contents are compared.
    o.exec(QStringLiteral("INSERT INTO assets (id, school_id, name, category, purchase_price, purchase_date, condition, updated_at) "
                          "VALUES ('a1', ?, 'Bus', 'Vehicles', 2500000.5, '2024-04-01T00:00:00.000', 'Good', ?)"), {kSchoolKey, kT1});
    o.exec(QStringLiteral("INSERT INTO other_income (id, school_id, category, amount, income_date, asset_id, updated_at) "
                          "VALUES ('i1', ?, 'Asset Sale', 90000, '2025-01-04T00:00:00.000', 'a1', ?)"), {kSchoolKey, kT1});
    o.exec(QStringLiteral("INSERT INTO transport_vehicles (id, school_id, asset_id, vehicle_name, updated_at) VALUES ('v1', ?, 'a1', 'Bus 1', ?)"), {kSchoolKey, kT1});
    o.exec(QStringLiteral("INSERT INTO transport_stops (id, school_id, vehicle_id, stop_name, monthly_fee, updated_at) VALUES ('s1', ?, 'v1', 'Chowk', 800, ?)"), {kSchoolKey, kT1});
    o.exec(QStringLiteral("INSERT INTO document_settings (doc_type, school_id, template_id, updated_at) VALUES ('marksheet', ?, 'classic', ?)"), {kSchoolKey, kT1});
    // The school already exists and is marked as synced, so the edit must clear is_synced itself
    // and carry a newer stamp than the row had.
    o.exec(QStringLiteral("UPDATE schools SET name = 'Shree Secondary School', updated_at = ?, is_synced = 0"), {kT1});
}

} // namespace

// Each test stands alone: Qt Test calls init() and cleanup() around every test function and around
// every row of its data, and clouds and offices are local to a test. A slot whose name ends in
// _data supplies the rows for the slot of the same name without the ending.
class TestSync : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        // Set before the override is installed, so the first reading is already the test's time.
        // Restarting here for every test keeps the hours added by earlier runs from piling up.
        g_nowUs = qint64(1767225600) * 1000000; // 2026-01-01
        Clock::setOverride([] { return Clock::TimePoint(std::chrono::microseconds(g_nowUs.load())); });
    }
    // Also takes away the overrides that manualThrottle and autoStaleness install, even when a
    // check has failed and ended the test early.
    void cleanup() { Clock::setOverride({}); }

    // Two offices through one cloud end with the same rows, local-only columns apart.
    void twoOfficesConverge()
    {
        auto cloud = std::make_shared<FakeRemote>();
        Office a(cloud);
        Office b(cloud);
        seedSchoolData(a);
        // Serves two checks: the cloud must have an audit_logs table after the push, and B must
        // still have no audit rows after its pull.
        a.exec(QStringLiteral("INSERT INTO audit_logs (id, school_id, action, table_name, record_id, timestamp) VALUES ('l1', ?, 'INSERT', 'parents', 'p1', ?)"), {kSchoolKey, kT1});
        a.run();
        QVERIFY2(!a.sync->errorMessage(), qPrintable(a.sync->errorMessage().value_or(QString())));
        QCOMPARE(a.scalar(QStringLiteral("SELECT COUNT(*) FROM parents WHERE is_synced = 0")).toInt(), 0);

        // The cloud's form: profiles with full_name, schools without local columns.
        const QVariantMap profile = cloud->tables[QStringLiteral("profiles")].value(QStringLiteral("u-principal"));
        // No profile in the cloud is accepted too, since the office's user was inserted as already
        // synced. If there is one, it must not have a password_hash key at all.
        QVERIFY(cloud->tables[QStringLiteral("profiles")].isEmpty() || !profile.contains(QStringLiteral("password_hash")));
        const QVariantMap school = cloud->tables[QStringLiteral("schools")].value(kSchoolKey);
        QCOMPARE(school.value(QStringLiteral("name")).toString(), QStringLiteral("Shree Secondary School"));
        // Tests for the key and not for a value, so a column sent up as null would fail as well.
        QVERIFY(!school.contains(QStringLiteral("media_root_path")));
        QVERIFY(!school.contains(QStringLiteral("report_color")));
        QVERIFY(cloud->tables.contains(QStringLiteral("audit_logs")));

        // B starts with its own copy of the school row under the old name, so this run has to
        // replace values in a stored row as well as insert new rows.
        b.run();
        QVERIFY(!b.sync->errorMessage());
        QCOMPARE(b.content(), a.content());
        // B keeps its own media folder and colour.
        QCOMPARE(b.scalar(QStringLiteral("SELECT report_color FROM schools")).toString(), QStringLiteral("#111111"));
        QCOMPARE(b.scalar(QStringLiteral("SELECT COUNT(*) FROM audit_logs")).toInt(), 0);

        // An edit on B reaches A.
        g_nowUs += 1000000;
        // The stamp comes from the test clock, which now stands in 2026, so the edit is newer than
        // the kT1 version at A and in the cloud.
        b.exec(QStringLiteral("UPDATE parents SET father_name = 'Shyam', updated_at = ?, is_synced = 0 WHERE id = 'p1'"),
               {RecordConventions::nowTimestamp()});
        // B has to go first: its run puts the edit into the cloud, where A's run can then find it.
        // The other way round, A would not see it before a further run.
        b.run();
        a.run();
        QCOMPARE(a.scalar(QStringLiteral("SELECT father_name FROM parents WHERE id = 'p1'")).toString(), QStringLiteral("Shyam"));
        QCOMPARE(b.content(), a.content());
    }

    // The cloud's forms differ from the local ones: booleans become 0 or 1, the permissions object
    // becomes compact JSON text, and full_name is stored as username. Columns the cloud does not
    // send keep the values they had.
    void cloudValuesStoredAsLocalForms()
    {
        auto cloud = std::make_shared<FakeRemote>();
        Office o(cloud);
        // The scholarship below belongs to this student, so both are put in the cloud and one run
        // has to bring them in an order that satisfies the reference.
        cloud->put(QStringLiteral("students"), {{QStringLiteral("id"), QStringLiteral("st9")}, {QStringLiteral("school_id"), kSchoolKey},
                                                {QStringLiteral("first_name"), QStringLiteral("Gita")}, {QStringLiteral("updated_at"), kT1}});
        cloud->put(QStringLiteral("scholarships"), {{QStringLiteral("id"), QStringLiteral("sc1")}, {QStringLiteral("school_id"), kSchoolKey},
                                                    {QStringLiteral("student_id"), QStringLiteral("st9")},
                                                    {QStringLiteral("name"), QStringLiteral("Merit")}, {QStringLiteral("is_active"), true},
                                                    {QStringLiteral("updated_at"), kT1}});
        // Same id as the office's own user and a newer stamp, so the pull has to update that row.
        // Were the row replaced as a whole, the password hash and e-mail checked below would be
        // lost.
        cloud->put(QStringLiteral("profiles"), {{QStringLiteral("id"), QStringLiteral("u-principal")}, {QStringLiteral("school_id"), kSchoolKey},
                                                {QStringLiteral("full_name"), QStringLiteral("Head Teacher")}, {QStringLiteral("role"), QStringLiteral("principal")},
                                                {QStringLiteral("permissions"), QVariantMap{{QStringLiteral("sync"), true}}},
                                                {QStringLiteral("is_active"), false}, {QStringLiteral("updated_at"), kT1}});
        o.run();
        const QVariantMap user = o.query(QStringLiteral("SELECT * FROM users WHERE id = 'u-principal'")).first();
        QCOMPARE(user.value(QStringLiteral("username")).toString(), QStringLiteral("Head Teacher"));
        QCOMPARE(user.value(QStringLiteral("password_hash")).toString(), QStringLiteral("$2b$hash"));
        QCOMPARE(user.value(QStringLiteral("email")).toString(), QStringLiteral("p@school.np"));
        QCOMPARE(user.value(QStringLiteral("is_active")).toInt(), 0);
        // With a single key in the object, the expected text does not depend on the order in which
        // keys are written.
        QCOMPARE(user.value(QStringLiteral("permissions")).toString(), QStringLiteral(R"({"sync":true})"));
        QCOMPARE(o.scalar(QStringLiteral("SELECT is_active FROM scholarships WHERE id = 'sc1'")).toInt(), 1);
    }

    // The margin is taken behind the cloud's clock at the last pull: a quiet
    // table pulls nothing again, and rows that do come again as stored are not written.
    void pullMarginAndUnchangedRows()
    {
        auto cloud = std::make_shared<FakeRemote>();
        Office o(cloud);
        for (const char *id : {"p1", "p2", "p3"})
            cloud->put(QStringLiteral("parents"), {{QStringLiteral("id"), QString::fromLatin1(id)}, {QStringLiteral("school_id"), kSchoolKey},
                                                   {QStringLiteral("father_name"), QStringLiteral("Ram")}, {QStringLiteral("updated_at"), kT1}});
        // With a margin of five minutes, a cursor taken ten minutes after the rows arrived lies
        // five minutes past them, so the next pull has nothing to fetch.
        cloud->serverAheadMs = 10 * 60 * 1000; // the rows arrived ten minutes before the pull
        o.run();
        QCOMPARE(o.sync->tableResults().value(QStringLiteral("parents")).successCount, 3);
        // Reset so that the counter shows the second run alone. It covers the rows served for
        // every table, not just parents.
        cloud->rowsServed = 0;
        o.run();
        QCOMPARE(cloud->rowsServed, 0);

        // A pull right after the rows arrived sees them again inside the margin, as they are here.
        o.exec(QStringLiteral("DELETE FROM sync_info"));
        // With sync_info emptied, the next run pulls from the beginning. The cloud's clock now
        // stands where the rows arrived, so the cursor less its margin falls before them, and the
        // run after that must be served them again.
        cloud->serverAheadMs = 0;
        o.run();
        cloud->rowsServed = 0;
        // Made after the runs that may write, so the table starts empty. The trigger fires for an
        // update even when the values stay the same, which catches a rewrite that comparing the
        // contents would miss.
        o.exec(QStringLiteral("CREATE TABLE writes (n INTEGER); CREATE TRIGGER count_writes AFTER UPDATE ON parents "
                              "BEGIN INSERT INTO writes VALUES (1); END;"));
        o.run();
        // Proves that the rows really came again; without it, the two zeros below would also hold
        // for a pull that fetched nothing. successCount counts rows written, not rows received.
        QVERIFY(cloud->rowsServed >= 3);
        QCOMPARE(o.sync->tableResults().value(QStringLiteral("parents")).successCount, 0);
        QCOMPARE(o.scalar(QStringLiteral("SELECT COUNT(*) FROM writes")).toInt(), 0);
    }

    // Every role that may look after accounts brings the school's profiles;
    // any other brings only its own.
    void profilesPulledByRole_data()
    {
        // The number is how many rows the users table holds after the pull. The office starts with
        // u-principal, so 1 means that nobody was added and 2 that u-teacher came as well.
        QTest::addColumn<QString>("role");
        QTest::addColumn<int>("profiles");
        // The capital letter is deliberate: the role is matched without regard to case.
        QTest::newRow("principal") << QStringLiteral("Principal") << 2;
        QTest::newRow("admin") << QStringLiteral("admin") << 2;
        QTest::newRow("developer") << QStringLiteral("developer") << 2;
        QTest::newRow("accountant") << QStringLiteral("accountant") << 1;
    }
    void profilesPulledByRole()
    {
        QFETCH(QString, role);
        QFETCH(int, profiles);
        auto cloud = std::make_shared<FakeRemote>();
        Office o(cloud);
        // Changes the stored user, while Office::role stays "principal". The accountant's case can
        // therefore give 1 only if the pull does not go by Office::role.
        o.exec(QStringLiteral("UPDATE users SET role = ?"), {role});
        for (const char *id : {"u-principal", "u-teacher"})
            cloud->put(QStringLiteral("profiles"), {{QStringLiteral("id"), QString::fromLatin1(id)}, {QStringLiteral("school_id"), kSchoolKey},
                                                    {QStringLiteral("full_name"), QString::fromLatin1(id)}, {QStringLiteral("role"), role},
                                                    {QStringLiteral("updated_at"), kT1}});
        // The local name is used here although the cloud keeps these rows under "profiles"; the
        // provider translates between the two.
        auto pulled = o.sync->pullTableChanges(QStringLiteral("users"));
        QTRY_VERIFY_WITH_TIMEOUT(pulled.isFinished(), 20000);
        // Holds for the accountant too: a profile that the role may not bring is left out, not
        // counted as failed.
        QCOMPARE(pulled.result().failureCount, 0);
        QCOMPARE(o.scalar(QStringLiteral("SELECT COUNT(*) FROM users")).toInt(), profiles);
    }

    // A default this machine made goes up where the cloud has none, and
    // takes the school's where it has one, whether or not the pull saw it.
    void seededRowsYield()
    {
        auto cloud = std::make_shared<FakeRemote>();
        Office o(cloud);
        // The 2 at the end marks a default made here, not an entry by a user. Both rows are
        // stamped with the test clock in 2026, later than the cloud's kT1, so a plain "newer wins"
        // rule would keep the amount of 0; the seeded mark has to decide.
        const QString seed = QStringLiteral("INSERT INTO fee_categories (id, school_id, name, amount, updated_at, is_synced) VALUES (?, ?, ?, 0, ?, 2)");
        o.exec(seed, {QStringLiteral("fc-adm"), kSchoolKey, QStringLiteral("Admission"), RecordConventions::nowTimestamp()});
        o.exec(seed, {QStringLiteral("fc-new"), kSchoolKey, QStringLiteral("Library"), RecordConventions::nowTimestamp()});
        // Deleted in the cloud and priced at 7000. The office must take over both facts, so a
        // category that the school has removed does not come back through a fresh default.
        cloud->put(QStringLiteral("fee_categories"), {{QStringLiteral("id"), QStringLiteral("fc-adm")}, {QStringLiteral("school_id"), kSchoolKey},
                                                      {QStringLiteral("name"), QStringLiteral("Admission")}, {QStringLiteral("amount"), 7000},
                                                      {QStringLiteral("is_deleted"), 1}, {QStringLiteral("updated_at"), kT1}});
        o.run();
        // One string checks three columns: the amount, the deletion and the sync mark. The amount
        // column holds reals, so SQLite writes 7000 as "7000.0".
        QCOMPARE(o.scalar(QStringLiteral("SELECT amount || ',' || is_deleted || ',' || is_synced FROM fee_categories WHERE id = 'fc-adm'")).toString(),
                 QStringLiteral("7000.0,1,1"));
        QCOMPARE(cloud->tables[QStringLiteral("fee_categories")].value(QStringLiteral("fc-adm")).value(QStringLiteral("amount")).toInt(), 7000);
        QVERIFY(cloud->tables[QStringLiteral("fee_categories")].contains(QStringLiteral("fc-new")));

        // Seeded again after the pull went past the school's row: the push meets it.
        cloud->tables[QStringLiteral("fee_categories")][QStringLiteral("fc-adm")][QStringLiteral("amount")] = 7500;
        // Puts the row back into its seeded state. The 7500 was written straight into the cloud's
        // table with its old updated_at, so the pull has no reason to fetch it; a push that simply
        // overwrote would leave 0 on both sides.
        o.exec(QStringLiteral("UPDATE fee_categories SET amount = 0, is_deleted = 0, is_synced = 2 WHERE id = 'fc-adm'"));
        o.run();
        QCOMPARE(o.scalar(QStringLiteral("SELECT amount FROM fee_categories WHERE id = 'fc-adm'")).toDouble(), 7500.0);
        QCOMPARE(cloud->tables[QStringLiteral("fee_categories")].value(QStringLiteral("fc-adm")).value(QStringLiteral("amount")).toInt(), 7500);
        // Both the seeded row that went up and the one that gave way end at 1, so neither is
        // offered again.
        QCOMPARE(o.scalar(QStringLiteral("SELECT COUNT(*) FROM fee_categories WHERE is_synced <> 1")).toInt(), 0);
    }

    // A re-pulled vehicle is updated in place: its stops stay.
    void repulledVehicleKeepsStops()
    {
        auto cloud = std::make_shared<FakeRemote>();
        Office o(cloud);
        seedSchoolData(o);
        o.run();
        QCOMPARE(o.scalar(QStringLiteral("SELECT COUNT(*) FROM transport_stops")).toInt(), 1);
        // Starts from the cloud's whole row and changes two fields, so the other columns come back
        // as they were.
        QVariantMap vehicle = cloud->tables[QStringLiteral("transport_vehicles")].value(QStringLiteral("v1"));
        vehicle[QStringLiteral("vehicle_name")] = QStringLiteral("Bus One");
        // Later than any clock used here, so the cloud's version is certain to count as newer than
        // the stored one.
        vehicle[QStringLiteral("updated_at")] = QStringLiteral("2099-01-01T00:00:00.000");
        cloud->put(QStringLiteral("transport_vehicles"), vehicle);
        QVariantMap asset = cloud->tables[QStringLiteral("assets")].value(QStringLiteral("a1"));
        asset[QStringLiteral("updated_at")] = QStringLiteral("2099-01-01T00:00:00.000");
        cloud->put(QStringLiteral("assets"), asset);
        // Forgets the cursors, so the next run pulls the tables from the beginning.
        o.exec(QStringLiteral("DELETE FROM sync_info"));
        o.run();
        QCOMPARE(o.scalar(QStringLiteral("SELECT vehicle_name FROM transport_vehicles")).toString(), QStringLiteral("Bus One"));
        // If the pull deleted and re-inserted the vehicle, a cascading reference could take the
        // stop away with it.
        QCOMPARE(o.scalar(QStringLiteral("SELECT COUNT(*) FROM transport_stops")).toInt(), 1);
        // The same question for the asset, which was pulled again too: the income and the vehicle
        // that name it must still do so.
        QCOMPARE(o.scalar(QStringLiteral("SELECT asset_id FROM other_income WHERE id = 'i1'")).toString(), QStringLiteral("a1"));
        QCOMPARE(o.scalar(QStringLiteral("SELECT asset_id FROM transport_vehicles")).toString(), QStringLiteral("a1"));
    }

    // The push writes its own column only; a failed row keeps the pull stamp still, so it comes again.
    void bookkeeping()
    {
        auto cloud = std::make_shared<FakeRemote>();
        Office o(cloud);
        seedSchoolData(o);
        o.run();
        // One run pulls and then pushes, and both stamps must be there afterwards. A push that
        // rewrote the whole bookkeeping row could lose the pull's stamp.
        const auto row = o.query(QStringLiteral("SELECT * FROM sync_info WHERE table_name = 'parents'")).first();
        QVERIFY(!row.value(QStringLiteral("last_pulled_at")).toString().isEmpty());
        QVERIFY(!row.value(QStringLiteral("last_pushed_at")).toString().isEmpty());
        QVERIFY(row.value(QStringLiteral("last_pulled_at")).toString().endsWith(QLatin1Char('Z')));

        // A cloud row this machine cannot store.
        cloud->put(QStringLiteral("expense_categories"), {{QStringLiteral("id"), QStringLiteral("ec1")}, {QStringLiteral("school_id"), kSchoolKey},
                                                          {QStringLiteral("name"), QVariant()}, {QStringLiteral("updated_at"), QStringLiteral("2099-01-01T00:00:00.000")}});
        // Read after the first run has set the stamp and before the failing one, so the comparison
        // below shows whether the failure moved it.
        const QVariant before = o.scalar(QStringLiteral("SELECT last_pulled_at FROM sync_info WHERE table_name = 'expense_categories'"));
        o.run();
        const TableSyncResult r = o.sync->tableResults().value(QStringLiteral("expense_categories"));
        QCOMPARE(r.failureCount, 1);
        // Only the start is compared: the key tells a reader which row failed, and the reason
        // after it is the database's own wording.
        QVERIFY2(r.errors.first().startsWith(QStringLiteral("Key ec1: ")), qPrintable(r.errors.first()));
        QCOMPARE(o.scalar(QStringLiteral("SELECT last_pulled_at FROM sync_info WHERE table_name = 'expense_categories'")), before);

        // Mended in the cloud without a new updated_at: still pulled next run.
        cloud->tables[QStringLiteral("expense_categories")][QStringLiteral("ec1")][QStringLiteral("name")] = QStringLiteral("Stationery");
        o.run();
        QCOMPARE(o.scalar(QStringLiteral("SELECT name FROM expense_categories WHERE id = 'ec1'")).toString(), QStringLiteral("Stationery"));
        QCOMPARE(o.sync->tableResults().value(QStringLiteral("expense_categories")).failureCount, 0);
    }

    // A user's edit that lands while its row is being pushed is not marked synced.
    void editDuringPushSurvives()
    {
        auto cloud = std::make_shared<FakeRemote>();
        Office o(cloud);
        seedSchoolData(o);
        // Limits the edit to the first push of the table. Otherwise the second run would be
        // overtaken in the same way and the row would never end as synced.
        bool edited = false;
        // Called as the rows reach the cloud: the push has read them by then but has not yet
        // marked them. That is the gap in which a user's save can fall.
        cloud->onUpsert = [&](const QString &table, const QList<QVariantMap> &) {
            if (table == QStringLiteral("parents") && !edited) {
                edited = true;
                // exec() waits for the database from inside the request, so the push must not keep
                // the database busy while the cloud answers. The new stamp differs from the kT1
                // that was sent, which lets the push tell the row it sent from the one now stored.
                o.exec(QStringLiteral("UPDATE parents SET father_name = 'Hari', updated_at = '2025-01-07T09:00:00.000', is_synced = 0 WHERE id = 'p1'"));
            }
        };
        o.run();
        // A push that marked the row by its id alone would set this to 1, and the edit would then
        // never go up.
        QCOMPARE(o.scalar(QStringLiteral("SELECT is_synced FROM parents WHERE id = 'p1'")).toInt(), 0);
        QCOMPARE(o.scalar(QStringLiteral("SELECT father_name FROM parents WHERE id = 'p1'")).toString(), QStringLiteral("Hari"));
        o.exec(QStringLiteral("DELETE FROM sync_info")); // run again at once
        o.run();
        QCOMPARE(cloud->tables[QStringLiteral("parents")].value(QStringLiteral("p1")).value(QStringLiteral("father_name")).toString(), QStringLiteral("Hari"));
        QCOMPARE(o.scalar(QStringLiteral("SELECT is_synced FROM parents WHERE id = 'p1'")).toInt(), 1);
    }

    // What one write job changed goes up in one request, at the turn of its
    // last table, whatever the request bound; a refused operation leaves
    // nothing of itself in the cloud and all of itself unsynced, and goes
    // whole once it is accepted. A rolled-back job leaves nothing to send.
    void operationsGoWhole()
    {
        auto cloud = std::make_shared<FakeRemote>();
        Office o(cloud);
        // The student and category go up in a run of their own, so the operations counted below
        // hold nothing but the rows made after this.
        o.exec(QStringLiteral("INSERT INTO students (id, school_id, first_name, updated_at) VALUES ('st1', ?, 'Sita', ?)"), {kSchoolKey, kT1});
        o.exec(QStringLiteral("INSERT INTO fee_categories (id, school_id, name, amount, updated_at) VALUES ('c1', ?, 'Tuition', 500, ?)"), {kSchoolKey, kT1});
        o.run();
        // Writes five rows in three tables: two invoices, the transaction that pays them and one
        // allocation for each. Run as one transaction, they form one operation that must reach the
        // cloud together.
        const auto payment = [](SqlConnection &c) {
            for (const char *id : {"i1", "i2"})
                c.exec(QStringLiteral("INSERT INTO fee_invoices (id, school_id, student_id, category_id, fee_name, billing_month, amount_due, "
                                      "remaining_balance, status, updated_at) VALUES (?, ?, 'st1', 'c1', 'Tuition', '2081-04', 500, 0, 'Paid', ?)"),
                       {QString::fromLatin1(id), kSchoolKey, kT1});
            c.exec(QStringLiteral("INSERT INTO fee_transactions (id, school_id, student_id, total_amount, invoice_ids, updated_at) "
                                  "VALUES ('t1', ?, 'st1', 1000, 'i1,i2', ?)"), {kSchoolKey, kT1});
            for (const char *id : {"i1", "i2"})
                c.exec(QStringLiteral("INSERT INTO fee_payment_allocations (id, school_id, transaction_id, invoice_id, student_id, "
                                      "paid_amount, updated_at) VALUES (?, ?, 't1', ?, 'st1', 500, ?)"),
                       {QStringLiteral("a-") + QString::fromLatin1(id), kSchoolKey, QString::fromLatin1(id), kT1});
        };
        o.db->transaction(payment).waitForFinished();
        try {
            // The exception undoes the insert, and waitForFinished() throws it again here, hence
            // the empty catch. Parent 'gone' must leave neither a row nor an entry in
            // sync_operations.
            o.db->transaction([](SqlConnection &c) {
                  c.exec(QStringLiteral("INSERT INTO parents (id, school_id, father_name, updated_at) VALUES ('gone', ?, 'X', ?)"), {kSchoolKey, kT1});
                  throw AppError(QStringLiteral("rolled back"));
              }).waitForFinished();
        } catch (const AppError &) {
        }
        // Five separate calls make five operations of one row each, to set beside the payment,
        // which is a single operation of five rows.
        for (int i = 0; i < 5; ++i)
            o.exec(QStringLiteral("INSERT INTO parents (id, school_id, father_name, updated_at) VALUES (?, ?, 'F', ?)"),
                   {QStringLiteral("pa%1").arg(i), kSchoolKey, kT1});
        // One for the payment and five for the parents. The first run has cleared the entries of
        // the student and the category, and the rolled-back job added none.
        QCOMPARE(o.scalar(QStringLiteral("SELECT COUNT(DISTINCT op) FROM sync_operations")).toInt(), 6);

        QList<QStringList> requests; // the rows of each stored request, as table:id
        // Called for requests that the cloud has stored, so a refused one leaves no entry. One
        // request can carry batches for several tables; they are joined into one list in the order
        // sent.
        cloud->onPushed = [&](const QList<CloudBatch> &batches) {
            QStringList rows;
            for (const CloudBatch &b : batches) {
                for (const QVariantMap &row : b.rows)
                    rows << b.table + QLatin1Char(':') + row.value(QStringLiteral("id")).toString();
            }
            requests << rows;
        };
        // Drives a provider directly, with pushes and no pulls, through the tables in sync order.
        // It runs on a thread of its own and is joined at once, so the callbacks have finished
        // with requests before the test reads it.
        const auto pushAll = [&] {
            std::thread([&] {
                SyncProvider provider(*cloud, *o.db);
                // Two rows is less than the payment's five, so an operation cut by this bound
                // would show up as several requests.
                provider.setBatchSize(2);
                for (const QString &table : SyncTables::order()) {
                    if (SyncTables::isPushed(table))
                        provider.pushTableChanges(table);
                }
            }).join();
        };
        // Counts the payment's waiting rows across its three tables: 5 while none has been marked,
        // 0 once all have. Anything between would mean that the operation was split.
        const QString unsynced = QStringLiteral("SELECT (SELECT COUNT(*) FROM fee_invoices WHERE is_synced = 0) + "
                                                "(SELECT COUNT(*) FROM fee_transactions WHERE is_synced = 0) + "
                                                "(SELECT COUNT(*) FROM fee_payment_allocations WHERE is_synced = 0)");

        // Refuses only the last of the three tables. Had the invoices and the transaction gone up
        // at their own turns, they would already be in the cloud by then.
        cloud->rejectRow = [](const QString &table, const QVariantMap &) { return table == QStringLiteral("fee_payment_allocations"); };
        pushAll();
        // The cloud may have no such table yet or an empty one; both mean that nothing of the
        // payment was kept.
        QVERIFY(!cloud->tables.contains(QStringLiteral("fee_invoices")) || cloud->tables[QStringLiteral("fee_invoices")].isEmpty());
        QVERIFY(!cloud->tables.contains(QStringLiteral("fee_transactions")) || cloud->tables[QStringLiteral("fee_transactions")].isEmpty());
        QCOMPARE(o.scalar(unsynced).toInt(), 5);
        QCOMPARE(cloud->tables[QStringLiteral("parents")].size(), 5); // the bound holds for the rest: 2 + 2 + 1
        // The refused payment does not appear, and the parents still go up in pairs: an operation
        // that fails does not hold back the others.
        QCOMPARE(requests, (QList<QStringList>{{QStringLiteral("parents:pa0"), QStringLiteral("parents:pa1")},
                                               {QStringLiteral("parents:pa2"), QStringLiteral("parents:pa3")},
                                               {QStringLiteral("parents:pa4")}}));

        cloud->rejectRow = {};
        requests.clear();
        pushAll();
        // All five rows are in one request in spite of the bound of two, with the tables in sync
        // order so that each row follows those it refers to.
        QCOMPARE(requests, (QList<QStringList>{{QStringLiteral("fee_invoices:i1"), QStringLiteral("fee_invoices:i2"),
                                                QStringLiteral("fee_transactions:t1"), QStringLiteral("fee_payment_allocations:a-i1"),
                                                QStringLiteral("fee_payment_allocations:a-i2")}}));
        QCOMPARE(o.scalar(unsynced).toInt(), 0);
        // The entries are dropped once their rows are in the cloud; they exist only to group what
        // is still waiting.
        QCOMPARE(o.scalar(QStringLiteral("SELECT COUNT(*) FROM sync_operations")).toInt(), 0);

        // An invoice paid later goes with its payment, not with the bill run that made it.
        o.exec(QStringLiteral("INSERT INTO fee_invoices (id, school_id, student_id, category_id, fee_name, billing_month, amount_due, "
                              "remaining_balance, status, updated_at) VALUES ('i3', ?, 'st1', 'c1', 'Tuition', '2081-05', 500, 500, 'Unpaid', ?), "
                              "('i4', ?, 'st1', 'c1', 'Tuition', '2081-05', 500, 500, 'Unpaid', ?)"), {kSchoolKey, kT1, kSchoolKey, kT1});
        // Both invoices were made by one statement and so began in one operation. Changing i4 in
        // this job moves it to the payment's operation and leaves i3 alone in the first.
        o.db->transaction([](SqlConnection &c) {
             c.exec(QStringLiteral("UPDATE fee_invoices SET status = 'Paid', remaining_balance = 0, is_synced = 0 WHERE id = 'i4'"));
             c.exec(QStringLiteral("INSERT INTO fee_transactions (id, school_id, student_id, total_amount, invoice_ids, updated_at) "
                                   "VALUES ('t2', ?, 'st1', 500, 'i4', ?)"), {kSchoolKey, kT1});
         }).waitForFinished();
        requests.clear();
        pushAll();
        // i3 goes at the turn of fee_invoices. i4 waits for the turn of fee_transactions, the last
        // table its operation touches.
        QCOMPARE(requests, (QList<QStringList>{{QStringLiteral("fee_invoices:i3")},
                                               {QStringLiteral("fee_invoices:i4"), QStringLiteral("fee_transactions:t2")}}));
    }

    // A row that names files goes up only after its files have: a failed upload holds the row
    // back, while a file that is not on this machine does not.
    void mediaUpload()
    {
        auto cloud = std::make_shared<FakeRemote>();
        Office o(cloud);
        seedSchoolData(o);
        QDir().mkpath(o.mediaRoot() + QStringLiteral("/profiles"));
        QFile photo(o.mediaRoot() + QStringLiteral("/profiles/st1.jpg"));
        QVERIFY(photo.open(QIODevice::WriteOnly));
        photo.write("jpeg bytes");
        photo.close();
        // The photo's path is a Windows path from another folder, so only its last part, st1.jpg,
        // can be matched with the file under this office's media folder. The document's path leads
        // nowhere, which is the case of a missing file.
        o.exec(QStringLiteral("INSERT INTO students (id, school_id, parent_id, first_name, last_name, photo_path, dob_doc_path, updated_at) "
                              "VALUES ('st1', ?, 'p1', 'Sita', 'Rai', 'C:\\Old\\Folder\\st1.jpg', '/gone/doc.pdf', ?)"), {kSchoolKey, kT1});
        cloud->failUpload = [](const QString &) { return true; };
        o.run();
        // The failed upload keeps the row unsynced and is counted.
        QCOMPARE(o.scalar(QStringLiteral("SELECT is_synced FROM students WHERE id = 'st1'")).toInt(), 0);
        // One for the row as a whole, although it names two files: the missing document adds no
        // failure.
        QCOMPARE(o.sync->tableResults().value(QStringLiteral("students")).failureCount, 1);

        cloud->failUpload = {};
        o.exec(QStringLiteral("DELETE FROM sync_info"));
        o.run();
        QCOMPARE(o.scalar(QStringLiteral("SELECT is_synced FROM students WHERE id = 'st1'")).toInt(), 1);
        // The bucket's key is the school's key, the folder and the file name, so the local media
        // folder does not show in it.
        QCOMPARE(cloud->bucket.value(kSchoolKey + QStringLiteral("/profiles/st1.jpg")), QByteArray("jpeg bytes"));
        QCOMPARE(cloud->bucket.size(), 1); // the missing document is skipped
        // The cloud gets the bare file name, which another office can look up under its own media
        // folder.
        QCOMPARE(cloud->tables[QStringLiteral("students")].value(QStringLiteral("st1")).value(QStringLiteral("photo_path")).toString(), QStringLiteral("st1.jpg"));
    }

    // Every third request failing loses nothing: what failed stays unsynced
    // or unpulled, and the next clean run converges.
    void flakyCloudConverges()
    {
        auto cloud = std::make_shared<FakeRemote>();
        Office a(cloud);
        seedSchoolData(a);
        // Forty rows wait on each side under different ids, so both the pull and the push have to
        // make enough requests to meet failures.
        for (int i = 0; i < 40; ++i) {
            a.exec(QStringLiteral("INSERT INTO parents (id, school_id, father_name, updated_at) VALUES (?, ?, ?, ?)"),
                   {QStringLiteral("pa%1").arg(i), kSchoolKey, QStringLiteral("Father %1").arg(i), kT1});
            cloud->put(QStringLiteral("parents"), {{QStringLiteral("id"), QStringLiteral("pc%1").arg(i)}, {QStringLiteral("school_id"), kSchoolKey},
                                                   {QStringLiteral("father_name"), QStringLiteral("Cloud %1").arg(i)},
                                                   {QStringLiteral("updated_at"), kT1}, {QStringLiteral("is_deleted"), 0}});
        }
        cloud->failEvery = 3;
        a.run();
        int failures = 0;
        for (const QString &t : a.sync->tableResults().tables())
            failures += a.sync->tableResults().value(t).failureCount;
        // Makes sure that the fault was really met; without a failed request, the rest would prove
        // nothing about recovery.
        QVERIFY(failures > 0);

        cloud->failEvery = 0;
        a.run();
        QCOMPARE(a.scalar(QStringLiteral("SELECT COUNT(*) FROM parents WHERE is_synced = 0")).toInt(), 0);
        // Forty made here, forty from the cloud and p1 from seedSchoolData make 81.
        QCOMPARE(a.scalar(QStringLiteral("SELECT COUNT(*) FROM parents")).toInt(), 81);
        // The second office joins only now and sees nothing but the cloud, so equal contents prove
        // that everything of A's got there.
        Office b(cloud);
        b.run();
        QCOMPARE(b.content(), a.content());
    }

    // A cloud that cannot be reached ends the table at the first request
    // (no row-by-row retries) and the run after it, with one message; the
    // rows wait unsynced and the next run sends them.
    void unreachableCloudStopsTheRun()
    {
        auto cloud = std::make_shared<FakeRemote>();
        Office o(cloud);
        seedSchoolData(o);
        // With p1 this makes 81 waiting rows, so a push that tried them one by one after the
        // failure would be plain in the counter.
        for (int i = 0; i < 80; ++i)
            o.exec(QStringLiteral("INSERT INTO parents (id, school_id, father_name, updated_at) VALUES (?, ?, 'F', ?)"),
                   {QStringLiteral("pd%1").arg(i), kSchoolKey, kT1});
        int parentUpserts = 0;
        // Other tables pass through, so the run gets as far as parents before the connection is
        // lost. Throwing NoConnection, not a refusal of the rows, is what has to end the run.
        cloud->onUpsert = [&](const QString &table, const QList<QVariantMap> &) {
            if (table != QStringLiteral("parents"))
                return;
            ++parentUpserts;
            throw CloudError(CloudError::Kind::NoConnection, QStringLiteral("The cloud service did not answer in time."));
        };
        o.run();
        QCOMPARE(parentUpserts, 1);
        QCOMPARE(o.sync->errorMessage().value_or(QString()), QStringLiteral("Sync Error: The cloud service did not answer in time."));
        QVERIFY(o.sync->tableResults().value(QStringLiteral("parents")).cloudUnreachable);
        // Students come after parents in the sync order. A table with no result was never started,
        // which differs from one that was tried and failed.
        QVERIFY(!o.sync->tableResults().tables().contains(QStringLiteral("students")));
        QCOMPARE(o.scalar(QStringLiteral("SELECT COUNT(*) FROM parents WHERE is_synced = 0")).toInt(), 81);

        // A pull that cannot reach the cloud stops the same way, before the table's push.
        cloud->onUpsert = {};
        // Every request now fails as a lost connection, so the very first pull of the run meets
        // it.
        cloud->failEvery = 1;
        cloud->failAs = CloudError::Kind::NoConnection;
        // The counter runs on over the whole test, so only the difference belongs to the next run.
        const int before = cloud->requests;
        o.run();
        // A single request: no second try, no push of that table and no pull of the next one.
        QCOMPARE(cloud->requests - before, 1);
        QVERIFY(o.sync->errorMessage());

        cloud->failEvery = 0;
        o.run();
        QVERIFY(!o.sync->errorMessage());
        QCOMPARE(o.scalar(QStringLiteral("SELECT COUNT(*) FROM parents WHERE is_synced = 0")).toInt(), 0);
        QCOMPARE(cloud->tables[QStringLiteral("parents")].size(), 81);
    }

    // A sync waiting on a slow cloud leaves Qt's shared pool free, even where
    // that pool has one thread: the window paints through it.
    void slowCloudLeavesQtsPoolFree()
    {
        auto cloud = std::make_shared<FakeRemote>();
        Office o(cloud);
        // started tells the test that the sync is inside a cloud request; letGo keeps it there
        // until the test has made its check.
        QSemaphore started, letGo;
        // exchange() lets only the first page request wait. The later ones pass, so the run can
        // end after a single release.
        std::atomic<bool> held = false;
        cloud->onPage = [&](const QString &) {
            if (held.exchange(true))
                return;
            started.release();
            letGo.acquire();
        };
        QThreadPool *shared = QThreadPool::globalInstance();
        const int threads = shared->maxThreadCount();
        // With one thread in the shared pool, a sync that waited there would leave none for any
        // other task.
        shared->setMaxThreadCount(1);
        // Runs on an early return as well. Without the release, a failed check would leave the
        // sync waiting while the office is being destroyed; a second release after the normal one
        // only raises the count. Being declared after o, it runs before o goes.
        const auto restore = qScopeGuard([&] {
            letGo.release();
            shared->setMaxThreadCount(threads);
        });
        // The same step as in run(), written out because run() would wait for the end of a sync
        // that is being held here on purpose.
        g_nowUs += qint64(61) * 60 * 1000000;
        QFuture<void> run = o.sync->autoSyncIfStale();
        QTRY_COMPARE(started.available(), 1);
        // An empty task on the shared pool: it can finish only if the pool's one thread is free
        // while the sync is waiting.
        const QFuture<void> probe = QtConcurrent::run([] {});
        QTRY_VERIFY(probe.isFinished());
        letGo.release();
        QTRY_VERIFY_WITH_TIMEOUT(run.isFinished(), 60000);
        QVERIFY(!o.sync->errorMessage());
    }

    // A first pull cut off half-way keeps the pages written and resumes near
    // where it stopped: only the cursor's margin is pulled twice.
    void interruptedPullResumes()
    {
        auto cloud = std::make_shared<FakeRemote>();
        cloud->pageSize = 10;
        cloud->arrivalStepMs = 60 * 1000; // a row a minute
        // The numbers are padded to two digits so that the ids sort as text in the order the rows
        // arrived.
        for (int i = 0; i < 50; ++i)
            cloud->put(QStringLiteral("parents"), {{QStringLiteral("id"), QStringLiteral("pc%1").arg(i, 2, 10, QLatin1Char('0'))},
                                                   {QStringLiteral("school_id"), kSchoolKey}, {QStringLiteral("father_name"), QStringLiteral("F")},
                                                   {QStringLiteral("updated_at"), kT1}});
        Office o(cloud);
        int pages = 0;
        // Switches the fault on while the third page is being served. That page still arrives and
        // the request after it fails, which leaves 3 * 10 = 30 rows.
        cloud->onPage = [&](const QString &table) {
            if (table == QStringLiteral("parents") && ++pages == 3) {
                cloud->failAs = CloudError::Kind::NoConnection;
                cloud->failEvery = 1;
            }
        };
        o.run();
        QCOMPARE(o.scalar(QStringLiteral("SELECT COUNT(*) FROM parents")).toInt(), 30);
        QVERIFY(o.sync->errorMessage());

        cloud->failEvery = 0;
        cloud->onPage = {};
        // The cursor stands at the last row stored, 29, less five minutes. With a row a minute
        // that is row 24, so the pull begins with row 25.
        o.run();
        QCOMPARE(o.scalar(QStringLiteral("SELECT COUNT(*) FROM parents")).toInt(), 50);
        // Rows 25 to 49 come: the 20 not yet pulled are written; the five minutes
        // before the cursor come again as stored and are not.
        QCOMPARE(o.sync->tableResults().value(QStringLiteral("parents")).successCount, 20);
    }

    // A salary payment's rows (what was earned, what was withheld, what was
    // handed over) reach the cloud in one request. Pages cut through them,
    // and a page fails: after every page, and after the faulty run, each
    // staff member's period adds up, and the next run brings the rest.
    void salaryPaymentsArriveWhole()
    {
        auto cloud = std::make_shared<FakeRemote>();
        // Payments of two or three rows with a single expense between them do not fit pages of
        // four, so page ends fall inside payments.
        cloud->pageSize = 4;
        cloud->arrivalStepMs = 60 * 1000;
        // Builds an expense as the cloud holds it. An empty period becomes null, which marks an
        // ordinary expense that belongs to no salary month.
        const auto row = [](const QString &id, const QString &method, double amount, const QString &staff,
                            const QString &period) {
            QVariantMap r{{QStringLiteral("id"), id},
                          {QStringLiteral("school_id"), kSchoolKey},
                          {QStringLiteral("category_id"), QStringLiteral("cat-salary")},
                          {QStringLiteral("amount"), amount},
                          {QStringLiteral("payment_method"), method},
                          {QStringLiteral("expense_date"), kT1},
                          {QStringLiteral("paid_to"), staff},
                          {QStringLiteral("reference_no"), QVariant()},
                          {QStringLiteral("status"), QStringLiteral("Active")},
                          {QStringLiteral("remarks"), QVariant()},
                          {QStringLiteral("updated_at"), kT1},
                          {QStringLiteral("is_deleted"), false},
                          {QStringLiteral("period_from"), period.isEmpty() ? QVariant() : QVariant(period)},
                          {QStringLiteral("period_to"), period.isEmpty() ? QVariant() : QVariant(period)}};
            return r;
        };
        // The expenses name this category, so it has to be in the cloud for the same run to bring
        // it.
        cloud->put(QStringLiteral("expense_categories"),
                   {{QStringLiteral("id"), QStringLiteral("cat-salary")}, {QStringLiteral("school_id"), kSchoolKey},
                    {QStringLiteral("name"), QStringLiteral("Salaries")}, {QStringLiteral("updated_at"), kT1},
                    {QStringLiteral("is_deleted"), false}});
        const QStringList staff = {QStringLiteral("Sita Rai"), QStringLiteral("Hari Thapa"), QStringLiteral("Gita KC"),
                                   QStringLiteral("Ram Shah"), QStringLiteral("Maya Lama"), QStringLiteral("Bikash Gurung")};
        int rows = 0;
        for (int i = 0; i < staff.size(); ++i) {
            const QString p = QStringLiteral("p%1-").arg(i);
            // Months repeat after three people, but each person has just one payment, so every
            // pair of person and month has to balance by itself.
            const QString month = QStringLiteral("2082-0%1-01").arg(1 + i % 3);
            // Every other payment withholds an absence cut, to the paisa.
            const double cut = i % 2 ? 0 : 1034.48;
            // The accrual is what was earned, and the other rows must add up to it: 1034.48
            // withheld and 28965.52 paid for even i, or 30000 paid in full for odd i.
            QList<QVariantMap> payment{row(p + QStringLiteral("a"), QStringLiteral("Accrual"), 30000, staff[i], month)};
            if (cut > 0)
                payment << row(p + QStringLiteral("b"), QStringLiteral("Adjustment"), cut, staff[i], month);
            payment << row(p + QStringLiteral("c"), QStringLiteral("Cash"), 30000 - cut, staff[i], month);
            // Sent in one call, so the rows of a payment reach the cloud together. That is what
            // lets a pull recognise them as belonging together when a page ends between them.
            cloud->upsert(QStringLiteral("expenses"), payment, {QStringLiteral("id")}, false);
            // An ordinary expense between payments is one row on its own.
            cloud->upsert(QStringLiteral("expenses"), {row(QStringLiteral("x%1").arg(i), QStringLiteral("Cash"), 500, QString(), QString())},
                          {QStringLiteral("id")}, false);
            // Three payments of three rows, three of two and six single expenses: 21 rows in all.
            rows += int(payment.size()) + 1;
        }
        Office o(cloud);
        // Gives the number of salary periods that do not add up in the office's database at that
        // moment; zero means that no payment is stored in part.
        const auto split = [&o] { return o.db->run(&salaryPeriodsOutOfBalance).result(); };
        int pages = 0;
        int splitSeen = 0;
        // Looks at the database each time a page of expenses is served, so it sees what the pages
        // before have left. The fault is switched on at the fourth page, when at most 16 of the 21
        // rows have been served.
        cloud->onPage = [&](const QString &table) {
            if (table != QStringLiteral("expenses"))
                return;
            splitSeen += split();
            if (++pages == 4) {
                cloud->failAs = CloudError::Kind::NoConnection;
                cloud->failEvery = 1;
            }
        };
        o.run();
        QVERIFY(o.sync->errorMessage());
        QCOMPARE(splitSeen, 0);
        QCOMPARE(split(), 0);
        // Makes sure that the run was really cut short; a complete table would balance in any
        // case.
        QVERIFY(o.scalar(QStringLiteral("SELECT COUNT(*) FROM expenses")).toInt() < rows);

        cloud->failEvery = 0;
        o.run();
        QVERIFY2(!o.sync->errorMessage(), qPrintable(o.sync->errorMessage().value_or(QString())));
        // The hook is still in place, so the pages of the second run were checked too. The page
        // count runs on past 4, so the fault is not switched on again.
        QCOMPARE(splitSeen, 0);
        QCOMPARE(split(), 0);
        QCOMPARE(o.scalar(QStringLiteral("SELECT COUNT(*) FROM expenses")).toInt(), rows);
    }

    void roles_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("allowed");
        // Roles are compared without regard to case, in the manual sync as well as the automatic
        // one.
        QTest::newRow("principal any case") << QStringLiteral("PrInCiPaL") << true;
        QTest::newRow("admin") << QStringLiteral("admin") << true;
        QTest::newRow("developer") << QStringLiteral("Developer") << true;
        QTest::newRow("teacher") << QStringLiteral("teacher") << false;
        QTest::newRow("none") << QString() << false;
    }
    void roles()
    {
        QFETCH(QString, role);
        QFETCH(bool, allowed);
        auto cloud = std::make_shared<FakeRemote>();
        Office o(cloud);
        // Here it is the current-user provider's answer that changes; the users row keeps
        // "principal". A refusal thus shows that the controller goes by the provider.
        o.role = role;
        auto manual = o.sync->syncAll(std::make_shared<FakePrompter>());
        QTRY_VERIFY_WITH_TIMEOUT(manual.isFinished(), 60000);
        QCOMPARE(o.sync->errorMessage().value_or(QString()), allowed ? QString() : SyncController::accessDeniedText());
        // For a refused role the cloud must not have been read at all, which the message alone
        // would not prove.
        QCOMPARE(cloud->selects > 0, allowed);
        // The automatic sync applies the same rule.
        cloud->selects = 0;
        // Takes away the stamps of the manual run, so the automatic one finds no earlier pull and
        // the role alone decides.
        o.exec(QStringLiteral("DELETE FROM sync_info"));
        o.run();
        QCOMPARE(cloud->selects > 0, allowed);
    }

    // Covers the two ways a sign-in can fail: no password given, and a password refused. Neither
    // may reach the cloud's tables.
    void passwordPrompt()
    {
        auto cloud = std::make_shared<FakeRemote>();
        // Nobody is signed in to the cloud, which is what makes the controller ask for the
        // password.
        cloud->user.reset();
        Office o(cloud);
        auto prompter = std::make_shared<FakePrompter>();
        auto f = o.sync->syncAll(prompter);
        QTRY_VERIFY(f.isFinished());
        QCOMPARE(*o.sync->errorMessage(), QStringLiteral("Sync cancelled: Authentication required."));
        prompter->password = QStringLiteral("secret");
        // Refuses any password, so the test depends on the answer and not on the text typed.
        o.sync->setReauthenticator([](const QString &) { return QtFuture::makeReadyFuture(false); });
        f = o.sync->syncAll(prompter);
        QTRY_VERIFY(f.isFinished());
        QCOMPARE(*o.sync->errorMessage(), QStringLiteral("Authentication failed. Please check your password."));
        // A failed sign-in must not leave the controller marked as busy.
        QVERIFY(!o.sync->isSyncing());
        QCOMPARE(cloud->selects, 0);
    }

    void manualThrottle_data()
    {
        // Each row describes the second click: how long after the first it comes, whether a local
        // row is waiting by then, whether the first run failed, and whether the second is expected
        // to sync.
        QTest::addColumn<int>("afterMs");
        QTest::addColumn<bool>("waiting");
        QTest::addColumn<bool>("failed");
        QTest::addColumn<bool>("runs");
        // The two rows mark the edge: a click 14,900 ms after a good run is turned away, and one
        // at exactly 15,000 ms goes through.
        QTest::newRow("14.9 s") << 14900 << false << false << false;
        QTest::newRow("15.0 s") << 15000 << false << false << true;
        // "Up to date" would be untrue: the click syncs.
        QTest::newRow("14.9 s, a row waiting") << 14900 << true << false << true;
        QTest::newRow("14.9 s after a failed run") << 14900 << false << true << true;
        // The clock was set back an hour since: how long ago is unknown.
        QTest::newRow("clock set back") << -3600000 << false << false << true;
    }
    void manualThrottle()
    {
        QFETCH(int, afterMs);
        QFETCH(bool, waiting);
        QFETCH(bool, failed);
        QFETCH(bool, runs);
        auto cloud = std::make_shared<FakeRemote>();
        Office o(cloud);
        // The clock is shared with the override by pointer, so the test can move it and it
        // outlives an early return from the test. It replaces the clock of init(), so g_nowUs has
        // no effect here.
        auto now = std::make_shared<Clock::TimePoint>(std::chrono::seconds(1736683200));
        Clock::setOverride([now] { return *now; });
        auto prompter = std::make_shared<FakePrompter>();
        // Failing every request makes the first run end with an error; the fault is lifted again
        // before the second click.
        cloud->failEvery = failed ? 1 : 0;
        auto f = o.sync->syncAll(prompter);
        QTRY_VERIFY_WITH_TIMEOUT(f.isFinished(), 60000);
        QCOMPARE(o.sync->errorMessage().has_value(), failed);
        cloud->failEvery = 0;
        // The row is added after the first run, so it is still unsent at the second click.
        if (waiting)
            o.exec(QStringLiteral("INSERT INTO parents (id, school_id, father_name, updated_at, is_synced) "
                                  "VALUES ('p-wait', ?, 'Hari', '2025-01-12T10:00:00.000', 0)"),
                   {kSchoolKey});
        // The first run has read from the cloud too, so the second is judged by whether the count
        // rises.
        const int selects = cloud->selects;
        *now += std::chrono::milliseconds(afterMs);
        f = o.sync->syncAll(prompter);
        QTRY_VERIFY_WITH_TIMEOUT(f.isFinished(), 60000);
        QCOMPARE(cloud->selects > selects, runs);
        // A click that is turned away shows exactly one message, and one that syncs shows none.
        // The list covers both clicks, so the first must not have shown anything either.
        QCOMPARE(prompter->messages, runs ? QStringList() : QStringList{SyncController::throttledText()});
    }

    void autoStaleness_data()
    {
        QTest::addColumn<int>("minutesOld");
        QTest::addColumn<bool>("runs");
        // An hour is the edge: a pull 59 minutes old is still fresh, and one of exactly 60 minutes
        // is stale.
        QTest::newRow("59 min") << 59 << false;
        QTest::newRow("60 min") << 60 << true;
        // The clock was set back beyond the last pull: its age is unknown.
        QTest::newRow("clock set back") << -90 << true;
        QTest::newRow("no pull yet") << kNoPull << true;
    }
    void autoStaleness()
    {
        QFETCH(int, minutesOld);
        QFETCH(bool, runs);
        auto cloud = std::make_shared<FakeRemote>();
        Office o(cloud);
        // A fixed time, so that the age of a stamp is exact to the second and the 59 and 60 minute
        // cases do not drift.
        const QDateTime now = QDateTime(QDate(2025, 1, 12), QTime(10, 0, 30), Qt::UTC);
        Clock::setOverride([now] { return Clock::TimePoint(std::chrono::milliseconds(now.toMSecsSinceEpoch())); });
        // Checked before any arithmetic: kNoPull is the smallest int, and multiplying it by -60
        // would overflow.
        if (minutesOld != kNoPull) {
            // For 59 the stamp is 09:01:30 against a clock of 10:00:30. For -90 it is 11:30:30, an
            // hour and a half in the future.
            o.exec(QStringLiteral("INSERT INTO sync_info (school_id, table_name, last_pulled_at) VALUES (?, 'parents', ?)"),
                   {kSchoolKey, SyncProvider::utcStamp(now.addSecs(-60 * minutesOld))});
            // A newer stamp does not hide the oldest one.
            o.exec(QStringLiteral("INSERT INTO sync_info (school_id, table_name, last_pulled_at) VALUES (?, 'students', ?)"),
                   {kSchoolKey, SyncProvider::utcStamp(now.addSecs(-60 * std::min(minutesOld, 0)))});
        }
        // Without the step that run() takes, since the age of the stamps is what is being tested.
        o.autoRun();
        QCOMPARE(cloud->selects > 0, runs);
    }

    void lastSyncText_data()
    {
        QTest::addColumn<QTime>("local");
        QTest::addColumn<QString>("text");
        // Hour 0 is shown as 12 AM and hour 12 as 12 PM, the two places where a twelve-hour clock
        // goes wrong most easily.
        QTest::newRow("after midnight") << QTime(0, 7) << QStringLiteral("12:07 AM");
        QTest::newRow("afternoon") << QTime(13, 5) << QStringLiteral("1:05 PM");
        QTest::newRow("noon") << QTime(12, 30) << QStringLiteral("12:30 PM");
    }
    void lastSyncText()
    {
        QFETCH(QTime, local);
        QFETCH(QString, text);
        auto cloud = std::make_shared<FakeRemote>();
        Office o(cloud);
        QCOMPARE(o.sync->lastSyncTime(), QStringLiteral("Never"));
        // With no bookkeeping row the text has to stay "Never"; the update is waited for, so the
        // check does not pass merely by coming too early.
        auto none = o.sync->updateLastSyncTime();
        QTRY_VERIFY(none.isFinished());
        QCOMPARE(o.sync->lastSyncTime(), QStringLiteral("Never"));
        // The time is built as local time and stored in UTC, so the expected text appears only if
        // it is turned back into local time. The table name is no table of the school's: the
        // update does not ask whose stamp it is.
        o.exec(QStringLiteral("INSERT INTO sync_info (school_id, table_name, last_pulled_at) VALUES (?, 't', ?)"),
               {kSchoolKey, SyncProvider::utcStamp(QDateTime(QDate(2025, 1, 12), local))});
        // The future is let go; the comparison below waits for the text itself to change.
        o.sync->updateLastSyncTime();
        QTRY_COMPARE(o.sync->lastSyncTime(), text);
    }

    // The rows of one page need not share their columns: a row this office
    // cannot store fails alone, named by its key; the rows around it are
    // written, and come again as stored.
    void pageWithABadRow()
    {
        auto cloud = std::make_shared<FakeRemote>();
        Office o(cloud);
        // Puts a parent with three common columns and one of the caller's choice, so the rows of
        // the page differ in their columns.
        const auto parent = [&](const char *id, const char *column, const QString &value) {
            cloud->put(QStringLiteral("parents"), {{QStringLiteral("id"), QString::fromLatin1(id)}, {QStringLiteral("school_id"), kSchoolKey},
                                                   {QStringLiteral("father_name"), QStringLiteral("Ram")}, {QStringLiteral("updated_at"), kT1},
                                                   {QString::fromLatin1(column), value}});
        };
        parent("p1", "mother_name", QStringLiteral("Sita"));
        parent("p2", "nickname", QStringLiteral("Kanchha")); // no such column here
        parent("p3", "phone", QStringLiteral("9841000000"));
        parent("p4", "mother_name", QStringLiteral("Gita"));
        const QStringList expectedErrors{QStringLiteral("Key p2: Unknown column \"nickname\" in \"parents\".")};
        // p2 is missing and its neighbours are complete. Each value is in its own column, so a
        // statement prepared for one row's columns has not been used for another's.
        const QString expectedRows = QStringLiteral("p1:Sita:,p3::9841000000,p4:Gita:");
        const QString rows = QStringLiteral("SELECT group_concat(id || ':' || ifnull(mother_name, '') || ':' || ifnull(phone, ''), ',') "
                                            "FROM (SELECT * FROM parents ORDER BY id)");
        // The first pull writes three rows. The failed one holds the cursor still, so the second
        // pull gets the page again, writes none and reports the same error.
        for (const int written : {3, 0}) {
            auto pulled = o.sync->pullTableChanges(QStringLiteral("parents"));
            QTRY_VERIFY_WITH_TIMEOUT(pulled.isFinished(), 20000);
            QCOMPARE(pulled.result().successCount, written);
            QCOMPARE(pulled.result().errors, expectedErrors);
            QCOMPARE(o.scalar(rows).toString(), expectedRows);
        }
    }

    // A mark above its paper's full marks waits aside for the paper. It is
    // tried again whenever the paper here changes, by a form as much as by a
    // pull, whatever the time between: still too high, it waits on (naming
    // the new figure); once the paper takes it, it is stored.
    void markWaitsForItsPaper()
    {
        auto cloud = std::make_shared<FakeRemote>();
        Office o(cloud);
        o.exec(QStringLiteral("INSERT INTO exam_types (id, school_id, name, updated_at, is_synced) VALUES ('et', ?, 'Terminal', ?, 1)"),
               {kSchoolKey, kT1});
        o.exec(QStringLiteral("INSERT INTO exams (id, school_id, exam_type_id, session_id, name, updated_at, is_synced) "
                              "VALUES ('ex', ?, 'et', '2081', 'First', ?, 1)"), {kSchoolKey, kT1});
        // The mark names its paper by exam, subject and grade, so those three must match the mark
        // below. Full marks of 50 are less than its 70.
        o.exec(QStringLiteral("INSERT INTO exam_schedules (id, school_id, exam_id, subject_id, grade_level, full_marks, pass_marks, "
                              "updated_at, is_synced) VALUES ('es', ?, 'ex', 'sub', '5', 50, 20, ?, 1)"), {kSchoolKey, kT1});
        cloud->put(QStringLiteral("marks_entry"), {{QStringLiteral("id"), QStringLiteral("mk")}, {QStringLiteral("school_id"), kSchoolKey},
                                                   {QStringLiteral("student_id"), QStringLiteral("s1")}, {QStringLiteral("subject_id"), QStringLiteral("sub")},
                                                   {QStringLiteral("exam_id"), QStringLiteral("ex")}, {QStringLiteral("grade_level"), QStringLiteral("5")},
                                                   {QStringLiteral("marks_obtained"), 70}, {QStringLiteral("updated_at"), kT1}});
        // Pulls one table and waits for it. No failure may be counted, since a mark that is set
        // aside is waiting and has not failed.
        const auto pull = [&o](const QString &table) {
            auto pulled = o.sync->pullTableChanges(table);
            QTRY_VERIFY_WITH_TIMEOUT(pulled.isFinished(), 20000);
            QCOMPARE(pulled.result().failureCount, 0);
        };
        // Lists the rows set aside, each with its reason. group_concat over no rows gives null,
        // which reads as an empty string once nothing is waiting.
        const auto waiting = [&o] {
            return o.scalar(QStringLiteral("SELECT group_concat(row_id || ': ' || rule) FROM sync_set_aside")).toString();
        };
        const QString stored = QStringLiteral("SELECT group_concat(id || ' ' || marks_obtained) FROM marks_entry");
        pull(QStringLiteral("marks_entry"));
        QCOMPARE(waiting(), QStringLiteral("mk: marks_obtained: 70 is more than the full marks 50"));
        // The paper pulled again, as it is: the mark is not tried for nothing.
        pull(QStringLiteral("exam_schedules"));
        // The paper has not changed, so the mark and its reason stay as they were.
        QCOMPARE(waiting(), QStringLiteral("mk: marks_obtained: 70 is more than the full marks 50"));

        // The same mark of 70 is tried against full marks of 60, which is still too low, and then
        // 80, which takes it. Each change has a later stamp than the one before.
        for (const auto &[full, stamp, left] : {std::tuple{60, QStringLiteral("2025-01-06T10:00:00.000"),
                                                           QStringLiteral("mk: marks_obtained: 70 is more than the full marks 60")},
                                                std::tuple{80, QStringLiteral("2025-01-07T10:00:00.000"), QString()}}) {
            // Changed in the exam setup as its form saves it.
            o.exec(QStringLiteral("UPDATE exam_schedules SET full_marks = ?, updated_at = ?, is_synced = 0 WHERE id = 'es'"), {full, stamp});
            // The cloud holds no exam schedule in this test, so the pull brings nothing. The mark
            // is tried again because of the local change alone.
            pull(QStringLiteral("exam_schedules"));
            QCOMPARE(waiting(), left);
        }
        // The mark has moved from the waiting table into marks_entry; the column holds reals,
        // hence "70.0".
        QCOMPARE(o.scalar(stored).toString(), QStringLiteral("mk 70.0"));
    }

    // A text of the cloud's as the page and the log show it: one line a
    // clerk reads, whatever it holds; a cut falls between what a reader sees
    // as characters and never inside an escape.
    void cloudTextAsShown_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("shown");
        const QString sita = QStringLiteral("सरिता");
        QTest::newRow("short") << QStringLiteral("Sita Thapa") << 60 << QStringLiteral("Sita Thapa");
        QTest::newRow("white space") << QStringLiteral("  Sita\t\n Thapa \r\n") << 60 << QStringLiteral("Sita Thapa");
        // Control characters become visible escapes of four characters each. Only the escape
        // character itself is replaced, so the "[31m" behind it stays as plain text.
        QTest::newRow("control characters") << (sita + QStringLiteral("\u0007\u001b[31m\u007f")) << 60
                                            << (sita + QStringLiteral("\\x07\\x1B[31m\\x7F"));
        QTest::newRow("at the limit") << QString(60, u'k') << 60 << QString(60, u'k');
        // The ellipsis counts towards the limit: 59 letters and the ellipsis make 60.
        QTest::newRow("past the limit") << QString(61, u'k') << 60 << (QString(59, u'k') + QChar(0x2026));
        // Surrounding blanks are dropped before the length is measured, so this text fits and gets
        // no ellipsis.
        QTest::newRow("spaces past the limit") << (QString(60, u'k') + QString(9, u' ')) << 60 << QString(60, u'k');
        QTest::newRow("a key of 5 MB") << QString(5 * 1024 * 1024, u'k') << 60 << (QString(59, u'k') + QChar(0x2026));
        // 57 letters and the four characters of \x01 make 61, past the limit. The whole escape is
        // dropped, not cut to a piece of it, which leaves 57 letters and the ellipsis.
        QTest::newRow("escape not split") << (QString(57, u'k') + QStringLiteral("\u0001tail")) << 60
                                          << (QString(57, u'k') + QChar(0x2026));
        // "ता" is two code units: cut before it, not between them.
        QTest::newRow("letter not split") << (QString(8, u'k') + sita + sita) << 13
                                          << (QString(8, u'k') + QStringLiteral("सरि") + QChar(0x2026));
        // Each emoji takes two code units. With one of the 12 kept for the ellipsis, 11 are left,
        // which would end in the middle of the first emoji, so the cut goes back to 10.
        QTest::newRow("pair not split") << (QString(10, u'k') + QStringLiteral("\U0001F600\U0001F600")) << 12
                                        << (QString(10, u'k') + QChar(0x2026));
    }
    void cloudTextAsShown()
    {
        QFETCH(QString, text);
        QFETCH(int, limit);
        QFETCH(QString, shown);
        QCOMPARE(SetAsideRows::shown(text, limit), shown);
    }

    // The cloud's times are stored as this machine's local text, whatever
    // form of the instant the cloud gives; a row whose text is no time is
    // set aside, not stored.
    void cloudTimesInLocalText_data()
    {
        QTest::addColumn<QString>("cloud");
        QTest::addColumn<QString>("stored");
        // The expected texts hold for Asia/Kathmandu, which the test sets: 04:15 UTC plus 5:45 is
        // 10:00. Plain literals will do, as Qt Test turns them into QString for such a column.
        QTest::newRow("utc offset") << "2025-01-05T04:15:00+00:00" << "2025-01-05T10:00:00.000";
        // Fractions are filled up to three digits; the microseconds case below keeps all six.
        QTest::newRow("Z, tenths") << "2025-01-05T04:15:00.5Z" << "2025-01-05T10:00:00.500";
        QTest::newRow("hundredths") << "2025-01-05T04:15:00.12+00:00" << "2025-01-05T10:00:00.120";
        QTest::newRow("milliseconds") << "2025-01-05T04:15:00.123+00:00" << "2025-01-05T10:00:00.123";
        QTest::newRow("microseconds") << "2025-01-05T04:15:00.123456+00:00" << "2025-01-05T10:00:00.123456";
        QTest::newRow("local offset") << "2025-01-05T10:00:00.250+05:45" << "2025-01-05T10:00:00.250";
        // An offset west of UTC is added back first: 23:00 plus 5:15 is 04:15 UTC on the next day,
        // and so 10:00 local time.
        QTest::newRow("west of utc") << "2025-01-04T23:00:00-05:15" << "2025-01-05T10:00:00.000";
        // 18:15 UTC is midnight in Kathmandu, so the day, the month and the year all change.
        QTest::newRow("across the year") << "2024-12-31T18:15:00Z" << "2025-01-01T00:00:00.000";
        // 20:00 plus 5:45 is 01:45 on the next day, which is 1 March because 2024 has a 29
        // February.
        QTest::newRow("leap day") << "2024-02-29T20:00:00+00:00" << "2024-03-01T01:45:00.000";
        // An empty expectation means that no row is stored. The text has the shape of a time, so
        // the calendar has to be checked too.
        QTest::newRow("no such day") << "2025-02-30T04:15:00+00:00" << "";
        QTest::newRow("not a time") << "2025-01-05Tten+00:00" << "";
        // Text without an offset is taken as local already and stays as it is.
        QTest::newRow("local text") << "2025-01-05T10:00:00.000" << "2025-01-05T10:00:00.000";
    }
    void cloudTimesInLocalText()
    {
        QFETCH(QString, cloud);
        QFETCH(QString, stored);
        const QByteArray zone = qgetenv("TZ");
        // Kept apart from the value because a variable that is set but empty is not the same as
        // one that is not set, and each has to be restored as it was.
        const bool hadZone = qEnvironmentVariableIsSet("TZ");
        qputenv("TZ", "Asia/Kathmandu");
        // Makes the C library read TZ again; changing the variable alone need not affect
        // conversions already set up.
        tzset();
        // Restores the zone on a failed check too, so later tests do not run in the wrong one. It
        // is declared before the office and therefore runs after the office is gone.
        auto restore = qScopeGuard([&] {
            if (hadZone)
                qputenv("TZ", zone);
            else
                qunsetenv("TZ");
            tzset();
        });
        auto remote = std::make_shared<FakeRemote>();
        Office o(remote);
        remote->put(QStringLiteral("parents"), {{QStringLiteral("id"), QStringLiteral("p1")}, {QStringLiteral("school_id"), kSchoolKey},
                                                {QStringLiteral("father_name"), QStringLiteral("Ram")}, {QStringLiteral("updated_at"), cloud}});
        auto pulled = o.sync->pullTableChanges(QStringLiteral("parents"));
        QTRY_VERIFY_WITH_TIMEOUT(pulled.isFinished(), 20000);
        QCOMPARE(pulled.result().failureCount, 0);
        // A row whose time cannot be read gives one notice and no failure, so whoever runs the
        // sync still learns of it.
        QCOMPARE(pulled.result().notices.size(), stored.isEmpty() ? 1 : 0);
        QCOMPARE(o.scalar(QStringLiteral("SELECT updated_at FROM parents WHERE id = 'p1'")).toString(), stored);
    }

    // Settling after a pull adds the records exactly: a rest of 0.004 is paid,
    // one of exactly 0.005 stays, and a wallet drained to 0.004 keeps it.
    void settlingIsExact()
    {
        QTemporaryDir dir;
        DatabaseHelper db(dir.filePath(QStringLiteral("kolvane.db")));
        db.setFirstOpenJobsEnabled(false);
        // Everything happens in one job on one connection: the rows are written, settled and read
        // back before the results are handed out.
        const auto [paid, partial, wallet] = db.run([](SqlConnection &c) {
            // The invoices and logs name a student and a category that do not exist here; with the
            // references enforced, the inserts would be refused.
            c.execScript(QStringLiteral("PRAGMA foreign_keys = OFF"));
            const QString invoice = QStringLiteral(
                "INSERT INTO fee_invoices (id, school_id, student_id, category_id, fee_name, billing_month, amount_due, "
                "remaining_balance, status) VALUES (?, 'Badr_qkldie_10', 's1', 'c1', 'Tuition', '2081-01', ?, ?, 'Unpaid')");
            const QString share = QStringLiteral(
                "INSERT INTO fee_payment_allocations (id, school_id, invoice_id, student_id, discount_amount, paid_amount) "
                "VALUES (?, 'Badr_qkldie_10', ?, 's1', ?, ?)");
            // The shares of i1 are 0.1 + 102.5 + 0.2 + 480.996 = 583.796, which leaves 0.004 of
            // 583.8. Most of these decimals have no exact binary form, so adding them as doubles
            // could land beside the true rest.
            c.exec(invoice, {QStringLiteral("i1"), 583.8, 583.8});
            c.exec(share, {QStringLiteral("a1"), QStringLiteral("i1"), 0.1, 102.5});
            c.exec(share, {QStringLiteral("a2"), QStringLiteral("i1"), 0.2, 480.996});
            // Here 100 less 99.995 leaves exactly 0.005, the smallest rest that still counts as
            // owed. An error in the last binary digit could push it to the wrong side.
            c.exec(invoice, {QStringLiteral("i2"), 100.0, 100.0});
            c.exec(share, {QStringLiteral("a3"), QStringLiteral("i2"), 0.0, 99.995});
            const QString log = QStringLiteral(
                "INSERT INTO student_credit_logs (id, school_id, student_id, type, amount) VALUES (?, 'Badr_qkldie_10', 's1', ?, ?)");
            // 100.004 paid in, less 60 and 40 used, leaves 0.004. A rest that small would be
            // dropped from an invoice, but in the wallet it must stay.
            c.exec(log, {QStringLiteral("l1"), QStringLiteral("DEPOSIT"), 100.004});
            c.exec(log, {QStringLiteral("l2"), QStringLiteral("USAGE"), 60.0});
            c.exec(log, {QStringLiteral("l3"), QStringLiteral("USAGE"), 40.0});
            // Called directly on the connection, with no pull before it, so the figures depend on
            // the records above and on nothing else.
            SyncReconciler::settleBalances(c);
            return std::make_tuple(c.queryOne(QStringLiteral("SELECT remaining_balance, status FROM fee_invoices WHERE id = 'i1'")),
                                   c.queryOne(QStringLiteral("SELECT remaining_balance, status FROM fee_invoices WHERE id = 'i2'")),
                                   c.scalar(QStringLiteral("SELECT balance FROM student_credits WHERE student_id = 's1'")));
        }).result();
        // The rest of 0.004 is written as a plain zero and not just treated as paid.
        QCOMPARE(paid.value(QStringLiteral("remaining_balance")).toDouble(), 0.0);
        QCOMPARE(paid.value(QStringLiteral("status")).toString(), QStringLiteral("Paid"));
        QCOMPARE(partial.value(QStringLiteral("remaining_balance")).toDouble(), 0.005);
        QCOMPARE(partial.value(QStringLiteral("status")).toString(), QStringLiteral("Partial"));
        QCOMPARE(wallet.toDouble(), 0.004);
    }
};

// Supplies the program's entry point for the class. The .moc include after it is needed because a
// class with Q_OBJECT is defined in a .cpp file, so its generated code has to be compiled here.
KOLVANE_TEST_MAIN(TestSync)
#include "tst_sync.moc"

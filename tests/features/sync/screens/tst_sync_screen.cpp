/*
 * Drives the real sync and backup screens against a throwaway database file and a FakeRemote, and
 * checks what their labels, buttons and lists show after each run. Most slots take one path: open
 * the database in a temporary directory, seed rows locally or in the remote, hand both to the
 * SyncController held by AppRoot, build the screen, click its button and wait until the controller
 * is idle with a result. AppRoot, the Clock override and the recording in DesktopServices are
 * shared by the whole process, so a slot puts back what it changed before it ends. Widgets are
 * found by object name, which makes those names a contract with the screens.
 */
#include <atomic>

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QScopeGuard>
#include <QTemporaryDir>

#include "common/TestMain.h"
#include "component/MessageBar.h"
#include "core/backup/BackupController.h"
#include "core/database/DatabaseHelper.h"
#include "core/database/RecordConventions.h"
#include "core/sync/FakeRemote.h"
#include "core/sync/SyncController.h"
#include "core/sync/SyncLogger.h"
#include "core/utils/AppRoot.h"
#include "core/utils/Clock.h"
#include "core/utils/DesktopServices.h"
#include "features/dashboard/screens/AppSidebar.h"
#include "features/sync/screens/BackupRestoreScreen.h"
#include "features/sync/screens/SyncManagementScreen.h"

namespace {

// The page's controller over the database and the remote, run by an admin.
SyncController &adminSync(DatabaseHelper &db, std::shared_ptr<SyncRemote> remote)
{
    // The reset comes before the controller is fetched: a reference taken earlier would belong to
    // the state of the slot before.
    AppRoot::instance().reset();
    SyncController &sync = AppRoot::instance().syncController();
    // The controller is handed the address of the caller's local database. That is why slots reset
    // AppRoot as their last step, while db still exists.
    sync.setDatabase(&db);
    // Only the parameter is moved from. The caller keeps its own shared_ptr to the same remote and
    // can still change failures or rows between runs.
    sync.setRemote(std::move(remote));
    sync.setCurrentUserProvider([] {
        // The future is ready at once and the map holds nothing but the role, so no login or users
        // row is needed for the page to count as an admin's.
        return QtFuture::makeReadyFuture(std::optional<QVariantMap>(QVariantMap{{QStringLiteral("role"), QStringLiteral("admin")}}));
    });
    return sync;
}

// The school and the principal the fake cloud's session signs in as.
void addSchoolAndPrincipal(DatabaseHelper &db)
{
    // The school goes in first because the user's row carries its id. Waiting here makes sure both
    // rows are there before a run looks for them.
    db.run([](SqlConnection &c) {
          c.exec(QStringLiteral("INSERT INTO schools (id, name) VALUES (?, 'School')"), {RecordConventions::kSchoolKey});
          c.exec(QStringLiteral("INSERT INTO users (id, school_id, email, username, role) VALUES ('u-principal', ?, 'p@school.np', "
                                "'Principal', 'principal')"),
                 {RecordConventions::kSchoolKey});
      })
        .waitForFinished();
}

} // namespace

// Qt Test calls each private slot as a test of its own. The screen tests share no database or
// widgets: each one builds its directory, database and screen as locals.
class TestSyncScreen : public QObject {
    Q_OBJECT
private slots:
    void names()
    {
        // Two ways to a label: an ordinary table name is split at its underscores and capitalised,
        // while "users" has a label of its own and does not come out as "Users".
        QCOMPARE(SyncManagementScreen::formatName(QStringLiteral("feature_overrides")), QStringLiteral("Feature Overrides"));
        QCOMPARE(SyncManagementScreen::formatName(QStringLiteral("users")), QStringLiteral("System Accounts"));
    }

    // Idle, then a run whose pulls all fail: the failed tables replace the guide.
    void showsStateAndFailures()
    {
        // Declared before the database so that it is destroyed after it: the file is closed before
        // its directory is removed.
        QTemporaryDir dir;
        DatabaseHelper db(dir.filePath(QStringLiteral("k.db")));
        db.setFirstOpenJobsEnabled(false);
        db.open().waitForFinished();
        auto remote = std::make_shared<FakeRemote>();
        // 1 makes the remote fail at every call; the clean run further down sets it back to 0.
        remote->failEvery = 1;
        SyncController &sync = adminSync(db, remote);

        // The screen is given two colours and no controller. It works with the one in AppRoot, so
        // that one must have its database and remote by now.
        SyncManagementScreen screen(QColor(0xFF2D6A4F), QColor(0xFF52B788));
        screen.resize(1100, 700);
        screen.show();
        // Before the first sync the page says so, as the sidebar does.
        QCOMPARE(screen.findChild<QLabel *>(QStringLiteral("syncStatusText"))->text(), QStringLiteral("NOT SYNCED YET"));
        {
            // Built in a block of its own to read the state as it is at this moment. A second
            // sidebar is built after the failed run, so both checks are about what a new sidebar
            // shows, not about a live update.
            AppSidebar sidebar(ShellSession{}, QStringLiteral("sync"), [](const QString &) {});
            QCOMPARE(sidebar.findChild<QLabel *>(QStringLiteral("syncStatus"))->text(), QStringLiteral("Not Synced Yet"));
        }
        QCOMPARE(screen.findChild<QLabel *>(QStringLiteral("statusChip"))->text(), QStringLiteral("SYSTEM READY"));
        auto *views = screen.findChild<QStackedWidget *>();
        QCOMPARE(views->currentWidget()->objectName(), QStringLiteral("guideView"));

        auto *syncButton = screen.findChild<QPushButton *>(QStringLiteral("syncButton"));
        syncButton->click();
        // Either side will do, because a short run may start and finish between two polls and
        // never be seen as syncing.
        QTRY_VERIFY(sync.isSyncing() || !sync.tableResults().isEmpty());
        // Not syncing is also true before a run has begun, so the end of the run is told by idle
        // together with results.
        QTRY_VERIFY_WITH_TIMEOUT(!sync.isSyncing() && !sync.tableResults().isEmpty(), 60000);
        // A failed run must give the button back, or the clerk could not try again; the second
        // click below relies on it.
        QVERIFY(syncButton->isEnabled());
        QCOMPARE(views->currentWidget()->objectName(), QStringLiteral("failedTablesView"));
        // Each failed table has a label named "failedTable_" plus the table's name, so the lookup
        // itself proves that schools is listed.
        QVERIFY(screen.findChild<QLabel *>(QStringLiteral("failedTable_schools")));
        // No lost connection (this office holds no profile yet), and the reason is on the card.
        QCOMPARE(screen.findChild<QLabel *>(QStringLiteral("failedTablesHeading"))->text(), QStringLiteral("System Alert: Sync Failures"));
        QVERIFY2(screen.findChild<QLabel *>(QStringLiteral("failedTable_schools"))->text().contains(QStringLiteral("Local profile not found")),
                 qPrintable(screen.findChild<QLabel *>(QStringLiteral("failedTable_schools"))->text()));
        // The picture is for looking at. The result of save() is not checked, so the slot does not
        // depend on the path being writable.
        screen.grab().save(QStringLiteral("/tmp/sync_screen.png"));

        // Failed tables are no synchronised database, on the page or on the sidebar's tile.
        QVERIFY(sync.errorMessage().has_value());
        QCOMPARE(screen.findChild<QLabel *>(QStringLiteral("syncStatusText"))->text(), QStringLiteral("SYNC INTERRUPTED"));
        {
            AppSidebar sidebar(ShellSession{}, QStringLiteral("sync"), [](const QString &) {});
            QCOMPARE(sidebar.findChild<QLabel *>(QStringLiteral("syncStatus"))->text(), QStringLiteral("Sync Interrupted"));
        }
        // A clean run clears it.
        remote->failEvery = 0;
        // This gives the office the profile whose absence failed the first run. OR IGNORE leaves a
        // school row alone if one with this key is already there.
        db.run([](SqlConnection &c) {
              c.exec(QStringLiteral("INSERT OR IGNORE INTO schools (id, name) VALUES (?, 'School')"), {RecordConventions::kSchoolKey});
              c.exec(QStringLiteral("INSERT INTO users (id, school_id, email, username, role, updated_at) VALUES (?, ?, ?, ?, ?, ?)"),
                     {QStringLiteral("u-principal"), RecordConventions::kSchoolKey, QStringLiteral("p@school.np"),
                      QStringLiteral("Principal"), QStringLiteral("principal"), RecordConventions::nowTimestamp()});
          })
            .waitForFinished();
        // The results of the failed run are still there, so "idle with results" would hold at
        // once. Only a later lastManualSync shows that the second run has ended.
        const auto firstRun = sync.lastManualSync();
        // The override adds a minute to the real time and does not freeze it, so time goes on
        // during the run. The cast is needed because the tick of system_clock differs between
        // platforms.
        Clock::setOverride([] { // past the pause between manual runs
            return std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now() + std::chrono::minutes(1));
        });
        syncButton->click();
        QTRY_VERIFY_WITH_TIMEOUT(!sync.isSyncing() && sync.lastManualSync() > firstRun, 60000);
        QVERIFY2(!sync.errorMessage(), qPrintable(sync.errorMessage().value_or(QString())));
        // An empty function takes the override away, so later slots read the real time again.
        Clock::setOverride({});
        // Polled, not compared once, because the label may follow the controller's state a moment
        // later.
        QTRY_COMPARE(screen.findChild<QLabel *>(QStringLiteral("syncStatusText"))->text(), QStringLiteral("DATABASE SYNCHRONIZED"));

        // The log opens with the default program.
        DesktopServices::recordCalls();
        screen.findChild<QPushButton *>(QStringLiteral("openLogsButton"))->click();
        // The expected count depends on the disk: one call if the log file exists, none if it does
        // not, since the button then has nothing to open.
        QCOMPARE(DesktopServices::recordedCalls().size(), QFile::exists(SyncLogger::logFilePath()) ? 1 : 0);
        DesktopServices::setHook({});
        AppRoot::instance().reset();
    }

    // A record stored before a rule it breaks goes up with its next edit and
    // is refused: no failure of the sync, it is listed as a record to correct
    // by the name the clerk finds it under, the field by its form's name and
    // what to do, with its form a click away; the rest goes, and the mend
    // goes up at the next run and leaves the list.
    void refusedRecordIsNamedWithWhatToMend()
    {
        QTemporaryDir dir;
        DatabaseHelper db(dir.filePath(QStringLiteral("k.db")));
        db.setFirstOpenJobsEnabled(false);
        db.open().waitForFinished();
        // One letter over the limit: the remote below refuses more than 200, and 201 is the
        // shortest name that breaks the rule.
        const QString longName = QString(201, QLatin1Char('a'));
        db.run([&longName](SqlConnection &c) {
              // The school and the principal are stored as already synced and the student as not,
              // so the student is the one seeded row waiting to go up.
              c.exec(QStringLiteral("INSERT INTO schools (id, name, is_synced) VALUES (?, 'School', 1)"), {RecordConventions::kSchoolKey});
              c.exec(QStringLiteral("INSERT INTO users (id, school_id, email, username, role, updated_at, is_synced) "
                                    "VALUES ('u-principal', ?, 'p@school.np', 'Principal', 'principal', ?, 1)"),
                     {RecordConventions::kSchoolKey, RecordConventions::nowTimestamp()});
              c.exec(QStringLiteral("INSERT INTO students (id, school_id, first_name, last_name, reg_no, updated_at, is_synced) "
                                    "VALUES ('st-old', ?, ?, 'Rai', '10023', ?, 0)"),
                     {RecordConventions::kSchoolKey, longName, RecordConventions::nowTimestamp()});
          }).waitForFinished();
        auto remote = std::make_shared<FakeRemote>();
        // Stands in for the cloud's own rule and judges each row by its content. The same
        // predicate can stay for the second run, where "Sita" with its 4 letters passes.
        remote->rejectRow = [](const QString &table, const QVariantMap &row) {
            return table == QStringLiteral("students") && row.value(QStringLiteral("first_name")).toString().size() > 200;
        };
        // The page builds its sentence from this text: "first_name: longer than 200 characters"
        // has to come out as "First Name is longer than 200 characters".
        remote->rejectMessage = QStringLiteral("row of \"students\" refused: first_name: longer than 200 characters");
        SyncController &sync = adminSync(db, remote);
        // Declared before the screen, which holds a callback that refers to it, so the list
        // outlives that callback.
        QStringList opened;
        // The last argument maps a table name to the function that opens a record's form by id.
        // Here it only notes the id, so no form is needed.
        SyncManagementScreen screen(QColor(0xFF2D6A4F), QColor(0xFF52B788), nullptr,
                                    {{QStringLiteral("students"), [&opened](const QString &id) { opened << id; }}});
        screen.resize(1100, 700);
        screen.show();
        screen.findChild<QPushButton *>(QStringLiteral("syncButton"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(!sync.isSyncing() && !sync.tableResults().isEmpty(), 60000);
        // The refusal must not be shown as a failed table: there is no card, no error message and
        // a failure count of 0, although one row did not go up.
        QVERIFY(!screen.findChild<QLabel *>(QStringLiteral("failedTable_students")));
        QVERIFY(!sync.errorMessage());
        QCOMPARE(sync.tableResults().value(QStringLiteral("students")).failureCount, 0);
        // The label does not exist until the page has built its list, so the null check comes
        // first on every poll and guards the isVisible() call.
        QTRY_VERIFY(screen.findChild<QLabel *>(QStringLiteral("recordToCorrect")) && screen.findChild<QLabel *>(QStringLiteral("recordToCorrect"))->isVisible());
        auto *listed = screen.findChild<QLabel *>(QStringLiteral("recordToCorrect"));
        // A long run of letters may break anywhere (a zero-width space).
        const QString text = listed->text().remove(QChar(0x200B));
        // The 201 letters are quoted as the first 60, followed directly by the last name. The
        // number and the id after them still tell which record is meant.
        QVERIFY2(text.contains(QStringLiteral("Student Records: %1 Rai (No. 10023) [st-old] cannot be sent: First Name is longer than "
                                              "200 characters. Correct it in its form, then sync again.")
                                   .arg(longName.left(60))),
                 qPrintable(text));
        // The refused row keeps is_synced = 0. Were it marked as sent, the next run would pass it
        // by and the correction would never reach the cloud.
        QCOMPARE(db.run([](SqlConnection &c) { return c.scalar(QStringLiteral("SELECT is_synced FROM students WHERE id = 'st-old'")).toInt(); })
                     .result(),
                 0);
        // The button has to find the callback registered for "students" and hand it the id of the
        // listed record, exactly once.
        screen.findChild<QPushButton *>(QStringLiteral("openRecordForm"))->click();
        QCOMPARE(opened, QStringList{QStringLiteral("st-old")});
        screen.grab().save(QStringLiteral("/tmp/sync_screen_refused.png"));

        // Corrected in its form: it goes up at the next run and leaves the list.
        db.run([](SqlConnection &c) {
              c.exec(QStringLiteral("UPDATE students SET first_name = 'Sita', is_synced = 0 WHERE id = 'st-old'"));
          }).waitForFinished();
        // Taken before the click, since the results of the first run are still there and cannot
        // show that a new run has ended.
        const auto firstRun = sync.lastManualSync();
        Clock::setOverride([] { // past the pause between manual runs
            return std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now() + std::chrono::minutes(1));
        });
        // Runs however the slot is left, also when a failed check returns from the middle of it,
        // so the shifted clock does not reach the next slot.
        auto resetClock = qScopeGuard([] { Clock::setOverride({}); });
        screen.findChild<QPushButton *>(QStringLiteral("syncButton"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(!sync.isSyncing() && sync.lastManualSync() > firstRun, 60000);
        // The container stays in the widget tree and is hidden once its list is empty, so the
        // check is on its visibility and not on its absence.
        QTRY_VERIFY(!screen.findChild<QWidget *>(QStringLiteral("recordsToCorrect"))->isVisible());
        QCOMPARE(db.run([](SqlConnection &c) { return c.scalar(QStringLiteral("SELECT is_synced FROM students WHERE id = 'st-old'")).toInt(); })
                     .result(),
                 1);
        AppRoot::instance().reset();
    }

    // A cloud that cannot be reached is a connection failure, and the card says what the network layer said.
    void unreachableCloudIsAConnectionFailure()
    {
        QTemporaryDir dir;
        DatabaseHelper db(dir.filePath(QStringLiteral("k.db")));
        db.setFirstOpenJobsEnabled(false);
        db.open().waitForFinished();
        auto remote = std::make_shared<FakeRemote>();
        remote->failEvery = 1;
        // The kind of error, not its text, decides the heading: the same failEvery = 1 with this
        // kind gives "Connection Failures" instead of "Sync Failures".
        remote->failAs = CloudError::Kind::NoConnection;
        // Without these rows the run would stop at "Local profile not found", as in
        // showsStateAndFailures, and the remote's error would not get onto the card.
        addSchoolAndPrincipal(db);
        SyncController &sync = adminSync(db, remote);
        SyncManagementScreen screen(QColor(0xFF2D6A4F), QColor(0xFF52B788));
        screen.show();
        screen.findChild<QPushButton *>(QStringLiteral("syncButton"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(!sync.isSyncing() && !sync.tableResults().isEmpty(), 60000);
        QCOMPARE(screen.findChild<QLabel *>(QStringLiteral("failedTablesHeading"))->text(),
                 QStringLiteral("System Alert: Connection Failures"));
        QVERIFY(screen.findChild<QLabel *>(QStringLiteral("failedTable_schools"))->text().contains(QStringLiteral("Injected failure")));
        AppRoot::instance().reset();
    }

    // What waits aside stays on the page run after run, read from the
    // office's list: how many, and which (table, record, why), its values
    // shown as they came, however long the list; gone once stored.
    void listsWhatWaitsAside()
    {
        QTemporaryDir dir;
        DatabaseHelper db(dir.filePath(QStringLiteral("k.db")));
        db.setFirstOpenJobsEnabled(false);
        db.open().waitForFinished();
        AppRoot::instance().reset();
        addSchoolAndPrincipal(db);
        auto remote = std::make_shared<FakeRemote>();
        // Markup in the key and the name shows whether the page prints values as text or lets them
        // format the label.
        const QString student = QStringLiteral("<b>st-1</b>");
        const QString stamp = QStringLiteral("2024-07-01T10:00:00.000+05:45");
        // Whole but for the control character at the end of first_name, which is the reason this
        // row is set aside.
        const QVariantMap bad{{QStringLiteral("id"), student}, {QStringLiteral("school_id"), RecordConventions::kSchoolKey},
                              {QStringLiteral("first_name"), QStringLiteral("<i>Sita</i>\u0001")}, {QStringLiteral("grade"), QStringLiteral("5")},
                              {QStringLiteral("updated_at"), stamp}};
        remote->put(QStringLiteral("students"), bad);
        // A sound category, so that the invoice below lacks one thing only: its student.
        remote->put(QStringLiteral("fee_categories"), {{QStringLiteral("id"), QStringLiteral("cat")}, {QStringLiteral("school_id"), RecordConventions::kSchoolKey},
                                                       {QStringLiteral("name"), QStringLiteral("Tuition")}, {QStringLiteral("amount"), 500},
                                                       {QStringLiteral("updated_at"), stamp}});
        // Nothing is wrong with the invoice itself. It waits because its student_id names the
        // student that is set aside, which makes two entries out of one bad row.
        remote->put(QStringLiteral("fee_invoices"), {{QStringLiteral("id"), QStringLiteral("inv")}, {QStringLiteral("school_id"), RecordConventions::kSchoolKey},
                                                     {QStringLiteral("student_id"), student}, {QStringLiteral("category_id"), QStringLiteral("cat")},
                                                     {QStringLiteral("fee_name"), QStringLiteral("Tuition")}, {QStringLiteral("billing_month"), QStringLiteral("2024-07")},
                                                     {QStringLiteral("amount_due"), 500}, {QStringLiteral("remaining_balance"), 500},
                                                     {QStringLiteral("status"), QStringLiteral("Unpaid")}, {QStringLiteral("updated_at"), stamp}});
        SyncController &sync = adminSync(db, remote);
        SyncManagementScreen screen(QColor(0xFF2D6A4F), QColor(0xFF52B788));
        screen.resize(1100, 700);
        screen.show();
        auto *view = screen.findChild<QWidget *>(QStringLiteral("setAsideView"));
        auto *heading = screen.findChild<QLabel *>(QStringLiteral("setAsideHeading"));
        auto *list = screen.findChild<QWidget *>(QStringLiteral("setAsideList"));
        // Looked up anew at each call, because the labels change from run to run; pointers kept
        // from an earlier run could be stale.
        const auto entries = [list] { return list->findChildren<QLabel *>(QStringLiteral("setAsideEntry")); };
        QVERIFY(view && heading && list);
        QVERIFY(!view->isVisible());

        // Each manual run a minute after the last, past the pause between them.
        auto minutes = std::make_shared<std::atomic<int>>(0);
        Clock::setOverride([minutes] {
            return std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now()
                                                                            + std::chrono::minutes(minutes->load()));
        });
        auto *syncButton = screen.findChild<QPushButton *>(QStringLiteral("syncButton"));
        const auto runOnce = [&] {
            // Raised before the click, so the nth run sees the real time plus n minutes and clears
            // the pause since the run before.
            ++*minutes;
            const auto before = sync.lastManualSync();
            syncButton->click();
            QTRY_VERIFY_WITH_TIMEOUT(!sync.isSyncing() && sync.lastManualSync() > before, 60000);
            QVERIFY2(!sync.errorMessage(), qPrintable(sync.errorMessage().value_or(QString())));
        };
        // Three runs over the same two bad rows: the entries must neither vanish after the first
        // run nor pile up with each further one.
        for (int run = 0; run < 3; ++run) {
            runOnce();
            QTRY_VERIFY(view->isVisible());
            // The first 20 characters are exactly this text, so the count is checked and the rest
            // of the heading is left open.
            QCOMPARE(heading->text().left(20), QStringLiteral("2 record(s) from the"));
            QCOMPARE(entries().size(), 2);
            QCOMPARE(entries().at(0)->text(), QStringLiteral("Student Records: <i>Sita</i>\\x01 [<b>st-1</b>]\n"
                                                             "first_name: holds a control character"));
            // An invoice is named by its student, fee and month, here with the student's name
            // taken from the waiting row, as that student is not stored.
            QCOMPARE(entries().at(1)->text(), QStringLiteral("Billing Invoices: <i>Sita</i>\\x01: Tuition 2024-07 [inv]\n"
                                                             "waits for Student Records record <i>Sita</i>\\x01, set aside"));
            // Checked apart from the text, since text() returns the tags either way. With its
            // default format a QLabel would take them for rich text and show bold and italics.
            QVERIFY(entries().at(0)->textFormat() == Qt::PlainText);
        }
        screen.grab().save(QStringLiteral("/tmp/sync_screen_set_aside.png"));

        // However long the list, the page reads and shows one screenful.
        db.run([](SqlConnection &c) {
              for (int i = 0; i < 500; ++i)
                  c.exec(QStringLiteral("INSERT INTO sync_set_aside (table_name, row_id, rule, row) VALUES ('parents', ?, 'phone: too long', "
                                        "'{\"father_name\":\"Ram\"}')"),
                         {QStringLiteral("pa-%1").arg(i)});
          })
            .waitForFinished();
        runOnce();
        QTRY_COMPARE(heading->text().left(22), QStringLiteral("502 record(s) from the"));
        // The heading counts all 502, but only 50 labels are built, so the size of the page does
        // not grow with the list.
        QCOMPARE(entries().size(), 50);
        QCOMPARE(screen.findChild<QLabel *>(QStringLiteral("setAsideMore"))->text(), QStringLiteral("Showing the first 50 of 502."));

        // Mended in the cloud: the student and its bill are stored and leave the list.
        db.run([](SqlConnection &c) { c.exec(QStringLiteral("DELETE FROM sync_set_aside WHERE table_name = 'parents'")); }).waitForFinished();
        // A copy with the same id and the same updated_at; only the name differs. The record must
        // be taken up although its stamp is no newer.
        QVariantMap mended = bad;
        mended.insert(QStringLiteral("first_name"), QStringLiteral("Sita"));
        remote->put(QStringLiteral("students"), mended);
        runOnce();
        QTRY_VERIFY(!view->isVisible());
        // The invoice was not put into the remote again. That it is stored now shows that a
        // waiting row follows once the record it waits for has arrived.
        QCOMPARE(db.run([](SqlConnection &c) { return c.scalar(QStringLiteral("SELECT COUNT(*) FROM fee_invoices WHERE id = 'inv'")).toInt(); })
                     .result(),
                 1);
        Clock::setOverride({});
        AppRoot::instance().reset();
    }

    // Whatever a waiting row holds (a key of 200,000 characters, control
    // characters), the page quotes it cut to a line a clerk reads, escapes
    // and all, as its notices and the log do, and stays as narrow as a
    // laptop's window; a row waiting for such a key quotes it cut too.
    void oddRowsStayAPage()
    {
        QTemporaryDir dir;
        DatabaseHelper db(dir.filePath(QStringLiteral("k.db")));
        db.setFirstOpenJobsEnabled(false);
        db.open().waitForFinished();
        AppRoot::instance().reset();
        addSchoolAndPrincipal(db);
        auto remote = std::make_shared<FakeRemote>();
        const QString school = RecordConventions::kSchoolKey;
        const QString stamp = QStringLiteral("2024-07-01T10:00:00.000+05:45");
        const QString longKey(200000, u'k');
        // No student with this key is put anywhere, so its invoice waits for a record that is "not
        // on this office", unlike the one whose student is merely set aside.
        const QString absent(200000, u'q');
        // Holds an escape sequence that clears a terminal and a bell character. Quoted raw in the
        // log, they would act on whoever prints it, so they must come out as \x1B and \x07.
        const QString oddKey = QStringLiteral("inv\u001b[2J\u0007");
        remote->put(QStringLiteral("students"), {{QStringLiteral("id"), longKey}, {QStringLiteral("school_id"), school},
                                                 {QStringLiteral("first_name"), QStringLiteral("सरिता\u0007")},
                                                 {QStringLiteral("grade"), QStringLiteral("5")}, {QStringLiteral("updated_at"), stamp}});
        remote->put(QStringLiteral("fee_categories"), {{QStringLiteral("id"), QStringLiteral("cat")}, {QStringLiteral("school_id"), school},
                                                       {QStringLiteral("name"), QStringLiteral("Tuition")}, {QStringLiteral("amount"), 500},
                                                       {QStringLiteral("updated_at"), stamp}});
        // One invoice for each kind of waiting: a plain key whose student is set aside, and an odd
        // key whose student is absent.
        for (const auto &[id, student] : {std::pair{QStringLiteral("inv"), longKey}, std::pair{oddKey, absent}})
            remote->put(QStringLiteral("fee_invoices"), {{QStringLiteral("id"), id}, {QStringLiteral("school_id"), school},
                                                         {QStringLiteral("student_id"), student}, {QStringLiteral("category_id"), QStringLiteral("cat")},
                                                         {QStringLiteral("fee_name"), QStringLiteral("Tuition")},
                                                         {QStringLiteral("billing_month"), QStringLiteral("2024-07")},
                                                         {QStringLiteral("amount_due"), 500}, {QStringLiteral("remaining_balance"), 500},
                                                         {QStringLiteral("status"), QStringLiteral("Unpaid")}, {QStringLiteral("updated_at"), stamp}});
        SyncController &sync = adminSync(db, remote);
        // The log file is outside the temporary directory and may hold earlier runs. Removing it
        // makes the checks on its lines and its size speak of this run alone.
        QFile::remove(SyncLogger::logFilePath());
        // The page slot's width on a 1366 × 768 laptop at 150 %, beside the sidebar.
        constexpr int kSlotWidth = 641;
        SyncManagementScreen screen(QColor(0xFF2D6A4F), QColor(0xFF52B788));
        screen.resize(kSlotWidth, 485);
        screen.show();
        const auto before = sync.lastManualSync();
        screen.findChild<QPushButton *>(QStringLiteral("syncButton"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(!sync.isSyncing() && sync.lastManualSync() > before, 60000);
        QVERIFY2(!sync.errorMessage(), qPrintable(sync.errorMessage().value_or(QString())));
        auto *list = screen.findChild<QWidget *>(QStringLiteral("setAsideList"));
        const auto entries = [list] { return list->findChildren<QLabel *>(QStringLiteral("setAsideEntry")); };
        QTRY_COMPARE(entries().size(), 3);
        // Long runs of letters may break anywhere (a zero-width space).
        const auto read = [](const QLabel *l) { return l->text().remove(QChar(0x200B)); };

        // The cut counts the ellipsis: 59 letters and one mark make 60 characters out of 200,000.
        const QString cutKey = QString(59, u'k') + QChar(0x2026);
        QCOMPARE(read(entries().at(0)), QStringLiteral("Student Records: सरिता\\x07 [%1]\nfirst_name: holds a control character").arg(cutKey));
        QCOMPARE(read(entries().at(1)), QStringLiteral("Billing Invoices: सरिता\\x07: Tuition 2024-07 [inv]\n"
                                                         "waits for Student Records record सरिता\\x07, set aside"));
        // This student is known nowhere, so the entry starts with the fee instead of a name, and
        // the missing key is quoted with the same cut.
        QCOMPARE(read(entries().at(2)), QStringLiteral("Billing Invoices: Tuition 2024-07 [inv\\x1B[2J\\x07]\n"
                                                         "waits for Student Records record %1, not on this office")
                                              .arg(QString(59, u'q') + QChar(0x2026)));
        // The notices quote the rows as the list does, and the log as the page.
        auto *notices = screen.findChild<QLabel *>(QStringLiteral("syncNotices"));
        QVERIFY(notices->isVisible());
        QVERIFY2(read(notices).contains(QStringLiteral("record %1 was set aside").arg(cutKey)), qPrintable(notices->text()));
        // One uncut key alone has 200,000 characters, so this bound fails if any notice quotes it
        // whole. The bound of 20,000 on the log below works the same way.
        QVERIFY2(notices->text().size() < 1000, qPrintable(notices->text().left(1000)));
        QFile log(SyncLogger::logFilePath());
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QString logged = QString::fromUtf8(log.readAll());
        // The prefix and the line break are part of the search, so each notice must stand in the
        // log as one complete line.
        for (const QString &line : sync.notices())
            QVERIFY2(read(notices).contains(line) && logged.contains(QStringLiteral("[NOTICE] ") + line + u'\n'), qPrintable(line));
        QVERIFY(logged.size() < 20000);

        // Nothing a row holds widens the page past the laptop's window.
        QVERIFY2(screen.minimumSizeHint().width() <= kSlotWidth, qPrintable(QString::number(screen.minimumSizeHint().width())));
        QCOMPARE(screen.width(), kSlotWidth);
        for (const QLabel *entry : entries())
            QVERIFY(entry->width() <= list->width());
        AppRoot::instance().reset();
    }

    // The backup button: a missing key pair is named in the red bar; with the packaged pair the archive is written.
    void backupButtonReportsOutcome()
    {
        QTemporaryDir dir;
        DatabaseHelper db(dir.filePath(QStringLiteral("k.db")));
        db.setFirstOpenJobsEnabled(false);
        db.open().waitForFinished();
        AppRoot::instance().reset();
        BackupController &backup = AppRoot::instance().backupController();
        backup.setDatabase(&db);
        // The provider refers to the local directory, which is one more reason to reset AppRoot
        // before the slot ends.
        backup.setMediaRootProvider([&] { return dir.filePath(QStringLiteral("media")); });
        backup.setSchoolCodeProvider([] { return QtFuture::makeReadyFuture(QStringLiteral("Badr_qkldie_10")); });
        // Default-constructed keys count as no pair at all, which leads to the message about the
        // missing configuration.
        backup.setKeysProvider([] { return BackupKeys{}; });

        SyncManagementScreen screen(QColor(0xFF2D6A4F), QColor(0xFF52B788));
        screen.resize(1100, 700);
        screen.show();
        MessageBar *bar = MessageBar::forWidget(&screen);
        auto *button = screen.findChild<QPushButton *>(QStringLiteral("backupButton"));
        button->click();
        QTRY_COMPARE(bar->text(), QStringLiteral("Backup Protocol Failed: No backup key is configured: BACKUP_KEY and "
                                                 "BACKUP_IV are missing from the program's configuration (.env)."));
        QCOMPARE(bar->kind(), MessageBar::Kind::Error);
        QVERIFY(button->isEnabled());
        // The refusal must come before anything is written, so not even the media folder has been
        // created.
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("media"))));
        screen.grab().save(QStringLiteral("/tmp/sync_screen_backup_no_key.png"));

        // The screen stays open while the provider is replaced: the keys have to be asked for at
        // each backup, not once when the page is built.
        backup.setKeysProvider([] { return BackupKeys::packaged(); });
        button->click();
        QTRY_COMPARE(bar->text(), BackupController::successText());
        QCOMPARE(bar->kind(), MessageBar::Kind::Success);
        QVERIFY(QFileInfo::exists(backup.lastBackupPath()));
        AppRoot::instance().reset();
    }

    // The "Backup & Restore" page: the same backup as the console's button,
    // and the restore card only for a role that may replace the database.
    void backupPageFollowsTheRole()
    {
        QTemporaryDir dir;
        DatabaseHelper db(dir.filePath(QStringLiteral("k.db")));
        db.setFirstOpenJobsEnabled(false);
        db.open().waitForFinished();
        AppRoot::instance().reset();
        BackupController &backup = AppRoot::instance().backupController();
        backup.setDatabase(&db);
        backup.setMediaRootProvider([&] { return dir.filePath(QStringLiteral("media")); });
        backup.setSchoolCodeProvider([] { return QtFuture::makeReadyFuture(QStringLiteral("Badr_qkldie_10")); });
        backup.setKeysProvider([] { return BackupKeys::packaged(); });

        // The flag says whether this user may replace the database, and it is the one difference
        // between the two screens of this slot.
        BackupRestoreScreen clerk(db, false);
        clerk.resize(1024, 600);
        clerk.show();
        // The card must not exist at all for this role. Hiding it would not pass, since findChild
        // also finds hidden widgets.
        QVERIFY(!clerk.findChild<QWidget *>(QStringLiteral("databaseRestoreCard")));
        QVERIFY(clerk.findChild<QLabel *>(QStringLiteral("restoreNotOffered"))->isVisible());
        auto *button = clerk.findChild<QPushButton *>(QStringLiteral("backupButton"));
        QVERIFY(button->isVisible());
        QCOMPARE(button->text(), QStringLiteral("GENERATE MANUAL BACKUP"));
        MessageBar *bar = MessageBar::forWidget(button);
        button->click();
        // Compared at once, with no polling: the click itself has to set the busy state before it
        // returns, and a later look could find the backup already done.
        QCOMPARE(button->text(), QStringLiteral("PROCESSING..."));
        QVERIFY(!button->isEnabled());
        QTRY_COMPARE(bar->text(), BackupController::successText());
        QVERIFY(QFileInfo::exists(backup.lastBackupPath()));
        QVERIFY(button->isEnabled());

        // Built while the clerk's page is still open over the same database and controller; what
        // it shows must follow its own flag.
        BackupRestoreScreen developer(db, true);
        developer.resize(1024, 600);
        developer.show();
        QVERIFY(developer.findChild<QWidget *>(QStringLiteral("databaseRestoreCard"))->isVisible());
        QVERIFY(developer.findChild<QPushButton *>(QStringLiteral("selectBackupButton"))->isEnabled());
        QVERIFY(!developer.findChild<QLabel *>(QStringLiteral("restoreNotOffered")));
        AppRoot::instance().reset();
    }
};

// The .moc include has to stay after the class: Q_OBJECT in a .cpp file needs its generated code
// compiled in the same unit, where the class is already defined.
KOLVANE_TEST_MAIN(TestSyncScreen)
#include "tst_sync_screen.moc"

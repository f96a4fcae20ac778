#include <QRegularExpression>
#include <QTemporaryDir>

#include "common/TestMain.h"
#include "core/database/DatabaseHelper.h"
#include "core/database/RecordConventions.h"
#include "core/sync/SyncController.h"
#include "core/utils/AppError.h"
#include "core/utils/AppRoot.h"
#include "features/auth/AuthTestDb.h"
#include "features/auth/data/CoreServices.h"

// What start-up hands core: without it core must still work, with it the
// features' first-opening work and current user reach core's controllers.
class CoreServicesTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { AppRoot::instance().setCurrentUserSource(nullptr); }
    void firstOpeningRunsTheStepOnce();
    void aFailingStepLeavesTheDatabaseWorking();
    void syncReadsTheSignedInUserThroughTheSource();
};

namespace {

int count(DatabaseHelper &db, const QString &sql)
{
    return db.run([sql](SqlConnection &c) { return c.scalar(sql).toInt(); }).result();
}

} // namespace

void CoreServicesTest::firstOpeningRunsTheStepOnce()
{
    QTemporaryDir dir;
    const QString categories = QStringLiteral("SELECT COUNT(*) FROM fee_categories");
    {
        DatabaseHelper plain(dir.filePath(QStringLiteral("plain.db")));
        QCOMPARE(count(plain, categories), 0);
    }
    DatabaseHelper db(dir.filePath(QStringLiteral("kolvane.db")));
    CoreServices::install(db);
    // The first job opens and queues the step behind itself; jobs run in order.
    db.open().waitForFinished();
    const int seeded = count(db, categories);
    QVERIFY(seeded > 0);
    db.run([](SqlConnection &c) { c.exec(QStringLiteral("DELETE FROM fee_categories")); }).waitForFinished();
    db.open().waitForFinished();
    QCOMPARE(count(db, categories), 0);
}

void CoreServicesTest::aFailingStepLeavesTheDatabaseWorking()
{
    QTemporaryDir dir;
    DatabaseHelper db(dir.filePath(QStringLiteral("kolvane.db")));
    db.setFirstOpenStep([](SqlConnection &c) {
        c.exec(QStringLiteral("INSERT INTO schools (id, name) VALUES ('half', 'Half')"));
        throw AppError(QStringLiteral("disk full"));
    });
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("First-opening step failed: disk full$")));
    db.open().waitForFinished();
    // Nothing half-done: the step's own writes go with it.
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM schools WHERE id = 'half'")), 0);
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = 'users'")), 1);
}

void CoreServicesTest::syncReadsTheSignedInUserThroughTheSource()
{
    AuthTestDb office;
    office.addSchool();
    office.addUser(QStringLiteral("u-1"), QStringLiteral("admin@school.np"), QString(),
                   QStringLiteral("2026-12-14T09:00:00.000"));

    auto attempt = [&office] {
        SyncController sync;
        sync.setDatabase(&office.db());
        awaitResult(sync.syncAll(nullptr).then([] { return true; }));
        return sync.errorMessage().value_or(QString());
    };
    // Nobody is signed in as far as core knows until start-up hands the source over.
    QCOMPARE(attempt(), SyncController::accessDeniedText());
    CoreServices::install(office.db());
    // The admin passes the role check and stops only for want of a cloud session.
    QCOMPARE(attempt(), QStringLiteral("Sync cancelled: Authentication required."));
}

KOLVANE_TEST_MAIN(CoreServicesTest)
#include "tst_core_services.moc"

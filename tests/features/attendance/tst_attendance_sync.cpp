#include <atomic>

#include <QSignalSpy>
#include <QTemporaryDir>

#include "common/CloudStandin.h"
#include "common/TestMain.h"
#include "core/database/DatabaseHelper.h"
#include "core/database/RecordConventions.h"
#include "core/sync/CloudSyncRemote.h"
#include "core/sync/SyncController.h"
#include "features/attendance/controllers/StaffAttendanceMarkController.h"
#include "features/attendance/models/StaffAttendanceModel.h"

using RecordConventions::kSchoolKey;
using namespace Qt::StringLiterals;

namespace {

std::atomic<qint64> g_nowUs{0};

// One program database with its own sync, against the stand-in.
struct Office {
    QTemporaryDir dir;
    std::unique_ptr<DatabaseHelper> db;
    std::unique_ptr<SyncController> sync;

    explicit Office(CloudClient *cloud)
    {
        db = std::make_unique<DatabaseHelper>(dir.filePath(u"kolvane.db"_s));
        db->setFirstOpenJobsEnabled(false);
        exec(u"INSERT INTO schools (id, name, updated_at, is_synced) VALUES (?, 'Badr Academy', '2024-01-01T00:00:00.000', 1)"_s,
             {kSchoolKey});
        exec(u"INSERT INTO users (id, school_id, email, username, password_hash, role, updated_at, is_synced) "
             "VALUES (?, ?, ?, 'Principal', '$2b$x', 'principal', '2024-01-01T00:00:00.000', 1)"_s,
             {CloudStandin::seedUserId(), kSchoolKey, CloudStandin::seedEmail()});
        exec(u"INSERT INTO staff (id, school_id, first_name, staff_type, shift, status, updated_at, is_synced) "
             "VALUES ('t1', ?, 'Sita', 'Teaching', 'Morning', 'active', '2024-01-01T00:00:00.000', 1)"_s,
             {kSchoolKey});
        sync = std::make_unique<SyncController>();
        sync->setRemote(std::make_shared<CloudSyncRemote>(cloud));
        sync->setDatabase(db.get());
        sync->setMediaRootProvider([this] { return dir.filePath(u"media"_s); });
        sync->setOnlineCheck([] { return true; });
        sync->setCurrentUserProvider([] {
            return QtFuture::makeReadyFuture(std::optional<QVariantMap>(QVariantMap{{u"role"_s, u"principal"_s}}));
        });
    }
    int exec(const QString &sql, const QVariantList &params = {})
    {
        return db->run([sql, params](SqlConnection &c) { return c.exec(sql, params); }).result();
    }
    QList<QVariantMap> rows()
    {
        return db->run([](SqlConnection &c) {
                     return c.query(u"SELECT id, staff_type, shift, date, attendance_data, remarks, updated_at, is_deleted "
                                    "FROM staff_attendance ORDER BY id"_s);
                 }).result();
    }
    void runSync()
    {
        g_nowUs += qint64(61) * 60 * 1000000;
        auto future = sync->autoSyncIfStale();
        QTRY_VERIFY_WITH_TIMEOUT(future.isFinished(), 240000);
    }
    // Marks the day through the marking page's controller: a new record id here.
    void mark(const QString &status)
    {
        StaffAttendanceMarkController page(*db, u"Teaching"_s, u"Morning"_s, NepaliDateTime(2081, 4, 10));
        page.load();
        QTRY_VERIFY(!page.isLoading());
        page.setStatus(u"t1"_s, status);
        QSignalSpy saved(&page, &StaffAttendanceMarkController::submitted);
        QVERIFY(page.submit());
        QTRY_COMPARE(saved.size(), 1);
    }
};

} // namespace

class AttendanceSyncTest : public QObject {
    Q_OBJECT
private:
    CloudStandin m_standin;
    std::unique_ptr<CloudClient> m_cloud;

private slots:
    void initTestCase()
    {
        QVERIFY2(m_standin.start(), qPrintable(m_standin.errorString()));
        auto options = m_standin.clientOptions(20000);
        options.autoRefresh = false;
        m_cloud = std::make_unique<CloudClient>(options, nullptr);
        QVERIFY(waitFor(m_cloud->signInWithPassword(CloudStandin::seedEmail(), CloudStandin::seedPassword())));
        g_nowUs = QDateTime::currentMSecsSinceEpoch() * 1000;
        Clock::setOverride([] { return Clock::TimePoint(std::chrono::microseconds(g_nowUs.load())); });
    }
    void cleanupTestCase() { Clock::setOverride({}); }

    // Two offices mark the same staff day, each under its own record id; after
    // both sync, both hold one record of that day, the later marking.
    void sameStaffDayConverges()
    {
        Office a(m_cloud.get());
        Office b(m_cloud.get());
        a.mark(u"absent"_s);
        g_nowUs += 1000000;
        b.mark(u"leave"_s);
        QVERIFY(a.rows().at(0).value(u"id"_s) != b.rows().at(0).value(u"id"_s));

        a.runSync();
        b.runSync();
        a.runSync();
        const QList<QVariantMap> rowsA = a.rows();
        QCOMPARE(rowsA.size(), 1);
        QCOMPARE(b.rows(), rowsA);
        QCOMPARE(StaffAttendanceModel::fromMap(rowsA[0]).attendanceData.value(u"t1"_s), u"leave"_s);

        // The next marking on either side replaces that record, not a second one.
        g_nowUs += 1000000;
        a.mark(u"present"_s);
        a.runSync();
        b.runSync();
        QCOMPARE(b.rows().size(), 1);
        QCOMPARE(b.rows(), a.rows());
        QCOMPARE(StaffAttendanceModel::fromMap(b.rows()[0]).attendanceData.value(u"t1"_s), u"present"_s);
    }
};

KOLVANE_TEST_MAIN(AttendanceSyncTest)
#include "tst_attendance_sync.moc"

#include <QSignalSpy>

#include "common/SyncOffice.h"
#include "common/TestMain.h"
#include "features/attendance/controllers/AttendanceMarkController.h"
#include "features/attendance/models/StaffAttendanceModel.h"

using RecordConventions::kSchoolKey;
using namespace Qt::StringLiterals;

namespace {

// One program database with its own sync, against the stand-in; one teacher on its staff.
struct Office : SyncOffice {
    explicit Office(CloudClient *cloud) : SyncOffice(cloud)
    {
        exec(u"INSERT INTO staff (id, school_id, first_name, staff_type, shift, status, updated_at, is_synced) "
             "VALUES ('t1', ?, 'Sita', 'Teaching', 'Morning', 'active', '2024-01-01T00:00:00.000', 1)"_s,
             {kSchoolKey});
    }
    QList<QVariantMap> rows()
    {
        return query(u"SELECT id, staff_type, shift, date, attendance_data, remarks, updated_at, is_deleted "
                     "FROM staff_attendance ORDER BY id"_s);
    }
    // Marks the day through the marking page's controller: a new record id here.
    void mark(const QString &status)
    {
        AttendanceMarkController page(*db, AttendanceKind::staff(), u"Teaching"_s, u"Morning"_s, NepaliDateTime(2081, 4, 10));
        page.load();
        QTRY_VERIFY(!page.isLoading());
        page.setStatus(u"t1"_s, status);
        QSignalSpy saved(&page, &AttendanceMarkController::submitted);
        QVERIFY(page.submit());
        QTRY_COMPARE(saved.size(), 1);
    }
};

} // namespace

class AttendanceSyncTest : public QObject {
    Q_OBJECT
private:
    SignedInStandin m_cloud;

private slots:
    void initTestCase()
    {
        QVERIFY2(m_cloud.start(), qPrintable(m_cloud.errorString()));
        startSyncClock();
    }
    void cleanupTestCase() { Clock::setOverride({}); }

    // Two offices mark the same staff day, each under its own record id; after
    // both sync, both hold one record of that day, the later marking.
    void sameStaffDayConverges()
    {
        Office a(m_cloud.client());
        Office b(m_cloud.client());
        a.mark(u"absent"_s);
        g_syncNowUs += 1000000;
        b.mark(u"leave"_s);
        QVERIFY(a.rows().at(0).value(u"id"_s) != b.rows().at(0).value(u"id"_s));

        a.run();
        b.run();
        a.run();
        const QList<QVariantMap> rowsA = a.rows();
        QCOMPARE(rowsA.size(), 1);
        QCOMPARE(b.rows(), rowsA);
        QCOMPARE(StaffAttendanceModel::fromMap(rowsA[0]).attendanceData.value(u"t1"_s), u"leave"_s);

        // The next marking on either side replaces that record, not a second one.
        g_syncNowUs += 1000000;
        a.mark(u"present"_s);
        a.run();
        b.run();
        QCOMPARE(b.rows().size(), 1);
        QCOMPARE(b.rows(), a.rows());
        QCOMPARE(StaffAttendanceModel::fromMap(b.rows()[0]).attendanceData.value(u"t1"_s), u"present"_s);
    }
};

KOLVANE_TEST_MAIN(AttendanceSyncTest)
#include "tst_attendance_sync.moc"

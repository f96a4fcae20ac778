#include "common/SyncOffice.h"
#include "common/TestMain.h"
#include "core/utils/NepaliDateTime.h"
#include "features/finance/controllers/StaffLedgerController.h"

using namespace Qt::StringLiterals;

namespace {
bool done(const QFuture<void> &future)
{
    if (!waitFor(future))
        return false;
    try {
        QFuture<void>(future).waitForFinished();
    } catch (const std::exception &e) {
        qWarning() << e.what();
        return false;
    }
    return true;
}
} // namespace

class PayrollSyncTest : public QObject {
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

    // A salary paid in one office reaches the other whole: its three rows, the
    // category the payment created, and the total the next run counts.
    void paymentReachesTheOtherOffice()
    {
        SyncOffice a(m_cloud.client());
        SyncOffice b(m_cloud.client());
        a.exec(u"INSERT INTO staff (id, school_id, first_name, last_name, staff_type, basic_salary, status, updated_at) "
               "VALUES ('s1', ?, 'Ram', 'Thapa', 'Teaching', 30000, 'active', '2024-01-01T00:00:00.000')"_s,
               {RecordConventions::kSchoolKey});
        const NepaliDateTime today = NepaliDateTime::now();
        const NepaliDateTime from(today.year(), today.month(), 1);
        const NepaliDateTime to(today.year(), today.month(), NepaliDateTime::daysInMonth(today.year(), today.month()));
        StaffLedgerController payroll(*a.db);
        QVERIFY(done(payroll.init()));
        QVERIFY(done(payroll.processPayment(2, from.format(u"yyyy-MM-dd"_s), payroll.allStaff().first(),
                                            to.format(u"yyyy-MM-dd"_s), 2000, 28000)));
        a.run();
        b.run();

        QCOMPARE(b.scalar(u"SELECT COUNT(*) FROM expense_categories WHERE name = 'Salaries'"_s).toInt(), 1);
        StaffLedgerController other(*b.db);
        QVERIFY(done(other.init()));
        QVERIFY(done(other.fetchStaffStatement(u"Ram Thapa"_s)));
        QCOMPARE(other.statementRows().size(), 3);
        // A few days either side, so Nepal's date and the machine's may differ.
        const NepaliDateTime around = NepaliDateTime(today.year(), today.month(), today.day());
        QVERIFY(done(other.generateReport(around.subtract(std::chrono::days(3)), around.add(std::chrono::days(3)))));
        QCOMPARE(other.salaryTotals().value(u"s1"_s), 60000.0);
    }
};

KOLVANE_TEST_MAIN(PayrollSyncTest)
#include "tst_payroll_sync.moc"

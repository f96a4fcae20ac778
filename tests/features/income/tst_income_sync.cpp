#include "common/SyncOffice.h"
#include "common/TestMain.h"
#include "features/finance/controllers/OtherIncomeController.h"

using namespace Qt::StringLiterals;

namespace {
const QString kIncome = u"SELECT id, category, amount, income_date, received_from, payment_method, reference_no, "
                        "remarks, asset_id, is_deleted FROM other_income ORDER BY id"_s;
}

class IncomeSyncTest : public QObject {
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

    // An income typed on one office machine arrives whole on the other, and
    // the first machine counts it as pushed.
    void recordedIncomeReachesTheOtherOffice()
    {
        SyncOffice a(m_cloud.client());
        SyncOffice b(m_cloud.client());
        OtherIncomeController controller(*a.db);
        auto saved = controller.saveIncome(u"Donation"_s, QDateTime(QDate(2024, 4, 27), QTime(0, 0)), u"Bank"_s,
                                           u"Parents' Association"_s, u"CHQ-88"_s, 12500.75, QString());
        QTRY_VERIFY(saved.isFinished());
        QCOMPARE(a.scalar(u"SELECT is_synced FROM other_income"_s).toInt(), 0);
        // The order matters: a has to push the row before b's run can fetch it.
        a.run();
        b.run();
        const auto there = b.query(kIncome);
        QCOMPARE(there.size(), 1);
        QCOMPARE(there, a.query(kIncome));
        // An empty remark must arrive as an empty string, not NULL. toString() reads the same for
        // both, so isNull() is checked as well.
        QCOMPARE(there.first().value(u"remarks"_s).toString(), QString());
        QVERIFY(!there.first().value(u"remarks"_s).isNull());
        QCOMPARE(a.scalar(u"SELECT is_synced FROM other_income"_s).toInt(), 1);
    }
};

KOLVANE_TEST_MAIN(IncomeSyncTest)
#include "tst_income_sync.moc"

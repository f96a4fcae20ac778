#include <QTest>

#include "common/SyncOffice.h"
#include "common/TestMain.h"
#include "features/finance/data/AdvanceRepository.h"
#include "features/finance/data/FeeRepository.h"

using namespace Qt::StringLiterals;

class FeePaymentsSyncTest : public QObject {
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

    // A payment on one machine reaches the other with the invoice's new
    // balance, the wallet and its movements; a first deposit made on both
    // machines for the same student leaves one wallet that both agree on.
    void paymentsAndWalletsTravel()
    {
        SyncOffice a(m_cloud.client());
        SyncOffice b(m_cloud.client());
        const QString key = RecordConventions::kSchoolKey;
        const QString stamp = u"2024-07-01T10:00:00.000"_s;
        a.exec(u"INSERT INTO students (id, school_id, first_name, last_name, grade, section, status, updated_at) "
               "VALUES ('s1', ?, 'Sita', 'Rai', '5', 'A', 'active', ?)"_s,
               {key, stamp});
        a.exec(u"INSERT INTO fee_categories (id, school_id, name, amount, updated_at) VALUES ('c', ?, 'Tuition', 1000, ?)"_s,
               {key, stamp});
        a.exec(u"INSERT INTO fee_invoices (id, school_id, student_id, category_id, fee_name, billing_month, amount_due, "
               "remaining_balance, status, updated_at) VALUES ('inv', ?, 's1', 'c', 'Tuition', '2024-07', 1000, 1000, "
               "'Unpaid', ?)"_s,
               {key, stamp});
        // The invoice must reach the cloud from a before b runs, or b would have no row to read
        // below.
        a.run();
        b.run();
        QCOMPARE(b.scalar(u"SELECT status FROM fee_invoices WHERE id = 'inv'"_s).toString(), u"Unpaid"_s);

        // Both machines take a first deposit for the same student before syncing.
        const auto deposit = [](SyncOffice &office, double amount) {
            return office.db->run([amount](SqlConnection &c) {
                return AdvanceRepository(c, RecordConventions::kSchoolKey)
                    .depositAdvance(u"s1"_s, amount, u"Cash"_s, QString(), u"5"_s, u"A"_s);
            }).result();
        };
        // Reading the result blocks until the deposit is stored, so both wallets exist before
        // either office syncs again.
        QVERIFY(deposit(a, 500));
        QVERIFY(deposit(b, 200));
        a.db->run([](SqlConnection &c) {
             // The 300 and the 700 add up to the 1000 still due, which is why b later sees the
             // invoice as Paid.
             FeeRepository(c, RecordConventions::kSchoolKey)
                 .processPartialPayment({u"inv"_s}, u"Cash"_s, 300, 0, 700, 0, 1000);
         }).waitForFinished();
        a.run();
        b.run();
        // The deposit made on b leaves it only in the run above, so a needs this second run to
        // receive it.
        a.run();

        QCOMPARE(b.scalar(u"SELECT status FROM fee_invoices WHERE id = 'inv'"_s).toString(), u"Paid"_s);
        QCOMPARE(b.scalar(u"SELECT COUNT(*) FROM fee_transactions"_s).toInt(), 3);
        QCOMPARE(b.scalar(u"SELECT COUNT(*) FROM student_credit_logs"_s).toInt(), 3);
        QCOMPARE(a.scalar(u"SELECT COUNT(*) FROM student_credits"_s).toInt(), 1);
        QCOMPARE(b.scalar(u"SELECT COUNT(*) FROM student_credits"_s).toInt(), 1);
        // Id and balance are joined into one text, so offices that kept different wallet ids fail
        // here even with equal balances.
        QCOMPARE(a.scalar(u"SELECT id || '=' || balance FROM student_credits"_s),
                 b.scalar(u"SELECT id || '=' || balance FROM student_credits"_s));
    }
};

KOLVANE_TEST_MAIN(FeePaymentsSyncTest)
#include "tst_fee_payments_sync.moc"

// Two counters of one school taking money and registering students before
// they sync: after syncing both agree with each other and with the receipts.
#include <QTest>

#include "common/SyncOffice.h"
#include "common/TestMain.h"
#include "features/finance/data/AdvanceRepository.h"
#include "features/finance/data/FeeRepository.h"

using namespace Qt::StringLiterals;
using RecordConventions::kSchoolKey;

namespace {

void deposit(SyncOffice &office, double amount)
{
    QVERIFY(office.db->run([amount](SqlConnection &c) {
                          return AdvanceRepository(c, kSchoolKey)
                              .depositAdvance(u"s1"_s, amount, u"Cash"_s, QString(), u"5"_s, u"A"_s);
                      }).result());
}

void pay(SyncOffice &office, double fromWallet, double cash)
{
    office.db->run([fromWallet, cash](SqlConnection &c) {
                  FeeRepository(c, kSchoolKey)
                      .processPartialPayment({u"inv"_s}, u"Cash"_s, fromWallet, 0, cash, 0, fromWallet + cash);
              }).waitForFinished();
}

// The invoice and the wallet as an office holds them.
QString balances(SyncOffice &office)
{
    return office.scalar(u"SELECT printf('%.2f', i.remaining_balance) || ' ' || i.status || ' / ' || printf('%.2f', w.balance) "
                         "FROM fee_invoices i, student_credits w WHERE i.id = 'inv' AND w.student_id = 's1'"_s)
        .toString();
}

// What the receipts leave: the invoice less every payment on it, and the
// deposits less every use of the wallet.
QString fromReceipts(SyncOffice &office)
{
    const double paid = office.scalar(u"SELECT TOTAL(total_amount) FROM fee_transactions WHERE invoice_ids = 'inv'"_s).toDouble();
    const double deposited = office.scalar(u"SELECT TOTAL(paid_amount) FROM fee_transactions WHERE invoice_ids IS NULL"_s).toDouble();
    const double used = office.scalar(u"SELECT TOTAL(advance_amount) FROM fee_transactions"_s).toDouble();
    const double rest = 32500 - paid;
    return u"%1 %2 / %3"_s.arg(QString::number(rest, 'f', 2), rest <= 0 ? u"Paid"_s : u"Partial"_s,
                               QString::number(deposited - used, 'f', 2));
}

} // namespace

class OfficesSyncTest : public QObject {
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

    // Office 1 takes 10,000 (2,000 of it from the wallet) and a deposit of
    // 1,000; office 2 takes 5,000 (3,000 from the wallet) for the same
    // invoice before either syncs. Neither payment is lost.
    void concurrentPaymentsAddUp()
    {
        SyncOffice a(m_cloud.client());
        SyncOffice b(m_cloud.client());
        const QString stamp = u"2024-07-01T10:00:00.000"_s;
        a.exec(u"INSERT INTO students (id, school_id, first_name, last_name, grade, section, status, updated_at) "
               "VALUES ('s1', ?, 'Sita', 'Rai', '5', 'A', 'active', ?)"_s,
               {kSchoolKey, stamp});
        a.exec(u"INSERT INTO fee_categories (id, school_id, name, amount, updated_at) VALUES ('c', ?, 'Tuition', 32500, ?)"_s,
               {kSchoolKey, stamp});
        a.exec(u"INSERT INTO fee_invoices (id, school_id, student_id, category_id, fee_name, billing_month, amount_due, "
               "remaining_balance, status, updated_at) VALUES ('inv', ?, 's1', 'c', 'Tuition', '2024-07', 32500, 32500, "
               "'Unpaid', ?)"_s,
               {kSchoolKey, stamp});
        deposit(a, 5000);
        a.run();
        b.run();
        QCOMPARE(balances(b), u"32500.00 Unpaid / 5000.00"_s);

        pay(a, 2000, 8000);
        deposit(a, 1000);
        pay(b, 3000, 2000);
        a.run();
        b.run();
        a.run();

        QCOMPARE(balances(a), u"17500.00 Partial / 1000.00"_s);
        QCOMPARE(balances(b), balances(a));
        QCOMPARE(fromReceipts(b), balances(b));
        QCOMPARE(fromReceipts(a), balances(a));
        // The cloud holds the same figure, so a third machine starts right.
        SyncOffice c(m_cloud.client());
        c.run();
        QCOMPARE(balances(c), balances(a));
    }

    // An invoice paid partly before payments recorded their shares keeps
    // that part when a later payment settles it.
    void paymentsFromBeforeSharesCount()
    {
        SyncOffice a(m_cloud.client());
        const QString stamp = u"2024-07-01T10:00:00.000"_s;
        a.exec(u"INSERT INTO students (id, school_id, first_name, last_name, grade, section, status, updated_at) "
               "VALUES ('s2', ?, 'Gita', 'Rai', '5', 'A', 'active', ?)"_s,
               {kSchoolKey, stamp});
        a.exec(u"INSERT INTO fee_categories (id, school_id, name, amount, updated_at) VALUES ('c2', ?, 'Tuition', 1000, ?)"_s,
               {kSchoolKey, stamp});
        a.exec(u"INSERT INTO fee_invoices (id, school_id, student_id, category_id, fee_name, billing_month, amount_due, "
               "remaining_balance, status, updated_at) VALUES ('old', ?, 's2', 'c2', 'Tuition', '2024-07', 1000, 600, "
               "'Partial', ?)"_s,
               {kSchoolKey, stamp});
        a.db->run([](SqlConnection &c) {
                FeeRepository(c, kSchoolKey).processPartialPayment({u"old"_s}, u"Cash"_s, 0, 0, 100, 0, 100);
            }).waitForFinished();
        a.run();
        QCOMPARE(a.scalar(u"SELECT printf('%.2f', remaining_balance) || ' ' || status FROM fee_invoices WHERE id = 'old'"_s).toString(),
                 u"500.00 Partial"_s);
    }

    // Both offices give 10007 to a new student while offline; the one that
    // reaches the cloud second is renumbered, and its sync says so.
    void sameRegistrationNumberEndsUnique()
    {
        SyncOffice a(m_cloud.client());
        SyncOffice b(m_cloud.client());
        const QString insert = u"INSERT INTO students (id, school_id, first_name, last_name, grade, reg_no, status, "
                               "updated_at) VALUES (?, ?, ?, 'Thapa', '8', ?, 'active', ?)"_s;
        a.exec(insert, {u"r0"_s, kSchoolKey, u"Hari"_s, u"10006"_s, u"2024-07-01T09:00:00.000"_s});
        a.run();
        b.run();
        a.exec(insert, {u"r1"_s, kSchoolKey, u"Sita"_s, u"10007"_s, u"2024-07-02T10:00:00.000"_s});
        // Saved earlier, but sent later.
        b.exec(insert, {u"r2"_s, kSchoolKey, u"Ram"_s, u"10007"_s, u"2024-07-02T09:00:00.000"_s});
        a.run();
        b.run();
        a.run();

        const QString numbers = u"SELECT group_concat(first_name || '=' || reg_no, ' ') FROM "
                                "(SELECT first_name, reg_no FROM students WHERE id LIKE 'r%' ORDER BY id)"_s;
        QCOMPARE(a.scalar(numbers).toString(), u"Hari=10006 Sita=10007 Ram=10008"_s);
        QCOMPARE(b.scalar(numbers), a.scalar(numbers));
        QCOMPARE(b.sync->notices(),
                 QStringList{u"Registration number 10007 was given to two students; Ram Thapa is now 10008."_s});
        QVERIFY(a.sync->notices().isEmpty());
    }
};

KOLVANE_TEST_MAIN(OfficesSyncTest)
#include "tst_offices_sync.moc"

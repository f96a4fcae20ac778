#include "common/PaymentFiguresCheck.h"
#include "common/SyncOffice.h"
#include "common/TestMain.h"
#include "core/utils/MoneyText.h"
#include "core/utils/NepaliDateTime.h"
#include "features/finance/controllers/ExpenseCategoryController.h"
#include "features/finance/controllers/StaffLedgerController.h"
#include "features/finance/data/FinanceReportRepository.h"

using namespace Qt::StringLiterals;

// The Income and Expenditure statement's salary debt for the range, as the office reads it.
static double salaryDebt(SyncOffice &office, const NepaliDateTime &from, const NepaliDateTime &to)
{
    const QString start = from.toGregorianDate().toString(u"yyyy-MM-dd 00:00:00"_s);
    const QString end = to.toGregorianDate().toString(u"yyyy-MM-dd 23:59:59"_s);
    return office.db
        ->run([start, end](SqlConnection &c) { return FinanceReportRepository(c).getFinancialSummary(end, start); })
        .result()
        .value(u"salary_payable"_s)
        .toDouble();
}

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
        // A few days either side, so Nepal's date and the machine's may differ
        // (the rows are dated by the machine's clock, the month by Nepal's).
        const auto days = std::chrono::days(3);
        QVERIFY(done(other.fetchStaffStatement(other.allStaff().first(), from.subtract(days), to.add(days))));
        QCOMPARE(other.statementRows().size(), 3);
        const NepaliDateTime around = NepaliDateTime(today.year(), today.month(), today.day());
        QVERIFY(done(other.generateReport(around.subtract(days), around.add(days))));
        // The payment is counted for the month it paid, and once.
        QVERIFY(done(other.generateReport(from, to)));
        QCOMPARE(other.paidTotals().value(u"s1"_s), 28000.0);
        QCOMPARE(b.scalar(u"SELECT COUNT(*) FROM expenses WHERE period_from = ? AND period_to = ?"_s,
                          {from.format(u"yyyy-MM-dd"_s), to.format(u"yyyy-MM-dd"_s)})
                     .toInt(),
                 3);

        // The pull brought "Salaries" alone; both category pages still seed
        // the other defaults, and after the syncs each office holds each name once.
        QCOMPARE(b.scalar(u"SELECT COUNT(*) FROM expense_categories"_s).toInt(), 1);
        for (SyncOffice *office : {&b, &a}) {
            ExpenseCategoryController categories(*office->db);
            QVERIFY(done(categories.seedCategoriesOnce()));
            QCOMPARE(categories.categories().size(), 6);
        }
        b.run();
        a.run();
        b.run();
        const QString ids = u"SELECT group_concat(id || name, ',') FROM (SELECT id, name FROM expense_categories ORDER BY id)"_s;
        QCOMPARE(a.scalar(u"SELECT COUNT(DISTINCT name) || '/' || COUNT(*) FROM expense_categories"_s).toString(), u"6/6"_s);
        QCOMPARE(a.scalar(ids).toString(), b.scalar(ids).toString());
    }

    // Both offices seed the default expense categories before they first
    // sync; an older program's "Staff Advance" with its own id arrives too,
    // and the advance is booked under it. Each list shows one row per name,
    // and both the payroll and the statement count the advance on both.
    void defaultCategoriesConvergeAndAdvancesCountEverywhere()
    {
        SyncOffice a(m_cloud.client());
        SyncOffice b(m_cloud.client());
        for (SyncOffice *office : {&a, &b}) {
            ExpenseCategoryController categories(*office->db);
            QVERIFY(done(categories.seedCategoriesOnce()));
        }
        const NepaliDateTime today = NepaliDateTime::now();
        const NepaliDateTime from(today.year(), today.month(), 1);
        const NepaliDateTime to(today.year(), today.month(), NepaliDateTime::daysInMonth(today.year(), today.month()));
        a.exec(u"INSERT INTO staff (id, school_id, first_name, last_name, staff_type, basic_salary, status, updated_at) "
               "VALUES ('s2', ?, 'Sita', 'Rai', 'Teaching', 30000, 'active', '2024-01-01T00:00:00.000')"_s,
               {RecordConventions::kSchoolKey});
        for (int day = 1; day <= to.day(); ++day)
            a.exec(u"INSERT INTO staff_attendance (id, school_id, staff_type, shift, date, attendance_data) "
                   "VALUES (?, ?, 'All', 'All', ?, '{\"s2\": \"present\"}')"_s,
                   {RecordConventions::newUuid(), RecordConventions::kSchoolKey,
                    NepaliDateTime(from.year(), from.month(), day).format(u"yyyy-MM-dd"_s)});
        a.exec(u"INSERT INTO expense_categories (id, school_id, name, description, updated_at) "
               "VALUES ('older-advance', ?, 'Staff Advance', '', '2024-01-01T00:00:00.000')"_s,
               {RecordConventions::kSchoolKey});
        a.exec(u"INSERT INTO expenses (id, category_id, school_id, amount, payment_method, expense_date, paid_to, "
               "updated_at) VALUES ('adv1', 'older-advance', ?, 5000, 'Cash', ?, 'Sita Rai', ?)"_s,
               {RecordConventions::kSchoolKey, from.toGregorianDate().toString(Qt::ISODate) + u"T00:00:00.000"_s,
                RecordConventions::nowTimestamp()});
        a.run();
        b.run();
        a.run();

        for (SyncOffice *office : {&a, &b}) {
            // Six defaults under one id each, and the older row kept as it was.
            QCOMPARE(office->scalar(u"SELECT COUNT(*) FROM expense_categories"_s).toInt(), 7);
            QCOMPARE(office->scalar(u"SELECT COUNT(*) FROM expense_categories WHERE id = 'older-advance'"_s).toInt(), 1);
            ExpenseCategoryController categories(*office->db);
            QVERIFY(done(categories.loadCategories()));
            QStringList names;
            for (const QVariantMap &row : categories.categories())
                names << row.value(u"name"_s).toString();
            QCOMPARE(names, (QStringList{u"Maintenance"_s, u"Salaries"_s, u"Staff Advance"_s, u"Stationery"_s,
                                         u"Utilities"_s, u"Vehicles"_s}));

            StaffLedgerController payroll(*office->db);
            QVERIFY(done(payroll.init()));
            QVERIFY(done(payroll.generateReport(from, to)));
            const auto sita = std::find_if(payroll.allStaff().cbegin(), payroll.allStaff().cend(),
                                           [](const StaffModel &m) { return m.id == u"s2"; });
            QVERIFY(sita != payroll.allStaff().cend());
            const PayrollFigures f = payroll.figures(*sita, from, to);
            QCOMPARE(f.advances, 5000.0);
            QCOMPARE(f.netDue, 25000.0);
            const double debt = salaryDebt(*office, from, to);
            QCOMPARE(debt, 25000.0);
        }
    }

    // A salary part-paid for two months on one office reads the same on the
    // other: the payroll page's net due for each month and for both, the
    // staff statement's balance and the income-and-expenditure debt.
    void twoMonthPartPaymentReadsAlikeOnBothOffices()
    {
        SyncOffice a(m_cloud.client());
        SyncOffice b(m_cloud.client());
        a.exec(u"INSERT INTO staff (id, school_id, first_name, last_name, staff_type, basic_salary, status, updated_at) "
               "VALUES ('s3', ?, 'Hari', 'Magar', 'Teaching', 30000, 'active', '2024-01-01T00:00:00.000')"_s,
               {RecordConventions::kSchoolKey});
        // Asar 2081 (31 days) with two absences, Shrawan (32) in full.
        for (const auto &[month, present] : {std::pair(3, 29), std::pair(4, 32)})
            for (int day = 1; day <= present; ++day)
                a.exec(u"INSERT INTO staff_attendance (id, school_id, staff_type, shift, date, attendance_data) "
                       "VALUES (?, ?, 'All', 'All', ?, '{\"s3\": \"present\"}')"_s,
                       {RecordConventions::newUuid(), RecordConventions::kSchoolKey,
                        NepaliDateTime(2081, month, day).format(u"yyyy-MM-dd"_s)});
        const NepaliDateTime from(2081, 3, 1);
        const NepaliDateTime to(2081, 4, 32);
        {
            StaffLedgerController payroll(*a.db);
            QVERIFY(done(payroll.init()));
            QVERIFY(done(payroll.generateReport(from, to)));
            const auto hari = std::find_if(payroll.allStaff().cbegin(), payroll.allStaff().cend(),
                                           [](const StaffModel &m) { return m.id == u"s3"; });
            QVERIFY(hari != payroll.allStaff().cend());
            const PayrollFigures f = payroll.figures(*hari, from, to);
            QVERIFY(done(payroll.processPayment(f.absences, u"2081-03-01"_s, *hari, u"2081-04-32"_s, f.absenceCut, 50000)));
        }
        a.run();
        b.run();

        // 60,000 earned less two days of 30,000 / 31 and 50,000 paid.
        const double owed = 8064.52;
        for (SyncOffice *office : {&a, &b}) {
            StaffLedgerController payroll(*office->db);
            QVERIFY(done(payroll.init()));
            const auto hari = std::find_if(payroll.allStaff().cbegin(), payroll.allStaff().cend(),
                                           [](const StaffModel &m) { return m.id == u"s3"; });
            QVERIFY(hari != payroll.allStaff().cend());
            for (const auto &[first, last, due] : {std::tuple(from, NepaliDateTime(2081, 3, 31), 0.0),
                                                   std::tuple(NepaliDateTime(2081, 4, 1), to, owed),
                                                   std::tuple(from, to, owed)}) {
                QVERIFY(done(payroll.generateReport(first, last)));
                QCOMPARE(MoneyText::round(payroll.figures(*hari, first, last).netDue, 2), due);
            }
            QVERIFY(done(payroll.fetchStaffStatement(*hari, from, NepaliDateTime::now().add(std::chrono::days(3)))));
            QCOMPARE(StaffLedgerController::statementTotals(payroll.statementRows())
                         .net.toPlainText(),
                     u"8064.52"_s);
            const double debt = salaryDebt(*office, from, to);
            QCOMPARE(MoneyText::round(debt, 2), owed);
            // The office's running figures of its books and staff days took every pulled row.
            const auto [kept, fresh] = office->db->run([](SqlConnection &c) { return keptAndFreshAccountFigures(c); }).result();
            QCOMPARE(kept, fresh);
            QVERIFY(!kept.isEmpty());
        }
    }
};

KOLVANE_TEST_MAIN(PayrollSyncTest)
#include "tst_payroll_sync.moc"

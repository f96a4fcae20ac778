/*
 * Checks the finance statement, its export and its controller against money whose totals are known
 * beforehand. A test builds its own fixture, writes or seeds rows, asks the repository for a
 * summary between two stamps and compares single keys with hand-worked figures or with plain SQL
 * over the same rows. The larger tests go further: they follow months that must chain, machines in
 * other time zones, and running figures that must still equal the rows after every kind of write.
 * Tests that need a certain day set the global clock and clear it again, since it outlives the
 * fixture.
 */
#include <ctime>
#include <tuple>
#include <variant>

#include <QRegularExpression>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>

#include "StatementFixture.h"
#include "common/PaymentFiguresCheck.h"
#include "core/database/AccountFigures.h"
#include "common/MachineZone.h"
#include "common/NepalEvening.h"
#include "common/NepalMidnight.h"
#include "common/TestMain.h"
#include "core/utils/AppError.h"
#include "core/utils/BillingMonth.h"
#include "core/utils/Clock.h"
#include "core/utils/CsvCodec.h"
#include "core/utils/NepalDay.h"
#include "core/utils/NepaliDateTime.h"
#include "features/finance/controllers/FinanceReportController.h"
#include "features/finance/data/AdvanceRepository.h"
#include "features/finance/data/FeeRepository.h"
#include "features/finance/data/FinanceReportRepository.h"
#include "features/finance/data/ReceiptListReads.h"
#include "core/database/SqlUpsert.h"
#include "features/finance/utils/FinanceReportExportHelper.h"

using namespace Qt::StringLiterals;

namespace {
// The repository takes the end before the start, while the tests pass the start first; the swap is
// made here once. Both are stamps with a time, such as 2024-08-01 00:00:00.
QVariantMap summary(TestDatabase &db, const QString &start, const QString &end)
{
    return db.run([=](SqlConnection &c) { return FinanceReportRepository(c).getFinancialSummary(end, start); });
}

QVariantMap august(TestDatabase &db)
{
    return summary(db, u"2024-08-01 00:00:00"_s, u"2024-08-31 23:59:59"_s);
}

// Keeps the order in which the statement lists its categories, so a comparison with the result
// checks the sorting as well as the sums.
QList<std::pair<QString, double>> breakdownOf(const QVariantMap &s)
{
    QList<std::pair<QString, double>> out;
    for (const QVariant &row : s.value(u"expense_breakdown"_s).toList())
        out.append({row.toMap().value(u"category"_s).toString(), row.toMap().value(u"total"_s).toDouble()});
    return out;
}
} // namespace

// Qt Test runs each private slot as a test and calls the slot of the same name ending in _data
// first, to fill its table. A new test therefore has to be declared here, or it is never run.
class FinanceReportTest : public QObject {
    Q_OBJECT
private slots:
    void emptyDatabaseGivesZeros();
    void monthOfMoney_data();
    void monthOfMoney();
    void feeIncomeCountsEachRupeeOnce_data();
    void feeIncomeCountsEachRupeeOnce();
    void feeIncomeOfPaymentsWithoutShares();
    void feeIncomeLeavesOutWhatAWalletNeverHeld();
    void startAfterEndKeepsOnlyOpeningFigures();
    void expensesCountOnTheDayOfTheirStamp();
    void periodExpensesReadTheirOwnIndexes_data();
    void consecutiveMonthsChain();
    void periodExpensesReadTheirOwnIndexes();
    void salaryPayable_data();
    void salaryPayable();
    void salaryPaidForItsRange_data();
    void salaryPaidForItsRange();
    void exportRows();
    void exportedFiguresReadBackWithTwoDecimals();
    void controllerDefaultsAndLatestRangeWins();
    void openingRangeIsNepalsMonth();
    void paymentsCountOnNepalsDayInEveryZone_data();
    void paymentsCountOnNepalsDayInEveryZone();
    void longHistoryReadsAsBefore_data();
    void longHistoryReadsAsBefore();
    void runningFiguresFollowEveryWrite();
    void pastMonthReadsTheSameAfterLaterPayments();
};

// Money of every book, stamped on both sides of each month's edges (and in
// another zone): each month opens where the one before closed, the quarter
// is the months laid end to end, and the last closes at what the books hold.
void FinanceReportTest::consecutiveMonthsChain()
{
    StatementFixture f;
    f.category(u"c-ops"_s, u"Operations"_s);
    // Kept alongside the rows as a second set of books, so the last closing balance is compared
    // with sums that no query made.
    double cash = 0.0, bank = 0.0;
    int n = 0;
    // Some stamps fall on different days by zone: 00:10 on 1 July in Nepal is 18:25 on 30 June in
    // UTC. Payments are counted by Nepal's day and the other books by their stamp's UTC day, so
    // one stamp can put its three rows in different months. The chain has to hold all the same.
    for (const QString &stamp : {u"2024-06-30T23:50:00.000+05:45"_s, u"2024-07-01T00:10:00.000+05:45"_s,
                                 u"2024-07-31T20:00:00.000-05:00"_s, u"2024-08-01T02:00:00.000+05:45"_s,
                                 u"2024-08-16 10:00:00"_s, u"2024-08-31T23:59:00.000+05:45"_s,
                                 u"2024-09-01T03:00:00.000+05:45"_s, u"2024-09-30T10:00:00.000"_s}) {
        // The amounts grow with n, from 100.25 to 802, so a row lost from one month cannot be made
        // up by a similar one in another. The increment happens here, and the lines below use the
        // same n.
        const double amount = 100.25 * ++n;
        f.feeTx(amount, amount, 0, 0, amount, stamp);
        // Odd rows take income in cash and pay from the bank, even rows the other way round, so
        // both accounts move in both directions. Over the eight rows cash comes to 3609.00 and
        // bank to 180.45.
        f.income(amount / 4, n % 2 ? u"Cash"_s : u"Bank"_s, stamp);
        f.expense(u"c-ops"_s, amount / 5, n % 2 ? u"Bank"_s : u"Cash"_s, stamp);
        cash += amount + (n % 2 ? amount / 4 : -amount / 5);
        bank += n % 2 ? -amount / 5 : amount / 4;
    }
    const auto period = [&f](QDate first, QDate last) {
        return summary(f.db, first.toString(u"yyyy-MM-dd 00:00:00"_s), last.toString(u"yyyy-MM-dd 23:59:59"_s));
    };
    // Half a paisa either way: sums of quarters and fifths in binary floating point differ in
    // their last digits with the order of adding.
    const auto near = [](double a, double b) { return std::abs(a - b) < 0.005; };
    // June is read only for its closing balance, which July must open with. The variable then
    // moves along with the loop.
    QVariantMap before = period(QDate(2024, 6, 1), QDate(2024, 6, 30));
    const QVariantMap quarter = period(QDate(2024, 7, 1), QDate(2024, 9, 30));
    double received = 0.0, paid = 0.0;
    for (const QDate first : {QDate(2024, 7, 1), QDate(2024, 8, 1), QDate(2024, 9, 1)}) {
        // The last day is found by going one month on and one day back, which suits months of 30
        // and of 31 days.
        const QVariantMap month = period(first, first.addMonths(1).addDays(-1));
        for (const char *account : {"cash", "bank"}) {
            // The same account is compared under two keys: what one month calls opening_cash has
            // to be what the month before called net_cash.
            const QString opening = u"opening_"_s + QLatin1String(account), net = u"net_"_s + QLatin1String(account);
            QVERIFY2(near(month.value(opening).toDouble(), before.value(net).toDouble()),
                     qPrintable(first.toString() + u' ' + opening));
        }
        received += month.value(u"cash_received"_s).toDouble();
        paid += month.value(u"cash_paid"_s).toDouble();
        // Each month becomes the one before for the next turn. After the loop this holds
        // September, whose closing is compared with the quarter's and with the sums kept by hand.
        before = month;
    }
    QVERIFY(near(quarter.value(u"cash_received"_s).toDouble(), received));
    QVERIFY(near(quarter.value(u"cash_paid"_s).toDouble(), paid));
    QVERIFY(near(quarter.value(u"net_cash"_s).toDouble(), before.value(u"net_cash"_s).toDouble()));
    QVERIFY2(near(before.value(u"net_cash"_s).toDouble(), cash), qPrintable(QString::number(cash, 'f', 2)));
    QVERIFY2(near(before.value(u"net_bank"_s).toDouble(), bank), qPrintable(QString::number(bank, 'f', 2)));
}

void FinanceReportTest::periodExpensesReadTheirOwnIndexes_data()
{
    // Each row pairs a query's text with the step its plan must contain. The texts are the
    // constants and functions of the repository's own SQL, so a change to them is tested without a
    // copy here.
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("step");
    QTest::newRow("money spent by category") << FinanceReportSql::breakdown()
                                             << u"USING COVERING INDEX idx_expenses_spent_dated"_s;
    // A covering index answers from the index alone, without a visit to the table for each row;
    // the plan says so in its own words. The assets row below asks only for an index, so table
    // visits are allowed there.
    QTest::newRow("salaries paid") << FinanceReportSql::kSalaryPaidRows
                                   << u"USING COVERING INDEX idx_expenses_salaries_paid"_s;
    QTest::newRow("assets bought") << FinanceReportSql::kAcquisitions << u"USING INDEX idx_expenses_assets_bought"_s;
}

// A year's expenses and the history's salaries are read from these indexes,
// not looked up one by one: a text SQLite no longer matches to its index
// would make the statement grow with every expense again.
void FinanceReportTest::periodExpensesReadTheirOwnIndexes()
{
    QFETCH(QString, sql);
    QFETCH(QString, step);
    StatementFixture f;
    QStringList plan;
    // EXPLAIN QUERY PLAN only plans the text and does not run it, so the parameters need no values
    // and the empty tables do not matter.
    for (const QVariantMap &row : f.db.query(u"EXPLAIN QUERY PLAN "_s + sql))
        plan << row.value(u"detail"_s).toString();
    // One matching step is enough, and the joined plan is also the failure message, so a lost
    // index can be read straight from the test's output.
    QVERIFY2(plan.join(u'|').contains(step), qPrintable(plan.join(u'|')));
}

void FinanceReportTest::emptyDatabaseGivesZeros()
{
    StatementFixture f;
    const QVariantMap s = august(f.db);
    // The count catches a key that was added to the summary but not to the list of keys, and the
    // loop below catches one that is listed but not given.
    QCOMPARE(s.keys().size(), 24);
    for (const QString &key : FinanceReportRepository::summaryKeys()) {
        // Presence is checked first, because a missing key would also read as 0.0 and pass the
        // comparison below.
        QVERIFY2(s.contains(key), qPrintable(key));
        if (key == u"expense_breakdown")
            QVERIFY(s.value(key).toList().isEmpty());
        else
            QCOMPARE(s.value(key).toDouble(), 0.0);
    }
}

// Each row names one key of the seeded August. A wrong rule thus fails under the name of its own
// figure and does not stop the others from being checked.
void FinanceReportTest::monthOfMoney_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<double>("expected");
    // The deposit's 5000 counts once, as the 3000 it paid: 5000 cash + 2000 bank - 5000 + 3000.
    QTest::newRow("fee_income") << u"fee_income"_s << 5000.0;
    // 700 in cash, 600 by bank and 100 by cheque. The cheque is income, though it enters neither
    // the cash nor the bank balance.
    QTest::newRow("other_income, a cheque too") << u"other_income"_s << 1400.0;
    QTest::newRow("internal_wallet_transfer") << u"internal_wallet_transfer"_s << 3000.0;
    // 5000 of fees and 1400 of other income. The 3000 moved from the wallet is already inside the
    // fees and is not added again.
    QTest::newRow("total_income") << u"total_income"_s << 6400.0;
    // Cheque counts, no method and a void row do not, nor Accrual or Adjustment.
    QTest::newRow("total_expense") << u"total_expense"_s << 40100.0;
    // July alone: 1000 of fees and 200 of income less 400 spent. The bank reaches 800 too, but
    // from 500 and 300.
    QTest::newRow("opening_cash") << u"opening_cash"_s << 800.0;
    QTest::newRow("opening_bank") << u"opening_bank"_s << 800.0;
    // Cash is counted when it comes in, so the whole deposit of 5000 is here with the 700 of
    // income, although only 3000 of it has become fee income.
    QTest::newRow("cash_received, the deposit in") << u"cash_received"_s << 5700.0;
    QTest::newRow("bank_received") << u"bank_received"_s << 2600.0;
    // 1000 of stationery, the 5000 advance and the 23000 salary. The bank paid 800 and the
    // laptop's 10000.
    QTest::newRow("cash_paid, no cheque") << u"cash_paid"_s << 29000.0;
    QTest::newRow("bank_paid") << u"bank_paid"_s << 10800.0;
    // 800 + 5700 - 29000. A balance below zero is shown as it is and not cut off at nothing.
    QTest::newRow("net_cash overdrawn") << u"net_cash"_s << -22500.0;
    QTest::newRow("net_bank") << u"net_bank"_s << -7400.0;
    // By BS month, as the payroll counts: Shrawan (32 days) 16 present of
    // 30000 less the 5000 advance leaves 10000; Bhadra's 12 days are covered
    // by the 23000 paid in it.
    QTest::newRow("salary_payable") << u"salary_payable"_s << 10000.0;
    // 2000 and 500; the deleted wallet of 999 is left out. With the 10000 of salary owed this
    // makes the 12500 of liabilities.
    QTest::newRow("student_credits, live rows") << u"student_credits"_s << 2500.0;
    QTest::newRow("total_liabilities") << u"total_liabilities"_s << 12500.0;
    // The asset figures agree with each other: 4400 at the start, 10000 bought and 1400 disposed
    // of leave 13000.
    QTest::newRow("asset_opening_value") << u"asset_opening_value"_s << 4400.0;
    QTest::newRow("asset_inventory_value") << u"asset_inventory_value"_s << 13000.0;
    QTest::newRow("asset_acquisitions") << u"asset_acquisitions"_s << 10000.0;
    QTest::newRow("asset_disposals at purchase price") << u"asset_disposals"_s << 1400.0;
    // The bill stamped in July. With the 800 stamped in August it makes 2000 outstanding; the bill
    // stamped in September is in neither.
    QTest::newRow("arrears_dues") << u"arrears_dues"_s << 1200.0;
    QTest::newRow("period_dues, never Paid") << u"period_dues"_s << 800.0;
    QTest::newRow("total_outstanding") << u"total_outstanding"_s << 2000.0;
}

void FinanceReportTest::monthOfMoney()
{
    QFETCH(QString, key);
    QFETCH(double, expected);
    StatementFixture f;
    f.seedAugust();
    const QVariantMap s = august(f.db);
    QCOMPARE(s.value(key).toDouble(), expected);
    // The same list is compared for every row of the table. Its sums, 10000 + 23000 + 5000 + 2100,
    // make the 40100 of total_expense, and its order is by name.
    const QList<std::pair<QString, double>> breakdown{
        {u"Equipment"_s, 10000.0}, {u"Salaries"_s, 23000.0}, {u"Staff Advance"_s, 5000.0}, {u"Stationery"_s, 2100.0}};
    QCOMPARE(breakdownOf(s), breakdown);
}

// One story read over five ranges. Cash follows the day it was handed over, fee income the day a
// bill took it, and the wallet holds the difference in between.
void FinanceReportTest::feeIncomeCountsEachRupeeOnce_data()
{
    QTest::addColumn<QDate>("first");
    QTest::addColumn<QDate>("last");
    QTest::addColumn<double>("feeIncome");
    QTest::addColumn<double>("cashReceived");
    QTest::addColumn<double>("walletUsed");
    QTest::addColumn<double>("credits");
    // Counted when taken and again when the wallet paid, the 10,000 would make the month 50,000.
    // The wallet held the 10,000 from the settling on the 6th until it paid on the 20th.
    QTest::newRow("the month") << QDate(2024, 8, 1) << QDate(2024, 8, 31) << 40000.0 << 40000.0 << 10000.0 << 0.0;
    // Shares of 30,000 on the 5th and 10,000 on the 6th, less the 10,000 the settling moved to the
    // wallet, leave 30,000 of income against 40,000 of cash.
    QTest::newRow("the two counters' days") << QDate(2024, 8, 5) << QDate(2024, 8, 6) << 30000.0 << 40000.0 << 0.0 << 10000.0;
    QTest::newRow("the second counter's day") << QDate(2024, 8, 6) << QDate(2024, 8, 6) << 0.0 << 10000.0 << 0.0 << 10000.0;
    // No cash comes in on this day, yet income rises by 10,000, because only now does the money
    // settle a bill.
    QTest::newRow("the day the wallet paid") << QDate(2024, 8, 20) << QDate(2024, 8, 20) << 10000.0 << 0.0 << 10000.0 << 0.0;
    QTest::newRow("the year") << QDate(2024, 1, 1) << QDate(2024, 12, 31) << 40000.0 << 40000.0 << 10000.0 << 0.0;
}

void FinanceReportTest::feeIncomeCountsEachRupeeOnce()
{
    QFETCH(QDate, first);
    QFETCH(QDate, last);
    QFETCH(double, feeIncome);
    QFETCH(double, cashReceived);
    QFETCH(double, walletUsed);
    QFETCH(double, credits);
    StatementFixture f;
    f.seedTwoCounters();
    // These two lines check the seed itself: the settling made exactly one deposit and the later
    // payment spent it whole. If they fail, the figures below say nothing about the statement.
    QCOMPARE(f.db.scalar(u"SELECT balance FROM student_credits WHERE student_id = 'sita'"_s).toDouble(), 0.0);
    QCOMPARE(f.db.scalar(u"SELECT COUNT(*) FROM student_credit_logs WHERE type = 'DEPOSIT'"_s).toInt(), 1);

    const QString start = first.toString(u"yyyy-MM-dd 00:00:00"_s);
    const QString end = last.toString(u"yyyy-MM-dd 23:59:59"_s);
    const QVariantMap s = summary(f.db, start, end);
    QCOMPARE(s.value(u"fee_income"_s).toDouble(), feeIncome);
    QCOMPARE(s.value(u"cash_received"_s).toDouble(), cashReceived);
    QCOMPARE(s.value(u"internal_wallet_transfer"_s).toDouble(), walletUsed);
    // The story has no other income, so the total must be the fees alone; the wallet's 10,000 may
    // not be added on top.
    QCOMPARE(s.value(u"total_income"_s).toDouble(), feeIncome);
    // Fee income is what the allocation rows of the period put on bills.
    const double allocated =
        f.db.scalar(u"SELECT COALESCE(SUM(paid_amount), 0) FROM fee_payment_allocations WHERE is_deleted = 0 "
                    "AND date(replace(updated_at, 'T', ' ')) BETWEEN date(?) AND date(?)"_s,
                    {start, end})
            .toDouble();
    // The sum takes in the negative share the settling wrote. On the 6th alone it is 10,000 for
    // the second counter and 10,000 taken away, so 0.
    QCOMPARE(feeIncome, allocated);
    // The wallet as it stood at the period's end; in the end nothing is
    // owed, the wallet is spent, and income and dues make up what was billed.
    QCOMPARE(s.value(u"student_credits"_s).toDouble(), credits);
    // Billed were 20,000, 10,000 and 10,000. With nothing left outstanding, August's fee income
    // has to be the full 40,000.
    const QVariantMap month = august(f.db);
    QCOMPARE(month.value(u"fee_income"_s).toDouble() + month.value(u"total_outstanding"_s).toDouble(),
             f.db.scalar(u"SELECT SUM(amount_due) FROM fee_invoices"_s).toDouble());
}

void FinanceReportTest::feeIncomeOfPaymentsWithoutShares()
{
    // An older payment left no shares: it counts what it tendered less its
    // discount. The next payment on that bill writes an opening share for
    // it, which must not count it again. A pulled payment whose shares have
    // not arrived yet counts as tendered until they do.
    StatementFixture f;
    // The balance of 5500 is what the older payment left: 10000 less 4000 in cash and 500 of
    // discount.
    f.db.exec(u"INSERT INTO fee_invoices (id, school_id, student_id, category_id, fee_name, billing_month, amount_due, "
              "remaining_balance, status, updated_at) VALUES ('bill', 'Badr_qkldie_10', 's1', 'f1', 'Tuition', '2081-04', "
              "10000, 5500, 'Partial', '2024-08-02T09:00:00.000')"_s);
    f.db.exec(u"INSERT INTO fee_transactions (id, school_id, student_id, total_amount, discount_amount, paid_amount, "
              "cash_amount, payment_date) VALUES ('older', 'Badr_qkldie_10', 's1', 4500, 500, 4000, 4000, "
              "'2024-08-02T09:00:00.000')"_s);
    // The payment must fall in August, the month that is read below, so the clock is set to the
    // 9th for it and cleared again afterwards.
    const qint64 ms = QDateTime(QDate(2024, 8, 9), QTime(10, 0)).toMSecsSinceEpoch();
    Clock::setOverride([ms] { return Clock::TimePoint(std::chrono::milliseconds(ms)); });
    f.db.run([](SqlConnection &c) {
        FeeRepository(c, u"Badr_qkldie_10"_s).processPartialPayment({u"bill"_s}, u"Cash"_s, 0, 0, 5500, 0, 5500, QString());
    });
    Clock::setOverride({});
    // The opening share is 4500, discount included, so that the bill's shares add up to its 10000.
    // The income counts only the 4000 of money, which is why this share may not stand in for the
    // payment.
    QCOMPARE(f.db.scalar(u"SELECT paid_amount FROM fee_payment_allocations WHERE id = 'OPEN-bill'"_s).toDouble(), 4500.0);
    f.feeTx(3000, 3000, 0, 0, 3000, u"2024-08-12T10:00:00.000"_s);
    // The older payment by its cash, the second by its share of 5500, and the third, which has no
    // share, as tendered. The opening share would make it 4500 too much.
    QCOMPARE(august(f.db).value(u"fee_income"_s).toDouble(), 4000.0 + 5500.0 + 3000.0);
    // A payment whose share was withdrawn put nothing on the bill.
    f.db.exec(u"UPDATE fee_payment_allocations SET is_deleted = 1 WHERE transaction_id IS NOT NULL"_s);
    // A withdrawn share is not the same as no share: the 5500 falls to nothing and does not go
    // back to what was tendered. The older payment and the one of 3000 have no share to withdraw
    // and stay.
    QCOMPARE(august(f.db).value(u"fee_income"_s).toDouble(), 4000.0 + 3000.0);
}

void FinanceReportTest::feeIncomeLeavesOutWhatAWalletNeverHeld()
{
    // A wallet of 5000 spent whole at this counter and 3000 of it again at
    // another: the settling reopens the other bill for the 3000, which was
    // never money the school had.
    StatementFixture f;
    f.db.exec(u"INSERT INTO students (id, school_id, first_name, last_name, grade, section) "
              "VALUES ('hari', 'Badr_qkldie_10', 'Hari', 'Rai', '5', 'A')"_s);
    // The two bills add up to 8000 while the wallet will hold only 5000, so both cannot be paid in
    // full. The name doubles as the id and the fee's name.
    for (const auto &[id, due] : {std::pair{u"tuition"_s, 5000}, std::pair{u"transport"_s, 3000}})
        f.db.exec(u"INSERT INTO fee_invoices (id, school_id, student_id, category_id, fee_name, billing_month, amount_due, "
                  "remaining_balance, status, updated_at) VALUES (?, 'Badr_qkldie_10', 'hari', 'f1', ?, '2081-04', ?, ?, "
                  "'Unpaid', '2024-08-01T08:00:00.000')"_s,
                  {id, id, due, due});
    const auto at = [](QDate day, int hour) {
        const qint64 ms = QDateTime(day, QTime(hour, 0)).toMSecsSinceEpoch();
        Clock::setOverride([ms] { return Clock::TimePoint(std::chrono::milliseconds(ms)); });
    };
    // The checks in this test leave it early on failure. The guard clears the clock on that way
    // out too, so the next test does not run in August 2024.
    const auto restoreClock = qScopeGuard([] { Clock::setOverride({}); });
    at(QDate(2024, 8, 2), 9);
    f.db.run([](SqlConnection &c) {
        QString error;
        QVERIFY2(AdvanceRepository(c, u"Badr_qkldie_10"_s)
                     .depositAdvance(u"hari"_s, 5000, u"Cash"_s, QString(), u"5"_s, u"A"_s, &error),
                 qPrintable(error));
    });
    // The whole 5000 comes from the wallet and no cash is handed over; the only real money in this
    // test is the deposit of the 2nd.
    at(QDate(2024, 8, 5), 10);
    f.db.run([](SqlConnection &c) {
        FeeRepository(c, u"Badr_qkldie_10"_s).processPartialPayment({u"tuition"_s}, u"Cash"_s, 5000, 0, 0, 0, 5000, QString());
    });
    // The other counter's use of the same money, as the pull writes it.
    const QString other = u"2024-08-05T11:00:00.000"_s;
    f.db.exec(u"INSERT INTO fee_transactions (id, school_id, student_id, total_amount, paid_amount, advance_amount, "
              "invoice_ids, payment_date, payment_method, updated_at, is_synced) VALUES ('counter-2', 'Badr_qkldie_10', "
              "'hari', 3000, 3000, 3000, 'transport', ?, 'Cash', ?, 1)"_s,
              {other, other});
    f.db.exec(u"INSERT INTO fee_payment_allocations (id, school_id, transaction_id, invoice_id, student_id, paid_amount, "
              "updated_at, is_synced) VALUES ('counter-2-share', 'Badr_qkldie_10', 'counter-2', 'transport', 'hari', 3000, ?, 1)"_s,
              {other});
    // The pulled rows are written by hand, so the bill must be marked paid by hand as well.
    // Without this the settling would have nothing to reopen.
    f.db.exec(u"UPDATE fee_invoices SET remaining_balance = 0, status = 'Paid' WHERE id = 'transport'"_s);
    // The other counter still saw the full wallet, so its log goes from 5000 to 2000. Together the
    // two counters used 8000 of the 5000.
    f.db.exec(u"INSERT INTO student_credit_logs (id, student_id, school_id, transaction_id, type, amount, "
              "previous_balance, new_balance, remarks, updated_at, is_synced, is_deleted) VALUES ('counter-2-use', 'hari', "
              "'Badr_qkldie_10', 'counter-2', 'USAGE', 3000, 5000, 2000, 'Used credit for fees', ?, 1, 0)"_s,
              {other});
    // The settling runs a day later than both uses of the wallet, so it finds them both in the
    // rows.
    at(QDate(2024, 8, 6), 12);
    f.db.run([](SqlConnection &c) { SyncReconciler::settleBalances(c, true); });
    // Checked before the statement is read: the bill owes its full 3000 again, so the figures
    // below rest on a settled wallet.
    QCOMPARE(f.db.scalar(u"SELECT remaining_balance FROM fee_invoices WHERE id = 'transport'"_s).toDouble(), 3000.0);

    const QVariantMap month = august(f.db);
    QCOMPARE(month.value(u"fee_income"_s).toDouble(), 5000.0);
    // 5000 of income and 3000 still owed are the 8000 billed. Counting the second use as income
    // would give 11000.
    QCOMPARE(month.value(u"fee_income"_s).toDouble() + month.value(u"total_outstanding"_s).toDouble(), 8000.0);
}

void FinanceReportTest::startAfterEndKeepsOnlyOpeningFigures()
{
    StatementFixture f;
    f.seedAugust();
    // The end lies one day before the start, so no day can be in the period. Such a range has to
    // give zeros and not an error or a negative sum.
    const QVariantMap s = summary(f.db, u"2024-08-01 00:00:00"_s, u"2024-07-31 23:59:59"_s);
    for (const char *key : {"fee_income", "other_income", "total_expense", "cash_received", "bank_paid",
                            "asset_acquisitions", "asset_disposals", "period_dues"})
        QCOMPARE(s.value(QString::fromLatin1(key)).toDouble(), 0.0);
    QVERIFY(s.value(u"expense_breakdown"_s).toList().isEmpty());
    // The balances before the start do not depend on the end: the opening cash and the older dues
    // are those of the ordinary August statement.
    QCOMPARE(s.value(u"opening_cash"_s).toDouble(), 800.0);
    QCOMPARE(s.value(u"arrears_dues"_s).toDouble(), 1200.0);
    QCOMPARE(s.value(u"student_credits"_s).toDouble(), 2500.0);
}

void FinanceReportTest::salaryPayable_data()
{
    // Bhadra 2081 (31 days) runs from 2024-08-17 to 2024-09-16; Shrawan 2081
    // (32 days) from 2024-07-16. Staff "st1" earns 31000 a month.
    QTest::addColumn<int>("scenario");
    QTest::addColumn<double>("expected");
    // 31000 over 31 days is 1000 a day; 29 days less the advance of 5000 leave 24000.
    QTest::newRow("29 of 31 days and an advance, not yet paid") << 0 << 24000.0;
    // The 24000 in cash settles it. The accrual of 26000 and the adjustment of 2000 are book
    // entries, and counting them as payments would pay the member more than once.
    QTest::newRow("then paid: Accrual, Adjustment, Cash") << 1 << 0.0;
    // Shrawan's 32 present days earn the full 31000, met by the 5000 advance and 26000 in cash.
    // Nothing is carried over, so Bhadra's full 31000 is what remains.
    QTest::newRow("a 32-day month paid, the next owed whole") << 2 << 31000.0;
    // Same days and same advance as the first row, so the same result: the advance is recognised
    // by the category's name and not by its id.
    QTest::newRow("an advance under a second category of the same name") << 3 << 24000.0;
    // 24000 less 10000 and 4000 paid by their date; a payee no member is named pays no one.
    QTest::newRow("two payments in the month, one to no member") << 4 << 10000.0;
    // Tied by name: the second "st1" is present 29 days too and owes 24000 after the same advance.
    QTest::newRow("two members of one name share its advance") << 5 << 48000.0;
}

void FinanceReportTest::salaryPayable()
{
    QFETCH(int, scenario);
    QFETCH(double, expected);
    StatementFixture f;
    f.category(u"c-sal"_s, u"Salaries"_s);
    f.category(u"c-adv"_s, u"Staff Advance"_s);
    f.staff(u"st1"_s, 31000);
    // The statement covers exactly one BS month, Bhadra, so each salary figure can be worked as
    // days present out of 31.
    const QString bhadra = u"2024-08-17 00:00:00"_s;
    const QString bhadraEnd = u"2024-09-16 23:59:59"_s;
    const QVariant st1(u"st1"_s);
    const QString active = u"Active"_s;
    // This scenario has its money in the month before. The payment is dated 10 August, still in
    // Shrawan, so it must close that month and leave Bhadra untouched.
    if (scenario == 2) {
        f.presentDays(u"st1"_s, QDate(2024, 7, 16), 32);
        f.presentDays(u"st1"_s, QDate(2024, 8, 17), 31);
        f.expense(u"c-adv"_s, 5000, u"Cash"_s, u"2024-07-20T00:00:00.000"_s, {}, active, st1);
        f.payroll(u"2024-08-10T00:00:00.000"_s, 26000, 0, 26000, st1);
    } else {
        f.presentDays(u"st1"_s, QDate(2024, 8, 17), 29);
        // Another office's default category: a second id under the same name.
        f.category(u"c-adv-2"_s, u"Staff Advance"_s);
        // Scenario 3 differs from scenario 0 in this category id alone, which makes a difference
        // in the result point to the tie by name.
        f.expense(scenario == 3 ? u"c-adv-2"_s : u"c-adv"_s, 5000, u"Cash"_s, u"2024-08-20T00:00:00.000"_s, {},
                  active, st1);
        if (scenario == 1)
            f.payroll(u"2024-09-10T00:00:00.000"_s, 26000, 2000, 24000, st1);
        if (scenario == 4) {
            // Two payments in one month, one in cash and one by bank, both lower what is owed:
            // 24000 - 10000 - 4000 = 10000.
            f.expense(u"c-sal"_s, 10000, u"Cash"_s, u"2024-08-25T00:00:00.000"_s, {}, active, st1);
            f.expense(u"c-sal"_s, 4000, u"Bank"_s, u"2024-09-05T00:00:00.000"_s, {}, active, st1);
            f.expense(u"c-sal"_s, 9999, u"Cash"_s, u"2024-09-05T00:00:00.000"_s, {}, active, QVariant(u"nobody"_s));
        }
        if (scenario == 5) {
            // Inserted by hand because the helper writes the id as the first name. Here the id is
            // twin and the name st1, so a payment to st1 fits one member by id and the other by
            // name.
            f.db.exec(u"INSERT INTO staff (id, school_id, first_name, basic_salary) VALUES ('twin', 'Badr_qkldie_10', "
                      "'st1', 31000)"_s);
            // The sheets for shift All exist for these days already, so the second member is
            // marked on a Morning sheet for each of them.
            for (int day = 0; day < 29; ++day)
                f.attendance(QDate(2024, 8, 17).addDays(day), u"{\"twin\": \"present\"}"_s, u"Morning"_s);
        }
    }
    const QVariantMap s = summary(f.db, bhadra, bhadraEnd);
    double salaries = 0.0;
    for (const auto &[name, total] : breakdownOf(s))
        if (name == u"Salaries")
            salaries = total;
    // The 9999 to no member is spent money and stays in the breakdown: 10000 + 4000 + 9999 =
    // 23999. It lowers nobody's salary owed. In scenario 2 the payment lies before the statement,
    // so the category shows nothing.
    QCOMPARE(salaries, scenario == 1 ? 24000.0 : scenario == 4 ? 23999.0 : 0.0);
    QCOMPARE(s.value(u"salary_payable"_s).toDouble(), expected);
}

// The table crosses two ends of the statement with payments in full and in part. The last row lets
// the payment's range end on the statement's own last day, the edge between the two cases.
void FinanceReportTest::salaryPaidForItsRange_data()
{
    // Bhadra 2081 (31 days from 2024-08-17); "st1" earns 31000 a month,
    // present every day: 1000 a day, 15000 by 2024-08-31 (Bhadra 15).
    QTest::addColumn<QString>("end");
    QTest::addColumn<double>("paid");
    QTest::addColumn<QString>("paidTo");
    QTest::addColumn<double>("expected");
    const QString monthEnd = u"2024-09-16 23:59:59"_s;
    const QString midMonth = u"2024-08-31 23:59:59"_s;
    QTest::newRow("in full, the statement to the month's end") << monthEnd << 31000.0 << u"2081-05-31"_s << 0.0;
    // By the 15th day 15000 is earned and 31000 is paid. What is owed stops at zero and does not
    // become -16000.
    QTest::newRow("in full, the statement ending inside its range") << midMonth << 31000.0 << u"2081-05-31"_s << 0.0;
    QTest::newRow("in part, the statement to the month's end") << monthEnd << 20000.0 << u"2081-05-31"_s << 11000.0;
    // The payment counts whole: 15000 - 10000 = 5000. Sharing it out over its 31 days would count
    // less than half of it and leave more than 10000 owed.
    QTest::newRow("in part, the statement ending inside its range") << midMonth << 10000.0 << u"2081-05-31"_s << 5000.0;
    QTest::newRow("in part, up to the statement's last day") << midMonth << 10000.0 << u"2081-05-15"_s << 5000.0;
}

// A salary paid for a range counts as paid in every statement that accrues
// a day of it, whether the statement ends inside the range or after it.
void FinanceReportTest::salaryPaidForItsRange()
{
    QFETCH(QString, end);
    QFETCH(double, paid);
    QFETCH(QString, paidTo);
    QFETCH(double, expected);
    StatementFixture f;
    f.category(u"c-sal"_s, u"Salaries"_s);
    f.category(u"c-adv"_s, u"Staff Advance"_s);
    f.staff(u"st1"_s, 31000);
    // A second member owed her days: her debt is the statement's, whatever st1 was paid.
    f.staff(u"st2"_s, 31000);
    for (int day = 0; day < 31; ++day)
        f.attendance(QDate(2024, 8, 17).addDays(day), u"{\"st1\": \"present\", \"st2\": \"present\"}"_s);
    // The payment is dated 20 August but carries a range in BS days, and the range decides what it
    // pays for. It starts with the month, so all the statements here accrue some of its days.
    f.db.exec(u"INSERT INTO expenses (id, category_id, school_id, amount, payment_method, expense_date, status, paid_to, "
              "period_from, period_to) VALUES ('pay', 'c-sal', 'Badr_qkldie_10', ?, 'Cash', '2024-08-20T00:00:00.000', "
              "'Active', 'st1', '2081-05-01', ?)"_s,
              {paid, paidTo});
    // The other member earns 1000 a day and is paid nothing. If the 16000 paid to st1 ahead of his
    // days were set against her 15000, the debt would vanish; each member's must be worked alone.
    const double owedToSt2 = end.startsWith(u"2024-09-16"_s) ? 31000.0 : 15000.0;
    const QVariantMap s = summary(f.db, u"2024-08-17 00:00:00"_s, end);
    QCOMPARE(s.value(u"salary_payable"_s).toDouble(), expected + owedToSt2);
    // Nothing is paid for days after the statement: a payment for the next month counts in none of these.
    f.db.exec(u"UPDATE expenses SET period_from = '2081-06-01', period_to = '2081-06-31' WHERE id = 'pay'"_s);
    // The date of payment has not changed, only the range, which now lies in the month after. So
    // st1 is owed his days again in full, though the money left within the period.
    const double unpaid = end.startsWith(u"2024-09-16"_s) ? 31000.0 : 15000.0;
    QCOMPARE(summary(f.db, u"2024-08-17 00:00:00"_s, end).value(u"salary_payable"_s).toDouble(), unpaid + owedToSt2);
}

// A period's expenses are found through their dates' index by the text of
// their stamps: a stamp whose offset puts it on the day before or after
// the day its text begins with still counts on its own day.
void FinanceReportTest::expensesCountOnTheDayOfTheirStamp()
{
    StatementFixture f;
    f.category(u"c-eq"_s, u"Equipment"_s);
    // The amounts are powers of two, so a sum tells exactly which rows were counted: 45 can only
    // be 1 + 4 + 8 + 32.
    const QList<std::pair<QString, double>> expenses{
        {u"2024-07-31T20:00:00.000-05:00"_s, 1},    // 1 August in UTC: in
        {u"2024-08-01T02:00:00.000+05:45"_s, 2},    // 31 July: out
        {u"2024-08-15"_s, 4},                       // a day alone: in
        {u"2024-08-16 10:00:00"_s, 8},              // a blank before the time: in
        {u"2024-08-31T22:00:00.000-05:00"_s, 16},   // 1 September: out
        {u"2024-09-01T03:00:00.000+05:45"_s, 32},   // 31 August: in
        {u"2024-09-01T10:00:00.000"_s, 64},         // out
    };
    int n = 0;
    for (const auto &[stamp, amount] : expenses)
        f.db.exec(u"INSERT INTO expenses (id, category_id, school_id, amount, payment_method, expense_date, status, remarks) "
                  "VALUES (?, 'c-eq', 'Badr_qkldie_10', ?, 'Cash', ?, 'Active', '[FIXED_ASSET] Desk')"_s,
                  {u"e%1"_s.arg(++n), amount, stamp});
    const QVariantMap s = august(f.db);
    // All the rows are cash and tagged as assets, so three figures from different queries must
    // agree on the same four rows.
    for (const char *key : {"total_expense", "cash_paid", "asset_acquisitions"})
        QCOMPARE(s.value(QLatin1String(key)).toDouble(), 45.0);
    QCOMPARE(breakdownOf(s), (QList<std::pair<QString, double>>{{u"Equipment"_s, 45.0}}));
    // The rows before it, by the same day, open the period.
    QCOMPARE(s.value(u"opening_cash"_s).toDouble(), -2.0);
}

void FinanceReportTest::exportRows()
{
    StatementFixture f;
    f.seedAugust();
    // The rows have fixed places, and the checks below go by position: moving a row in the export
    // means changing the numbers here.
    const QList<QVariantList> rows = FinanceReportExportHelper::flattenReportData(august(f.db));
    QCOMPARE(rows.size(), 24);
    QCOMPARE(FinanceReportExportHelper::getHeaders(), (QStringList{u"Section"_s, u"Account/Metric"_s, u"Balance (Rs)"_s}));
    QCOMPARE(rows.at(0), (QVariantList{u"OPERATING SUMMARY"_s, u"Fee Revenue"_s, 5000.0}));
    // An empty row between two sections has empty text in all three cells, the figure's cell too,
    // so it is not exported as a zero.
    QCOMPARE(rows.at(3), (QVariantList{QString(), QString(), QString()}));
    // The section's own movement, received less paid, without the opening balance: -23300 for cash
    // here and -8200 for the bank below.
    QCOMPARE(rows.at(5).at(2).toDouble(), 5700.0 - 29000.0);
    QCOMPARE(rows.at(9).at(2).toDouble(), 2600.0 - 10800.0);
    // net cash + net bank + assets + dues, then less the liabilities.
    QCOMPARE(rows.at(21), (QVariantList{u"SUMMARY"_s, u"TOTAL GROSS ASSETS"_s, -22500.0 - 7400.0 + 13000.0 + 2000.0}));
    // -14900 of gross assets less 12500 of liabilities makes -27400. The overdrawn accounts are
    // taken in with their sign.
    QCOMPARE(rows.at(23).at(2).toDouble(), -22500.0 - 7400.0 + 13000.0 + 2000.0 - 12500.0);
    // The rows keep numbers until this step, and two decimals are added only when they become
    // text.
    QCOMPARE(FinanceReportExportHelper::toTextRows(rows).at(0).at(2), u"5000.00"_s);

    // The controller's figures before its first load lack most keys: zeros.
    DatabaseHelper &db = f.db.helper();
    FinanceReportController controller(db);
    const QList<QVariantList> initial = FinanceReportExportHelper::flattenReportData(controller.reportData());
    QCOMPARE(initial.size(), 24);
    // A figure's cell must be either zero or empty text. An invalid value from a missing key would
    // fail both comparisons.
    for (const QVariantList &row : initial)
        QVERIFY(row.at(2) == QVariant(0.0) || row.at(2) == QVariant(QString()));
}

void FinanceReportTest::exportedFiguresReadBackWithTwoDecimals()
{
    // Figures as the statement's queries can leave them.
    const QVariantMap summary{{u"fee_income"_s, -98735.41666666669}, {u"other_income"_s, 7654263.750000001},
                              {u"net_cash"_s, 0.1}, {u"net_bank"_s, 0.2}, {u"student_credits"_s, 0.004},
                              {u"total_liabilities"_s, 100000.0}};
    const QList<QStringList> rows =
        FinanceReportExportHelper::toTextRows(FinanceReportExportHelper::flattenReportData(summary));
    // The table goes out as CSV text and is read back, and the header row is dropped. Equality
    // then shows that neither quoting nor formatting changes a cell.
    const QList<QStringList> back =
        CsvCodec::parse(CsvCodec::exportTable(FinanceReportExportHelper::getHeaders(), rows)).mid(1);
    QCOMPARE(back, rows);
    // An optional minus, digits, a point and exactly two decimals. Thousands separators or an
    // exponent, as in 1e+05, would not read back as a plain number.
    static const QRegularExpression money(u"^-?[0-9]+\\.[0-9]{2}$"_s);
    for (const QStringList &row : back)
        QVERIFY2(row.at(2).isEmpty() || money.match(row.at(2)).hasMatch(), qPrintable(row.join(u'|')));
    QCOMPARE(back.at(0).at(2), u"-98735.42"_s);
    QCOMPARE(back.at(1).at(2), u"7654263.75"_s);
    QCOMPARE(back.at(13).at(2), u"0.00"_s); // a wallet of 0.004
    QCOMPARE(back.at(14).at(2), u"100000.00"_s);
    // In binary floating point 0.1 + 0.2 is slightly above 0.3, and the cell must not show it.
    // Less the liabilities of 100000 this gives the -99999.70 of the last row.
    QCOMPARE(back.at(21).at(2), u"0.30"_s); // 0.1 + 0.2, added exactly
    QCOMPARE(back.at(23).at(2), u"-99999.70"_s);
}

void FinanceReportTest::controllerDefaultsAndLatestRangeWins()
{
    // 2024-08-20 is in Bhadra 2081, which began on 2024-08-17.
    Clock::setOverride([] { return Clock::TimePoint(std::chrono::seconds(QDateTime(QDate(2024, 8, 20), QTime(9, 0)).toSecsSinceEpoch())); });
    StatementFixture f;
    f.seedAugust();
    FinanceReportController controller(f.db.helper());
    // The range opens at midnight on the first day of the BS month, not the Gregorian one, and
    // ends today.
    QCOMPARE(controller.startDate(), QDateTime(QDate(2024, 8, 17), QTime(0, 0)));
    QCOMPARE(controller.endDate().date(), QDate(2024, 8, 20));
    QVERIFY(!controller.isLoading());
    Clock::setOverride({});

    // The worker held, so both reads are on their way when the second range
    // is asked for, however fast a read is.
    QSemaphore held;
    // On success the semaphore is released twice, which does no harm. On an early failure this is
    // the only release, and it comes before the fixture above is destroyed, so the worker is not
    // left waiting.
    const auto letGo = qScopeGuard([&held] { held.release(); });
    // The job runs on the database's worker and waits there, so the reads asked for next queue up
    // behind it.
    f.db.helper().run([&held](SqlConnection &) { held.acquire(); });
    controller.updateRange(QDateTime(QDate(2024, 7, 1), QTime()), QDateTime(QDate(2024, 7, 31), QTime()));
    QVERIFY(controller.isLoading());
    controller.updateRange(QDateTime(QDate(2024, 8, 1), QTime()), QDateTime(QDate(2024, 8, 31), QTime(12, 0)));
    held.release();
    QTRY_VERIFY(!controller.isLoading());
    // Loading is over once the second range has arrived. The short wait gives a late result of the
    // first range time to overwrite it, which is what must not happen.
    QTest::qWait(50);
    // July would show 1500 of fees and 400 of expenses, so these figures tell which of the two
    // ranges is on show.
    QCOMPARE(controller.reportData().value(u"fee_income"_s).toDouble(), 5000.0);
    QCOMPARE(controller.reportData().value(u"total_expense"_s).toDouble(), 40100.0);
}

void FinanceReportTest::openingRangeIsNepalsMonth()
{
    // The object has a name so that it lives until the test ends; as a temporary it would be gone
    // before the controller is built.
    const NepalEvening evening(2083, 2);
    const QDate first = evening.first();
    StatementFixture f;
    FinanceReportController controller(f.db.helper());
    // Today is the month's first day, so the range begins and ends on the same date. A month or a
    // day taken from another zone would move one of the two.
    QCOMPARE(controller.startDate().date(), first);
    QCOMPARE(controller.endDate().date(), first);
}

// Payments of both stamp forms either side of Nepal's midnight on a month's
// first day, on machines far behind and far ahead of Nepal: the month, the
// month before and the year each count every payment on its day in Nepal.
void FinanceReportTest::paymentsCountOnNepalsDayInEveryZone_data()
{
    // The zone is passed as bytes, the form in which Qt names its time zones. The two far zones
    // lie 25 hours apart, so at any moment their calendars show different days.
    QTest::addColumn<QByteArray>("zone");
    QTest::newRow("UTC") << QByteArray("UTC");
    QTest::newRow("Pago Pago, UTC-11") << QByteArray("Pacific/Pago_Pago");
    QTest::newRow("Kiritimati, UTC+14") << QByteArray("Pacific/Kiritimati");
}

void FinanceReportTest::paymentsCountOnNepalsDayInEveryZone()
{
    QFETCH(QByteArray, zone);
    const NepalMidnight midnight(zone, 2083, 2);
    StatementFixture f;
    // Every payment is cash alone with nothing shared out, so fee income and cash received must be
    // equal and any gap points to the day's rule.
    for (const NepalMidnight::Payment &p : midnight.payments())
        f.feeTx(p.amount, p.amount, 0, 0, p.amount, p.stamp);
    const QDate first = midnight.first();
    const auto read = [&f](QDate from, QDate to) {
        return summary(f.db, from.toString(u"yyyy-MM-dd 00:00:00"_s), to.toString(u"yyyy-MM-dd 23:59:59"_s));
    };
    // 31 days counted from the first. The days before it are read as a range of the same length,
    // ending on the day before.
    const QVariantMap month = read(first, first.addDays(30));
    QCOMPARE(month.value(u"fee_income"_s).toDouble(), 740.0);
    QCOMPARE(month.value(u"cash_received"_s).toDouble(), 740.0);
    // What the month does not count has to be in its opening balance. A payment put on the wrong
    // side of midnight would move between 740 and 1300.
    QCOMPARE(month.value(u"opening_cash"_s).toDouble(), 1300.0);
    const QVariantMap before = read(first.addDays(-31), first.addDays(-1));
    QCOMPARE(before.value(u"fee_income"_s).toDouble(), 1300.0);
    QCOMPARE(before.value(u"opening_cash"_s).toDouble(), 0.0);
    // 200 days before and 164 after, 365 with the first day itself. 1300 + 740 = 2040: no payment
    // is lost or counted twice when the edge lies inside the range.
    const QVariantMap year = read(first.addDays(-200), first.addDays(164));
    QCOMPARE(year.value(u"fee_income"_s).toDouble(), 2040.0);
    QCOMPARE(year.value(u"cash_received"_s).toDouble(), 2040.0);
}

// Three years of payments of every kind of share and stamp, on machines
// behind, at and ahead of UTC: a month (its payments' shares looked up one
// by one), a year and the whole history (every share in one pass) give the
// fee income and the balance before them that reading each payment's day in
// Nepal gives, odd stamps and all.
// The period's payments as a plain pass over every row counts them.
const QString kTakenIn = u"SELECT TOTAL(cash_amount) AS cash, TOTAL(bank_amount) AS bank, TOTAL(advance_amount) AS wallet "
                         "FROM fee_transactions NOT INDEXED WHERE school_id = ?1 AND is_deleted = 0 AND "_s
    + NepalDay::sql(u"payment_date"_s) + u" BETWEEN date(?2) AND date(?3)"_s;

void FinanceReportTest::longHistoryReadsAsBefore_data()
{
    // Runs on the same three zones as the test before it, so a zone added there is tested here as
    // well.
    paymentsCountOnNepalsDayInEveryZone_data();
}

void FinanceReportTest::longHistoryReadsAsBefore()
{
    QFETCH(QByteArray, zone);
    const MachineZone machine(zone);
    StatementFixture f;
    // The id and the stamp are variants so that rows with NULL in them can be written too. The
    // money tendered is the total less the discount and goes wholly to cash or wholly to the bank.
    const auto pay = [&f](const QVariant &id, const QVariant &stamp, double total, double discount, bool bank,
                          int deleted = 0) {
        f.db.exec(u"INSERT INTO fee_transactions (id, school_id, student_id, total_amount, discount_amount, cash_amount, "
                  "bank_amount, paid_amount, payment_date, is_deleted) VALUES (?, 'Badr_qkldie_10', 's1', ?, ?, ?, ?, ?, ?, ?)"_s,
                  {id, total, discount, bank ? 0.0 : total - discount, bank ? total - discount : 0.0, total - discount,
                   stamp, deleted});
    };
    // A share may belong to no payment, to another school, or have NULL where a deleted flag is
    // expected. Each of these is used below to test how a payment finds its shares.
    const auto share = [&f](const QString &id, const QVariant &payment, double paid, const QVariant &deleted,
                            const QString &school = u"Badr_qkldie_10"_s, const QString &stamp = u"2022-01-01"_s) {
        f.db.exec(u"INSERT INTO fee_payment_allocations (id, school_id, transaction_id, invoice_id, student_id, "
                  "paid_amount, updated_at, is_deleted) VALUES (?, ?, ?, 'bill', 's1', ?, ?, ?)"_s,
                  {id, school, payment, paid, stamp, deleted});
    };
    const auto bill = [&f](const QString &id, const QVariant &stamp, double remaining, const QVariant &status,
                           int deleted = 0) {
        f.db.exec(u"INSERT INTO fee_invoices (id, school_id, student_id, category_id, fee_name, billing_month, amount_due, "
                  "remaining_balance, status, updated_at, is_deleted) VALUES (?, 'Badr_qkldie_10', 's1', 'f1', 'Tuition', "
                  "'2081-01', 1500, ?, ?, ?, ?)"_s,
                  {id, remaining, status, stamp, deleted});
    };
    // Texts that are no stamp, and stamps of forms the program does not write.
    const QStringList odd{u""_s, u"garbage"_s, u"%1-02-30T10:00:00.000"_s, u"%1-%2-05T10:00:00.000+15:00"_s,
                          u"%1-%2-05 10:00:00"_s, u"%1-%2-05"_s, u"%1-%2-05T24:00:00"_s, u" %1-%2-05T10:00:00.000"_s,
                          u"%1-%2-05T10:00:00.000000"_s, u"%1-%2-05T10:00:00Z"_s, u"%1-%2-29T10:00:00.000"_s};
    // 36 months from January 2022 to December 2024, each with the same set of cases, so short and
    // long periods both contain every kind.
    for (int m = 0; m < 36; ++m) {
        const QDate first = QDate(2022, 1, 1).addMonths(m);
        // The offset may be negative: -1 gives the last day of the month before, which is how the
        // stamps near the edge are made.
        const auto at = [&first](int days, const char *time) {
            return first.addDays(days).toString(u"yyyy-MM-dd"_s) + QLatin1String(time);
        };
        const QString id = u"m%1-"_s.arg(m);
        // The amounts rise by 0.15 a month, so the right number of rows taken from the wrong month
        // still gives another sum.
        const double step = 0.15 * m;
        pay(id + u'1', at(5, "T10:00:00.000"), 1000.1 + step, 0, false);
        share(id + u"1a"_s, id + u'1', 1000.1 + step, 0);
        // Shared in part: 700.05 stands and 300.15 is withdrawn, so the shares do not add up to
        // the payment.
        pay(id + u'2', at(10, "T09:30:00.000+05:45"), 1000.2, 0, true);
        share(id + u"2a"_s, id + u'2', 700.05, 0);
        share(id + u"2b"_s, id + u'2', 300.15, 1);
        // Either side of midnight, in the machine's zone and in Nepal's.
        pay(id + u'3', at(0, "T00:30:00.000"), 900.3 + step, 100.1, false);
        pay(id + u'4', at(-1, "T23:30:00.000"), 800.4, 0, true);
        // The only share of this payment is withdrawn, and so it puts nothing on a bill although
        // 800.4 came in at the bank.
        share(id + u"4a"_s, id + u'4', 800.4, 1);
        pay(id + u'5', at(0, "T00:10:00.000+05:45"), 700.5, 0, false);
        share(id + u"5a"_s, id + u'5', 700.5, QVariant());
        // 18:20 UTC is 00:05 in Nepal, so this payment belongs to the first of the month although
        // its text names the day before.
        pay(id + u'6', at(-1, "T18:20:00Z"), 600.6 + step, 0, true);
        share(id + u"6a"_s, id + u'6', 600.6 + step, 0, u"Other_school"_s);
        // The eleven forms are taken in turn over the 36 months. Replacing the marks by hand suits
        // forms that hold only one of them or none.
        const QString oddStamp = QString(odd.at(m % odd.size()))
                                     .replace(u"%1"_s, QString::number(first.year()))
                                     .replace(u"%2"_s, first.toString(u"MM"_s));
        pay(id + u'7', oddStamp, 500.7, 0, m % 2 == 1);
        share(id + u"7a"_s, id + u'7', 450.7, 0);
        pay(id + u'8', at(12, "T10:00:00.000+05:45"), 400.8, 0, false, 1);
        // Open bills on either side of the day's edges, of each state, and one
        // of every odd form.
        bill(id + u"b1"_s, at(0, "T00:10:00.000+05:45"), 300.3 + step, u"Unpaid"_s);
        bill(id + u"b2"_s, at(-1, "T23:50:00.000"), 200.2, u"Partial"_s);
        bill(id + u"b3"_s, at(14, "T10:00:00.000"), 150.15, QVariant());
        bill(id + u"b4"_s, at(15, "T10:00:00.000"), 999.0, u"Paid"_s);
        bill(id + u"b5"_s, at(16, "T10:00:00.000+05:45"), 120.4, u"Unpaid"_s, 1);
        bill(id + u"b6"_s, oddStamp, 80.8 + step, u"Unpaid"_s);
        // Shifted by five places, so the two odd bills of a month have different forms and each
        // form meets both amounts.
        bill(id + u"b7"_s, QString(odd.at((m + 5) % odd.size()))
                               .replace(u"%1"_s, QString::number(first.year()))
                               .replace(u"%2"_s, first.toString(u"MM"_s)),
             60.6, u"Partial"_s);
        // A surplus moved to a wallet: a negative share with no payment. It lowers the fee income
        // by 50.25 on its own stamp's day.
        share(u"SURPLUS-%1-WALLET"_s.arg(m), QVariant(), -50.25, 0, u"Badr_qkldie_10"_s, at(7, "T11:00:00.000+05:45"));
    }
    // A payment with no id, which no share can refer to. The next one has no date and can belong
    // to no period.
    pay(QVariant(), u"2023-06-10T10:00:00.000+05:45"_s, 300.9, 0, false);
    pay(u"no day"_s, QVariant(), 200.1, 0, false);
    bill(u"no day"_s, QVariant(), 40.4, u"Unpaid"_s);
    // The helper writes one school only, so this bill is moved to another school afterwards. Its
    // stamp lies inside several of the periods.
    bill(u"other school"_s, u"2023-06-10T10:00:00.000"_s, 40.4, u"Unpaid"_s);
    f.db.exec(u"UPDATE fee_invoices SET school_id = 'Other_school' WHERE id = 'other school'"_s);

    // The text is compared with one day to spare, then the day in Nepal decides.
    // 2024-08-01T05:00+14:00 begins with August but is 20:45 on 31 July in Nepal, so a strict
    // comparison of the text would lose it.
    const QString before = u"SELECT COALESCE(SUM(cash_amount), 0), COALESCE(SUM(bank_amount), 0) FROM fee_transactions "
                           "WHERE school_id = ?1 AND is_deleted = 0 AND payment_date < date(?2, '+1 day') AND "_s
        + NepalDay::sql(u"payment_date"_s) + u" < date(?2)"_s;
    struct Period {
        QDate first;
        QDate last;
    };
    // A month, a year, all three years, a month from the 6th, a range that runs past the last row,
    // two ranges that end before they start, and a single day.
    for (const Period &p : {Period{QDate(2023, 6, 1), QDate(2023, 6, 30)}, Period{QDate(2023, 1, 1), QDate(2023, 12, 31)},
                            Period{QDate(2022, 1, 1), QDate(2024, 12, 31)}, Period{QDate(2024, 3, 6), QDate(2024, 4, 5)},
                            Period{QDate(2024, 12, 1), QDate(2025, 1, 31)}, Period{QDate(2024, 3, 6), QDate(2024, 3, 4)},
                            Period{QDate(2024, 3, 6), QDate(2024, 3, 5)}, Period{QDate(2024, 3, 6), QDate(2024, 3, 6)}}) {
        const QString start = p.first.toString(u"yyyy-MM-dd 00:00:00"_s);
        const QString end = p.last.toString(u"yyyy-MM-dd 23:59:59"_s);
        // Bills count by their stamp's day in Nepal (none paid after the periods).
        const QString day = NepalDay::sql(u"updated_at"_s);
        // A CASE without ELSE gives NULL, which SUM passes over, so one scan fills both figures.
        // IS NOT 'Paid' holds for a NULL status too, where <> would drop the bill.
        const QString owed = u"SELECT COALESCE(SUM(CASE WHEN %1 < date(?2) THEN remaining_balance END), 0), "
                             "COALESCE(SUM(CASE WHEN %1 >= date(?2) AND %1 <= date(?3) THEN remaining_balance END), 0) "
                             "FROM fee_invoices WHERE school_id = ?1 AND is_deleted = 0 AND status IS NOT 'Paid'"_s.arg(day);
        const auto [arrears, dues] = f.db.run([&](SqlConnection &c) {
            SqlStatement st = c.prepare(owed);
            st.bindAll({u"Badr_qkldie_10"_s, start, end});
            st.step();
            return std::pair{st.real(0), st.real(1)};
        });
        const auto [income, cash, bank] = f.db.run([&](SqlConnection &c) {
            // The three values fit the numbered parameters ?1 to ?3. The opening query has only
            // the first two, so it is given the first two of the list.
            const QVariantList bounds{u"Badr_qkldie_10"_s, start, end};
            SqlStatement fees = c.prepare(FinanceReportSql::feeIncome());
            fees.bindAll(bounds);
            fees.step();
            SqlStatement opening = c.prepare(before);
            opening.bindAll(bounds.mid(0, 2));
            opening.step();
            return std::tuple{fees.real(0), opening.real(0), opening.real(1)};
        });
        const QVariantMap taken = f.db.run([&](SqlConnection &c) { return c.queryOne(kTakenIn, {u"Badr_qkldie_10"_s, start, end}); });
        const QVariantMap s = summary(f.db, start, end);
        const QByteArray period = start.toLatin1() + " to " + end.toLatin1();
        // qFuzzyCompare works with a relative margin and is of no use against zero, so an expected
        // zero gets a check of its own.
        const auto same = [&s](const QString &key, double expected) {
            const double actual = s.value(key).toDouble();
            return qFuzzyIsNull(expected) ? qFuzzyIsNull(actual) : qFuzzyCompare(actual, expected);
        };
        QVERIFY2(same(u"fee_income"_s, income), period.constData());
        QVERIFY2(same(u"opening_cash"_s, cash), period.constData());
        QVERIFY2(same(u"opening_bank"_s, bank), period.constData());
        QVERIFY2(same(u"arrears_dues"_s, arrears), period.constData());
        QVERIFY2(same(u"period_dues"_s, dues), period.constData());
        QVERIFY2(same(u"cash_received"_s, taken.value(u"cash"_s).toDouble()), period.constData());
        QVERIFY2(same(u"bank_received"_s, taken.value(u"bank"_s).toDouble()), period.constData());
        // These checks guard the comparison itself: two queries that both found nothing would
        // agree. Periods starting in 2022 are excused from the older balances, since hardly any
        // rows lie before them.
        if (p.first > p.last) // nothing in the period; the balances before it still count
            QVERIFY2(dues == 0 && arrears > 0 && cash > 0, period.constData());
        else if (p.first != p.last)
            QVERIFY2(income > 0 && dues > 0 && ((cash > 0 && arrears > 0) || p.first.year() == 2022),
                     period.constData());
    }
}

// The office's running payment, book and staff figures after each kind of
// write a file takes (the counter's, a correction, a class or day moved, a
// withdrawal and its undoing, a removal, a pull's upsert, amounts and stamps
// they cannot hold, a replace, the figures lost): they are what the rows
// give afresh, and the statement's balance brought forward for a month and a
// year, its whole summary and the receipt centre's cards, count and first
// page over every year are the plain reads of the rows.
void FinanceReportTest::runningFiguresFollowEveryWrite()
{
    // One fixture lives through all the steps, so each write meets the rows and figures the
    // earlier ones left.
    StatementFixture f;
    // A member's August, as in the month of money, without its fees or other income.
    f.category(u"c-sal"_s, u"Salaries"_s);
    f.category(u"c-sta"_s, u"Stationery"_s);
    f.staff(u"st1"_s, 30000);
    f.presentDays(u"st1"_s, QDate(2024, 8, 1), 28);
    f.attendance(QDate(2024, 8, 1), u"{\"st1\": \"Present\", \"st-gone\": \"present\"}"_s, u"Morning"_s);
    f.attendance(QDate(2024, 8, 29), u"{\"st1\": \"absent\"}"_s);
    f.attendance(QDate(2024, 8, 30), u"not json"_s, u"Day"_s);
    f.payroll(u"2024-08-30T00:00:00.000"_s, 25000, 2000, 23000, u"st1"_s);
    // The sheets' dates are BS text, so the steps that look for a sheet by its day need this form:
    // 2081-04-17 and 2081-05-13.
    const QString aug1 = StatementFixture::bs(QDate(2024, 8, 1)), aug29 = StatementFixture::bs(QDate(2024, 8, 29));
    f.db.exec(u"INSERT INTO students (id, school_id, first_name, last_name, grade, section) VALUES "
              "('s1', 'Badr_qkldie_10', 'Sita', 'K', '5', 'A'), ('s2', 'Badr_qkldie_10', 'Ram', 'B', '6', 'A')"_s);
    // What was paid is cash and bank only; the wallet's part goes into the total but not into the
    // paid amount, as in 1500 = 1200 + 300.
    const auto pay = [&f](const QString &id, const QString &student, const QVariant &grade, double total, double cash,
                          double bank, double advance, const QVariant &stamp) {
        f.db.exec(u"INSERT INTO fee_transactions (id, school_id, student_id, student_grade, student_section, total_amount, "
                  "cash_amount, bank_amount, advance_amount, paid_amount, payment_date) "
                  "VALUES (?, 'Badr_qkldie_10', ?, ?, 'A', ?, ?, ?, ?, ?, ?)"_s,
                  {id, student, grade, total, cash, bank, advance, cash + bank, stamp});
    };
    // The four payments lie in different years and use stamps with and without an offset. One has
    // no class of its own, and the deposit has a total of 0, which the receipt list leaves out.
    pay(u"p1"_s, u"s1"_s, u"5"_s, 1500, 1200, 0, 300, u"2023-05-10T10:00:00.000+05:45"_s);
    pay(u"p2"_s, u"s2"_s, u"6"_s, 2000.5, 0, 2000.5, 0, u"2024-07-30T23:30:00.000"_s);
    pay(u"p3"_s, u"s1"_s, QVariant(), 700.25, 700.25, 0, 0, u"2024-08-05T09:00:00.000+05:45"_s);
    pay(u"deposit"_s, u"s2"_s, u"6"_s, 0, 500, 0, 0, u"2022-01-01T08:00:00.000"_s);

    // Each step is SQL written straight into the file, or a write of its own.
    using Write = std::variant<QString, std::function<void(SqlConnection &)>>;
    // A pull's upsert of a changed row, then of a new one like it.
    const auto pull = [](const QString &table, const QVariantMap &changed, const QVariantMap &newOne) {
        return Write(std::function<void(SqlConnection &)>([=](SqlConnection &c) {
            // The first upsert meets an existing id and changes the row. The second takes the same
            // values with a few replaced, the id among them, and so adds a row.
            SqlUpsert::upsert(c, table, changed);
            QVariantMap arrived = changed;
            for (auto it = newOne.cbegin(); it != newOne.cend(); ++it)
                arrived[it.key()] = it.value();
            SqlUpsert::upsert(c, table, arrived);
        }));
    };
    using Step = std::pair<const char *, Write>;
    // Counted inside one of the steps and checked at the very end, where all five refusals must
    // have happened.
    int replacesRefused = 0;
    // The order matters: later steps change, withdraw or remove rows that earlier ones added, such
    // as payment p4 or share sh2. A step put in or left out changes what those after it act on.
    // The name of a step is the failure message. Several steps come in pairs, a change and its
    // undoing, so that figures which only ever add or only ever subtract are found out.
    const QList<Step> steps{
        {"the counter takes a payment",
         u"INSERT INTO fee_transactions (id, school_id, student_id, student_grade, student_section, total_amount, "
         "cash_amount, paid_amount, advance_amount, payment_date) VALUES "
         "('p4', 'Badr_qkldie_10', 's2', '6', 'A', 900, 850, 850, 50, '2024-02-29T12:00:00.000+05:45')"_s},
        {"an amount corrected", u"UPDATE fee_transactions SET cash_amount = 1100.1, paid_amount = 1100.1 WHERE id = 'p1'"_s},
        {"the class on a payment set",
         u"UPDATE fee_transactions SET student_grade = '6', student_section = NULL WHERE id = 'p3'"_s},
        {"a student moves class", u"UPDATE students SET grade = '6' WHERE id = 's1'"_s},
        {"a day moved", u"UPDATE fee_transactions SET payment_date = '2021-12-31' WHERE id = 'p2'"_s},
        {"a payment withdrawn", u"UPDATE fee_transactions SET is_deleted = 1 WHERE id = 'p4'"_s},
        {"and taken back", u"UPDATE fee_transactions SET is_deleted = 0 WHERE id = 'p4'"_s},
        {"a pull brings a changed and a new payment",
         pull(u"fee_transactions"_s,
              {{u"id"_s, u"p2"_s}, {u"school_id"_s, u"Badr_qkldie_10"_s}, {u"student_id"_s, u"s1"_s},
               {u"student_grade"_s, u"5"_s}, {u"total_amount"_s, 2100.0}, {u"bank_amount"_s, 2100.0},
               {u"cash_amount"_s, 0.0}, {u"paid_amount"_s, 2100.0}, {u"advance_amount"_s, 0.0},
               {u"payment_date"_s, u"2024-08-01T06:00:00.000+05:45"_s}, {u"is_deleted"_s, 0}},
              {{u"id"_s, u"remote"_s}, {u"payment_date"_s, u"2020-03-03T10:00:00.000+05:45"_s}, {u"advance_amount"_s, 75.5}})},
        {"a payment's first share arrives",
         u"INSERT INTO fee_payment_allocations (id, school_id, transaction_id, invoice_id, student_id, paid_amount) "
         "VALUES ('sh1', 'Badr_qkldie_10', 'p3', 'b1', 's1', 500)"_s},
        {"and a second", u"INSERT INTO fee_payment_allocations (id, school_id, transaction_id, invoice_id, student_id, "
                         "paid_amount) VALUES ('sh2', 'Badr_qkldie_10', 'p3', 'b2', 's1', 100.5)"_s},
        {"a share withdrawn", u"UPDATE fee_payment_allocations SET is_deleted = 1 WHERE id = 'sh2'"_s},
        {"a share corrected", u"UPDATE fee_payment_allocations SET paid_amount = 450.75 WHERE id = 'sh1'"_s},
        {"a share moved to another payment",
         u"UPDATE fee_payment_allocations SET transaction_id = 'p4', is_deleted = 0 WHERE id = 'sh2'"_s},
        {"another school's share", u"INSERT INTO fee_payment_allocations (id, school_id, transaction_id, invoice_id, "
                                   "student_id, paid_amount) VALUES ('sh3', 'Other_school', 'p4', 'b3', 's1', 99)"_s},
        {"a discount corrected", u"UPDATE fee_transactions SET discount_amount = 25.5 WHERE id IN ('p2', 'p3')"_s},
        {"the settling moves a surplus",
         u"INSERT INTO fee_payment_allocations (id, school_id, transaction_id, invoice_id, student_id, paid_amount, "
         "updated_at) VALUES ('SURPLUS-b1-WALLET', 'Badr_qkldie_10', NULL, 'b1', 's1', -60.25, "
         "'2024-08-10T10:00:00.000+05:45')"_s},
        {"a pull brings a changed and a new share",
         pull(u"fee_payment_allocations"_s,
              {{u"id"_s, u"sh1"_s}, {u"school_id"_s, u"Badr_qkldie_10"_s}, {u"transaction_id"_s, u"p3"_s},
               {u"invoice_id"_s, u"b1"_s}, {u"student_id"_s, u"s1"_s}, {u"paid_amount"_s, 480.0}, {u"is_deleted"_s, 0}},
              {{u"id"_s, u"sh4"_s}, {u"transaction_id"_s, u"p2"_s}, {u"paid_amount"_s, 1000.5}})},
        {"a share removed", u"DELETE FROM fee_payment_allocations WHERE id = 'sh4'"_s},
        {"amounts the figures cannot hold",
         u"UPDATE fee_payment_allocations SET paid_amount = 0.123456 WHERE id = 'sh1'; "
         "UPDATE fee_transactions SET cash_amount = 33.333333, paid_amount = 33.333333, advance_amount = 0.00001 "
         "WHERE id = 'p1'; INSERT INTO fee_transactions (id, school_id, student_id, total_amount, cash_amount, "
         "paid_amount, payment_date) VALUES ('odd', 'Badr_qkldie_10', 's2', 'n/a', 5, 5, 20240101)"_s},
        {"those gone again",
         u"UPDATE fee_payment_allocations SET paid_amount = 480 WHERE id = 'sh1'; "
         "DELETE FROM fee_transactions WHERE id = 'odd'; UPDATE fee_transactions SET cash_amount = 1000, "
         "paid_amount = 1000, advance_amount = 500 WHERE id = 'p1'"_s},
        {"a payment removed", u"DELETE FROM fee_transactions WHERE id = 'p3'"_s},
        {"another school's payment",
         u"INSERT INTO fee_transactions (id, school_id, student_id, total_amount, cash_amount, paid_amount, "
         "payment_date) VALUES ('far', 'Other_school', 's1', 10, 10, 10, '2023-01-01T10:00:00.000')"_s},
        {"an expense entered",
         u"INSERT INTO expenses (id, category_id, school_id, amount, payment_method, expense_date) VALUES "
         "('x1', 'c-sta', 'Badr_qkldie_10', 250.5, 'Cash', '2024-03-03T10:00:00.000')"_s},
        {"its amount, day and method corrected",
         u"UPDATE expenses SET amount = 260.25, expense_date = '2024-08-15T01:00:00.000+05:45', payment_method = 'Bank' "
         "WHERE id = 'x1'"_s},
        {"an expense voided", u"UPDATE expenses SET status = 'Void' WHERE id = 'x1'"_s},
        {"and active again", u"UPDATE expenses SET status = 'Active' WHERE id = 'x1'"_s},
        {"an expense deleted", u"UPDATE expenses SET is_deleted = 1 WHERE id = 'x1'"_s},
        {"and undeleted", u"UPDATE expenses SET is_deleted = 0 WHERE id = 'x1'"_s},
        {"income without a method, then another school's",
         u"INSERT INTO other_income (id, school_id, category, amount, income_date) VALUES "
         "('i1', 'Badr_qkldie_10', 'Misc', 75, '2024-07-31 23:00:00'), "
         "('i2', 'Badr_qkldie_10', 'Misc', 80, '2024-08-09T00:00:00.000'); "
         "UPDATE other_income SET school_id = 'Other_school' WHERE id = 'i2'"_s},
        {"amounts and stamps the figures cannot hold",
         u"INSERT INTO expenses (id, category_id, school_id, amount, payment_method, expense_date) VALUES "
         "('odd-x', 'c-sta', 'Badr_qkldie_10', 10.123456, 'Cash', '2024-08-20'), "
         "('no-day', 'c-sta', 'Badr_qkldie_10', 5, 'Cash', 'someday'); "
         "INSERT INTO other_income (id, school_id, category, amount, income_date, payment_method) VALUES "
         "('odd-i', 'Badr_qkldie_10', 'Misc', 'n/a', '2024-06-01', 'Cash'), "
         "('int-day', 'Badr_qkldie_10', 'Misc', 5, 20240101, 'Bank')"_s},
        {"those gone again", u"DELETE FROM expenses WHERE id = 'odd-x'; DELETE FROM other_income WHERE id = 'odd-i'"_s},
        {"a pull brings a changed and a new expense",
         pull(u"expenses"_s,
              {{u"id"_s, u"x1"_s}, {u"category_id"_s, u"c-sta"_s}, {u"school_id"_s, u"Badr_qkldie_10"_s},
               {u"amount"_s, 300.0}, {u"payment_method"_s, u"Cash"_s}, {u"expense_date"_s, u"2023-12-31T10:00:00.000"_s},
               {u"status"_s, u"Active"_s}, {u"is_deleted"_s, 0}},
              {{u"id"_s, u"x2"_s}, {u"expense_date"_s, u"2024-08-02T10:00:00.000"_s}})},
        {"an expense replaced",
         u"REPLACE INTO expenses (id, category_id, school_id, amount, payment_method, expense_date) VALUES "
         "('x2', 'c-sta', 'Badr_qkldie_10', 45, 'Bank', '2024-08-03T10:00:00.000')"_s},
        {"a day marked on a second sheet",
         u"INSERT INTO staff_attendance (id, school_id, staff_type, shift, date, attendance_data) VALUES "
         "('sa1', 'Badr_qkldie_10', 'All', 'Morning', '"_s + aug29 + u"', '{\"st1\": \"present\", \"st1\": \"late\"}')"_s},
        {"a sheet marked again", u"UPDATE staff_attendance SET attendance_data = '{\"st1\": \"absent\"}' "
                                 "WHERE shift = 'Morning' AND date = '"_s + aug1 + u"'"_s},
        {"a sheet removed", u"DELETE FROM staff_attendance WHERE shift = 'All' AND date = '"_s + aug1 + u"'"_s},
        {"a sheet deleted", u"UPDATE staff_attendance SET is_deleted = 1 WHERE id = 'sa1'"_s},
        {"and undeleted", u"UPDATE staff_attendance SET is_deleted = 0 WHERE id = 'sa1'"_s},
        {"a sheet moved to another month",
         u"UPDATE staff_attendance SET date = '2081-03-05' WHERE id = 'sa1'"_s},
        {"a sheet replaced on its day",
         u"REPLACE INTO staff_attendance (id, school_id, staff_type, shift, date, attendance_data) VALUES "
         "('sa2', 'Badr_qkldie_10', 'All', 'Morning', '2081-03-05', '{\"st1\": \"present\", \"st2\": \"Absent\"}')"_s},
        {"a payment replaced",
         u"INSERT OR REPLACE INTO fee_transactions (id, school_id, student_id, student_grade, student_section, "
         "total_amount, cash_amount, paid_amount, payment_date) VALUES ('p1', 'Badr_qkldie_10', 's2', '6', 'A', 800, "
         "800, 800, '2024-08-12T10:00:00.000+05:45')"_s},
        {"a share replaced", u"REPLACE INTO fee_payment_allocations (id, school_id, transaction_id, invoice_id, "
                             "student_id, paid_amount) VALUES ('sh1', 'Badr_qkldie_10', 'p2', 'b1', 's1', 300)"_s},
        {"a connection whose replaces fire no trigger may add rows, and replaces none", [&replacesRefused](SqlConnection &c) {
             // With recursive triggers off, SQLite fires no delete trigger for a row that REPLACE
             // pushes out, so running figures would keep its amount. A plain insert pushes nothing
             // out and may go ahead.
             c.execScript(u"PRAGMA recursive_triggers = OFF; INSERT INTO fee_transactions (id, school_id, student_id, "
                          "total_amount, cash_amount, paid_amount, payment_date) VALUES ('late', 'Badr_qkldie_10', "
                          "'s1', 40, 40, 40, '2024-08-13T10:00:00.000+05:45')"_s);
             // One replace for each of the five tables the figures are kept from, each meeting a
             // row that is already there.
             for (const QString &replace :
                  {u"REPLACE INTO fee_transactions (id, school_id, total_amount, cash_amount, paid_amount, payment_date) "
                   "VALUES ('p2', 'Badr_qkldie_10', 1, 1, 1, '2024-08-14')"_s,
                   u"REPLACE INTO fee_payment_allocations (id, school_id, transaction_id, paid_amount) "
                   "VALUES ('sh1', 'Badr_qkldie_10', 'p2', 1)"_s,
                   u"REPLACE INTO expenses (id, category_id, school_id, amount, payment_method, expense_date) "
                   "VALUES ('x2', 'c-sta', 'Badr_qkldie_10', 1, 'Cash', '2024-08-14')"_s,
                   u"REPLACE INTO other_income (id, school_id, category, amount, income_date) "
                   "VALUES ('i1', 'Badr_qkldie_10', 'Misc', 1, '2024-08-14')"_s,
                   u"REPLACE INTO staff_attendance (id, school_id, staff_type, shift, date, attendance_data) "
                   "VALUES ('sa3', 'Badr_qkldie_10', 'All', 'Morning', '2081-03-05', '{}')"_s}) {
                 try {
                     // The refusal arrives as an exception. A replace that went through would not
                     // be counted and would also show in the comparison of kept and fresh figures.
                     c.execScript(replace);
                 } catch (const AppError &) {
                     ++replacesRefused;
                 }
             }
             // Set back at once, because the setting stays with the connection.
             c.execScript(u"PRAGMA recursive_triggers = ON"_s);
         }},
        {"the figures lost, then made again at opening", [](SqlConnection &c) {
             // Tables and triggers are both taken away, though not all of them, so making the
             // figures again has to cope with a half-complete set and fill it from the rows.
             c.execScript(u"DROP TRIGGER office_payment_figures_update; DROP TABLE office_payment_days; "
                          "DROP TRIGGER office_staff_day_moved; DROP TABLE office_money_days"_s);
             PaymentFigures::ensure(c);
             AccountFigures::ensure(c);
         }},
    };
    // The fees, other income and expenses before the period, by the rows.
    const QString before = u"SELECT TOTAL(c) AS cash, TOTAL(b) AS bank FROM (SELECT cash_amount AS c, bank_amount AS b "
                           "FROM fee_transactions WHERE school_id = ?1 AND is_deleted = 0 "
                           "AND payment_date < date(?2, '+1 day') AND "_s
        + NepalDay::sql(u"payment_date"_s)
        + u" < date(?2) UNION ALL SELECT sign * (payment_method = 'Cash') * amount, sign * (payment_method = 'Bank') * amount "
          "FROM (SELECT 1 AS sign, payment_method, amount, income_date AS day, 'Active' AS status, school_id, is_deleted "
          "FROM other_income UNION ALL SELECT -1, payment_method, amount, expense_date, status, school_id, is_deleted "
          "FROM expenses) WHERE school_id = ?1 AND is_deleted = 0 AND status = 'Active' "
          "AND date(replace(day, 'T', ' ')) < date(?2))"_s;
    // The cards go by the class written on the payment, as it was when paid. A NULL class in ?2
    // means every class. Deposits with a total of 0 are not receipts and are left out.
    const QString cards = u"SELECT COUNT(*) AS n, TOTAL(t.paid_amount) AS paid, TOTAL(t.total_amount) AS total FROM fee_transactions t "
                          "JOIN students s ON s.id = t.student_id WHERE t.school_id = ?1 AND t.is_deleted = 0 "
                          "AND t.total_amount > 0 AND (?2 IS NULL OR t.student_grade = ?2)"_s;
    // The wallet's sum has neither the join with the students nor the condition on the total, so
    // it can include payments the cards do not count.
    const QString wallets = u"SELECT TOTAL(advance_amount) FROM fee_transactions WHERE school_id = ?1 AND is_deleted = 0 "
                            "AND (?2 IS NULL OR student_grade = ?2)"_s;
    // The list goes by the student's class of today, unlike the cards. Once s1 has moved from
    // class 5 to 6 the two give different counts for the same filter, and both are right.
    const QString listed = u"SELECT COUNT(*) FROM fee_transactions t JOIN students s ON s.id = t.student_id "
                           "WHERE t.school_id = ?1 AND t.is_deleted = 0 AND t.total_amount > 0 AND (?2 IS NULL OR s.grade = ?2)"_s;
    const auto near = [](double actual, double expected) {
        return qFuzzyIsNull(expected) ? qFuzzyIsNull(actual) : qFuzzyCompare(actual, expected);
    };
    for (const Step &step : steps) {
        // A step's text may hold several statements, which is why it runs as a script and not as
        // one query.
        if (const auto *sql = std::get_if<QString>(&step.second))
            f.db.run([sql](SqlConnection &c) { c.execScript(*sql); });
        else
            f.db.run(std::get<std::function<void(SqlConnection &)>>(step.second));
        const auto [kept, fresh] = f.db.run([](SqlConnection &c) { return keptAndFreshPaymentFigures(c); });
        // Compared exactly and not within a margin: the kept figures have to be the ones a fresh
        // count would store.
        QVERIFY2(kept == fresh, step.first);
        const auto [keptBooks, freshBooks] = f.db.run([](SqlConnection &c) { return keptAndFreshAccountFigures(c); });
        QVERIFY2(keptBooks == freshBooks, step.first);
        // A month and a year, because short and long periods may take different ways through the
        // figures and must agree with the rows in both.
        for (const auto &[first, last] : {std::pair{u"2024-08-01"_s, u"2024-08-31"_s}, std::pair{u"2024-01-01"_s, u"2024-12-31"_s}}) {
            const QString start = first + u" 00:00:00"_s, end = last + u" 23:59:59"_s;
            const QVariantMap s = summary(f.db, start, end);
            // The plain read takes income as positive and expenses as negative and adds the fees.
            // Fees go by Nepal's day and the other books by their stamp's date, the same rules the
            // statement is held to.
            const QVariantMap expected = f.db.run([&](SqlConnection &c) { return c.queryOne(before, {u"Badr_qkldie_10"_s, start}); });
            QVERIFY2(near(s.value(u"opening_cash"_s).toDouble(), expected.value(u"cash"_s).toDouble()), step.first);
            QVERIFY2(near(s.value(u"opening_bank"_s).toDouble(), expected.value(u"bank"_s).toDouble()), step.first);
            const QVariantMap taken = f.db.run([&](SqlConnection &c) { return c.queryOne(kTakenIn, {u"Badr_qkldie_10"_s, start, end}); });
            QVERIFY2(near(s.value(u"cash_received"_s).toDouble(), taken.value(u"cash"_s).toDouble()), step.first);
            QVERIFY2(near(s.value(u"bank_received"_s).toDouble(), taken.value(u"bank"_s).toDouble()), step.first);
            QVERIFY2(near(s.value(u"internal_wallet_transfer"_s).toDouble(), taken.value(u"wallet"_s).toDouble()), step.first);
            const double income = f.db.run([&](SqlConnection &c) {
                // The fee query run on its own gives the expected value, so this checks that the
                // summary hands the same figure on.
                SqlStatement fees = c.prepare(FinanceReportSql::feeIncome());
                fees.bindAll({u"Badr_qkldie_10"_s, start, end});
                return fees.step() ? fees.real(0) : 0.0;
            });
            QVERIFY2(near(s.value(u"fee_income"_s).toDouble(), income), step.first);
            // Without the books' and the staff's figures the statement reads their rows.
            const QVariantMap fromRows = f.db.run([&](SqlConnection &c) {
                // Dropping a trigger makes the statement do without those running figures. In
                // SQLite such a change belongs to the transaction, so the savepoint can bring the
                // triggers back.
                c.execScript(u"SAVEPOINT rows_only; DROP TRIGGER office_money_moved; DROP TRIGGER office_staff_marked"_s);
                const QVariantMap out = FinanceReportRepository(c).getFinancialSummary(end, start);
                // ROLLBACK TO undoes the drops but leaves the savepoint open; RELEASE then closes
                // it. Without both, the next step would write with no triggers or inside an open
                // savepoint.
                c.execScript(u"ROLLBACK TO rows_only; RELEASE rows_only"_s);
                return out;
            });
            for (const QString &key : FinanceReportRepository::summaryKeys()) {
                // The breakdown is a list and would read as 0 on both sides, so comparing it as a
                // number would prove nothing.
                if (key != u"expense_breakdown"_s)
                    QVERIFY2(near(s.value(key).toDouble(), fromRows.value(key).toDouble()),
                             qPrintable(QString::fromLatin1(step.first) + u", "_s + key));
            }
        }
        // No class at all, then the two classes the students are in. After the move of s1 class 5
        // still has payments on its cards but no student in the list.
        for (const QVariant &grade : {QVariant(), QVariant(u"5"_s), QVariant(u"6"_s)}) {
            const auto [shown, counted, pageIds] = f.db.run([grade](SqlConnection &c) {
                const std::optional<QString> g = grade.isNull() ? std::nullopt : std::optional(grade.toString());
                // The first three rows, to be compared with the same three found by a plain query.
                // The total counts all the matching rows, not just this page.
                const FeeHistoryReads::Page page = FeeHistoryReads::page(c, u"Badr_qkldie_10"_s, FeeReportFilter{{}, g, {}, {}, {}}, 3, 0);
                QStringList ids;
                for (const QVariantMap &row : page.rows)
                    ids << row.value(u"id"_s).toString();
                return std::tuple{FeeRepository(c, u"Badr_qkldie_10"_s).getFeeSummary({}, g, QString(), {}, {}), page.total, ids};
            });
            QStringList newest;
            // Newest first by the stamp's text, and among equal stamps the row written last.
            // Without the second key the page could differ from run to run.
            for (const QVariantMap &row : f.db.query(u"SELECT t.id FROM fee_transactions t JOIN students s ON s.id = t.student_id "
                                                     "WHERE t.school_id = ?1 AND t.is_deleted = 0 AND t.total_amount > 0 "
                                                     "AND (?2 IS NULL OR s.grade = ?2) ORDER BY t.payment_date DESC, t.rowid DESC "
                                                     "LIMIT 3"_s, {u"Badr_qkldie_10"_s, grade}))
                newest << row.value(u"id"_s).toString();
            const auto [card, wallet, rows] = f.db.run([&](SqlConnection &c) {
                return std::tuple{c.queryOne(cards, {u"Badr_qkldie_10"_s, grade}),
                                  c.scalar(wallets, {u"Badr_qkldie_10"_s, grade}).toDouble(),
                                  c.scalar(listed, {u"Badr_qkldie_10"_s, grade}).toInt()};
            });
            // The step alone would not tell which filter failed, so the class is added to the
            // message; it is empty for all classes.
            const QByteArray what = QByteArray(step.first) + ", class " + grade.toString().toLatin1();
            QVERIFY2(shown.value(u"count"_s).toInt() == card.value(u"n"_s).toInt(), what.constData());
            QVERIFY2(near(shown.value(u"total"_s).toDouble(), card.value(u"paid"_s).toDouble()), what.constData());
            QVERIFY2(near(shown.value(u"subtotal"_s).toDouble(), card.value(u"total"_s).toDouble()), what.constData());
            QVERIFY2(near(shown.value(u"wallet_used"_s).toDouble(), wallet), what.constData());
            // The number beside the list is checked against the student's class, while the card's
            // count above is checked against the payment's class.
            QVERIFY2(counted == rows, what.constData());
            QVERIFY2(pageIds == newest, what.constData());
        }
    }
    // Had the step been skipped, or had one replace been let through, the number would fall short
    // of five.
    QCOMPARE(replacesRefused, 5);
}

KOLVANE_TEST_MAIN(FinanceReportTest)
#include "tst_finance_report.moc"

// Sita's Mangsir and Poush 2081 through the bill run, the counter and the
// wallet: Tuition 4,000 billed on Mangsir 5, 1,000 paid on Mangsir 20; on
// Poush 3 the Poush bill and a deposit of 3,000; on Poush 10 the rest of
// Mangsir's bill in cash and 2,000 of Poush's from the wallet. By hand, by
// billing month: Mangsir ends owing 3,000 of its own bill with an empty
// wallet; Poush ends owing nothing from before, 2,000 of its own bill, and
// the wallet holds 1,000. Mangsir reads so before and after Poush's payments.
void FinanceReportTest::pastMonthReadsTheSameAfterLaterPayments()
{
    StatementFixture f;
    // Set up before the first change of the clock, so it is cleared whichever check ends the test.
    const auto guard = qScopeGuard([] { Clock::setOverride({}); });
    // Takes a BS day and puts it at 11:00 by Nepal's fixed offset, so the test gives the same days
    // on a machine in any zone.
    const auto at = [](int month, int day) {
        const QDateTime when(NepaliDateTime(2081, month, day).toGregorianDate(), QTime(11, 0), Qt::OffsetFromUTC,
                             int(NepaliDateTime::kNepalOffsetSeconds));
        const qint64 ms = when.toMSecsSinceEpoch();
        Clock::setOverride([ms] { return Clock::TimePoint(std::chrono::milliseconds(ms)); });
    };
    const QString school = u"Badr_qkldie_10"_s;
    f.db.exec(u"INSERT INTO students (id, school_id, first_name, last_name, grade, section, status) "
              "VALUES ('sita', ?, 'Sita', 'Rai', '5', 'A', 'active')"_s, {school});
    f.db.exec(u"INSERT INTO fee_categories (id, school_id, name, amount, frequency, applied_to_grade) "
              "VALUES ('tuition', ?, 'Tuition', 4000, 'Monthly', 'All')"_s, {school});
    const auto billRun = [&](const QString &month) {
        f.db.run([=](SqlConnection &c) { FeeRepository(c, school).generateInvoicesForGrade(month, std::nullopt, {}); });
    };
    // The bill run makes the ids from the student, the category and the month's key, and the
    // payment finds its bill by the same pattern.
    const auto pay = [&](const QString &month, double cash, double wallet) {
        f.db.run([=](SqlConnection &c) {
            FeeRepository(c, school).processPartialPayment({u"sita_tuition_"_s + month}, u"Cash"_s, wallet, 0, cash, 0,
                                                           cash + wallet);
        });
    };
    const auto month = [&](int number) {
        const QDate first = NepaliDateTime(2081, number, 1).toGregorianDate();
        // BS months differ in length, so the last day is taken as the day before the next month's
        // first. This works up to month 11, which is enough for the two months used.
        const QDate last = NepaliDateTime(2081, number + 1, 1).toGregorianDate().addDays(-1);
        const QVariantMap s = summary(f.db, first.toString(u"yyyy-MM-dd 00:00:00"_s), last.toString(u"yyyy-MM-dd 23:59:59"_s));
        // Three figures in one line of text, so a single comparison shows all of them when one is
        // wrong. Whole amounts of this size print without decimals.
        return u"arrears %1 period %2 credits %3"_s.arg(s.value(u"arrears_dues"_s).toDouble())
            .arg(s.value(u"period_dues"_s).toDouble())
            .arg(s.value(u"student_credits"_s).toDouble());
    };
    const QString mangsirKey = BillingMonth::keyOf(NepaliDateTime(2081, 8, 1));
    const QString poushKey = BillingMonth::keyOf(NepaliDateTime(2081, 9, 1));
    // Each write is preceded by its day, since the rows are stamped from the clock and the
    // statement later tells the months apart by those stamps.
    at(8, 5);
    billRun(mangsirKey);
    at(8, 20);
    pay(mangsirKey, 1000, 0);
    at(9, 3);
    billRun(poushKey);
    // The deposit comes after Mangsir has ended. It must raise Poush's credits and leave the
    // wallet of the Mangsir statement at 0.
    QVERIFY(f.db.run([=](SqlConnection &c) {
        return AdvanceRepository(c, school).depositAdvance(u"sita"_s, 3000, u"Cash"_s, QString(), u"5"_s, u"A"_s);
    }));
    const QString mangsir = u"arrears 0 period 3000 credits 0"_s;
    // Read once before the late payments, so that the second reading can show that nothing in the
    // past has moved: 4,000 billed less 1,000 paid.
    QCOMPARE(month(8), mangsir);
    at(9, 10);
    // This clears Mangsir's bill in the books. The statement for Mangsir must still show the
    // 3,000, because the money came in Poush.
    pay(mangsirKey, 3000, 0);
    pay(poushKey, 0, 2000);
    QCOMPARE(month(8), mangsir);
    // Nothing is left from before, 4,000 - 2,000 is owed for Poush, and 3,000 - 2,000 stays in the
    // wallet.
    QCOMPARE(month(9), u"arrears 0 period 2000 credits 1000"_s);
    // Today's figures are what the books hold.
    QCOMPARE(f.db.scalar(u"SELECT SUM(remaining_balance) FROM fee_invoices"_s).toDouble(), 2000.0);
    // The live balance and the statement of the latest month must meet at the same 1,000; only
    // readings of earlier months may differ from the books.
    QCOMPARE(f.db.scalar(u"SELECT balance FROM student_credits WHERE student_id = 'sita'"_s).toDouble(), 1000.0);
}

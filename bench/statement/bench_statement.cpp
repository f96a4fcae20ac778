// The income-and-expenditure statement over a school's year (fees of 5,000
// and of 20,000 students, 5,000 other incomes, 15,000 expenses with the
// payroll of 300 staff, 1,000 assets, a year of staff attendance), for the
// whole year and for one month, beside plain C on the SQLite C API in the
// same run: the fee figures read the period's payments through the stamps'
// index with the day of the stamps this school holds (the machine's wall
// time), the other figures by the same SELECTs.
#include <sqlite3.h>

#include <vector>

#include <QCoreApplication>
#include <QDate>
#include <QTemporaryDir>

#include "common/BenchDatabase.h"
#include "common/BenchTable.h"
#include "common/RawDatabase.h"
#include "core/database/DatabaseHelper.h"
#include "core/database/RecordConventions.h"
#include "core/utils/NepaliDateTime.h"
#include "features/finance/data/FinanceReportRepository.h"

namespace {

constexpr int kSchoolSizes[] = {5000, 20000};
constexpr int kIncomes = 5000;
constexpr int kExpenses = 15000;
constexpr int kStaff = 300;
constexpr int kAssets = 1000;
constexpr int kRuns = 5;

QString stamp(QDate day, int second = 0)
{
    return day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("T10:00:%1.000").arg(second % 60, 2, 10, QLatin1Char('0'));
}

void seed(SqlConnection &c, int students)
{
    // The statement only reads: the rows need not point at students or categories.
    c.exec(QStringLiteral("PRAGMA foreign_keys = OFF"));
    SqlTransaction tx(c);
    const QString school = RecordConventions::kSchoolKey;
    const QDate jan(2024, 1, 1);
    SqlStatement tr = c.prepare(QStringLiteral(
        "INSERT INTO fee_transactions (id, school_id, student_id, total_amount, cash_amount, bank_amount, "
        "advance_amount, paid_amount, payment_date) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    SqlStatement inv = c.prepare(QStringLiteral(
        "INSERT INTO fee_invoices (id, school_id, student_id, category_id, fee_name, billing_month, amount_due, "
        "remaining_balance, status, updated_at) VALUES (?, ?, ?, 'f1', 'Tuition', '2081-01', 1500, ?, ?, ?)"));
    // Each payment's share of its bill, as the payment writes it; now and
    // then a surplus the settling moved to the wallet.
    SqlStatement share = c.prepare(QStringLiteral(
        "INSERT INTO fee_payment_allocations (id, school_id, transaction_id, invoice_id, student_id, paid_amount, "
        "updated_at) VALUES (?, ?, ?, ?, ?, ?, ?)"));
    int n = 0;
    for (int s = 0; s < students; ++s) {
        const QString student = QStringLiteral("st%1").arg(s);
        c.exec(QStringLiteral("INSERT INTO student_credits (id, school_id, student_id, balance) VALUES (?, ?, ?, ?)"),
               {QStringLiteral("cr%1").arg(s), school, student, double(s % 500)});
        for (int m = 0; m < 12; ++m) {
            const QDate day = jan.addMonths(m).addDays(s % 28);
            const bool deposit = (s + m) % 10 == 0;
            tr.bindAll({QStringLiteral("t%1").arg(++n), school, student, deposit ? 0.0 : 1500.0,
                        s % 2 ? 1500.0 : 0.0, s % 2 ? 0.0 : 1200.0, s % 2 ? 0.0 : 300.0, 1500.0, stamp(day, s)});
            tr.exec();
            tr.reset();
            if (!deposit) {
                share.bindAll({QStringLiteral("a%1").arg(n), school, QStringLiteral("t%1").arg(n), QStringLiteral("i%1").arg(n),
                               student, 1500.0, stamp(day, s)});
                share.exec();
                share.reset();
            }
            if ((s + m) % 97 == 0) {
                share.bindAll({QStringLiteral("SURPLUS-%1-WALLET").arg(n), school, QVariant(), QStringLiteral("i%1").arg(n),
                               student, -200.0, stamp(day, s)});
                share.exec();
                share.reset();
            }
            const int state = (s + m) % 3;
            inv.bindAll({QStringLiteral("i%1").arg(n), school, student, state == 0 ? 0.0 : 700.0,
                         state == 0 ? QStringLiteral("Paid") : state == 1 ? QStringLiteral("Partial") : QStringLiteral("Unpaid"),
                         stamp(day, m)});
            inv.exec();
            inv.reset();
        }
    }
    SqlStatement inc = c.prepare(QStringLiteral(
        "INSERT INTO other_income (id, school_id, category, amount, income_date, payment_method) VALUES (?, ?, 'Misc', ?, ?, ?)"));
    const char *methods[] = {"Cash", "Bank", "Cheque"};
    for (int i = 0; i < kIncomes; ++i) {
        inc.bindAll({QStringLiteral("o%1").arg(i), school, 100.0 + i % 900, stamp(jan.addDays(i % 366), i),
                     QString::fromLatin1(methods[i % 3])});
        inc.exec();
        inc.reset();
    }
    const char *categories[] = {"Salaries", "Staff Advance", "Stationery", "Utilities", "Equipment"};
    for (int k = 0; k < 5; ++k)
        c.exec(QStringLiteral("INSERT INTO expense_categories (id, school_id, name) VALUES (?, ?, ?)"),
               {QStringLiteral("c%1").arg(k), school, QString::fromLatin1(categories[k])});
    SqlStatement ex = c.prepare(QStringLiteral(
        "INSERT INTO expenses (id, category_id, school_id, amount, payment_method, expense_date, remarks) "
        "VALUES (?, ?, ?, ?, ?, ?, ?)"));
    int e = 0;
    auto expense = [&](const QString &category, double amount, const QString &method, QDate day, const QString &remarks) {
        ex.bindAll({QStringLiteral("e%1").arg(++e), category, school, amount, method, stamp(day, e), remarks});
        ex.exec();
        ex.reset();
    };
    for (int m = 0; m < 12; ++m)
        for (int s = 0; s < kStaff; ++s) {
            const QDate payday = jan.addMonths(m).addDays(27);
            expense(QStringLiteral("c0"), 25000, QStringLiteral("Accrual"), payday, QString());
            expense(QStringLiteral("c0"), 2000, QStringLiteral("Adjustment"), payday, QString());
            expense(QStringLiteral("c0"), 23000, QStringLiteral("Cash"), payday, QString());
        }
    while (e < kExpenses) {
        const int k = 1 + e % 4;
        expense(QStringLiteral("c%1").arg(k), 500.0 + e % 5000, QString::fromLatin1(methods[e % 3]), jan.addDays(e % 366),
                k == 4 ? QStringLiteral("[FIXED_ASSET] Desk") : QString());
    }
    for (int a = 0; a < kAssets; ++a)
        c.exec(QStringLiteral("INSERT INTO assets (id, school_id, name, category, quantity, purchase_price, purchase_date, "
                              "condition, status, updated_at) VALUES (?, ?, 'Desk', 'Furniture', ?, ?, '2023-01-01', 'Good', ?, ?)"),
               {QStringLiteral("a%1").arg(a), school, 1 + a % 3, 1000.0 + a, a % 10 ? QStringLiteral("Active") : QStringLiteral("Sold"),
                stamp(jan.addDays(a % 366))});
    for (int s = 0; s < kStaff; ++s)
        c.exec(QStringLiteral("INSERT INTO staff (id, school_id, first_name, basic_salary) VALUES (?, ?, 'Staff', ?)"),
               {QStringLiteral("sf%1").arg(s), school, 20000.0 + 100 * s});
    SqlStatement att = c.prepare(QStringLiteral(
        "INSERT INTO staff_attendance (id, school_id, staff_type, shift, date, attendance_data) VALUES (?, ?, ?, 'All', ?, ?)"));
    for (int d = 0; d < 366; ++d) {
        const QDate day = jan.addDays(d);
        for (int type = 0; type < 2; ++type) {
            QStringList marks;
            for (int s = type; s < kStaff; s += 2)
                marks << QStringLiteral("\"sf%1\":\"%2\"").arg(s).arg((s + d) % 9 ? QStringLiteral("present") : QStringLiteral("absent"));
            att.bindAll({QStringLiteral("sa%1-%2").arg(d).arg(type), school,
                         type ? QStringLiteral("Non-Teaching") : QStringLiteral("Teaching"),
                         NepaliDateTime::fromGregorianDate(day).format(QStringLiteral("yyyy-MM-dd")),
                         QStringLiteral("{") + marks.join(QLatin1Char(',')) + QStringLiteral("}")});
            att.exec();
            att.reset();
        }
    }
    tx.commit();
}

// The fee figures as plain C reads them: the period's payments through the
// index on their stamps, a payment's shares through theirs, with the day of
// the one form these stamps take.
#define RAW_DAY(col) "date(" col ", 'utc', '+345 minutes')"
#define RAW_PERIOD(col) col " >= date(?2, '-1 day') AND " col " < date(?3, '+2 days') AND " RAW_DAY(col) \
                        " BETWEEN date(?2) AND date(?3)"
const char *const kRawOpeningFees = "SELECT SUM(cash_amount), SUM(bank_amount) FROM fee_transactions WHERE school_id = ?1 "
                                    "AND is_deleted = 0 AND payment_date < date(?2, '+1 day') AND " RAW_DAY("payment_date")
                                    " < date(?2)";
const char *const kRawPeriodFees = "SELECT SUM(cash_amount), SUM(bank_amount), SUM(advance_amount) FROM fee_transactions "
                                   "WHERE school_id = ?1 AND is_deleted = 0 AND " RAW_PERIOD("payment_date");
const char *const kRawFeeIncome =
    "SELECT (SELECT SUM(IFNULL((SELECT SUM(CASE WHEN a.is_deleted = 0 THEN a.paid_amount ELSE 0 END) "
    "FROM fee_payment_allocations a WHERE a.transaction_id = t.id), t.total_amount - IFNULL(t.discount_amount, 0))) "
    "FROM fee_transactions t WHERE t.school_id = ?1 AND t.is_deleted = 0 AND " RAW_PERIOD("t.payment_date") "), "
    "(SELECT SUM(paid_amount) FROM fee_payment_allocations WHERE transaction_id IS NULL AND is_deleted = 0 "
    "AND school_id = ?1 AND (id LIKE 'SURPLUS-%' OR id LIKE 'UNFUNDED-%') AND " RAW_PERIOD("updated_at") ")";
// The wallet money spent: the payments' wallet parts (above) less what the
// settling owed again on the bills.
const char *const kRawOwedAgain = "SELECT SUM(paid_amount) FROM fee_payment_allocations WHERE transaction_id IS NULL "
                                  "AND is_deleted = 0 AND school_id = ?1 AND id LIKE 'UNFUNDED-%' AND "
                                  RAW_PERIOD("updated_at");
#undef RAW_DAY
#undef RAW_PERIOD

struct RawRead {
    sqlite3_stmt *stmt = nullptr;
    bool accrual = false;
    bool opening = false;
};

// The same reads on the C API: each statement prepared once, bound and
// stepped, every column of every row summed.
double rawSummary(sqlite3 *db, std::vector<RawRead> &reads, const QByteArray &start, const QByteArray &end,
                  const QByteArray &bsStart, const QByteArray &bsBeforeStart, const QByteArray &bsEnd)
{
    static const QByteArray school = RecordConventions::kSchoolKey.toUtf8();
    sqlite3_exec(db, "BEGIN DEFERRED", nullptr, nullptr, nullptr);
    double total = 0;
    for (RawRead &r : reads) {
        const int params = sqlite3_bind_parameter_count(r.stmt);
        static const QByteArray earliest("0000-00-00");
        const QByteArray &from = r.accrual ? (r.opening ? earliest : bsStart) : start;
        const QByteArray &to = r.accrual ? (r.opening ? bsBeforeStart : bsEnd) : end;
        sqlite3_bind_text(r.stmt, 1, school.constData(), int(school.size()), SQLITE_STATIC);
        if (params >= 2)
            sqlite3_bind_text(r.stmt, 2, from.constData(), int(from.size()), SQLITE_STATIC);
        if (params >= 3)
            sqlite3_bind_text(r.stmt, 3, to.constData(), int(to.size()), SQLITE_STATIC);
        while (sqlite3_step(r.stmt) == SQLITE_ROW)
            for (int col = 0; col < sqlite3_column_count(r.stmt); ++col)
                total += sqlite3_column_double(r.stmt, col);
        sqlite3_reset(r.stmt);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    return total;
}

QByteArray bsText(QDate day)
{
    return NepaliDateTime::fromGregorianDate(day).format(QStringLiteral("yyyy-MM-dd")).toUtf8();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    printAbout("the financial statement's summary through FinanceReportRepository, beside plain C: the fee figures "
               "through the stamps' index, the rest by the same SELECTs prepared once");
    for (const int students : kSchoolSizes) {
        QTemporaryDir dir;
        const QString path = freshBenchDatabase(dir, [students](SqlConnection &c) { seed(c, students); });
        DatabaseHelper db(path);
        db.setFirstOpenJobsEnabled(false);

        using namespace FinanceReportSql;
        sqlite3 *raw = openRawDatabase(path);
        std::vector<RawRead> reads;
        auto add = [&](const QByteArray &sql, bool accrual = false, bool opening = false) {
            RawRead r{nullptr, accrual, opening};
            if (sqlite3_prepare_v2(raw, sql.constData(), -1, &r.stmt, nullptr) != SQLITE_OK)
                std::fprintf(stderr, "plain C: %s\n", sqlite3_errmsg(raw));
            reads.push_back(r);
        };
        add(kRawOpeningFees);
        add(kOpeningIncomeByMethod.toUtf8());
        add(kOpeningExpensesByMethod.toUtf8());
        add(kRawPeriodFees);
        add(kRawFeeIncome);
        add(kRawOwedAgain);
        add(kPeriodIncomeByMethod.toUtf8());
        add(kPeriodExpensesByMethod.toUtf8());
        add(breakdown().toUtf8());
        add(kWalletCredits.toUtf8());
        add(kAssetValue.toUtf8());
        add(kAcquisitions.toUtf8());
        add(kDisposals.toUtf8());
        add(kArrears.toUtf8());
        add(kPeriodDues.toUtf8());
        add(kSalaryStaff.toUtf8());
        add(kPresentByMonth.toUtf8(), true, false);
        add(kSalaryPaidRows.toUtf8());
        add(kAdvanceRows.toUtf8());

        struct Period {
            const char *name;
            QDate first;
            QDate last;
        };
        for (const Period &p : {Period{"whole year", QDate(2024, 1, 1), QDate(2024, 12, 31)},
                                Period{"August", QDate(2024, 8, 1), QDate(2024, 8, 31)}}) {
            const QString start = p.first.toString(QStringLiteral("yyyy-MM-dd 00:00:00"));
            const QString end = p.last.toString(QStringLiteral("yyyy-MM-dd 23:59:59"));
            double sink = 0;
            const QByteArray s = start.toUtf8(), e = end.toUtf8();
            const QByteArray bsStart = bsText(p.first), bsBefore = bsText(p.first.addDays(-1)), bsEnd = bsText(p.last);
            const SideBySide r = alternate(kRuns, [&] {
                sink += db.run([&](SqlConnection &c) { return FinanceReportRepository(c).getFinancialSummary(end, start); })
                            .result()
                            .value(QStringLiteral("salary_payable"))
                            .toDouble();
            }, [&] { sink += rawSummary(raw, reads, s, e, bsStart, bsBefore, bsEnd); });
            printRatio(qPrintable(QStringLiteral("%1 students, %2 (goal <= 2x)").arg(students).arg(QLatin1String(p.name))), r);
            if (sink == 0.123)
                std::printf("\n");
        }
        for (RawRead &r : reads)
            sqlite3_finalize(r.stmt);
        sqlite3_close(raw);
    }
    return 0;
}
